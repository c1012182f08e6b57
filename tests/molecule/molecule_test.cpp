#include "molecule/molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "support/session_fixture.h"
#include "support/test_random.h"
#include "vector/algebra.h"

using namespace varlo;

namespace {

// Puts the baseline on the lower edge of the box and leaves the fields for a second line at their
// defaults, so this is a one-line label.
Label labelAt(int x, int y, int width, int height) {
  Label label;
  label.rect = Rectangle(x, y, width, height);
  label.baseline = y + height;
  return label;
}

}  // namespace

class MoleculeTest : public SessionTest {
 protected:
  // 0.33 of it is the reach of a label: 13.2 pixels.
  void SetUp() override {
    SessionTest::SetUp();
    m.setInitialAvgBondLength(40);
  }

  // Looks the vertex up without adding an entry, so a question about an unlabelled or removed
  // vertex leaves the map's size as it was.
  const Label *labelOf(const Skeleton::Vertex &v) const {
    auto it = m.getMappedLabels().find(v);
    return it == m.getMappedLabels().end() ? nullptr : it->second;
  }

  Molecule m;
};

TEST_F(MoleculeTest, NewLabelAndAtomStartEmpty) {
  Label label;
  EXPECT_TRUE(label.symbols.empty());
  EXPECT_EQ(label.rect.width, 0);
  EXPECT_EQ(label.baseline, 0);
  // No second line is -1, not 0, unlike the first baseline.
  EXPECT_EQ(label.secondBaseline, -1);
  EXPECT_EQ(label.secondLineBegin, -1);
  EXPECT_TRUE(label.satom.atoms.empty());
  Atom atom;
  EXPECT_EQ(atom.labelFirst, 0);
  EXPECT_EQ(atom.labelSecond, 0);
  EXPECT_EQ(atom.charge + atom.isotope + atom.count, 0);
}

TEST_F(MoleculeTest, LabelAttachesToNearestLooseEndWithinReach) {
  Skeleton::Edge bond = m.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE);
  Skeleton::Vertex a = m.getBondBegin(bond), b = m.getBondEnd(bond);
  m.getLabels().push_back(labelAt(45, -5, 10, 10));    // 5 px from b
  m.getLabels().push_back(labelAt(-27, -5, 10, 10));   // 17 px from a: out of reach
  m.getLabels().push_back(labelAt(300, 300, 10, 10));  // far from everything
  m.mapLabels();

  // Labels without an end in reach stay in the list but get no entry in the map.
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  EXPECT_EQ(labelOf(b), &m.getLabels()[0]);
  EXPECT_EQ(labelOf(a), nullptr);
  // Attaching to a single end leaves the graph alone; a vertex is replaced only when several ends
  // meet.
  EXPECT_EQ(m.getVerticesCount(), 2);
  EXPECT_EQ(m.getEdgesCount(), 1);
}

TEST_F(MoleculeTest, LabelSetApartGoesToTheLooseEndWhoseBondPointsAtIt) {
  // Reach 13.2 pixels, 24 for a label the bond points at.
  struct Case {
    const char *name;
    int x, y, height;
    bool placed;
  };
  const Case cases[] = {
      {"along the bond, past the reach", 58, -5, 10, true},
      {"along the bond, too far", 70, -5, 10, false},
      {"beside the other end, past the reach", -5, 15, 10, false},
      // Text running on past the atom's letter sets the middle 34 degrees off the bond's line,
      // which still crosses the box; one pixel lower it no longer does.
      {"crossed by the bond's line", 56, -1, 30, true},
      {"just off the bond's line", 56, 1, 30, false},
  };
  for (const Case &c : cases) {
    Molecule fresh;
    fresh.setInitialAvgBondLength(40);
    Skeleton::Edge bond = fresh.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE);
    fresh.getLabels().push_back(labelAt(c.x, c.y, 10, c.height));
    fresh.mapLabels();
    ASSERT_TRUE(fresh.getMappedLabels().empty()) << c.name;
    EXPECT_EQ(fresh.mapDistantLabels(), c.placed ? 1 : 0) << c.name;
    if (c.placed) {
      EXPECT_EQ(fresh.getMappedLabels().count(fresh.getBondEnd(bond)), 1u) << c.name;
    }
  }

  // An end that holds a label takes no second one.
  Skeleton::Edge bond = m.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE);
  m.getLabels().push_back(labelAt(45, -5, 10, 10));
  m.getLabels().push_back(labelAt(60, -5, 10, 10));
  m.mapLabels();
  EXPECT_EQ(m.mapDistantLabels(), 0);
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  EXPECT_EQ(labelOf(m.getBondEnd(bond)), &m.getLabels()[0]);
}

