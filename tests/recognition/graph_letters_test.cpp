#include "recognition/graph_letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "segmentation/scoped_segments.h"
#include "support/drawn_page.h"
#include "support/glyph_sheet.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class GraphLettersTest : public SessionTest {};

// A chain of 60 px bonds with an N in its middle, drawn in `ink` on white, each bond stopping
// short of the letter as drawing programs draw it. The N is 20 px high, its box from (110, 60).
Image chainWithAnN(unsigned char ink) {
  Image page;
  page.init(260, 140);
  page.fillWhite();
  const test::GlyphSheet sheet(test::glyphSheetPath(0));
  const Segment &n = *sheet.glyph('N');
  const int height = 20, width = n.getWidth() * height / n.getHeight();
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (n.getByte(x * n.getWidth() / width, y * n.getHeight() / height) == kInk)
        page.getByte(110 + x, 60 + y) = kInk;
  test::inkLine(page, Vec2d(10, 100), Vec2d(60, 100), 1.5);
  test::inkLine(page, Vec2d(60, 100), Vec2d(107, 82), 1.5);
  test::inkLine(page, Vec2d(110 + width + 3, 57), Vec2d(175, 35), 1.5);
  test::inkLine(page, Vec2d(175, 35), Vec2d(235, 50), 1.5);
  for (int i = 0; i < page.getWidth() * page.getHeight(); i++)
    if (page[i] == kInk) page[i] = ink;
  return page;
}

// The N traced as bonds: its stems and diagonal a zigzag of short bonds, the chain's bonds
// ending at its lower left and upper right corners. `first` adds what comes before it.
struct TracedChain {
  Molecule molecule;
  Skeleton::Vertex before, after, lowerLeft, upperRight;
  explicit TracedChain(void (*first)(Molecule &) = nullptr) {
    molecule.setInitialAvgBondLength(60);
    if (first != nullptr) first(molecule);
    const Skeleton::Vertex a = molecule.addVertex(Vec2d(10, 100));
    before = molecule.addVertex(Vec2d(60, 100));
    after = molecule.addVertex(Vec2d(175, 35));
    const Skeleton::Vertex d = molecule.addVertex(Vec2d(235, 50));
    lowerLeft = molecule.addVertex(Vec2d(111, 79));
    const Skeleton::Vertex upperLeft = molecule.addVertex(Vec2d(111, 61));
    const Skeleton::Vertex lowerRight = molecule.addVertex(Vec2d(124, 79));
    upperRight = molecule.addVertex(Vec2d(124, 61));
    molecule.addBond(a, before, SINGLE);
    molecule.addBond(before, lowerLeft, SINGLE);
    molecule.addBond(lowerLeft, upperLeft, SINGLE);
    molecule.addBond(upperLeft, lowerRight, SINGLE);
    molecule.addBond(lowerRight, upperRight, SINGLE);
    molecule.addBond(upperRight, after, SINGLE);
    molecule.addBond(after, d, SINGLE);
  }
};

TEST_F(GraphLettersTest, AKnotIsReadAsTheLetterItTraced) {
  const Image page = chainWithAnN(110);
  TracedChain chain;
  ScopedSegments symbols;
  EXPECT_EQ(GraphLetters::read(page, chain.molecule, symbols.list()), 1);
  EXPECT_EQ(chain.molecule.getVerticesCount(), 5);
  ASSERT_EQ(chain.molecule.getMappedLabels().size(), 1u);
  const auto &mapped = *chain.molecule.getMappedLabels().begin();
  ASSERT_EQ(mapped.second->satom.atoms.size(), 1u);
  EXPECT_EQ(mapped.second->satom.atoms.front().labelFirst, 'N');
  EXPECT_EQ(chain.molecule.getDegree(mapped.first), 2);
  EXPECT_FALSE(chain.molecule.findEdge(mapped.first, chain.before).isNull());
  EXPECT_FALSE(chain.molecule.findEdge(mapped.first, chain.after).isNull());
  EXPECT_EQ(symbols.list().size(), 1u);
}

