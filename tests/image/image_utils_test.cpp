/*
 * Checks the image helpers: saving and loading PNG files, pasting and erasing segments,
 * recognising simple strokes and signs, resampling and thresholding. Small pages are drawn as text
 * art, where # is ink, a dot is paper and a digit is a grey, and larger shapes come from a
 * predicate over the coordinates. Resampling is compared with a plain reference written in
 * doubles. Output arguments often start at impossible values, so that a check also proves they
 * were written.
 */
#include "image/image_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/spare_threads.h"
#include "support/art_image.h"
#include "support/temp_path.h"

namespace varlo {
namespace {

using test::fromArt;
using test::makeSegment;
using test::toArt;

// A w x h segment whose ink is where `ink(x, y)` holds.
template <typename Predicate>
void shapeSegment(Segment &segment, int w, int h, Predicate ink) {
  // Clearing first lets one segment be shaped again with another size. Every pixel is then
  // written, so nothing depends on what init() leaves there.
  segment.clear();
  segment.init(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) segment.getByte(x, y) = ink(x, y) ? 0 : 255;
}

std::string tempPath(const char *name) { return test::tempPrefix() + name; }

TEST(ImageUtils, SavedImageLoadsBackExactly) {
  Image image(17, 5);
  // The largest value is 84 * 3 = 252, so all 85 pixels differ and a shifted or swapped one shows
  // up.
  for (int i = 0; i < 17 * 5; i++) image[i] = static_cast<unsigned char>(i * 3);
  const std::string path = tempPath("varlo_image_utils_roundtrip.png");
  ImageUtils::saveImageToFile(image, path);
  // The target starts with another size, which loading has to replace.
  Image loaded(3, 3);
  ImageUtils::loadImageFromFile(loaded, path);
  ASSERT_EQ(loaded.getWidth(), 17);
  ASSERT_EQ(loaded.getHeight(), 5);
  for (int i = 0; i < 17 * 5; i++) EXPECT_EQ(loaded[i], image[i]) << i;
  std::remove(path.c_str());
}

TEST(ImageUtils, FailedLoadLeavesImageUntouched) {
  const std::string path = tempPath("varlo_image_utils_text.png");
  std::FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("this is plain text, not a picture\n", file);
  std::fclose(file);

  // The width and the 7 serve as markers: a load that resized or filled the image before checking
  // the file would change them.
  Image image(2, 1);
  image[0] = 7;
  try {
    ImageUtils::loadImageFromFile(image, path);
    FAIL() << "no exception";
  } catch (const LogicException &e) {
    EXPECT_STREQ(e.what(), "LogicException: File is not in PNG format");
  }
  EXPECT_EQ(image.getWidth(), 2);
  EXPECT_EQ(image[0], 7);

  // The name is used literally, never as a format.
  EXPECT_THROW(ImageUtils::loadImageFromFile(image, tempPath("varlo_missing_%s%n.png")), Exception);
  EXPECT_EQ(image.getWidth(), 2);
  std::remove(path.c_str());
}

TEST(ImageUtils, SaveReportsWriteFailure) {
  Image image(4, 4);
  EXPECT_THROW(ImageUtils::saveImageToFile(image, tempPath("no_such_dir/x.png")), Exception);
  // The disk-full device accepts the open and fails only when buffered bytes are written.
  if (std::FILE *full = std::fopen("/dev/full", "wb")) {
    // The first open only probes for the device. Where it cannot be opened, this check is skipped.
    std::fclose(full);
    EXPECT_THROW(ImageUtils::saveImageToFile(image, "/dev/full"), Exception);
  }
}

TEST(ImageUtils, PutSegmentCopiesAtItsPosition) {
  Segment segment;
  makeSegment(segment, {"#.", "3#"}, 1, 1);
  Image page;
  fromArt(page, {"....", ".1..", "....", "...."});
  ImageUtils::putSegment(page, segment, false);
  EXPECT_EQ(toArt(page), (std::vector<std::string>{"....", ".#..", ".3#.", "...."}));

  // Careful: only paper is written.
  fromArt(page, {"....", ".1..", "..7.", "...."});
  // The greys 1 at (1, 1) and 7 at (2, 2) survive the segment's ink, while the paper at (1, 2)
  // takes the 3.
  ImageUtils::putSegment(page, segment, true);
  EXPECT_EQ(toArt(page), (std::vector<std::string>{"....", ".1..", ".37.", "...."}));
}

TEST(ImageUtils, SegmentsReachingPastThePageAreClipped) {
  Segment segment;
  makeSegment(segment, {"##", "##"});
  Image page;
  const struct {
    int x, y;
    std::vector<std::string> expected;
  } cases[] = {
      {2, 2, {"...", "...", "..#"}},  {-1, -1, {"#..", "...", "..."}},
      {2, -1, {"..#", "...", "..."}}, {-1, 2, {"...", "...", "#.."}},
      {3, 0, {"...", "...", "..."}},  {-5, 7, {"...", "...", "..."}},
  };
  // At (2, 2) only the segment's top left pixel meets the page, at (-1, -1) only its bottom right
  // one, and the last two positions miss the page altogether. Cutting at the same place must clip
  // the same way and give back a blank page.
  for (const auto &c : cases) {
    segment.getX() = c.x;
    segment.getY() = c.y;
    fromArt(page, {"...", "...", "..."});
    ImageUtils::putSegment(page, segment, false);
    EXPECT_EQ(toArt(page), c.expected) << c.x << "," << c.y;
    ImageUtils::cutSegment(page, segment);
    EXPECT_EQ(toArt(page), (std::vector<std::string>{"...", "...", "..."})) << c.x << "," << c.y;
  }
}

TEST(ImageUtils, CutSegmentErasesOnlyInkUnderInk) {
  Segment segment;
  makeSegment(segment, {"##.", "#.#"}, 1, 0);
  Image page;
  fromArt(page, {"####", "#4##"});
  // The 4 stays although the segment has ink over it, since it is not full ink. The ink at (2, 1)
  // stays because the segment is paper there.
  ImageUtils::cutSegment(page, segment);
  EXPECT_EQ(toArt(page), (std::vector<std::string>{"#..#", "#4#."}));
}

TEST(ImageUtils, CornerRectanglesOfPlusSign) {
  Segment plus;
  shapeSegment(plus, 9, 9, [](int x, int y) { return x == 4 || y == 4; });
  // The two bits of `corner` run through the four combinations of the flags that choose the
  // corner. The arms lie on row 4 and column 4, which leaves 4 x 4 = 16 free pixels in each.
  for (int corner = 0; corner < 4; corner++) {
    int w = -1, h = -1;
    EXPECT_EQ(ImageUtils::findCornerRect(plus, corner & 2, corner & 1, false, w, h), 16) << corner;
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
  }
  EXPECT_TRUE(ImageUtils::testPlus(plus));

  Segment filled;
  shapeSegment(filled, 9, 9, [](int, int) { return true; });
  int w = -1, h = -1;
  // With ink in the corner itself no rectangle exists, and both sizes must become 0 rather than
  // keep their -1.
  EXPECT_EQ(ImageUtils::findCornerRect(filled, false, false, false, w, h), 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_FALSE(ImageUtils::testPlus(filled));
}

TEST(ImageUtils, CornerRectangleNeverHoldsInk) {
  // The ink at (2, 0) lies beyond the first row's square limit; it must still bound the
  // rectangles of the rows below.
  Segment segment;
  makeSegment(segment, {"..#...", "......", "......", "......", "#....."});
  int w = 0, h = 0;
  // Columns 0 and 1 are free down to row 3, which gives 2 x 4 = 8. Forgetting the ink at (2, 0)
  // would allow a 4 x 4 square that covers it.
  EXPECT_EQ(ImageUtils::findCornerRect(segment, false, false, false, w, h), 8);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 4);

  // Anchored at the other corners: the same shape, mirrored.
  makeSegment(segment, {".....#", "......", "......", "......", "...#.."});
  EXPECT_EQ(ImageUtils::findCornerRect(segment, true, true, false, w, h), 8);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 4);

