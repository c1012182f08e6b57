/*
 * Pins down the contract of the Skeleton graph: how bonds and vertices are added, removed,
 * reversed and moved, and what their handles mean afterwards. Most tests build a small graph by
 * hand, change it once or twice, and compare serials, because these show both the identity of a
 * record and its place in the order. The length tests follow the average from the initial guess,
 * which also sets the joining threshold in the session's settings, to the value measured from the
 * bonds. Those settings and the log belong to the current session, so the fixture tests run within
 * one, and one plain test drops it to show which calls depend on it.
 */
#include "graph/skeleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "support/session_fixture.h"
#include "varlo_c.h"

using namespace varlo;

namespace {

// pi / 4, the slope expected where the x and y differences are equal in size; a bond falling the
// other way gives the negative value.
constexpr double kQuarterPi = 0.7853981633974483;

// Collects the printed log text across calls, since the printer callback receives just the line. A
// test has to clear it before the step it wants to observe.
std::string capturedLog;
void captureLine(const char *line) { capturedLog += line; }

// Leaves the calling thread without a current session.
void dropSession() {
  // The fresh session is made current first, so that releasing it takes away the thread's current
  // session, whichever one was set before.
  uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  varloReleaseSessionId(id);
}

// Turns handles into plain numbers, so that a failed comparison of two lists prints the serials in
// their order.
std::vector<std::uint64_t> serials(const std::vector<Skeleton::Vertex> &vertices) {
  std::vector<std::uint64_t> result;
  for (const Skeleton::Vertex &v : vertices) result.push_back(v.serial());
  return result;
}

std::vector<std::uint64_t> serials(const std::vector<Skeleton::Edge> &edges) {
  std::vector<std::uint64_t> result;
  for (const Skeleton::Edge &e : edges) result.push_back(e.serial());
  return result;
}

}  // namespace

class SkeletonTest : public SessionTest {};

TEST_F(SkeletonTest, SecondBondBetweenSameVerticesReturnsTheFirstUnchanged) {
  Skeleton s;
  Skeleton::Vertex b = s.addVertex(Vec2d(0, 0)), e = s.addVertex(Vec2d(3, 4));
  Skeleton::Edge first = s.addBond(b, e, SINGLE);
  // The ends are given in reverse, so the lookup for an existing bond must disregard direction.
  // The first bond keeps its begin, its type and its length of 5 (a 3-4-5 triangle), and neither
  // vertex gains a second incidence entry.
  Skeleton::Edge again = s.addBond(e, b, DOUBLE);
  EXPECT_EQ(again, first);
  EXPECT_EQ(s.getEdgesCount(), 1);
  EXPECT_EQ(s.getBondBegin(again), b);
  EXPECT_EQ(s.getBondEnd(again), e);
  EXPECT_EQ(s.getBondType(again), SINGLE);
  EXPECT_DOUBLE_EQ(s.getBondInfo(again).length, 5.0);
  EXPECT_EQ(s.getDegree(b), 1);
  EXPECT_EQ(s.getDegree(e), 1);
}

TEST_F(SkeletonTest, DuplicateBondIsReportedWithVertexSerialsOnlyInDebugSessions) {
  Skeleton s;
  // Serials start at 1, so b gets 2 and e gets 3. The later call passes e before b, hence "(3, 2)"
  // in the expected warning: the order of the call, not that of the stored bond.
  s.addVertex(Vec2d(50, 50));  // serial 1: the warning must name the bond's own vertices
  Skeleton::Vertex b = s.addVertex(Vec2d(0, 0)), e = s.addVertex(Vec2d(10, 0));
  s.addBond(b, e, SINGLE);
  getLog().setPrinter(&captureLine);

  capturedLog.clear();
  s.addBond(e, b, SINGLE);
  EXPECT_EQ(capturedLog, "");

  // The flag is read when the duplicate is met, so switching it on halfway affects the next call
  // on the same skeleton.
  getSettings()["DebugSession"].boolValue = true;
  s.addBond(e, b, SINGLE);
  EXPECT_NE(capturedLog.find("WARNING: Already has edge (3, 2)\n"), std::string::npos)
      << capturedLog;
}

