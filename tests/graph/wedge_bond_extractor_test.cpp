#include "graph/wedge_bond_extractor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "core/spare_threads.h"
#include "image/binarizer.h"
#include "image/image_utils.h"
#include "molecule/molecule.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "segmentation/separator.h"
#include "support/session_fixture.h"
#include "vector/algebra.h"
#include "vector/graph_extractor.h"

namespace varlo {
namespace {

std::string capturedLog;
void captureLine(const char *line) { capturedLog += line; }

Image blankPage(int width, int height) {
  Image page(width, height);
  page.fillWhite();
  return page;
}

// A stroke along the top-left to bottom-right diagonal of a w x h box, about 2 pixels thick.
Segment *slashStroke(int x, int y, int w, int h) {
  Segment *s = new Segment();
  s->init(w, h);
  s->fillWhite();
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++)
      if (Algebra::distance2segment(Vec2d(i, j), Vec2d(0, 0), Vec2d(w - 1, h - 1)) <= 0.8)
        s->getByte(i, j) = 0;
  s->getX() = x;
  s->getY() = y;
  return s;
}

// A solid w x h block.
Segment *block(int x, int y, int w, int h) {
  Segment *s = new Segment();
  s->init(w, h);
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) s->getByte(i, j) = 0;
  s->getX() = x;
  s->getY() = y;
  return s;
}

// The outline of a w x h box, one pixel wide: no slash.
Segment *boxOutline(int x, int y, int w, int h) {
  Segment *s = block(x, y, w, h);
  for (int j = 1; j + 1 < h; j++)
    for (int i = 1; i + 1 < w; i++) s->getByte(i, j) = 255;
  return s;
}

void drawSegments(Image &page, const SegmentDeque &segments) {
  for (const Segment *s : segments) ImageUtils::putSegment(page, *s, true);
}

struct BondEnds {
  BondType type;
  Vec2d begin, end;
};

std::vector<BondEnds> bondsOf(const Skeleton &skeleton) {
  std::vector<BondEnds> result;
  for (const Skeleton::Edge &e : skeleton.getEdges())
    result.push_back({skeleton.getBondType(e), skeleton.getVertexPos(skeleton.getBondBegin(e)),
                      skeleton.getVertexPos(skeleton.getBondEnd(e))});
  return result;
}

std::vector<Skeleton::Edge> edgesOfType(const Skeleton &skeleton, BondType type) {
  std::vector<Skeleton::Edge> result;
  for (const Skeleton::Edge &e : skeleton.getEdges())
    if (skeleton.getBondType(e) == type) result.push_back(e);
  return result;
}

WedgeBondExtractor::SegCenter centerAt(double x, double y) {
  WedgeBondExtractor::SegCenter c;
  c.center.set(x, y);
  return c;
}

}  // namespace

class WedgeBondExtractorTest : public SessionTest {};

// ---- Hashed wedges --------------------------------------------------------------------------

TEST_F(WedgeBondExtractorTest, FourEqualStrokesBecomeOneBondBetweenTheInkBeyondTheirEnds) {
  ScopedSegments segments;
  // Boxes stand for the drawing beyond the wedge; the strokes' centres lie 6 px apart on y = 20.
  segments.list().push_back(boxOutline(0, 14, 12, 12));
  for (int x : {18, 24, 30, 36}) segments.list().push_back(slashStroke(x, 16, 4, 8));
  segments.list().push_back(boxOutline(48, 14, 12, 12));
  Image page = blankPage(70, 40);
  drawSegments(page, segments.list());
  const Segment *left = segments.list().front(), *right = segments.list().back();
  getLog().setPrinter(&captureLine);
  capturedLog.clear();

  Skeleton skeleton;
  WedgeBondExtractor(segments.list(), page).singleDownFetch(skeleton);

  const std::vector<BondEnds> bonds = bondsOf(skeleton);
  ASSERT_EQ(bonds.size(), 1u);
  EXPECT_EQ(bonds[0].type, SINGLE_DOWN);
  // Equal strokes leave the order of the sort: from the stroke that sorts last (the leftmost)
  // to the first, each end moved across the gap onto the first ink, within the wedge's span.
  EXPECT_DOUBLE_EQ(bonds[0].begin.x, 11);
  EXPECT_DOUBLE_EQ(bonds[0].begin.y, 20);
  EXPECT_DOUBLE_EQ(bonds[0].end.x, 48);
  EXPECT_DOUBLE_EQ(bonds[0].end.y, 20);
  EXPECT_DOUBLE_EQ(skeleton.getAvgBondLength(), 37);
  ASSERT_EQ(segments.list().size(), 2u);
  EXPECT_EQ(segments.list()[0], left);
  EXPECT_EQ(segments.list()[1], right);
  EXPECT_NE(capturedLog.find("Single-down bonds found: 1\n"), std::string::npos) << capturedLog;
}