  // Wide: rectangles no higher than wide.
  makeSegment(segment, {"......", "......", "###..."});
  EXPECT_EQ(ImageUtils::findCornerRect(segment, false, false, true, w, h), 12);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 2);
  // Without the wide flag the width may not exceed the height. Only two rows are free at the left
  // edge, so the 6 x 2 area shrinks to 2 x 2.
  EXPECT_EQ(ImageUtils::findCornerRect(segment, false, false, false, w, h), 4);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
}

TEST(ImageUtils, MinusIsFlatSolidAndShort) {
  Segment bar;
  shapeSegment(bar, 30, 6, [](int, int) { return true; });
  // The bar is 30 wide, less than both 50 and 40, yet only 50 passes. The limit is therefore
  // stricter than a plain comparison of the width with the argument.
  EXPECT_TRUE(ImageUtils::testMinus(bar, 50));
  EXPECT_FALSE(ImageUtils::testMinus(bar, 40));

  Segment holed;
  // The hole takes 10 of the 180 pixels, columns 6 to 15 of row 3, and is enough to fail.
  shapeSegment(holed, 30, 6, [](int x, int y) { return !(y == 3 && x > 5 && x < 16); });
  EXPECT_FALSE(ImageUtils::testMinus(holed, 50));

  Segment thick;
  // The same width at height 10 is only 3 times as wide as high, against 5 times for the bar that
  // passes.
  shapeSegment(thick, 30, 10, [](int, int) { return true; });
  EXPECT_FALSE(ImageUtils::testMinus(thick, 50));
}

