#include "recognition/pale_bridges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "support/drawn_page.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class PaleBridgesTest : public SessionTest {};

// A chain A (20, 60) - B (60, 60) - C (100, 40) - D (140, 60) drawn at `lineLevel`, and a label
// no bond reached, its box 14 px high and `boxWidth` px wide with its middle 40 px below and
// 10 px right of the chain's atom `from` (0 for A, 1 for B). Between that atom and the box's
// upper edge, `shift` px right of its middle, runs a band at `bandLevel`, widening from 2 px at the
// atom to 8 px at the box, as a blurred scan leaves a hashed wedge. With `stub` no label but a
// loose atom stands at the box's middle, and the centre is bonded already, as a wedge, to an atom
// 12 px short of it: a piece of the hashes read apart.
struct Case {
  const char *name;
  unsigned char lineLevel, bandLevel;
  int from;
  int boxWidth;
  double shift;
  bool stub, bonded;
};

// A band at `level` from `atom` to `top`, widening from 2 px to 8 px.
void drawBand(Image &page, const Vec2d &atom, const Vec2d &top, unsigned char level) {
  const double length = Vec2d::distance(atom, top);
  for (int y = 0; y < page.getHeight(); y++)
    for (int x = 0; x < page.getWidth(); x++) {
      const double t =
          ((x - atom.x) * (top.x - atom.x) + (y - atom.y) * (top.y - atom.y)) / (length * length);
      if (t < 0 || t > 1) continue;
      const double across =
          std::fabs((x - atom.x) * (top.y - atom.y) - (y - atom.y) * (top.x - atom.x)) / length;
      if (across <= 1 + 3 * t && page.getByte(x, y) == 255) page.getByte(x, y) = level;
    }
}

const Vec2d kChain[] = {{20, 60}, {60, 60}, {100, 40}, {140, 60}};

void run(const Case &c) {
  SCOPED_TRACE(c.name);
  Image page(200, 140);
  page.fillWhite();
  const Vec2d *chain = kChain;
  for (int k = 0; k < 3; k++) test::greyLine(page, chain[k], chain[k + 1], 1.5, c.lineLevel);
  const Vec2d atom = chain[c.from], middle(atom.x + 10, atom.y + 40);
  drawBand(page, atom, Vec2d(middle.x + c.shift, middle.y - 7), c.bandLevel);

  Molecule m;
  Skeleton::Vertex v[4];
  for (int k = 0; k < 4; k++) v[k] = m.addVertex(chain[k]);
  for (int k = 0; k < 3; k++) m.addBond(v[k], v[k + 1], SINGLE);
  if (c.stub) {
    const Skeleton::Vertex loose = m.addVertex(middle);
    const double share = 1 - 12 / Vec2d::distance(atom, middle);
    m.addBond(v[c.from],
              m.addVertex(Vec2d(atom.x + (middle.x - atom.x) * share,
                                atom.y + (middle.y - atom.y) * share)),
              SINGLE_DOWN);
    EXPECT_EQ(PaleBridges::restore(page, m), c.bonded ? 1 : 0);
    EXPECT_EQ(m.getDegree(loose), c.bonded ? 1 : 0);
    return;
  }
  m.getLabels().emplace_back();
  Label &label = m.getLabels().back();
  label.rect = Rectangle(static_cast<int>(middle.x) - c.boxWidth / 2,
                         static_cast<int>(middle.y) - 7, c.boxWidth, 14);

  EXPECT_EQ(PaleBridges::restore(page, m), c.bonded ? 1 : 0);
  if (!c.bonded) {
    EXPECT_EQ(m.getEdgesCount(), 3);
    return;
  }
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  const Skeleton::Vertex labelled = m.getMappedLabels().begin()->first;
  EXPECT_EQ(m.getMappedLabels().begin()->second, &label);
  const Skeleton::Edge wedge = m.findEdge(v[c.from], labelled);
  ASSERT_FALSE(wedge.isNull());
  EXPECT_EQ(m.getBondType(wedge), SINGLE_DOWN);
  // Drawn from the stereo centre.
  EXPECT_EQ(m.getBondBegin(wedge), v[c.from]);
}

TEST_F(PaleBridgesTest, APaleBandFromAnAtomToALabelIsAHashedWedge) {
  const Case cases[] = {
      {"a pale band from a centre to a label", 100, 200, 1, 14, 0, false, true},
      // The wedge ends at the label's first letter (the O of an OH), not at its middle.
      {"a band to a label's first letter", 100, 200, 1, 28, -9, false, true},
      // The way to the box's middle runs far off the band: it is read to the box's rim.
      {"a band to a long label's first letter", 100, 200, 1, 40, -16, false, true},
      {"no band", 100, 255, 1, 14, 0, false, false},
      // As dark as the lines, it would have been kept and traced: no smear of hash strokes.
      {"a band as dark as a line", 100, 110, 1, 14, 0, false, false},
      // On a sharp page hash strokes stay apart and are found as strokes.
      {"a sharp page", 0, 200, 1, 14, 0, false, false},
      // A loose end is no stereo centre: it lies beside a letter's blurred rim.
      {"a band from a loose end", 100, 200, 0, 14, 0, false, false},
      // The band is the wedge read already; its wide end no second bond.
      {"a band along a wedge read", 100, 200, 1, 14, 0, true, false},
  };
  for (const Case &c : cases) run(c);
}

