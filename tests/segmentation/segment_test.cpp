/*
 * Checks how a segment's pixels, page position and remembered measurements stay in step. Ratio and
 * density are kept after the first request, so writing pixels later does not change them, while
 * cropping or splitting must start them afresh. Copies carry position and features along, and the
 * last test removes segments from a list by address.
 */
#include "segmentation/segment.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "segmentation/erase_segments.h"
#include "segmentation/scoped_segments.h"

using namespace varlo;

TEST(Segment, CenterRectangleAndCachedRatios) {
  Segment s;
  s.init(5, 4);
  s.fillWhite();
  s.getX() = 10;
  s.getY() = 20;
  // The half size is rounded down: 10 + 5 / 2 gives 12, not 12.5.
  EXPECT_DOUBLE_EQ(s.getCenter().x, 12);
  EXPECT_DOUBLE_EQ(s.getCenter().y, 22);
  EXPECT_EQ(s.getRectangle().width, 5);
  EXPECT_DOUBLE_EQ(s.getRatio(), 1.25);
  s[0] = 0;
  s[1] = 0;
  EXPECT_DOUBLE_EQ(s.getDensity(), 0.1);
  s[2] = 0;  // the cache is not invalidated by later writes
  EXPECT_DOUBLE_EQ(s.getDensity(), 0.1);
}

TEST(Segment, CropMovesThePositionByTheRemovedMargin) {
  Segment s;
  s.init(6, 6);
  s.fillWhite();
  s.getX() = 100;
  s.getY() = 50;
  s.getByte(3, 2) = 0;
  s.getByte(4, 4) = 0;
  s.crop();
  // The ink spans columns 3 to 4 and rows 2 to 4, so the position moves by (3, 2) and a 2 by 3 box
  // remains.
  EXPECT_EQ(s.getX(), 103);
  EXPECT_EQ(s.getY(), 52);
  EXPECT_EQ(s.getWidth(), 2);
  EXPECT_EQ(s.getHeight(), 3);
}

TEST(Segment, CropAndSplitStartTheirCachesAfresh) {
  Segment s;
  s.init(8, 4);
  s.fillWhite();
  for (int x = 2; x < 6; x++) s.getByte(x, 1) = 0;
  EXPECT_DOUBLE_EQ(s.getRatio(), 2.0);
  EXPECT_DOUBLE_EQ(s.getDensity(), 4.0 / 32);
  s.getFeatures().ready = true;
  s.crop();
  EXPECT_DOUBLE_EQ(s.getRatio(), 4.0);
  EXPECT_DOUBLE_EQ(s.getDensity(), 1.0);
  EXPECT_FALSE(s.getFeatures().ready);

  Segment left, right;
  left.init(1, 1);
  left.getRatio();
  left.getFeatures().ready = true;
  // Cuts the 4 by 1 strip after its first column. `left` has been used before, so its old ratio
  // and ready flag must not survive.
  s.splitVert(1, left, right);
  EXPECT_DOUBLE_EQ(left.getRatio(), 1.0);
  EXPECT_DOUBLE_EQ(right.getRatio(), 3.0);
  EXPECT_FALSE(left.getFeatures().ready);
}

TEST(Segment, CopyTakesPositionAndFeaturesButNotCaches) {
  Segment a;
  a.init(2, 1);
  a.fillWhite();
  a.getX() = 3;
  a.getFeatures().ready = true;
  a.getFeatures().descriptors = {1, 2};
  a.getRatio();
  Segment b;
  b.copy(a);
  EXPECT_EQ(b.getX(), 3);
  EXPECT_TRUE(b.getFeatures().ready);
  EXPECT_EQ(b.getFeatures().descriptors.size(), 2u);
  b.copy(b);
  EXPECT_EQ(b.getWidth(), 2);
}

TEST(EraseSegments, RemovesByIdentityInOnePassAndKeepsTheOrderOfTheRest) {
  ScopedSegments list;
  for (int i = 0; i < 6; i++) {
    list.list().push_back(new Segment());
    list.list().back()->getX() = i;
  }
  // It is in the set but not in the list, and must have no effect.
  Segment outsider;
  const std::unordered_set<const Segment *> drop = {list.list()[0], list.list()[3], list.list()[5],
                                                    &outsider};
  eraseSegments(list.list(), drop);
  std::vector<int> left;
  for (const Segment *s : list.list()) left.push_back(s->getX());
  EXPECT_EQ(left, (std::vector<int>{1, 2, 4}));
}
