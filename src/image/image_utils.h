#ifndef VARLO_IMAGE_IMAGE_UTILS_H
#define VARLO_IMAGE_IMAGE_UTILS_H

#include <string>

#include "image/image.h"
#include "segmentation/segment.h"
#include "vector/vec2d.h"

namespace varlo {

class SpareThreads;

// Copying segments into pages, erasing them, image files, and the shape tests that symbol
// recognition uses on single segments.
class ImageUtils {
 public:
  // Reads a PNG file. A file that is not a PNG fails before the image is touched.
  static void loadImageFromFile(Image &image, const std::string &path);
  // Writes an 8-bit RGB PNG; a failed write is reported, not lost in a buffered close.
  static void saveImageToFile(const Image &image, const std::string &path);

  // Copies the segment's pixels into the page at the segment's position, clipped to the page.
  // With `careful`, only page pixels that are paper (255) are written.
  // `target` becomes `source` resampled by `factor` (bilinear; each side rounded, at least one
  // pixel), so that a drawing far smaller or larger than the thresholds assume can be read at a
  // scale they suit. Raises the image's size failure when the result would be too large. The
  // rows are shared out on the threads `spare` lends, if any; the pixels are the same.
  static void resample(const Image &source, double factor, Image &target,
                       SpareThreads *spare = nullptr);
  // Turns to paper every 8-connected group of ink pixels (value 0) of at most `maxPixels`
  // pixels: the salt of a scan, which would otherwise join the drawing or become stray bonds.
  static void removeSpecks(Image &image, int maxPixels);
  // Fills `target` with the ink of `grey` darker than `level` in the window of target's size
  // whose top left corner is (left, top), each row checked as getByte checks.
  static void threshold(const Image &grey, int left, int top, int level, Image &target);
  // The nearest point of the page to `p` (NaN coordinates become 0), so that it can be
  // truncated to a pixel: fitted lines can cross far off the page, or not at all.
  static Vec2d toPage(const Vec2d &p, const Image &page);
  static void putSegment(Image &page, const Segment &segment, bool careful);
  // Erases the segment's ink from the page (clipped to the page).
  static void cutSegment(Image &page, const Segment &segment);

  // The largest white rectangle anchored in one corner of the segment (top-left unless
  // `bottom` / `right`); returns its area and writes its size. Without `wide` only rectangles
  // no wider than they are high are considered, with it only those no higher than wide.
  static int findCornerRect(const Segment &segment, bool bottom, bool right, bool wide, int &width,
                            int &height);

  // A plus sign leaves four large white corners: together more than 0.55 of its box.
  static bool testPlus(const Segment &segment);
  // A flat solid bar shorter than three quarters of the capital height.
  static bool testMinus(const Segment &segment, int capHeight);
  // True when the thinned segment lies mostly along one diagonal of its box; `angle`, when
  // given, receives the normal angle of the last diagonal tried.
  static bool testSlashLine(const Segment &segment, double *angle, double thickness);
  // True when the thinned, cropped segment is one pixel wide (direction -1) or one pixel high
  // (direction 1); otherwise direction 0.
  static bool testVertHorLine(const Segment &segment, int &direction);
};

}  // namespace varlo

#endif
