/*
 * Checks the plane geometry helpers on small inputs whose answers can be worked out by hand. Each
 * test calls static functions on literal points and shares no state with the others. Besides
 * ordinary results, the cases pin what happens at the edges: parallel lines, points beyond a
 * segment's end, and output left alone on failure.
 */
#include "vector/algebra.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "image/rectangle.h"

using namespace varlo;

namespace {
}  // namespace

TEST(Algebra, LineThroughTwoPointsHasAUnitNormal) {
  Line l = Algebra::points2line(Vec2d(0, 0), Vec2d(0, 10));
  // The direction (0, 10) turned a quarter and divided by its length 10 gives (-1, 0), so the sign
  // is pinned too.
  EXPECT_DOUBLE_EQ(l.a, -1);
  EXPECT_DOUBLE_EQ(l.b, 0);
  EXPECT_DOUBLE_EQ(l.c, 0);
}

TEST(Algebra, IntersectionsAndTheirParallelFallback) {
  Vec2d p = Algebra::linesIntersection(Vec2d(0, 0), Vec2d(10, 0), Vec2d(5, -5), Vec2d(5, 5));
  EXPECT_NEAR(p.x, 5, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  // Parallel segments don't throw here: the expected point is halfway between their first points,
  // (0, 0) and (0, 1).
  Vec2d mid = Algebra::linesIntersection(Vec2d(0, 0), Vec2d(10, 0), Vec2d(0, 1), Vec2d(10, 1));
  EXPECT_DOUBLE_EQ(mid.x, 0);
  EXPECT_DOUBLE_EQ(mid.y, 0.5);
  Line a = Algebra::points2line(Vec2d(0, 0), Vec2d(10, 0));
  Line b = Algebra::points2line(Vec2d(0, 1), Vec2d(10, 1));
  try {
    Algebra::linesIntersection(a, b);
    FAIL();
  } catch (const DivizionByZeroException &e) {
    EXPECT_STREQ(e.what(), "DivizionByZeroException: linesIntersection");
  }
}

TEST(Algebra, DistancesToSegmentsAndRectangles) {
  EXPECT_DOUBLE_EQ(Algebra::distance2segment(Vec2d(5, 5), Vec2d(0, 0), Vec2d(10, 0)), 5);
  // Beyond the end the nearest point is (0, 0), giving 5 by 3-4-5; the infinite line would give 4.
  EXPECT_DOUBLE_EQ(Algebra::distance2segment(Vec2d(-3, 4), Vec2d(0, 0), Vec2d(10, 0)), 5);
  EXPECT_DOUBLE_EQ(Algebra::distance2segment(Vec2d(13, 4), Vec2d(0, 0), Vec2d(10, 0)), 5);
  EXPECT_DOUBLE_EQ(Algebra::distance2rect(Vec2d(3, 3), Rectangle(0, 0, 10, 10)), 0);
  EXPECT_DOUBLE_EQ(Algebra::distance2rect(Vec2d(13, 14), Rectangle(0, 0, 10, 10)), 5);
  EXPECT_DOUBLE_EQ(Algebra::distance2rect(Vec2d(10, 10), 0, 0, 10, 10), 0);
}

TEST(Algebra, ParallelSegmentsAndTheirOffset) {
  double d = -1;
  EXPECT_TRUE(
      Algebra::segmentsParallel(Vec2d(0, 0), Vec2d(10, 0), Vec2d(0, 3), Vec2d(10, 3), 0.1, &d));
  EXPECT_DOUBLE_EQ(d, 3);
  // Reset, since the call above stored 3; a rejected pair must leave the output untouched.
  d = -1;
  EXPECT_FALSE(
      Algebra::segmentsParallel(Vec2d(0, 0), Vec2d(10, 0), Vec2d(0, 0), Vec2d(10, 10), 0.1, &d));
  EXPECT_EQ(d, -1);
}

TEST(Algebra, SegmentsCrossOnlyInsideBoth) {
  const Vec2d a(0, 0), b(10, 10);
  EXPECT_TRUE(Algebra::segmentsCross(a, b, Vec2d(0, 10), Vec2d(10, 0)));
  // Meeting at an end, stopping short, parallel: no crossing.
  EXPECT_FALSE(Algebra::segmentsCross(a, b, Vec2d(10, 10), Vec2d(20, 0)));
  // The second segment would meet the diagonal at (5, 5) but ends at (4, 6).
  EXPECT_FALSE(Algebra::segmentsCross(a, b, Vec2d(0, 10), Vec2d(4, 6)));
  EXPECT_FALSE(Algebra::segmentsCross(a, b, Vec2d(0, 1), Vec2d(10, 11)));
}

TEST(Algebra, ProjectionAndSlope) {
  auto proj = Algebra::segmentProjection(Vec2d(2, 5), Vec2d(8, -3), Vec2d(0, 0), Vec2d(10, 0));
  EXPECT_NEAR(proj.first.x, 2, 1e-12);
  EXPECT_NEAR(proj.first.y, 0, 1e-12);
  EXPECT_NEAR(proj.second.x, 8, 1e-12);
  // The slope is an angle in radians, so a vertical segment has a finite value, pi / 2.
  EXPECT_DOUBLE_EQ(Algebra::slope(Vec2d(0, 0), Vec2d(0, 5)), 1.5707963267948966);
  EXPECT_DOUBLE_EQ(Algebra::slope(Vec2d(0, 0), Vec2d(3, 3)), kPi / 4);
}
