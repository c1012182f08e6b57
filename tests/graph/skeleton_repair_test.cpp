#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/session_manager.h"
#include "graph/skeleton.h"
#include "support/session_fixture.h"
#include "support/test_random.h"

namespace varlo {
namespace {

double meanBondLength(const Skeleton &s) {
  double sum = 0;
  for (const Skeleton::Edge &e : s.getEdges()) sum += s.getBondInfo(e).length;
  return sum / s.getEdgesCount();
}

// The vertex at a position, or a null handle.
Skeleton::Vertex vertexAt(const Skeleton &s, Vec2d p) {
  for (const Skeleton::Vertex &v : s.getVertices())
    if (Vec2d::distance(s.getVertexPos(v), p) < 1e-9) return v;
  return Skeleton::Vertex();
}

}  // namespace

class SkeletonRepairTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    getSettings()["ParLinesEps"].doubleValue = 0.34;
  }
  void setJoinDistance(double eps) { getSettings()["AddVertexEps"].doubleValue = eps; }
};

TEST_F(SkeletonRepairTest, ChainOfCloseVerticesJoinsAtItsCentroidInAnyOrder) {
  // |PQ| and |QR| are below 5, |PR| is not; each has its own bond outwards.
  const Vec2d near[3] = {Vec2d(0, 0), Vec2d(4, 0), Vec2d(8, 0)};
  const Vec2d far[3] = {Vec2d(-40, -40), Vec2d(4, 60), Vec2d(50, -30)};
  const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}};
  for (const auto &order : orders) {
    SCOPED_TRACE(order[0] * 100 + order[1] * 10 + order[2]);
    Skeleton s;
    for (int i : order) s.addBond(far[i], near[i], SINGLE);
    setJoinDistance(5);
    s.modifyGraph();
    EXPECT_EQ(s.getVerticesCount(), 4);
    EXPECT_EQ(s.getEdgesCount(), 3);
    const Skeleton::Vertex joined = s.getVertices().back();
    EXPECT_NEAR(s.getVertexPos(joined).x, 4, 1e-9);
    EXPECT_NEAR(s.getVertexPos(joined).y, 0, 1e-9);
    EXPECT_EQ(s.getDegree(joined), 3);
  }
}

TEST_F(SkeletonRepairTest, VerticesExactlyTheThresholdApartStaySeparate) {
  Skeleton s;
  s.addBond(Vec2d(-40, -40), Vec2d(0, 0), SINGLE);
  s.addBond(Vec2d(5, 0), Vec2d(45, -40), SINGLE);
  setJoinDistance(5);
  s.modifyGraph();
  EXPECT_EQ(s.getVerticesCount(), 4);
  EXPECT_EQ(s.getEdgesCount(), 2);
}

TEST_F(SkeletonRepairTest, VertexNearTwoGroupsMergesThemBehindTheFirstGroup) {
  // a and b are 8 apart; c lies 4 from each and comes last, so the merged group is a, c, b. The
  // bonds of c and b to the same outside vertex collapse into one with the type of the first
  // one moved: c's.
  Skeleton s;
  Skeleton::Vertex a = s.addVertex(Vec2d(-4, 0)), b = s.addVertex(Vec2d(4, 0));
  Skeleton::Vertex c = s.addVertex(Vec2d(0, 0)), x = s.addVertex(Vec2d(0, 50));
  s.addBond(b, x, DOUBLE);
  s.addBond(c, x, TRIPLE);
  s.addBond(s.addVertex(Vec2d(-50, -20)), a, SINGLE);
  setJoinDistance(5);
  s.modifyGraph();

  EXPECT_EQ(s.getVerticesCount(), 3);
  ASSERT_EQ(s.getDegree(x), 1);
  const Skeleton::Edge toX = s.getIncidentEdges(x)[0];
  EXPECT_EQ(s.getBondType(toX), TRIPLE);
  // Moved bonds run from the outside vertex to the joined one.
  EXPECT_EQ(s.getBondBegin(toX), x);
  EXPECT_NEAR(s.getVertexPos(s.getBondEnd(toX)).x, 0, 1e-9);
}

