#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "graph/double_bond_maker.h"
#include "graph/multiple_bond_checker.h"
#include "graph/skeleton.h"
#include "graph/triple_bond_maker.h"
#include "support/session_fixture.h"
#include "support/test_random.h"

namespace varlo {
namespace {

// The coordinates below are chosen around this value. With 40 the accepted gap runs from 3.6 px
// (0.09 L) to 16 px (0.4 L), so gaps of 3 and 17 px fall just outside it; another average would
// move the limits past the cases.
constexpr double kAvg = 40;

// Draws a free line with two vertices of its own: three such lines count as six vertices. Tests
// that need a shared atom before the search runs add the vertices themselves.
Skeleton::Edge line(Skeleton &s, double x1, double y1, double x2, double y2,
                    BondType type = SINGLE) {
  return s.addBond(Vec2d(x1, y1), Vec2d(x2, y2), type);
}

// Returned by value so that a test can index the result directly; a type that does not occur then
// reads as 0, because the map inserts a zero for it.
std::map<BondType, int> typeCounts(const Skeleton &s) {
  std::map<BondType, int> counts;
  for (const Skeleton::Edge &e : s.getEdges()) counts[s.getBondType(e)]++;
  return counts;
}

// The only bond of the given type; fails the test if there is not exactly one.
Skeleton::Edge onlyBondOfType(const Skeleton &s, BondType type) {
  std::vector<Skeleton::Edge> found;
  for (const Skeleton::Edge &e : s.getEdges())
    if (s.getBondType(e) == type) found.push_back(e);
  // EXPECT and not ASSERT, because ASSERT needs a function returning void. With nothing found the
  // null edge goes back to the caller, and expectEnds stops on it.
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? Skeleton::Edge() : found[0];
}

// The order of the ends counts: b is compared with the bond's begin and en with its end, so a bond
// at the right place but running the other way fails. The ASSERT leaves just this helper, not the
// calling test.
void expectEnds(const Skeleton &s, const Skeleton::Edge &e, Vec2d b, Vec2d en) {
  ASSERT_FALSE(e.isNull());
  const Vec2d pb = s.getVertexPos(s.getBondBegin(e)), pe = s.getVertexPos(s.getBondEnd(e));
  EXPECT_NEAR(pb.x, b.x, 1e-9);
  EXPECT_NEAR(pb.y, b.y, 1e-9);
  EXPECT_NEAR(pe.x, en.x, 1e-9);
  EXPECT_NEAR(pe.y, en.y, 1e-9);
}

}  // namespace

class MultipleBondTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    s.setInitialAvgBondLength(kAvg);  // gap factor 0.4: the lines of a pair at most 16 px apart
  }
  // Googletest builds a new fixture object for each test, so this starts empty. Tests that loop
  // over cases use a local skeleton instead, since lines left by one case would be seen by the
  // next.
  Skeleton s;
};

