/*
 * Checks the thinning filter in two ways: against a slow, direct implementation run on the same
 * input, and by properties of the result such as connectivity, stroke width and closed loops. The
 * reference reads the filter's own masks and deletion table, so it checks how the tables are
 * applied, while the expected pictures and the properties check what the tables say. Small cases
 * go through text art in both directions; larger ones are painted onto a blank page by distance.
 * The filter works in place, so a test that needs the input later copies or measures it before
 * apply().
 */
#include "image/thin_filter2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "core/exception.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "support/art_image.h"

namespace varlo {
namespace {

using test::fromArt;
using test::makeSegment;
using test::toArt;

std::vector<std::string> thinned(const std::vector<std::string> &art) {
  Image image;
  fromArt(image, art);
  ThinFilter2(image).apply();
  return toArt(image);
}

// The bounds are tested before the pixel is read, so callers may ask for positions outside the
// image and get paper. referenceThinning relies on this for the neighbourhoods of border pixels.
bool isInk(const Image &image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.getWidth() && y < image.getHeight() &&
         image.getByte(x, y) != 255;
}

int inkCount(const Image &image) {
  int n = 0;
  for (int y = 0; y < image.getHeight(); y++)
    for (int x = 0; x < image.getWidth(); x++) n += isInk(image, x, y) ? 1 : 0;
  return n;
}

// A stroke more than one pixel wide always holds a 2 x 2 block of ink.
bool hasInkBlock(const Image &image, int size) {
  // The block has to fit inside the image, so an image smaller than the block runs no iteration
  // and gives false.
  for (int y = 0; y + size <= image.getHeight(); y++)
    for (int x = 0; x + size <= image.getWidth(); x++) {
      bool full = true;
      for (int j = 0; j < size && full; j++)
        for (int i = 0; i < size && full; i++) full = isInk(image, x + i, y + j);
      if (full) return true;
    }
  return false;
}

int inkComponents(const Image &image) {
  ScopedSegments segments;
  Segmentator::segmentate(image, segments.list(), 3, 0);
  return static_cast<int>(segments.list().size());
}

// Paper regions under 4-connectivity: an 8-connected closed curve keeps its inside apart.
int paperRegions(const Image &image) {
  const int w = image.getWidth(), h = image.getHeight();
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  int regions = 0;
  // Each unseen paper pixel starts a flood fill that marks its whole region, so the number of
  // starts is the number of regions. A closed ring on a page gives 2, its outside and its hole; a
  // ring with a gap gives 1.
  for (int start = 0; start < w * h; start++) {
    if (seen[start] || image[start] != 255) continue;
    regions++;
    std::deque<int> work{start};
    seen[start] = 1;
    while (!work.empty()) {
      int p = work.front();
      work.pop_front();
      int x = p % w, y = p / w;
      const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (const auto &n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        int q = n[0] + n[1] * w;
        if (!seen[q] && image[q] == 255) {
          // Marked when queued, not when taken out, so that a pixel with several paper neighbours
          // enters the queue once.
          seen[q] = 1;
          work.push_back(q);
        }
      }
    }
  }
  return regions;
}

// Paints the pixels whose distance from the centre lies between the two radii, both included. An
// inner radius of 0 gives a full disc, a larger one a ring.
void drawDisc(Image &image, double cx, double cy, double outer, double inner) {
  for (int y = 0; y < image.getHeight(); y++)
    for (int x = 0; x < image.getWidth(); x++) {
      double d = std::hypot(x - cx, y - cy);
      if (d <= outer && d >= inner) image.getByte(x, y) = 0;
    }
}

// Ink within `half` of the segment from (x1, y1) to (x2, y2).
void drawStroke(Image &image, double x1, double y1, double x2, double y2, double half) {
  const double dx = x2 - x1, dy = y2 - y1, length2 = dx * dx + dy * dy;
  for (int y = 0; y < image.getHeight(); y++)
    for (int x = 0; x < image.getWidth(); x++) {
      // t is the position of the pixel's projection along the segment, 0 at the first end and 1 at
      // the second. Clamping it measures the distance to the nearer end beyond them, which gives
      // round caps: a stroke from x = 6 to 53 with half 3 inks columns 3 to 56. The two ends must
      // differ, or length2 is 0.
      double t = ((x - x1) * dx + (y - y1) * dy) / length2;
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      if (std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= half) image.getByte(x, y) = 0;
    }
}

// The filter as its table defines it, pixel by pixel over the whole image: each sub-pass deletes
// every ink pixel whose neighbour in the sub-pass's direction is paper and whose neighbourhood
// code the table marks, all decided on the image of the sub-pass's start.
void referenceThinning(Image &image) {
  const int w = image.getWidth(), h = image.getHeight();
  for (int pass = 0; pass < ThinFilter2::kMaxPasses; pass++) {
    int deleted = 0;
    for (int mask : ThinFilter2::masks) {
      // Deletions wait until the scan is over; clearing a pixel at once would change the codes of
      // the neighbours visited after it. The next mask does see them.
      std::vector<int> doomed;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          if (!isInk(image, x, y)) continue;
          // The code takes nine bits row by row, the top left neighbour as bit 8, the pixel itself
          // as bit 4 and the bottom right one as bit 0. Inside a horizontal one-pixel line it is
          // 000111000 in binary, which is 56.
          int code = 0;
          for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) code = code << 1 | (isInk(image, x + dx, y + dy) ? 1 : 0);
          if ((code & mask) == 0 && ThinFilter2::del[static_cast<size_t>(code)] != 0)
            doomed.push_back(x + y * w);
        }
      for (int p : doomed) image[p] = 255;
      deleted += static_cast<int>(doomed.size());
    }
    // A pass without deletions leaves the image as it was, so further passes would find nothing
    // either.
    if (deleted == 0) break;
  }
}

