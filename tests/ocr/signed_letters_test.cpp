#include "ocr/signed_letters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "segmentation/scoped_segments.h"
#include "support/glyph_sheet.h"

using namespace varlo;

namespace {

// The capitals of the sheets are 19 pixels high.
constexpr int kCapHeight = 19;
constexpr int kLeft = 100, kTop = 50;

// What stands over the H: a plus whose stem runs into the H's left stem, or a bond's stroke
// going up from it.
enum class Over { kPlus, kStroke };

// An H of `sheet` with `over` set on it as one segment, its top-left corner at (kLeft, kTop).
Segment *signedH(const test::GlyphSheet &sheet, Over over) {
  const Segment &h = *sheet.glyph('H');
  int stem = 0;
  while (stem < h.getWidth() && !h.isInk(stem, 0)) stem++;
  stem++;
  // The plus's bar reaches out left of the H, as a sign set a little left of the stem does.
  const int arm = 6, top = 2 * arm + 1, shift = std::max(0, arm - stem);
  stem += shift;
  const int width = std::max(shift + h.getWidth(), stem + arm + 1);
  Segment *s = new Segment;
  s->init(width, top + h.getHeight());
  s->fillWhite();
  for (int y = 0; y < h.getHeight(); y++)
    for (int x = 0; x < h.getWidth(); x++)
      if (h.isInk(x, y)) s->getByte(shift + x, top + y) = kInk;
  for (int k = 0; k < top; k++) {
    s->getByte(stem, k) = kInk;
    if (over == Over::kPlus) s->getByte(stem - arm + k, arm) = kInk;
  }
  s->getX() = kLeft;
  s->getY() = kTop;
  return s;
}

// The N before the H on its line, two columns apart.
Segment *neighbourN(const test::GlyphSheet &sheet, const Rectangle &signedLetter) {
  Segment *n = new Segment;
  n->copy(*sheet.glyph('N'));
  n->getX() = kLeft - 2 - n->getWidth();
  n->getY() = signedLetter.y + signedLetter.height - n->getHeight();
  return n;
}

TEST(SignedLetters, APlusOnTheTopOfALetterBesideAnotherIsTwoSymbols) {
  const test::GlyphSheet sheet(test::glyphSheetPath(0));
  ScopedSegments symbols, graphics;
  graphics.list().push_back(signedH(sheet, Over::kPlus));
  const Rectangle whole = graphics.list().front()->getRectangle();
  symbols.list().push_back(neighbourN(sheet, whole));
  EXPECT_EQ(SignedLetters::part(symbols.list(), graphics.list(), kCapHeight), 1);
  EXPECT_TRUE(graphics.list().empty());
  ASSERT_EQ(symbols.list().size(), 3u);
  // Sorted by height: the plus, then the two letters, the H on the N's line.
  const Segment &plus = *symbols.list()[0];
  EXPECT_EQ(plus.getY(), kTop);
  EXPECT_LT(plus.getHeight(), kCapHeight);
  bool letterOnLine = false;
  for (size_t k = 1; k < 3; k++) {
    const Segment &letter = *symbols.list()[k];
    EXPECT_EQ(letter.getHeight(), kCapHeight);
    letterOnLine |=
        letter.getX() >= kLeft && letter.getY() + letter.getHeight() == whole.y + whole.height;
  }
  EXPECT_TRUE(letterOnLine);
}

TEST(SignedLetters, LeavesLineWorkAndLettersStandingAlone) {
  const test::GlyphSheet sheet(test::glyphSheetPath(0));
  struct Case {
    const char *name;
    Over over;
    bool neighbour;
    int capHeight;
  };
  const Case cases[] = {
      {"a bond going up from the letter", Over::kStroke, true, kCapHeight},
      {"no letter beside it", Over::kPlus, false, kCapHeight},
      {"no capital height", Over::kPlus, true, 0},
  };
  for (const Case &c : cases) {
    ScopedSegments symbols, graphics;
    graphics.list().push_back(signedH(sheet, c.over));
    if (c.neighbour)
      symbols.list().push_back(neighbourN(sheet, graphics.list().front()->getRectangle()));
    EXPECT_EQ(SignedLetters::part(symbols.list(), graphics.list(), c.capHeight), 0) << c.name;
    EXPECT_EQ(graphics.list().size(), 1u) << c.name;
  }
}

}  // namespace
