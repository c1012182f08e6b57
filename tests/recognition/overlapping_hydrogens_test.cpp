/*
 * Checks that OverlappingHydrogens::part splits one label where two stereo bonds meet into two H
 * labels with one bond each, and that it leaves other labels alone. Fusion builds the shared
 * molecule; the first test walks from the resulting labels back to the centres, the second changes
 * one condition at a time and expects no change.
 */
#include "recognition/overlapping_hydrogens.h"

#include <gtest/gtest.h>

#include <set>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class OverlappingHydrogensTest : public SessionTest {};

// Two bonded stereo centres whose bonds of `first` and `second` type end at one label read as
// `read` from `glyphs` symbols.
struct Fusion {
  Molecule m;
  // The label's symbols all point at this one segment, so it must outlive their use; two glyphs
  // are the same address stored twice.
  Segment glyph;
  Skeleton::Vertex left, right, end;

  Fusion(BondType first, BondType second, Atom read, int glyphs = 1) {
    m.setInitialAvgBondLength(40);
    left = m.addVertex(Vec2d(80, 100));
    right = m.addVertex(Vec2d(120, 100));
    end = m.addVertex(Vec2d(100, 130));
    m.addBond(left, right, SINGLE);
    m.addBond(left, end, first);
    // Drawn from the label's side: the repair must keep which end is the centre.
    m.addBond(end, right, second);
    m.getLabels().emplace_back();
    Label &label = m.getLabels().back();
    label.satom.atoms.push_back(read);
    label.symbols.assign(static_cast<size_t>(glyphs), &glyph);
    m.getMappedLabels()[end] = &label;
  }
};

TEST_F(OverlappingHydrogensTest, TwoWedgesEndingAtOneLetterEndAtTwoHydrogens) {
  // Reading M as well as H shows that the letter is rewritten, since both labels must come out as
  // H.
  for (const Atom read : {test::atom('H'), test::atom('M')}) {
    Fusion f(SINGLE_UP, SINGLE_DOWN, read);
    EXPECT_EQ(OverlappingHydrogens::part(f.m), 1) << read.labelFirst;
    ASSERT_EQ(f.m.getMappedLabels().size(), 2u);
    // A set, so two labels hanging from the same centre would leave one entry and fail the
    // comparison below.
    std::set<Skeleton::Vertex> centres;
    for (const auto &mapped : f.m.getMappedLabels()) {
      ASSERT_EQ(mapped.second->satom.atoms.size(), 1u);
      EXPECT_EQ(symbolOf(mapped.second->satom.atoms.front()), "H");
      EXPECT_EQ(mapped.second->rect.x, f.m.getLabels().front().rect.x);
      ASSERT_EQ(f.m.getDegree(mapped.first), 1);
      const Skeleton::Edge bond = f.m.getIncidentEdges(mapped.first).front();
      EXPECT_TRUE(isStereo(f.m.getBondType(bond)));
      centres.insert(f.m.getOtherEnd(bond, mapped.first));
    }
    EXPECT_EQ(centres, (std::set<Skeleton::Vertex>{f.left, f.right}));
    // The moved wedge still begins at the label's end, as it was drawn.
    const Skeleton::Edge moved = f.m.getIncidentEdges(f.right).back();
    // The wedge is looked up as the last of the right centre's bonds, after the plain one to the
    // left centre. Its SINGLE_DOWN differs from the other wedge's SINGLE_UP, so a mix-up of types
    // would show.
    EXPECT_EQ(f.m.getBondEnd(moved), f.right);
    EXPECT_EQ(f.m.getBondType(moved), SINGLE_DOWN);
  }
}

TEST_F(OverlappingHydrogensTest, LeavesWhatIsNoPairOfHydrogens) {
  struct Case {
    const char *name;
    BondType second;
    Atom read;
    int glyphs;
  };
  const Case cases[] = {
      {"a plain second bond", SINGLE, test::atom('H'), 1},
      {"an element", SINGLE_DOWN, test::atom('N'), 1},
      {"a charged H", SINGLE_DOWN, test::atom('H', 0, 1), 1},
      {"two glyphs", SINGLE_DOWN, test::atom('M'), 2},
  };
  for (const Case &c : cases) {
    Fusion f(SINGLE_UP, c.second, c.read, c.glyphs);
    EXPECT_EQ(OverlappingHydrogens::part(f.m), 0) << c.name;
    EXPECT_EQ(f.m.getMappedLabels().size(), 1u) << c.name;
    // Both bonds must still meet at the one vertex, so a return of 0 after a partial split fails
    // too.
    EXPECT_EQ(f.m.getDegree(f.end), 2) << c.name;
  }
}

}  // namespace
}  // namespace varlo
