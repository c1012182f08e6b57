#include "ocr/fourier_descriptors_extractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"

using namespace varlo;

namespace {

using Points = std::vector<std::pair<int, int>>;

// `rows` draws the picture: '#' is ink, anything else paper.
Segment drawn(const std::vector<std::string> &rows) {
  Segment s;
  s.init(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  s.fillWhite();
  for (size_t y = 0; y < rows.size(); y++)
    for (size_t x = 0; x < rows[y].size(); x++)
      if (rows[y][x] == '#') s.getByte(static_cast<int>(x), static_cast<int>(y)) = 0;
  return s;
}

Points corners(const std::vector<int> &contour, int width) {
  Points out;
  for (int v : contour) out.emplace_back(v % (width + 1), v / (width + 1));
  return out;
}

Points points(const std::vector<Vec2d> &polygon) {
  Points out;
  for (const Vec2d &p : polygon) out.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
  return out;
}

}  // namespace

TEST(FourierDescriptorsExtractor, TracesOutlinesBackwardsAndCrossesSaddleCorners) {
  struct Case {
    const char *what;
    std::vector<std::string> rows;
    Points contour;
    Points polygon;
  };
  const Case cases[] = {
      {"one pixel", {"#"}, {{0, 1}, {1, 1}, {0, 0}}, {{0, 0}, {1, 1}, {0, 1}}},
      // Pixels touching at a corner share one outline; the saddle corner (2, 2) is crossed
      // diagonally and is not part of it.
      {"falling diagonal",
       {"....", ".#..", "..#.", "...."},
       {{1, 2}, {2, 3}, {3, 3}, {3, 2}, {1, 1}},
       {{1, 1}, {3, 2}, {1, 2}}},
      {"rising diagonal",
       {"....", "..#.", ".#..", "...."},
       {{1, 2}, {1, 3}, {2, 3}, {3, 2}, {2, 1}},
       {{2, 1}, {3, 2}, {1, 2}}},
      // The start pixel (2, 1) continues only diagonally up and right: the walk leaves it across
      // its upper-right corner.
      {"start leaves upwards",
       {"...#.", "..#..", "....."},
       {{2, 2}, {3, 2}, {4, 1}, {4, 0}, {2, 1}},
       {{2, 1}, {4, 0}, {2, 2}}},
      {"bar",
       {"#####"},
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {0, 0}},
       {{0, 0}, {2, 0}, {5, 1}, {0, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Segment s = drawn(c.rows);
    std::vector<int> contour;
    FourierDescriptorsExtractor::_getContour(s, contour);
    EXPECT_EQ(corners(contour, s.getWidth()), c.contour);
    std::vector<Vec2d> polygon;
    FourierDescriptorsExtractor::_getBoundaryPolygon(s, polygon);
    EXPECT_EQ(points(polygon), c.polygon);
  }
}

TEST(FourierDescriptorsExtractor, TracesGreyInkBelowTheThresholdOnly) {
  Segment s = drawn({"...", "...", "..."});
  s.getByte(1, 1) = 189;
  s.getByte(2, 2) = 190;
  std::vector<int> contour;
  FourierDescriptorsExtractor::_getContour(s, contour);
  EXPECT_EQ(corners(contour, 3), (Points{{1, 2}, {2, 2}, {1, 1}}));
}

TEST(FourierDescriptorsExtractor, ShapesWithoutInkHaveNoContour) {
  Segment white = drawn({"...", "..."});
  Segment empty;
  Segment light = drawn({"..."});
  light.getByte(1, 0) = 200;
  for (const Segment *s : {&white, &empty, &light}) {
    std::vector<double> d;
    try {
      FourierDescriptorsExtractor::getDescriptors(s, 5, d);
      ADD_FAILURE() << "expected NoContourException";
    } catch (const NoContourException &e) {
      EXPECT_STREQ(e.what(), "NoContourException");
    }
  }
  std::vector<double> d;
  EXPECT_THROW(FourierDescriptorsExtractor::getDescriptors(nullptr, 5, d), NullPointerException);
}

TEST(FourierDescriptorsExtractor, SimplificationRemovesPointsWithinTheTolerance) {
  struct Case {
    const char *what;
    std::vector<Vec2d> polygon;
    std::vector<Vec2d> expected;
  };
  const Case cases[] = {
      // A straight run collapses, the corner stays, the closing copy is dropped.
      {"run",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 3}, {0, 0}},
       {{0, 0}, {1, 0}, {4, 0}, {4, 3}}},
      // The first pass removes a point 0.9 off the chord, although the second pass would keep
      // it; a point 1.1 off stays.
      {"0.9 off",
       {{0, 0}, {1, 0}, {2, 0.9}, {3, 0}, {3, 3}, {0, 0}},
       {{0, 0}, {1, 0}, {3, 0}, {3, 3}}},
      {"1.1 off",
       {{0, 0}, {1, 0}, {2, 1.1}, {3, 0}, {3, 3}, {0, 0}},
       {{0, 0}, {1, 0}, {2, 1.1}, {3, 0}, {3, 3}}},
      // p[0] and p[1] are never removed, even on one line with the rest.
      {"start", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {5, 3}, {0, 0}}, {{0, 0}, {0, 1}, {0, 3}, {5, 3}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Vec2d> polygon = c.polygon;
    FourierDescriptorsExtractor::_approximatePolygon(polygon);
    ASSERT_EQ(polygon.size(), c.expected.size());
    for (size_t i = 0; i < polygon.size(); i++) {
      EXPECT_EQ(polygon[i].x, c.expected[i].x) << i;
      EXPECT_EQ(polygon[i].y, c.expected[i].y) << i;
    }
  }
}

TEST(FourierDescriptorsExtractor, DescriptorsOfOnePixelFollowTheTurningAngles) {
  // Polygon (0,0), (1,1), (0,1): turns of 3pi/4 after sqrt(2) and of pi/2 after the whole
  // length L = sqrt(2) + 1 (the closing edge is not counted).
  Segment s = drawn({"#"});
  std::vector<double> d;
  FourierDescriptorsExtractor::getDescriptors(&s, 3, d);
  ASSERT_EQ(d.size(), 6u);
  const double pi = std::acos(-1.0), r2 = std::sqrt(2.0), length = r2 + 1;
  for (int k = 1; k <= 3; k++) {
    double phase = 2 * pi * k * r2 / length;
    double a = (0.75 * pi * std::sin(phase) + 0.5 * pi * std::sin(2 * pi * k)) / (-pi * k);
    double b = (0.75 * pi * std::cos(phase) + 0.5 * pi) / (pi * k);
    EXPECT_NEAR(d[2 * (k - 1)], a, 1e-12) << k;
    EXPECT_NEAR(d[2 * (k - 1) + 1], b, 1e-12) << k;
  }
}

TEST(FourierDescriptorsExtractor, GivesTwoNumbersPerPairAndReplacesTheOutput) {
  Segment s = drawn({".##.", "#..#", "#..#", ".##."});
  for (int n : {0, 1, 10, 25}) {
    std::vector<double> d(7, 42.0);
    FourierDescriptorsExtractor::getDescriptors(&s, n, d);
    EXPECT_EQ(d.size(), static_cast<size_t>(2 * n));
    for (double v : d) EXPECT_TRUE(std::isfinite(v));
  }
  // The outline is what counts: the same drawing in another place gives the same numbers.
  Segment moved = drawn({".##.", "#..#", "#..#", ".##."});
  moved.getX() = 40;
  moved.getY() = 7;
  std::vector<double> a, b;
  FourierDescriptorsExtractor::getDescriptors(&s, 10, a);
  FourierDescriptorsExtractor::getDescriptors(&moved, 10, b);
  EXPECT_EQ(a, b);
}

TEST(SegmentFeatures, CountsHolesThatStayClearOfTheBorder) {
  struct Case {
    const char *what;
    std::vector<std::string> rows;
    int holes;
  };
  const Case cases[] = {
      {"O", {"#####", "#...#", "#...#", "#####"}, 1},
      {"B", {"####.", "#..#.", "#####", "#...#", "#####"}, 2},
      {"8", {".###.", "##.##", ".###.", "##.##", ".###."}, 2},
      // Paper leaking out through a corner gap is no hole.
      {"open corner", {".###.", "#...#", "#...#", "#####"}, 0},
      {"C", {"#####", "#....", "#....", "#####"}, 0},
      // Paper pixels touching at a corner are one region: the two cells form one hole.
      {"diagonal cells", {"#####", "#.###", "##.##", "#####"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Segment s = drawn(c.rows);
    s.initFeatures(4);
    const SymbolFeatures &f = s.getFeatures();
    EXPECT_TRUE(f.ready);
    EXPECT_EQ(f.descriptors.size(), 8u);
    EXPECT_EQ(f.innerContoursCount, c.holes);
    ASSERT_EQ(f.innerContours.size(), static_cast<size_t>(c.holes));
    for (const std::vector<double> &hole : f.innerContours) EXPECT_EQ(hole.size(), 8u);
  }
}

TEST(SegmentFeatures, HoleDescriptorsDescribeTheHoleAsInk) {
  Segment ring = drawn({"######", "#....#", "#....#", "######"});
  ring.initFeatures(6);
  Segment hole = drawn({"####", "####"});
  std::vector<double> expected;
  FourierDescriptorsExtractor::getDescriptors(&hole, 6, expected);
  ASSERT_EQ(ring.getFeatures().innerContours.size(), 1u);
  EXPECT_EQ(ring.getFeatures().innerContours[0], expected);
}

TEST(SegmentFeatures, ReusesALargerCacheAndRecomputesForMorePairs) {
  Segment s = drawn({"#####", "#...#", "#####"});
  s.initFeatures(25);
  // A recomputation would now fail: the picture is gone.
  s.clear();
  EXPECT_NO_THROW(s.initFeatures(10));
  EXPECT_EQ(s.getFeatures().descriptors.size(), 50u);

  Segment t = drawn({"#####", "#...#", "#####"});
  t.initFeatures(10);
  EXPECT_EQ(t.getFeatures().descriptors.size(), 20u);
  t.initFeatures(25);
  EXPECT_EQ(t.getFeatures().descriptors.size(), 50u);
  EXPECT_EQ(t.getFeatures().innerContours[0].size(), 50u);
}

TEST(SegmentFeatures, StayNotReadyWhenTheOutlineIsMissing) {
  Segment s = drawn({"...", "..."});
  EXPECT_THROW(s.initFeatures(5), NoContourException);
  EXPECT_FALSE(s.getFeatures().ready);
  EXPECT_TRUE(s.getFeatures().descriptors.empty());
}