TEST(ImageUtils, VerticalAndHorizontalStrokes) {
  const struct {
    const char *name;
    int w, h;
    bool (*ink)(int, int);
    bool result;
    int direction;
  } cases[] = {
      {"vertical line", 1, 12, [](int, int) { return true; }, true, -1},
      {"thick horizontal bar", 20, 3, [](int, int) { return true; }, true, 1},
      {"single pixel", 1, 1, [](int, int) { return true; }, false, 0},
      {"box outline", 10, 10, [](int x, int y) { return x == 0 || y == 0 || x == 9 || y == 9; },
       false, 0},
  };
  for (const auto &c : cases) {
    Segment segment;
    shapeSegment(segment, c.w, c.h, c.ink);
    // The direction is written on failure as well: -1 is vertical, 1 horizontal and 0 neither. The
    // 7 would show a path that leaves it alone.
    int direction = 7;
    EXPECT_EQ(ImageUtils::testVertHorLine(segment, direction), c.result) << c.name;
    EXPECT_EQ(direction, c.direction) << c.name;
  }
}

TEST(ImageUtils, SlashLinesAlongEitherDiagonal) {
  Segment down;
  shapeSegment(down, 20, 20, [](int x, int y) { return std::abs(x - y) <= 1; });
  double angle = 0;
  EXPECT_TRUE(ImageUtils::testSlashLine(down, &angle, 2));
  // In a square, atan2(20, 20) is pi / 4, and adding pi / 2 gives 3 pi / 4. The other diagonal has
  // the same angle with its sign reversed.
  EXPECT_DOUBLE_EQ(angle, 3 * kPi / 4);

  Segment up;
  shapeSegment(up, 20, 20, [](int x, int y) { return std::abs(x + y - 19) <= 1; });
  angle = 0;
  EXPECT_TRUE(ImageUtils::testSlashLine(up, &angle, 2));
  EXPECT_DOUBLE_EQ(angle, -3 * kPi / 4);
  // The angle is optional, and a caller that needs only the answer passes null.
  EXPECT_TRUE(ImageUtils::testSlashLine(up, nullptr, 2));

  // A letter-like outline keeps most of its thinned ink off both diagonals; the angle output
  // still receives the second diagonal tried.
  Segment box;
  shapeSegment(box, 14, 20, [](int x, int y) { return x < 2 || y < 2 || x > 11 || y > 17; });
  angle = 0;
  EXPECT_FALSE(ImageUtils::testSlashLine(box, &angle, 1.3));
  EXPECT_DOUBLE_EQ(angle, -(std::atan2(20.0, 14.0) + kPi / 2));
  // The segment itself is not changed by thinning its copy.
  EXPECT_EQ(box.getByte(0, 0), 0);
  EXPECT_EQ(box.getByte(1, 1), 0);
}

