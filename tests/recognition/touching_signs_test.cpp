#include "recognition/touching_signs.h"

#include <gtest/gtest.h>

#include "support/drawn_page.h"
#include "support/label_atom.h"

namespace varlo {
namespace {

// An O whose box is (20, 50) 13 x 14 ends a bond coming from the upper right, as drawing programs
// set a carboxylate's oxygen; `bar` adds a short horizontal bar at the box's upper right, where
// the bond's end runs into it. `first` and `type` give the atom and its bond. With `middle`, the
// bond comes in flatter and its atom stands at the letter's middle, off the bond's line, as a
// label's atom does once the label is placed.
struct Case {
  const char *name;
  bool bar;
  double barLength;
  char first;
  BondType type;
  int charge;
  bool middle = false;
  // Where the bar starts, and the half width of the bond's stroke.
  double barX = 36, barY = 52.5, bondHalfWidth = 1.2;
};

int chargeRead(const Case &c) {
  Image page(120, 100);
  page.fillWhite();
  const Vec2d end(36, 50), far = c.middle ? Vec2d(90, 36) : Vec2d(90, 20);
  test::inkLine(page, end, far, c.bondHalfWidth);
  // A thin drawing's minus is thin too.
  const double barHalfWidth = c.bondHalfWidth < 1 ? 0.6 : 1.0;
  if (c.bar)
    test::inkLine(page, Vec2d(c.barX, c.barY), Vec2d(c.barX + c.barLength, c.barY), barHalfWidth);

  Molecule molecule;
  const Skeleton::Vertex v = molecule.addVertex(c.middle ? Vec2d(26.5, 57) : end);
  molecule.addBond(v, molecule.addVertex(far), c.type);
  Segment letter;
  molecule.getLabels().emplace_back();
  Label &label = molecule.getLabels().back();
  label.rect = Rectangle(20, 50, 13, 14);
  label.symbols.push_back(&letter);
  label.satom.atoms.push_back(test::atom(c.first));
  molecule.getMappedLabels()[v] = &label;

  TouchingSigns::read(page, molecule);
  return label.satom.atoms.front().charge;
}

TEST(TouchingSignsTest, MinusTouchingTheBondOfAOneLetterAnion) {
  const Case cases[] = {
      {"minus at the bond's end", true, 6, 'O', SINGLE, -1},
      {"sulfur's minus", true, 6, 'S', SINGLE, -1},
      {"the bond alone", false, 0, 'O', SINGLE, 0},
      // Running out of the zone, the bar is a line of the drawing, not a sign.
      {"a long bar", true, 20, 'O', SINGLE, 0},
      // A nitrogen's minus is not sought, nor one on an atom with a double bond.
      {"nitrogen", true, 6, 'N', SINGLE, 0},
      {"double bond", true, 6, 'O', DOUBLE, 0},
      {"the atom at the letter's middle", true, 6, 'O', SINGLE, -1, true},
      {"the atom at the letter's middle, the bond alone", false, 0, 'O', SINGLE, 0, true},
      // The bond ends at the minus, which lies on the bond's line and goes with its stroke.
      {"a minus on the bond's line", true, 6, 'O', SINGLE, -1, false, 31, 50.5, 0.7},
  };
  for (const Case &c : cases) EXPECT_EQ(chargeRead(c), c.charge) << c.name;
}

}  // namespace
}  // namespace varlo
