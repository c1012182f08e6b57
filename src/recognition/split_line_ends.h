#ifndef VARLO_RECOGNITION_SPLIT_LINE_ENDS_H
#define VARLO_RECOGNITION_SPLIT_LINE_ENDS_H

#include "molecule/molecule.h"

namespace varlo {

// The lines of one multiple bond that begin a few pixels apart. Where a wedge or a label's
// letters cut into an atom, the lines of a double or triple bond leaving it are traced from
// different points: two vertices a stub apart, one holding a double bond to the neighbour and
// the other a plain one, where the drawing has one atom and a triple bond.
class SplitLineEnds {
 public:
  // Joins the two unlabelled ends of each plain bond shorter than kMaxStubShare average bond
  // lengths where every other bond of one end leads to a neighbour that the other end is bonded
  // to as well, plain or double, and the two bonds to each such neighbour have orders adding up
  // to three or less: the second end goes, and each bond of the first to those neighbours takes
  // the sum of the orders. Returns how many stubs it took out.
  static int join(Molecule &molecule);

  static constexpr double kMaxStubShare = 0.25;
};

}  // namespace varlo

#endif
