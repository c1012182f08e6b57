#include "ocr/touching_letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "segmentation/scoped_segments.h"
#include "support/glyph_sheet.h"

using namespace varlo;

namespace {

// The capitals of both sheets are 19 pixels high.
constexpr int kCapHeight = 19;

// The glyphs of `text` set on one base line into a single segment, each overlapping the one
// before by `overlap` columns (1: the serifs touch, as in a tightly set face).
Segment *joined(const test::GlyphSheet &sheet, const std::string &text, int overlap) {
  int width = 0, height = 0;
  for (char c : text) {
    width += sheet.glyph(c)->getWidth() - overlap;
    height = std::max(height, sheet.glyph(c)->getHeight());
  }
  width += overlap;
  Segment *s = new Segment;
  s->init(width, height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) s->getByte(x, y) = 255;
  int left = 0;
  for (char c : text) {
    const Segment &g = *sheet.glyph(c);
    for (int y = 0; y < g.getHeight(); y++)
      for (int x = 0; x < g.getWidth(); x++)
        if (g.isInk(x, y)) s->getByte(left + x, height - g.getHeight() + y) = 0;
    left += g.getWidth() - overlap;
  }
  s->getX() = 100;
  s->getY() = 50;
  return s;
}

struct Case {
  int font;
  const char *text;
  int overlap;
  int parted;  // symbols parted
};

class TouchingLettersTest : public ::testing::TestWithParam<Case> {};

TEST_P(TouchingLettersTest, PartsOnlyLettersThatMeetAtAThinJointOrReadSurelyApart) {
  const Case &c = GetParam();
  const test::GlyphSheet sheet(test::glyphSheetPath(c.font));
  ScopedSegments symbols;
  symbols.list().push_back(joined(sheet, c.text, c.overlap));
  const int width = symbols.list().front()->getWidth();
  EXPECT_EQ(TouchingLetters::part(symbols.list(), kCapHeight), c.parted);
  ASSERT_EQ(symbols.list().size(), static_cast<size_t>(c.parted) + 1);
  if (c.parted == 0) return;
  // The pieces keep their page places, left to right, and lose no column between them.
  std::vector<const Segment *> pieces(symbols.list().begin(), symbols.list().end());
  std::sort(pieces.begin(), pieces.end(),
            [](const Segment *a, const Segment *b) { return a->getX() < b->getX(); });
  EXPECT_EQ(pieces.front()->getX(), 100);
  EXPECT_EQ(pieces.back()->getX() + pieces.back()->getWidth(), 100 + width);
  for (const Segment *p : pieces) EXPECT_GE(p->getHeight(), kCapHeight * 0.8);
}

INSTANTIATE_TEST_SUITE_P(
    Glyphs, TouchingLettersTest,
    ::testing::Values(Case{2, "HN", 1, 1},   // serif H and N whose serifs touch
                      Case{2, "NHN", 1, 2},  // three letters: parted twice, not mid-H
                      Case{2, "HNH", 1, 2}, Case{2, "M", 0, 0},  // wide capitals stay whole
                      Case{2, "W", 0, 0}, Case{0, "W", 0, 0},
                      Case{0, "HN", 1, 0},  // sans-serif stems merged: no joint to cut
                      Case{2, "HN", 6, 0},  // overlapping far: the stems merge
                      // No joint, but blur joins round letters to their neighbours so: cut
                      // at the column where both pieces read surely.
                      Case{2, "HO", 5, 1}, Case{2, "OO", 4, 1}, Case{0, "OH", 3, 1},
                      Case{2, "HNHNHNHN", 1, 0}));  // a word set solid, no run of letters

TEST(TouchingLetters, NothingWithoutACapitalHeight) {
  const test::GlyphSheet sheet(test::glyphSheetPath(2));
  ScopedSegments symbols;
  symbols.list().push_back(joined(sheet, "HN", 1));
  EXPECT_EQ(TouchingLetters::part(symbols.list(), 0), 0);
  EXPECT_EQ(symbols.list().size(), 1u);
}

}  // namespace
