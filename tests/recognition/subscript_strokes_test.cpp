#include "recognition/subscript_strokes.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class SubscriptStrokesTest : public SessionTest {};

constexpr int kCapHeight = 20;

struct Case {
  const char *name;
  std::vector<Atom> atoms;
  // The stroke's end, from the label's atom.
  Vec2d end;
  bool removed;
};

// A chain of 60 px bonds ending at the atom (at (110, 112)) of a label of `atoms` in the box
// 40 x 20 at (100, 100), and a stroke from the atom to `end`.
bool removed(const Case &c) {
  Molecule m;
  m.setInitialAvgBondLength(60);
  const Skeleton::Vertex a = m.addVertex(Vec2d(0, 170));
  const Skeleton::Vertex b = m.addVertex(Vec2d(50, 140));
  const Skeleton::Vertex atom = m.addVertex(Vec2d(110, 112));
  m.addBond(a, b, SINGLE);
  m.addBond(m.addVertex(Vec2d(0, 110)), a, SINGLE);
  m.addBond(b, atom, SINGLE);
  const Skeleton::Vertex end = m.addVertex(c.end);
  m.addBond(atom, end, SINGLE);
  m.getLabels().emplace_back();
  m.getLabels().back().satom.atoms = c.atoms;
  m.getLabels().back().rect = Rectangle(100, 100, 40, 20);
  m.getMappedLabels()[atom] = &m.getLabels().back();
  const int count = SubscriptStrokes::remove(kCapHeight, m);
  EXPECT_EQ(count, m.containsVertex(end) ? 0 : 1) << c.name;
  return !m.containsVertex(end);
}

TEST_F(SubscriptStrokesTest, TakesOutTheCountOfHydrogensTracedAsABond) {
  const std::vector<Atom> nh3 = {test::atom('N', 0, 1), test::atom('H')};
  const Case cases[] = {
      {"stroke under the label's end", nh3, Vec2d(140, 124), true},
      {"stroke ending inside the label's lower right", nh3, Vec2d(134, 118), true},
      {"bond leaving downwards", nh3, Vec2d(130, 150), false},
      {"bond leaving to the right", nh3, Vec2d(150, 112), false},
      {"stroke under the label's start", nh3, Vec2d(104, 124), false},
      {"label without hydrogens", {test::atom('N', 0, 1)}, Vec2d(140, 124), false},
  };
  for (const Case &c : cases) EXPECT_EQ(removed(c), c.removed) << c.name;
}

}  // namespace
}  // namespace varlo
