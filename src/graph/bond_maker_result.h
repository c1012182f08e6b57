#ifndef VARLO_GRAPH_BOND_MAKER_RESULT_H
#define VARLO_GRAPH_BOND_MAKER_RESULT_H

#include <array>
#include <utility>

#include "graph/skeleton.h"
#include "vector/vec2d.h"

namespace varlo {

// Two lines of a candidate double bond, longer first.
using EdgePair = std::pair<Skeleton::Edge, Skeleton::Edge>;
// Three lines of a candidate triple bond: longest, middle, shortest.
using EdgeTriple = std::array<Skeleton::Edge, 3>;

// One line of a candidate multiple bond: its edge, its ends as the edge runs, their positions
// and the bond record.
struct BondLine {
  Skeleton::Edge edge;
  Skeleton::Vertex b, e;
  Vec2d pb, pe;
  Bond bond;

  // The edge and its ends only: a maker must first check that the line still exists before it
  // reads more.
  static BondLine endsOf(const Skeleton &skeleton, const Skeleton::Edge &edge);
  // Reads the positions of the ends and the bond record of `edge`.
  void measure(const Skeleton &skeleton);
  void flip();
};

// Turns `line` round when its ends lie nearer the ends of `reference` that way: begin beside
// begin and end beside end, by the sum of the two distances.
void alignWith(const BondLine &reference, BondLine &line);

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
