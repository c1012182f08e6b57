/*
 * Answers geometric questions about points, segments, lines and rectangles with stateless
 * functions. Point pairs are first turned into lines with unit normals, so that one determinant
 * serves both to detect near-parallel lines and to divide by when solving for their crossing.
 * Distances to a rectangle reduce to distances to its four sides.
 */
#include "vector/algebra.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "image/rectangle.h"

namespace varlo {

namespace {

// For unit normals the determinant is the sine of the angle between the lines, so 0.01 is about
// 0.57 degrees. Lines with longer normals scale it up and pass the test at smaller angles.
constexpr double kParallelDeterminant = 0.01;

double determinant(const Line &l1, const Line &l2) { return l1.a * l2.b - l2.a * l1.b; }

// Cramer's rule; callers must rule out a `det` near zero first.
Vec2d crossing(const Line &l1, const Line &l2, double det) {
  return Vec2d((l1.b * l2.c - l2.b * l1.c) / det, (l1.c * l2.a - l2.c * l1.a) / det);
}

}  // namespace

// The points must differ, since their distance is the divisor. Swapping them flips the sign of all
// three coefficients but describes the same line.
Line Algebra::points2line(const Vec2d &p, const Vec2d &q) {
  double d = Vec2d::distance(p, q);
  Line l;
  l.a = (p.y - q.y) / d;
  l.b = (q.x - p.x) / d;
  l.c = (q.y * p.x - p.y * q.x) / d;
  return l;
}

Vec2d Algebra::linesIntersection(const Line &l1, const Line &l2) {
  double det = determinant(l1, l2);
  if (std::fabs(det) < kParallelDeterminant) throw DivizionByZeroException("linesIntersection");
  return crossing(l1, l2, det);
}

Vec2d Algebra::linesIntersection(const Vec2d &p1, const Vec2d &p2, const Vec2d &p3,
                                 const Vec2d &p4) {
  Line l1 = points2line(p1, p2), l2 = points2line(p3, p4);
  double det = determinant(l1, l2);
  if (std::fabs(det) < kParallelDeterminant) return Vec2d((p1.x + p3.x) / 2, (p1.y + p3.y) / 2);
  return crossing(l1, l2, det);
}

bool Algebra::segmentsParallel(const Vec2d &p1, const Vec2d &p2, const Vec2d &p3, const Vec2d &p4,
                               double tolerance, double *distance) {
  Line l1 = points2line(p1, p2), l2 = points2line(p3, p4);
  double e = l1.a * l2.b - l1.b * l2.a;
  if (std::fabs(e) > tolerance) return false;
  // Written only on success: a false return leaves the caller's value untouched.
  if (distance != nullptr) {
    double f = 1;
    if (std::fabs(l2.a) > 0.01)
      f = std::fabs(l1.a / l2.a);
    else if (std::fabs(l2.b) > 0.01)
      f = std::fabs(l1.b / l2.b);
    *distance = std::fabs(l1.c - f * l2.c);
  }
  return true;
}

std::pair<Vec2d, Vec2d> Algebra::segmentProjection(const Vec2d &a, const Vec2d &b, const Vec2d &p,
                                                   const Vec2d &q) {
  Vec2d pq;
  pq.diff(q, p);
  double length = pq.norm();
  Vec2d u;
  u.scaled(pq, 1 / length);
  // Not clamped to the segment: with p = (0, 0) and q = (4, 0), the point (6, 3) lands on (6, 0),
  // past q.
  auto project = [&](const Vec2d &point) {
    Vec2d ap;
    ap.diff(point, p);
    Vec2d result = u;
    result.scale(Vec2d::dot(pq, ap) / length).add(p);
    return result;
  };
  return std::make_pair(project(a), project(b));
}

double Algebra::distance2segment(const Vec2d &p, const Vec2d &a, const Vec2d &b) {
  Vec2d v, w;
  v.diff(b, a);
  w.diff(p, a);
  // Left undivided, t runs from 0 at a to vv at b. For a = (0, 0), b = (4, 0), p = (6, 3), t = 24
  // exceeds vv = 16, so b is nearest.
  double t = Vec2d::dot(v, w);
  if (t < 0) return w.norm();
  double vv = Vec2d::dot(v, v);
  if (vv < t) return Vec2d::distance(p, b);
  Vec2d perpendicular = v;
  perpendicular.scale(t / vv);
  Vec2d rest;
  rest.diff(w, perpendicular);
  return rest.norm();
}

double Algebra::distance2rect(const Vec2d &p, const Rectangle &rect) {
  return distance2rect(p, rect.x, rect.y, rect.width, rect.height);
}

double Algebra::distance2rect(const Vec2d &p, double x, double y, double width, double height) {
  if (x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height) return 0;
  Vec2d tl(x, y), tr(x + width, y), bl(x, y + height), br(x + width, y + height);
  return std::min(std::min(distance2segment(p, tl, tr), distance2segment(p, tr, br)),
                  std::min(distance2segment(p, bl, br), distance2segment(p, bl, tl)));
}

double Algebra::slope(const Vec2d &p, const Vec2d &q) {
  // Near-vertical pairs get the positive right angle whichever way they point, so the order of the
  // points never matters.
  if (std::fabs(q.x - p.x) < 1e-10) return kHalfPi;
  return std::atan((q.y - p.y) / (q.x - p.x));
}

bool Algebra::segmentsCross(const Vec2d &p, const Vec2d &q, const Vec2d &r, const Vec2d &s) {
  auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
  const double d1x = q.x - p.x, d1y = q.y - p.y, d2x = s.x - r.x, d2y = s.y - r.y;
  const double den = cross(d1x, d1y, d2x, d2y);
  if (std::fabs(den) < 1e-12) return false;
  const double rpx = r.x - p.x, rpy = r.y - p.y;
  // Solves p + t d1 = r + u d2 by crossing both sides with d2, then d1.
  const double t = cross(rpx, rpy, d2x, d2y) / den, u = cross(rpx, rpy, d1x, d1y) / den;
  return t > 0 && t < 1 && u > 0 && u < 1;
}

}  // namespace varlo
