/*
 * Builds integer boxes from real-valued corners, joins two into their bounding box and measures
 * the gap between them.
 */
#include "image/rectangle.h"

#include <algorithm>
#include <cmath>

namespace varlo {

// The size is taken from the already truncated x and y, which must therefore be initialized first:
// x from 1.5 to 4.2 gives x = 1 and width 3, not 2.
Rectangle::Rectangle(const Vec2d &topLeft, const Vec2d &bottomRight)
    : x(static_cast<int>(topLeft.x)),
      y(static_cast<int>(topLeft.y)),
      width(static_cast<int>(bottomRight.x - x)),
      height(static_cast<int>(bottomRight.y - y)) {}

Rectangle::Rectangle(const Vec2d &topLeft, int widthValue, int heightValue)
    : x(static_cast<int>(topLeft.x)),
      y(static_cast<int>(topLeft.y)),
      width(widthValue),
      height(heightValue) {}

Rectangle Rectangle::around(const Rectangle &a, const Rectangle &b) {
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return Rectangle(left, top, right - left, bottom - top);
}

double Rectangle::distance(const Rectangle &a, const Rectangle &b) {
  const Rectangle &upper = b.y < a.y ? b : a;
  const Rectangle &lower = b.y < a.y ? a : b;
  const Rectangle &left = b.x < a.x ? b : a;
  const Rectangle &right = b.x < a.x ? a : b;
  // The comparisons are strict, so boxes that merely touch do not overlap and get a distance of 0.
  bool horizontal = left.x + left.width > right.x;
  bool vertical = upper.y + upper.height > lower.y;
  if (horizontal && vertical) return -1;
  if (horizontal) return lower.y - upper.y - upper.height;
  if (vertical) return right.x - left.x - left.width;
  double dx, dy;
  // When one box is both lower and further right, its top left corner faces the other's bottom
  // right: gaps of 3 and 4 give 5.
  if (&lower == &right) {
    dx = lower.x - (upper.x + upper.width);
    dy = lower.y - (upper.y + upper.height);
  } else {
    dx = upper.x - (lower.x + lower.width);
    dy = lower.y - (upper.y + upper.height);
  }
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace varlo