TEST_F(MultipleBondTest, CheckDoubleAcceptsCloseParallelLinesOnly) {
  struct Case {
    const char *name;
    double x1, y1, x2, y2;
    bool result;
  };
  // The first line always runs from (0, 0) to (40, 0). In "middle beyond the end" the gap of 8 px
  // is fine, but the second line's middle is at x = 45, past the end at 40. The last case rises 22
  // px over 40, about 29 degrees.
  const Case cases[] = {
      {"8 px apart", 0, 8, 40, 8, true},
      {"8 px apart, drawn the other way", 40, 8, 0, 8, true},
      {"17 px apart", 0, 17, 40, 17, false},
      {"3 px apart, below 0.09 L", 0, 3, 40, 3, false},
      {"collinear piece", 50, 0, 90, 0, false},
      {"middle beyond the end", 35, 8, 55, 8, false},
      {"not parallel", 0, 8, 40, 30, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton local;
    local.setInitialAvgBondLength(kAvg);
    Skeleton::Edge first = line(local, 0, 0, 40, 0);
    Skeleton::Edge second = line(local, c.x1, c.y1, c.x2, c.y2);
    MultipleBondChecker checker(local);
    EXPECT_EQ(checker.checkDouble(first, second), c.result);
  }
}

TEST_F(MultipleBondTest, LongBondsLinesMayLieApartByAShareOfTheirOwnLength) {
  // A bond of 100 px in a drawing whose bonds average 40 px: its lines 18 px apart are past the
  // average's 16 px, within a fifth of their own length.
  struct Case {
    const char *name;
    double length, spacing;
    bool own, result;
  };
  const Case cases[] = {
      {"by the average", 100, 18, false, false},
      {"by its own length", 100, 18, true, true},
      {"too far for its own length", 100, 22, true, false},
      {"a short bond keeps the average's limit", 40, 18, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton local;
    local.setInitialAvgBondLength(kAvg);
    Skeleton::Edge first = line(local, 0, 0, c.length, 0);
    Skeleton::Edge second = line(local, 10, c.spacing, c.length - 10, c.spacing);
    MultipleBondChecker checker(local, c.own);
    EXPECT_EQ(checker.checkDouble(first, second), c.result);
    EXPECT_GE(checker.reach(), c.own ? 0.2 * c.length : 16.0);
  }
}

TEST_F(MultipleBondTest, CheckDoubleRejectsLinesJoinedCrosswise) {
  Skeleton::Vertex b1 = s.addVertex(Vec2d(0, 0)), e1 = s.addVertex(Vec2d(40, 0));
  Skeleton::Vertex b2 = s.addVertex(Vec2d(0, 8)), e2 = s.addVertex(Vec2d(40, 8));
  Skeleton::Edge first = s.addBond(b1, e1, SINGLE), second = s.addBond(b2, e2, SINGLE);
  MultipleBondChecker checker(s);
  EXPECT_TRUE(checker.checkDouble(first, second));
  // Links the begin of one line to the end of the other. The checker was built before this bond
  // and must still take it into account, so it has to read the graph at the time of the call.
  s.addBond(b1, e2, SINGLE);
  EXPECT_FALSE(checker.checkDouble(first, second));
}

TEST_F(MultipleBondTest, CheckTripleExtendsPairByAThirdFreeLine) {
  Skeleton::Edge top = line(s, 0, 0, 40, 0), middle = line(s, 0, 8, 40, 8);
  Skeleton::Edge bottom = line(s, 0, 16, 40, 16), far = line(s, 0, 40, 40, 40);
  MultipleBondChecker checker(s);
  // checkTriple is given just the third line; the pair it extends is the one from the preceding
  // checkDouble. That call must therefore come first and succeed, and it is repeated below after
  // the graph has changed. The far line lies 32 px from the nearer line of the pair, twice the
  // limit of 16.
  ASSERT_TRUE(checker.checkDouble(top, middle));
  EXPECT_TRUE(checker.checkTriple(bottom));
  EXPECT_FALSE(checker.checkTriple(far));

  // A third line bonded at both ends to the rest of the molecule is no outer line.
  Skeleton::Vertex left = s.getBondBegin(bottom), right = s.getBondEnd(bottom);
  s.addBond(left, s.addVertex(Vec2d(-20, 40)), SINGLE);
  s.addBond(right, s.addVertex(Vec2d(60, 40)), SINGLE);
  ASSERT_TRUE(checker.checkDouble(top, middle));
  EXPECT_FALSE(checker.checkTriple(bottom));
}

TEST_F(MultipleBondTest, ComparatorPutsLongerPairsFirst) {
  EdgePair longPair(line(s, 0, 0, 50, 0), line(s, 0, 8, 30, 8));       // mean 40
  EdgePair shortPair(line(s, 0, 50, 35, 50), line(s, 0, 58, 25, 58));  // mean 30
  EdgePair sameMean(line(s, 0, 90, 40, 90), line(s, 0, 98, 40, 98));   // mean 40
  DoubleBondComparator longerFirst(s);
  EXPECT_TRUE(longerFirst(longPair, shortPair));
  EXPECT_FALSE(longerFirst(shortPair, longPair));
  // The mean of both lengths decides, not the longer line: (50 + 30) / 2 equals (40 + 40) / 2.
  // Equal pairs must compare false both ways, as a sort needs, and a stable sort then keeps them
  // in the order they were found.
  EXPECT_FALSE(longerFirst(longPair, sameMean));
  EXPECT_FALSE(longerFirst(sameMean, longPair));
}

TEST_F(MultipleBondTest, RingBondWithInnerLineBecomesDoubleOnceTheirLinkIsCut) {
  Skeleton::Vertex a = s.addVertex(Vec2d(0, 0)), b = s.addVertex(Vec2d(40, 0));
  s.addBond(s.addVertex(Vec2d(-20, -34)), a, SINGLE);
  s.addBond(b, s.addVertex(Vec2d(60, -34)), SINGLE);
  Skeleton::Edge ring = s.addBond(a, b, SINGLE);
  Skeleton::Edge inner = line(s, 5, 8, 35, 8);
  // Linked to the ring atom, the inner line would count as attached and be merged into it.
  s.addBond(a, s.getBondBegin(inner), SINGLE);

  BondMakerResult result = DoubleBondMaker(s)(EdgePair(ring, inner));
  EXPECT_EQ(result.count, 0);
  // Of six vertices and five bonds, the inner line, its two ends and the link to the ring atom are
  // gone. The ring bond reaches 5 px beyond the inner line on both sides, which is too little to
  // split it, so the double still runs from a to b.
  EXPECT_EQ(s.getVerticesCount(), 4);
  EXPECT_EQ(s.getEdgesCount(), 3);
  ASSERT_TRUE(s.containsVertex(a) && s.containsVertex(b));
  Skeleton::Edge ringBond = s.findEdge(a, b);
  ASSERT_FALSE(ringBond.isNull());
  EXPECT_EQ(s.getBondType(ringBond), DOUBLE);
}

TEST_F(MultipleBondTest, TwoFreeLinesMergeIntoOneDoubleBetweenTheirMiddles) {
  // The lines run in opposite directions, so their ends must be matched by place. Averaging begin
  // with begin would give (20, 4) for both ends and a bond without length; matching the near ends
  // gives (0, 4) and (40, 4).
  Skeleton::Edge first = line(s, 0, 0, 40, 0), second = line(s, 40, 8, 0, 8);
  BondMakerResult result = DoubleBondMaker(s)(EdgePair(first, second));
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(s.getVerticesCount(), 2);
  ASSERT_EQ(s.getEdgesCount(), 1);
  expectEnds(s, onlyBondOfType(s, DOUBLE), Vec2d(0, 4), Vec2d(40, 4));
}

TEST_F(MultipleBondTest, LongLineBesideShortOneIsSplitAndThePiecesComeBack) {
  struct Case {
    const char *name;
    double shortFrom, shortTo;
    int count;
    // Bond types along the old long line, from its begin.
    std::vector<BondType> along;
  };
  // The long line runs from x = 0 to 60. A short line from 20 to 40 cuts it into 0-20, 20-40 and
  // 40-60, of which the middle piece becomes double and the two outer ones are handed back. A
  // flush end leaves no piece on its side, hence a count of 1.
  const Case cases[] = {
      {"overhang at both ends", 20, 40, 2, {SINGLE, DOUBLE, SINGLE}},
      {"flush with the begin", 0, 20, 1, {DOUBLE, SINGLE}},
      {"flush with the end", 40, 60, 1, {SINGLE, DOUBLE}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton local;
    local.setInitialAvgBondLength(kAvg);
    Skeleton::Vertex begin = local.addVertex(Vec2d(0, 0)), end = local.addVertex(Vec2d(60, 0));
    local.addBond(local.addVertex(Vec2d(-20, -34)), begin, SINGLE);
    local.addBond(end, local.addVertex(Vec2d(80, -34)), SINGLE);
    Skeleton::Edge chain = local.addBond(begin, end, SINGLE);
    Skeleton::Edge beside = line(local, c.shortFrom, 8, c.shortTo, 8);

    BondMakerResult result = DoubleBondMaker(local)(EdgePair(chain, beside));
    ASSERT_EQ(result.count, c.count);
    for (int k = 0; k < result.count; k++) EXPECT_EQ(local.getBondType(result.edges[k]), SINGLE);

    // Walk the old line from its begin towards its end.
    std::vector<BondType> along;
    Skeleton::Vertex at = begin, from;
    // The limit of four steps ends the walk if the graph has a cycle or too many pieces; the
    // longest expected chain has three bonds, so the comparison below then fails instead of the
    // loop running on.
    while (at != end && along.size() < 4) {
      Skeleton::Edge next;
      for (const Skeleton::Edge &e : local.getIncidentEdges(at)) {
        Skeleton::Vertex other = local.getOtherEnd(e, at);
        // The neighbours' far ends lie at y = -34, so this keeps the walk on the old line. It also
        // demands that the new vertices lie exactly on that line and not halfway to the short one.
        if (other != from && local.getVertexPos(other).y == 0) next = e;
      }
      ASSERT_FALSE(next.isNull());
      along.push_back(local.getBondType(next));
      from = at;
      at = local.getOtherEnd(next, at);
    }
    EXPECT_EQ(along, c.along);
    // The two neighbour bonds plus the pieces; the short line itself must be gone.
    EXPECT_EQ(local.getEdgesCount(), 2 + static_cast<int>(c.along.size()));
  }
}

TEST_F(MultipleBondTest, ShortLineAttachedAtOneEndLeavesBothLinesSingle) {
  Skeleton::Edge chain = line(s, 0, 0, 60, 0);
  Skeleton::Edge beside = line(s, 20, 8, 40, 8);
  s.addBond(s.getBondEnd(beside), s.addVertex(Vec2d(60, 40)), SINGLE);

  BondMakerResult result = DoubleBondMaker(s)(EdgePair(chain, beside));
  // A count of 0 does not tell a merge from a refusal: here nothing was built and both edges are
  // still the original ones. The scanning search below treats the two alike and does not queue
  // such lines again.
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(s.getEdgesCount(), 3);
  EXPECT_EQ(typeCounts(s)[SINGLE], 3);
  EXPECT_TRUE(s.containsEdge(chain));
  EXPECT_TRUE(s.containsEdge(beside));
}

TEST_F(MultipleBondTest, NarrowVSharingItsApexBecomesOneDoubleWithoutLosingItsEdges) {
  // Both arms leave the same vertex; the search takes them for a pair.
  Skeleton::Vertex apex = s.addVertex(Vec2d(0, 0));
  s.addBond(s.addVertex(Vec2d(-30, 20)), apex, SINGLE);
  Skeleton::Edge upper = s.addBond(apex, s.addVertex(Vec2d(40, -3)), SINGLE);
  Skeleton::Edge lower = s.addBond(apex, s.addVertex(Vec2d(40, 3)), SINGLE);
  MultipleBondChecker checker(s);
  ASSERT_TRUE(checker.checkDouble(upper, lower));

  BondMakerResult result = DoubleBondMaker(s)(EdgePair(upper, lower));
  EXPECT_EQ(result.count, 0);
  // The apex is an end of both arms and also carries the neighbour bond, so it has to survive the
  // merge. The far ends (40, -3) and (40, 3) become one vertex at (40, 0), which takes four
  // vertices to three and three bonds to two.
  EXPECT_EQ(s.getEdgesCount(), 2);
  EXPECT_EQ(s.getVerticesCount(), 3);
  expectEnds(s, onlyBondOfType(s, DOUBLE), Vec2d(0, 0), Vec2d(40, 0));
  EXPECT_EQ(typeCounts(s)[SINGLE], 1);
}

TEST_F(MultipleBondTest, ConsumedLinesAreAnsweredWithoutChange) {
  // Pairs and triples are gathered for a whole pass before a maker sees them, so a line may have
  // gone by the time its turn comes. The makers must cope with such stale edges.
  Skeleton::Edge first = line(s, 0, 0, 40, 0), second = line(s, 0, 8, 40, 8);
  Skeleton::Edge third = line(s, 0, 16, 40, 16);
  DoubleBondMaker doubleMaker(s);
  TripleBondMaker tripleMaker(s);

  // Only the edge is gone, both its ends remain.
  s.removeBond(second);
  BondMakerResult result = doubleMaker(EdgePair(first, second));
  EXPECT_EQ(result.count, 0);
  result = tripleMaker(EdgeTriple{first, second, third});
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(s.getEdgesCount(), 2);
  EXPECT_EQ(s.getVerticesCount(), 6);

  // An end is gone: the surviving lines come back for another look.
  s.removeVertex(s.getBondBegin(second));
  result = doubleMaker(EdgePair(first, second));
  ASSERT_EQ(result.count, 1);
  EXPECT_EQ(result.edges[0], first);
  result = tripleMaker(EdgeTriple{first, second, third});
  // The survivors come back in the order of the triple, with the lost line left out: first, then
  // third.
  ASSERT_EQ(result.count, 2);
  EXPECT_EQ(result.edges[0], first);
  EXPECT_EQ(result.edges[1], third);
  EXPECT_EQ(s.getEdgesCount(), 2);
  EXPECT_EQ(typeCounts(s)[SINGLE], 2);
}

TEST_F(MultipleBondTest, ThreeFreeLinesBecomeOneTripleAtTheirMeans) {
  // The middle line is reversed, so ends are again matched by place: x stays 0 and 40, and y is (0
  // + 8 + 16) / 3 = 8. Averaging the begins as drawn would put one end at x = 13.3.
  Skeleton::Edge top = line(s, 0, 0, 40, 0), middle = line(s, 40, 8, 0, 8);
  Skeleton::Edge bottom = line(s, 0, 16, 40, 16);
  BondMakerResult result = TripleBondMaker(s)(EdgeTriple{top, middle, bottom});
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(s.getVerticesCount(), 2);
  ASSERT_EQ(s.getEdgesCount(), 1);
  expectEnds(s, onlyBondOfType(s, TRIPLE), Vec2d(0, 8), Vec2d(40, 8));
}

TEST_F(MultipleBondTest, AttachedMiddleLineKeepsItsLinksToTheTriple) {
  Skeleton::Edge top = line(s, 0, 0, 40, 0), middle = line(s, 0, 8, 40, 8);
  Skeleton::Edge bottom = line(s, 0, 16, 40, 16);
  Skeleton::Vertex left = s.addVertex(Vec2d(-30, 8)), right = s.addVertex(Vec2d(70, 8));
  s.addBond(left, s.getBondBegin(middle), SINGLE);
  s.addBond(s.getBondEnd(middle), right, SINGLE);

  BondMakerResult result = TripleBondMaker(s)(EdgeTriple{top, middle, bottom});
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(s.getVerticesCount(), 4);
  EXPECT_EQ(s.getEdgesCount(), 3);
  Skeleton::Edge triple = onlyBondOfType(s, TRIPLE);
  expectEnds(s, triple, Vec2d(0, 8), Vec2d(40, 8));
  // The middle line already lies at the mean of the three, so the position alone cannot show that
  // its links were kept; these two lookups do.
  EXPECT_FALSE(s.findEdge(left, s.getBondBegin(triple)).isNull());
  EXPECT_FALSE(s.findEdge(right, s.getBondEnd(triple)).isNull());
}

TEST_F(MultipleBondTest, LongestLineReachingBeyondTheTripleIsSplit) {
  struct Case {
    const char *name;
    double longFrom, longTo, shortFrom, shortTo;
    int count;
    int singles;
  };
  // With L = 40 a line sticks out when it reaches more than 10 px beyond the others.
  const Case cases[] = {
      {"both ends", 0, 80, 20, 60, 2, 2},
      {"begin flush", 0, 80, 0, 40, 1, 1},
      {"overhangs of exactly 10 px", 0, 60, 10, 50, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton local;
    local.setInitialAvgBondLength(kAvg);
    Skeleton::Edge longest = line(local, c.longFrom, 8, c.longTo, 8);
    Skeleton::Edge upper = line(local, c.shortFrom, 0, c.shortTo, 0);
    Skeleton::Edge lower = line(local, c.shortFrom, 16, c.shortTo, 16);
    BondMakerResult result = TripleBondMaker(local)(EdgeTriple{longest, upper, lower});
    EXPECT_EQ(result.count, c.count);
    EXPECT_EQ(typeCounts(local)[SINGLE], c.singles);
    EXPECT_EQ(local.getEdgesCount(), c.singles + 1);
    Skeleton::Edge triple = onlyBondOfType(local, TRIPLE);
    if (c.count != 0) {
      expectEnds(local, triple, Vec2d(c.shortFrom, 8), Vec2d(c.shortTo, 8));
    } else {
      // Not split: the triple runs between the means of the three lines' ends.
      expectEnds(local, triple, Vec2d((c.longFrom + 2 * c.shortFrom) / 3, 8),
                 Vec2d((c.longTo + 2 * c.shortTo) / 3, 8));
    }
  }
}

// Runs the search through modifyGraph, which also joins ends that lie close together. The joining
// distance has to stay well below the 8 px between paired lines, or their ends would become one
// atom before the lines are compared.
class MultipleBondSearchTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // No two ends of these drawings are to be joined.
    getSettings()["AddVertexEps"].doubleValue = 1;
  }
};

TEST_F(MultipleBondSearchTest, ThreeParallelLinesBecomeOneTriple) {
  Skeleton s;
  s.setInitialAvgBondLength(40);
  getSettings()["AddVertexEps"].doubleValue = 1;
  line(s, 0, 0, 40, 0);
  line(s, 0, 8, 40, 8);
  line(s, 0, 16, 40, 16);
  s.modifyGraph();
  EXPECT_EQ(s.getEdgesCount(), 1);
  EXPECT_EQ(typeCounts(s)[TRIPLE], 1);
}

TEST_F(MultipleBondSearchTest, MiddleLineDrawnOnThroughItsAtomsMakesATripleWithTheRepairs) {
  // An alkyne whose middle line goes on into the single bonds on both sides. Looked at first,
  // the outer lines pair with each other, and only the search's repairs find the middle line
  // between them.
  for (bool repairs : {false, true}) {
    SCOPED_TRACE(repairs ? "repairing" : "plain");
    Skeleton s;
    s.setInitialAvgBondLength(40);
    getSettings()["AddVertexEps"].doubleValue = 1;
    // The outer lines are 14 px apart, within the limit of 16, so they qualify as a double bond on
    // their own.
    line(s, 40, -7, 80, -7);
    line(s, 40, 7, 80, 7);
    line(s, 0, 0, 120, 0);
    // The atoms beyond, joined to the middle line's ends.
    line(s, -30, 25, 0, 0);
    line(s, 120, 0, 150, 25);
    s.modifyGraph(repairs);
    std::map<BondType, int> counts = typeCounts(s);
    EXPECT_EQ(counts[TRIPLE], repairs ? 1 : 0);
    if (!repairs) continue;
    // The middle line is cut at 40 and 80 into two singles around the triple, and the two bonds to
    // the atoms beyond make four.
    EXPECT_EQ(counts[SINGLE], 4);
    EXPECT_EQ(s.getEdgesCount(), 5);
    const Skeleton::Edge triple = onlyBondOfType(s, TRIPLE);
    const double x1 = s.getVertexPos(s.getBondBegin(triple)).x;
    const double x2 = s.getVertexPos(s.getBondEnd(triple)).x;
    EXPECT_NEAR(std::min(x1, x2), 40, 1e-9);
    EXPECT_NEAR(std::max(x1, x2), 80, 1e-9);
  }
}

TEST_F(MultipleBondSearchTest,
       ANitrileBeyondAHashedWedgeIsATripleBondAtTheWedgesEndWithTheRepairs) {
  // A hashed wedge from a ring atom, then a nitrile whose middle line runs on from the wedge's
  // wide end in a straight line, its outer lines free. The wedge ends at the nitrile's carbon,
  // whichever of the lines the search looks at first.
  for (bool repairs : {false, true})
    for (bool outerFirst : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (repairs ? "repairing" : "plain")
                                        << (outerFirst ? ", outer lines first" : ""));
      Skeleton s;
      s.setInitialAvgBondLength(40);
      if (outerFirst) {
        line(s, 42, 7, 78, 7);
        line(s, 42, -7, 78, -7);
      }
      const Skeleton::Vertex ring = s.addVertex(Vec2d(0, 0)), carbon = s.addVertex(Vec2d(40, 0));
      s.addBond(ring, carbon, SINGLE_DOWN);
      s.addBond(ring, s.addVertex(Vec2d(-20, 34)), SINGLE);
      s.addBond(ring, s.addVertex(Vec2d(-20, -34)), SINGLE);
      s.addBond(carbon, s.addVertex(Vec2d(80, 0)), SINGLE);
      if (!outerFirst) {
        line(s, 42, 7, 78, 7);
        line(s, 42, -7, 78, -7);
      }
      s.modifyGraph(repairs);
      std::map<BondType, int> counts = typeCounts(s);
      if (!repairs) {
        // The wedge and the middle line, in one straight line, are taken for one bond broken in
        // two, and the outer lines pair with each other.
        EXPECT_EQ(counts[TRIPLE], 0);
        continue;
      }
      EXPECT_EQ(counts[TRIPLE], 1);
      EXPECT_EQ(counts[SINGLE_DOWN], 1);
      EXPECT_EQ(s.getEdgesCount(), 4);
      const Skeleton::Edge wedge = onlyBondOfType(s, SINGLE_DOWN);
      const Skeleton::Edge triple = onlyBondOfType(s, TRIPLE);
      ASSERT_FALSE(wedge.isNull());
      ASSERT_FALSE(triple.isNull());
      const Skeleton::Vertex end = s.getBondEnd(wedge);
      EXPECT_TRUE(s.getBondBegin(triple) == end || s.getBondEnd(triple) == end);
      EXPECT_NEAR(s.getVertexPos(end).x, 40, 2);
    }
}

TEST_F(MultipleBondSearchTest, RingInnerLineSetFarInMakesItsBondDoubleWithTheRepairs) {
  // A ring bond of 48 between two atoms, where the short bonds of labels keep the average near
  // 25; a free inner line 26 long, 14 in from it: farther than the average allows (0.4 of it)
  // and than a fifth of the bond (9.6), within a third of it.
  struct Case {
    const char *name;
    double from, to, offset;
    bool repairs, doubled;
  };
  const Case cases[] = {
      {"centred, repairing", 11, 37, 14, true, true},
      {"centred, plain", 11, 37, 14, false, false},
      {"farther than a third", 11, 37, 17, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton s;
    s.setInitialAvgBondLength(25);
    const Skeleton::Vertex a = s.addVertex(Vec2d(0, 0)), b = s.addVertex(Vec2d(48, 0));
    s.addBond(a, b, SINGLE);
    s.addBond(a, s.addVertex(Vec2d(-24, 41)), SINGLE);
    s.addBond(b, s.addVertex(Vec2d(72, 41)), SINGLE);
    line(s, c.from, -c.offset, c.to, -c.offset);
    // The hyphens of labels elsewhere.
    for (int k = 0; k < 4; k++) line(s, 200 + 30 * k, 200, 208 + 30 * k, 200);
    s.modifyGraph(c.repairs);
    std::map<BondType, int> counts = typeCounts(s);
    EXPECT_EQ(counts[DOUBLE], c.doubled ? 1 : 0);
    // The bond keeps its atoms: no piece of it is split off.
    EXPECT_EQ(s.getVerticesCount(), c.doubled ? 12 : 14);
    if (!c.doubled) continue;
    expectEnds(s, onlyBondOfType(s, DOUBLE), Vec2d(0, 0), Vec2d(48, 0));
  }
}

TEST_F(MultipleBondSearchTest, PiecesHandedBackArePairedInALaterPass) {
  // One long line beside two short ones: the first pair splits the long line, and the piece
  // that comes back pairs with the second short line.
  Skeleton s;
  s.setInitialAvgBondLength(60);
  getSettings()["AddVertexEps"].doubleValue = 1;
  line(s, 0, 0, 160, 0);
  line(s, 20, 8, 50, 8);
  line(s, 100, 8, 130, 8);
  s.modifyGraph();
  EXPECT_EQ(typeCounts(s)[DOUBLE], 2);
  EXPECT_EQ(typeCounts(s)[SINGLE], 2);
  EXPECT_EQ(s.getVerticesCount(), 5);
  // The short lines at y = 8 are gone and the doubles lie on the long line, unlike two free lines
  // of like length, which meet halfway.
  for (const Skeleton::Edge &e : s.getEdges()) {
    EXPECT_EQ(s.getVertexPos(s.getBondBegin(e)).y, 0);
    EXPECT_EQ(s.getVertexPos(s.getBondEnd(e)).y, 0);
  }
}

TEST_F(MultipleBondSearchTest, DrawingWithoutSingleBondsIsLeftAlone) {
  Skeleton s;
  s.setInitialAvgBondLength(40);
  getSettings()["AddVertexEps"].doubleValue = 1;
  // These lines have the spacing of a good pair, so it is their type alone that keeps them out.
  // The search must also end properly when it has no candidates.
  line(s, 0, 0, 40, 0, SINGLE_DOWN);
  line(s, 0, 8, 40, 8, SINGLE_DOWN);
  s.modifyGraph();
  EXPECT_EQ(s.getEdgesCount(), 2);
  EXPECT_EQ(typeCounts(s)[SINGLE_DOWN], 2);
}

// The search as it is defined: every candidate scans the whole edge list, in edge order, for a
// partner and then for a third line; pairs and triples go to the makers after each pass.
void searchByScanning(Skeleton &s) {
  DoubleBondMaker doubleMaker(s);
  TripleBondMaker tripleMaker(s);
  MultipleBondChecker checker(s);
  std::deque<Skeleton::Edge> work;
  for (const Skeleton::Edge &e : s.getEdges())
    if (s.getBondType(e) == SINGLE) work.push_back(e);
  // An edge not seen before reads as false, so pieces made by the makers start out unused.
  std::map<Skeleton::Edge, bool> used;
  auto length = [&s](const Skeleton::Edge &e) { return s.getBondInfo(e).length; };
  while (!work.empty()) {
    const size_t n = work.size();
    // Taken anew for each pass so that the pieces of the previous one are included. The makers run
    // after the scan, so the list stays valid while it is walked.
    const std::vector<Skeleton::Edge> edges = s.getEdges();
    std::vector<EdgePair> pairs;
    std::vector<EdgeTriple> triples;
    for (size_t i = 0; i < n; i++) {
      const Skeleton::Edge e = work[i];
      // A queued line may have been removed by a maker since, or taken as the partner of an
      // earlier candidate in this pass.
      if (!s.containsEdge(e) || used[e]) continue;
      Skeleton::Edge f, g;
      // The first match in edge order wins, not the nearest. checkDouble stands last in the
      // condition and the loop stops on success, so the checker still holds the pair e and f when
      // checkTriple is asked below.
      for (const Skeleton::Edge &c : edges)
        if (c != e && s.getBondType(c) == SINGLE && !used[c] && checker.checkDouble(e, c)) {
          f = c;
          break;
        }
      if (f.isNull()) continue;
      const Skeleton::Edge longer = length(e) < length(f) ? f : e;
      const Skeleton::Edge shorter = length(e) < length(f) ? e : f;
      for (const Skeleton::Edge &c : edges)
        if (c != e && c != f && s.getBondType(c) == SINGLE && !used[c] && checker.checkTriple(c)) {
          g = c;
          break;
        }
      used[e] = used[f] = true;
      if (g.isNull()) {
        pairs.push_back(EdgePair(longer, shorter));
        continue;
      }
      used[g] = true;
      EdgeTriple t = {longer, shorter, g};
      // Longest first, as in the split test above: lengths 40, 30 and a third of 35 become 40, 35,
      // 30. Ties keep the order longer, shorter, third.
      std::stable_sort(t.begin(), t.end(), [&](const Skeleton::Edge &x, const Skeleton::Edge &y) {
        return length(x) > length(y);
      });
      triples.push_back(t);
    }
    work.erase(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n));
    // Makers change the graph that later ones see, so their order affects the result: triples go
    // first in the order found, then pairs from the longest down.
    std::stable_sort(pairs.begin(), pairs.end(), DoubleBondComparator(s));
    auto takeBack = [&](const BondMakerResult &r, const Skeleton::Edge *bonds, int count) {
      if (r.count == 0) return;
      // Freeing the original lines matters when a survivor is handed back: it is the same edge,
      // and with its mark still set the next pass would skip it. With a count of 0 the marks stay.
      for (int k = 0; k < count; k++) used[bonds[k]] = false;
      for (int k = 0; k < r.count; k++) work.push_back(r.edges[k]);
    };
    for (const EdgeTriple &t : triples) takeBack(tripleMaker(t), t.data(), 3);
    for (const EdgePair &p : pairs) {
      const Skeleton::Edge bonds[2] = {p.first, p.second};
      takeBack(doubleMaker(p), bonds, 2);
    }
  }
}

// Every vertex position and every bond (ends and type), in graph order.
std::vector<double> fingerprint(const Skeleton &s) {
  std::vector<double> out;
  for (const Skeleton::Vertex &v : s.getVertices()) {
    out.push_back(s.getVertexPos(v).x);
    out.push_back(s.getVertexPos(v).y);
  }
  for (const Skeleton::Edge &e : s.getEdges()) {
    out.push_back(s.getVertexPos(s.getBondBegin(e)).x);
    out.push_back(s.getVertexPos(s.getBondEnd(e)).y);
    out.push_back(s.getBondType(e));
  }
  return out;
}

TEST_F(MultipleBondSearchTest, SearchByPlaceFindsWhatAScanOfEveryEdgeFinds) {
  test::TestRandom random(7);
  auto next = [&random] { return random.uniform(); };
  for (int crowd : {30, 200, 800}) {
    SCOPED_TRACE(crowd);
    // Free lines of mixed lengths and directions, many of them nearly parallel neighbours.
    Skeleton byPlace, byScan;
    for (int i = 0; i < crowd; i++) {
      // The area is the same for each crowd, so larger crowds lie denser and offer more competing
      // partners, where a difference in the order of choice would show.
      const double x = next() * 400, y = next() * 300, len = 10 + next() * 50;
      const double angle = (next() < 0.5 ? 0.0 : 1.2) + next() * 0.2;
      const Vec2d a(x, y), b(x + len * std::cos(angle), y + len * std::sin(angle));
      byPlace.addBond(a, b, SINGLE);
      byScan.addBond(a, b, SINGLE);
    }
    byPlace.setInitialAvgBondLength(kAvg);
    byScan.setInitialAvgBondLength(kAvg);
    getSettings()["AddVertexEps"].doubleValue = 0;  // nothing is joined
    byPlace.modifyGraph();
    // The limits depend on the average length, so the reference has to bring it up to date before
    // searching.
    byScan.recalcAvgBondLength();
    searchByScanning(byScan);
    // Guards against an empty comparison: two searches that found nothing would agree as well.
    EXPECT_GT(typeCounts(byPlace)[DOUBLE] + typeCounts(byPlace)[TRIPLE], 0);
    // Compared exactly and in graph order. Both skeletons received the same lines in the same
    // order, so a pair chosen or merged in another order can show up even where the drawing looks
    // alike.
    EXPECT_EQ(fingerprint(byPlace), fingerprint(byScan));
  }
}

}  // namespace varlo
