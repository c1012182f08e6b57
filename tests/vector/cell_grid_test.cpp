#include "vector/cell_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace varlo {
namespace {

struct Box {
  Vec2d low, high;
};

// Whether two boxes come within `reach` of each other.
bool within(const Box &a, const Box &b, double reach) {
  return a.low.x - reach <= b.high.x && b.low.x <= a.high.x + reach &&
         a.low.y - reach <= b.high.y && b.low.y <= a.high.y + reach;
}

TEST(CellGrid, NearFindsEveryCloseBoxOnceAndInOrderWhileTheTableGrows) {
  // Points and boxes spanning several cells, negative coordinates included, added and queried in
  // turn: thousands of cells make the table grow many times between queries.
  CellGrid grid(4.0);
  std::vector<Box> boxes;
  unsigned state = 7;
  auto next = [&state](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 8) % static_cast<unsigned>(range)) - range / 4;
  };
  std::vector<int> found;
  for (int i = 0; i < 3000; i++) {
    const Vec2d low(next(800) + 0.5, next(800) + 0.25);
    const double size = i % 7 == 0 ? next(20) + 5 : 0;
    const Box box{low, Vec2d(low.x + size, low.y + size / 2)};
    const double reach = i % 3 == 0 ? 0.0 : 6.5;
    grid.near(box.low, box.high, reach, found);
    std::vector<int> expected;
    for (int j = 0; j < static_cast<int>(boxes.size()); j++)
      if (within(box, boxes[static_cast<size_t>(j)], reach)) expected.push_back(j);
    // The grid may return more candidates than are close, never fewer, ascending and once each.
    for (size_t k = 1; k < found.size(); k++) ASSERT_LT(found[k - 1], found[k]);
    size_t k = 0;
    for (int j : expected) {
      while (k < found.size() && found[k] < j) k++;
      ASSERT_TRUE(k < found.size() && found[k] == j) << "box " << i << " misses " << j;
    }
    grid.add(i, box.low, box.high);
    boxes.push_back(box);
  }
}

TEST(CellGrid, BoxesThatAreNotFiniteAreLeftOut) {
  CellGrid grid(2.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  grid.add(0, Vec2d(nan, 1), Vec2d(nan, 1));
  grid.add(1, Vec2d(0, -inf), Vec2d(0, 0));
  grid.add(2, Vec2d(1, 1), Vec2d(1, 1));
  std::vector<int> found;
  grid.near(Vec2d(0, 0), Vec2d(3, 3), 1.0, found);
  EXPECT_EQ(found, std::vector<int>({2}));
  grid.near(Vec2d(nan, 0), Vec2d(3, 3), 1.0, found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace varlo