// The NH between two stereo centres: pale bands from B and D of the chain, drawn on to E
// (180, 40), to one label below them, which no bond reached.
TEST_F(PaleBridgesTest, ALabelIsTheWideEndOfTwoPaleBands) {
  Image page(200, 140);
  page.fillWhite();
  const Vec2d e(180, 40);
  for (int k = 0; k < 3; k++) test::greyLine(page, kChain[k], kChain[k + 1], 1.5, 100);
  test::greyLine(page, kChain[3], e, 1.5, 100);
  drawBand(page, kChain[1], Vec2d(93, 93), 200);
  drawBand(page, kChain[3], Vec2d(107, 93), 200);
  Molecule m;
  Skeleton::Vertex v[4];
  for (int k = 0; k < 4; k++) v[k] = m.addVertex(kChain[k]);
  for (int k = 0; k < 3; k++) m.addBond(v[k], v[k + 1], SINGLE);
  m.addBond(v[3], m.addVertex(e), SINGLE);
  m.getLabels().emplace_back();
  m.getLabels().back().rect = Rectangle(93, 93, 14, 14);

  EXPECT_EQ(PaleBridges::restore(page, m), 2);
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  const Skeleton::Vertex labelled = m.getMappedLabels().begin()->first;
  for (int k : {1, 3}) {
    const Skeleton::Edge wedge = m.findEdge(v[k], labelled);
    ASSERT_FALSE(wedge.isNull()) << k;
    EXPECT_EQ(m.getBondType(wedge), SINGLE_DOWN);
    EXPECT_EQ(m.getBondBegin(wedge), v[k]);
  }
}

// A third bond of the centre B leaves it 60 degrees off a pale band to a label below, its line's
// blurred rim beside the band's narrow end: the rim of the centre's own bond, no grey of a
// shaded page, and the band is read.
TEST_F(PaleBridgesTest, TheRimOfTheCentresOwnBondBesideABandIsNoShade) {
  Image page(200, 140);
  page.fillWhite();
  const Vec2d b = kChain[1], top(70, 93);
  const double along = std::atan2(top.y - b.y, top.x - b.x) + std::acos(-1.0) / 3;
  const Vec2d f(b.x + 40 * std::cos(along), b.y + 40 * std::sin(along));
  test::greyLine(page, b, f, 5, 220);
  test::greyLine(page, b, f, 1.5, 100);
  for (int k = 0; k < 3; k++) test::greyLine(page, kChain[k], kChain[k + 1], 1.5, 100);
  drawBand(page, b, top, 200);
  Molecule m;
  Skeleton::Vertex v[4];
  for (int k = 0; k < 4; k++) v[k] = m.addVertex(kChain[k]);
  for (int k = 0; k < 3; k++) m.addBond(v[k], v[k + 1], SINGLE);
  m.addBond(v[1], m.addVertex(f), SINGLE);
  m.getLabels().emplace_back();
  m.getLabels().back().rect = Rectangle(63, 93, 14, 14);

  EXPECT_EQ(PaleBridges::restore(page, m), 1);
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  const Skeleton::Edge wedge = m.findEdge(v[1], m.getMappedLabels().begin()->first);
  ASSERT_FALSE(wedge.isNull());
  EXPECT_EQ(m.getBondType(wedge), SINGLE_DOWN);
}

// A line from (20, 60) to (180, 60) and a blob 8 px square at (56, 20) above it, the gap
// between them filled with a band at `bandLevel` (paper: 255), fading to `fadeLevel` over its
// last third towards the line. Returns whether the blob is linked to the line.
bool blobLinked(unsigned char bandLevel, unsigned char fadeLevel) {
  Image grey(200, 100);
  grey.fillWhite();
  test::inkLine(grey, Vec2d(20, 60), Vec2d(180, 60), 1.5);
  for (int y = 20; y < 28; y++)
    for (int x = 56; x < 64; x++) grey.getByte(x, y) = kInk;
  for (int y = 28; y < 59; y++)
    for (int x = 58; x < 62; x++) grey.getByte(x, y) = y < 48 ? bandLevel : fadeLevel;
  Image binary;
  binary.copy(grey);
  for (int i = 0; i < binary.getWidth() * binary.getHeight(); i++)
    if (binary[i] != kInk) binary[i] = kPaper;
  ScopedSegments segments;
  Segmentator::segmentate(binary, segments.list(), 3, kInk);
  const Segment *line = nullptr, *blob = nullptr;
  for (const Segment *s : segments.list()) (s->getWidth() > 20 ? line : blob) = s;
  if (line == nullptr || blob == nullptr) throw std::runtime_error("no line or blob");
  const std::vector<const Segment *> linked =
      PaleBridges::linkedPieces(grey, segments.list(), {line});
  return linked.size() == 1 && linked.front() == blob;
}

TEST_F(PaleBridgesTest, APieceAPaleBandLinksToTheDrawingJoinsIt) {
  EXPECT_TRUE(blobLinked(200, 200));
  // The smear of a hashed wedge fades towards its narrow end, at the drawing.
  EXPECT_TRUE(blobLinked(200, 252));
  EXPECT_FALSE(blobLinked(255, 255));
  EXPECT_FALSE(blobLinked(252, 200));
}

}  // namespace
}  // namespace varlo
