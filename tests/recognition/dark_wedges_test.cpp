#include "recognition/dark_wedges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/drawn_page.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class DarkWedgesTest : public SessionTest {};

// A centre at (60, 40) with lines to (30, 25) and (90, 25) (to the first only, unless
// `branched`) drawn at `lineLevel`, and a plain bond, traced from the label's end, down to an O
// label whose box (12 px square) begins at y = 78. Down to the box runs a band `lineLevel`
// dark at the centre and `wideLevel` at the box, darkening over its second half, widening from
// a half width of 1 px to `wideHalf`. Returns the bond after the repair.
struct Case {
  const char *name;
  unsigned char lineLevel, wideLevel;
  double wideHalf;
  bool branched;
  bool wedge;
};

void run(const Case &c) {
  SCOPED_TRACE(c.name);
  Image page(120, 100);
  page.fillWhite();
  const Vec2d centre(60, 40), left(30, 25), right(90, 25), oxygen(60, 84);
  test::greyLine(page, centre, left, 1.5, c.lineLevel);
  if (c.branched) test::greyLine(page, centre, right, 1.5, c.lineLevel);
  for (int y = 40; y < 78; y++) {
    const double s = (y - centre.y) / 37;
    const double half = 1 + (c.wideHalf - 1) * s;
    const int level = static_cast<int>(c.lineLevel - (c.lineLevel - c.wideLevel) * s * s);
    for (int x = 0; x < page.getWidth(); x++)
      if (std::fabs(x - centre.x) <= half)
        page.getByte(x, y) = static_cast<unsigned char>(std::min<int>(page.getByte(x, y), level));
  }

  Molecule m;
  const Skeleton::Vertex c0 = m.addVertex(centre), o = m.addVertex(oxygen);
  m.addBond(c0, m.addVertex(left), SINGLE);
  if (c.branched) m.addBond(c0, m.addVertex(right), SINGLE);
  m.addBond(o, c0, SINGLE);
  m.getLabels().emplace_back();
  Label &label = m.getLabels().back();
  label.rect = Rectangle(54, 78, 12, 12);
  m.getMappedLabels()[o] = &label;

  EXPECT_EQ(DarkWedges::restore(page, m), c.wedge ? 1 : 0);
  const Skeleton::Edge bond = m.findEdge(o, c0);
  ASSERT_FALSE(bond.isNull());
  EXPECT_EQ(m.getBondType(bond), c.wedge ? SINGLE_UP : SINGLE);
  // Drawn from the stereo centre.
  if (c.wedge) {
    EXPECT_EQ(m.getBondBegin(bond), c0);
  }
}

TEST_F(DarkWedgesTest, ABondDarkeningAndWideningTowardsItsLabelIsASolidWedge) {
  const Case cases[] = {
      {"a solid wedge blurred", 100, 15, 5, true, true},
      {"a line", 100, 100, 1.5, true, false},
      // Darker only, no wider: the rim of something beside it, no wedge.
      {"a line darkening", 100, 15, 1.5, true, false},
      // Sharp lines are near black: the tracing sees a wedge's width itself.
      {"a sharp page", 0, 0, 5, true, false},
      // Two bonds make no stereo centre.
      {"no centre", 100, 15, 5, false, false},
  };
  for (const Case &c : cases) run(c);
}

}  // namespace
}  // namespace varlo
