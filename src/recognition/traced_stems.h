#ifndef VARLO_RECOGNITION_TRACED_STEMS_H
#define VARLO_RECOGNITION_TRACED_STEMS_H

#include "molecule/molecule.h"

namespace varlo {

// The l of a Cl traced as the end of its bond. Drawing programs end the bond to a Cl at its l,
// and where blur closes the gap between them the l joins the line work: the C stands alone as
// the label and the l's stroke becomes the last bit of the bond, with a vertex beside the C
// that the bond reaches and a bond from there into the C.
class TracedStems {
 public:
  // Reads Cl for every label that holds a lone C, without hydrogens, charge or mass number,
  // whose atom's only bond goes to a vertex standing where its l would stand (just right of
  // the C, within the label's height) no longer than that height; that vertex's other bonds
  // move to the label's atom and the vertex goes. Returns how many labels it changed.
  static int restore(Molecule &molecule);
};

}  // namespace varlo

#endif