// The fraction of each difference is cut off towards zero before the angle is taken: (0.9, 5)
// becomes (0, 5) and counts as vertical, and so does (-0.5, -7). Vertical is +pi/2 whether the
// bond runs up or down. The length is still measured from the exact positions.
TEST_F(SkeletonTest, SlopeUsesWholePixelDifferencesAndIgnoresDirection) {
  struct Case {
    Vec2d begin, end;
    double slope;
  };
  const Case cases[] = {
      {{0, 0}, {0.9, 5}, kHalfPi},      {{0, 0}, {-3, 3}, -kQuarterPi},
      {{-3, 3}, {0, 0}, -kQuarterPi},   {{0, 0}, {10, 0}, 0.0},
      {{0, 0}, {2.7, 2.2}, kQuarterPi},  // differences (2, 2)
      {{0, 0}, {-0.5, -7}, kHalfPi},
  };
  for (const Case &c : cases) {
    Skeleton s;
    Skeleton::Edge edge = s.addBond(c.begin, c.end, SINGLE);
    EXPECT_DOUBLE_EQ(s.getBondInfo(edge).slope, c.slope)
        << c.begin.x << "," << c.begin.y << " -> " << c.end.x << "," << c.end.y;
    EXPECT_DOUBLE_EQ(s.getBondInfo(edge).length, Vec2d::distance(c.begin, c.end));
  }
}

TEST_F(SkeletonTest, BondFromPositionsAlwaysAddsTwoVertices) {
  Skeleton s;
  s.addBond(Vec2d(0, 0), Vec2d(10, 0), SINGLE);
  // Equal positions do not make equal vertices here, so this is not a duplicate of the first bond
  // and keeps its own type. Merging the ends is left to modifyGraph.
  Skeleton::Edge second = s.addBond(Vec2d(0, 0), Vec2d(10, 0), DOUBLE);
  EXPECT_EQ(s.getVerticesCount(), 4);
  EXPECT_EQ(s.getEdgesCount(), 2);
  EXPECT_EQ(s.getBondType(second), DOUBLE);
}

TEST_F(SkeletonTest, DrawingBondLengthIsTheUpperQuartileOutOfReachOfShortStrokesMedianTheMiddle) {
  Skeleton s;
  s.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE);
  s.addBond(Vec2d(0, 50), Vec2d(6, 50), SINGLE);
  EXPECT_EQ(s.drawingBondLength(), 0);  // two bonds say nothing of the drawing
  // Of the sorted lengths 6 and 40 the element at index 2 / 2 = 1 is taken, not their mean.
  // Without bonds the median is -1, whereas drawingBondLength reports too few bonds as 0.
  EXPECT_NEAR(s.medianBondLength(), 40, 1e-9);  // the upper middle one
  EXPECT_EQ(Skeleton().medianBondLength(), -1);
  s.addBond(Vec2d(0, 100), Vec2d(5, 100), SINGLE);
  s.addBond(Vec2d(0, 150), Vec2d(42, 150), SINGLE);
  // Two strokes of letters among two bonds of the drawing: the mean would be 23.
  EXPECT_NEAR(s.drawingBondLength(), 42, 1e-9);
}

// The threshold is the length times a factor: 0.2 below 20, 0.11 from 20 up to 60, and 0.155 from
// 60 on. Each limit belongs to the upper band, so the threshold drops from 3.98 at 19.9 to 2.2 at
// 20 instead of growing steadily.
TEST_F(SkeletonTest, InitialAverageSetsJoiningThresholdByBand) {
  struct Case {
    double length, eps;
  };
  const Case cases[] = {{19.9, 3.98}, {20, 2.2}, {59.9, 6.589}, {60, 9.3}, {100, 15.5}};
  for (const Case &c : cases) {
    Skeleton s;
    s.setInitialAvgBondLength(c.length);
    EXPECT_DOUBLE_EQ(s.getAvgBondLength(), c.length);
    EXPECT_DOUBLE_EQ(getSettings()["AddVertexEps"].doubleValue, c.eps) << c.length;
  }
}

