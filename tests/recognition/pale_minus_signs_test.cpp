#include "recognition/pale_minus_signs.h"

#include <gtest/gtest.h>

#include "support/drawn_page.h"
#include "support/glyph_sheet.h"
#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class PaleMinusSignsTest : public SessionTest {};

constexpr int kCapHeight = 20;
// The O's box on the page.
const Rectangle kBox(60, 40, 18, 20);

enum class Sign { kNone, kMinus, kPlus, kLongLine };

// A grey page with an O 20 px high at (60, 40) in ink of level 90, a bond from its bottom down to
// (70, 120), and beside its upper right the sign `sign` in the pale ink of a blurred scan (level
// 170), with a speck of full black near it.
Image page(Sign sign) {
  Image p;
  p.init(160, 140);
  p.fillWhite();
  const test::GlyphSheet sheet(test::glyphSheetPath(0));
  const Segment &g = *sheet.glyph('O');
  const int width = g.getWidth() * kCapHeight / g.getHeight();
  for (int y = 0; y < kCapHeight; y++)
    for (int x = 0; x < width; x++)
      if (g.getByte(x * g.getWidth() / width, y * g.getHeight() / kCapHeight) == kInk)
        p.getByte(kBox.x + x, kBox.y + y) = 90;
  test::inkLine(p, Vec2d(70, 62), Vec2d(70, 120), 1.5);
  for (int i = 0; i < p.getWidth() * p.getHeight(); i++)
    if (p[i] == kInk) p[i] = 90;
  auto pale = [&p](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) p.getByte(x, y) = 170;
  };
  if (sign == Sign::kMinus || sign == Sign::kPlus) pale(82, 42, 89, 44);
  if (sign == Sign::kPlus) pale(84, 39, 86, 47);
  if (sign == Sign::kLongLine) pale(82, 42, 100, 44);
  p.getByte(92, 50) = 0;
  return p;
}

struct Reading {
  int charge;
  BondType bond;
};

// The O's charge and its bond after the repair, the bond from the O to an atom labelled
// `neighbour` (none: a plain carbon) with `extra` more single bonds.
Reading read(const Image &grey, BondType type, const Atom *neighbour = nullptr, int extra = 0) {
  Molecule m;
  m.setInitialAvgBondLength(60);
  const Skeleton::Vertex o = m.addVertex(Vec2d(69, 50));
  const Skeleton::Vertex other = m.addVertex(Vec2d(70, 120));
  const Skeleton::Edge bond = m.addBond(other, o, type);
  for (int k = 0; k < extra; k++) m.addBond(other, m.addVertex(Vec2d(30 + 20 * k, 130)), SINGLE);
  m.getLabels().emplace_back();
  m.getLabels().back().satom.atoms = {test::atom('O')};
  m.getLabels().back().rect = kBox;
  m.getMappedLabels()[o] = &m.getLabels().back();
  if (neighbour != nullptr) {
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms = {*neighbour};
    m.getLabels().back().rect = Rectangle(64, 110, 12, 20);
    m.getMappedLabels()[other] = &m.getLabels().back();
  }
  PaleMinusSigns::read(grey, kCapHeight, m);
  return {m.getMappedLabels()[o]->satom.atoms.front().charge, m.getBondType(bond)};
}

TEST_F(PaleMinusSignsTest, APaleMinusBesideAnOWithOneBondChargesIt) {
  EXPECT_EQ(read(page(Sign::kMinus), SINGLE).charge, -1);
  // A nitro group's N+ that took the blurred line of its O- for a double bond.
  const Atom cation = test::atom('N', 0, 1);
  const Reading nitro = read(page(Sign::kMinus), DOUBLE, &cation, 3);
  EXPECT_EQ(nitro.charge, -1);
  EXPECT_EQ(nitro.bond, SINGLE);
}

TEST_F(PaleMinusSignsTest, OtherInkOrBondsLeaveTheOAsRead) {
  // No sign, a plus, a line running on past the place of a sign.
  for (Sign sign : {Sign::kNone, Sign::kPlus, Sign::kLongLine})
    EXPECT_EQ(read(page(sign), SINGLE).charge, 0);
  // The double bond of a carbonyl, and of an N+ whose bonds leave no room for more.
  const Reading carbonyl = read(page(Sign::kMinus), DOUBLE);
  EXPECT_EQ(carbonyl.charge, 0);
  EXPECT_EQ(carbonyl.bond, DOUBLE);
  const Atom cation = test::atom('N', 0, 1);
  EXPECT_EQ(read(page(Sign::kMinus), DOUBLE, &cation, 2).charge, 0);
}

}  // namespace
}  // namespace varlo
