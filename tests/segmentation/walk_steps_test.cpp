/*
 * Checks the pixel offsets tabulated for walking from a point in a numbered direction, forwards or
 * backwards, with a sideways shift. One test compares a table with offsets worked out by hand; the
 * other compares tables from the process-wide lookup with freshly built ones, then requests one
 * length from several threads at once.
 */
#include "segmentation/walk_steps.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace varlo {
namespace {

TEST(WalkSteps, TablesHoldTheStepsAlongEachDirectionAndSideways) {
  const WalkSteps walks(40);
  // Drift of one pixel and 3 % of the steps taken, in whole pixels.
  EXPECT_EQ(walks.maxDrift[1], 1);
  // 1 + 0.03 * 33 = 1.99 is cut to 1, while 34 steps give 2.02 and so 2.
  EXPECT_EQ(walks.maxDrift[33], 1);
  EXPECT_EQ(walks.maxDrift[34], 2);
  EXPECT_EQ(walks.reach, 2);
  const auto at = [&](int k, int sign, int step, int o) {
    return walks.offsets[walks.index(k, sign, step, o)];
  };
  using Offset = std::pair<int, int>;
  // Direction 0 runs along x, direction 12 along y, 6 on the diagonal; sideways is a quarter turn
  // on.
  EXPECT_EQ(at(0, 1, 7, 0), Offset(7, 0));
  EXPECT_EQ(at(0, -1, 7, 0), Offset(-7, 0));
  EXPECT_EQ(at(0, 1, 7, 1), Offset(7, 1));
  EXPECT_EQ(at(0, 1, 7, -3), Offset(7, -3));
  EXPECT_EQ(at(12, 1, 40, 0), Offset(0, 40));
  // Sideways turns with the sign: walking towards -y, a quarter turn on points to +x, hence +2.
  EXPECT_EQ(at(12, -1, 40, 2), Offset(2, -40));
  // 10 / sqrt(2) = 7.07 on each axis, rounded to 7.
  EXPECT_EQ(at(6, 1, 10, 0), Offset(7, 7));
}

TEST(WalkSteps, TablesKeptForTheProcessEqualFreshOnesAndAreSharedAcrossThreads) {
  for (int length : {3, 17, 31, 64}) {
    const std::shared_ptr<const WalkSteps> kept = WalkSteps::of(length);
    const WalkSteps fresh(length);
    EXPECT_EQ(kept->length, length);
    EXPECT_EQ(kept->reach, fresh.reach);
    EXPECT_EQ(kept->maxDrift, fresh.maxDrift);
    EXPECT_EQ(kept->offsets, fresh.offsets);
    // Compares pointers, so an equal copy would fail.
    EXPECT_EQ(WalkSteps::of(length), kept);
  }
  std::vector<std::shared_ptr<const WalkSteps>> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the vector never resizes, so no lock is needed.
  for (auto &table : seen) threads.emplace_back([&table] { table = WalkSteps::of(45); });
  for (std::thread &t : threads) t.join();
  for (const auto &table : seen) EXPECT_EQ(table, seen.front());
}

}  // namespace
}  // namespace varlo