TEST_F(SkeletonTest, RecalculatedAverageIsTheMeanAndKeepsTheOldValueWithoutBonds) {
  Skeleton s;
  s.setInitialAvgBondLength(42);
  s.recalcAvgBondLength();
  EXPECT_DOUBLE_EQ(s.getAvgBondLength(), 42);

  s.addBond(Vec2d(0, 0), Vec2d(10, 0), SINGLE);
  s.addBond(Vec2d(0, 0), Vec2d(0, 30), DOUBLE);
  s.recalcAvgBondLength();
  EXPECT_DOUBLE_EQ(s.getAvgBondLength(), 20);

  // Clearing removes the records but not the average: with no bonds to measure, the recalculation
  // leaves the earlier (10 + 30) / 2 = 20 in place.
  s.clear();
  EXPECT_EQ(s.getVerticesCount(), 0);
  EXPECT_EQ(s.getEdgesCount(), 0);
  s.recalcAvgBondLength();
  EXPECT_DOUBLE_EQ(s.getAvgBondLength(), 20);
}

TEST_F(SkeletonTest, ReverseEdgeSwapsEndsKeepsTypeAndMovesBondLast) {
  Skeleton s;
  Skeleton::Vertex a = s.addVertex(Vec2d(0, 0)), b = s.addVertex(Vec2d(10, 5)),
                   c = s.addVertex(Vec2d(20, 0));
  Skeleton::Edge wedge = s.addBond(a, b, SINGLE_DOWN);
  Skeleton::Edge other = s.addBond(b, c, SINGLE);

  // Reversal yields a new bond at the end of the list, and the old handle goes dead. A caller has
  // to continue with the returned handle, and must not expect the bond to keep its position.
  Skeleton::Edge reversed = s.reverseEdge(wedge);
  EXPECT_EQ(s.getEdgesCount(), 2);
  EXPECT_EQ(s.getBondBegin(reversed), b);
  EXPECT_EQ(s.getBondEnd(reversed), a);
  EXPECT_EQ(s.getBondType(reversed), SINGLE_DOWN);
  EXPECT_NE(reversed, wedge);
  EXPECT_FALSE(s.containsEdge(wedge));
  EXPECT_EQ(serials(s.getEdges()), serials(std::vector<Skeleton::Edge>{other, reversed}));
  EXPECT_DOUBLE_EQ(s.getBondInfo(reversed).length, Vec2d::distance(Vec2d(0, 0), Vec2d(10, 5)));
}

TEST_F(SkeletonTest, ReconnectKeepsTargetsOwnBondAndDropsBondToTarget) {
  Skeleton s;
  Skeleton::Vertex u = s.addVertex(Vec2d(0, 0)), v = s.addVertex(Vec2d(10, 0)),
                   w = s.addVertex(Vec2d(0, 10)), x = s.addVertex(Vec2d(-10, 0));
  s.addBond(u, v, DOUBLE);
  s.addBond(u, w, SINGLE);
  s.addBond(u, x, TRIPLE);
  Skeleton::Edge wv = s.addBond(w, v, AROMATIC);

  // u has three bonds to hand over. The one to v gives way to w's own aromatic bond, the one to w
  // would become a loop and is dropped, and the one to x moves. That leaves two of the four bonds,
  // and u itself stays in the graph with degree 0.
  s._reconnectBonds(u, w);
  EXPECT_EQ(s.getDegree(u), 0);
  EXPECT_TRUE(s.findEdge(u, w).isNull());
  EXPECT_EQ(s.findEdge(w, v), wv);
  EXPECT_EQ(s.getBondType(wv), AROMATIC);
  // The moved bond is re-created from the far vertex to the target.
  Skeleton::Edge moved = s.findEdge(w, x);
  ASSERT_FALSE(moved.isNull());
  EXPECT_EQ(s.getBondBegin(moved), x);
  EXPECT_EQ(s.getBondEnd(moved), w);
  EXPECT_EQ(s.getBondType(moved), TRIPLE);
  EXPECT_EQ(s.getEdgesCount(), 2);
  EXPECT_EQ(s.getVerticesCount(), 4);
}