TEST_F(WedgeBondExtractorTest, StrokeRowsNeedTwoSimilarGapsOfAtMost40Pixels) {
  struct Case {
    const char *name;
    std::vector<int> lefts;
    // Stroke boxes are 4 x 8 unless these say otherwise.
    int w, h;
    int bonds;
    // Lefts of the strokes that stay in the list.
    std::vector<int> kept;
  };
  const Case cases[] = {
      {"four strokes 6 px apart", {18, 24, 30, 36}, 4, 8, 1, {}},
      {"two strokes", {18, 24}, 4, 8, 0, {18, 24}},
      {"45 px apart", {18, 63, 108}, 4, 8, 0, {18, 63, 108}},
      {"gaps 6, 6, 20", {18, 24, 30, 50}, 4, 8, 1, {50}},
      // Specks pass the slash test but are no strokes: noise, dotted lines, dots of i and j.
      {"3 x 3 specks", {18, 24, 30, 36}, 3, 3, 0, {18, 24, 30, 36}},
      // Gaps growing by 9 pixels: a chance chain of letter pieces across a drawing. A wedge is
      // one bond, so strokes beyond its reach (120 px) of the first pair stay.
      {"slowly widening chain", {18, 23, 37, 60, 92, 133, 183, 242, 310}, 4, 8, 1,
       {183, 242, 310}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedSegments segments;
    for (int x : c.lefts) segments.list().push_back(slashStroke(x, 16, c.w, c.h));
    for (const Segment *s : segments.list())
      ASSERT_TRUE(c.w < 4 || ImageUtils::testSlashLine(*s, nullptr, 1.3));
    Image page = blankPage(c.lefts.back() + 20, 40);
    drawSegments(page, segments.list());

    Skeleton skeleton;
    WedgeBondExtractor(segments.list(), page).singleDownFetch(skeleton);

    EXPECT_EQ(static_cast<int>(edgesOfType(skeleton, SINGLE_DOWN).size()), c.bonds);
    EXPECT_EQ(skeleton.getEdgesCount(), c.bonds);
    std::vector<int> kept;
    for (const Segment *s : segments.list()) kept.push_back(s->getX());
    EXPECT_EQ(kept, c.kept);
  }
}

TEST_F(WedgeBondExtractorTest, TheLinesOfAMultipleBondAreNoHashedWedgeWhenAskedSo) {
  struct Case {
    const char *name;
    // Left, top, width and height of each stroke.
    std::vector<std::vector<int>> strokes;
    bool kept;  // found as a hashed wedge with multiple bonds kept
  };
  const Case cases[] = {
      // Three lines of a triple bond standing apart, each far longer than the row they make.
      {"triple bond", {{20, 20, 30, 30}, {24, 16, 30, 30}, {28, 12, 30, 30}}, false},
      {"hash strokes", {{18, 16, 4, 8}, {24, 16, 4, 8}, {30, 16, 4, 8}, {36, 16, 4, 8}}, true},
  };
  for (const Case &c : cases)
    for (bool keep : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (keep ? ", multiple bonds kept" : ""));
      ScopedSegments segments;
      for (const std::vector<int> &b : c.strokes)
        segments.list().push_back(slashStroke(b[0], b[1], b[2], b[3]));
      Image page = blankPage(80, 60);
      drawSegments(page, segments.list());
      Skeleton skeleton;
      WedgeBondExtractor extractor(segments.list(), page);
      extractor.setMultipleBondsKept(keep);
      extractor.singleDownFetch(skeleton);
      const bool wedge = !keep || c.kept;
      EXPECT_EQ(edgesOfType(skeleton, SINGLE_DOWN).size(), wedge ? 1u : 0u);
      EXPECT_EQ(segments.list().size(), wedge ? 0u : c.strokes.size());
    }
}

