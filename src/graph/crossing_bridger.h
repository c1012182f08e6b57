#ifndef VARLO_GRAPH_CROSSING_BRIDGER_H
#define VARLO_GRAPH_CROSSING_BRIDGER_H

#include "graph/skeleton.h"

namespace varlo {

// Joins bonds that pass behind other bonds. A drawing shows a bond crossing another without an
// atom between them (the bridges of bicyclic cages) by breaking the line behind around the one
// in front; traced, the broken line is two bonds with loose ends on either side of the front
// one, each end read as a carbon. Two loose ends whose bonds continue each other across a short
// gap that another bond crosses are one bond.
class CrossingBridger {
 public:
  // Replaces every such pair of bonds by one single bond between their far ends; returns the
  // number of bonds joined.
  static int bridge(Skeleton &skeleton);
};

}  // namespace varlo

#endif
