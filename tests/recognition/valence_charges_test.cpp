#include "recognition/valence_charges.h"

#include <gtest/gtest.h>

#include <string>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

// A nitrogen label bonded to a carbon and to two oxygen labels, the first by `first`, the second
// by a plain bond, as drawing programs draw a nitro group; `nCharge` and `counterIon` give what
// was read of its signs. Returns the charges of N, of the first O and of the second O.
struct Reading {
  int n, first, second;
};

// `second` is what was read at the second oxygen: "O", "OC" (a condensed methoxy, two atoms), or
// "O1" (a line read as a count).
Reading infer(BondType first, BondType carbon, int nCharge, bool counterIon,
              const std::string &second = "O") {
  Molecule m;
  m.setInitialAvgBondLength(40);
  const Skeleton::Vertex n = m.addVertex(Vec2d(100, 100));
  const Skeleton::Vertex c = m.addVertex(Vec2d(60, 100));
  const Skeleton::Vertex o1 = m.addVertex(Vec2d(120, 65));
  const Skeleton::Vertex o2 = m.addVertex(Vec2d(120, 135));
  m.addBond(c, n, carbon);
  m.addBond(n, o1, first);
  m.addBond(n, o2, SINGLE);
  auto label = [&m](const Skeleton::Vertex &v, const Atom &atom) {
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms.push_back(atom);
    m.getMappedLabels()[v] = &m.getLabels().back();
  };
  label(n, test::atom('N', 0, nCharge));
  label(o1, test::atom('O'));
  label(o2, test::atom('O', 0, 0, 0, second == "O1" ? 1 : 0));
  if (second == "OC") m.getMappedLabels()[o2]->satom.atoms.push_back(test::atom('C'));
  if (counterIon) {
    const Skeleton::Vertex cl = m.addVertex(Vec2d(300, 300));
    m.addBond(cl, m.addVertex(Vec2d(340, 300)), SINGLE);
    label(cl, test::atom('C', 'l', -1));
  }
  ValenceCharges::infer(m);
  auto charge = [&m](const Skeleton::Vertex &v) {
    return m.getMappedLabels()[v]->satom.atoms.front().charge;
  };
  return {charge(n), charge(o1), charge(o2)};
}

class ValenceChargesTest : public SessionTest {};

TEST_F(ValenceChargesTest, BondsOfANitroGroupImplyItsCharges) {
  struct Case {
    const char *name;
    BondType first, carbon;
    int nCharge;
    bool counterIon;
    const char *second;
    Reading expected;
  };
  const Case cases[] = {
      {"both signs lost", DOUBLE, SINGLE, 0, false, "O", {1, 0, -1}},
      {"the minus lost", DOUBLE, SINGLE, 1, false, "O", {1, 0, -1}},
      {"the minus lost, a line read as a count", DOUBLE, SINGLE, 1, false, "O1", {1, 0, -1}},
      // Three bonds: a neutral nitrogen, whose single-bonded oxygens keep their hydrogens.
      {"a hydroxylamine", SINGLE, SINGLE, 0, false, "O", {0, 0, 0}},
      // The charges already balance: the oxygen is no anion.
      {"a counter-ion", DOUBLE, SINGLE, 1, true, "O", {1, 0, 0}},
      {"a methoxy", DOUBLE, SINGLE, 1, false, "OC", {1, 0, 0}},
      // An aromatic bond's order is not a whole number.
      {"an aromatic bond", DOUBLE, AROMATIC, 0, false, "O", {0, 0, 0}},
  };
  for (const Case &c : cases) {
    const Reading r = infer(c.first, c.carbon, c.nCharge, c.counterIon, c.second);
    EXPECT_EQ(r.n, c.expected.n) << c.name;
    EXPECT_EQ(r.first, c.expected.first) << c.name;
    EXPECT_EQ(r.second, c.expected.second) << c.name;
  }
}

TEST_F(ValenceChargesTest, ANitrogenWithItsDrawnHydrogensAndBondsMakingFourIsAnAmmonium) {
  // A nitrogen drawn with `hydrogens` H and `carbons` plain bonds, one of them to a bare O.
  struct Case {
    const char *name;
    int hydrogens, carbons, expected;
  };
  const Case cases[] = {
      {"NH+ with three bonds", 1, 3, 1},  {"NH2+ with two bonds", 2, 2, 1},
      {"NH3+ with one bond", 3, 1, 1},    {"a plain NH", 1, 2, 0},
      {"an N with three bonds", 0, 3, 0},
  };
  for (const Case &c : cases) {
    Molecule m;
    m.setInitialAvgBondLength(40);
    const Skeleton::Vertex n = m.addVertex(Vec2d(100, 100));
    const Skeleton::Vertex o = m.addVertex(Vec2d(140, 100));
    m.addBond(n, o, SINGLE);
    for (int k = 1; k < c.carbons; k++) m.addBond(n, m.addVertex(Vec2d(100, 100 + 40 * k)), SINGLE);
    Atom nitrogen = test::atom('N');
    nitrogen.hydrogens = c.hydrogens;
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms.push_back(nitrogen);
    m.getMappedLabels()[n] = &m.getLabels().back();
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms.push_back(test::atom('O'));
    m.getMappedLabels()[o] = &m.getLabels().back();
    EXPECT_EQ(ValenceCharges::infer(m), c.expected) << c.name;
    EXPECT_EQ(m.getMappedLabels()[n]->satom.atoms.front().charge, c.expected) << c.name;
    // A protonated amine's hydroxyl stays a hydroxyl: no oxide is made to balance it.
    EXPECT_EQ(m.getMappedLabels()[o]->satom.atoms.front().charge, 0) << c.name;
  }
}

