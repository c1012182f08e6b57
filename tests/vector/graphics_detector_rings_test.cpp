#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/binarizer.h"
#include "image/image_draw_utils.h"
#include "image/image_utils.h"
#include "molecule/molecule.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "segmentation/separator.h"
#include "support/art_image.h"
#include "support/session_fixture.h"
#include "vector/algebra.h"
#include "vector/graph_extractor.h"
#include "vector/graphics_detector.h"

namespace varlo {
namespace {

// The centre reported is that of the thinned, cropped circle, in whole pixels.
constexpr double kCentreTolerance = 2.5;
// Round shapes are drawn on a canvas of this size and then cropped, so that a shape of a given
// size always has the same pixels.
constexpr int kCanvas = 120;

// Ink within `halfWidth` of the curve |x|^p + |y|^p = r^p around the canvas middle (p = 2 draws
// a circle, larger p a rounded square), cropped and placed with its top-left pixel at (x, y).
Segment *roundShape(int x, int y, double r, double p, double halfWidth) {
  Segment *s = new Segment();
  s->init(kCanvas, kCanvas);
  s->fillWhite();
  const double c = (kCanvas - 1) / 2.0;
  for (int j = 0; j < kCanvas; j++)
    for (int i = 0; i < kCanvas; i++) {
      const double u = std::fabs(i - c) / r, v = std::fabs(j - c) / r;
      const double f = std::pow(std::pow(u, p) + std::pow(v, p), 1.0 / p);
      if (std::fabs(f - 1) * r <= halfWidth) s->getByte(i, j) = 0;
    }
  s->crop();
  s->getX() = x;
  s->getY() = y;
  return s;
}

// A regular hexagon outline with a vertex at the top, drawn like roundShape.
Segment *hexagon(int x, int y, double side, double halfWidth) {
  Segment *s = new Segment();
  s->init(kCanvas, kCanvas);
  s->fillWhite();
  const double c = (kCanvas - 1) / 2.0;
  std::vector<Vec2d> corners;
  for (int k = 0; k < 6; k++)
    corners.push_back(Vec2d(c + side * std::cos(kPi / 2 + k * kPi / 3),
                            c - side * std::sin(kPi / 2 + k * kPi / 3)));
  for (int j = 0; j < kCanvas; j++)
    for (int i = 0; i < kCanvas; i++)
      for (int k = 0; k < 6; k++)
        if (Algebra::distance2segment(Vec2d(i, j), corners[k], corners[(k + 1) % 6]) <= halfWidth)
          s->getByte(i, j) = 0;
  s->crop();
  s->getX() = x;
  s->getY() = y;
  return s;
}

// The circle most tests use: 64 x 64 pixels, 48 ink pixels on its box.
Segment *circle(int x, int y) { return roundShape(x, y, 30, 2, 2); }

// A one-pixel rectangle outline around other shapes; far too wide to be a candidate itself.
Segment *frame(int x, int y, int width, int height) {
  Segment *s = new Segment();
  s->init(width, height);
  s->fillWhite();
  for (int i = 0; i < width; i++) s->getByte(i, 0) = s->getByte(i, height - 1) = 0;
  for (int j = 0; j < height; j++) s->getByte(0, j) = s->getByte(width - 1, j) = 0;
  s->getX() = x;
  s->getY() = y;
  return s;
}

// A copy of `s` with white margins, its ink left where it was on the page.
Segment *padded(const Segment &s, int left, int top, int right, int bottom) {
  Segment *out = new Segment();
  out->init(s.getWidth() + left + right, s.getHeight() + top + bottom);
  out->fillWhite();
  for (int j = 0; j < s.getHeight(); j++)
    for (int i = 0; i < s.getWidth(); i++) out->getByte(i + left, j + top) = s.getByte(i, j);
  out->getX() = s.getX() - left;
  out->getY() = s.getY() - top;
  return out;
}

std::vector<const Segment *> snapshot(const SegmentDeque &layer) {
  return std::vector<const Segment *>(layer.begin(), layer.end());
}

bool contains(const Segment &s, const Vec2d &p) {
  return p.x >= s.getX() && p.y >= s.getY() && p.x < s.getX() + s.getWidth() &&
         p.y < s.getY() + s.getHeight();
}

double nearest(const std::vector<Vec2d> &points, const Vec2d &p) {
  double best = 1e300;
  for (const Vec2d &q : points) best = std::min(best, Vec2d::distance(p, q));
  return best;
}

// A drawn page prepared as the recognizer prepares it: binarised at "BinarizationLvl", cut to
// the largest blob of the coarse segmentation, segmented with 8-connectivity and separated into
// the symbol and graphics layers. Without separation every segment is graphics, as on a page
// where no capital height can be estimated. The drawn ring centres are moved into the
// coordinates of the cut-out.
class DrawnPage {
 public:
  explicit DrawnPage(const std::string &name, bool separate = true) {
    const std::string base = std::string(VARLO_TEST_DATA_DIR) + "/rings/" + name;
    std::ifstream in(base + ".expected");
    std::string key;
    while (in >> key) {
      if (key == "center") {
        Vec2d c;
        in >> c.x >> c.y;
        centres.push_back(c);
      } else if (key == "atoms") {
        in >> atoms;
      } else if (key == "bonds") {
        in >> bonds;
      } else {
        int ignored;
        in >> ignored;
      }
    }

    Image page;
    ImageUtils::loadImageFromFile(page, base + ".png");
    RecognitionSettings &settings = getSettings();
    Binarizer(page, settings[keys::kBinarizationLvl].intValue).apply();
    ScopedSegments blobs;
    Segmentator::segmentate(page, blobs.list(), settings[keys::kSuperSegWndSize].intValue, 0);
    const Segment *largest = nullptr;
    for (const Segment *s : blobs.list())
      if (largest == nullptr ||
          s->getWidth() * s->getHeight() > largest->getWidth() * largest->getHeight())
        largest = s;
    working.copy(*largest);
    for (Vec2d &c : centres) {
      c.x -= largest->getX();
      c.y -= largest->getY();
    }

    Segmentator::segmentate(working, segments.list(), 3, 0);
    if (separate) {
      Separator separator(segments.list(), working);
      separator.firstSeparation(symbols.list(), graphics.list());
    } else {
      graphics.list().swap(segments.list());
    }
  }

