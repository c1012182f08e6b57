#ifndef VARLO_VECTOR_ALGEBRA_H
#define VARLO_VECTOR_ALGEBRA_H

#include <utility>

#include "vector/vec2d.h"

namespace varlo {

struct Rectangle;

// The line a x + b y + c = 0; lines made by `Algebra::points2line` have a unit normal.
struct Line {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
};

// Plane geometry on points, segments, lines and rectangles.
class Algebra {
 public:
  static Line points2line(const Vec2d &p, const Vec2d &q);
  // Raises DivizionByZeroException for nearly parallel lines.
  static Vec2d linesIntersection(const Line &l1, const Line &l2);
  // Falls back to the midpoint of p1 and p3 for nearly parallel lines.
  static Vec2d linesIntersection(const Vec2d &p1, const Vec2d &p2, const Vec2d &p3,
                                 const Vec2d &p4);
  static bool segmentsParallel(const Vec2d &p1, const Vec2d &p2, const Vec2d &p3, const Vec2d &p4,
                               double tolerance, double *distance = nullptr);
  static std::pair<Vec2d, Vec2d> segmentProjection(const Vec2d &a, const Vec2d &b, const Vec2d &p,
                                                   const Vec2d &q);
  static double distance2segment(const Vec2d &p, const Vec2d &a, const Vec2d &b);
  static double distance2rect(const Vec2d &p, const Rectangle &rect);
  static double distance2rect(const Vec2d &p, double x, double y, double width, double height);
  static double slope(const Vec2d &p, const Vec2d &q);
  // Whether the segments p-q and r-s cross at a point inside both (not at an end; parallel
  // segments never cross).
  static bool segmentsCross(const Vec2d &p, const Vec2d &q, const Vec2d &r, const Vec2d &s);
};

}  // namespace varlo

#endif
