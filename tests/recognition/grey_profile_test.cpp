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

TEST(GreyProfile, MedianIsTheUpperMiddleValue) {
  EXPECT_EQ(GreyProfile::median({}), -1);
  EXPECT_EQ(GreyProfile::median({7}), 7);
  EXPECT_EQ(GreyProfile::median({9, 1, 5}), 5);
  EXPECT_EQ(GreyProfile::median({4, 1, 3, 2}), 3);
}

}  // namespace
}  // namespace varlo
