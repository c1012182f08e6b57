#include "molecule/reading_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/image_utils.h"
#include "molecule/molecule.h"
#include "support/session_fixture.h"

using namespace varlo;

namespace {

// Whether any pixel within `radius` (a square) of `p` has `colour`.
bool colourNear(const ColourImage &picture, const Vec2d &p, int radius, Rgb colour) {
  for (int y = static_cast<int>(p.y) - radius; y <= static_cast<int>(p.y) + radius; y++)
    for (int x = static_cast<int>(p.x) - radius; x <= static_cast<int>(p.x) + radius; x++)
      if (x >= 0 && y >= 0 && x < picture.getWidth() && y < picture.getHeight() &&
          picture.get(x, y) == colour)
        return true;
  return false;
}

const Rgb kBondColours[] = {ReadingOverlay::kSingle, ReadingOverlay::kDouble,
                            ReadingOverlay::kTriple, ReadingOverlay::kAromatic,
                            ReadingOverlay::kWedge};

}  // namespace

class ReadingOverlayTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    page.init(280, 90);
    page.fillWhite();
    page.getByte(3, 3) = kInk;
    m.setInitialAvgBondLength(40);
    PagePlacement placement;
    placement.offset = Vec2d(10, 20);
    m.setPlacement(placement);
  }

  // A bond of `type` from (x, y) 40 pixels to the right, in working pixels.
  void bond(double x, double y, BondType type) { m.addBond(Vec2d(x, y), Vec2d(x + 40, y), type); }

  Image page;
  Molecule m;
};

TEST_F(ReadingOverlayTest, EveryBondTypeHasItsColourAndWedgesWidenFromTheirCentre) {
  bond(0, 0, SINGLE);
  bond(0, 30, DOUBLE);
  bond(60, 0, TRIPLE);
  bond(60, 30, AROMATIC);
  bond(120, 0, SINGLE_UP);
  bond(120, 30, SINGLE_DOWN);
  ColourImage picture;
  ReadingOverlay::draw(page, m, picture);
  ASSERT_EQ(picture.getWidth(), page.getWidth());
  ASSERT_EQ(picture.getHeight(), page.getHeight());

  // Midpoints on the page, with the colour each must show and no other bond colour.
  struct Case {
    Vec2d middle;
    Rgb colour;
  } cases[] = {{{30, 20}, ReadingOverlay::kSingle}, {{30, 50}, ReadingOverlay::kDouble},
               {{90, 20}, ReadingOverlay::kTriple}, {{90, 50}, ReadingOverlay::kAromatic},
               {{150, 20}, ReadingOverlay::kWedge}, {{150, 50}, ReadingOverlay::kWedge}};
  for (const Case &c : cases)
    for (Rgb colour : kBondColours)
      EXPECT_EQ(colourNear(picture, c.middle, 4, colour), colour == c.colour)
          << "bond at " << c.middle.x << "," << c.middle.y;

  // A double bond is two lines with paper between them; a single one is solid in the middle.
  EXPECT_NE(picture.get(30, 50), ReadingOverlay::kDouble);
  EXPECT_TRUE(colourNear(picture, Vec2d(30, 47), 1, ReadingOverlay::kDouble));
  EXPECT_TRUE(colourNear(picture, Vec2d(30, 53), 1, ReadingOverlay::kDouble));
  // Both wedges begin narrow at their stereo centre (page x 130) and end wide (x 170).
  for (int y : {20, 50}) {
    EXPECT_NE(picture.get(134, y - 3), ReadingOverlay::kWedge);
    EXPECT_NE(picture.get(134, y + 3), ReadingOverlay::kWedge);
    EXPECT_TRUE(colourNear(picture, Vec2d(166, y - 3), 1, ReadingOverlay::kWedge));
    EXPECT_TRUE(colourNear(picture, Vec2d(166, y + 3), 1, ReadingOverlay::kWedge));
  }
  // The filled wedge is solid along its axis, the hashed one has gaps; so has the aromatic bond.
  auto gaps = [&](int y, int from, int to, Rgb colour) {
    int count = 0;
    for (int x = from; x <= to; x++) count += picture.get(x, y) == colour ? 0 : 1;
    return count;
  };
  EXPECT_EQ(gaps(20, 136, 164, ReadingOverlay::kWedge), 0);
  EXPECT_GT(gaps(50, 136, 164, ReadingOverlay::kWedge), 0);
  EXPECT_GT(gaps(50, 76, 104, ReadingOverlay::kAromatic), 0);

  // Atoms are dots at their ends; the page shows through, faded.
  for (const Vec2d &p : ReadingOverlay::atomPositions(m))
    EXPECT_EQ(picture.get(static_cast<int>(p.x), static_cast<int>(p.y)), ReadingOverlay::kAtom);
  const Rgb ink = picture.get(3, 3), paper = picture.get(3, 80);
  EXPECT_TRUE(ink.r == ink.g && ink.g == ink.b && ink.r > 128 && ink.r < 255);
  EXPECT_EQ(paper, (Rgb{255, 255, 255}));
}

