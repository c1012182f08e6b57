#ifndef VARLO_TESTS_SUPPORT_DRAWN_PAGE_H
#define VARLO_TESTS_SUPPORT_DRAWN_PAGE_H

#include <cmath>
#include <vector>

#include "image/image.h"
#include "vector/vec2d.h"

namespace varlo {
namespace test {

// Inks every pixel whose centre lies within `halfWidth` of the segment a-b.
inline void inkLine(Image &page, const Vec2d &a, const Vec2d &b, double halfWidth) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  for (int y = 0; y < page.getHeight(); y++)
    for (int x = 0; x < page.getWidth(); x++) {
      double t = length2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length2 : 0.0;
      t = std::fmin(std::fmax(t, 0.0), 1.0);
      const double ex = x - a.x - t * dx, ey = y - a.y - t * dy;
      if (ex * ex + ey * ey <= halfWidth * halfWidth) page.getByte(x, y) = kInk;
    }
}

// The line from `a` to `b` drawn in grey `level` wherever `page` is paper: a line that a low
// binarisation level loses and a high one keeps.
inline void greyLine(Image &page, const Vec2d &a, const Vec2d &b, double halfWidth,
                     unsigned char level) {
  Image mark;
  mark.copy(page);
  mark.fillWhite();
  inkLine(mark, a, b, halfWidth);
  for (int y = 0; y < page.getHeight(); y++)
    for (int x = 0; x < page.getWidth(); x++)
      if (mark.getByte(x, y) == kInk && page.getByte(x, y) != kInk) page.getByte(x, y) = level;
}

// A page with a hexagon of single bonds (a cyclohexane skeleton) centred at `centre`, corners
// at `radius`, one corner straight up, and a small speck near the top-left corner so that the
// drawing is not the whole page's ink. Its corners, the true atom positions, go to `corners`.
inline void hexagonPage(Image &page, int width, int height, const Vec2d &centre, double radius,
                        std::vector<Vec2d> &corners) {
  page.clear();
  page.init(width, height);
  page.fillWhite();
  corners.clear();
  for (int k = 0; k < 6; k++) {
    const double angle = -kHalfPi + k * kPi / 3;
    corners.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
  }
  for (int k = 0; k < 6; k++) inkLine(page, corners[k], corners[(k + 1) % 6], 1.5);
  inkLine(page, Vec2d(12, 12), Vec2d(15, 12), 1.5);
}

}  // namespace test
}  // namespace varlo

#endif
