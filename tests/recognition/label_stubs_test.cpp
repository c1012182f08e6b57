/*
 * Builds a small molecule for each row of a table, runs LabelStubs::remove on it and checks
 * whether the short bond at the labelled atom went, together with its end vertex. The rows vary
 * the label's atoms, the place of the stub's end, the bond type and whether that end has a label
 * itself. stubRemoved turns a row into a molecule and reports the outcome, which the test compares
 * with the row's expectation.
 */
#include "recognition/label_stubs.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class LabelStubsTest : public SessionTest {};

struct Stub {
  const char *name;
  std::vector<Atom> atoms;
  // The stub's far end and its bond to the label's atom.
  Vec2d end;
  BondType type;
  bool endLabelled;
  bool removed;
};

// A chain of 40 px bonds, its last carbon bonded by a wedge to a label of `atoms` (box 20 x 14
// at (100, 100), the atom at its middle), and the stub from the atom to `end`.
bool stubRemoved(const Stub &c) {
  Molecule m;
  m.setInitialAvgBondLength(40);
  const Skeleton::Vertex a = m.addVertex(Vec2d(20, 180));
  const Skeleton::Vertex b = m.addVertex(Vec2d(55, 160));
  const Skeleton::Vertex d = m.addVertex(Vec2d(90, 180));
  const Skeleton::Vertex e = m.addVertex(Vec2d(110, 145));
  const Skeleton::Vertex atom = m.addVertex(Vec2d(110, 107));
  m.addBond(a, b, SINGLE);
  m.addBond(b, d, SINGLE);
  m.addBond(d, e, SINGLE);
  m.addBond(e, atom, SINGLE_DOWN);
  m.getLabels().emplace_back();
  m.getLabels().back().satom.atoms = c.atoms;
  m.getLabels().back().rect = Rectangle(100, 100, 20, 14);
  // The map holds the label's address while a labelled end adds a second label below, so this
  // relies on the labels staying in place as their list grows.
  m.getMappedLabels()[atom] = &m.getLabels().back();
  const Skeleton::Vertex end = m.addVertex(c.end);
  m.addBond(atom, end, c.type);
  if (c.endLabelled) {
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms = {test::atom('O')};
    m.getLabels().back().rect =
        Rectangle(static_cast<int>(c.end.x) - 5, static_cast<int>(c.end.y) - 7, 10, 14);
    m.getMappedLabels()[end] = &m.getLabels().back();
  }
  const int removed = LabelStubs::remove(14, m);
  // The count and the molecule must agree: a removal counted as 1 has to take the end vertex too,
  // and any other count has to leave it.
  EXPECT_EQ(removed == 1, !m.containsVertex(end)) << c.name;
  return removed == 1;
}

TEST_F(LabelStubsTest, StubsGivingTheLabelABondTooManyGo) {
  // The atom is at (110, 107), so an end at (112, 112) lies about 5 px away inside the label's
  // box, and (150, 107) a full 40 px bond away.
  const Stub cases[] = {
      {"a double stub on a Br", {test::atom('B', 'r')}, Vec2d(112, 112), DOUBLE, false, true},
      {"a single stub on a Cl", {test::atom('C', 'l')}, Vec2d(104, 116), SINGLE, false, true},
      {"a stub on an OH", {test::atom('O'), test::atom('H')}, Vec2d(112, 112), SINGLE, false, true},
      {"a stub on an N the atom may bond",
       {test::atom('N')},
       Vec2d(112, 112),
       SINGLE,
       false,
       false},
      {"a stub of a bond's length", {test::atom('B', 'r')}, Vec2d(150, 107), SINGLE, false, false},
      {"a stub ending apart from the label",
       {test::atom('B', 'r')},
       Vec2d(110, 80),
       SINGLE,
       false,
       false},
      {"a stub to another label", {test::atom('B', 'r')}, Vec2d(112, 112), SINGLE, true, false},
      {"a stub on a label of no element", {test::atom('A')}, Vec2d(112, 112), DOUBLE, false, false},
  };
  for (const Stub &c : cases) EXPECT_EQ(stubRemoved(c), c.removed) << c.name;
}

}  // namespace
}  // namespace varlo