TEST_F(GraphLettersTest, AKnotTwoBondsLeaveAtOneCornerIsRead) {
  // A third bond leaves the N's lower left corner downwards, where the chain's bond arrives: the
  // corner of a ring's N that carries a substituent.
  Image page = chainWithAnN(110);
  test::inkLine(page, Vec2d(111, 84), Vec2d(111, 125), 1.5);
  for (int i = 0; i < page.getWidth() * page.getHeight(); i++)
    if (page[i] == kInk) page[i] = 110;
  TracedChain chain;
  const Skeleton::Vertex below = chain.molecule.addVertex(Vec2d(111, 125));
  chain.molecule.addBond(chain.lowerLeft, below, SINGLE);
  ScopedSegments symbols;
  EXPECT_EQ(GraphLetters::read(page, chain.molecule, symbols.list()), 1);
  ASSERT_EQ(chain.molecule.getMappedLabels().size(), 1u);
  const auto &mapped = *chain.molecule.getMappedLabels().begin();
  EXPECT_EQ(mapped.second->satom.atoms.front().labelFirst, 'N');
  EXPECT_EQ(chain.molecule.getDegree(mapped.first), 3);
  EXPECT_FALSE(chain.molecule.findEdge(mapped.first, below).isNull());
}

TEST_F(GraphLettersTest, AKnotFourBondsLeaveIsRead) {
  // Bonds leave the N's lower left corner downwards and its upper right corner upwards besides
  // the chain's: a letter with four bonds, as the S of a sulfonyl has.
  Image page = chainWithAnN(110);
  test::inkLine(page, Vec2d(111, 84), Vec2d(111, 125), 1.5);
  test::inkLine(page, Vec2d(124, 56), Vec2d(124, 12), 1.5);
  for (int i = 0; i < page.getWidth() * page.getHeight(); i++)
    if (page[i] == kInk) page[i] = 110;
  TracedChain chain;
  const Skeleton::Vertex below = chain.molecule.addVertex(Vec2d(111, 125));
  const Skeleton::Vertex above = chain.molecule.addVertex(Vec2d(124, 12));
  chain.molecule.addBond(chain.lowerLeft, below, SINGLE);
  chain.molecule.addBond(chain.upperRight, above, SINGLE);
  ScopedSegments symbols;
  EXPECT_EQ(GraphLetters::read(page, chain.molecule, symbols.list()), 1);
  ASSERT_EQ(chain.molecule.getMappedLabels().size(), 1u);
  const auto &mapped = *chain.molecule.getMappedLabels().begin();
  EXPECT_EQ(mapped.second->satom.atoms.front().labelFirst, 'N');
  EXPECT_EQ(chain.molecule.getDegree(mapped.first), 4);
}

TEST_F(GraphLettersTest, AKnotTracedShortOfItsLettersTopIsRead) {
  // Blur joined the N's stems to its diagonal below the top: the knot's upper corners lie a
  // fifth of the letter down, its box less than a quarter of a bond high.
  TracedChain chain;
  const Skeleton::Vertex upperLeft = chain.molecule.getOtherEnd(
      chain.molecule.getIncidentEdges(chain.lowerLeft).back(), chain.lowerLeft);
  for (const Skeleton::Vertex &v : {upperLeft, chain.upperRight}) {
    const Vec2d p = chain.molecule.getVertexPos(v);
    const Skeleton::Vertex moved = chain.molecule.addVertex(Vec2d(p.x, p.y + 4));
    for (const Skeleton::Edge &e : chain.molecule.getIncidentEdges(v))
      chain.molecule.addBond(moved, chain.molecule.getOtherEnd(e, v), SINGLE);
    chain.molecule.removeVertex(v);
  }
  ScopedSegments symbols;
  EXPECT_EQ(GraphLetters::read(chainWithAnN(110), chain.molecule, symbols.list()), 1);
  ASSERT_EQ(chain.molecule.getMappedLabels().size(), 1u);
  const auto &mapped = *chain.molecule.getMappedLabels().begin();
  EXPECT_EQ(mapped.second->satom.atoms.front().labelFirst, 'N');
  EXPECT_EQ(chain.molecule.getDegree(mapped.first), 2);
}

