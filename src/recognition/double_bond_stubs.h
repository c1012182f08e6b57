#ifndef VARLO_RECOGNITION_DOUBLE_BOND_STUBS_H
#define VARLO_RECOGNITION_DOUBLE_BOND_STUBS_H

#include "molecule/molecule.h"

namespace varlo {

// A double bond to a terminal atom that ends at a stroke of another label's letter. On a blurred
// scan the =O of a nitro group runs into the foot of its N, the foot is traced as a short bond
// from the N's atom, and the double bond ends on a carbon there: the N gets a neighbour the
// drawing lacks. (A single bond so stubbed is joined by Molecule::joinStubsToLabels.)
class DoubleBondStubs {
 public:
  // Takes out of `molecule` each unlabelled vertex of two bonds, a single one shorter than a
  // share of the drawing's bond length to a labelled atom and a double one to a labelled atom of
  // no other bond, and bonds the two atoms by the double bond. Returns how many it took out.
  static int join(Molecule &molecule);
};

}  // namespace varlo

#endif