TEST_F(WedgeBondExtractorTest, LentCoresFindTheSameStrokeRows) {
  // Three rows of strokes, boxes and a specks among them: enough segments to share out.
  const auto fill = [](ScopedSegments &segments) {
    for (int row = 0; row < 3; row++)
      for (int k = 0; k < 6; k++)
        segments.list().push_back(slashStroke(18 + 6 * k, 16 + 60 * row, 4, 8));
    segments.list().push_back(boxOutline(120, 20, 20, 20));
    segments.list().push_back(block(120, 90, 3, 3));
    segments.list().push_back(slashStroke(160, 100, 30, 30));
  };
  std::vector<std::vector<double>> found[2];
  std::vector<int> kept[2];
  for (int lent = 0; lent < 2; lent++) {
    ScopedSegments segments;
    fill(segments);
    Image page = blankPage(220, 200);
    drawSegments(page, segments.list());
    Skeleton skeleton;
    SpareThreads spare(4);
    WedgeBondExtractor(segments.list(), page).singleDownFetch(skeleton, lent ? &spare : nullptr);
    for (const BondEnds &b : bondsOf(skeleton))
      found[lent].push_back({static_cast<double>(b.type), b.begin.x, b.begin.y, b.end.x, b.end.y});
    for (const Segment *s : segments.list()) kept[lent].push_back(s->getX() * 1000 + s->getY());
    EXPECT_EQ(spare.available(), 4);
  }
  EXPECT_EQ(found[0].size(), 3u);
  EXPECT_EQ(found[1], found[0]);
  EXPECT_EQ(kept[1], kept[0]);
}

TEST_F(WedgeBondExtractorTest, InsertionSortKeepsConsistentOrdersAndEndsCycles) {
  using SegCenter = WedgeBondExtractor::SegCenter;
  // By decreasing x; x within 3 px by decreasing y (y within 3 px too: equal); equal records keep
  // their order.
  std::vector<SegCenter> group = {centerAt(10, 0), centerAt(30, 5), centerAt(11, 9),
                                  centerAt(20, 0), centerAt(30, 5), centerAt(12, 3)};
  for (int i = 0; i < static_cast<int>(group.size()); i++) group[i].index = i;
  WedgeBondExtractor::_sortCandidates(group);
  std::vector<int> order;
  for (const SegCenter &c : group) order.push_back(c.index);
  EXPECT_EQ(order, (std::vector<int>{1, 4, 3, 2, 0, 5}));

  // (6, 0), (3, 5), (0, 10): each sorts before the one before it, and (6, 0) before (0, 10).
  const SegCenter a = centerAt(6, 0), b = centerAt(3, 5), c = centerAt(0, 10);
  ASSERT_TRUE(WedgeBondExtractor::_pointsCompare(b, a));
  ASSERT_TRUE(WedgeBondExtractor::_pointsCompare(c, b));
  ASSERT_TRUE(WedgeBondExtractor::_pointsCompare(a, c));
  // In page order (top first) the strokes come out in their order along the line.
  group = {a, b, c};
  WedgeBondExtractor::_sortCandidates(group);
  EXPECT_DOUBLE_EQ(group[0].center.y, 10);
  EXPECT_DOUBLE_EQ(group[1].center.y, 5);
  EXPECT_DOUBLE_EQ(group[2].center.y, 0);
}

TEST_F(WedgeBondExtractorTest, SteepWedgeWhoseStrokesSortInACycleSpansAllItsStrokes) {
  // Strokes across a line running down to the left, 3 px left and 5 px down per stroke, growing
  // from the top: centres (29, 15), (26, 20), (23, 25), (20, 30). Neighbours sort by y, the
  // others by x, so the relation has cycles; an order that broke the row would split its gaps.
  ScopedSegments segments;
  segments.list().push_back(slashStroke(26, 13, 6, 4));
  segments.list().push_back(slashStroke(22, 18, 8, 5));
  segments.list().push_back(slashStroke(18, 22, 10, 6));
  segments.list().push_back(slashStroke(14, 27, 12, 7));
  Image page = blankPage(50, 50);
  drawSegments(page, segments.list());
  ASSERT_DOUBLE_EQ(segments.list()[0]->getCenter().x, 29);
  ASSERT_DOUBLE_EQ(segments.list()[3]->getCenter().y, 30);

  Skeleton skeleton;
  WedgeBondExtractor(segments.list(), page).singleDownFetch(skeleton);

  const std::vector<BondEnds> bonds = bondsOf(skeleton);
  ASSERT_EQ(bonds.size(), 1u);
  EXPECT_EQ(bonds[0].type, SINGLE_DOWN);
  // From the short stroke (the narrow end) to the long one, with no ink beyond either.
  EXPECT_DOUBLE_EQ(bonds[0].begin.x, 29);
  EXPECT_DOUBLE_EQ(bonds[0].begin.y, 15);
  EXPECT_DOUBLE_EQ(bonds[0].end.x, 20);
  EXPECT_DOUBLE_EQ(bonds[0].end.y, 30);
  EXPECT_TRUE(segments.list().empty());
}

