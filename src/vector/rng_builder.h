#ifndef VARLO_VECTOR_RNG_BUILDER_H
#define VARLO_VECTOR_RNG_BUILDER_H

#include "vector/segments_graph.h"

namespace varlo {

// The relative neighbourhood graph of the symbol graph's vertex positions. Has no state.
class RNGBuilder {
 public:
  // Joins two vertices i and j by an edge weighted with their distance d(i, j) when d(i, j) is at
  // most `maxLength` and no third vertex k has d(i, j) > max(d(i, k), d(j, k)); each such pair
  // gets one edge, in ascending order of (i, j).
  //
  // Every pair of the graph is judged as the all-pairs definition judges it, but only pairs
  // within `maxLength` are looked at, and only vertices near both ends can block them (a blocker
  // is nearer to i than j is), so a page full of text costs about as many steps as it has
  // symbols, not the cube of that.
  static void build(segments_graph::SegmentsGraph &graph, double maxLength);
};

}  // namespace varlo

#endif