TEST_F(GraphLettersTest, AKnotTakingInTheEndOfItsBondIsReadInside) {
  // An O 20 px high at (110, 60) with a double bond running up into its foot, traced as a
  // small ring with the double bond's last bit: the knot's glyph, the O and the two lines
  // below it, reads as no letter, the O found inside it does, at the drawing's capital height.
  Image page;
  page.init(220, 200);
  page.fillWhite();
  const test::GlyphSheet sheet(test::glyphSheetPath(0));
  const Segment &o = *sheet.glyph('O');
  const int height = 20, width = o.getWidth() * height / o.getHeight();
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (o.getByte(x * o.getWidth() / width, y * o.getHeight() / height) == kInk)
        page.getByte(110 + x, 60 + y) = kInk;
  const double mid = 110 + width / 2.0;
  test::inkLine(page, Vec2d(mid - 4, 79), Vec2d(mid - 4, 140), 1.2);
  test::inkLine(page, Vec2d(mid + 4, 79), Vec2d(mid + 4, 140), 1.2);
  test::inkLine(page, Vec2d(mid, 140), Vec2d(mid - 55, 170), 1.5);
  test::inkLine(page, Vec2d(mid, 140), Vec2d(mid + 55, 170), 1.5);
  for (int i = 0; i < page.getWidth() * page.getHeight(); i++)
    if (page[i] == kInk) page[i] = 110;
  // The O as a ring of four vertices, its foot tied by a short bond to the double bond's end.
  struct Traced {
    Molecule m;
    Skeleton::Vertex below;
    explicit Traced(double mid, int width) {
      m.setInitialAvgBondLength(60);
      below = m.addVertex(Vec2d(mid, 140));
      m.addBond(below, m.addVertex(Vec2d(mid - 55, 170)), SINGLE);
      m.addBond(below, m.addVertex(Vec2d(mid + 55, 170)), SINGLE);
      const Skeleton::Vertex top = m.addVertex(Vec2d(mid, 61));
      const Skeleton::Vertex left = m.addVertex(Vec2d(111, 70));
      const Skeleton::Vertex right = m.addVertex(Vec2d(109 + width, 70));
      const Skeleton::Vertex foot = m.addVertex(Vec2d(mid, 79));
      const Skeleton::Vertex end = m.addVertex(Vec2d(mid, 92));
      m.addBond(top, left, SINGLE);
      m.addBond(top, right, SINGLE);
      m.addBond(left, foot, SINGLE);
      m.addBond(right, foot, SINGLE);
      m.addBond(foot, end, SINGLE);
      m.addBond(end, below, DOUBLE);
    }
  };
  {
    SCOPED_TRACE("no capital height: no second look");
    Traced traced(mid, width);
    ScopedSegments symbols;
    EXPECT_EQ(GraphLetters::read(page, traced.m, symbols.list()), 0);
  }
  Traced traced(mid, width);
  ScopedSegments symbols;
  EXPECT_EQ(GraphLetters::read(page, traced.m, symbols.list(), 20), 1);
  ASSERT_EQ(traced.m.getMappedLabels().size(), 1u);
  const auto &mapped = *traced.m.getMappedLabels().begin();
  EXPECT_EQ(mapped.second->satom.atoms.front().labelFirst, 'O');
  EXPECT_LE(mapped.second->rect.height, 24);
  EXPECT_FALSE(traced.m.findEdge(mapped.first, traced.below).isNull());
}

TEST_F(GraphLettersTest, AKnotNoBondLeavesIsAnAtomOfItsOwn) {
  // The chain's bonds stop short of the N on a crisp page: the zigzag is a piece by itself.
  TracedChain chain;
  chain.molecule.removeBond(chain.before, chain.lowerLeft);
  chain.molecule.removeBond(chain.upperRight, chain.after);
  ScopedSegments symbols;
  EXPECT_EQ(GraphLetters::read(chainWithAnN(0), chain.molecule, symbols.list()), 1);
  EXPECT_EQ(chain.molecule.getVerticesCount(), 5);
  ASSERT_EQ(chain.molecule.getMappedLabels().size(), 1u);
  const auto &mapped = *chain.molecule.getMappedLabels().begin();
  EXPECT_EQ(mapped.second->satom.atoms.front().labelFirst, 'N');
  EXPECT_EQ(chain.molecule.getDegree(mapped.first), 0);
}