TEST_F(WedgeBondExtractorTest, HashedWedgeBeginsAtItsShortestStrokeWhicheverWayItPoints) {
  // Strokes growing to the right and to the left along y = 20.
  for (bool growsRight : {true, false}) {
    SCOPED_TRACE(growsRight ? "grows right" : "grows left");
    const int heights[] = {4, 6, 8, 10};
    ScopedSegments segments;
    for (int k = 0; k < 4; k++) {
      const int h = heights[growsRight ? k : 3 - k];
      segments.list().push_back(slashStroke(18 + 6 * k, 20 - h / 2, 4, h));
    }
    Image page = blankPage(60, 40);
    drawSegments(page, segments.list());

    Skeleton skeleton;
    WedgeBondExtractor(segments.list(), page).singleDownFetch(skeleton);

    const std::vector<BondEnds> bonds = bondsOf(skeleton);
    ASSERT_EQ(bonds.size(), 1u);
    EXPECT_DOUBLE_EQ(bonds[0].begin.x, growsRight ? 20 : 38);
    EXPECT_DOUBLE_EQ(bonds[0].end.x, growsRight ? 38 : 20);
  }
}

// ---- Filled wedges --------------------------------------------------------------------------

class FilledWedgeTest : public WedgeBondExtractorTest {
 protected:
  void SetUp() override {
    WedgeBondExtractorTest::SetUp();
    // A wedge from its tip at (20, 30) to a base 16 px wide at x = 90, and a thin line below.
    _page = blankPage(120, 60);
    for (int y = 0; y < 60; y++)
      for (int x = 20; x <= 90; x++)
        if (std::fabs(y - 30) <= 8.0 * (x - 20) / 70) _page.getByte(x, y) = 0;
    for (int y = 49; y <= 50; y++)
      for (int x = 20; x <= 90; x++) _page.getByte(x, y) = 0;
    getSettings().set<double>(keys::kAvgBondLength, 60);
  }

  // The thin line's bond: two vertices of thickness 3, so that the mean stays thin.
  void addThinLine(Skeleton &skeleton) { skeleton.addBond(Vec2d(22, 50), Vec2d(88, 50), SINGLE); }

  Image _page;
  ScopedSegments _segments;
};