TEST_F(SkeletonTest, MovedWedgesKeepRunningFromTheirStereoCentre) {
  Skeleton s;
  Skeleton::Vertex c = s.addVertex(Vec2d(0, 0)), m = s.addVertex(Vec2d(10, 0)),
                   p = s.addVertex(Vec2d(0, 10)), q = s.addVertex(Vec2d(-10, 0)),
                   t = s.addVertex(Vec2d(1, 1));
  s.addBond(c, m, SINGLE_DOWN);
  s.addBond(p, c, SINGLE_UP);
  s.addBond(c, q, SINGLE);

  // A wedge's begin carries its stereo meaning, so the direction may not be normalised as it is
  // for plain bonds: c began both the wedge to m and the plain bond to q, yet only the wedge still
  // begins at the target.
  s._reconnectBonds(c, t);
  // Where the moved vertex began a wedge the target begins it; otherwise the far end begins.
  const struct {
    Skeleton::Vertex other, begin;
    BondType type;
  } expected[] = {{m, t, SINGLE_DOWN}, {p, p, SINGLE_UP}, {q, q, SINGLE}};
  for (const auto &e : expected) {
    Skeleton::Edge moved = s.findEdge(t, e.other);
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(s.getBondBegin(moved), e.begin);
    EXPECT_EQ(s.getBondType(moved), e.type);
  }
  EXPECT_EQ(s.getDegree(c), 0);

  // Through the clean-up: the wedge's narrow end joins the end of another line.
  Skeleton g;
  g.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE_DOWN);
  g.addBond(Vec2d(1, 0), Vec2d(0, 40), SINGLE);
  // Has to come before modifyGraph, as it sets the joining distance: 40 * 0.11 = 4.4. The ends at
  // (0, 0) and (1, 0) are thus close enough to merge at their centroid, x = 0.5.
  g.setInitialAvgBondLength(40);
  g.modifyGraph();
  ASSERT_EQ(g.getEdgesCount(), 2);
  Skeleton::Edge joined;
  // Moving a bond re-creates it, so the wedge is looked up by its type rather than through a
  // handle kept from before.
  for (const Skeleton::Edge &e : g.getEdges())
    if (g.getBondType(e) == SINGLE_DOWN) joined = e;
  ASSERT_FALSE(joined.isNull());
  EXPECT_DOUBLE_EQ(g.getVertexPos(g.getBondBegin(joined)).x, 0.5);
  EXPECT_DOUBLE_EQ(g.getVertexPos(g.getBondEnd(joined)).x, 40);
}

