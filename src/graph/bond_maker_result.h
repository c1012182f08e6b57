#ifndef VARLO_GRAPH_BOND_MAKER_RESULT_H
#define VARLO_GRAPH_BOND_MAKER_RESULT_H

#include <array>
#include <utility>

#include "graph/skeleton.h"

namespace varlo {

// Two lines of a candidate double bond, longer first.
using EdgePair = std::pair<Skeleton::Edge, Skeleton::Edge>;
// Three lines of a candidate triple bond: longest, middle, shortest.
using EdgeTriple = std::array<Skeleton::Edge, 3>;

// What a bond maker hands back to the multiple-bond search: the first `count` edges are single
// bonds (new pieces or surviving lines) to examine again; the others are null handles.
struct BondMakerResult {
  int count = 0;
  std::array<Skeleton::Edge, 2> edges;
};

// Redraws the long line from `begin` to `end`, whose own edge is already removed, as a bond of
// `type` along `stretch` (the shorter lines' projection onto it) plus a single bond for each end
// that sticks out beyond the stretch. Those single bonds are the result, in begin-to-end order.
BondMakerResult splitLongLine(Skeleton &skeleton, const Skeleton::Vertex &begin,
                              const Skeleton::Vertex &end, const std::pair<Vec2d, Vec2d> &stretch,
                              bool outAtBegin, bool outAtEnd, BondType type);

}  // namespace varlo

#endif
