#include "core/union_find.h"

#include <gtest/gtest.h>

#include <vector>

namespace varlo {
namespace {

TEST(UnionFind, SetIndicesFollowTheOrderOfTheSetsFirstMembers) {
  UnionFind sets;
  for (int i = 0; i < 8; i++) sets.add();
  // Sets {0, 5}, {1}, {2, 4, 7}, {3, 6}, joined in an order that makes deep chains.
  sets.join(7, 4);
  sets.join(4, 2);
  sets.join(6, 3);
  sets.join(5, 0);
  EXPECT_EQ(sets.find(7), 2);
  EXPECT_EQ(sets.takeSetIndices(), (std::vector<int>{0, 1, 2, 3, 2, 0, 3, 2}));
}

TEST(UnionFind, LongChainsEndUnderTheirSmallestMember) {
  UnionFind sets;
  const int n = 1000;
  for (int i = 0; i < n; i++) sets.add();
  // The even and the odd numbers, each joined from the top down into a deep chain.
  for (int i = n - 1; i >= 2; i--) sets.join(i, i - 2);
  const std::vector<int> indices = sets.takeSetIndices();
  for (int i = 0; i < n; i++) EXPECT_EQ(indices[static_cast<size_t>(i)], i % 2) << i;
}

}  // namespace
}  // namespace varlo