TEST(ThinFilter2, MatchesTheTableAppliedToEveryPixel) {
  // Random pages of several ink shares and shapes, blobs touching the borders included, and
  // grey ink; the filter must delete exactly the pixels the plain definition deletes.
  unsigned state = 7;
  // A small generator with a fixed seed gives the same pages on every run. The multiplication
  // wraps, which is well defined for unsigned, and the low bits are shifted out because they
  // repeat after short periods.
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {13, 7}, {40, 31}, {64, 64}};
  for (const auto &size : sizes)
    for (unsigned share : {10u, 50u, 85u, 100u}) {
      Image image(size[0], size[1]);
      // A share of 100 inks every pixel, since the remainder is at most 99. Ink is 0 or 90 at
      // random, and both must count as ink.
      for (int p = 0; p < size[0] * size[1]; p++)
        if (next() % 100 < share) image[p] = static_cast<unsigned char>(next() % 2 ? 0 : 90);
      // Solid blocks thin over many passes.
      if (size[0] > 20)
        for (int y = 3; y < size[1] - 2; y++)
          for (int x = 0; x < 18; x++) image.getByte(x, y) = 0;
      Image expected;
      // The copy has to be taken before either thinning runs, as both change their image.
      expected.copy(image);
      referenceThinning(expected);
      ThinFilter2(image).apply();
      EXPECT_EQ(toArt(image), toArt(expected)) << size[0] << " x " << size[1] << ", " << share;
    }
}

// The constructor itself must refuse the image, so the filter is declared inside the macro and
// apply() is not needed.
TEST(ThinFilter2, RefusesImageWithoutStorage) {
  Image empty;
  EXPECT_THROW(ThinFilter2 filter(empty), LogicException);
}

TEST(ThinFilter2, SolidSquareAndBarKeepTheirMiddleRow) {
  EXPECT_EQ(thinned({".....", ".###.", ".###.", ".###.", "....."}),
            (std::vector<std::string>{".....", ".....", ".###.", ".....", "....."}));
  // Outside the image counts as paper, so a square against the border behaves the same.
  EXPECT_EQ(thinned({"###", "###", "###"}), (std::vector<std::string>{"...", "###", "..."}));

  const std::string paper(22, '.'), bar = "." + std::string(20, '#') + ".";
  EXPECT_EQ(thinned({paper, bar, bar, bar, paper}),
            (std::vector<std::string>{paper, paper, bar, paper, paper}));
}

TEST(ThinFilter2, OnePixelStrokesStayAsTheyAre) {
  const std::vector<std::vector<std::string>> cases = {
      {".....", "..#..", "....."},
      {"......", ".####.", "......"},
      {"...", ".#.", ".#.", ".#.", "..."},
      {"#....", ".#...", "..#..", "...#.", "....#"},
      {"....#", "...#.", "..#..", ".#...", "#...."},
  };
  for (const auto &art : cases) EXPECT_EQ(thinned(art), art);
  // No ink at all.
  EXPECT_EQ(thinned({"....", "...."}), (std::vector<std::string>{"....", "...."}));
}

// Of the eight ink pixels three remain, at (2,2), (3,3) and (4,4). The doubled steps go, and so do
// the two outermost pixels of the stroke.
TEST(ThinFilter2, StaircaseBecomesDiagonal) {
  EXPECT_EQ(
      thinned({".......", ".##....", "..##...", "...##..", "....##.", "......."}),
      (std::vector<std::string>{".......", ".......", "..#....", "...#...", "....#..", "......."}));
}

