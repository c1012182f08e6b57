/*
 * Checks how a chain of points is reduced to a polyline. The tests follow the stages: _prepare
 * splits the chain into runs at breakpoint indices, _calc_line fits a line a*x + b*y + c = 0 to a
 * run, and apply joins neighbouring fits at their crossings while keeping the chain's end points.
 */
#include "vector/approximator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varlo {
namespace {

// Gives 21 points with the corner (10, 0) stored once, at index 10.
std::vector<Vec2d> lShape() {
  std::vector<Vec2d> points;
  for (int x = 0; x <= 10; x++) points.push_back(Vec2d(x, 0));
  for (int y = 1; y <= 10; y++) points.push_back(Vec2d(10, y));
  return points;
}

void expectPoints(const std::vector<Vec2d> &actual, const std::vector<Vec2d> &expected) {
  // A fatal assertion leaves only this helper, which is enough to keep the loop from indexing past
  // a shorter result.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "point " << i;
  }
}

}  // namespace

TEST(Approximator, ShortChainsGiveTheirFirstAndLastPoint) {
  // The stale point shows that apply replaces the output's contents instead of appending.
  std::vector<Vec2d> output = {Vec2d(99, 99)};
  Approximator::apply({Vec2d(3, 4)}, output);
  expectPoints(output, {Vec2d(3, 4), Vec2d(3, 4)});
  Approximator::apply({Vec2d(3, 4), Vec2d(5, 6)}, output);
  expectPoints(output, {Vec2d(3, 4), Vec2d(5, 6)});
  Approximator::apply({}, output);
  EXPECT_TRUE(output.empty());
}

TEST(Approximator, CornerOfAnLIsTheCrossingOfItsTwoFittedLines) {
  const std::vector<Vec2d> points = lShape();
  std::vector<int> breakpoints;
  Approximator::_prepare(points, breakpoints);
  // A breakpoint starts the next run: the corner at index 10 closes the first run, and the second
  // begins at 11.
  EXPECT_EQ(breakpoints, (std::vector<int>{0, 11, 20}));

  Approximator::_Line horizontal, vertical;
  Approximator::_calc_line(points, 0, 11, horizontal);
  Approximator::_calc_line(points, 11, 20, vertical);
  EXPECT_NEAR(horizontal.a, 0, 1e-12);
  // Sloped lines are stored with b = -1, that is y = a*x + c; a vertical run has no such form and
  // becomes x - 10 = 0.
  EXPECT_EQ(horizontal.b, -1);
  EXPECT_NEAR(horizontal.c, 0, 1e-12);
  EXPECT_EQ(vertical.a, 1);
  EXPECT_EQ(vertical.b, 0);
  EXPECT_EQ(vertical.c, -10);

  std::vector<Vec2d> output;
  Approximator::apply(points, output);
  expectPoints(output, {Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, 10)});
}

TEST(Approximator, StraightAndSquareChains) {
  std::vector<Vec2d> line;
  for (int x = 0; x <= 20; x++) line.push_back(Vec2d(x, 0));
  std::vector<int> breakpoints;
  Approximator::_prepare(line, breakpoints);
  EXPECT_EQ(breakpoints, (std::vector<int>{0, 20}));
  std::vector<Vec2d> output;
  Approximator::apply(line, output);
  expectPoints(output, {Vec2d(0, 0), Vec2d(20, 0)});

  std::vector<Vec2d> square;
  for (int x = 0; x < 10; x++) square.push_back(Vec2d(x, 0));
  for (int y = 0; y < 10; y++) square.push_back(Vec2d(10, y));
  for (int x = 10; x > 0; x--) square.push_back(Vec2d(x, 10));
  // This side runs down to y = 0, repeating the start, so the closed outline yields five points,
  // with (0, 0) at both ends.
  for (int y = 10; y >= 0; y--) square.push_back(Vec2d(0, y));
  Approximator::apply(square, output);
  expectPoints(output, {Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, 10), Vec2d(0, 10), Vec2d(0, 0)});
}

TEST(Approximator, RunsOfNearlyTheSameSlopeAreMerged) {
  // Two straight runs bent by a slope change of 0.3 (below the merge limit 0.35), then a vertical
  // run: only the bend into the vertical run gives a corner.
  std::vector<Vec2d> points;
  for (int x = 0; x <= 20; x++) points.push_back(Vec2d(x, 0));
  for (int x = 21; x <= 40; x++) points.push_back(Vec2d(x, 0.3 * (x - 20)));
  for (int y = 7; y <= 30; y++) points.push_back(Vec2d(40, y));
  std::vector<Vec2d> output;
  Approximator::apply(points, output);
  ASSERT_EQ(output.size(), 3u);
  // Only x is pinned: the last run lies on x = 40, so the crossing does too, whatever slope the
  // merged run is fitted with.
  EXPECT_NEAR(output[1].x, 40, 1e-9);
}

TEST(Approximator, OnePointRunIsFittedThroughThePointAndGivesFiniteCorners) {
  // The chord from the first to the third point already fails, so the first run holds one point.
  std::vector<Vec2d> points = {Vec2d(0, 0), Vec2d(1, 2), Vec2d(2, 0)};
  for (int x = 3; x <= 12; x++) points.push_back(Vec2d(x, 0.5 * x));
  std::vector<int> breakpoints;
  Approximator::_prepare(points, breakpoints);
  ASSERT_GE(breakpoints.size(), 2u);
  EXPECT_EQ(breakpoints[1], 1);

  Approximator::_Line single;
  Approximator::_calc_line(points, 0, 1, single);
  // One point defines no slope, so the fit is the vertical line through it, here x = 0.
  EXPECT_EQ(single.a, 1);
  EXPECT_EQ(single.b, 0);
  EXPECT_EQ(single.c, 0);

  std::vector<Vec2d> output;
  Approximator::apply(points, output);
  // Both end points plus at least one corner, so output[1] below is a computed crossing.
  ASSERT_GE(output.size(), 3u);
  for (const Vec2d &p : output) {
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_TRUE(std::isfinite(p.y));
  }
  // The vertical line through (0, 0) meets the fitted second run on x = 0.
  EXPECT_NEAR(output[1].x, 0, 1e-9);
}

}  // namespace varlo
