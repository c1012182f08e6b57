/*
 * Draws small shapes from rows of text and asks ChargeSign::isPlus and isMinus about each, at a
 * fixed capital height. Signs in several drawing styles stand beside shapes that resemble them,
 * such as letters, dots and pieces of bonds. Both questions are put to every shape, so a plus that
 * also passes for a minus fails just as a missed plus does. The last test covers capital heights
 * that are zero or negative.
 */
#include "ocr/charge_sign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/art_image.h"

using namespace varlo;

namespace {

// The widths in the table belong with this height. The plus 18 pixels wide, two thirds of 27, must
// pass, while the bond stub of 21 pixels, nearly four fifths, must not.
constexpr int kCapHeight = 27;

struct Case {
  const char *name;
  std::vector<std::string> art;
  // Both false marks a shape that is no sign; no row sets both.
  bool plus, minus;
};

}  // namespace

TEST(ChargeSign, TellsSignsByTheirShape) {
  const Case cases[] = {
      {"thin plus",
       {"....#....", "....#....", "....#....", "#########", "....#....", "....#....", "....#...."},
       true,
       false},
      // The bar thicker than the stem and the box wider than high, as drawing programs set it.
      {"bold plus",
       {"....#.....", "....#.....", "....##....", "..#######.", "##########", "...####...",
        "....##....", "....##...."},
       true,
       false},
      {"wide plus",
       {".......####.......", ".......####.......", ".......####.......", "......######......",
        ".################.", "##################", ".################.", ".....########.....",
        "......######......", ".......####.......", ".......####......."},
       true,
       false},
      // Three times as wide as high, or with rounded ends.
      {"short minus", {"######", "######"}, false, true},
      {"rounded minus",
       {"..##########.", "#############", ".############", "..##########."},
       false,
       true},
      {"minus of a pixel", {"#####"}, false, true},
      // Shapes beside labels that are no signs.
      {"T: its bar is at the top",
       {"#########", "....#....", "....#....", "....#....", "....#....", "....#....", "....#...."},
       false,
       false},
      {"x: ink in its corners",
       {"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"},
       false,
       false},
      {"square dot", {"###", "###", "###"}, false, false},
      {"speck", {"##", "##"}, false, false},
      {"vertical stroke", {"##", "##", "##", "##", "##", "##"}, false, false},
      {"hollow bar", {"########", "#......#", "########"}, false, false},
      // A bond stub is longer than any sign beside a capital of 27 pixels.
      {"bond stub", {std::string(21, '#'), std::string(21, '#')}, false, false},
      {"large cross",
       {std::string(10, '.') + "#" + std::string(10, '.'),
        std::string(10, '.') + "#" + std::string(10, '.'), std::string(21, '#'),
        std::string(10, '.') + "#" + std::string(10, '.'),
        std::string(10, '.') + "#" + std::string(10, '.')},
       false,
       false},
  };
  for (const Case &c : cases) {
    Image glyph;
    test::fromArt(glyph, c.art);
    EXPECT_EQ(ChargeSign::isPlus(glyph, kCapHeight), c.plus) << c.name;
    EXPECT_EQ(ChargeSign::isMinus(glyph, kCapHeight), c.minus) << c.name;
  }
}

TEST(ChargeSign, NothingIsASignWithoutACapitalHeight) {
  Image plus, minus;
  test::fromArt(plus, {".#.", "###", ".#."});
  test::fromArt(minus, {"######"});
  // The same glyphs must pass at a normal height first; otherwise the refusals at 0 and -1 could
  // be due to their shapes.
  EXPECT_TRUE(ChargeSign::isPlus(plus, kCapHeight));
  EXPECT_TRUE(ChargeSign::isMinus(minus, kCapHeight));
  EXPECT_FALSE(ChargeSign::isPlus(plus, 0));
  EXPECT_FALSE(ChargeSign::isMinus(minus, -1));
}
