/*
 * Rescales, turns and blends vectors in place through set(), and measures the angle between two of
 * them.
 */
#include "vector/vec2d.h"

#include <cmath>

#include "core/exception.h"

namespace varlo {

Vec2d &Vec2d::normalize() {
  double n = norm();
  return set(x / n, y / n);
}

// With y downwards a positive angle turns clockwise on the page: (1, 0) turned by kHalfPi becomes
// about (0, 1).
Vec2d &Vec2d::rotate(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  return set(c * x - s * y, s * x + c * y);
}

Vec2d &Vec2d::interpolate(const Vec2d &a, const Vec2d &b, double lambda) {
  if (lambda < 0 || lambda > 1) throw LogicException("invalid lambda parameter");
  return set((1 - lambda) * a.x + lambda * b.x, (1 - lambda) * a.y + lambda * b.y);
}

Vec2d &Vec2d::middle(const Vec2d &a, const Vec2d &b) { return interpolate(a, b, 0.5); }

double Vec2d::angle(const Vec2d &a, const Vec2d &b) {
  double n = a.norm() * b.norm();
  if (std::fabs(n) < 1e-10) throw DivizionByZeroException();
  double cosine = dot(a, b) / a.norm() / b.norm();
  // Rounding can push the cosine of parallel vectors just above 1, where acos gives NaN.
  if (std::fabs(cosine - 1) < 1e-10) return 0;
  return std::acos(cosine);
}

}  // namespace varlo
