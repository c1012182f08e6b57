#ifndef VARLO_RECOGNITION_GREY_PROFILE_H
#define VARLO_RECOGNITION_GREY_PROFILE_H

#include <vector>

#include "image/image.h"
#include "vector/vec2d.h"

namespace varlo {

// Readings of the grey page along the line of a bond, for the repairs that tell lines, wedges
// and the smears a blurred scan makes of hashed wedges apart by how dark they are.
class GreyProfile {
 public:
  // Above every grey level: a place off the page.
  static constexpr int kOffPage = 256;

  // The level of the pixel nearest to (x, y); kOffPage off the page.
  static int levelAt(const Image &grey, double x, double y);
  // The darkest level within `reach` of the point at share t of the way from `from` to `to`,
  // across the way in steps of half a pixel; kOffPage where all of it lies off the page.
  static int darkestAcross(const Image &grey, const Vec2d &from, const Vec2d &to, double t,
                           double reach);
  // The middle one of the values (the upper middle one of an even count), -1 of none.
  static double median(std::vector<double> values);
};

}  // namespace varlo

#endif
