#include "graph/run_on_middle_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/session_fixture.h"

namespace varlo {
namespace {

class RunOnMiddleLinesTest : public SessionTest {};

// The bonds of a skeleton as "x0,y0-x1,y1:order" sorted, each bond's ends in the lower point
// first, so that the result does not depend on vertex order.
std::string bondsOf(const Skeleton &s) {
  std::vector<std::string> bonds;
  for (const Skeleton::Edge &e : s.getEdges()) {
    Vec2d a = s.getVertexPos(s.getBondBegin(e)), b = s.getVertexPos(s.getBondEnd(e));
    if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
    bonds.push_back(
        std::to_string(static_cast<int>(a.x)) + "," + std::to_string(static_cast<int>(a.y)) + "-" +
        std::to_string(static_cast<int>(b.x)) + "," + std::to_string(static_cast<int>(b.y)) + ":" +
        std::to_string(static_cast<int>(s.getBondType(e))));
  }
  std::sort(bonds.begin(), bonds.end());
  std::string text;
  for (const std::string &b : bonds) text += b + " ";
  return text;
}

TEST_F(RunOnMiddleLinesTest, AMiddleLineRunOnIntoTheNextBondIsCutWhereThePairEnds) {
  // Bonds of 100 px. The long line runs from (0, 0); the outer lines' pair lies on it.
  struct Case {
    const char *what;
    Vec2d lineEnd, pairFrom, pairTo;
    bool shared;  // the pair's far atom is the line's end
    const char *expected;
    int mended;
  };
  const Case cases[] = {
      {"nitrile, the N the line's end", Vec2d(0, 160), Vec2d(0, 100), Vec2d(0, 160), true,
       "0,0-0,100:1 0,100-0,160:3 ", 1},
      {"nitrile, the pair's end beside the line's", Vec2d(0, 160), Vec2d(0, 100), Vec2d(0, 158),
       false, "0,0-0,100:1 0,100-0,158:3 ", 1},
      {"alkyne, the line on through both", Vec2d(0, 260), Vec2d(0, 100), Vec2d(0, 160), false,
       "0,0-0,100:1 0,100-0,160:3 0,160-0,260:1 ", 1},
      {"pair off the line", Vec2d(0, 160), Vec2d(15, 100), Vec2d(15, 160), false,
       "0,0-0,160:1 15,100-15,160:2 ", 0},
      {"pair across the line", Vec2d(0, 160), Vec2d(-30, 100), Vec2d(30, 100), false,
       "-30,100-30,100:2 0,0-0,160:1 ", 0},
      {"pair as long as the line", Vec2d(0, 60), Vec2d(0, 0), Vec2d(0, 60), false,
       "0,0-0,60:1 0,0-0,60:2 ", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Skeleton s;
    s.setInitialAvgBondLength(100);
    const Skeleton::Vertex start = s.addVertex(Vec2d(0, 0)), end = s.addVertex(c.lineEnd);
    s.addBond(start, end, SINGLE);
    const Skeleton::Vertex from = s.addVertex(c.pairFrom);
    s.addBond(from, c.shared ? end : s.addVertex(c.pairTo), DOUBLE);
    EXPECT_EQ(RunOnMiddleLines::split(s), c.mended);
    EXPECT_EQ(bondsOf(s), c.expected);
  }
}

TEST_F(RunOnMiddleLinesTest, ADoubleBondBesideASingleOneAtAnAngleStays) {
  // C=C-C at 120 degrees, and a carbonyl whose O is loose: no line runs through either pair.
  Skeleton s;
  s.setInitialAvgBondLength(100);
  const Skeleton::Vertex a = s.addVertex(Vec2d(0, 0)), b = s.addVertex(Vec2d(100, 0));
  s.addBond(a, b, DOUBLE);
  s.addBond(b, s.addVertex(Vec2d(150, 87)), SINGLE);
  s.addBond(a, s.addVertex(Vec2d(-50, 87)), SINGLE);
  s.addBond(b, s.addVertex(Vec2d(150, -87)), DOUBLE);
  EXPECT_EQ(RunOnMiddleLines::split(s), 0);
  EXPECT_EQ(s.getEdgesCount(), 4);
}

}  // namespace
}  // namespace varlo
