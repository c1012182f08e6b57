#include "recognition/misread_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/drawn_page.h"
#include "support/glyph_sheet.h"
#include "support/label_atom.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

class MisreadLabelsTest : public SessionTest {};

constexpr int kCapHeight = 20;

// A grey page with the letters of `text` 20 px high from (60, 40) in ink of level 90, a bond
// drawn from their middle down to (70, 120), and a speck of full black beside them.
Image page(const std::string &text) {
  Image p;
  p.init(160, 140);
  p.fillWhite();
  const test::GlyphSheet sheet(test::glyphSheetPath(0));
  int left = 60;
  for (char c : text) {
    const Segment &g = *sheet.glyph(c);
    const int height = kCapHeight * g.getHeight() / sheet.glyph('N')->getHeight();
    const int width = g.getWidth() * height / g.getHeight();
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        if (g.getByte(x * g.getWidth() / width, y * g.getHeight() / height) == kInk)
          p.getByte(left + x, 40 + kCapHeight - height + y) = 90;
    left += width + 2;
  }
  test::inkLine(p, Vec2d(70, 64), Vec2d(70, 120), 1.5);
  for (int i = 0; i < p.getWidth() * p.getHeight(); i++)
    if (p[i] == kInk) p[i] = 90;
  p.getByte(50, 45) = 0;
  return p;
}

// The text of a label of `atoms`, its box `box`, bonded to (70, 120) by a bond of `type` from
// there, after the repair.
std::string reread(const Image &grey, const std::vector<Atom> &atoms, const Rectangle &box,
                   int expected, BondType type = SINGLE) {
  Molecule m;
  m.setInitialAvgBondLength(60);
  const Skeleton::Vertex atom = m.addVertex(Vec2d(box.x + box.width / 2, box.y + box.height / 2));
  m.addBond(m.addVertex(Vec2d(70, 120)), atom, type);
  m.getLabels().emplace_back();
  m.getLabels().back().satom.atoms = atoms;
  m.getLabels().back().rect = box;
  m.getMappedLabels()[atom] = &m.getLabels().back();
  EXPECT_EQ(MisreadLabels::reread(grey, kCapHeight, m), expected);
  std::string text;
  for (const Atom &a : m.getLabels().back().satom.atoms) text += symbolOf(a);
  return text;
}

TEST_F(MisreadLabelsTest, ALabelReadAsNoElementIsReadAgainFromTheGreyPage) {
  // The reading took the upper half of the B alone and saw an A.
  EXPECT_EQ(reread(page("Br"), {test::atom('A')}, Rectangle(60, 40, 12, 10), 1), "Br");
  EXPECT_EQ(reread(page("NH"), {test::atom('?'), test::atom('H')}, Rectangle(60, 40, 14, 20), 1),
            "NH");
  // An element no drawing holds: the H glued to its O read as a small s.
  EXPECT_EQ(reread(page("OH"), {test::atom('O', 's')}, Rectangle(60, 40, 28, 20), 1), "OH");
}

// A Br whose letters ran together and read as a C, its r traced as a stroke from the label's
// atom to a loose end among the letters.
TEST_F(MisreadLabelsTest, ALoneCarbonThatIsTwoLettersIsReadAgain) {
  const Image grey = page("Br");
  Molecule m;
  m.setInitialAvgBondLength(60);
  const Rectangle box(60, 40, 26, 20);
  const Skeleton::Vertex atom = m.addVertex(Vec2d(73, 50));
  m.addBond(m.addVertex(Vec2d(70, 120)), atom, SINGLE_DOWN);
  const Skeleton::Vertex stroke = m.addVertex(Vec2d(82, 44));
  m.addBond(atom, stroke, SINGLE);
  m.getLabels().emplace_back();
  m.getLabels().back().satom.atoms = {test::atom('C')};
  m.getLabels().back().rect = box;
  m.getMappedLabels()[atom] = &m.getLabels().back();
  EXPECT_EQ(MisreadLabels::reread(grey, kCapHeight, m), 1);
  ASSERT_EQ(m.getLabels().back().satom.atoms.size(), 1u);
  EXPECT_EQ(symbolOf(m.getLabels().back().satom.atoms.front()), "Br");
  EXPECT_FALSE(m.containsVertex(stroke));
  EXPECT_EQ(m.getDegree(atom), 1);
}

// One letter as wide as two: the B and r of a Br the blur ran together, read as an N.
TEST_F(MisreadLabelsTest, AOneLetterLabelAsWideAsTwoIsReadAgain) {
  EXPECT_EQ(reread(page("Br"), {test::atom('N')}, Rectangle(60, 40, 26, 20), 1), "Br");
  // The page shows one letter there: the box took in a rim of blur.
  EXPECT_EQ(reread(page("N"), {test::atom('N')}, Rectangle(60, 40, 26, 20), 0), "N");
}

TEST_F(MisreadLabelsTest, OtherLabelsStayAsRead) {
  // A lone C the page shows as one other letter is kept: a carbon drawn as a letter.
  EXPECT_EQ(reread(page("S"), {test::atom('C')}, Rectangle(60, 40, 14, 20), 0), "C");
  // An element is kept, even where the page shows another.
  EXPECT_EQ(reread(page("Br"), {test::atom('N')}, Rectangle(60, 40, 12, 20), 0), "N");
  // At the wide end of a wedge the element stays: a stereo H read as another letter.
  EXPECT_EQ(reread(page("OH"), {test::atom('O', 's')}, Rectangle(60, 40, 28, 20), 0, SINGLE_DOWN),
            "Os");
  // Text the page does not show as a label of one heavy atom stays unread.
  EXPECT_EQ(reread(page("AB"), {test::atom('A')}, Rectangle(60, 40, 12, 20), 0), "A");
  // Nothing but a bond under the box.
  EXPECT_EQ(reread(page(""), {test::atom('A')}, Rectangle(64, 80, 12, 20), 0), "A");
}

}  // namespace
}  // namespace varlo