TEST_F(MoleculeTest, DistantEndsJoinTheLabelTheirBondsRunInto) {
  // An O labelling the end of a bond from the right; a bond of type `line` from `from` stops
  // short of the O's box (reach 24 px, 13.2 for the plain mapping). With `bonded`, a bond joins
  // `from` to the O already.
  struct Case {
    const char *name;
    Vec2d from, end;
    BondType line;
    bool bonded;
    bool joined;
    BondType expected;  // of the bond between `from` and the O, when there is one
  };
  const Case cases[] = {
      {"running into the box", Vec2d(-40, -40), Vec2d(-12, -12), SINGLE, false, true, SINGLE},
      {"beside the box", Vec2d(-52, -8), Vec2d(-12, -8), SINGLE, false, false, SINGLE},
      {"too far", Vec2d(-60, -60), Vec2d(-30, -30), SINGLE, false, false, SINGLE},
      // The atoms are bonded already: a plain line along their bond is its second line.
      {"beside a bond", Vec2d(-40, -40), Vec2d(-12, -12), SINGLE, true, true, DOUBLE},
      {"a wedge beside a bond", Vec2d(-40, -40), Vec2d(-12, -12), SINGLE_UP, true, false, SINGLE},
  };
  for (const Case &c : cases) {
    Molecule fresh;
    fresh.setInitialAvgBondLength(40);
    const Skeleton::Edge toO = fresh.addBond(Vec2d(45, 5), Vec2d(5, 5), SINGLE);
    const Skeleton::Vertex o = fresh.getBondEnd(toO);
    fresh.getLabels().push_back(labelAt(0, 0, 10, 10));
    fresh.getMappedLabels()[o] = &fresh.getLabels().back();
    const Skeleton::Edge bond = fresh.addBond(c.from, c.end, c.line);
    const Skeleton::Vertex far = fresh.getBondBegin(bond);
    if (c.bonded) fresh.addBond(far, o, SINGLE);
    EXPECT_EQ(fresh.joinDistantEnds(), c.joined ? 1 : 0) << c.name;
    const Skeleton::Edge joined = fresh.findEdge(far, o);
    ASSERT_EQ(!joined.isNull(), c.joined || c.bonded) << c.name;
    if (!joined.isNull()) {
      EXPECT_EQ(fresh.getBondType(joined), c.expected) << c.name;
    }
    EXPECT_EQ(fresh.getVerticesCount(), c.joined ? 3 : 4) << c.name;
  }
}

TEST_F(MoleculeTest, BondsStoppingShortOfAnAtomJoinIt) {
  // An atom at (40, 0) with two bonds; a bond from `from` to a loose end at `end`.
  struct Case {
    const char *name;
    Vec2d from, end;
    bool labelled, lone, joined;
  };
  const Case cases[] = {
      {"stopping short of it", Vec2d(0, 0), Vec2d(30, 0), false, false, true},
      {"pointing past it", Vec2d(0, 0), Vec2d(28, -9), false, false, false},
      {"too far from it", Vec2d(-6, 0), Vec2d(24, 0), false, false, false},
      {"too long once joined", Vec2d(-25, 0), Vec2d(30, 0), false, false, false},
      {"a labelled end", Vec2d(0, 0), Vec2d(30, 0), true, false, false},
      {"an atom with one bond", Vec2d(0, 0), Vec2d(30, 0), false, true, false},
  };
  for (const Case &c : cases) {
    Molecule fresh;
    fresh.setInitialAvgBondLength(40);
    const Skeleton::Vertex atom = fresh.addVertex(Vec2d(40, 0));
    fresh.addBond(atom, fresh.addVertex(Vec2d(60, -20)), SINGLE);
    if (!c.lone) fresh.addBond(atom, fresh.addVertex(Vec2d(60, 20)), SINGLE);
    const Skeleton::Edge bond = fresh.addBond(c.from, c.end, SINGLE);
    const Skeleton::Vertex far = fresh.getBondBegin(bond);
    if (c.labelled) {
      fresh.getLabels().push_back(labelAt(28, -5, 10, 10));
      fresh.getMappedLabels()[fresh.getBondEnd(bond)] = &fresh.getLabels().back();
    }
    EXPECT_EQ(fresh.joinEndsToAtoms(), c.joined ? 1 : 0) << c.name;
    EXPECT_EQ(!fresh.findEdge(far, atom).isNull(), c.joined) << c.name;
  }
}