TEST_F(FilledWedgeTest, SingleBondOverAWedgeRunsFromItsNarrowEndAfterwards) {
  struct Case {
    const char *name;
    Vec2d begin, end;
    BondType type, expected;
    bool reversed;
  };
  const Vec2d tip(22, 30), base(84, 30);
  const Case cases[] = {
      {"tip to base", tip, base, SINGLE, SINGLE_UP, false},
      {"base to tip", base, tip, SINGLE, SINGLE_UP, true},
      {"double bond", tip, base, DOUBLE, DOUBLE, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton skeleton;
    addThinLine(skeleton);
    skeleton.addBond(c.begin, c.end, c.type);
    getLog().setPrinter(&captureLine);
    capturedLog.clear();

    WedgeBondExtractor(_segments.list(), _page).singleUpFetch(skeleton);

    const std::vector<BondEnds> bonds = bondsOf(skeleton);
    ASSERT_EQ(bonds.size(), 2u);
    EXPECT_EQ(bonds[0].type, SINGLE);
    EXPECT_EQ(bonds[1].type, c.expected);
    EXPECT_DOUBLE_EQ(bonds[1].begin.x, c.reversed ? c.end.x : c.begin.x);
    EXPECT_DOUBLE_EQ(bonds[1].end.x, c.reversed ? c.begin.x : c.end.x);
    const std::string line =
        std::string("Single-up bonds: ") + (c.expected == SINGLE_UP ? "1" : "0") + "\n";
    EXPECT_NE(capturedLog.find(line), std::string::npos) << capturedLog;
  }
}

TEST_F(FilledWedgeTest, AWideEndTracedToTheCornerOfTheNextBondIsFoundWhenAskedSo) {
  // The next bond leaves the base's upper corner, and tracing ends the wedge's line there, on
  // the base's rim, where the ink is no thicker than a line's.
  for (int y = 0; y < 60; y++)
    for (int x = 88; x < 120; x++)
      if (std::fabs((y - 22) + (x - 89) * 0.6) <= 1.0 && x <= 115) _page.getByte(x, y) = 0;
  for (bool inside : {false, true}) {
    SCOPED_TRACE(inside ? "measured inside" : "measured at the vertex");
    Skeleton skeleton;
    addThinLine(skeleton);
    const Skeleton::Vertex corner = skeleton.addVertex(Vec2d(89, 23));
    skeleton.addBond(skeleton.addVertex(Vec2d(22, 30)), corner, SINGLE);
    skeleton.addBond(corner, skeleton.addVertex(Vec2d(115, 6)), SINGLE);
    WedgeBondExtractor extractor(_segments.list(), _page);
    extractor.setWideEndsInside(inside);
    extractor.singleUpFetch(skeleton);
    const std::vector<Skeleton::Edge> wedges = edgesOfType(skeleton, SINGLE_UP);
    ASSERT_EQ(wedges.size(), inside ? 1u : 0u);
    if (inside) {
      EXPECT_EQ(skeleton.getBondEnd(wedges.front()), corner);
    }
  }
}

TEST_F(WedgeBondExtractorTest, FlanksWideningAwayFromTheThickVertexMakeAWedgeOnlyWhenWide) {
  // From a blob at (20, 30), where tracing put a thick vertex, to (90, 30) the ink widens to
  // `wide` px, as a line does that runs into a letter there, or a wedge whose wide end tracing
  // set off its vertex.
  for (int wide : {8, 16}) {
    Image page = blankPage(120, 60);
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 120; x++) {
        const double half = 1.5 + (wide / 2.0 - 1.5) * (x - 20) / 70.0;
        const bool taper = x >= 20 && x <= 90 && std::fabs(y - 30) <= half;
        const bool blob = (x - 20) * (x - 20) + (y - 30) * (y - 30) <= 16;
        if (taper || blob) page.getByte(x, y) = 0;
      }
    for (int y = 49; y <= 50; y++)
      for (int x = 20; x <= 90; x++) page.getByte(x, y) = 0;
    getSettings().set<double>(keys::kAvgBondLength, 60);
    for (bool checked : {false, true}) {
      SCOPED_TRACE(std::string(checked ? "flanks checked" : "as before") + ", " +
                   std::to_string(wide) + " px wide");
      Skeleton skeleton;
      skeleton.addBond(Vec2d(22, 50), Vec2d(88, 50), SINGLE);
      skeleton.addBond(Vec2d(88, 30), Vec2d(20, 30), SINGLE);
      ScopedSegments segments;
      WedgeBondExtractor extractor(segments.list(), page);
      extractor.setFlanksChecked(checked);
      extractor.singleUpFetch(skeleton);
      // Found as a wedge as before; checked, only the wide one, far wider than the lines.
      const size_t expected = !checked || wide == 16 ? 1 : 0;
      EXPECT_EQ(edgesOfType(skeleton, SINGLE_UP).size(), expected);
    }
  }
}

TEST_F(FilledWedgeTest, BondsWithoutAnAxisOrOffThePageAreNoWedges) {
  struct Case {
    const char *name;
    Vec2d begin, end;
    double avgBondLength;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      // Both inner points truncate to the same pixel: no axis, no normal.
      {"ends within a pixel", Vec2d(84, 30), Vec2d(84.6, 30.5), 1},
      // The inner point near the wide end lies just above the page's top right corner, whose
      // linear index would fall just before the mask.
      {"begin far off the page", Vec2d(585, -413), Vec2d(84, 30), 60},
      {"begin not a number", Vec2d(nan, nan), Vec2d(84, 30), 60},
      {"end far off the page", Vec2d(22, 30), Vec2d(1e12, -1e12), 60},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    getSettings().set<double>(keys::kAvgBondLength, c.avgBondLength);
    Skeleton skeleton;
    addThinLine(skeleton);
    // A second wide vertex keeps the mean low enough for the short bond to reach the fill.
    skeleton.addBond(Vec2d(80, 30), Vec2d(22, 50), SINGLE);
    skeleton.addBond(c.begin, c.end, SINGLE);

    WedgeBondExtractor(_segments.list(), _page).singleUpFetch(skeleton);

    EXPECT_TRUE(edgesOfType(skeleton, SINGLE_UP).empty());
  }
}

