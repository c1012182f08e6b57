#include "recognition/pale_hashed_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/drawn_page.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class PaleHashedLinesTest : public SessionTest {};

// A centre at (60, 40) with lines to (30, 25) and (90, 25) (to the first only, unless
// `branched`) and a line from the first on to (10, 40), drawn at `lineLevel`, and a plain bond,
// traced from its far end, from the centre down to (60, 80): a band at `smearLevel`, widening
// from a half width of 1 px at the centre to `wideHalf` at its end. Returns the bond after the
// repair.
struct Case {
  const char *name;
  unsigned char lineLevel, smearLevel;
  double wideHalf;
  bool branched;
  bool hashed;
};

void run(const Case &c) {
  SCOPED_TRACE(c.name);
  Image page(120, 100);
  page.fillWhite();
  const Vec2d centre(60, 40), left(30, 25), right(90, 25), farLeft(10, 40), end(60, 80);
  test::greyLine(page, centre, left, 1.5, c.lineLevel);
  test::greyLine(page, left, farLeft, 1.5, c.lineLevel);
  if (c.branched) test::greyLine(page, centre, right, 1.5, c.lineLevel);
  for (int y = 40; y <= 80; y++) {
    const double half = 1 + (c.wideHalf - 1) * (y - centre.y) / 40;
    for (int x = 0; x < page.getWidth(); x++)
      if (std::fabs(x - centre.x) <= half && page.getByte(x, y) == 255)
        page.getByte(x, y) = c.smearLevel;
  }

  Molecule m;
  const Skeleton::Vertex c0 = m.addVertex(centre), e = m.addVertex(end);
  const Skeleton::Vertex l = m.addVertex(left);
  m.addBond(c0, l, SINGLE);
  m.addBond(l, m.addVertex(farLeft), SINGLE);
  if (c.branched) m.addBond(c0, m.addVertex(right), SINGLE);
  m.addBond(e, c0, SINGLE);

  EXPECT_EQ(PaleHashedLines::restore(page, m), c.hashed ? 1 : 0);
  const Skeleton::Edge bond = m.findEdge(e, c0);
  ASSERT_FALSE(bond.isNull());
  EXPECT_EQ(m.getBondType(bond), c.hashed ? SINGLE_DOWN : SINGLE);
  // Drawn from the stereo centre.
  if (c.hashed) {
    EXPECT_EQ(m.getBondBegin(bond), c0);
  }
}

TEST_F(PaleHashedLinesTest, APalePlainBondWideningFromACentreIsAHashedWedge) {
  const Case cases[] = {
      {"a smear widening from the centre", 100, 190, 6, true, true},
      {"a line as dark as the others", 100, 100, 1.5, true, false},
      // Pale but even: a pale line, no smear of strokes growing longer.
      {"a pale even line", 100, 190, 1.5, true, false},
      // Sharp lines are near black: hash strokes stay apart on such a page.
      {"a sharp page", 0, 190, 6, true, false},
      // Two bonds make no stereo centre.
      {"no centre", 100, 190, 6, false, false},
  };
  for (const Case &c : cases) run(c);
}

}  // namespace
}  // namespace varlo