TEST_F(ValenceChargesTest, AChargedNitrogenShortOfABondDoublesItsBondToABareOxygen) {
  // An N read with a plus, bonded to a carbon, to an O- and by a plain bond to an O read as
  // given, which has `others` more bonds.
  struct Case {
    const char *name;
    int nCharge;
    const char *oxygen;
    int others;
    BondType expected;
  };
  const Case cases[] = {
      {"a nitro group's O", 1, "O", 0, DOUBLE},
      {"its O with a line read as a count", 1, "O1", 0, DOUBLE},
      {"an uncharged N", 0, "O", 0, SINGLE},
      {"a methoxy", 1, "OC", 0, SINGLE},
      {"an O of two bonds", 1, "O", 1, SINGLE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Molecule m;
    m.setInitialAvgBondLength(40);
    const Skeleton::Vertex n = m.addVertex(Vec2d(100, 100)), o = m.addVertex(Vec2d(120, 65));
    const Skeleton::Vertex minus = m.addVertex(Vec2d(120, 135));
    m.addBond(m.addVertex(Vec2d(60, 100)), n, SINGLE);
    const Skeleton::Edge bond = m.addBond(n, o, SINGLE);
    m.addBond(n, minus, SINGLE);
    if (c.others > 0) m.addBond(o, m.addVertex(Vec2d(160, 65)), SINGLE);
    auto label = [&m](const Skeleton::Vertex &v, const Atom &atom) {
      m.getLabels().emplace_back();
      m.getLabels().back().satom.atoms.push_back(atom);
      m.getMappedLabels()[v] = &m.getLabels().back();
    };
    label(n, test::atom('N', 0, c.nCharge));
    label(o, test::atom('O', 0, 0, 0, std::string(c.oxygen) == "O1" ? 1 : 0));
    if (std::string(c.oxygen) == "OC")
      m.getMappedLabels()[o]->satom.atoms.push_back(test::atom('C'));
    label(minus, test::atom('O', 0, -1));
    EXPECT_EQ(ValenceCharges::raiseBonds(m), c.expected == DOUBLE ? 1 : 0);
    EXPECT_EQ(m.getBondType(bond), c.expected);
  }
}

TEST_F(ValenceChargesTest, AnOxygenLabelNoBondReachedJoinsTheNitrogenBesideIt) {
  // An N label (box 12 x 16 at its vertex) bonded to a carbon and, with `withMinus`, to an O-;
  // an O label read as given, its box `gap` px right of the N's, reached by no bond.
  struct Case {
    const char *name;
    int nCharge;
    bool withMinus, doubleToCarbon;
    int oCharge, gap;
    bool methoxy;
    int bonded;  // 0: none, else the bond's order
  };
  const Case cases[] = {
      {"a nitro group's O, its N short of two", 1, true, false, 0, 4, false, 2},
      {"the O- of an N=O", 0, false, true, -1, 4, false, 1},
      {"an uncharged O beside an N short of one", 1, true, true, 0, 4, false, 1},
      {"too far", 1, true, false, 0, 12, false, 0},
      {"a methoxy", 1, true, false, 0, 4, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Molecule m;
    m.setInitialAvgBondLength(40);
    auto label = [&m](const Skeleton::Vertex *v, const Atom &atom, const Rectangle &box) {
      m.getLabels().emplace_back();
      m.getLabels().back().satom.atoms.push_back(atom);
      m.getLabels().back().rect = box;
      if (v != nullptr) m.getMappedLabels()[*v] = &m.getLabels().back();
      return &m.getLabels().back();
    };
    const Skeleton::Vertex n = m.addVertex(Vec2d(106, 108));
    m.addBond(m.addVertex(Vec2d(60, 108)), n, c.doubleToCarbon ? DOUBLE : SINGLE);
    label(&n, test::atom('N', 0, c.nCharge), Rectangle(100, 100, 12, 16));
    if (c.withMinus) {
      const Skeleton::Vertex minus = m.addVertex(Vec2d(106, 150));
      m.addBond(n, minus, SINGLE);
      label(&minus, test::atom('O', 0, -1), Rectangle(100, 142, 12, 16));
    }
    Label *o = label(nullptr, test::atom('O', 0, c.oCharge), Rectangle(112 + c.gap, 96, 12, 16));
    if (c.methoxy) o->satom.atoms.push_back(test::atom('C'));
    EXPECT_EQ(ValenceCharges::attachOxygens(m), c.bonded > 0 ? 1 : 0);
    Skeleton::Vertex at;
    for (const auto &mapped : m.getMappedLabels())
      if (mapped.second == o) at = mapped.first;
    ASSERT_EQ(at.isNull(), c.bonded == 0);
    if (c.bonded == 0) continue;
    const Skeleton::Edge bond = m.findEdge(n, at);
    ASSERT_FALSE(bond.isNull());
    EXPECT_EQ(m.getBondType(bond), c.bonded == 2 ? DOUBLE : SINGLE);
  }
}

}  // namespace
}  // namespace varlo