TEST_F(SkeletonRepairTest, BondBetweenJoinedEndsVanishes) {
  Skeleton s;
  Skeleton::Vertex p = s.addVertex(Vec2d(0, 0)), q = s.addVertex(Vec2d(3, 0));
  Skeleton::Vertex shared = s.addVertex(Vec2d(0, 60));
  s.addBond(p, q, SINGLE);
  s.addBond(p, s.addVertex(Vec2d(-50, -20)), SINGLE);
  s.addBond(q, s.addVertex(Vec2d(50, -20)), SINGLE);
  s.addBond(p, shared, SINGLE);
  s.addBond(q, shared, SINGLE);
  setJoinDistance(5);
  s.modifyGraph();

  EXPECT_EQ(s.getVerticesCount(), 4);
  EXPECT_EQ(s.getEdgesCount(), 3);
  EXPECT_EQ(s.getDegree(s.getVertices().back()), 3);
  EXPECT_EQ(s.getDegree(shared), 1);
}

TEST_F(SkeletonRepairTest, MiddleVertexOfAStraightLineIsRemovedOnlyNextToALongPiece) {
  // The average bond length comes out at 40 with the two filler bonds, so pieces of 26 px and
  // more are long, and pieces below 16 px make the straightness test twice as tolerant.
  struct Case {
    const char *name;
    double la, lb, bend;
    bool repaired;
    // With the line repairs of the search, two short pieces that make up a bond together are
    // one bond too; the straightness test is the plain one.
    bool lineRepairs = false;
  };
  const Case cases[] = {
      {"30 and 10, straight", 30, 10, 0, true},
      {"30 and 10, bent by 0.5", 30, 10, 0.5, true},
      {"20 and 20, straight", 20, 20, 0, false},
      {"30 and 30, bent by 0.5", 30, 30, 0.5, false},
      {"30 and 30, bent by 0.3", 30, 30, 0.3, true},
      {"20 and 20, straight, repairing", 20, 20, 0, true, true},
      {"20 and 20, bent by 0.3, repairing", 20, 20, 0.3, true, true},
      {"20 and 20, bent by 0.5, repairing", 20, 20, 0.5, false, true},
      {"12 and 12, straight, repairing", 12, 12, 0, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton s;
    const Vec2d a(-c.la, 0), v(0, 0);
    const Vec2d b(c.lb * std::cos(c.bend), c.lb * std::sin(c.bend));
    s.addBond(a, v, SINGLE);
    s.addBond(v, b, SINGLE);
    const double filler = (160 - c.la - c.lb) / 2;
    s.addBond(Vec2d(0, 100), Vec2d(0, 100 + filler), SINGLE);
    s.addBond(Vec2d(200, 0), Vec2d(200 + filler / std::sqrt(2.0), filler / std::sqrt(2.0)), SINGLE);
    setJoinDistance(1);
    s.modifyGraph(c.lineRepairs);

    EXPECT_EQ(s.getEdgesCount(), c.repaired ? 3 : 4);
    const Skeleton::Vertex end = vertexAt(s, a), other = vertexAt(s, b);
    ASSERT_FALSE(end.isNull());
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(vertexAt(s, v).isNull(), c.repaired);
    if (c.repaired) {
      // The longer piece is stretched over the gap, running from its far end.
      const Skeleton::Edge stretched = s.findEdge(end, other);
      ASSERT_FALSE(stretched.isNull());
      EXPECT_EQ(s.getBondBegin(stretched), end);
    }
    // Published after the repair.
    EXPECT_DOUBLE_EQ(getSettings()["AvgBondLength"].doubleValue, meanBondLength(s));
  }
}

TEST_F(SkeletonRepairTest, WavyBondBecomesOneBondWithTheSearchsRepairs) {
  // Between A (0, 0) and B (40, 0), each with a long bond of its own, and four long filler
  // bonds: the wave's pieces (about 9 px) are short beside the bonds, and its ends as far apart
  // as a bond, measured against the bonds alone.
  struct Case {
    const char *name;
    std::vector<Vec2d> middle;
    bool straightened;
  };
  const Case cases[] = {
      {"a wave", {{8, 5}, {16, -5}, {24, 5}, {32, -5}}, true},
      {"a wave of three turns", {{10, 5}, {20, -5}, {30, 5}}, true},
      {"a wave of many pieces, which pull the mean length down",
       {{3.6, 3},
        {7.3, -3},
        {10.9, 3},
        {14.5, -3},
        {18.2, 3},
        {21.8, -3},
        {25.5, 3},
        {29.1, -3},
        {32.7, 3},
        {36.4, -3}},
       true},
      {"one bend: a bent chain of two atoms", {{13, 6}, {27, 6}}, false},
      {"an arc, always turning one way", {{8, 6}, {16, 8}, {24, 8}, {32, 6}}, false},
  };
  for (bool repairs : {false, true})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (repairs ? ", repairing" : ""));
      Skeleton s;
      const Skeleton::Vertex a = s.addVertex(Vec2d(0, 0)), b = s.addVertex(Vec2d(40, 0));
      // Vertex joining makes new vertices: the ends are found again by their places.
      s.addBond(a, s.addVertex(Vec2d(0, -40)), SINGLE);
      s.addBond(b, s.addVertex(Vec2d(40, -40)), SINGLE);
      Skeleton::Vertex previous = a;
      for (const Vec2d &p : c.middle) {
        const Skeleton::Vertex v = s.addVertex(p);
        s.addBond(previous, v, SINGLE);
        previous = v;
      }
      s.addBond(previous, b, SINGLE);
      for (int k = 0; k < 4; k++)
        s.addBond(Vec2d(0, 100 + 20 * k), Vec2d(60, 100 + 20 * k), SINGLE);
      setJoinDistance(1);
      s.modifyGraph(repairs);
      const bool straightened = repairs && c.straightened;
      int between = 0;
      for (const Skeleton::Vertex &v : s.getVertices()) {
        const Vec2d p = s.getVertexPos(v);
        between += p.x > 1 && p.x < 39 && p.y > -10 && p.y < 10 ? 1 : 0;
      }
      EXPECT_EQ(between == 0, straightened);
      const Skeleton::Vertex end = vertexAt(s, Vec2d(0, 0)), other = vertexAt(s, Vec2d(40, 0));
      ASSERT_FALSE(end.isNull());
      ASSERT_FALSE(other.isNull());
      EXPECT_EQ(!s.findEdge(end, other).isNull(), straightened);
    }
}

