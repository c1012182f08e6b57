/*
 * Checks that two bonds running from a short stub to one neighbour are merged into a single bond
 * of their summed order, and that near misses are left alone. Each case builds a small molecule,
 * passes it to the join, which edits it in place, and then compares the returned count and the
 * remaining bonds.
 */
#include "recognition/split_line_ends.h"

#include <gtest/gtest.h>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class SplitLineEndsTest : public SessionTest {};

// A wedge's atom at (100, 100) with a bond of `kept` type to an N at (140, 100); a second vertex
// `stub` pixels below it, bonded to it, with a bond of `split` type to the N, or to a carbon of
// its own beside the N when `apart`.
struct Drawing {
  Molecule m;
  // The N's label stores this member's address, so a Drawing must stay where it was built.
  Segment glyph;
  Skeleton::Vertex atom, second, n;

  Drawing(BondType kept, BondType split, double stub, bool apart = false, bool labelled = false) {
    m.setInitialAvgBondLength(40);
    atom = m.addVertex(Vec2d(100, 100));
    m.addBond(m.addVertex(Vec2d(60, 100)), atom, SINGLE_DOWN);
    n = m.addVertex(Vec2d(140, 100));
    m.addBond(atom, n, kept);
    second = m.addVertex(Vec2d(100, 100 + stub));
    m.addBond(atom, second, SINGLE);
    m.addBond(second, apart ? m.addVertex(Vec2d(140, 130)) : n, split);
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms.push_back(test::atom('N'));
    m.getLabels().back().symbols.push_back(&glyph);
    m.getMappedLabels()[n] = &m.getLabels().back();
    if (labelled) {
      // The map already holds the first label's address, so growing the list must not move its
      // elements.
      m.getLabels().emplace_back();
      m.getLabels().back().satom.atoms.push_back(test::atom('O'));
      m.getMappedLabels()[second] = &m.getLabels().back();
    }
  }
};

TEST_F(SplitLineEndsTest, LinesToOneNeighbourBegunAStubApartAreOneBond) {
  struct Case {
    BondType kept, split, joined;
  };
  // Orders add up: 2 + 1 gives a triple, 1 + 1 a double.
  const Case cases[] = {
      {DOUBLE, SINGLE, TRIPLE}, {SINGLE, DOUBLE, TRIPLE}, {SINGLE, SINGLE, DOUBLE}};
  for (const Case &c : cases) {
    Drawing d(c.kept, c.split, 4);
    EXPECT_EQ(SplitLineEnds::join(d.m), 1);
    // Either end of the stub may survive the merge, but not both.
    const Skeleton::Vertex kept = d.m.containsVertex(d.atom) ? d.atom : d.second;
    EXPECT_FALSE(d.m.containsVertex(kept == d.atom ? d.second : d.atom));
    const Skeleton::Edge bond = d.m.findEdge(kept, d.n);
    ASSERT_FALSE(bond.isNull());
    EXPECT_EQ(d.m.getBondType(bond), c.joined);
    // Four bonds are drawn: wedge, kept, stub and split. The stub goes and two become one, leaving
    // 2.
    EXPECT_EQ(d.m.getEdgesCount(), 2);
  }
}

TEST_F(SplitLineEndsTest, LeavesBondsThatAreNoLinesOfOne) {
  struct Case {
    const char *name;
    BondType kept, split;
    double stub;
    bool apart, labelled;
  };
  // Each row breaks one condition; 13 px is about a third of 40, and 2 + 2 exceeds a triple.
  const Case cases[] = {
      {"a bond of a third of the length", DOUBLE, SINGLE, 13, false, false},
      {"a line to another atom", DOUBLE, SINGLE, 4, true, false},
      {"a labelled end", DOUBLE, SINGLE, 4, false, true},
      {"more than a triple bond", DOUBLE, DOUBLE, 4, false, false},
  };
  for (const Case &c : cases) {
    Drawing d(c.kept, c.split, c.stub, c.apart, c.labelled);
    const int edges = d.m.getEdgesCount();
    EXPECT_EQ(SplitLineEnds::join(d.m), 0) << c.name;
    EXPECT_EQ(d.m.getEdgesCount(), edges) << c.name;
  }
}

}  // namespace
}  // namespace varlo