  std::vector<Vec2d> centres;
  int atoms = -1, bonds = -1;
  Image working;
  ScopedSegments segments, symbols, graphics;
};

class RingsTest : public SessionTest {};

TEST(GraphicsDetectorRings, BorderCountTakesCornersTwice) {
  struct Case {
    std::vector<std::string> art;
    int count;
  };
  const Case cases[] = {
      {{"###", "###", "###"}, 12},
      {{"....", ".##.", "...."}, 0},
      {{"#"}, 4},
      // One row is both the top and the bottom row, and its ends are both side columns.
      {{"#..#"}, 6},
      {{"#.#.", "....", "...#"}, 5},
  };
  for (const Case &c : cases) {
    Image image;
    test::fromArt(image, c.art);
    EXPECT_EQ(GraphicsDetector::_countBorderBlackPoints(image), c.count) << c.art[0];
  }

  // The reference circle: 13 points on each side of its box, the corners empty.
  Segment reference;
  reference.init(100, 100);
  reference.fillWhite();
  ImageDrawUtils::putCircle(reference, 50, 50, 40, 0);
  reference.crop();
  EXPECT_EQ(reference.getWidth(), 81);
  EXPECT_EQ(GraphicsDetector::_countBorderBlackPoints(reference), 52);
}

TEST(GraphicsDetectorRings, NeedsSelectedSession) {
  // A fresh thread has no session selected.
  SegmentDeque layer;
  std::vector<Vec2d> centres;
  bool failed = false;
  std::thread worker([&] {
    try {
      GraphicsDetector::extractRingsCenters(layer, centres);
    } catch (const LogicException &) {
      failed = true;
    }
  });
  worker.join();
  EXPECT_TRUE(failed);
}

TEST_F(RingsTest, EmptyLayerAddsNoCentreAndKeepsEarlierOnes) {
  SegmentDeque layer;
  std::vector<Vec2d> centres{Vec2d(1, 2)};
  GraphicsDetector::extractRingsCenters(layer, centres);
  ASSERT_EQ(centres.size(), 1u);
  EXPECT_DOUBLE_EQ(centres[0].x, 1);
}

TEST_F(RingsTest, TakesCirclesInsideOtherLineWorkAndKeepsTheRestInOrder) {
  ScopedSegments layer;
  Segment *outer = frame(0, 0, 300, 110);
  Segment *first = circle(20, 20);
  // Round enough to be processed, square enough to be refused by its descriptors.
  Segment *roundedSquare = roundShape(110, 20, 30, 6, 1.5);
  Segment *second = circle(200, 20);
  layer.list() = {outer, first, roundedSquare, second};
  std::vector<Vec2d> centres{Vec2d(-1, -1)};

  GraphicsDetector::extractRingsCenters(layer.list(), centres);

  ASSERT_EQ(centres.size(), 3u);
  EXPECT_DOUBLE_EQ(centres[0].x, -1);  // appended to, never cleared
  EXPECT_NEAR(centres[1].x, 52, 1.5);
  EXPECT_NEAR(centres[1].y, 52, 1.5);
  EXPECT_NEAR(centres[2].x, 232, 1.5);
  EXPECT_NEAR(centres[2].y, 52, 1.5);
  EXPECT_EQ(snapshot(layer.list()), (std::vector<const Segment *>{outer, roundedSquare}));
}

TEST_F(RingsTest, OnlyBoxesWithinTwentyPercentOfSquareAreProcessed) {
  // White margins right or bottom change the box, not the ink: the processed copy is cropped.
  struct Case {
    int right, bottom;
    bool taken;
  };
  const Case cases[] = {{16, 0, false}, {11, 0, true}, {0, 22, false}, {0, 12, true}};
  for (const Case &c : cases) {
    std::unique_ptr<Segment> round(circle(20, 20));
    ScopedSegments layer;
    layer.list() = {frame(0, 0, 200, 110), padded(*round, 0, 0, c.right, c.bottom)};
    const double ratio = layer.list()[1]->getRatio();
    std::vector<Vec2d> centres;
    GraphicsDetector::extractRingsCenters(layer.list(), centres);
    EXPECT_EQ(centres.size(), c.taken ? 1u : 0u) << ratio;
    EXPECT_EQ(layer.list().size(), c.taken ? 1u : 2u) << ratio;
  }
}

TEST_F(RingsTest, DescriptorsMustBeCloseToTheIdealCircleButNotTooClose) {
  struct Case {
    const char *what;
    Segment *segment;
    bool taken;
  };
  const Case cases[] = {
      {"circle", circle(20, 20), true},
      // A hexagon matches the one-pixel ideal circle better than a drawn circle does.
      {"hexagon", hexagon(20, 20, 35, 1), false},
      // Small enough to carry no more ink on its box (80) than a circle may.
      {"square", frame(20, 20, 20, 20), false},
  };
  for (const Case &c : cases) {
    ScopedSegments layer;
    layer.list() = {frame(0, 0, 200, 130), c.segment};
    std::vector<Vec2d> centres;
    GraphicsDetector::extractRingsCenters(layer.list(), centres);
    EXPECT_EQ(centres.size(), c.taken ? 1u : 0u) << c.what;
    EXPECT_EQ(layer.list().size(), c.taken ? 1u : 2u) << c.what;
  }
}

TEST_F(RingsTest, InkOnTheBoxMustBeNearTheReferenceCount) {
  struct Case {
    const char *what;
    Segment *segment;
    bool taken;
  };
  std::unique_ptr<Segment> round(circle(20, 20));
  const Case cases[] = {
      {"circle", circle(20, 20), true},
      // The same ink with a white margin all round: nothing on the box (0, below 13).
      {"circle with margin", padded(*round, 1, 1, 1, 1), false},
      // Round in its descriptors, but its flat sides put 104 pixels on the box (above 91).
      {"rounded square", roundShape(20, 20, 40, 2.5, 1.5), false},
  };
  for (const Case &c : cases) {
    ScopedSegments layer;
    layer.list() = {frame(0, 0, 200, 130), c.segment};
    std::vector<Vec2d> centres;
    GraphicsDetector::extractRingsCenters(layer.list(), centres);
    EXPECT_EQ(centres.size(), c.taken ? 1u : 0u) << c.what;
    EXPECT_EQ(layer.list().size(), c.taken ? 1u : 2u) << c.what;
  }
}

TEST_F(RingsTest, CandidateWithoutOutlineIsSkipped) {
  // A lone ink pixel inside its box fades to paper in the blur: no outline can be traced.
  ScopedSegments layer;
  Segment *outer = frame(0, 0, 200, 110);
  Segment *dot = new Segment();
  test::makeSegment(*dot, std::vector<std::string>(5, "....."), 110, 40);
  dot->getByte(2, 2) = 0;
  layer.list() = {outer, dot, circle(20, 20)};
  std::vector<Vec2d> centres;
  GraphicsDetector::extractRingsCenters(layer.list(), centres);
  EXPECT_EQ(centres.size(), 1u);
  EXPECT_EQ(snapshot(layer.list()), (std::vector<const Segment *>{outer, dot}));
}

TEST_F(RingsTest, DrawnRingCirclesAreFoundAndRemovedAndTheirRingsStay) {
  for (const char *name : {"benzene_35_w2", "benzene_45_w3", "benzene_60_w4", "fused_pair_oh"}) {
    SCOPED_TRACE(name);
    DrawnPage page(name);
    const std::vector<const Segment *> before = snapshot(page.graphics.list());
    std::vector<Vec2d> found;
    GraphicsDetector::extractRingsCenters(page.graphics.list(), found);

    ASSERT_EQ(found.size(), page.centres.size());
    for (const Vec2d &c : page.centres) EXPECT_LT(nearest(found, c), kCentreTolerance);
    for (const Vec2d &c : found) EXPECT_LT(nearest(page.centres, c), kCentreTolerance);

    // Exactly the circles went; the rest kept their order, and each centre still lies inside
    // its ring.
    const std::vector<const Segment *> after = snapshot(page.graphics.list());
    EXPECT_EQ(after.size(), before.size() - found.size());
    std::vector<const Segment *> kept;
    std::copy_if(before.begin(), before.end(), std::back_inserter(kept), [&](const Segment *s) {
      return std::find(after.begin(), after.end(), s) != after.end();
    });
    EXPECT_EQ(kept, after);
    for (const Vec2d &c : found)
      EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                              [&](const Segment *s) { return contains(*s, c); }));
  }
}

