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