TEST_F(SkeletonRepairTest, WaveAcrossTheEndOfABondMeetsItThere) {
  // The wave marking where a group is attached, drawn across the end J (0, 0) of a bond: its
  // lower half runs from J, its upper half stops 4 px short of it.
  Skeleton s;
  const Skeleton::Vertex j = s.addVertex(Vec2d(0, 0));
  s.addBond(j, s.addVertex(Vec2d(60, 0)), SINGLE);
  auto wave = [&s](Skeleton::Vertex from, double y0, double y1) {
    Skeleton::Vertex previous = from;
    for (int k = 1; k <= 5; k++) {
      const double y = y0 + (y1 - y0) * k / 5;
      const Skeleton::Vertex v = s.addVertex(Vec2d(k == 5 ? 0 : (k % 2 ? 5 : -5), y));
      s.addBond(previous, v, SINGLE);
      previous = v;
    }
  };
  wave(j, 0, 40);
  wave(s.addVertex(Vec2d(0, -4)), -4, -40);
  for (int k = 0; k < 4; k++) s.addBond(Vec2d(0, 100 + 20 * k), Vec2d(60, 100 + 20 * k), SINGLE);
  setJoinDistance(1);
  s.modifyGraph(true);
  const Skeleton::Vertex junction = vertexAt(s, Vec2d(0, 0));
  ASSERT_FALSE(junction.isNull());
  EXPECT_EQ(s.getDegree(junction), 3);
  EXPECT_TRUE(vertexAt(s, Vec2d(0, -4)).isNull());
  EXPECT_FALSE(s.findEdge(junction, vertexAt(s, Vec2d(0, -40))).isNull());
  EXPECT_FALSE(s.findEdge(junction, vertexAt(s, Vec2d(0, 40))).isNull());
}

TEST_F(SkeletonRepairTest, CornerTracedAsTwoVerticesBecomesOneWithTheSearchsRepairs) {
  // A hexagon of 40 px bonds whose right corner is traced as two vertices 6 px apart, side by
  // side, each ending one of the corner's lines (cut by the page's edge before they meet); with
  // `branch`, the inner one carries a third bond and the piece between them is a bond of its
  // own.
  for (bool branch : {false, true}) {
    Skeleton s;
    s.setInitialAvgBondLength(40);
    std::vector<Skeleton::Vertex> ring;
    for (int k = 0; k < 6; k++) {
      const double a = kPi / 3 * k;
      ring.push_back(s.addVertex(Vec2d(100 + 40 * std::cos(a), 100 + 40 * std::sin(a))));
    }
    for (int k = 1; k < 5; k++) s.addBond(ring[k], ring[k + 1], SINGLE);
    const Skeleton::Vertex outer = s.addVertex(Vec2d(146, 100));
    s.addBond(ring[5], ring[0], SINGLE);
    s.addBond(ring[0], outer, SINGLE);
    s.addBond(outer, ring[1], SINGLE);
    if (branch) s.addBond(ring[0], s.addVertex(Vec2d(120, 100)), SINGLE);
    s.modifyGraph(true);
    EXPECT_EQ(s.getVerticesCount(), branch ? 8 : 6) << branch;
    EXPECT_EQ(s.getEdgesCount(), branch ? 8 : 6) << branch;
  }
}