TEST_F(SkeletonTest, RemovalsDuringWalksKeepOrderAndRemainingHandles) {
  Skeleton s;
  std::vector<Skeleton::Vertex> v;
  for (int i = 0; i < 6; i++) v.push_back(s.addVertex(Vec2d(10.0 * i, 0)));
  Skeleton::Vertex hub = v[0];
  std::vector<Skeleton::Edge> spokes;
  for (int i = 1; i < 6; i++) spokes.push_back(s.addBond(hub, v[i], SINGLE));
  Skeleton::Edge rim = s.addBond(v[2], v[3], DOUBLE);

  // Remove every odd vertex while walking the vertex list, and a bond while walking edges.
  for (const Skeleton::Vertex &vertex : s.getVertices())
    if (vertex.serial() % 2 == 0) s.removeVertex(vertex);  // v[1], v[3], v[5] got serials 2, 4, 6
  // Removing v[1], v[3] and v[5] has already taken spokes 0, 2 and 4 and the rim with them. This
  // walk removes the spoke to v[2], which leaves spokes[3] alone and v[2] without bonds.
  for (const Skeleton::Edge &edge : s.getEdges())
    if (edge == spokes[1]) s.removeBond(edge);

  EXPECT_EQ(serials(s.getVertices()), serials(std::vector<Skeleton::Vertex>{v[0], v[2], v[4]}));
  EXPECT_EQ(serials(s.getEdges()), serials(std::vector<Skeleton::Edge>{spokes[3]}));
  EXPECT_FALSE(s.containsEdge(rim));
  EXPECT_EQ(s.getVertexPos(v[4]).x, 40);
  EXPECT_EQ(s.getDegree(v[2]), 0);

  // New records after removals are new identities, even where memory is reused.
  Skeleton::Vertex late = s.addVertex(Vec2d(99, 99));
  Skeleton::Edge lateEdge = s.addBond(hub, late, SINGLE);
  EXPECT_FALSE(s.containsVertex(v[1]));
  EXPECT_TRUE(s.containsVertex(late));
  EXPECT_NE(late, v[1]);
  EXPECT_FALSE(s.containsEdge(spokes[0]));
  EXPECT_TRUE(s.containsEdge(lateEdge));
  EXPECT_TRUE(s.findEdge(hub, v[1]).isNull());
  EXPECT_EQ(serials(s.getVertices()),
            serials(std::vector<Skeleton::Vertex>{v[0], v[2], v[4], late}));
  EXPECT_EQ(serials(s.getIncidentEdges(hub)),
            serials(std::vector<Skeleton::Edge>{spokes[3], lateEdge}));
}

TEST_F(SkeletonTest, IncidenceListsFollowAttachmentOrderAndKeepBondDirection) {
  Skeleton s;
  Skeleton::Vertex c = s.addVertex(Vec2d(0, 0)), a = s.addVertex(Vec2d(10, 0)),
                   b = s.addVertex(Vec2d(0, 10)), d = s.addVertex(Vec2d(-10, 0));
  Skeleton::Edge ca = s.addBond(c, a, SINGLE);
  Skeleton::Edge bc = s.addBond(b, c, DOUBLE);
  Skeleton::Edge cd = s.addBond(c, d, SINGLE);
  s.removeBond(b, c);
  // The new bond between b and c goes to the back of c's list instead of the slot its predecessor
  // had, giving ca, cd, cb.
  Skeleton::Edge cb = s.addBond(c, b, TRIPLE);

  std::vector<Skeleton::Edge> incident = s.getIncidentEdges(c);
  EXPECT_EQ(serials(incident), serials(std::vector<Skeleton::Edge>{ca, cd, cb}));
  EXPECT_FALSE(s.containsEdge(bc));

  // Seen from its end vertex, a bond still runs from its begin.
  std::vector<Skeleton::Edge> atA = s.getIncidentEdges(a);
  ASSERT_EQ(atA.size(), 1u);
  EXPECT_EQ(s.getBondBegin(atA[0]), c);
  EXPECT_EQ(s.getOtherEnd(atA[0], a), c);
  EXPECT_EQ(s.getOtherEnd(atA[0], c), a);
  // d is a vertex of the graph but not an end of this bond; that is refused rather than answered
  // with one of the ends.
  EXPECT_THROW(s.getOtherEnd(atA[0], d), LogicException);
}

TEST_F(SkeletonTest, RemovingAVertexRemovesItsBonds) {
  Skeleton s;
  Skeleton::Vertex a = s.addVertex(Vec2d(0, 0)), b = s.addVertex(Vec2d(10, 0)),
                   c = s.addVertex(Vec2d(20, 0));
  s.addBond(a, b, SINGLE);
  Skeleton::Edge bc = s.addBond(b, c, SINGLE);
  s.removeVertex(a);
  EXPECT_EQ(s.getVerticesCount(), 2);
  EXPECT_EQ(serials(s.getEdges()), serials(std::vector<Skeleton::Edge>{bc}));
  EXPECT_EQ(s.getDegree(b), 1);
}

