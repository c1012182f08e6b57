#include "recognition/stereo_hydrogens.h"

#include <gtest/gtest.h>

#include <string>

#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class StereoHydrogensTest : public SessionTest {};

// A stereo centre with a bond of `type` to a label read as `read` from `glyphs` symbols, and a
// second bond to that label when `secondBond` is set. Returns the label's text after the repair.
std::string repaired(BondType type, Atom read, int glyphs = 1, bool secondBond = false) {
  Molecule m;
  m.setInitialAvgBondLength(40);
  const Skeleton::Vertex centre = m.addVertex(Vec2d(100, 100));
  const Skeleton::Vertex end = m.addVertex(Vec2d(100, 140));
  m.addBond(m.addVertex(Vec2d(60, 100)), centre, SINGLE);
  m.addBond(centre, end, type);
  if (secondBond) m.addBond(end, m.addVertex(Vec2d(140, 140)), SINGLE);
  Segment glyph;
  m.getLabels().emplace_back();
  Label &label = m.getLabels().back();
  label.satom.atoms.push_back(read);
  label.symbols.assign(static_cast<size_t>(glyphs), &glyph);
  m.getMappedLabels()[end] = &label;
  StereoHydrogens::restore(m);
  std::string text;
  for (const Atom &a : label.satom.atoms) {
    text += a.labelFirst;
    if (a.labelSecond != 0) text += a.labelSecond;
    if (a.charge != 0 || a.count != 0) text += "*";
  }
  return text;
}

TEST_F(StereoHydrogensTest, ANonElementAtAWedgeEndIsItsHydrogen) {
  struct Case {
    const char *name;
    BondType type;
    Atom read;
    int glyphs;
    bool secondBond;
    const char *expected;
  };
  const Case cases[] = {
      {"M at a hashed wedge", SINGLE_DOWN, test::atom('M'), 1, false, "H"},
      {"R with a number at a solid wedge", SINGLE_UP, test::atom('R', 0, 2), 1, false, "H"},
      {"an unread glyph", SINGLE_DOWN, test::atom('?'), 1, false, "H"},
      // An element is what the drawing says, wedge or not.
      {"an N", SINGLE_DOWN, test::atom('N'), 1, false, "N"},
      {"a plain bond", SINGLE, test::atom('M'), 1, false, "M"},
      // Two glyphs make no lone H, and an H ends no second bond.
      {"two glyphs", SINGLE_DOWN, test::atom('M'), 2, false, "M"},
      {"a second bond", SINGLE_DOWN, test::atom('M'), 1, true, "M"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(repaired(c.type, c.read, c.glyphs, c.secondBond), c.expected) << c.name;
}

}  // namespace
}  // namespace varlo
