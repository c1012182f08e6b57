#ifndef VARLO_IMAGE_IMAGE_DRAW_UTILS_H
#define VARLO_IMAGE_IMAGE_DRAW_UTILS_H

#include "image/image.h"
#include "vector/vec2d.h"

namespace varlo {

// Draws circles, line segments and thick infinite lines, into an image or through a caller's
// plot callback (which lets a search walk along a line without drawing).
class ImageDrawUtils {
 public:
  // Called once per point; returns true when it plotted. The drawing operations ignore it.
  using PlotFunction = bool (*)(int x, int y, int colour, void *userData);

  // Sets the pixel of the Image that `userData` points to; points outside it are skipped.
  // Raises NullPointerException for a null image.
  static bool _imagePlot(int x, int y, int colour, void *userData);

  // Midpoint circle; every point is plotted once.
  static void putCircle(int cx, int cy, int r, int colour, void *userData, PlotFunction plot);
  static void putCircle(Image &image, int cx, int cy, int r, unsigned char colour);

  // Bresenham line from `a` to `b`, both ends included, plotted in the direction a to b.
  static void putLineSegment(const Vec2d &a, const Vec2d &b, int colour, void *userData,
                             PlotFunction plot);
  static void putLineSegment(Image &image, const Vec2d &a, const Vec2d &b, unsigned char colour);

  // Colours every pixel with |x cos(theta) + y sin(theta) - rho| < thickness.
  static void putLine(Image &image, double theta, double rho, double thickness,
                      unsigned char colour);

  static void _plot4points(int cx, int cy, int a, int b, int colour, void *userData,
                           PlotFunction plot);
  static void _plot8points(int cx, int cy, int a, int b, int colour, void *userData,
                           PlotFunction plot);
};

}  // namespace varlo

#endif
