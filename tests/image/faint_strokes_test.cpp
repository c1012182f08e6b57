#include "image/faint_strokes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "image/binarizer.h"

using namespace varlo;

namespace {

constexpr int kW = 90, kH = 40, kLevel = 150, kPale = 220;

void fill(Image &page, int x0, int y0, int x1, int y1, unsigned char value) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) page.getByte(x, y) = value;
}

// A blurred page: a dark bond ending at x = 20 with a pale rim along it, the pale smear of a
// hashed wedge from x = 24 (its thin end) to x = 54 beyond it, and apart from both the pale
// gap between the two dark lines of a double bond and a pale compact blob (a small digit).
Image blurredPage() {
  Image page(kW, kH);
  fill(page, 0, 18, 20, 20, 40);
  fill(page, 0, 17, 20, 17, 180);
  fill(page, 0, 21, 20, 21, 180);
  for (int x = 24; x <= 54; x++) {
    const int half = static_cast<int>(std::lround(1 + 3.0 * (x - 24) / 30));
    fill(page, x, 19 - half, x, 19 + half, 185);
  }
  fill(page, 0, 2, 60, 3, 40);
  fill(page, 0, 4, 60, 7, 190);
  fill(page, 0, 8, 60, 9, 40);
  fill(page, 70, 28, 77, 35, 180);
  return page;
}

}  // namespace

TEST(FaintStrokes, ThePaleSmearOfAWedgeIsPutBackReachingItsBond) {
  Image grey = blurredPage(), binary = blurredPage();
  Binarizer(binary, kLevel).apply();
  ASSERT_EQ(binary.getByte(40, 19), kPaper);
  EXPECT_EQ(FaintStrokes::restore(binary, grey, kLevel, kPale, 1), 1);
  // The smear, wide at its wide end, and carried on over the gap to the bond it began at.
  EXPECT_EQ(binary.getByte(40, 19), kInk);
  EXPECT_EQ(binary.getByte(52, 16), kInk);
  EXPECT_EQ(binary.getByte(22, 19), kInk);
  // Narrow where it began.
  EXPECT_EQ(binary.getByte(26, 16), kPaper);
}

TEST(FaintStrokes, RimsGapsAndCompactBlobsStayPaper) {
  Image grey = blurredPage(), binary = blurredPage();
  Binarizer(binary, kLevel).apply();
  FaintStrokes::restore(binary, grey, kLevel, kPale, 1);
  struct Case {
    const char *name;
    int x, y;
  };
  const Case cases[] = {
      {"the rim along a bond", 10, 17},
      {"the gap between the lines of a double bond", 30, 5},
      {"a compact blob", 73, 31},
  };
  for (const Case &c : cases) EXPECT_EQ(binary.getByte(c.x, c.y), kPaper) << c.name;
}

TEST(FaintStrokes, NothingIsPutBackAboveThePaleLevelOrOnAPageOfAnotherSize) {
  Image grey = blurredPage(), binary = blurredPage();
  Binarizer(binary, kLevel).apply();
  EXPECT_EQ(FaintStrokes::restore(binary, grey, kLevel, 180, 1), 0);
  EXPECT_EQ(binary.getByte(40, 19), kPaper);
  Image other(10, 10);
  EXPECT_EQ(FaintStrokes::restore(other, grey, kLevel, kPale, 1), 0);
}
