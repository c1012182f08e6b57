#ifndef VARLO_GRAPH_RUN_ON_MIDDLE_LINES_H
#define VARLO_GRAPH_RUN_ON_MIDDLE_LINES_H

#include "graph/skeleton.h"

namespace varlo {

// Mends triple bonds whose middle line runs on into the bond beside it. A triple bond is drawn
// in line with the single bonds at its ends (a nitrile, an alkyne), and where its middle line
// touches the next bond the two are traced as one straight line; the outer lines are then paired
// as a double bond with a loose end lying on that line. The line is cut there: the part beyond
// the loose end is the single bond, and the double bond with the middle line is a triple one.
class RunOnMiddleLines {
 public:
  // Mends every such triple bond of `skeleton`; returns how many.
  static int split(Skeleton &skeleton);
};

}  // namespace varlo

#endif