TEST_F(MoleculeTest, BondsOfAPartStoppingShortOfAnotherPartJoinItsAtom) {
  // A drawing's atom at (40, 0) with two bonds of 40; a bond of the given type from `from` to a
  // loose end at `end`, a part of its own unless joined to the atom's part beyond `from`.
  struct Case {
    const char *name;
    Vec2d from, end;
    BondType type;
    bool samePart, joined;
  };
  const Case cases[] = {
      {"a plain bond half a bond short", Vec2d(0, 0), Vec2d(22, 0), SINGLE, false, true},
      {"a hashed wedge half a bond short", Vec2d(0, 0), Vec2d(22, 0), SINGLE_DOWN, false, true},
      {"in the atom's own part", Vec2d(0, 0), Vec2d(22, 0), SINGLE, true, false},
      {"too far", Vec2d(0, 0), Vec2d(12, 0), SINGLE, false, false},
      {"a double bond", Vec2d(0, 0), Vec2d(22, 0), DOUBLE, false, false},
      // So close to the atom that the turn to it has no angle: straight ahead, not a failure.
      {"ending on the atom", Vec2d(0, 0), Vec2d(40 + 1e-12, 0), SINGLE, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Molecule fresh;
    fresh.setInitialAvgBondLength(40);
    const Skeleton::Vertex atom = fresh.addVertex(Vec2d(40, 0));
    const Skeleton::Vertex above = fresh.addVertex(Vec2d(60, -34.6));
    fresh.addBond(atom, above, SINGLE);
    fresh.addBond(atom, fresh.addVertex(Vec2d(60, 34.6)), SINGLE);
    const Skeleton::Vertex far = fresh.addVertex(c.from), end = fresh.addVertex(c.end);
    // A wedge begins at its narrow end, the one that stops short.
    if (c.type == SINGLE_DOWN)
      fresh.addBond(end, far, c.type);
    else
      fresh.addBond(far, end, c.type);
    if (c.samePart) {
      // Round to the atom's part above: the end is one of its own.
      const Skeleton::Vertex corner = fresh.addVertex(Vec2d(20, -40));
      fresh.addBond(far, corner, SINGLE);
      fresh.addBond(corner, above, SINGLE);
    }
    EXPECT_EQ(fresh.joinEndsAcrossParts(), c.joined ? 1 : 0);
    const Skeleton::Edge bond = fresh.findEdge(far, atom);
    EXPECT_EQ(!bond.isNull(), c.joined);
    EXPECT_EQ(fresh.containsVertex(end), !c.joined);
    // The wedge now begins at the drawing's atom, its stereo centre.
    if (c.joined && c.type == SINGLE_DOWN) {
      EXPECT_EQ(fresh.getBondType(bond), SINGLE_DOWN);
      EXPECT_EQ(fresh.getBondBegin(bond), atom);
    }
  }
}

TEST_F(MoleculeTest, BondsEndingAtAStrokeOfTheirLabelJoinItsAtom) {
  // A labelled atom at (40, 0) with a bond to (60, 20); a vertex at `end` with a stub of the
  // given type to the atom and a bond from `from`.
  struct Case {
    const char *name;
    Vec2d from, end;
    BondType stub;
    bool labelled, joined;
  };
  const Case cases[] = {
      {"stub of a fifth of a bond", Vec2d(0, 0), Vec2d(32, 0), SINGLE, true, true},
      {"stub too long", Vec2d(0, 0), Vec2d(25, 0), SINGLE, true, false},
      {"bond too short", Vec2d(20, 0), Vec2d(32, 0), SINGLE, true, false},
      {"the atom unlabelled", Vec2d(0, 0), Vec2d(32, 0), SINGLE, false, false},
      {"a double stub", Vec2d(0, 0), Vec2d(32, 0), DOUBLE, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Molecule fresh;
    fresh.setInitialAvgBondLength(40);
    const Skeleton::Vertex atom = fresh.addVertex(Vec2d(40, 0));
    fresh.addBond(atom, fresh.addVertex(Vec2d(60, 20)), SINGLE);
    const Skeleton::Vertex far = fresh.addVertex(c.from), end = fresh.addVertex(c.end);
    fresh.addBond(far, end, SINGLE);
    fresh.addBond(end, atom, c.stub);
    if (c.labelled) {
      fresh.getLabels().push_back(labelAt(36, -5, 10, 10));
      fresh.getMappedLabels()[atom] = &fresh.getLabels().back();
    }
    EXPECT_EQ(fresh.joinStubsToLabels(), c.joined ? 1 : 0);
    EXPECT_EQ(!fresh.findEdge(far, atom).isNull(), c.joined);
    EXPECT_EQ(fresh.containsVertex(end), !c.joined);
    EXPECT_EQ(fresh.getEdgesCount(), c.joined ? 2 : 3);
  }
}

TEST_F(MoleculeTest, LinesBetweenTwoLabelsAreOneMultipleBondWithTheRepairs) {
  // A C over an O, joined by two vertical lines 6 px apart, as formula-style drawings draw a
  // carbonyl; with `slanted`, the second line slants across the first, as no second line of a
  // double bond does.
  struct Case {
    bool nearestOnly, slanted;
    BondType expected;
  };
  const Case cases[] = {{true, false, DOUBLE}, {false, false, SINGLE}, {true, true, SINGLE}};
  for (const Case &c : cases) {
    Molecule fresh;
    fresh.setInitialAvgBondLength(40);
    fresh.getLabels().push_back(labelAt(-5, -12, 16, 12));
    fresh.getLabels().push_back(labelAt(-5, 40, 16, 12));
    fresh.addBond(Vec2d(0, 4), Vec2d(0, 36), SINGLE);
    if (c.slanted)
      fresh.addBond(Vec2d(14, 4), Vec2d(-2, 38), SINGLE);
    else
      fresh.addBond(Vec2d(6, 4), Vec2d(6, 36), SINGLE);
    fresh.mapLabels(c.nearestOnly);
    ASSERT_EQ(fresh.getMappedLabels().size(), 2u) << c.nearestOnly << c.slanted;
    auto it = fresh.getMappedLabels().begin();
    const Skeleton::Vertex a = it->first, b = (++it)->first;
    const Skeleton::Edge bond = fresh.findEdge(a, b);
    ASSERT_FALSE(bond.isNull()) << c.nearestOnly << c.slanted;
    EXPECT_EQ(fresh.getEdgesCount(), 1) << c.nearestOnly << c.slanted;
    EXPECT_EQ(fresh.getBondType(bond), c.expected) << c.nearestOnly << c.slanted;
  }
}

TEST_F(MoleculeTest, NearestOnlyLeavesALooseEndToTheNearerLabelOnItsLine) {
  // A wedge up to a stereo H 10 pixels above its end; an NH 11 pixels to the right, which a
  // bond from the right also runs into. Mapped plainly, the NH takes the wedge's end too and
  // joins it to its own; nearest only, the end stays the H's, which lies on the wedge's line.
  for (bool nearestOnly : {false, true}) {
    Molecule fresh;
    fresh.setInitialAvgBondLength(40);
    const Skeleton::Edge wedge = fresh.addBond(Vec2d(0, 0), Vec2d(0, -40), SINGLE_DOWN);
    const Skeleton::Edge bond = fresh.addBond(Vec2d(60, -45), Vec2d(35, -45), SINGLE);
    fresh.getLabels().push_back(labelAt(-5, -50, 10, 10));
    fresh.getLabels().push_back(labelAt(11, -45, 20, 10));
    fresh.mapLabels(nearestOnly);
    const auto &mapped = fresh.getMappedLabels();
    ASSERT_EQ(mapped.size(), nearestOnly ? 2u : 1u) << nearestOnly;
    if (nearestOnly) {
      EXPECT_EQ(mapped.at(fresh.getBondEnd(wedge)), &fresh.getLabels()[0]);
      EXPECT_EQ(mapped.at(fresh.getBondEnd(bond)), &fresh.getLabels()[1]);
    } else {
      EXPECT_EQ(mapped.begin()->second, &fresh.getLabels()[1]);
    }
  }

  // An O set close over an S, off the line of the bond into the S, leaves the S its end: the S,
  // mapped after the O, takes it as a plain mapping would.
  Skeleton::Edge bond = m.addBond(Vec2d(-60, 0), Vec2d(-20, 0), SINGLE);
  m.getLabels().push_back(labelAt(-24, -12, 10, 10));
  m.getLabels().push_back(labelAt(-15, -6, 10, 12));
  m.mapLabels(true);
  EXPECT_EQ(labelOf(m.getBondEnd(bond)), &m.getLabels()[1]);

  // A loose end on the very middle of a label (within rounding) aims at it from any side.
  Molecule centred;
  centred.setInitialAvgBondLength(40);
  const Skeleton::Edge into = centred.addBond(Vec2d(-40, 5), Vec2d(5 + 1e-13, 5), SINGLE);
  centred.getLabels().push_back(labelAt(0, 0, 10, 10));
  centred.mapLabels(true);
  EXPECT_EQ(centred.getMappedLabels().at(centred.getBondEnd(into)), &centred.getLabels()[0]);
}

TEST_F(MoleculeTest, OnlyLooseEndsAreCandidatesAndTiesGoToTheBegin) {
  // The middle vertex of a-b-c lies inside the first label but has two bonds.
  Skeleton::Vertex a = m.addVertex(Vec2d(0, 100)), b = m.addVertex(Vec2d(40, 100)),
                   c = m.addVertex(Vec2d(80, 100));
  m.addBond(a, b, SINGLE);
  m.addBond(b, c, SINGLE);
  // The box spans 35 to 45, so the loose ends at 0 and 80 are each 35 pixels away, far beyond the
  // reach of 13.2, and this label stays unattached.
  m.getLabels().push_back(labelAt(35, 95, 10, 10));
  // An isolated bond with a label exactly as far from both ends.
  Skeleton::Edge lone = m.addBond(Vec2d(0, 0), Vec2d(10, 0), SINGLE);
  // Both ends are 5 pixels above the box and within reach, yet a bond offers only one of its ends,
  // so the two are not joined.
  m.getLabels().push_back(labelAt(0, 5, 10, 4));
  m.mapLabels();

  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  EXPECT_EQ(labelOf(m.getBondBegin(lone)), &m.getLabels()[1]);
  EXPECT_EQ(m.getVerticesCount(), 5);
}

// The ends (40, 0) and (50, -10) both lie 5 pixels from the box. The lines y = 0 and x = 50 cross
// at (50, 0), where one new vertex takes the place of both.
TEST_F(MoleculeTest, PerpendicularBondsIntoOneLabelMeetAtTheirCrossing) {
  Skeleton::Edge h = m.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE);
  Skeleton::Edge v = m.addBond(Vec2d(50, -40), Vec2d(50, -10), DOUBLE);
  Skeleton::Vertex u1 = m.getBondBegin(h), u2 = m.getBondBegin(v);
  Skeleton::Vertex v1 = m.getBondEnd(h), v2 = m.getBondEnd(v);
  m.getLabels().push_back(labelAt(45, -5, 10, 10));
  m.mapLabels();

  EXPECT_FALSE(m.containsVertex(v1));
  EXPECT_FALSE(m.containsVertex(v2));
  ASSERT_EQ(m.getVerticesCount(), 3);
  // The joined vertex is added last, which is how the tests here find it.
  Skeleton::Vertex joined = m.getVertices().back();
  EXPECT_NEAR(m.getVertexPos(joined).x, 50, 1e-9);
  EXPECT_NEAR(m.getVertexPos(joined).y, 0, 1e-9);
  Skeleton::Edge e1 = m.findEdge(u1, joined), e2 = m.findEdge(u2, joined);
  ASSERT_FALSE(e1.isNull());
  ASSERT_FALSE(e2.isNull());
  EXPECT_EQ(m.getBondType(e1), SINGLE);
  EXPECT_EQ(m.getBondType(e2), DOUBLE);
  // The outer end was the begin of its bond and has to remain so after the bond is tied to the new
  // vertex.
  EXPECT_EQ(m.getBondBegin(e2), u2);
  // The length is measured anew: the bond ran 40 pixels and now reaches 50.
  EXPECT_DOUBLE_EQ(m.getBondInfo(e1).length, 50);
  EXPECT_EQ(m.getEdgesCount(), 2);
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  EXPECT_EQ(labelOf(joined), &m.getLabels()[0]);
}

// A wedge's direction is the order of its two ends, so joining must replace the end that lay at
// the label and keep the order. One bond therefore begins at the joined vertex and the other ends
// there.
TEST_F(MoleculeTest, WedgesIntoAJoinedLabelKeepTheirStereoCentre) {
  // A wedge drawn from the label (an N+ centre) and one drawn towards it.
  Skeleton::Edge fromLabel = m.addBond(Vec2d(40, 0), Vec2d(0, 0), SINGLE_DOWN);
  Skeleton::Edge toLabel = m.addBond(Vec2d(50, -40), Vec2d(50, -10), SINGLE_UP);
  Skeleton::Vertex outer = m.getBondEnd(fromLabel), centre = m.getBondBegin(toLabel);
  m.getLabels().push_back(labelAt(45, -5, 10, 10));
  m.mapLabels();
  const Skeleton::Vertex joined = m.getVertices().back();
  // An edge is found from either side, so this lookup says nothing about direction; the checks of
  // the begin vertex below do.
  const Skeleton::Edge down = m.findEdge(joined, outer), up = m.findEdge(joined, centre);
  ASSERT_FALSE(down.isNull());
  ASSERT_FALSE(up.isNull());
  EXPECT_EQ(m.getBondBegin(down), joined);
  EXPECT_EQ(m.getBondType(down), SINGLE_DOWN);
  EXPECT_EQ(m.getBondBegin(up), centre);
  EXPECT_EQ(m.getBondType(up), SINGLE_UP);
}

// Parallel lines have no usable crossing, so the middle of the two ends is taken instead: (40, 0)
// and (60, 0) give (50, 0), and (40, 0) and (41, 4) give (40.5, 2).
TEST_F(MoleculeTest, NearlyParallelBondsIntoOneLabelMeetAtTheEndsMidpoint) {
  struct Case {
    Vec2d u2, v2;
  };
  // Opposite directions, then the same direction (the second bond beside the first).
  const Case cases[] = {{{100, 0}, {60, 0}}, {{0, 4}, {41, 4}}};
  for (const Case &c : cases) {
    m.clear();
    Skeleton::Edge first = m.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE);
    m.addBond(c.u2, c.v2, SINGLE);
    Vec2d expected;
    // Worked out before mapLabels runs, because joining removes the end vertex it reads.
    expected.middle(m.getVertexPos(m.getBondEnd(first)), c.v2);
    m.getLabels().push_back(labelAt(45, -5, 10, 10));
    m.mapLabels();

    ASSERT_EQ(m.getVerticesCount(), 3);
    Skeleton::Vertex joined = m.getVertices().back();
    EXPECT_NEAR(m.getVertexPos(joined).x, expected.x, 1e-9);
    EXPECT_NEAR(m.getVertexPos(joined).y, expected.y, 1e-9);
    EXPECT_EQ(labelOf(joined), &m.getLabels()[0]);
  }
}