TEST_F(SkeletonRepairTest, GraphWithoutBondsPublishesTheInitialAverage) {
  Skeleton s;
  s.setInitialAvgBondLength(33);
  s.addVertex(Vec2d(0, 0));
  s.addVertex(Vec2d(100, 0));
  getSettings().set<double>("AvgBondLength", 99);
  s.modifyGraph();
  EXPECT_EQ(s.getVerticesCount(), 2);
  EXPECT_DOUBLE_EQ(getSettings()["AvgBondLength"].doubleValue, 33);
  EXPECT_DOUBLE_EQ(s.getAvgBondLength(), 33);
}

// The joining as it is defined: every vertex compared with every member of every group, the
// groups it reaches merged into the first, the later ones appended last first. Returns the
// positions the graph holds afterwards: untouched vertices in order, then one centroid per group.
std::vector<Vec2d> joinedByDefinition(const std::vector<Vec2d> &points, double eps) {
  std::vector<std::vector<int>> groups;
  for (int i = 0; i < static_cast<int>(points.size()); i++) {
    std::vector<int> near;
    for (int g = 0; g < static_cast<int>(groups.size()); g++)
      for (int member : groups[g])
        if (Vec2d::distance(points[member], points[i]) < eps) {
          near.push_back(g);
          break;
        }
    if (near.empty()) {
      groups.push_back({i});
      continue;
    }
    groups[near[0]].push_back(i);
    for (int k = static_cast<int>(near.size()) - 1; k >= 1; k--) {
      groups[near[0]].insert(groups[near[0]].end(), groups[near[k]].begin(), groups[near[k]].end());
      groups.erase(groups.begin() + near[k]);
    }
  }
  // Untouched vertices keep their places; the centroids follow in group order.
  std::vector<bool> single(points.size(), false);
  for (const auto &g : groups)
    if (g.size() == 1) single[g[0]] = true;
  std::vector<Vec2d> result;
  for (size_t i = 0; i < points.size(); i++)
    if (single[i]) result.push_back(points[i]);
  for (const auto &g : groups) {
    if (g.size() < 2) continue;
    Vec2d c;
    for (int m : g) c.add(points[m]);
    c.scale(1.0 / static_cast<double>(g.size()));
    result.push_back(c);
  }
  return result;
}

TEST_F(SkeletonRepairTest, JoiningMatchesItsDefinitionOnCrowdedPages) {
  test::TestRandom random(99);
  auto next = [&random] { return random.uniform(); };
  for (double eps : {0.5, 3.0, 5.2, 12.0}) {
    for (int crowd : {50, 400, 1500}) {
      SCOPED_TRACE(testing::Message() << eps << " " << crowd);
      std::vector<Vec2d> points;
      for (int i = 0; i < crowd; i++) points.push_back(Vec2d(next() * 300, next() * 200));
      // Exact repeats and points exactly eps apart sit at the edges of the test.
      points.push_back(points[3]);
      points.push_back(Vec2d(points[5].x + eps, points[5].y));
      Skeleton s;
      for (const Vec2d &p : points) s.addVertex(p);
      setJoinDistance(eps);
      s.modifyGraph();
      const std::vector<Vec2d> expected = joinedByDefinition(points, eps);
      const std::vector<Skeleton::Vertex> got = s.getVertices();
      ASSERT_EQ(got.size(), expected.size());
      for (size_t k = 0; k < got.size(); k++) {
        EXPECT_EQ(s.getVertexPos(got[k]).x, expected[k].x) << k;
        EXPECT_EQ(s.getVertexPos(got[k]).y, expected[k].y) << k;
      }
    }
  }
}

}  // namespace varlo
