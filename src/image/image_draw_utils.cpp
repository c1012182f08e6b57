/*
 * Turns circles and segments into integer points, handing each to a plot callback together with an
 * opaque userData pointer. The overloads taking an Image pass its address as userData and
 * _imagePlot as the callback, so clipping happens point by point. putLine uses no callback and
 * writes pixels directly.
 */
#include "image/image_draw_utils.h"

#include <cmath>

#include "core/exception.h"

namespace varlo {

bool ImageDrawUtils::_imagePlot(int x, int y, int colour, void *userData) {
  if (userData == nullptr) throw NullPointerException();
  Image &image = *static_cast<Image *>(userData);
  // The index operator of Image does no checking, and x equal to the width would land on the next
  // row, so both coordinates are tested first.
  if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight()) return false;
  image[x + y * image.getWidth()] = static_cast<unsigned char>(colour);
  return true;
}

void ImageDrawUtils::_plot4points(int cx, int cy, int a, int b, int colour, void *userData,
                                  PlotFunction plot) {
  // Zero offsets would repeat a point, so the mirrored copies are skipped for them.
  plot(cx + a, cy + b, colour, userData);
  if (a != 0) plot(cx - a, cy + b, colour, userData);
  if (b != 0) {
    plot(cx + a, cy - b, colour, userData);
    if (a != 0) plot(cx - a, cy - b, colour, userData);
  }
}

void ImageDrawUtils::_plot8points(int cx, int cy, int a, int b, int colour, void *userData,
                                  PlotFunction plot) {
  _plot4points(cx, cy, a, b, colour, userData, plot);
  if (a != b) _plot4points(cx, cy, b, a, colour, userData, plot);
}

void ImageDrawUtils::putCircle(int cx, int cy, int r, int colour, void *userData,
                               PlotFunction plot) {
  // At the top of each pass error equals x*x + y*y - r*r - x; when it reaches 0 or more, x moves
  // in by one. With r = 2 the passes plot (2, 0) and (2, 1), then x = 1 and y = 2 end the loop. A
  // negative r plots nothing.
  int x = r, y = 0, error = -r;
  while (x >= y) {
    _plot8points(cx, cy, x, y, colour, userData, plot);
    error += 2 * y + 1;
    y++;
    if (error >= 0) {
      error -= 2 * x - 2;
      x--;
    }
  }
}

void ImageDrawUtils::putCircle(Image &image, int cx, int cy, int r, unsigned char colour) {
  putCircle(cx, cy, r, colour, &image, _imagePlot);
}

void ImageDrawUtils::putLineSegment(const Vec2d &from, const Vec2d &to, int colour, void *userData,
                                    PlotFunction plot) {
  Vec2d a = from, b = to;
  const bool steep = std::fabs(b.y - a.y) > std::fabs(b.x - a.x);
  // Swapping the axes makes x the longer one, so dy never exceeds dx and one y step per x is
  // enough.
  if (steep) {
    a.set(a.y, a.x);
    b.set(b.y, b.x);
  }
  const int dx = static_cast<int>(std::fabs(b.x - a.x));
  const int dy = static_cast<int>(std::fabs(b.y - a.y));
  // From (0, 0) to (4, 2) error starts at 2 and the points are (0, 0), (1, 0), (2, 1), (3, 1), (4,
  // 2).
  int error = dx / 2;
  const int ystep = b.y > a.y ? 1 : -1;
  const int xstep = a.x <= b.x ? 1 : -1;
  int y = static_cast<int>(a.y);
  // The integer x is compared with the unrounded end, so a fractional end is not overshot.
  for (int x = static_cast<int>(a.x); xstep > 0 ? x <= b.x : x >= b.x; x += xstep) {
    if (steep)
      plot(y, x, colour, userData);
    else
      plot(x, y, colour, userData);
    error -= dy;
    if (error < 0) {
      y += ystep;
      error += dx;
    }
  }
}

void ImageDrawUtils::putLineSegment(Image &image, const Vec2d &a, const Vec2d &b,
                                    unsigned char colour) {
  putLineSegment(a, b, colour, &image, _imagePlot);
}

void ImageDrawUtils::putLine(Image &image, double theta, double rho, double thickness,
                             unsigned char colour) {
  // The thickness counts to each side: theta 0, rho 5 and thickness 2 colour columns 4, 5 and 6.
  const int w = image.getWidth(), h = image.getHeight();
  const double c = std::cos(theta), s = std::sin(theta);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (std::fabs(x * c + y * s - rho) < thickness) image[x + y * w] = colour;
}

}  // namespace varlo