TEST_F(MoleculeTest, ThreeBondsIntoOneLabelMeetAtTheMeanOfThePairCrossings) {
  // Bonds from the left, from above and from below into a label around (50, 0).
  m.addBond(Vec2d(0, 0), Vec2d(42, 0), SINGLE);
  m.addBond(Vec2d(50, -40), Vec2d(50, -8), SINGLE);
  m.addBond(Vec2d(50, 40), Vec2d(50, 8), SINGLE);
  // Each of the three ends lies 2 pixels from the box, so all of them are taken at once.
  m.getLabels().push_back(labelAt(44, -6, 12, 12));
  m.mapLabels();
  // Crossings (50, 0) twice; the two vertical bonds are antiparallel: midpoint (50, 0).
  ASSERT_EQ(m.getVerticesCount(), 4);
  Skeleton::Vertex joined = m.getVertices().back();
  EXPECT_NEAR(m.getVertexPos(joined).x, 50, 1e-9);
  EXPECT_NEAR(m.getVertexPos(joined).y, 0, 1e-9);
  EXPECT_EQ(m.getDegree(joined), 3);
}

TEST_F(MoleculeTest, LaterLabelWinsAndRemovedVerticesLeaveTheMap) {
  Skeleton::Edge left = m.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE);
  m.addBond(Vec2d(100, 0), Vec2d(60, 0), SINGLE);
  Skeleton::Vertex b = m.getBondEnd(left);
  // The box begins 2 pixels from b and ends at 46, which leaves 14 pixels to the other loose end
  // at 60, just over the reach of 13.2.
  m.getLabels().push_back(labelAt(42, -3, 4, 6));  // reaches only b
  m.getLabels().push_back(labelAt(42, -3, 4, 6));  // the same: replaces the first at b
  m.mapLabels();
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  EXPECT_EQ(labelOf(b), &m.getLabels()[1]);

  // A wider label takes b and the other loose end: b is replaced by a joined vertex, and its
  // map entry must go with it.
  m.getLabels().push_back(labelAt(45, -5, 10, 10));
  m.mapLabels();
  EXPECT_FALSE(m.containsVertex(b));
  // The old handle may still be asked for after its vertex is gone; it must find nothing.
  EXPECT_EQ(labelOf(b), nullptr);
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  EXPECT_EQ(labelOf(m.getVertices().back()), &m.getLabels()[2]);
}

