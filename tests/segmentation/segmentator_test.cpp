/*
 * Checks how a page is divided into connected pieces of one colour, each returned as a segment
 * with its own box. Small pages built by hand fix the reach of the window, the order of the
 * results and the pixels written to them. The last test compares random pages with a plain flood
 * fill, which calls Segmentator's own walk from each first pixel, so both routes must agree in
 * order, boxes and pixels.
 */
#include "segmentation/segmentator.h"

#include <gtest/gtest.h>

#include "segmentation/scoped_segments.h"
#include "support/test_random.h"

using namespace varlo;

namespace {

// Sets just the listed pixels to 0 and relies on a new Image being all paper.
Image page(int w, int h, std::initializer_list<std::pair<int, int>> ink) {
  Image image(w, h);
  for (auto p : ink) image.getByte(p.first, p.second) = 0;
  return image;
}

}  // namespace

TEST(Segmentator, WindowSizeDecidesWhatIsConnected) {
  struct Case {
    std::initializer_list<std::pair<int, int>> ink;
    int window;
    size_t segments;
  };
  // A window of 3 reaches one pixel to each side and a window of 5 reaches two, so pixels at x = 1
  // and x = 3 join only with the larger one.
  const Case cases[] = {
      {{{1, 1}, {2, 2}}, 3, 1},  // touching at a corner
      {{{1, 1}, {3, 1}}, 3, 2},  // one paper pixel between
      {{{1, 1}, {3, 1}}, 5, 1},
      {{}, 3, 0},
  };
  for (const Case &c : cases) {
    Image image = page(8, 8, c.ink);
    ScopedSegments segments;
    Segmentator::segmentate(image, segments.list(), c.window, 0);
    EXPECT_EQ(segments.list().size(), c.segments);
  }
}

TEST(Segmentator, SegmentsComeInFirstPixelOrderWithTheirBoxes) {
  // The pixels are listed out of order on purpose. Scanned row by row, the pieces begin at (8, 1),
  // (1, 4) and (5, 7). The first one's box starts at x = 7, left of its first pixel.
  Image image = page(10, 10, {{5, 7}, {8, 1}, {8, 2}, {7, 3}, {1, 4}, {1, 5}, {2, 5}});
  ScopedSegments segments;
  Segmentator::segmentate(image, segments.list(), 3, 0);
  ASSERT_EQ(segments.list().size(), 3u);
  Segment *l = segments.list()[1];
  EXPECT_EQ(segments.list()[0]->getX(), 7);
  EXPECT_EQ(segments.list()[0]->getY(), 1);
  EXPECT_EQ(segments.list()[0]->getWidth(), 2);
  EXPECT_EQ(segments.list()[0]->getHeight(), 3);
  EXPECT_EQ(l->getX(), 1);
  EXPECT_EQ(l->getY(), 4);
  EXPECT_EQ(l->getByte(1, 0), 255);  // the part of the box the L does not cover is paper
  EXPECT_EQ(l->getByte(0, 0), 0);
  Segment *dot = segments.list()[2];
  EXPECT_EQ(dot->getX(), 5);
  EXPECT_EQ(dot->getY(), 7);
  EXPECT_EQ(dot->getWidth(), 1);
  EXPECT_EQ((*dot)[0], 0);
}

TEST(Segmentator, CollectingPaperMarksItAsInk) {
  Image ring(5, 5);
  for (int i = 0; i < 5; i++) {
    ring.getByte(i, 0) = ring.getByte(i, 4) = ring.getByte(0, i) = ring.getByte(4, i) = 0;
  }
  ScopedSegments segments;
  Segmentator::segmentate(ring, segments.list(), 3, 255);
  ASSERT_EQ(segments.list().size(), 1u);
  Segment *hole = segments.list()[0];
  EXPECT_EQ(hole->getX(), 1);
  EXPECT_EQ(hole->getWidth(), 3);
  // The hole is 255 on the page but 0 in the segment, so later steps find ink as 0 whichever
  // colour was collected.
  for (int i = 0; i < 9; i++) EXPECT_EQ((*hole)[i], 0);
}

TEST(Segmentator, PageSizedBlobNeedsNoDeepStack) {
  // One piece of 2,250,000 pixels: a walk that called itself for each pixel could exhaust the
  // stack.
  Image black(1500, 1500);
  for (int i = 0; i < 1500 * 1500; i++) black[i] = 0;
  ScopedSegments segments;
  Segmentator::segmentate(black, segments.list(), 3, 0);
  ASSERT_EQ(segments.list().size(), 1u);
  EXPECT_EQ(segments.list()[0]->getWidth(), 1500);
}

namespace {

// The components as flood fills from each first pixel find them.
void floodFillReference(const Image &image, SegmentDeque &out, int window, unsigned char colour) {
  std::vector<unsigned char> visited(static_cast<size_t>(image.getWidth()) * image.getHeight(), 0);
  for (int y = 0; y < image.getHeight(); y++)
    for (int x = 0; x < image.getWidth(); x++) {
      int index = x + y * image.getWidth();
      // The walk has to mark the pixels it takes in `visited`; otherwise the scan would start the
      // same piece again at its next pixel.
      if (image[index] != colour || visited[index]) continue;
      Segment *s = new Segment();
      s->getX() = x;
      s->getY() = y;
      Segmentator::_walkSegment(image, visited, s, window, colour);
      out.push_back(s);
    }
}

}  // namespace

TEST(Segmentator, SweepFindsTheSameSegmentsAsFloodFills) {
  // The fixed seed gives the same pages on each run, so a failure can be repeated.
  test::TestRandom random(12345);
  auto next = [&random] { return random.bits(); };
  for (int window : {3, 5, 9, 40}) {
    for (int density : {2, 10, 45}) {
      Image image(97, 61);
      for (int i = 0; i < 97 * 61; i++)
        if (static_cast<int>(next() % 100) < density) image[i] = 0;
      for (unsigned char colour : {0, 255}) {
        ScopedSegments got, want;
        Segmentator::segmentate(image, got.list(), window, colour);
        floodFillReference(image, want.list(), window, colour);
        // Stops before the loop below indexes both lists. Segments are compared by position in the
        // list, so a different order fails too.
        ASSERT_EQ(got.list().size(), want.list().size()) << window << " " << density;
        for (size_t k = 0; k < got.list().size(); k++) {
          const Segment &a = *got.list()[k], &b = *want.list()[k];
          ASSERT_EQ(a.getX(), b.getX());
          ASSERT_EQ(a.getY(), b.getY());
          ASSERT_EQ(a.getWidth(), b.getWidth());
          ASSERT_EQ(a.getHeight(), b.getHeight());
          for (int i = 0; i < a.getWidth() * a.getHeight(); i++) ASSERT_EQ(a[i], b[i]);
        }
      }
    }
  }
}
