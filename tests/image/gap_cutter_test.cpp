#include "image/gap_cutter.h"

#include <gtest/gtest.h>

#include "image/binarizer.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"

using namespace varlo;

namespace {

constexpr int kStroke = 80;  // the dark core of a blurred stroke
constexpr int kBlur = 140;   // the grey the blur leaves in a gap, ink at 150, paper at 130
constexpr int kLevel = 150;
constexpr int kSeedLevel = 130;

void fill(Image &page, int x0, int y0, int x1, int y1, int value) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) page.getByte(x, y) = static_cast<unsigned char>(value);
}

// A letter O, 10 by 14 pixels, strokes 3 wide, with its top-left corner at (x, y).
void letterO(Image &page, int x, int y) {
  fill(page, x, y, x + 9, y + 2, kStroke);
  fill(page, x, y + 11, x + 9, y + 13, kStroke);
  fill(page, x, y, x + 2, y + 13, kStroke);
  fill(page, x + 7, y, x + 9, y + 13, kStroke);
}

Image blankPage() {
  Image page(140, 80);
  page.fillWhite();
  return page;
}

// The 8-connected components of the ink of a two-level page.
int components(const Image &page) {
  ScopedSegments segments;
  Segmentator::segmentate(page, segments.list(), 3, kInk);
  return static_cast<int>(segments.list().size());
}

Image binarised(const Image &page) {
  Image copy;
  copy.copy(page);
  Binarizer(copy, kLevel).apply();
  return copy;
}

}  // namespace

TEST(GapCutter, LettersJoinedByBlurToBondsAndToEachOtherComeApart) {
  Image page = blankPage();
  // An O whose bond starts four pixels off its right side, the gap filled with grey.
  letterO(page, 20, 20);
  fill(page, 30, 26, 33, 28, kBlur);
  fill(page, 34, 26, 70, 28, kStroke);
  // Two O stacked, as an N on its H, the gap between them grey.
  letterO(page, 90, 10);
  fill(page, 93, 24, 96, 26, kBlur);
  letterO(page, 90, 27);
  ASSERT_EQ(components(binarised(page)), 2);
  GapCutter cutter(page, kLevel, kSeedLevel);
  cutter.apply();
  EXPECT_EQ(cutter.letterSize(), 18);  // 1.25 times the letters' 14 pixels
  EXPECT_GT(cutter.cutPixels(), 0);
  // The O, its bond and the two stacked letters each on their own; the rest binarised.
  EXPECT_EQ(components(page), 4);
  EXPECT_EQ(page.getByte(21, 21), kInk);
  EXPECT_EQ(page.getByte(60, 27), kInk);
  EXPECT_EQ(page.getByte(5, 5), 255);
}

TEST(GapCutter, PiecesOfOneLetterAndOfOneLineStayJoined) {
  Image page = blankPage();
  // Grey spots in the strokes of an O and of a bond part them at the seed level only.
  letterO(page, 20, 20);
  fill(page, 24, 20, 25, 22, kBlur);
  fill(page, 24, 31, 25, 33, kBlur);
  fill(page, 20, 50, 100, 52, kStroke);
  fill(page, 60, 50, 61, 52, kBlur);
  // Letters elsewhere, whose size the cutter measures.
  letterO(page, 110, 10);
  letterO(page, 125, 10);
  const Image plain = binarised(page);
  GapCutter cutter(page, kLevel, kSeedLevel);
  cutter.apply();
  EXPECT_EQ(cutter.letterSize(), 18);
  EXPECT_EQ(cutter.cutPixels(), 0);
  for (int i = 0; i < page.getWidth() * page.getHeight(); i++) ASSERT_EQ(page[i], plain[i]) << i;
}

TEST(GapCutter, WithoutLettersToMeasureOrGreyBetweenTheLevelsItOnlyBinarises) {
  struct Case {
    const char *name;
    int letters;  // O drawn beside the bond
    int seedLevel;
    bool twoLevels;  // every stroke and gap black
  };
  const Case cases[] = {{"one letter", 1, kSeedLevel, false},
                        {"seed level not darker", 2, kLevel, false},
                        {"page of two levels", 2, kSeedLevel, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Image page = blankPage();
    fill(page, 30, 26, 33, 28, kBlur);
    fill(page, 34, 26, 70, 28, kStroke);
    const int xs[] = {20, 100};
    for (int i = 0; i < k.letters; i++) letterO(page, xs[i], 20);
    if (k.twoLevels)
      for (int i = 0; i < page.getWidth() * page.getHeight(); i++)
        if (page[i] != 255) page[i] = kInk;
    const Image plain = binarised(page);
    GapCutter cutter(page, kLevel, k.seedLevel);
    cutter.apply();
    EXPECT_EQ(cutter.letterSize(), 0);
    EXPECT_EQ(cutter.cutPixels(), 0);
    for (int i = 0; i < page.getWidth() * page.getHeight(); i++) ASSERT_EQ(page[i], plain[i]) << i;
  }
}
