#ifndef VARLO_GRAPH_INNER_LINE_FINDER_H
#define VARLO_GRAPH_INNER_LINE_FINDER_H

#include <utility>
#include <vector>

#include "vector/vec2d.h"

namespace varlo {

// Finds the second lines of double bonds among the line pieces of a drawing, before their ends
// are joined. The inner line of a ring bond, or the offset line of a C=O, stops short of the
// atoms; on small drawings its ends still come within the joining distance of the atoms the
// other line runs between, and joined there both lines link the same two atoms: they become one
// single bond and the double bond is lost. A piece is such a second line when a longer piece
// runs beside it, parallel, at the spacing of a double bond's lines, and covers it along its
// whole length; no other line runs beside either of them.
class InnerLineFinder {
 public:
  // `lines` holds the pieces as begin/end pairs; the result holds, for every piece, the index of
  // the piece it is the second line of, or -1. `parallelTolerance` is the tolerance of
  // "ParLinesEps". The lines of a triple bond, three side by side, are no such pairs.
  static std::vector<int> find(const std::vector<std::pair<Vec2d, Vec2d>> &lines,
                               double avgBondLength, double parallelTolerance);
};

}  // namespace varlo

#endif