TEST_F(GraphLettersTest, AKnotPassedOverLeavesTheNextOneItsVertices) {
  // Up and left of the N, a knot of two vertices, one with two bonds out (no letter), whose box
  // reaches the N's upper left corner: that corner stays the N's, and the N is read once.
  TracedChain chain([](Molecule &m) {
    const Skeleton::Vertex p = m.addVertex(Vec2d(90, 40)), q = m.addVertex(Vec2d(107, 58));
    m.addBond(p, q, SINGLE);
    m.addBond(p, m.addVertex(Vec2d(40, 20)), SINGLE);
    m.addBond(p, m.addVertex(Vec2d(60, 10)), SINGLE);
  });
  ScopedSegments symbols;
  EXPECT_EQ(GraphLetters::read(chainWithAnN(110), chain.molecule, symbols.list()), 1);
  ASSERT_EQ(chain.molecule.getMappedLabels().size(), 1u);
  EXPECT_EQ(chain.molecule.getMappedLabels().begin()->second->satom.atoms.front().labelFirst, 'N');
}

TEST_F(GraphLettersTest, ReadLabelsKeepTheirKnots) {
  // A label read over the knot already says what it is.
  TracedChain chain;
  chain.molecule.getLabels().emplace_back();
  chain.molecule.getLabels().back().rect = Rectangle(110, 60, 15, 20);
  ScopedSegments symbols;
  EXPECT_EQ(GraphLetters::read(chainWithAnN(110), chain.molecule, symbols.list()), 0);
  EXPECT_EQ(chain.molecule.getVerticesCount(), 8);
}

// A bond of 60 px from the left running into the stem of an F 22 px high at (110, 89), as blur
// joins them, and two more bonds before it; `withLetter` false ends the bond bare.
Image bondIntoAnF(bool withLetter) {
  Image page;
  page.init(200, 160);
  page.fillWhite();
  if (withLetter) {
    const test::GlyphSheet sheet(test::glyphSheetPath(0));
    const Segment &f = *sheet.glyph('F');
    const int height = 22, width = f.getWidth() * height / f.getHeight();
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        if (f.getByte(x * f.getWidth() / width, y * f.getHeight() / height) == kInk)
          page.getByte(110 + x, 89 + y) = kInk;
  }
  test::inkLine(page, Vec2d(10, 100), Vec2d(60, 100), 1.5);
  test::inkLine(page, Vec2d(60, 100), Vec2d(60, 40), 1.5);
  test::inkLine(page, Vec2d(60, 100), Vec2d(113, 100), 1.5);
  return page;
}

// The bonds of that page as tracing leaves them: the F's stem and bars the last bit of the bond,
// its end at (113, 100); `stubs` adds the bars traced as short bonds from the end.
struct TracedEnd {
  Molecule molecule;
  Skeleton::Vertex before, end;
  explicit TracedEnd(bool stubs) {
    molecule.setInitialAvgBondLength(55);
    const Skeleton::Vertex a = molecule.addVertex(Vec2d(10, 100));
    before = molecule.addVertex(Vec2d(60, 100));
    const Skeleton::Vertex up = molecule.addVertex(Vec2d(60, 40));
    end = molecule.addVertex(Vec2d(113, 100));
    molecule.addBond(a, before, SINGLE);
    molecule.addBond(before, up, SINGLE);
    molecule.addBond(before, end, SINGLE);
    if (stubs) {
      molecule.addBond(end, molecule.addVertex(Vec2d(113, 90)), SINGLE);
      molecule.addBond(end, molecule.addVertex(Vec2d(121, 100)), SINGLE);
    }
  }
};