TEST_F(MoleculeTest, WithoutAverageNoLabelIsAttached) {
  Molecule fresh;
  fresh.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE);
  // Even a distance of 0 does not attach while no average has been set.
  fresh.getLabels().push_back(labelAt(40, -5, 10, 10));  // touching the end
  fresh.mapLabels();
  EXPECT_TRUE(fresh.getMappedLabels().empty());
}

TEST_F(MoleculeTest, AromatizeMarksTheRingAroundTheCentreOnly) {
  std::vector<Skeleton::Vertex> ring;
  for (int i = 0; i < 6; i++)
    ring.push_back(
        m.addVertex(Vec2d(100 + 40 * std::cos(i * kPi / 3), 100 + 40 * std::sin(i * kPi / 3))));
  Skeleton::Vertex outside = m.addVertex(Vec2d(180, 100));
  // Gives ring[0] a third bond, and gives it that bond before its ring bonds, so the walk has a
  // wrong turn to avoid.
  Skeleton::Edge substituent = m.addBond(ring[0], outside, SINGLE);
  std::vector<Skeleton::Edge> ringBonds;
  for (int i = 0; i < 6; i++)
    ringBonds.push_back(m.addBond(ring[i], ring[(i + 1) % 6], i % 2 == 0 ? DOUBLE : SINGLE));
  // A chain far away stays as it is.
  Skeleton::Edge chain = m.addBond(Vec2d(400, 400), Vec2d(440, 400), DOUBLE);

  // The centre is a pixel off in both directions, since it need not be exact.
  m.aromatize({Vec2d(101, 99)});
  for (const Skeleton::Edge &e : ringBonds) EXPECT_EQ(m.getBondType(e), AROMATIC);
  EXPECT_EQ(m.getBondType(substituent), SINGLE);
  EXPECT_EQ(m.getBondType(chain), DOUBLE);
}

