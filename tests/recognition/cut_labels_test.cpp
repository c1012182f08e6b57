#include "recognition/cut_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class CutLabelsTest : public SessionTest {};

// A bond from a carbon to a label of `atoms` whose box has its left edge at `left` (20 wide) on
// a page 200 wide; a second bond to the label when `secondBond` is set. Returns the label's
// atoms after the repair, as text.
std::string repaired(const std::vector<Atom> &atoms, int left, bool secondBond = false) {
  Molecule m;
  m.setInitialAvgBondLength(40);
  const Skeleton::Vertex end = m.addVertex(Vec2d(left + 10, 100));
  m.addBond(m.addVertex(Vec2d(left - 30, 100)), end, SINGLE);
  if (secondBond) m.addBond(end, m.addVertex(Vec2d(left + 10, 60)), SINGLE);
  m.getLabels().emplace_back();
  Label &label = m.getLabels().back();
  label.satom.atoms = atoms;
  label.rect = Rectangle(left, 90, 20, 20);
  m.getMappedLabels()[end] = &label;
  CutLabels::restore(200, 200, m);
  std::string text;
  for (const Atom &a : label.satom.atoms) {
    text += a.labelFirst;
    if (a.labelSecond != 0) text += a.labelSecond;
  }
  return text;
}

TEST_F(CutLabelsTest, ASenselessLabelAtThePageEdgeIsAMethyl) {
  const int edge = 180, inside = 150;
  struct Case {
    const char *name;
    std::vector<Atom> atoms;
    int left;
    bool secondBond;
    const char *expected;
  };
  const Case cases[] = {
      {"an element no organic drawing holds", {test::atom('R', 'h')}, edge, false, "C"},
      {"a variable", {test::atom('X')}, edge, false, "C"},
      {"an unread glyph", {test::atom('?')}, edge, false, "C"},
      {"inside the page", {test::atom('R', 'h')}, inside, false, "Rh"},
      // What makes sense at a bond's end stays, cut or not.
      {"a group", {test::atom('O'), test::atom('M', 'e')}, edge, false, "OMe"},
      {"the H of an alkyne", {test::atom('H')}, edge, false, "H"},
      {"a second bond", {test::atom('R', 'h')}, edge, true, "Rh"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(repaired(c.atoms, c.left, c.secondBond), c.expected) << c.name;
}

}  // namespace
}  // namespace varlo
