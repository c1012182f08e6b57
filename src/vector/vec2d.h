#ifndef VARLO_VECTOR_VEC2D_H
#define VARLO_VECTOR_VEC2D_H

#include <cmath>

namespace varlo {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;

// A point or vector of the page plane, in pixels, y downwards. Modifiers return the vector
// itself so that calls chain.
struct Vec2d {
  double x = 0.0;
  double y = 0.0;

  Vec2d() = default;
  Vec2d(double xValue, double yValue) : x(xValue), y(yValue) {}

  // The plain arithmetic is defined here, so that the graph's inner loops inline it.
  Vec2d &set(double xValue, double yValue) {
    x = xValue;
    y = yValue;
    return *this;
  }
  Vec2d &copy(const Vec2d &v) { return set(v.x, v.y); }
  Vec2d &zero() { return set(0, 0); }
  Vec2d &add(const Vec2d &v) { return set(x + v.x, y + v.y); }
  Vec2d &sum(const Vec2d &a, const Vec2d &b) { return set(a.x + b.x, a.y + b.y); }
  Vec2d &sub(const Vec2d &v) { return set(x - v.x, y - v.y); }
  Vec2d &diff(const Vec2d &a, const Vec2d &b) { return set(a.x - b.x, a.y - b.y); }
  Vec2d &scale(double s) { return set(x * s, y * s); }
  Vec2d &scaled(const Vec2d &v, double s) { return set(v.x * s, v.y * s); }
  Vec2d &normalize();
  Vec2d &rotate(double angle);
  // this = (1 - lambda) a + lambda b, for lambda in [0, 1].
  Vec2d &interpolate(const Vec2d &a, const Vec2d &b, double lambda);
  Vec2d &middle(const Vec2d &a, const Vec2d &b);

  double norm() const { return std::sqrt(x * x + y * y); }

  static double dot(const Vec2d &a, const Vec2d &b) { return a.x * b.x + a.y * b.y; }
  static double distance(const Vec2d &a, const Vec2d &b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
  }
  // The unsigned angle between two vectors, in [0, pi].
  static double angle(const Vec2d &a, const Vec2d &b);
};

}  // namespace varlo

#endif
