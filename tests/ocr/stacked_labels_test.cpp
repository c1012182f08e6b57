#include "ocr/stacked_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>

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

class StackedLabelsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    getSettings().set<int>(keys::kCapitalHeight, kCapHeight);
    // The reader takes the capital height from the session when it is made.
    _logic = std::make_unique<LabelLogic>(_font, kCapHeightError);
  }

  // The glyphs of `upper` on a line with its base at y 40, those of `lower` (if any) on one at
  // y 70, as the combiner leaves a label: reading order, box, base lines, read once whole.
  Label label(const std::string &upper, const std::string &lower) {
    Label made;
    int top = 1 << 30, right = 0, bottom = 0;
    auto place = [&](const std::string &text, int baseline) {
      int x = 10;
      for (char c : text) {
        Segment *s = new Segment;
        _segments.list().push_back(s);
        s->copy(*_sheet.glyph(c));
        s->getX() = x;
        s->getY() = baseline - s->getHeight();
        x += s->getWidth() + 2;
        top = std::min(top, s->getY());
        right = std::max(right, x);
        bottom = std::max(bottom, baseline);
        made.symbols.push_back(s);
      }
    };
    place(upper, 40);
    made.baseline = 40;
    if (!lower.empty()) {
      made.secondLineBegin = static_cast<int>(made.symbols.size());
      place(lower, 70);
      made.secondBaseline = 70;
    }
    made.rect = Rectangle(10, top, right - 10, bottom - top);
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

TEST_F(StackedLabelsTest, LinesOfTwoHeavyAtomsBecomeTwoLabels) {
  std::deque<Label> labels;
  labels.push_back(label("O", "N"));
  labels.push_back(label("N", "H"));
  labels.push_back(label("Cl", ""));
  labels.push_back(label("H", "N"));
  ASSERT_EQ(StackedLabels::part(labels, *_logic), 1);
  ASSERT_EQ(labels.size(), 5u);
  // The parted label gives way to its lines, in place, each read and boxed on its own.
  EXPECT_EQ(text(labels[0]), "O");
  EXPECT_EQ(text(labels[1]), "N");
  for (int i = 0; i < 2; i++) {
    const Label &line = labels[static_cast<size_t>(i)];
    ASSERT_EQ(line.symbols.size(), 1u);
    EXPECT_EQ(line.secondLineBegin, -1);
    EXPECT_EQ(line.rect.x, line.symbols[0]->getX());
    EXPECT_EQ(line.rect.y, line.symbols[0]->getY());
    EXPECT_EQ(line.rect.height, line.symbols[0]->getHeight());
    EXPECT_EQ(line.baseline, i == 0 ? 40 : 70);
  }
  // An N with its H below or above it is one atom; a one-line label is left alone.
  EXPECT_EQ(labels[2].secondLineBegin, 1);
  EXPECT_EQ(text(labels[2]), "N");
  EXPECT_EQ(text(labels[3]), "Cl");
  EXPECT_EQ(labels[4].symbols.size(), 2u);
  EXPECT_EQ(text(labels[4]), "N");
}
