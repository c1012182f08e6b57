#include "recognition/faint_wedges.h"

#include <gtest/gtest.h>

#include "support/session_fixture.h"

namespace varlo {
namespace {

class FaintWedgesTest : public SessionTest {};

void fill(Image &page, int x0, int y0, int x1, int y1, unsigned char value) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) page.getByte(x, y) = value;
}

// Three bonds along y = 10 drawn at `lineLevel`, and two solid wedges along y = 30: one drawn
// with a core at `coreLevel`, one at `smearLevel`, in strokes 2 px wide 2 px apart when
// `strokes`. Returns the two wedges' types after the repair.
std::pair<BondType, BondType> repaired(unsigned char lineLevel, unsigned char coreLevel,
                                       unsigned char smearLevel, bool strokes = false) {
  Image page(100, 60);
  fill(page, 10, 9, 90, 11, lineLevel);
  fill(page, 10, 28, 40, 32, coreLevel);
  for (int x = 50; x <= 80; x++)
    if (!strokes || x % 4 < 2) fill(page, x, 28, x, 32, smearLevel);
  Molecule m;
  m.setInitialAvgBondLength(30);
  Skeleton::Vertex a = m.addVertex(Vec2d(10, 10)), b = m.addVertex(Vec2d(40, 10));
  Skeleton::Vertex c = m.addVertex(Vec2d(70, 10)), d = m.addVertex(Vec2d(90, 10));
  m.addBond(a, b, SINGLE);
  m.addBond(b, c, SINGLE);
  m.addBond(c, d, SINGLE);
  const Skeleton::Edge solid = m.addBond(Vec2d(10, 30), Vec2d(40, 30), SINGLE_UP);
  const Skeleton::Edge smear = m.addBond(Vec2d(50, 30), Vec2d(80, 30), SINGLE_UP);
  FaintWedges::restore(page, m);
  return {m.getBondType(solid), m.getBondType(smear)};
}

TEST_F(FaintWedgesTest, OnABlurredPageAWedgeIsReadByHowDarkItsCoreIsAgainstTheLines) {
  struct Case {
    const char *name;
    unsigned char smearLevel;
    bool strokes;
    BondType expected;
  };
  const Case cases[] = {
      {"a smear far paler than the lines: hashed", 200, false, SINGLE_DOWN},
      {"strokes as dark as the lines, apart: hashed", 110, true, SINGLE_DOWN},
      // A line whose end blur thickened was traced as a wedge: as dark as a line all along.
      {"as dark as a line all along: a line", 110, false, SINGLE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto blurred = repaired(100, 40, c.smearLevel, c.strokes);
    EXPECT_EQ(blurred.first, SINGLE_UP);
    EXPECT_EQ(blurred.second, c.expected);
  }
  // Sharp lines are near black: the page is not blurred and every wedge stays as traced.
  const auto sharp = repaired(0, 0, 110);
  EXPECT_EQ(sharp.first, SINGLE_UP);
  EXPECT_EQ(sharp.second, SINGLE_UP);
}

}  // namespace
}  // namespace varlo
