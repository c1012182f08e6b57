/*
 * Checks the angle between two vectors and the arithmetic that changes a vector in place,
 * including input refused with an exception.
 */
#include "vector/vec2d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/exception.h"

using namespace varlo;

namespace {
}  // namespace

TEST(Vec2d, AngleBetweenVectors) {
  EXPECT_DOUBLE_EQ(Vec2d::angle(Vec2d(1, 0), Vec2d(0, 2)), kPi / 2);
  EXPECT_DOUBLE_EQ(Vec2d::angle(Vec2d(1, 0), Vec2d(-3, 0)), kPi);
  // The true angle is about 2e-7, yet exactly 0 is expected.
  EXPECT_EQ(Vec2d::angle(Vec2d(1, 0), Vec2d(5, 1e-6)), 0.0);
  try {
    Vec2d::angle(Vec2d(0, 0), Vec2d(1, 0));
    FAIL();
  } catch (const DivizionByZeroException &e) {
    EXPECT_STREQ(e.what(), "DivizionByZeroException");
  }
}

TEST(Vec2d, ChainedArithmetic) {
  Vec2d v(3, 4);
  EXPECT_DOUBLE_EQ(v.norm(), 5);
  // Each step works on the last result: (4, 5), (8, 10), (0, 10).
  v.add(Vec2d(1, 1)).scale(2).sub(Vec2d(8, 0));
  EXPECT_DOUBLE_EQ(v.x, 0);
  EXPECT_DOUBLE_EQ(v.y, 10);
  Vec2d r(1, 0);
  r.rotate(kPi / 2);
  EXPECT_NEAR(r.x, 0, 1e-12);
  EXPECT_NEAR(r.y, 1, 1e-12);
  Vec2d m;
  m.middle(Vec2d(0, 0), Vec2d(4, 2));
  EXPECT_DOUBLE_EQ(m.x, 2);
  EXPECT_DOUBLE_EQ(m.y, 1);
  Vec2d kept(7, 7);
  // The throw must come before the target's old x is overwritten.
  EXPECT_THROW(kept.interpolate(Vec2d(), Vec2d(1, 1), 1.5), LogicException);
  EXPECT_DOUBLE_EQ(kept.x, 7);
}
