#include "image/scan_cleaner.h"

#include <gtest/gtest.h>

using namespace varlo;

namespace {

// A grey page: paper 255 with a soft vertical stroke (160, 90, 90, 160) in columns 8 to 11.
Image softStroke() {
  Image page(20, 20);
  const unsigned char profile[4] = {160, 90, 90, 160};
  for (int y = 0; y < 20; y++)
    for (int k = 0; k < 4; k++) page[8 + k + y * 20] = profile[k];
  return page;
}

}  // namespace

TEST(ScanCleaner, TwoLevelPagesStayAsTheyAre) {
  // A line one pixel wide would not survive the median.
  Image page(20, 20);
  for (int y = 0; y < 20; y++) page[10 + y * 20] = 0;
  ScanCleaner cleaner(page);
  EXPECT_FALSE(cleaner.applies());
  cleaner.apply();
  for (int y = 0; y < 20; y++) EXPECT_EQ(page[10 + y * 20], 0);
  EXPECT_EQ(page[9 + 10 * 20], 255);
}

TEST(ScanCleaner, SpecksGoAndStrokeEdgesSteepen) {
  Image page = softStroke();
  page[3 + 3 * 20] = 0;      // pepper on the paper
  page[9 + 10 * 20] = 255;   // salt in the stroke
  ScanCleaner cleaner(page);
  ASSERT_TRUE(cleaner.applies());
  cleaner.apply();
  EXPECT_EQ(page[3 + 3 * 20], 255);
  EXPECT_LT(page[9 + 10 * 20], 120);
  // Across the stroke the core gets darker and the rim next to the paper lighter.
  EXPECT_LT(page[9 + 5 * 20], 90);
  EXPECT_GT(page[7 + 5 * 20], 230);
  EXPECT_EQ(page[2 + 5 * 20], 255);
}

TEST(ScanCleaner, ANarrowGapBetweenStrokesOpens) {
  // Two soft strokes two pixels apart, the gap filled to 200 by the blur: at a threshold of 210
  // it is ink before cleaning and paper after.
  Image page(24, 10);
  const unsigned char profile[12] = {255, 170, 100, 100, 170, 200, 200, 170, 100, 100, 170, 255};
  for (int y = 0; y < 10; y++)
    for (int k = 0; k < 12; k++) page[6 + k + y * 24] = profile[k];
  ScanCleaner(page).apply();
  EXPECT_GT(page[11 + 5 * 24], 210);
  EXPECT_GT(page[12 + 5 * 24], 210);
  EXPECT_LT(page[8 + 5 * 24], 100);
}