TEST_F(ReadingOverlayTest, LabelledAtomSitsInItsBoxUnderItsText) {
  const Skeleton::Edge e = m.addBond(Vec2d(180, 40), Vec2d(210, 40), SINGLE);
  Label label;
  label.rect = Rectangle(212, 33, 14, 14);
  label.baseline = 47;
  Atom nitrogen;
  nitrogen.labelFirst = 'N';
  nitrogen.charge = 1;
  label.satom.atoms.push_back(nitrogen);
  m.getLabels().push_back(label);
  m.getMappedLabels()[m.getBondEnd(e)] = &m.getLabels().back();
  ColourImage picture;
  ReadingOverlay::draw(page, m, picture);

  // The molfile puts the atom at the middle of the label's box: page (229, 60).
  const std::vector<Vec2d> atoms = ReadingOverlay::atomPositions(m);
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_DOUBLE_EQ(atoms[1].x, 229);
  EXPECT_DOUBLE_EQ(atoms[1].y, 60);
  EXPECT_EQ(picture.get(229, 60), ReadingOverlay::kAtom);
  // The box just outside the label, and "N+" above it.
  EXPECT_EQ(picture.get(221, 60), ReadingOverlay::kLabel);
  EXPECT_EQ(picture.get(229, 52), ReadingOverlay::kLabel);
  int text = 0;
  for (int y = 30; y < 50; y++)
    for (int x = 221; x < 250; x++) text += picture.get(x, y) == ReadingOverlay::kLabel ? 1 : 0;
  EXPECT_GT(text, 20);
}

TEST(PagePlacement, UndoesTheCropAndTheResampling) {
  // An ink dot at (17, 9) of a page, enlarged twice, becomes a 2 x 2 block whose centre, cut
  // out at (30, 16), is (4.5, 2.5) of the working image.
  Image original(50, 40);
  original.fillWhite();
  original.getByte(17, 9) = kInk;
  Image enlarged;
  ImageUtils::resample(original, 2.0, enlarged);
  double sx = 0, sy = 0, weight = 0;
  for (int y = 0; y < enlarged.getHeight(); y++)
    for (int x = 0; x < enlarged.getWidth(); x++) {
      const double w = 255 - enlarged.getByte(x, y);
      sx += w * x;
      sy += w * y;
      weight += w;
    }
  PagePlacement placement;
  placement.offset = Vec2d(30, 16);
  placement.factorX = placement.factorY = 0.5;
  const Vec2d back = placement.toPage(Vec2d(sx / weight - 30, sy / weight - 16));
  EXPECT_NEAR(back.x, 17, 1e-9);
  EXPECT_NEAR(back.y, 9, 1e-9);
  EXPECT_EQ(PagePlacement().toPage(Vec2d(3, 4)).x, 3);
}
