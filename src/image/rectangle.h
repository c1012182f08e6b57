#ifndef VARLO_IMAGE_RECTANGLE_H
#define VARLO_IMAGE_RECTANGLE_H

#include "vector/vec2d.h"

namespace varlo {

// An integer box; the right edge x + width and the bottom edge y + height are exclusive.
struct Rectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  Rectangle() = default;
  Rectangle(int xValue, int yValue, int widthValue, int heightValue)
      : x(xValue), y(yValue), width(widthValue), height(heightValue) {}
  Rectangle(const Vec2d &topLeft, const Vec2d &bottomRight);
  Rectangle(const Vec2d &topLeft, int widthValue, int heightValue);

  // The gap between two boxes: -1 when they overlap, the gap along the axis where they do not
  // overlap, or the distance between their nearest corners.
  static double distance(const Rectangle &a, const Rectangle &b);
  // The smallest box holding both.
  static Rectangle around(const Rectangle &a, const Rectangle &b);
};

}  // namespace varlo

#endif
