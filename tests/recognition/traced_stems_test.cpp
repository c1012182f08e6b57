#include "recognition/traced_stems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class TracedStemsTest : public SessionTest {};

struct Outcome {
  std::string text;
  // The neighbours of the label's atom, and whether the ring carbon's bond still begins there.
  int degree = 0;
  bool boundToRing = false;
  bool wedgeFromRing = false;
};

// A label of `atoms` in a box 10 wide and 14 high at (100, 100), its atom bonded to a vertex at
// (`x`, `y`), which is bonded on, by a wedge from the ring's side, to a ring carbon at (150, 80)
// when `onward` is set; that vertex is another label's atom when `labelled` is set.
Outcome repaired(const std::vector<Atom> &atoms, double x, double y, bool onward = true,
                 bool labelled = false) {
  Molecule m;
  m.setInitialAvgBondLength(40);
  const Skeleton::Vertex atom = m.addVertex(Vec2d(105, 107));
  const Skeleton::Vertex end = m.addVertex(Vec2d(x, y));
  const Skeleton::Vertex ring = m.addVertex(Vec2d(150, 80));
  m.addBond(atom, end, SINGLE);
  if (onward) m.addBond(ring, end, SINGLE_UP);
  m.getLabels().emplace_back();
  Label &label = m.getLabels().back();
  label.satom.atoms = atoms;
  label.rect = Rectangle(100, 100, 10, 14);
  m.getMappedLabels()[atom] = &label;
  if (labelled) {
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms = {test::atom('N')};
    m.getLabels().back().rect = Rectangle(static_cast<int>(x) - 5, static_cast<int>(y) - 7, 10, 14);
    m.getMappedLabels()[end] = &m.getLabels().back();
  }
  TracedStems::restore(m);
  Outcome out;
  for (const Atom &a : label.satom.atoms) {
    out.text += a.labelFirst;
    if (a.labelSecond != 0) out.text += a.labelSecond;
  }
  out.degree = m.getDegree(atom);
  for (const Skeleton::Edge &e : m.getIncidentEdges(atom))
    if (m.getOtherEnd(e, atom) == ring) {
      out.boundToRing = true;
      out.wedgeFromRing = m.getBondBegin(e) == ring && m.getBondType(e) == SINGLE_UP;
    }
  return out;
}

TEST_F(TracedStemsTest, TheLOfAClTracedAsTheBondsEndIsRead) {
  const Outcome cl = repaired({test::atom('C')}, 113, 104);
  EXPECT_EQ(cl.text, "Cl");
  EXPECT_EQ(cl.degree, 1);
  EXPECT_TRUE(cl.boundToRing);
  EXPECT_TRUE(cl.wedgeFromRing);
}

TEST_F(TracedStemsTest, OtherLabelsAndPlacesStayAsRead) {
  struct Case {
    const char *name;
    std::vector<Atom> atoms;
    double x, y;
    bool onward, labelled;
  };
  const Case cases[] = {
      {"the vertex left of the C", {test::atom('C')}, 96, 104, true, false},
      {"the vertex a letter beyond the C", {test::atom('C')}, 124, 104, true, false},
      {"the vertex above the label", {test::atom('C')}, 113, 90, true, false},
      {"a CH", {test::atom('C'), test::atom('H')}, 113, 104, true, false},
      {"an N", {test::atom('N')}, 113, 104, true, false},
      {"nothing beyond the vertex", {test::atom('C')}, 113, 104, false, false},
      {"the vertex another label's atom", {test::atom('C')}, 113, 104, true, true},
  };
  for (const Case &c : cases) {
    const Outcome out = repaired(c.atoms, c.x, c.y, c.onward, c.labelled);
    std::string drawn;
    for (const Atom &a : c.atoms) drawn += symbolOf(a);
    EXPECT_EQ(out.text, drawn) << c.name;
    EXPECT_FALSE(out.boundToRing) << c.name;
  }
}

}  // namespace
}  // namespace varlo