TEST_F(MoleculeTest, AromatizeWalkStopsAtADeadEndAndMarksWhatItWalked) {
  Skeleton::Vertex a = m.addVertex(Vec2d(0, 0)), b = m.addVertex(Vec2d(40, 0)),
                   c = m.addVertex(Vec2d(80, 0));
  m.addVertex(Vec2d(-300, 0));  // a lone vertex far off
  Skeleton::Edge ab = m.addBond(a, b, SINGLE), bc = m.addBond(b, c, SINGLE);
  // The nearest vertex is a, the end of the chain. The walk goes over b to c, finds no further
  // bond and still marks both bonds it passed.
  m.aromatize({Vec2d(-5, 5)});
  EXPECT_EQ(m.getBondType(ab), AROMATIC);
  EXPECT_EQ(m.getBondType(bc), AROMATIC);

  // A centre nearest to a vertex without bonds marks nothing; an empty molecule is no failure.
  m.setBondType(ab, SINGLE);
  // The lone vertex is 10 pixels away and a is 290, so the walk starts where there is no bond to
  // follow.
  m.aromatize({Vec2d(-290, 0)});
  EXPECT_EQ(m.getBondType(ab), SINGLE);
  Molecule empty;
  empty.aromatize({Vec2d(0, 0)});
  EXPECT_EQ(empty.getEdgesCount(), 0);
}

