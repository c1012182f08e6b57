#include "recognition/stray_fragments.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class StrayFragmentsTest : public SessionTest {};

// A chain of `atoms` plain atoms from (0, 0), 40 px bonds.
void chain(Molecule &m, int atoms) {
  Skeleton::Vertex previous = m.addVertex(Vec2d(0, 0));
  for (int i = 1; i < atoms; i++) {
    const Skeleton::Vertex v = m.addVertex(Vec2d(40 * i, 20 * (i % 2)));
    m.addBond(previous, v, SINGLE);
    previous = v;
  }
}

TEST_F(StrayFragmentsTest, BareStrokesApartFromADrawingGoLabelsStay) {
  Molecule m;
  chain(m, 6);
  m.addBond(Vec2d(0, 200), Vec2d(30, 200), SINGLE);  // a dash of the text below
  m.addVertex(Vec2d(300, 0));                        // a speck
  const Skeleton::Vertex chloride = m.addVertex(Vec2d(300, 100));
  m.getLabels().emplace_back();
  m.getLabels().back().satom.atoms.push_back(test::atom('C', 'l', -1));
  m.getMappedLabels()[chloride] = &m.getLabels().back();
  EXPECT_EQ(StrayFragments::remove(m), 2);
  EXPECT_EQ(m.getVerticesCount(), 7);
  EXPECT_TRUE(m.containsVertex(chloride));
}

TEST_F(StrayFragmentsTest, ACompoundsNameBesideTheDrawingGoes) {
  // Two labelled atoms bonded by a hyphen: below the chain (the name HB-1 read as B and I) they
  // go; with one of them inside the chain's box, or without the bond, they stay.
  struct Case {
    const char *name;
    Vec2d first, second;
    bool bonded, removed;
  };
  const Case cases[] = {
      {"a name below the drawing", Vec2d(60, 100), Vec2d(100, 100), true, true},
      {"reaching into the drawing's box", Vec2d(60, 10), Vec2d(100, 100), true, false},
      {"two ions apart", Vec2d(60, 100), Vec2d(100, 100), false, false},
  };
  for (const Case &c : cases) {
    Molecule m;
    chain(m, 6);
    const Skeleton::Vertex a = m.addVertex(c.first), b = m.addVertex(c.second);
    if (c.bonded) m.addBond(a, b, SINGLE);
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms.push_back(test::atom('B'));
    m.getMappedLabels()[a] = &m.getLabels().back();
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms.push_back(test::atom('I'));
    m.getMappedLabels()[b] = &m.getLabels().back();
    EXPECT_EQ(StrayFragments::remove(m), c.removed ? 1 : 0) << c.name;
    EXPECT_EQ(m.getVerticesCount(), c.removed ? 6 : 8) << c.name;
  }
}

TEST_F(StrayFragmentsTest, SmallDrawingsKeepEveryFragment) {
  // Three pieces of an ethane and a propane: no drawing to tell strays from.
  Molecule m;
  chain(m, 4);
  m.addBond(Vec2d(0, 200), Vec2d(30, 200), SINGLE);
  EXPECT_EQ(StrayFragments::remove(m), 0);
  EXPECT_EQ(m.getVerticesCount(), 6);
}

}  // namespace
}  // namespace varlo
