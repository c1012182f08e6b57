/*
 * Checks that a vertex carrying more bond orders than carbon takes becomes a labelled atom when
 * the grey page shows a fitting letter there, and that the molecule is otherwise left alone. The
 * same drawing is built twice: page() paints the letter and four bonds, and Centre builds the
 * molecule as traced without that letter. Their coordinates must agree, because read() gets both
 * together with the cap height. The tests then compare its return value, the molecule it changed
 * and the segment list it was given.
 */
#include "recognition/overvalent_vertices.h"

#include <gtest/gtest.h>

#include "segmentation/scoped_segments.h"
#include "support/drawn_page.h"
#include "support/glyph_sheet.h"
#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class OvervalentVerticesTest : public SessionTest {};

constexpr int kCapHeight = 20;

// A grey page with the letter `c` 20 px high centred on (100, 100) in ink of level 90 (none
// for 0), and four bonds of 60 px stopping short of it, to the left, right, top and bottom.
Image page(char c) {
  Image p;
  p.init(200, 200);
  p.fillWhite();
  if (c != 0) {
    const test::GlyphSheet sheet(test::glyphSheetPath(0));
    const Segment &g = *sheet.glyph(c);
    const int width = g.getWidth() * kCapHeight / g.getHeight();
    for (int y = 0; y < kCapHeight; y++)
      for (int x = 0; x < width; x++)
        if (g.getByte(x * g.getWidth() / width, y * g.getHeight() / kCapHeight) == kInk)
          p.getByte(100 - width / 2 + x, 90 + y) = kInk;
  }
  test::inkLine(p, Vec2d(40, 100), Vec2d(86, 100), 1.5);
  test::inkLine(p, Vec2d(114, 100), Vec2d(160, 100), 1.5);
  test::inkLine(p, Vec2d(100, 40), Vec2d(100, 86), 1.5);
  test::inkLine(p, Vec2d(100, 114), Vec2d(100, 160), 1.5);
  // Glyph and lines are both drawn in kInk first and turned grey together here, so letter and
  // bonds end up at the same level.
  for (int i = 0; i < p.getWidth() * p.getHeight(); i++)
    if (p[i] == kInk) p[i] = 90;
  return p;
}

struct Centre {
  Molecule molecule;
  Skeleton::Vertex left, right, top, bottom;
  // The centre traced as one vertex at (100, 100), or as two tied by a 6 px bond when `split`;
  // the bonds up and down are of `vertical` type, to O labels.
  Centre(BondType vertical, bool split) {
    molecule.setInitialAvgBondLength(60);
    left = molecule.addVertex(Vec2d(40, 100));
    right = molecule.addVertex(Vec2d(160, 100));
    top = molecule.addVertex(Vec2d(100, 40));
    bottom = molecule.addVertex(Vec2d(100, 160));
    // When split, the left and top bonds go to one half and the right and bottom bonds to the
    // other. With DOUBLE verticals each half then has 1 + 1 + 2 = 4 bond orders, as a carbon may,
    // and only the pair taken together shows the six.
    const Skeleton::Vertex a = molecule.addVertex(Vec2d(split ? 97 : 100, 100));
    const Skeleton::Vertex b = split ? molecule.addVertex(Vec2d(103, 100)) : a;
    if (split) molecule.addBond(a, b, SINGLE);
    molecule.addBond(left, a, SINGLE);
    molecule.addBond(b, right, SINGLE);
    molecule.addBond(a, top, vertical);
    molecule.addBond(b, bottom, vertical);
    for (const Skeleton::Vertex &o : {top, bottom}) {
      molecule.getLabels().emplace_back();
      molecule.getLabels().back().satom.atoms = {test::atom('O')};
      const Vec2d q = molecule.getVertexPos(o);
      molecule.getLabels().back().rect =
          Rectangle(static_cast<int>(q.x) - 6, static_cast<int>(q.y) - 7, 12, 14);
      // The map keeps a pointer into the label list while the next turn appends to it, so the list
      // must not move its elements as it grows.
      molecule.getMappedLabels()[o] = &molecule.getLabels().back();
    }
  }
};

TEST_F(OvervalentVerticesTest, TheLetterOfAnAtomOfSixBondOrdersIsRead) {
  for (bool split : {false, true}) {
    Centre c(DOUBLE, split);
    ScopedSegments symbols;
    EXPECT_EQ(OvervalentVertices::read(page('S'), kCapHeight, c.molecule, symbols.list()), 1)
        << split;
    // The split centre starts with six vertices, so five means its two halves were merged. The
    // unsplit one has five from the start.
    EXPECT_EQ(c.molecule.getVerticesCount(), 5) << split;
    ASSERT_EQ(c.molecule.getMappedLabels().size(), 3u) << split;
    for (const auto &mapped : c.molecule.getMappedLabels()) {
      if (symbolOf(mapped.second->satom.atoms.front()) != "S") continue;
      EXPECT_EQ(c.molecule.getDegree(mapped.first), 4) << split;
      EXPECT_EQ(c.molecule.getBondType(c.molecule.findEdge(mapped.first, c.top)), DOUBLE);
      EXPECT_FALSE(c.molecule.findEdge(mapped.first, c.left).isNull());
    }
    EXPECT_EQ(symbols.list().size(), 1u) << split;
  }
}

TEST_F(OvervalentVerticesTest, CarbonsAndOtherLettersStayAsRead) {
  struct Case {
    const char *name;
    char letter;
    BondType vertical;
  };
  const Case cases[] = {
      {"a carbon of four bond orders", 'S', SINGLE},
      {"no letter at the vertex", 0, DOUBLE},
      {"a letter that takes no six bonds", 'N', DOUBLE},
  };
  // Each case lacks one condition for a reading: six bond orders, ink at the vertex, or a letter
  // that fits them.
  for (const Case &k : cases) {
    Centre c(k.vertical, false);
    ScopedSegments symbols;
    EXPECT_EQ(OvervalentVertices::read(page(k.letter), kCapHeight, c.molecule, symbols.list()), 0)
        << k.name;
    EXPECT_EQ(c.molecule.getMappedLabels().size(), 2u) << k.name;
    EXPECT_EQ(c.molecule.getVerticesCount(), 5) << k.name;
  }
}

}  // namespace
}  // namespace varlo
