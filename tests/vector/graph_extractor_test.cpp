#include "vector/graph_extractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "graph/skeleton.h"
#include "image/binarizer.h"
#include "image/image_draw_utils.h"
#include "image/image_utils.h"
#include "image/thin_filter2.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "support/session_fixture.h"
#include "vector/algebra.h"
#include "vector/graphics_detector.h"

namespace varlo {
namespace {

// Inks every pixel within `radius` of the segment from a to b: a thick stroke with round ends.
void drawStroke(Image &page, Vec2d a, Vec2d b, double radius) {
  for (int y = 0; y < page.getHeight(); y++)
    for (int x = 0; x < page.getWidth(); x++)
      if (Algebra::distance2segment(Vec2d(x, y), a, b) <= radius) page.getByte(x, y) = 0;
}

Image blankPage(int width, int height) {
  Image page(width, height);
  page.fillWhite();
  return page;
}

// Segments the page as the recognizer does and extracts the graph from the segment list.
void extractFromPage(const Image &page, Skeleton &skeleton) {
  ScopedSegments segments;
  Segmentator::segmentate(page, segments.list(), 3, 0);
  GraphExtractor::extract(segments.list(), skeleton);
}

std::map<BondType, int> bondTypeCounts(const Skeleton &skeleton) {
  std::map<BondType, int> counts;
  for (const Skeleton::Edge &e : skeleton.getEdges()) counts[skeleton.getBondType(e)]++;
  return counts;
}

double meanBondLength(const Skeleton &skeleton) {
  double sum = 0;
  for (const Skeleton::Edge &e : skeleton.getEdges()) sum += skeleton.getBondInfo(e).length;
  return sum / skeleton.getEdgesCount();
}

Segment *segmentOf(const std::vector<std::string> &rows) {
  Segment *s = new Segment();
  s->init(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  s->getX() = 100;
  s->getY() = 200;
  for (int y = 0; y < s->getHeight(); y++)
    for (int x = 0; x < s->getWidth(); x++) s->getByte(x, y) = rows[y][x] == '#' ? 0 : 255;
  return s;
}

bool allFinite(const std::vector<Vec2d> &points) {
  for (const Vec2d &p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

}  // namespace

class GraphExtractorTest : public SessionTest {};

TEST_F(GraphExtractorTest, DrawnSkeletonsGiveTheirAtomsAndBondTypes) {
  const char *names[] = {"hexagon", "kekule_benzene", "triple_chain", "zigzag_chain"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    const std::string base = std::string(VARLO_TEST_DATA_DIR) + "/bonds/" + name;
    std::map<std::string, double> expected;
    std::ifstream in(base + ".expected");
    std::string key;
    double value;
    while (in >> key >> value) expected[key] = value;
    ASSERT_EQ(expected.size(), 6u);

    Image page;
    ImageUtils::loadImageFromFile(page, base + ".png");
    Binarizer(page, 200).apply();
    Skeleton skeleton;
    extractFromPage(page, skeleton);

    EXPECT_EQ(skeleton.getVerticesCount(), expected["atoms"]);
    EXPECT_EQ(skeleton.getEdgesCount(), expected["bonds"]);
    std::map<BondType, int> counts = bondTypeCounts(skeleton);
    EXPECT_EQ(counts[SINGLE], expected["single"]);
    EXPECT_EQ(counts[DOUBLE], expected["double"]);
    EXPECT_EQ(counts[TRIPLE], expected["triple"]);
    EXPECT_NEAR(meanBondLength(skeleton), expected["bond_length"], 0.1 * expected["bond_length"]);
    // The average is published as it stands before the multiple bonds are made; without them
    // it is the final graph's own.
    if (expected["double"] == 0 && expected["triple"] == 0) {
      EXPECT_DOUBLE_EQ(getSettings()["AvgBondLength"].doubleValue, meanBondLength(skeleton));
    }
  }
}

TEST_F(GraphExtractorTest, ThickBarBecomesOneBondTracedFromItsRightEnd) {
  Image page = blankPage(60, 30);
  for (int y = 10; y < 15; y++)
    for (int x = 10; x < 50; x++) page.getByte(x, y) = 0;
  Skeleton skeleton;
  extractFromPage(page, skeleton);

  ASSERT_EQ(skeleton.getEdgesCount(), 1);
  const Skeleton::Edge bond = skeleton.getEdges()[0];
  const Vec2d begin = skeleton.getVertexPos(skeleton.getBondBegin(bond));
  const Vec2d end = skeleton.getVertexPos(skeleton.getBondEnd(bond));
  EXPECT_NEAR(begin.x, 49, 2.5);
  EXPECT_NEAR(end.x, 10, 2.5);
  EXPECT_DOUBLE_EQ(begin.y, 12);
  EXPECT_DOUBLE_EQ(end.y, 12);
  // One piece: its length is the initial average, which sets the joining threshold.
  const double length = skeleton.getBondInfo(bond).length;
  EXPECT_DOUBLE_EQ(getSettings()["AddVertexEps"].doubleValue, length * 0.11);
  EXPECT_DOUBLE_EQ(getSettings()["AvgBondLength"].doubleValue, length);
}

TEST_F(GraphExtractorTest, VAndTShapesGiveTheirAtomsAfterJoining) {
  struct Case {
    const char *name;
    std::vector<std::pair<Vec2d, Vec2d>> strokes;
    int atoms, bonds;
  };
  const Case cases[] = {
      {"V", {{{40, 50}, {20, 10}}, {{40, 50}, {60, 10}}}, 3, 2},
      {"T", {{{10, 10}, {70, 10}}, {{40, 10}, {40, 60}}}, 4, 3},
      {"zigzag", {{{10, 40}, {40, 20}}, {{40, 20}, {70, 40}}, {{70, 40}, {100, 20}}}, 4, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image page = blankPage(120, 70);
    for (const auto &stroke : c.strokes) drawStroke(page, stroke.first, stroke.second, 2);
    Skeleton skeleton;
    extractFromPage(page, skeleton);
    EXPECT_EQ(skeleton.getVerticesCount(), c.atoms);
    EXPECT_EQ(skeleton.getEdgesCount(), c.bonds);
    EXPECT_EQ(bondTypeCounts(skeleton)[SINGLE], c.bonds);
  }
}

TEST_F(GraphExtractorTest, VIsOneStrokeTracedFromItsUpperRightEnd) {
  Image page = blankPage(80, 60);
  drawStroke(page, Vec2d(40, 50), Vec2d(20, 10), 2);
  drawStroke(page, Vec2d(40, 50), Vec2d(60, 10), 2);
  std::vector<Vec2d> lines;
  GraphicsDetector::detect(page, lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NEAR(lines[0].x, 60, 2.5);
  EXPECT_NEAR(lines[0].y, 10, 2.5);
  EXPECT_DOUBLE_EQ(lines[1].x, lines[2].x);
  EXPECT_DOUBLE_EQ(lines[1].y, lines[2].y);
  EXPECT_NEAR(lines[1].y, 50, 3);
  EXPECT_NEAR(lines[3].x, 20, 2.5);
}

TEST_F(GraphExtractorTest, CornersOfNearlyParallelSteepRunsAreKeptOnThePage) {
  // A one-pixel, nearly vertical polyline: its steep runs are fitted with almost equal slopes,
  // and one pair crosses thousands of pixels above the page.
  Image page = blankPage(80, 400);
  const Vec2d corners[] = {Vec2d(38, 5), Vec2d(35, 108), Vec2d(34, 227), Vec2d(31, 321)};
  for (int k = 0; k < 3; k++) ImageDrawUtils::putLineSegment(page, corners[k], corners[k + 1], 0);

  Image thinned;
  thinned.copy(page);
  ThinFilter2(thinned).apply();
  GraphicsDetector::_decorner(thinned);
  ScopedSegments strokes;
  Segmentator::segmentate(thinned, strokes.list(), 3, 0);
  std::vector<Vec2d> raw;
  for (const Segment *stroke : strokes.list()) GraphicsDetector::_extractPolygon(*stroke, raw);
  double farthest = 0;
  for (const Vec2d &p : raw) farthest = std::max(farthest, std::fabs(p.y));
  ASSERT_GT(farthest, 1000);

  std::vector<Vec2d> lines;
  GraphicsDetector::detect(page, lines);
  ASSERT_FALSE(lines.empty());
  for (const Vec2d &p : lines) {
    EXPECT_TRUE(p.x >= 0 && p.x <= 79 && p.y >= 0 && p.y <= 399) << p.x << ", " << p.y;
  }
}

TEST_F(GraphExtractorTest, DebugPicturesAreWrittenAndFarVerticesDrawnAtTheBorder) {
  char work[] = "/tmp/varlo_graph_debug_XXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string dir(work);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(work), 0);

  Image page = blankPage(60, 40);
  drawStroke(page, Vec2d(10, 20), Vec2d(50, 20), 2);
  // A bond far off the page, as a broken earlier stage might leave: drawing it must neither
  // index outside the picture nor walk billions of pixels.
  Skeleton skeleton;
  skeleton.addBond(Vec2d(-1e12, 5), Vec2d(3e9, 1e15), SINGLE_DOWN);
  ScopedSegments segments;
  Segmentator::segmentate(page, segments.list(), 3, 0);
  getSettings()["DebugSession"].boolValue = true;

  // Without the directory the first picture fails, and the failure reaches the caller.
  EXPECT_THROW(GraphExtractor::extract(segments.list(), skeleton), IOException);
  ASSERT_EQ(mkdir("output", 0700), 0);
  GraphExtractor::extract(segments.list(), skeleton);
  const char *pictures[] = {"tmp", "decornered", "graph_begin", "graph_mod"};
  for (const char *name : pictures) {
    Image picture;
    const std::string path = dir + "/output/" + name + ".png";
    ImageUtils::loadImageFromFile(picture, path);
    EXPECT_TRUE(picture.isInit()) << name;
    std::remove(path.c_str());
  }
  EXPECT_EQ(chdir(previous), 0);
  rmdir((dir + "/output").c_str());
  rmdir(dir.c_str());
}

TEST_F(GraphExtractorTest, PageWithoutLinesLeavesSkeletonButPublishesItsAverage) {
  Skeleton skeleton;
  skeleton.setInitialAvgBondLength(33);
  skeleton.addBond(Vec2d(1, 1), Vec2d(5, 5), SINGLE_DOWN);
  getSettings().set<double>("AvgBondLength", 99);

  ScopedSegments none;
  GraphExtractor::extract(none.list(), skeleton);
  EXPECT_EQ(skeleton.getVerticesCount(), 2);
  EXPECT_EQ(skeleton.getEdgesCount(), 1);
  EXPECT_DOUBLE_EQ(getSettings()["AvgBondLength"].doubleValue, 33);

  // A lone dot thins to one pixel, which is no line piece either.
  Image dot = blankPage(20, 20);
  dot.getByte(7, 7) = 0;
  getSettings().set<double>("AvgBondLength", 99);
  GraphExtractor::extract(dot, skeleton);
  EXPECT_EQ(skeleton.getEdgesCount(), 1);
  EXPECT_DOUBLE_EQ(getSettings()["AvgBondLength"].doubleValue, 33);
}

TEST_F(GraphExtractorTest, DecornerErasesPixelsWithThreeInkNeighboursInVisitOrder) {
  // A one-pixel plus: the centre has four neighbours. Once it is gone, no arm pixel has more
  // than two.
  ScopedSegments owner;
  owner.list().push_back(segmentOf({
      "..#..",
      "..#..",
      "#####",
      "..#..",
      "..#..",
  }));
  Image &image = *owner.list()[0];
  GraphicsDetector::_decorner(image);
  std::string rows;
  for (int y = 0; y < 5; y++) {
    for (int x = 0; x < 5; x++) rows += image.getByte(x, y) == 0 ? '#' : '.';
    rows += '\n';
  }
  // (2, 1) sees five ink pixels and goes. (1, 2) still sees (0, 2), (2, 2) and (2, 3): it goes.
  // (2, 2) has lost both and sees three: it stays, and (3, 2) then sees four and goes.
  EXPECT_EQ(rows,
            "..#..\n"
            ".....\n"
            "#.#.#\n"
            "..#..\n"
            "..#..\n");
}

TEST_F(GraphExtractorTest, StrokeTracingCasesEndAndGiveFinitePagePoints) {
  struct Case {
    const char *name;
    std::vector<std::string> rows;
    // The polyline's first point, in page coordinates (the segment lies at 100, 200).
    double firstX, firstY;
    bool endsAtStart;
  };
  const Case cases[] = {
      // A closed ring starts at its first ink pixel and ends where it began.
      {"ring",
       {
           "..####..",
           ".#....#.",
           "#......#",
           "#......#",
           ".#....#.",
           "..####..",
       },
       102,
       200,
       true},
      // A tail above a loop: at the junction the walk takes the loop again every time round, and
      // only stopping at the first revisit ends it.
      {"loop below tail",
       {
           "..#..",
           "..#..",
           "..#..",
           ".#.#.",
           "#...#",
           "#...#",
           ".###.",
       },
       102,
       200,
       false},
      // An unthinned blob has no stroke end: it counts as closed, but the walk never steps back
      // onto its start and stops at its first revisit.
      {"blob",
       {
           "####",
           "####",
           "####",
       },
       100,
       200,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedSegments owner;
    owner.list().push_back(segmentOf(c.rows));
    std::vector<Vec2d> polyline;
    GraphicsDetector::_extractPolygon(*owner.list()[0], polyline);
    ASSERT_GE(polyline.size(), 2u);
    EXPECT_TRUE(allFinite(polyline));
    EXPECT_DOUBLE_EQ(polyline.front().x, c.firstX);
    EXPECT_DOUBLE_EQ(polyline.front().y, c.firstY);
    if (c.endsAtStart) {
      EXPECT_DOUBLE_EQ(polyline.back().x, c.firstX);
      EXPECT_DOUBLE_EQ(polyline.back().y, c.firstY);
    }
  }
}

TEST_F(GraphExtractorTest, OnePixelStrokeLeavesPolylineAsItWas) {
  ScopedSegments owner;
  owner.list().push_back(segmentOf({"#"}));
  std::vector<Vec2d> polyline = {Vec2d(1, 2)};
  GraphicsDetector::_extractPolygon(*owner.list()[0], polyline);
  ASSERT_EQ(polyline.size(), 1u);
  EXPECT_DOUBLE_EQ(polyline[0].x, 1);
}

}  // namespace varlo