TEST_F(WedgeBondExtractorTest, MeanThicknessIsTheTruncatedInterquartileMean) {
  struct Case {
    std::vector<int> values;
    int mean;
  };
  const Case cases[] = {
      {{7}, 7},
      {{3, 5, 4, 3}, 3},
      // The second and fourth values weigh 0.75: (4 + 8) * 0.75 + 6 = 15, twice over 5.
      {{10, 8, 6, 4, 2}, 6},
      // Exactly 2 * 294 / 49; a factor of 2.0 / 49 rounds below 12 and truncates to 11.
      {std::vector<int>(49, 12), 12},
  };
  for (const Case &c : cases) EXPECT_EQ(WedgeBondExtractor::_meanThickness(c.values), c.mean);
}

TEST_F(WedgeBondExtractorTest, OneLargeBlackBlobFinishes) {
  Image page(300, 300);
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 300; x++)
      page.getByte(x, y) = x >= 5 && y >= 5 && x < 295 && y < 295 ? 0 : 255;
  ScopedSegments segments;
  Segmentator::segmentate(page, segments.list(), 3, 0);
  WedgeBondExtractor extractor(segments.list(), page);
  Molecule molecule;
  extractor.singleDownFetch(molecule);
  GraphExtractor::extract(segments.list(), molecule);
  // Vertices deep inside the blob as well as on its rim and off it.
  molecule.addBond(Vec2d(150, 150), Vec2d(-30, 150), SINGLE);
  molecule.addBond(Vec2d(150, 150), Vec2d(150, 5), SINGLE);

  extractor.singleUpFetch(molecule);
  extractor.fixStereoCenters(molecule);

  EXPECT_EQ(segments.list().size(), 1u);
  EXPECT_TRUE(edgesOfType(molecule, SINGLE_DOWN).empty());
}

// ---- Stereo directions ----------------------------------------------------------------------

// A molecule with a wedge from `begin` to `end`, each with the given number of further bonds
// (the first `doubles` of them DOUBLE) and an optional label.
class StereoCenterTest : public WedgeBondExtractorTest {
 protected:
  struct End {
    int bonds;
    int doubles;
    // No label when labelFirst is 0; a label without atoms when it is '-'.
    char labelFirst;
    char labelSecond;
    int charge;
  };

  Skeleton::Edge build(const End &begin, const End &end, BondType type) {
    _begin = _attach(begin, Vec2d(0, 0));
    _end = _attach(end, Vec2d(100, 0));
    return _molecule.addBond(_begin, _end, type);
  }

  Skeleton::Vertex _attach(const End &end, const Vec2d &at) {
    const Skeleton::Vertex v = _molecule.addVertex(at);
    for (int k = 0; k < end.bonds; k++) {
      const Skeleton::Vertex w = _molecule.addVertex(Vec2d(at.x + 10 * k, at.y + 50));
      _molecule.addBond(v, w, k < end.doubles ? DOUBLE : SINGLE);
    }
    if (end.labelFirst != 0) {
      _molecule.getLabels().push_back(Label());
      Label &label = _molecule.getLabels().back();
      if (end.labelFirst != '-') {
        Atom atom;
        atom.labelFirst = end.labelFirst;
        atom.labelSecond = end.labelSecond;
        atom.charge = end.charge;
        label.satom.atoms.push_back(atom);
      }
      _molecule.getMappedLabels()[v] = &label;
    }
    return v;
  }

  SegmentDeque _segments;
  Image _page;
  Molecule _molecule;
  Skeleton::Vertex _begin, _end;
};

