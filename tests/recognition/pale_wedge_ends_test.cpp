#include "recognition/pale_wedge_ends.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/drawn_page.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class PaleWedgeEndsTest : public SessionTest {};

// A centre at (60, 50) with lines to (30, 35) and (90, 35), and one from the first on to
// (10, 50), drawn at `lineLevel` (bonds about 34 px long). From the centre straight down runs
// a band `length` px long at `bandLevel`, widening from a half width of 1 px to `wideHalf`.
// With `atEnd` an atom stands where the band ends. Returns how many wedges the repair bonded.
struct Case {
  const char *name;
  unsigned char lineLevel, bandLevel;
  double length, wideHalf;
  bool atEnd;
  int bonded;
};

void run(const Case &c) {
  SCOPED_TRACE(c.name);
  Image page(120, 140);
  page.fillWhite();
  const Vec2d centre(60, 50), left(30, 35), right(90, 35), farLeft(10, 50);
  test::greyLine(page, centre, left, 1.5, c.lineLevel);
  test::greyLine(page, centre, right, 1.5, c.lineLevel);
  test::greyLine(page, left, farLeft, 1.5, c.lineLevel);
  for (int y = 50; y <= 50 + c.length; y++) {
    const double half = 1 + (c.wideHalf - 1) * (y - centre.y) / c.length;
    for (int x = 0; x < page.getWidth(); x++)
      if (std::fabs(x - centre.x) <= half && page.getByte(x, y) == 255)
        page.getByte(x, y) = c.bandLevel;
  }

  Molecule m;
  const Skeleton::Vertex c0 = m.addVertex(centre), l = m.addVertex(left);
  m.addBond(c0, l, SINGLE);
  m.addBond(c0, m.addVertex(right), SINGLE);
  m.addBond(l, m.addVertex(farLeft), SINGLE);
  if (c.atEnd) m.addVertex(Vec2d(centre.x, centre.y + c.length));

  EXPECT_EQ(PaleWedgeEnds::restore(page, m), c.bonded);
  if (c.bonded == 0) {
    EXPECT_EQ(m.getDegree(c0), 2);
    return;
  }
  ASSERT_EQ(m.getDegree(c0), 3);
  for (const Skeleton::Edge &e : m.getIncidentEdges(c0)) {
    const Skeleton::Vertex end = m.getOtherEnd(e, c0);
    if (m.getVertexPos(end).y <= centre.y) continue;
    EXPECT_EQ(m.getBondType(e), SINGLE_DOWN);
    EXPECT_EQ(m.getBondBegin(e), c0);
    // The new atom stands where the band ends.
    EXPECT_NEAR(m.getVertexPos(end).x, centre.x, 2);
    EXPECT_NEAR(m.getVertexPos(end).y, centre.y + c.length, 3);
  }
}

TEST_F(PaleWedgeEndsTest, APaleBandFromACentreIntoPaperIsAHashedWedgeToAMethyl) {
  const Case cases[] = {
      {"a pale band a bond long", 100, 200, 34, 5, false, 1},
      {"no band", 100, 255, 34, 5, false, 0},
      // As dark as the lines, it would have been kept and traced.
      {"a band as dark as a line", 100, 110, 34, 5, false, 0},
      // Even all along: a pale line, no smear of strokes growing longer.
      {"an even band", 100, 200, 34, 1.5, false, 0},
      // Running on far past a bond length: no wedge to a bare end.
      {"a band running on", 100, 200, 80, 5, false, 0},
      // An atom where it ends: a bridge to that atom, not a new one.
      {"a band to an atom", 100, 200, 34, 5, true, 0},
      {"a sharp page", 0, 200, 34, 5, false, 0},
  };
  for (const Case &c : cases) run(c);
}

}  // namespace
}  // namespace varlo