TEST_F(MoleculeTest, ClearEmptiesGraphLabelsAndMapButKeepsTheAverage) {
  m.addBond(Vec2d(0, 0), Vec2d(40, 0), SINGLE);
  m.getLabels().push_back(labelAt(45, -5, 10, 10));
  m.mapLabels();
  ASSERT_EQ(m.getMappedLabels().size(), 1u);
  m.clear();
  EXPECT_EQ(m.getVerticesCount(), 0);
  EXPECT_EQ(m.getEdgesCount(), 0);
  EXPECT_TRUE(m.getLabels().empty());
  EXPECT_TRUE(m.getMappedLabels().empty());
  EXPECT_DOUBLE_EQ(m.getAvgBondLength(), 40);
  // The skeleton is the molecule's own base part, not a separate graph.
  EXPECT_EQ(&m.getSkeleton(), static_cast<Skeleton *>(&m));
}

TEST_F(MoleculeTest, MovesAndSwapsKeepHandlesAndLabelsValid) {
  const Skeleton::Vertex a = m.addVertex(Vec2d(0, 0)), b = m.addVertex(Vec2d(40, 0));
  const Skeleton::Edge e = m.addBond(a, b, DOUBLE);
  m.getLabels().push_back(labelAt(45, -5, 10, 10));
  // Entered by hand instead of through mapLabels, so the test depends on moving alone.
  m.getMappedLabels()[b] = &m.getLabels().back();

  Molecule moved(std::move(m));
  // The source of a move must be left empty, not merely valid, and its map must hold no pointers
  // into labels it gave away.
  EXPECT_EQ(m.getVerticesCount(), 0);
  EXPECT_TRUE(m.getMappedLabels().empty());
  ASSERT_TRUE(moved.containsEdge(e));
  EXPECT_EQ(moved.getBondType(e), DOUBLE);
  EXPECT_DOUBLE_EQ(moved.getVertexPos(b).x, 40);
  EXPECT_DOUBLE_EQ(moved.getAvgBondLength(), 40);
  // The entry has to point at the label now owned by the new molecule.
  EXPECT_EQ(moved.getMappedLabels().at(b), &moved.getLabels().back());

  Molecule other;
  const Skeleton::Vertex c = other.addVertex(Vec2d(7, 7));
  other.swap(moved);
  EXPECT_TRUE(other.containsEdge(e));
  EXPECT_EQ(other.getMappedLabels().at(b)->rect.x, 45);
  EXPECT_TRUE(moved.containsVertex(c));
  EXPECT_EQ(moved.getVerticesCount(), 1);
  // The swapped-in graph goes on growing with serials of its own.
  const Skeleton::Vertex d = other.addVertex(Vec2d(80, 0));
  // Joins a vertex from before the move and the swap to a new one, which works only if old handles
  // keep their meaning and new ones do not collide with them.
  EXPECT_EQ(other.addBond(b, d, SINGLE).isNull(), false);
  EXPECT_EQ(other.getEdgesCount(), 2);

  m = std::move(other);
  EXPECT_EQ(m.getEdgesCount(), 2);
  EXPECT_EQ(other.getEdgesCount(), 0);
}

