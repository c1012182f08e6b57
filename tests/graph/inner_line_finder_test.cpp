#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/session_manager.h"
#include "graph/inner_line_finder.h"
#include "graph/skeleton.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

constexpr double kAvg = 60;
constexpr double kParallelTolerance = 0.34;

using Line = std::pair<Vec2d, Vec2d>;

Line line(double x1, double y1, double x2, double y2) {
  return Line(Vec2d(x1, y1), Vec2d(x2, y2));
}

int countOf(const Skeleton &s, BondType type) {
  int n = 0;
  for (const Skeleton::Edge &e : s.getEdges()) n += s.getBondType(e) == type ? 1 : 0;
  return n;
}

}  // namespace

TEST(InnerLineFinderTest, FindsOnlyTheSecondLineOfAParallelPair) {
  // The first line runs from (0, 0) to (60, 0) in every case.
  struct Case {
    const char *name;
    Line second;
    std::vector<int> expected;
  } cases[] = {
      {"inner line of a ring bond", line(8, 8, 52, 8), {-1, 0}},
      {"the same, running the other way", line(52, 8, 8, 8), {-1, 0}},
      {"offset line as long as the first: the later one", line(0, 8, 60, 8), {-1, 0}},
      {"a piece of the same line", line(20, 2, 50, 2), {-1, -1}},
      {"too far off for a double bond", line(8, 30, 52, 30), {-1, -1}},
      {"crossing at an angle", line(8, 4, 52, 20), {-1, -1}},
      {"reaching well beyond the first", line(30, 8, 90, 8), {-1, -1}},
      {"a speck beside the line", line(25, 8, 35, 8), {-1, -1}},
      // Beside the wide end of a wedge the two lines leave one blob from one point.
      {"joined to the first at one end", line(1, 1, 58, 8), {-1, 0}},
      {"the same, joined at the other end", line(2, 8, 59, 1), {-1, 0}},
      {"a bond leaving the same atom", line(1, 1, 52, 30), {-1, -1}},
      {"close to the first at both ends", line(1, 2, 59, 2), {-1, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Line> lines = {line(0, 0, 60, 0), c.second};
    EXPECT_EQ(InnerLineFinder::find(lines, kAvg, kParallelTolerance), c.expected);
  }
}

TEST(InnerLineFinderTest, LinesOfATripleBondAreLeftToTheSearch) {
  const std::vector<Line> lines = {line(0, 0, 60, 0), line(6, 8, 54, 8), line(6, -8, 54, -8)};
  EXPECT_EQ(InnerLineFinder::find(lines, kAvg, kParallelTolerance),
            (std::vector<int>{-1, -1, -1}));
}

TEST(InnerLineFinderTest, ShorterLineIsTheSecondWhereverItIsListedAndNothingWithoutABondLength) {
  const std::vector<Line> lines = {line(8, 8, 52, 8), line(0, 0, 60, 0)};
  EXPECT_EQ(InnerLineFinder::find(lines, kAvg, kParallelTolerance), (std::vector<int>{1, -1}));
  EXPECT_EQ(InnerLineFinder::find(lines, 0, kParallelTolerance), (std::vector<int>{-1, -1}));
  EXPECT_TRUE(InnerLineFinder::find({}, kAvg, kParallelTolerance).empty());
}

class InnerLineKeepingTest : public SessionTest {};

TEST_F(InnerLineKeepingTest, InnerLineNearTheAtomsStaysADoubleBond) {
  // A ring bond with a neighbour at each end and its inner line, whose ends lie within the
  // joining distance of the bond's atoms. Joined there, the two lines link the same atoms and
  // the double bond is lost; kept apart, they pair up.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept apart" : "joined");
    Skeleton s;
    s.addBond(Vec2d(0, 0), Vec2d(60, 0), SINGLE);
    s.addBond(Vec2d(-30, 52), Vec2d(0, 0), SINGLE);
    s.addBond(Vec2d(60, 0), Vec2d(90, 52), SINGLE);
    s.addBond(Vec2d(7, 7), Vec2d(53, 7), SINGLE);
    s.setInitialAvgBondLength(kAvg);
    getSettings()["ParLinesEps"].doubleValue = kParallelTolerance;
    getSettings()["AddVertexEps"].doubleValue = 11;
    s.modifyGraph(keep);
    EXPECT_EQ(s.getVerticesCount(), 4);
    EXPECT_EQ(s.getEdgesCount(), 3);
    EXPECT_EQ(countOf(s, DOUBLE), keep ? 1 : 0);
  }
}

}  // namespace varlo