// Queries and accesses treat a null handle differently: the contains calls answer false, while
// reading from it or bonding to it throws. A refused addBond leaves no bond behind.
TEST_F(SkeletonTest, InvalidHandlesAndLoopsAreRefused) {
  Skeleton s;
  Skeleton::Vertex a = s.addVertex(Vec2d(0, 0));
  EXPECT_THROW(s.addBond(a, a, SINGLE), LogicException);
  EXPECT_THROW(s.addBond(a, Skeleton::Vertex(), SINGLE), LogicException);
  EXPECT_THROW(s.getVertexPos(Skeleton::Vertex()), LogicException);
  EXPECT_THROW(s.getBondType(Skeleton::Edge()), LogicException);
  EXPECT_FALSE(s.containsVertex(Skeleton::Vertex()));
  EXPECT_FALSE(s.containsEdge(Skeleton::Edge()));
  EXPECT_EQ(s.getEdgesCount(), 0);
}

TEST(SkeletonWithoutSession, SettingsAndDuplicateBondsNeedASession) {
  dropSession();
  Skeleton s;
  Skeleton::Edge edge = s.addBond(Vec2d(0, 0), Vec2d(10, 0), SINGLE);
  s.recalcAvgBondLength();
  // Adding bonds and averaging them work without a session, but this call has to write the joining
  // threshold to the settings. It throws, and the measured average of 10 stays rather than
  // becoming 100.
  EXPECT_THROW(s.setInitialAvgBondLength(100), LogicException);
  EXPECT_DOUBLE_EQ(s.getAvgBondLength(), 10);
  // A duplicate bond consults the session to decide about the warning, so it throws here although
  // the same call would return the first bond within a session.
  EXPECT_THROW(s.addBond(s.getBondEnd(edge), s.getBondBegin(edge), SINGLE), LogicException);
  EXPECT_EQ(s.getEdgesCount(), 1);
}

namespace varlo {

TEST(SkeletonHandles, HandlesOfRemovedRecordsAreRefusedNotRead) {
  Skeleton s;
  const Skeleton::Edge e = s.addBond(Vec2d(0, 0), Vec2d(10, 0), SINGLE);
  const Skeleton::Vertex begin = s.getBondBegin(e), end = s.getBondEnd(e);
  // Removing one end also kills the bond's handle, while the vertex at the other end stays live
  // until the clear.
  s.removeVertex(end);
  EXPECT_FALSE(s.containsEdge(e));
  EXPECT_FALSE(s.containsVertex(end));
  EXPECT_TRUE(s.containsVertex(begin));
  EXPECT_THROW(s.getBondInfo(e), LogicException);
  EXPECT_THROW(s.getVertexPos(end), LogicException);
  EXPECT_THROW(s.addBond(begin, end, SINGLE), LogicException);
  s.clear();
  EXPECT_FALSE(s.containsVertex(begin));
  EXPECT_THROW(s.getDegree(begin), LogicException);

  // Records made after a clear are live, those of before stay refused, and a swap takes the
  // handles along.
  const Skeleton::Edge fresh = s.addBond(Vec2d(0, 0), Vec2d(5, 5), DOUBLE);
  EXPECT_TRUE(s.containsEdge(fresh));
  EXPECT_TRUE(s.containsVertex(s.getBondBegin(fresh)));
  EXPECT_FALSE(s.containsEdge(e));
  Skeleton other;
  other.addVertex(Vec2d(1, 1));
  // A handle follows the records, not the Skeleton object it came from: after the swap `other`
  // accepts `fresh` and s refuses it, holding just the single vertex that `other` had.
  other.swap(s);
  EXPECT_TRUE(other.containsEdge(fresh));
  EXPECT_EQ(other.getBondType(fresh), DOUBLE);
  EXPECT_FALSE(s.containsEdge(fresh));
  EXPECT_EQ(s.getVerticesCount(), 1);
}

}  // namespace varlo
