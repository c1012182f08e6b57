#include "recognition/nitrogen_wedges.h"

#include <gtest/gtest.h>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class NitrogenWedgesTest : public SessionTest {};

// A ring N at (100, 100) read as `read` from `glyphs` symbols, with two more plain bonds, and a
// wedge read as running from it to a carbon at (140, 80) that has `carbonBonds` more bonds, the
// first of type `carbonBond`. Returns whether the wedge runs from the carbon afterwards.
bool turned(Atom read, int glyphs = 1, int carbonBonds = 2, BondType carbonBond = SINGLE,
            bool fromCarbon = false) {
  Molecule m;
  m.setInitialAvgBondLength(40);
  const Skeleton::Vertex n = m.addVertex(Vec2d(100, 100));
  const Skeleton::Vertex c = m.addVertex(Vec2d(140, 80));
  m.addBond(n, m.addVertex(Vec2d(80, 70)), SINGLE);
  m.addBond(n, m.addVertex(Vec2d(80, 130)), SINGLE);
  if (fromCarbon)
    m.addBond(c, n, SINGLE_UP);
  else
    m.addBond(n, c, SINGLE_UP);
  for (int k = 0; k < carbonBonds; k++)
    m.addBond(c, m.addVertex(Vec2d(170, 60 + 40 * k)), k == 0 ? carbonBond : SINGLE);
  Segment glyph;
  m.getLabels().emplace_back();
  m.getLabels().back().satom.atoms.push_back(read);
  m.getLabels().back().symbols.assign(static_cast<size_t>(glyphs), &glyph);
  m.getMappedLabels()[n] = &m.getLabels().back();
  NitrogenWedges::turn(m);
  const Skeleton::Edge wedge = m.findEdge(n, c);
  EXPECT_EQ(m.getBondType(wedge), SINGLE_UP);
  return m.getBondBegin(wedge) == c;
}

TEST_F(NitrogenWedgesTest, AWedgeReadFromAnInvertingNitrogenRunsFromTheCarbon) {
  EXPECT_TRUE(turned(test::atom('N')));
  EXPECT_TRUE(turned(test::atom('N'), 1, 3));
  // Already from the carbon: it stays so.
  EXPECT_TRUE(turned(test::atom('N'), 1, 2, SINGLE, true));
}

TEST_F(NitrogenWedgesTest, LeavesWedgesFromAtomsThatCanBeCentres) {
  struct Case {
    const char *name;
    Atom read;
    int glyphs, carbonBonds;
    BondType carbonBond;
  };
  const Case cases[] = {
      {"an N+", test::atom('N', 0, 1), 1, 2, SINGLE},
      {"an S", test::atom('S'), 1, 2, SINGLE},
      {"an NH label", test::atom('N'), 2, 2, SINGLE},
      {"a carbon with a double bond", test::atom('N'), 1, 2, DOUBLE},
      {"a carbon of two bonds", test::atom('N'), 1, 1, SINGLE},
  };
  for (const Case &c : cases)
    EXPECT_FALSE(turned(c.read, c.glyphs, c.carbonBonds, c.carbonBond)) << c.name;
}

}  // namespace
}  // namespace varlo
