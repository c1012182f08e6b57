#ifndef VARLO_VECTOR_APPROXIMATOR_H
#define VARLO_VECTOR_APPROXIMATOR_H

#include <vector>

#include "vector/vec2d.h"

namespace varlo {

// Reduces an ordered chain of points, such as the pixels of a traced stroke, to a polyline: the
// chain is cut into nearly straight runs, a line is fitted to each run by least squares, runs of
// nearly the same slope are merged, and neighbouring lines cross at the corners.
class Approximator {
 public:
  // a x + b y + c = 0, not normalised: (1, 0, -x0) for x = x0, or (k, -1, q) for y = k x + q.
  struct _Line {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
  };

  // Clears `output` and fills it with the first point, the corners and the last point. An
  // empty input gives an empty output.
  static void apply(const std::vector<Vec2d> &input, std::vector<Vec2d> &output);

  // Appends the indices that cut the chain into nearly straight runs, starting with 0.
  static void _prepare(const std::vector<Vec2d> &input, std::vector<int> &breakpoints);
  // Fits a line to input[begin .. end - 1]; needs begin < end.
  static void _calc_line(const std::vector<Vec2d> &input, int begin, int end, _Line &line);
};

}  // namespace varlo

#endif