// Bilinear resampling as defined: pixel centres onto pixel centres, edges repeated, every pixel
// weighted in doubles and rounded to nearest.
void referenceResample(const Image &source, double factor, Image &target) {
  const int sw = source.getWidth(), sh = source.getHeight();
  // A side never shrinks below one pixel. The steps below use these rounded sizes and not
  // `factor`: 256 * 0.37 = 94.72 becomes 95, and the step is 256 / 95.
  const double w = std::max(1.0, std::round(sw * factor)), h = std::max(1.0, std::round(sh * factor));
  target.clear();
  target.init(static_cast<int>(w), static_cast<int>(h));
  for (int y = 0; y < target.getHeight(); y++) {
    // At twice the size, target row 1 lies at 1.5 * 0.5 - 0.5 = 0.25, so it takes 3/4 of source
    // row 0 and 1/4 of row 1. Row 0 would lie at -0.25 and is clamped to 0, which repeats the
    // edge.
    const double sy = std::min(std::max((y + 0.5) * (sh / h) - 0.5, 0.0), sh - 1.0);
    // On the last source row y1 equals y0, so the blend reads no row beyond the image.
    const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, sh - 1);
    for (int x = 0; x < target.getWidth(); x++) {
      const double sx = std::min(std::max((x + 0.5) * (sw / w) - 0.5, 0.0), sw - 1.0);
      const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, sw - 1);
      const double tx = sx - x0, ty = sy - y0;
      const double top = source[x0 + y0 * sw] * (1 - tx) + source[x1 + y0 * sw] * tx;
      const double bottom = source[x0 + y1 * sw] * (1 - tx) + source[x1 + y1 * sw] * tx;
      target.getByte(x, y) = static_cast<unsigned char>(std::lround(top * (1 - ty) + bottom * ty));
    }
  }
}

TEST(ImageUtils, ResampleMatchesBilinearDefinition) {
  // Uniform areas of every grey (where no arithmetic is needed) beside random pixels, enlarged
  // and shrunk by round and odd factors, on one thread and with rows shared out.
  Image page(256, 9);
  unsigned state = 5;
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 256; x++) {
      state = state * 1103515245u + 12345u;
      // In rows 0 to 5 each column holds its own number as grey, so blending downwards there mixes
      // equal values. Rows 6 to 8 are random.
      page.getByte(x, y) = static_cast<unsigned char>(y < 6 ? x : (state >> 16) % 256);
    }
  SpareThreads threads(4);
  // A null pointer stands for one thread. Both runs must equal the reference exactly, so sharing
  // out the rows may not change a single pixel.
  for (SpareThreads *spare : {static_cast<SpareThreads *>(nullptr), &threads})
    for (double factor : {0.37, 0.5, 1.0, 1.5, 2.0, 3.1, 7.3, 20.0}) {
      Image expected, actual;
      referenceResample(page, factor, expected);
      ImageUtils::resample(page, factor, actual, spare);
      ASSERT_EQ(actual.getWidth(), expected.getWidth()) << factor;
      ASSERT_EQ(actual.getHeight(), expected.getHeight()) << factor;
      for (int i = 0; i < expected.getWidth() * expected.getHeight(); i++)
        ASSERT_EQ(actual[i], expected[i]) << "factor " << factor << " at " << i;
    }
}

TEST(ImageUtils, ThresholdCopiesTheWindowsInkAndChecksItsRows) {
  Image grey(4, 3);
  grey.getByte(1, 1) = 99;
  grey.getByte(2, 1) = 100;
  grey.getByte(3, 2) = 0;
  Image window(3, 2);
  // The window covers columns 1 to 3 of rows 1 and 2. The level itself counts as paper: 99 becomes
  // ink and 100 does not.
  ImageUtils::threshold(grey, 1, 1, 100, window);
  const std::vector<unsigned char> expected{kInk, kPaper, kPaper, kPaper, kPaper, kInk};
  EXPECT_EQ(std::vector<unsigned char>(window.pixels(), window.pixels() + 6), expected);
  // A window reaching below the page's last row is refused, as a read of its pixels is.
  EXPECT_THROW(ImageUtils::threshold(grey, 1, 2, 100, window), OutOfBoundsException);
}

}  // namespace
}  // namespace varlo
