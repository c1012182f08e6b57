#include "recognition/glued_tails.h"

#include <gtest/gtest.h>

#include <memory>

#include "segmentation/scoped_segments.h"
#include "support/drawn_page.h"
#include "support/glyph_sheet.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class GluedTailsTest : public SessionTest {};

constexpr int kCap = 20;

// A symbol of the given size at (100, 50): an N of the capital height at (nx, ny) in it, and a
// line from `from` to `to` (in the symbol's pixels) glued to it.
std::unique_ptr<Segment> gluedN(int width, int height, int nx, int ny, const Vec2d &from,
                                const Vec2d &to) {
  auto s = std::make_unique<Segment>();
  s->init(width, height);
  s->fillWhite();
  const test::GlyphSheet sheet(test::glyphSheetPath(0));
  const Segment &n = *sheet.glyph('N');
  const int w = n.getWidth() * kCap / n.getHeight();
  for (int y = 0; y < kCap; y++)
    for (int x = 0; x < w; x++)
      if (n.getByte(x * n.getWidth() / w, y * n.getHeight() / kCap) == kInk)
        s->getByte(nx + x, ny + y) = kInk;
  test::inkLine(*s, from, to, 1.5);
  s->getX() = 100;
  s->getY() = 50;
  return s;
}

// A ring's corner at the left of the label's atom, the bonds 40 px long, and the label made of
// one symbol `s`, read as `read`, mapped to the atom at its letter's middle.
struct Drawing {
  Molecule molecule;
  Skeleton::Vertex atom;
  Drawing(Segment *s, char read) {
    atom = molecule.addVertex(Vec2d(107, 60));
    const Skeleton::Vertex a = molecule.addVertex(Vec2d(70, 75));
    const Skeleton::Vertex b = molecule.addVertex(Vec2d(70, 35));
    const Skeleton::Vertex c = molecule.addVertex(Vec2d(35, 55));
    molecule.addBond(atom, a, SINGLE);
    molecule.addBond(atom, b, SINGLE);
    molecule.addBond(a, c, SINGLE);
    molecule.addBond(b, c, SINGLE);
    molecule.getLabels().emplace_back();
    Label &label = molecule.getLabels().back();
    label.symbols.push_back(s);
    label.rect = s->getRectangle();
    label.satom.atoms.emplace_back();
    label.satom.atoms.back().labelFirst = read;
    molecule.getMappedLabels()[atom] = &label;
  }
  const Label &label() const { return molecule.getLabels().front(); }
};

TEST_F(GluedTailsTest, TheLetterIsFoundAgainAndALongTailIsItsBond) {
  // An N-CH3 whose methyl line blur glued to the N, 40 px to the right.
  ScopedSegments symbols;
  symbols.list().push_back(gluedN(56, 24, 0, 0, Vec2d(14, 4), Vec2d(54, 20)).release());
  Drawing d(symbols.list().front(), 'S');
  EXPECT_EQ(GluedTails::read(kCap, d.molecule, symbols.list()), 1);
  ASSERT_EQ(d.label().satom.atoms.size(), 1u);
  EXPECT_EQ(d.label().satom.atoms.front().labelFirst, 'N');
  EXPECT_LE(d.label().rect.width, kCap);
  EXPECT_EQ(d.label().rect.height, kCap);
  EXPECT_EQ(d.molecule.getDegree(d.atom), 3);
  EXPECT_EQ(d.molecule.getVerticesCount(), 5);
  bool methyl = false;
  for (const Skeleton::Edge &e : d.molecule.getIncidentEdges(d.atom)) {
    const Vec2d p = d.molecule.getVertexPos(d.molecule.getOtherEnd(e, d.atom));
    methyl = methyl || (p.x > 150 && p.y > 65);
  }
  EXPECT_TRUE(methyl);
  EXPECT_EQ(symbols.list().size(), 2u);
}

TEST_F(GluedTailsTest, AShortTailLeadsOnlyToTheLabelItReaches) {
  // A 10 px line glued below the N, its end short of anything: the stub of a bond traced on.
  {
    ScopedSegments symbols;
    symbols.list().push_back(gluedN(20, 32, 2, 0, Vec2d(8, 18), Vec2d(8, 31)).release());
    Drawing d(symbols.list().front(), 'W');
    EXPECT_EQ(GluedTails::read(kCap, d.molecule, symbols.list()), 1);
    EXPECT_EQ(d.label().satom.atoms.front().labelFirst, 'N');
    EXPECT_EQ(d.molecule.getDegree(d.atom), 2);
    EXPECT_EQ(d.molecule.getVerticesCount(), 4);
  }
  // The same line to the right ending at the box of another label: the bond between the two.
  {
    ScopedSegments symbols;
    symbols.list().push_back(gluedN(34, 24, 0, 0, Vec2d(14, 10), Vec2d(33, 10)).release());
    Drawing d(symbols.list().front(), 'S');
    const Skeleton::Vertex other = d.molecule.addVertex(Vec2d(145, 60));
    d.molecule.getLabels().emplace_back();
    Label &label = d.molecule.getLabels().back();
    label.rect = Rectangle(135, 50, 17, 20);
    label.satom.atoms.emplace_back();
    label.satom.atoms.back().labelFirst = 'N';
    d.molecule.getMappedLabels()[other] = &label;
    EXPECT_EQ(GluedTails::read(kCap, d.molecule, symbols.list()), 1);
    EXPECT_FALSE(d.molecule.findEdge(d.atom, other).isNull());
  }
}

TEST_F(GluedTailsTest, SymbolsOfALettersSizeOrFarLargerStayAsTheyAre) {
  // An N alone, one with a line too short to make it larger than a letter, and one with a line
  // longer than any bond: no letter and bond glued together.
  ScopedSegments symbols;
  symbols.list().push_back(gluedN(20, 20, 0, 0, Vec2d(2, 2), Vec2d(2, 2)).release());
  symbols.list().push_back(gluedN(24, 20, 0, 0, Vec2d(14, 4), Vec2d(22, 6)).release());
  symbols.list().push_back(gluedN(100, 24, 0, 0, Vec2d(14, 4), Vec2d(98, 20)).release());
  for (size_t k = 0; k < 3; k++) {
    Drawing d(symbols.list()[k], 'S');
    EXPECT_EQ(GluedTails::read(kCap, d.molecule, symbols.list()), 0);
    EXPECT_EQ(d.label().satom.atoms.front().labelFirst, 'S');
    EXPECT_EQ(d.molecule.getVerticesCount(), 4);
  }
}

}  // namespace
}  // namespace varlo
