#include "recognition/double_bond_stubs.h"

#include <gtest/gtest.h>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class DoubleBondStubsTest : public SessionTest {};

struct Case {
  const char *name;
  // The stub's end, its bond from the N and the bond on to the O.
  Vec2d end;
  BondType stub;
  BondType bond;
  bool oLabelled;
  // A second bond of the O's atom.
  bool oBranched;
  bool joined;
};

// An N label (box 12 x 20 at (94, 150), its atom at the middle) bonded to a ring carbon below it
// and, by a stub to `end`, on to an O label at (70, 185): bonds of 40 px.
bool joined(const Case &c) {
  Molecule m;
  m.setInitialAvgBondLength(40);
  const Skeleton::Vertex n = m.addVertex(Vec2d(100, 160));
  m.addBond(n, m.addVertex(Vec2d(100, 200)), SINGLE);
  const Skeleton::Vertex stub = m.addVertex(c.end);
  const Skeleton::Vertex o = m.addVertex(Vec2d(70, 185));
  m.addBond(n, stub, c.stub);
  m.addBond(stub, o, c.bond);
  if (c.oBranched) m.addBond(o, m.addVertex(Vec2d(40, 200)), SINGLE);
  m.getLabels().emplace_back();
  m.getLabels().back().satom.atoms = {test::atom('N', 0, 1)};
  m.getLabels().back().rect = Rectangle(94, 150, 12, 20);
  m.getMappedLabels()[n] = &m.getLabels().back();
  if (c.oLabelled) {
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms = {test::atom('O')};
    m.getLabels().back().rect = Rectangle(64, 175, 12, 20);
    m.getMappedLabels()[o] = &m.getLabels().back();
  }
  const int count = DoubleBondStubs::join(m);
  const Skeleton::Edge e = m.findEdge(n, o);
  const bool bonded = !e.isNull() && m.getBondType(e) == DOUBLE && !m.containsVertex(stub);
  EXPECT_EQ(count, bonded ? 1 : 0) << c.name;
  return bonded;
}

TEST_F(DoubleBondStubsTest, JoinsADoubleBondEndingOnTheFootOfALetter) {
  const Case cases[] = {
      {"stub on the N's foot", Vec2d(95, 169), SINGLE, DOUBLE, true, false, true},
      {"stub ending apart from the letters", Vec2d(86, 172), SINGLE, DOUBLE, true, false, false},
      {"single bond on (joinStubsToLabels's)", Vec2d(95, 169), SINGLE, SINGLE, true, false, false},
      {"double stub", Vec2d(95, 169), DOUBLE, DOUBLE, true, false, false},
      {"carbon at the far end", Vec2d(95, 169), SINGLE, DOUBLE, false, false, false},
      {"far atom of two bonds", Vec2d(95, 169), SINGLE, DOUBLE, true, true, false},
  };
  for (const Case &c : cases) EXPECT_EQ(joined(c), c.joined) << c.name;
}

}  // namespace
}  // namespace varlo