TEST(ThinFilter2, RemainingInkKeepsItsGreyValue) {
  Image image(7, 5);
  // The 15 values run from 11 to 53 and are all different, so a survivor that took over a
  // neighbour's value would be noticed.
  for (int y = 1; y <= 3; y++)
    for (int x = 1; x <= 5; x++) image.getByte(x, y) = static_cast<unsigned char>(10 * x + y);
  ThinFilter2(image).apply();
  for (int x = 1; x <= 5; x++) EXPECT_EQ(image.getByte(x, 2), 10 * x + 2) << x;
  EXPECT_EQ(image.getByte(3, 1), 255);
  EXPECT_EQ(image.getByte(3, 3), 255);
}

TEST(ThinFilter2, DrawnStrokesBecomeConnectedAndOnePixelWide) {
  struct Case {
    const char *name;
    void (*draw)(Image &);
  };
  const Case cases[] = {
      {"slanted line", [](Image &im) { drawStroke(im, 5, 8, 52, 33, 3.5); }},
      {"steep line", [](Image &im) { drawStroke(im, 20, 3, 30, 55, 2.5); }},
      {"plus",
       [](Image &im) {
         drawStroke(im, 5, 30, 55, 30, 3);
         drawStroke(im, 30, 5, 30, 55, 3);
       }},
      {"cross",
       [](Image &im) {
         drawStroke(im, 6, 6, 54, 54, 3);
         drawStroke(im, 6, 54, 54, 6, 3);
       }},
      {"corner",
       [](Image &im) {
         drawStroke(im, 8, 8, 50, 8, 4);
         drawStroke(im, 50, 8, 50, 50, 4);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image image(60, 60);
    c.draw(image);
    // The drawing must be one piece to begin with, otherwise the same check after thinning would
    // say nothing about the filter.
    ASSERT_EQ(inkComponents(image), 1);
    const int before = inkCount(image);
    ThinFilter2(image).apply();
    EXPECT_EQ(inkComponents(image), 1);
    EXPECT_FALSE(hasInkBlock(image, 2));
    // At least two thirds of the ink must have gone.
    EXPECT_LT(inkCount(image) * 3, before);
    // Thinning another time finds nothing left to delete.
    Image again;
    again.copy(image);
    ThinFilter2(again).apply();
    EXPECT_EQ(toArt(again), toArt(image));
  }
}

TEST(ThinFilter2, StrokeKeepsItsEnds) {
  Image image(60, 20);
  drawStroke(image, 6, 10, 53, 10, 3);
  ThinFilter2(image).apply();
  // Start values that fail both checks below if no ink is left.
  int left = 60, right = -1;
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 60; x++)
      if (isInk(image, x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  // The skeleton may lose at most the rounded cap of each end.
  EXPECT_LE(left, 6);
  EXPECT_GE(right, 53);
}

TEST(ThinFilter2, RingStaysClosedLoop) {
  for (double width : {2.0, 4.0, 7.0}) {
    SCOPED_TRACE(width);
    Image image(50, 50);
    drawDisc(image, 24.5, 24.5, 18, 18 - width);
    // Outside and hole. The same count after thinning shows that the loop neither broke nor filled
    // up.
    ASSERT_EQ(paperRegions(image), 2);
    ThinFilter2(image).apply();
    EXPECT_EQ(inkComponents(image), 1);
    EXPECT_EQ(paperRegions(image), 2);
    EXPECT_FALSE(hasInkBlock(image, 2));
  }
}

TEST(ThinFilter2, SolidSquaresThinUntilThePassLimit) {
  // 20 passes peel 20 layers from each side: a 41-pixel square is done, a 50-pixel one keeps
  // its 10 x 10 core.
  Image small(45, 45);
  for (int y = 2; y <= 42; y++)
    for (int x = 2; x <= 42; x++) small.getByte(x, y) = 0;
  ThinFilter2(small).apply();
  EXPECT_FALSE(hasInkBlock(small, 2));
  EXPECT_EQ(inkComponents(small), 1);

  Image large(54, 54);
  for (int y = 2; y < 52; y++)
    for (int x = 2; x < 52; x++) large.getByte(x, y) = 0;
  ThinFilter2(large).apply();
  // The square covers columns and rows 2 to 51. Taking 20 layers from each side leaves 22 to 31,
  // so 10 x 10 = 100 pixels; a change of kMaxPasses changes these numbers.
  EXPECT_EQ(inkCount(large), 100);
  for (int y = 22; y < 32; y++)
    for (int x = 22; x < 32; x++) EXPECT_TRUE(isInk(large, x, y)) << x << ", " << y;
}

}  // namespace
}  // namespace varlo
