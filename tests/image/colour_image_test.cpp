/*
 * Checks a colour canvas built from a grey image: fading, drawn shapes, glyph text and saving as
 * PNG. The drawing tests start from a small blank picture, paint in red and turn the result into
 * rows of '#' and '.', so a failed comparison shows the shape itself. The PNG test instead
 * compares raw RGB bytes after a round trip through memory.
 */
#include "image/colour_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "image/png_saver.h"
#include "io/output.h"
#include "support/rgb_png.h"

using namespace varlo;

namespace {

const Rgb kRed{255, 0, 0};
const Rgb kWhite{255, 255, 255};

// '#' where the picture has `colour`, '.' elsewhere.
std::vector<std::string> artOf(const ColourImage &picture, Rgb colour) {
  std::vector<std::string> art;
  for (int y = 0; y < picture.getHeight(); y++) {
    std::string row;
    for (int x = 0; x < picture.getWidth(); x++) row += picture.get(x, y) == colour ? '#' : '.';
    art.push_back(row);
  }
  return art;
}

// A fade of 0 takes the grey values over unchanged.
ColourImage blank(int width, int height) {
  Image white(width, height);
  return ColourImage(white, 0);
}

}  // namespace

// Each value moves towards 255 by the given fraction and is rounded, not truncated: 100 + 0.5 *
// 155 = 177.5 gives 178.
TEST(ColourImage, GreyPageIsFadedTowardsWhite) {
  Image grey(3, 1);
  grey[0] = 0;
  grey[1] = 100;
  grey[2] = 255;
  const ColourImage faded(grey, 0.5);
  EXPECT_EQ(faded.get(0, 0), (Rgb{128, 128, 128}));
  EXPECT_EQ(faded.get(1, 0), (Rgb{178, 178, 178}));
  EXPECT_EQ(faded.get(2, 0), kWhite);
  EXPECT_EQ(ColourImage(grey, 0).get(1, 0), (Rgb{100, 100, 100}));
}

TEST(ColourImage, ShapesCoverThePixelCentresInsideThemAndClipAtTheEdges) {
  ColourImage picture = blank(7, 5);
  picture.drawLine(Vec2d(1, 2), Vec2d(5, 2), 0.5, kRed);
  EXPECT_EQ(artOf(picture, kRed),
            (std::vector<std::string>{".......", ".......", ".#####.", ".......", "......."}));

  picture = blank(7, 5);
  // Pixel centres lie on whole coordinates and points on an edge count as inside, so the top row
  // fills x = 0 to 4, five pixels.
  picture.fillTriangle(Vec2d(0, 0), Vec2d(4, 0), Vec2d(0, 4), kRed);
  EXPECT_EQ(artOf(picture, kRed),
            (std::vector<std::string>{"#####..", "####...", "###....", "##.....", "#......"}));

  // Far past the edges, or not a number at all: clipped, never out of bounds.
  picture = blank(7, 5);
  picture.drawLine(Vec2d(-1e9, -1e9), Vec2d(1e9, 1e9), 0.5, kRed);
  picture.drawBox(-5, -5, 2000000000, 2000000000, 1, kRed);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  picture.fillDisc(Vec2d(nan, 2), 3, kRed);
  // At scale 50, pixel (4, 3) falls in the third column of the C, since (4 + 100) / 50 = 2, and in
  // its top row.
  picture.drawText(-100, 3, "Cl", 50, kRed);
  EXPECT_EQ(picture.get(3, 3), kRed);
  EXPECT_EQ(picture.get(4, 3), kRed);
}

TEST(ColourImage, TextUsesFiveBySevenGlyphs) {
  ColourImage picture = blank(11, 7);
  picture.drawText(0, 0, "H+", 1, kRed);
  // Two glyphs of 5 columns and one empty column between them make 11.
  EXPECT_EQ(ColourImage::textWidth("H+", 1), 11);
  EXPECT_EQ(ColourImage::textHeight(2), 14);
  EXPECT_EQ(artOf(picture, kRed),
            (std::vector<std::string>{"#...#......", "#...#...#..", "#...#...#..", "#####.#####",
                                      "#...#...#..", "#...#...#..", "#...#......"}));
  // A character without a glyph of its own is a question mark.
  ColourImage unknown = blank(5, 7), question = blank(5, 7);
  unknown.drawText(0, 0, "%", 1, kRed);
  question.drawText(0, 0, "?", 1, kRed);
  EXPECT_EQ(artOf(unknown, kRed), artOf(question, kRed));
}

TEST(PngSaver, ColourImageReadsBackAsRgbByteForByte) {
  ColourImage picture = blank(9, 4);
  picture.plot(0, 0, kRed);
  // Three different channel values in the last pixel would reveal swapped channels or a lost final
  // row.
  picture.plot(8, 3, Rgb{1, 2, 3});
  picture.drawLine(Vec2d(2, 1), Vec2d(6, 1), 0.5, Rgb{0, 90, 255});
  std::string bytes;
  ArrayOutput out(bytes);
  PngSaver(out).saveImage(picture);

  test::RgbPicture back;
  int layout = -1;
  ASSERT_TRUE(test::decodeRgbPng(bytes, back, &layout));
  EXPECT_EQ(layout, PNG_FORMAT_RGB);
  ASSERT_EQ(back.width, 9);
  ASSERT_EQ(back.height, 4);
  EXPECT_EQ(back.rgb, std::vector<unsigned char>(picture.rgb(), picture.rgb() + 9 * 4 * 3));
}
