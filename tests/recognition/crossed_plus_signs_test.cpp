#include "recognition/crossed_plus_signs.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class CrossedPlusSignsTest : public SessionTest {};

// An N label 20 high at (100, 100) with a plain bond up to the right, to a carbon at (150, 75)
// that has a bond on; the bond passes through a vertex at `crossing` with arms to `arms`.
struct Drawing {
  Molecule m;
  Segment glyph;
  Skeleton::Vertex n, far;

  Drawing(Vec2d crossing, std::vector<Vec2d> arms, Atom read = test::atom('N')) {
    m.setInitialAvgBondLength(40);
    n = m.addVertex(Vec2d(100, 100));
    far = m.addVertex(Vec2d(150, 75));
    m.addBond(far, m.addVertex(Vec2d(190, 90)), SINGLE);
    const Skeleton::Vertex c = m.addVertex(crossing);
    m.addBond(n, c, SINGLE);
    m.addBond(c, far, SINGLE);
    for (const Vec2d &arm : arms) m.addBond(c, m.addVertex(arm), SINGLE);
    m.getLabels().emplace_back();
    Label &label = m.getLabels().back();
    label.rect = Rectangle(94, 90, 12, 20);
    label.satom.atoms.push_back(read);
    label.symbols.push_back(&glyph);
    m.getMappedLabels()[n] = &label;
  }
  int charge() { return m.getMappedLabels()[n]->satom.atoms.front().charge; }
};

TEST_F(CrossedPlusSignsTest, AShortCrossOnTheBondBesideAnNIsItsPlus) {
  // The bar of the plus, the bond taking its other arm, a little above the bond's line.
  Drawing d(Vec2d(115, 90), {Vec2d(115, 84), Vec2d(115, 96)});
  EXPECT_EQ(CrossedPlusSigns::read(d.m), 1);
  EXPECT_EQ(d.charge(), 1);
  EXPECT_FALSE(d.m.findEdge(d.n, d.far).isNull());
  EXPECT_EQ(d.m.getVerticesCount(), 3);
  EXPECT_EQ(d.m.getEdgesCount(), 2);
}

TEST_F(CrossedPlusSignsTest, LeavesWhatIsNoSignOnAnNsBond) {
  struct Case {
    const char *name;
    Vec2d crossing;
    std::vector<Vec2d> arms;
    Atom read;
  };
  const Case cases[] = {
      {"a branch as long as a bond", Vec2d(115, 90), {Vec2d(115, 60)}, test::atom('N')},
      {"a cross far from the N", Vec2d(135, 82), {Vec2d(135, 76), Vec2d(135, 88)}, test::atom('N')},
      {"a bent bond", Vec2d(115, 120), {Vec2d(115, 114), Vec2d(115, 126)}, test::atom('N')},
      {"beside an O", Vec2d(115, 90), {Vec2d(115, 84), Vec2d(115, 96)}, test::atom('O')},
      {"beside an N-", Vec2d(115, 90), {Vec2d(115, 84), Vec2d(115, 96)}, test::atom('N', 0, -1)},
  };
  for (const Case &c : cases) {
    Drawing d(c.crossing, c.arms, c.read);
    EXPECT_EQ(CrossedPlusSigns::read(d.m), 0) << c.name;
    EXPECT_EQ(d.charge(), c.read.charge) << c.name;
    EXPECT_TRUE(d.m.findEdge(d.n, d.far).isNull()) << c.name;
  }
}

}  // namespace
}  // namespace varlo
