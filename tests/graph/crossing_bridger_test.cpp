#include "graph/crossing_bridger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/session_fixture.h"

namespace varlo {
namespace {

class CrossingBridgerTest : public SessionTest {};

struct Line {
  double x0, y0, x1, y1;
  BondType type;
};

// One bond per line, each with its own two vertices, except that lines sharing an end point
// share the vertex.
void build(Skeleton &s, const std::vector<Line> &lines) {
  std::vector<std::pair<Vec2d, Skeleton::Vertex>> known;
  auto vertex = [&](double x, double y) {
    for (const auto &k : known)
      if (k.first.x == x && k.first.y == y) return k.second;
    known.emplace_back(Vec2d(x, y), s.addVertex(Vec2d(x, y)));
    return known.back().second;
  };
  for (const Line &l : lines) s.addBond(vertex(l.x0, l.y0), vertex(l.x1, l.y1), l.type);
  s.setInitialAvgBondLength(50);
}

bool hasBond(const Skeleton &s, const Vec2d &a, const Vec2d &b) {
  for (const Skeleton::Edge &e : s.getEdges()) {
    const Vec2d p = s.getVertexPos(s.getBondBegin(e)), q = s.getVertexPos(s.getBondEnd(e));
    if ((Vec2d::distance(p, a) < 1e-9 && Vec2d::distance(q, b) < 1e-9) ||
        (Vec2d::distance(p, b) < 1e-9 && Vec2d::distance(q, a) < 1e-9))
      return true;
  }
  return false;
}

TEST_F(CrossingBridgerTest, LineBrokenBehindAnotherBecomesOneBond) {
  // A bridge from (0, 0) to (100, 0) passes behind a bond from (50, -40) to (50, 40); its line
  // stops 6 pixels short on either side. Each half also has a neighbour at its far end.
  Skeleton s;
  build(s, {{0, 0, 44, 0, SINGLE},
            {56, 0, 100, 0, SINGLE},
            {50, -40, 50, 40, SINGLE},
            {0, 0, -30, 30, SINGLE},
            {100, 0, 130, 30, SINGLE}});
  EXPECT_EQ(CrossingBridger::bridge(s), 1);
  EXPECT_EQ(s.getVerticesCount(), 6);
  EXPECT_EQ(s.getEdgesCount(), 4);
  EXPECT_TRUE(hasBond(s, Vec2d(0, 0), Vec2d(100, 0)));
  EXPECT_TRUE(hasBond(s, Vec2d(50, -40), Vec2d(50, 40)));
}

TEST_F(CrossingBridgerTest, TwoLinesBehindOneAreEachJoined) {
  // Their loose ends interleave in x: joining the first pair must not trip over the second.
  Skeleton s;
  build(s, {{0, 0, 45, 0, SINGLE},
            {55, 0, 100, 0, SINGLE},
            {0, 8, 46, 8, SINGLE},
            {54, 8, 100, 8, SINGLE},
            {50, -40, 50, 40, SINGLE}});
  EXPECT_EQ(CrossingBridger::bridge(s), 2);
  EXPECT_TRUE(hasBond(s, Vec2d(0, 0), Vec2d(100, 0)));
  EXPECT_TRUE(hasBond(s, Vec2d(0, 8), Vec2d(100, 8)));
  EXPECT_EQ(s.getEdgesCount(), 3);
}

TEST_F(CrossingBridgerTest, GapsThatAreNoCrossingStay) {
  struct Case {
    const char *name;
    std::vector<Line> lines;
  };
  const std::vector<Case> cases = {
      {"nothing crosses the gap", {{0, 0, 44, 0, SINGLE}, {56, 0, 100, 0, SINGLE}}},
      {"halves not in line",
       {{0, 0, 44, 0, SINGLE}, {56, 0, 100, 30, SINGLE}, {50, -40, 50, 40, SINGLE}}},
      {"gap longer than half a bond",
       {{0, 0, 30, 0, SINGLE}, {70, 0, 100, 0, SINGLE}, {50, -40, 50, 40, SINGLE}}},
      {"a half is a wedge",
       {{0, 0, 44, 0, SINGLE_UP}, {56, 0, 100, 0, SINGLE}, {50, -40, 50, 40, SINGLE}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton s;
    build(s, c.lines);
    const int vertices = s.getVerticesCount(), edges = s.getEdgesCount();
    EXPECT_EQ(CrossingBridger::bridge(s), 0);
    EXPECT_EQ(s.getVerticesCount(), vertices);
    EXPECT_EQ(s.getEdgesCount(), edges);
  }
}

}  // namespace
}  // namespace varlo
