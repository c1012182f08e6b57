#include "recognition/grey_profile.h"

#include <gtest/gtest.h>

namespace varlo {
namespace {

TEST(GreyProfile, DarkestAcrossLooksWithinTheReachOfThePlaceOnTheWay) {
  // A way along y = 5 and a dark pixel 2 px below it at x = 10.
  Image page(20, 12);
  page.fillWhite();
  page.getByte(10, 7) = 40;
  const Vec2d from(0, 5), to(20, 5);
  EXPECT_EQ(GreyProfile::darkestAcross(page, from, to, 0.5, 2), 40);
  EXPECT_EQ(GreyProfile::darkestAcross(page, from, to, 0.5, 1), 255);
  // Elsewhere along the way the pixel is out of reach.
  EXPECT_EQ(GreyProfile::darkestAcross(page, from, to, 0.25, 2), 255);
  // All of it off the page.
  EXPECT_EQ(GreyProfile::darkestAcross(page, Vec2d(0, -40), Vec2d(20, -40), 0.5, 2),
            GreyProfile::kOffPage);
}

TEST(GreyProfile, InkAcrossSumsHowMuchDarkerThanPaperOffThePageIsNone) {
  // A column of grey 200 at x = 10 crossing a way along y = 5.
  Image page(20, 12);
  page.fillWhite();
  for (int y = 0; y < 12; y++) page.getByte(10, y) = 200;
  page.getByte(10, 5) = 100;
  const Vec2d from(10, 0), to(10, 10);
  // Across a way along y = 5 at its middle, up the column from y = 3 to 7: four pixels 55
  // darker than paper and one 155.
  EXPECT_EQ(GreyProfile::inkAcross(page, Vec2d(0, 5), Vec2d(20, 5), 0.5, 2), 375);
  // Across a way down the column: the column's one pixel.
  EXPECT_EQ(GreyProfile::inkAcross(page, from, to, 0.2, 3), 55);
  // Off the page: no ink.
  EXPECT_EQ(GreyProfile::inkAcross(page, Vec2d(10, -2), Vec2d(1, 0), 3), 0);
}

TEST(GreyProfile, LinesDarknessIsTheMedianOfThePlainBondsMiddles) {
  Image page(60, 60);
  page.fillWhite();
  Molecule m;
  // Three plain bonds of 60, 80 and 100 grey, a wedge of 20 and a bond shorter than a pixel.
  const int levels[] = {60, 80, 100, 20};
  for (int k = 0; k < 4; k++) {
    const int y = 10 + 12 * k;
    for (int x = 5; x <= 45; x++) page.getByte(x, y) = static_cast<unsigned char>(levels[k]);
    m.addBond(Vec2d(5, y), Vec2d(45, y), k == 3 ? SINGLE_UP : SINGLE);
  }
  m.addBond(Vec2d(50, 10), Vec2d(50.5, 10), SINGLE);
  EXPECT_EQ(GreyProfile::linesDarkness(page, m, 2), 80);
  // Darkness along one bond: its middle samples.
  EXPECT_EQ(GreyProfile::darkness(page, Vec2d(5, 22), Vec2d(45, 22), 1), 80);
  EXPECT_EQ(GreyProfile::darkness(page, Vec2d(5, 22), Vec2d(5, 22), 1), -1);
  EXPECT_EQ(GreyProfile::linesDarkness(page, Molecule(), 2), -1);
}

TEST(GreyProfile, MedianIsTheUpperMiddleValue) {
  EXPECT_EQ(GreyProfile::median({}), -1);
  EXPECT_EQ(GreyProfile::median({7}), 7);
  EXPECT_EQ(GreyProfile::median({9, 1, 5}), 5);
  EXPECT_EQ(GreyProfile::median({4, 1, 3, 2}), 3);
}

}  // namespace
}  // namespace varlo