TEST_F(StereoCenterTest, WedgesAreKeptReversedOrDemotedByTheAtomsAtTheirEnds) {
  enum Outcome { KEEP, REVERSE, DEMOTE };
  struct Case {
    const char *name;
    End begin, end;
    Outcome outcome;
  };
  const End carbon3 = {2, 0, 0, 0, 0}, carbon4 = {3, 0, 0, 0, 0}, oxygen = {0, 0, 'O', 0, 0};
  const Case cases[] = {
      {"carbon with three bonds to oxygen", carbon3, oxygen, KEEP},
      {"oxygen to carbon with four bonds", oxygen, carbon4, REVERSE},
      {"oxygen to oxygen", oxygen, oxygen, DEMOTE},
      {"label read into no atom to carbon", {2, 0, '-', 0, 0}, carbon3, REVERSE},
      {"carbon with two bonds to carbon with one", {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, DEMOTE},
  };
  for (BondType type : {SINGLE_UP, SINGLE_DOWN}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      _molecule.clear();
      const Skeleton::Edge wedge = build(c.begin, c.end, type);
      std::map<Skeleton::Edge, BondType> others;
      for (const Skeleton::Edge &e : _molecule.getEdges())
        if (e != wedge) others[e] = _molecule.getBondType(e);

      WedgeBondExtractor(_segments, _page).fixStereoCenters(_molecule);

      const Skeleton::Edge after = _molecule.findEdge(_begin, _end);
      ASSERT_FALSE(after.isNull());
      EXPECT_EQ(_molecule.getBondType(after), c.outcome == DEMOTE ? SINGLE : type);
      EXPECT_EQ(_molecule.getBondBegin(after), c.outcome == REVERSE ? _end : _begin);
      EXPECT_EQ(after == wedge, c.outcome != REVERSE);
      for (const auto &other : others) EXPECT_EQ(_molecule.getBondType(other.first), other.second);
    }
  }
}

TEST_F(StereoCenterTest, StereoCentreTableMatchesSymbolChargeBondsAndDoubleBonds) {
  struct Case {
    End atom;
    bool allowed;
  };
  const Case cases[] = {
      {{3, 0, 0, 0, 0}, true},     {{4, 0, 0, 0, 0}, true},     {{2, 0, 0, 0, 0}, false},
      {{3, 1, 0, 0, 0}, false},    {{3, 0, 'C', 0, 0}, true},   {{3, 0, 'C', 0, 1}, false},
      {{3, 0, 'S', 'i', 0}, true}, {{4, 0, 'S', 'i', 0}, true}, {{3, 0, 'S', 0, 0}, false},
      {{3, 1, 'S', 0, 0}, true},   {{3, 0, 'S', 0, 1}, true},   {{3, 0, 'N', 0, 0}, true},
      {{4, 0, 'N', 0, 0}, false},  {{4, 2, 'N', 0, 0}, true},   {{4, 0, 'N', 0, 1}, true},
      {{4, 1, 'P', 0, 0}, true},   {{4, 0, 'P', 0, 1}, true},   {{4, 0, 'P', 0, 0}, false},
      {{3, 0, 'O', 0, 0}, false},  {{3, 0, '-', 0, 0}, false},  {{3, 0, 'N', 'a', 0}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.atom.labelFirst << c.atom.labelSecond << " charge " << c.atom.charge << ", "
                 << c.atom.bonds << " bonds, " << c.atom.doubles << " double");
    _molecule.clear();
    // The vertex's own bonds; the table counts all of them.
    End atom = c.atom;
    atom.bonds--;
    const Skeleton::Vertex v = _attach(atom, Vec2d(0, 0));
    _molecule.addBond(v, _molecule.addVertex(Vec2d(-50, 0)), SINGLE);
    EXPECT_EQ(WedgeBondExtractor::_checkStereoCenter(v, _molecule), c.allowed);
  }
}

// ---- Drawn pages ----------------------------------------------------------------------------

struct DrawnWedge {
  std::string name;
  std::string kind;
  Vec2d center, wide;
  double bondLength = 0;
};

DrawnWedge loadExpectation(const std::string &name) {
  DrawnWedge drawn;
  drawn.name = name;
  std::ifstream in(std::string(VARLO_TEST_DATA_DIR) + "/wedges/" + name + ".expected");
  std::string key;
  while (in >> key) {
    if (key == "kind") in >> drawn.kind;
    if (key == "center") in >> drawn.center.x >> drawn.center.y;
    if (key == "wide") in >> drawn.wide.x >> drawn.wide.y;
    if (key == "bond_length") in >> drawn.bondLength;
  }
  return drawn;
}