TEST_F(GraphLettersTest, ALetterTracedAsTheEndOfItsBondIsRead) {
  for (bool stubs : {false, true}) {
    SCOPED_TRACE(stubs ? "the bars traced as stubs" : "a bare end");
    TracedEnd traced(stubs);
    ScopedSegments symbols;
    EXPECT_EQ(GraphLetters::readEnds(bondIntoAnF(true), 22, traced.molecule, symbols.list()), 1);
    EXPECT_EQ(traced.molecule.getVerticesCount(), 4);
    ASSERT_EQ(traced.molecule.getMappedLabels().size(), 1u);
    const auto &mapped = *traced.molecule.getMappedLabels().begin();
    ASSERT_EQ(mapped.second->satom.atoms.size(), 1u);
    EXPECT_EQ(mapped.second->satom.atoms.front().labelFirst, 'F');
    EXPECT_EQ(traced.molecule.getDegree(mapped.first), 1);
    EXPECT_FALSE(traced.molecule.findEdge(mapped.first, traced.before).isNull());
    // The atom stands in the letter, not at the traced end on its stem.
    EXPECT_GT(traced.molecule.getVertexPos(mapped.first).x, 113);
    EXPECT_EQ(symbols.list().size(), 1u);
  }
}

TEST_F(GraphLettersTest, ALetterWhoseStemGoesOnFromItsBondIsRead) {
  // A bond running up into the foot of an F's stem, 22 px high at (110, 40): the ink widens
  // only at the F's middle bar, halfway up the letter. Two more bonds below give the length.
  Image page;
  page.init(200, 160);
  page.fillWhite();
  const test::GlyphSheet sheet(test::glyphSheetPath(0));
  const Segment &f = *sheet.glyph('F');
  const int height = 22, width = f.getWidth() * height / f.getHeight();
  int stem = width;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (f.getByte(x * f.getWidth() / width, y * f.getHeight() / height) == kInk) {
        page.getByte(110 + x, 40 + y) = kInk;
        if (y == height - 1) stem = std::min(stem, x);
      }
  const double x = 111 + stem;
  test::inkLine(page, Vec2d(x, 120), Vec2d(x, 61), 1.5);
  test::inkLine(page, Vec2d(x, 120), Vec2d(x - 55, 150), 1.5);
  test::inkLine(page, Vec2d(x, 120), Vec2d(x + 55, 150), 1.5);
  for (int i = 0; i < page.getWidth() * page.getHeight(); i++)
    if (page[i] == kInk) page[i] = 110;
  Molecule m;
  m.setInitialAvgBondLength(60);
  const Skeleton::Vertex below = m.addVertex(Vec2d(x, 120));
  m.addBond(below, m.addVertex(Vec2d(x - 55, 150)), SINGLE);
  m.addBond(below, m.addVertex(Vec2d(x + 55, 150)), SINGLE);
  m.addBond(below, m.addVertex(Vec2d(x, 41)), SINGLE);
  ScopedSegments symbols;
  EXPECT_EQ(GraphLetters::readEnds(page, 22, m, symbols.list()), 1);
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  const auto &mapped = *m.getMappedLabels().begin();
  EXPECT_EQ(mapped.second->satom.atoms.front().labelFirst, 'F');
  EXPECT_FALSE(m.findEdge(mapped.first, below).isNull());
  EXPECT_EQ(m.getVerticesCount(), 4);
}

TEST_F(GraphLettersTest, BondEndsWithoutALetterStayAsTheyAre) {
  {
    SCOPED_TRACE("a bare bond end: its ink is no wider than the bond");
    TracedEnd traced(false);
    ScopedSegments symbols;
    EXPECT_EQ(GraphLetters::readEnds(bondIntoAnF(false), 22, traced.molecule, symbols.list()), 0);
    EXPECT_EQ(traced.molecule.getVerticesCount(), 4);
  }
  {
    SCOPED_TRACE("a label read beside the end already says what it is");
    TracedEnd traced(false);
    traced.molecule.getLabels().emplace_back();
    traced.molecule.getLabels().back().rect = Rectangle(130, 89, 12, 22);
    ScopedSegments symbols;
    EXPECT_EQ(GraphLetters::readEnds(bondIntoAnF(true), 22, traced.molecule, symbols.list()), 0);
  }
  {
    SCOPED_TRACE("no capital height");
    TracedEnd traced(false);
    ScopedSegments symbols;
    EXPECT_EQ(GraphLetters::readEnds(bondIntoAnF(true), 0, traced.molecule, symbols.list()), 0);
  }
}

}  // namespace
}  // namespace varlo
