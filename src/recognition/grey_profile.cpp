#include "recognition/grey_profile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace varlo {

int GreyProfile::levelAt(const Image &grey, double x, double y) {
  const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
  if (ix < 0 || iy < 0 || ix >= grey.getWidth() || iy >= grey.getHeight()) return kOffPage;
  return grey.getByte(ix, iy);
}

int GreyProfile::darkestAcross(const Image &grey, const Vec2d &from, const Vec2d &to, double t,
                               double reach) {
  const double length = Vec2d::distance(from, to);
  const Vec2d across(-(to.y - from.y) / length, (to.x - from.x) / length);
  Vec2d centre;
  centre.interpolate(from, to, t);
  int least = kOffPage;
  for (double d = -reach; d <= reach; d += 0.5)
    least = std::min(least, levelAt(grey, centre.x + across.x * d, centre.y + across.y * d));
  return least;
}

double GreyProfile::median(std::vector<double> values) {
  if (values.empty()) return -1;
  const size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
  return values[mid];
}

}  // namespace varlo