// The nearer loose end of each bond within the label's reach, in edge order: the attachment
// rule read straight from its definition, over every bond.
std::vector<Skeleton::Vertex> candidatesByDefinition(const Molecule &m, const Label &label) {
  const double limit = 0.33 * m.getAvgBondLength();
  std::vector<Skeleton::Vertex> out;
  for (const Skeleton::Edge &e : m.getEdges()) {
    const Skeleton::Vertex b = m.getBondBegin(e), en = m.getBondEnd(e);
    // A vertex with more than one bond gets a distance no limit reaches, so it can never be
    // chosen.
    const double db =
        m.getDegree(b) == 1 ? Algebra::distance2rect(m.getVertexPos(b), label.rect) : 1e16;
    const double de =
        m.getDegree(en) == 1 ? Algebra::distance2rect(m.getVertexPos(en), label.rect) : 1e16;
    // A tie goes to the begin. Two ends that are not loose tie as well, at 1e16, and then fail
    // against the limit.
    if (!(de < db) && db < limit)
      out.push_back(b);
    else if (de < db && de < limit)
      out.push_back(en);
  }
  return out;
}

TEST_F(MoleculeTest, AttachingByPlaceFindsWhatAScanOfEveryBondFinds) {
  // The fixed seed gives the same crowd on every run.
  test::TestRandom random(5);
  for (int crowd : {20, 300, 2000}) {
    SCOPED_TRACE(crowd);
    m.clear();
    for (int i = 0; i < crowd; i++) {
      const Vec2d a(random.uniform() * 1000, random.uniform() * 800);
      const double angle = random.uniform() * 6.28;
      // Adding a bond by positions makes two new vertices, so all ends in the crowd are loose.
      m.addBond(a, Vec2d(a.x + 40 * std::cos(angle), a.y + 40 * std::sin(angle)), SINGLE);
    }
    // Labels far enough apart that none takes two ends, so the graph stays as it is.
    std::vector<Skeleton::Vertex> expected;
    for (int i = 0; i < crowd / 4; i++) {
      m.getLabels().push_back(labelAt(static_cast<int>(random.uniform() * 1000),
                                      static_cast<int>(random.uniform() * 800), 10, 10));
      const std::vector<Skeleton::Vertex> found = candidatesByDefinition(m, m.getLabels().back());
      // Dropped from the list right away, so that the entry at index i of expected goes on
      // belonging to label i.
      if (found.size() > 1) {
        m.getLabels().pop_back();
        continue;
      }
      // A null vertex holds the place of a label that reaches no end.
      expected.push_back(found.empty() ? Skeleton::Vertex() : found.front());
    }
    m.mapLabels();
    ASSERT_EQ(m.getEdgesCount(), crowd);
    // A later label taking the same end replaces the earlier one.
    std::map<Skeleton::Vertex, const Label *> want;
    // Addresses are taken only now that the list has stopped growing; running in label order lets
    // a later label overwrite an earlier one.
    for (size_t i = 0; i < expected.size(); i++)
      if (!expected[i].isNull()) want[expected[i]] = &m.getLabels()[i];
    // The size catches entries nobody expected, and the loop then checks the expected ones.
    EXPECT_EQ(m.getMappedLabels().size(), want.size());
    for (const auto &entry : want) EXPECT_EQ(labelOf(entry.first), entry.second);
  }
}
