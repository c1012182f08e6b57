#include "recognition/adjacent_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "ocr/font.h"
#include "ocr/label_logic.h"
#include "segmentation/scoped_segments.h"
#include "support/glyph_sheet.h"
#include "support/session_fixture.h"

using namespace varlo;

namespace {

// The capitals of the sans-serif sheet are 19 pixels high.
constexpr int kCapHeight = 19;
constexpr double kCapHeightError = 0.85;
constexpr int kBaseline = 40;

class AdjacentLabelsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    getSettings().set<int>(keys::kCapitalHeight, kCapHeight);
    _logic = std::make_unique<LabelLogic>(_font, kCapHeightError);
  }

  // One line of the glyphs of `text`, each standing `drops[i]` pixels below the base line, read
  // once whole, as the combiner leaves it.
  Label line(const std::string &text, const std::vector<int> &drops) {
    Label made;
    int x = 10, top = 1 << 30, bottom = 0;
    for (size_t i = 0; i < text.size(); i++) {
      Segment *s = new Segment;
      _segments.list().push_back(s);
      s->copy(*_sheet.glyph(text[i]));
      s->getX() = x;
      s->getY() = kBaseline + drops[i] - s->getHeight();
      x += s->getWidth() + 2;
      top = std::min(top, s->getY());
      bottom = std::max(bottom, s->getY() + s->getHeight());
      made.symbols.push_back(s);
    }
    made.baseline = kBaseline;
    made.rect = Rectangle(10, top, x - 10, bottom - top);
    _logic->recognizeLabel(made);
    return made;
  }

  static std::string text(const Label &label) {
    std::string t;
    for (const Atom &a : label.satom.atoms) {
      t += a.labelFirst;
      if (a.labelSecond) t += a.labelSecond;
    }
    return t;
  }

  test::GlyphSheet _sheet{test::glyphSheetPath(0)};
  Font _font{0};
  std::unique_ptr<LabelLogic> _logic;
  ScopedSegments _segments;
};

}  // namespace

TEST_F(AdjacentLabelsTest, LabelOverItsNeighbourIsPartedWhereTheBaseLineSteps) {
  std::deque<Label> labels;
  // The O of a carbonyl drawn lower, against the HN beside it.
  labels.push_back(line("OHN", {8, 0, 0}));
  ASSERT_EQ(AdjacentLabels::part(labels, *_logic), 1);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(text(labels[0]), "O");
  EXPECT_EQ(text(labels[1]), "N");
  ASSERT_EQ(labels[0].symbols.size(), 1u);
  EXPECT_EQ(labels[1].symbols.size(), 2u);
  EXPECT_EQ(labels[0].rect.x, labels[0].symbols[0]->getX());
  EXPECT_EQ(labels[1].rect.x, labels[1].symbols[0]->getX());
  // The HN keeps the base line it stands on.
  EXPECT_EQ(labels[1].baseline, kBaseline);
}

TEST_F(AdjacentLabelsTest, LabelsOnOneBaseLineOrMakingSenseStay) {
  const struct {
    const char *text;
    std::vector<int> drops;
  } cases[] = {
      // No step: the letters were drawn as one label.
      {"OHN", {0, 0, 0}},
      // A step in a label that reads as an atom: a letter drawn a little off, nothing more.
      {"OH", {8, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::deque<Label> labels;
    labels.push_back(line(c.text, c.drops));
    const std::string before = text(labels[0]);
    EXPECT_EQ(AdjacentLabels::part(labels, *_logic), 0);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(text(labels[0]), before);
  }
}
