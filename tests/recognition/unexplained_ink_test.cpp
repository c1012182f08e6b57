#include "recognition/unexplained_ink.h"

#include <gtest/gtest.h>

#include "image/image.h"
#include "molecule/molecule.h"

namespace varlo {
namespace {

// A 3 px wide horizontal stroke from x0 to x1 (exclusive) centred on row y.
void stroke(Image &page, int x0, int x1, int y) {
  for (int row = y - 1; row <= y + 1; row++)
    for (int x = x0; x < x1; x++) page.getByte(x, row) = kInk;
}

// A page of two 40 px bonds in line, (20, 50) to (60, 50) to (100, 50), with whatever `draw`
// adds; read as the first bond only, or as both, on the page resampled by 1 / `factor`.
double unexplained(bool bothBonds, void (*draw)(Image &), double factor = 1.0) {
  Image page(200, 120);
  page.fillWhite();
  stroke(page, 20, 100, 50);
  draw(page);
  const UnexplainedInk ink(page);
  EXPECT_DOUBLE_EQ(ink.strokeWidth(), 3.0);
  Molecule m;
  // Pixel centre to pixel centre, as PagePlacement maps them.
  auto at = [factor](double x, double y) {
    return Vec2d((x + 0.5) / factor - 0.5, (y + 0.5) / factor - 0.5);
  };
  const Skeleton::Vertex a = m.addVertex(at(20, 50)), b = m.addVertex(at(60, 50));
  m.addBond(a, b, SINGLE);
  if (bothBonds) m.addBond(b, m.addVertex(at(100, 50)), SINGLE);
  m.recalcAvgBondLength();
  PagePlacement placement;
  placement.factorX = placement.factorY = factor;
  m.setPlacement(placement);
  return ink.measure(m);
}

TEST(UnexplainedInk, CountsTheBondsAReadingLeftOut) {
  EXPECT_NEAR(unexplained(true, [](Image &) {}), 0.0, 0.05);
  // The second bond less the part of it that lies within reach of the first's end.
  for (double factor : {1.0, 2.0}) {
    EXPECT_NEAR(unexplained(
                    true, [](Image &) {}, factor),
                0.0, 0.05)
        << factor;
    const double left = unexplained(
        false, [](Image &) {}, factor);
    EXPECT_GT(left, 0.6) << factor;
    EXPECT_LT(left, 1.0) << factor;
  }
}

TEST(UnexplainedInk, IgnoresInkApartFromTheDrawing) {
  // A caption line far below, and a speck beside the drawing.
  EXPECT_NEAR(unexplained(true,
                          [](Image &page) {
                            stroke(page, 20, 180, 110);
                            page.getByte(110, 45) = kInk;
                          }),
              0.0, 0.05);
}

TEST(UnexplainedInk, FollowsHashesToTheBranchBeyondThem) {
  // Hashes a few pixels apart lead from the drawing's end to a bond beyond: the hashes are
  // specks, the bond is counted whole.
  const double left = unexplained(true, [](Image &page) {
    for (int x = 112; x <= 144; x += 4) page.getByte(x, 50) = kInk;
    stroke(page, 150, 190, 50);
  });
  EXPECT_NEAR(left, 1.0, 0.1);
}

}  // namespace
}  // namespace varlo
