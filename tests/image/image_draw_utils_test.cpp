/*
 * Exercises pixel, circle and line drawing in two ways: through a callback that collects the
 * plotted points, and directly in small images. The callback route shows which points are visited,
 * in what order and whether one repeats. The image route shows clipping and colour: a new image is
 * white (255), so counting one value after drawing tells how many pixels were painted.
 */
#include "image/image_draw_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"

namespace varlo {
namespace {

using Points = std::vector<std::pair<int, int>>;

// Plot callback. userData must point to a Points vector, because the cast is unchecked. The colour
// is ignored, and the result is true, as _imagePlot returns for a pixel it painted.
bool record(int x, int y, int, void *userData) {
  static_cast<Points *>(userData)->emplace_back(x, y);
  return true;
}

Points circle(int cx, int cy, int r) {
  Points points;
  ImageDrawUtils::putCircle(cx, cy, r, 0, &points, record);
  return points;
}

size_t distinct(const Points &points) {
  return std::set<std::pair<int, int>>(points.begin(), points.end()).size();
}

Points sorted(Points points) {
  std::sort(points.begin(), points.end());
  return points;
}

TEST(ImageDrawUtils, ImagePlotClipsAndRefusesNull) {
  Image image(4, 3);
  EXPECT_TRUE(ImageDrawUtils::_imagePlot(3, 2, 17, &image));
  EXPECT_EQ(image.getByte(3, 2), 17);
  // (4, 0) and (-1, 1) would alias other pixels through the linear index.
  for (auto p : Points{{4, 0}, {-1, 1}, {0, 3}, {0, -1}})
    EXPECT_FALSE(ImageDrawUtils::_imagePlot(p.first, p.second, 0, &image));
  // Of the 12 pixels one holds 17, so 11 must still be white. A plot at (4, 0) that slipped
  // through would write its 0 to index 4, which is (0, 1), and lower the count.
  EXPECT_EQ(std::count(image.pixels(), image.pixels() + 12, 255), 11);
  try {
    ImageDrawUtils::_imagePlot(0, 0, 0, nullptr);
    FAIL() << "no exception";
  } catch (const NullPointerException &e) {
    EXPECT_STREQ(e.what(), "NullPointerException");
  }
}

TEST(ImageDrawUtils, SmallCirclesPlotEachPointOnce) {
  EXPECT_EQ(circle(5, 5, 0), (Points{{5, 5}}));
  // Only the set of points matters here, so they are sorted by x and then y before the comparison.
  EXPECT_EQ(sorted(circle(5, 5, 1)), (Points{{4, 5}, {5, 4}, {5, 6}, {6, 5}}));
  const Points two = circle(5, 5, 2);
  EXPECT_EQ(two.size(), 12u);
  // Equal total and distinct counts prove that no point is plotted twice, which mirroring one arc
  // could do where it meets an axis or a diagonal.
  EXPECT_EQ(distinct(two), 12u);
}

TEST(ImageDrawUtils, CircleOfRadius40SpansItsBox) {
  const Points points = circle(50, 50, 40);
  EXPECT_EQ(distinct(points), points.size());
  int minX = 100, maxX = 0, minY = 100, maxY = 0;
  for (auto p : points) {
    minX = std::min(minX, p.first);
    maxX = std::max(maxX, p.first);
    minY = std::min(minY, p.second);
    maxY = std::max(maxY, p.second);
  }
  EXPECT_EQ(minX, 10);
  EXPECT_EQ(maxX, 90);
  EXPECT_EQ(minY, 10);
  EXPECT_EQ(maxY, 90);
  auto onColumn = [&](int x) {
    return std::count_if(points.begin(), points.end(), [x](auto p) { return p.first == x; });
  };
  auto onRow = [&](int y) {
    return std::count_if(points.begin(), points.end(), [y](auto p) { return p.second == y; });
  };
  // The flat end holds the offsets -6 to 6, 13 points: sqrt(1600 - 36) = 39.55 rounds to 40, while
  // sqrt(1600 - 49) = 39.38 rounds to 39.
  EXPECT_EQ(onColumn(10), 13);
  EXPECT_EQ(onColumn(90), 13);
  EXPECT_EQ(onRow(10), 13);
  EXPECT_EQ(onRow(90), 13);

  // Drawn into an image, the same points, clipped where the circle leaves it.
  Image image(100, 100);
  ImageDrawUtils::putCircle(image, 50, 50, 40, 0);
  EXPECT_EQ(std::count(image.pixels(), image.pixels() + 10000, 0),
            static_cast<long>(points.size()));
  Image corner(30, 30);
  ImageDrawUtils::putCircle(corner, 0, 0, 10, 0);
  EXPECT_EQ(corner.getByte(10, 0), 0);
  EXPECT_EQ(corner.getByte(0, 10), 0);
}

TEST(ImageDrawUtils, BresenhamLineFollowsItsDirection) {
  struct Case {
    Vec2d a, b;
    Points expected;
  };
  const Case cases[] = {
      {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {{5, 2}, {0, 0}, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      // Steep: the roles of x and y swap.
      {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {{3, 3}, {3, 3}, {{3, 3}}},
      {{1, 4}, {1, 1}, {{1, 4}, {1, 3}, {1, 2}, {1, 1}}},
      // A fractional end is not overshot.
      {{0, 0}, {2.5, 0}, {{0, 0}, {1, 0}, {2, 0}}},
  };
  for (const Case &c : cases) {
    Points points;
    // The comparison is order-sensitive: points run from a to b with both ends included, so the
    // reversed segment must give the reversed list.
    ImageDrawUtils::putLineSegment(c.a, c.b, 0, &points, record);
    EXPECT_EQ(points, c.expected) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
  }

  Image image(6, 3);
  // The line leaves the image after x = 5. One pixel per column remains, 6 in all, and at x = 5
  // the height 5 x 2 / 8 = 1.25 rounds to row 1.
  ImageDrawUtils::putLineSegment(image, Vec2d(0, 0), Vec2d(8, 2), 0);
  EXPECT_EQ(image.getByte(5, 1), 0);
  EXPECT_EQ(std::count(image.pixels(), image.pixels() + 18, 0), 6);
}

TEST(ImageDrawUtils, ThickLineColoursItsBand) {
  Image image(7, 4);
  ImageDrawUtils::putLine(image, 0, 3, 0.5, 0);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 7; x++) EXPECT_EQ(image.getByte(x, y), x == 3 ? 0 : 255) << x << "," << y;

  // The band is open: pixels exactly at the thickness stay untouched.
  Image band(7, 7);
  // With the angle at pi / 2 the line is row 3, where angle 0 gave column 3. Rows 2 and 4 lie
  // exactly 1 away and must keep 255.
  ImageDrawUtils::putLine(band, 3.14159265358979323846 / 2, 3, 1, 9);
  for (int y = 0; y < 7; y++) EXPECT_EQ(band.getByte(0, y), y == 3 ? 9 : 255) << y;
}

}  // namespace
}  // namespace varlo