TEST_F(WedgeBondExtractorTest, DrawnWedgesStartAtTheirStereoCentreThroughAllStages) {
  const char *names[] = {"hashed_down_right", "hashed_up_left", "filled_down_right",
                         "filled_up_left", "filled_down_right_large"};
  // Whether graph extraction alone ran a filled wedge from its narrow end; the pages must show
  // both, or the test would not tell that either is found.
  std::map<bool, int> tracedFromNarrowEnd;
  for (const char *name : names) {
    SCOPED_TRACE(name);
    const DrawnWedge drawn = loadExpectation(name);
    ASSERT_GT(drawn.bondLength, 0);
    const BondType type = drawn.kind == "down" ? SINGLE_DOWN : SINGLE_UP;
    const double near = 0.1 * drawn.bondLength;
    auto atCenter = [&](const Vec2d &p) { return Vec2d::distance(p, drawn.center) < near; };
    auto atWide = [&](const Vec2d &p) { return Vec2d::distance(p, drawn.wide) < 1.5 * near; };

    Image page;
    ImageUtils::loadImageFromFile(page,
                                  std::string(VARLO_TEST_DATA_DIR) + "/wedges/" + name + ".png");
    Binarizer(page, 200).apply();
    ScopedSegments segments;
    Segmentator::segmentate(page, segments.list(), 3, 0);
    const std::size_t segmentsBefore = segments.list().size();
    WedgeBondExtractor extractor(segments.list(), page);
    Molecule molecule;

    extractor.singleDownFetch(molecule);
    if (type == SINGLE_DOWN) {
      const std::vector<BondEnds> bonds = bondsOf(molecule);
      ASSERT_EQ(bonds.size(), 1u);
      EXPECT_TRUE(atCenter(bonds[0].begin)) << bonds[0].begin.x << ", " << bonds[0].begin.y;
      EXPECT_TRUE(atWide(bonds[0].end)) << bonds[0].end.x << ", " << bonds[0].end.y;
      // Only the molecule's line work and specks too small for strokes stay.
      EXPECT_LT(segments.list().size(), segmentsBefore);
      for (const Segment *s : segments.list())
        EXPECT_TRUE(s->getHeight() > 100 || std::max(s->getWidth(), s->getHeight()) < 4);
    } else {
      EXPECT_EQ(molecule.getEdgesCount(), 0);
      EXPECT_EQ(segments.list().size(), segmentsBefore);
    }

    ScopedSegments symbols, graphics;
    {
      Separator separator(segments.list(), page);
      separator.firstSeparation(symbols.list(), graphics.list());
    }
    GraphExtractor::extract(graphics.list(), molecule);
    // The clean-up moves the wedge's ends onto the joined vertices and keeps its direction.
    if (type == SINGLE_DOWN) {
      const std::vector<Skeleton::Edge> hashed = edgesOfType(molecule, SINGLE_DOWN);
      ASSERT_EQ(hashed.size(), 1u);
      EXPECT_TRUE(atCenter(molecule.getVertexPos(molecule.getBondBegin(hashed[0]))));
    } else {
      for (const Skeleton::Edge &e : molecule.getEdges())
        if (atWide(molecule.getVertexPos(molecule.getBondBegin(e))) ||
            atWide(molecule.getVertexPos(molecule.getBondEnd(e))))
          tracedFromNarrowEnd[atWide(molecule.getVertexPos(molecule.getBondEnd(e)))]++;
    }
    extractor.singleUpFetch(molecule);
    molecule.mapLabels();
    extractor.fixStereoCenters(molecule);

    // Seven atoms, six bonds; the wedge runs from the stereo centre, which kept its three bonds
    // through the clean-up, to the methyl carbon.
    EXPECT_EQ(molecule.getVerticesCount(), 7);
    EXPECT_EQ(molecule.getEdgesCount(), 6);
    const std::vector<Skeleton::Edge> wedges = edgesOfType(molecule, type);
    ASSERT_EQ(wedges.size(), 1u);
    EXPECT_EQ(molecule.getEdgesCount() - 1, static_cast<int>(edgesOfType(molecule, SINGLE).size()));
    const Skeleton::Vertex begin = molecule.getBondBegin(wedges[0]);
    const Vec2d b = molecule.getVertexPos(begin);
    const Vec2d e = molecule.getVertexPos(molecule.getBondEnd(wedges[0]));
    EXPECT_TRUE(atCenter(b)) << b.x << ", " << b.y;
    EXPECT_TRUE(atWide(e)) << e.x << ", " << e.y;
    EXPECT_EQ(molecule.getDegree(begin), 3);
  }
  EXPECT_GT(tracedFromNarrowEnd[true], 0);
  EXPECT_GT(tracedFromNarrowEnd[false], 0);
}

}  // namespace varlo