TEST_F(RingsTest, RingBondsBecomeAromaticAroundTheFoundCentres) {
  struct Case {
    const char *name;
    int aromatic;
  };
  // The fused pair shares one bond between its rings; its bond to the OH stays single.
  const Case cases[] = {
      {"benzene_35_w2", 6}, {"benzene_45_w3", 6}, {"benzene_60_w4", 6}, {"fused_pair_oh", 11}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DrawnPage page(c.name);
    std::vector<Vec2d> found;
    GraphicsDetector::extractRingsCenters(page.graphics.list(), found);
    ASSERT_EQ(found.size(), page.centres.size());

    Molecule molecule;
    GraphExtractor::extract(page.graphics.list(), molecule.getSkeleton());
    molecule.aromatize(found);
    EXPECT_EQ(molecule.getVerticesCount(), page.atoms);
    EXPECT_EQ(molecule.getEdgesCount(), page.bonds);
    int aromatic = 0;
    for (const Skeleton::Edge &e : molecule.getEdges())
      if (molecule.getBondType(e) == AROMATIC) aromatic++;
    EXPECT_EQ(aromatic, c.aromatic);
  }
}

TEST_F(RingsTest, ShapesThatAreNoRingCirclesStay) {
  const char *names[] = {"square_in_ring", "ellipse_in_ring", "lone_circle",
                         "letter_o_beside_bonds"};
  for (const char *name : names)
    for (bool separate : {true, false}) {
      SCOPED_TRACE(std::string(name) + (separate ? " separated" : " all graphics"));
      DrawnPage page(name, separate);
      const std::vector<const Segment *> before = snapshot(page.graphics.list());
      std::vector<Vec2d> found;
      GraphicsDetector::extractRingsCenters(page.graphics.list(), found);
      EXPECT_TRUE(found.empty());
      EXPECT_EQ(snapshot(page.graphics.list()), before);
    }
}

TEST_F(RingsTest, RoundShapeIsTakenOnlyInsideOtherLineWork) {
  // The letter O passes for a circle in its descriptors and its box; only its place beside the
  // bonds, not inside them, keeps it.
  for (const char *name : {"lone_circle", "letter_o_beside_bonds"}) {
    SCOPED_TRACE(name);
    DrawnPage page(name, false);
    std::vector<Vec2d> found;
    GraphicsDetector::extractRingsCenters(page.graphics.list(), found);
    EXPECT_TRUE(found.empty());

    // The same shape with line work drawn around it is taken.
    const Segment *round = *std::min_element(
        page.graphics.list().begin(), page.graphics.list().end(),
        [](const Segment *a, const Segment *b) { return a->getWidth() < b->getWidth(); });
    const Vec2d centre = round->getCenter();
    page.graphics.list().push_back(
        frame(static_cast<int>(centre.x) - 60, static_cast<int>(centre.y) - 60, 120, 120));
    GraphicsDetector::extractRingsCenters(page.graphics.list(), found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_LT(Vec2d::distance(found[0], centre), kCentreTolerance);
  }
}

}  // namespace
}  // namespace varlo
