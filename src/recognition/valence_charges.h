#ifndef VARLO_RECOGNITION_VALENCE_CHARGES_H
#define VARLO_RECOGNITION_VALENCE_CHARGES_H

#include "molecule/molecule.h"

namespace varlo {

// The charges the bonds of one-letter atoms imply where no sign was read. Drawing programs set
// the plus of a nitro group's nitrogen small and light, and binarisation loses it, but a
// nitrogen with four bonds is charged; and the minus of its oxygen touches the oxygen's bond.
class ValenceCharges {
 public:
  // Charges every uncharged N of a one-letter label with bonds of order four +1; then, while the
  // label atoms' charges add up to more than 0, gives -1 to an uncharged O of a one-letter label
  // ending one plain bond from such a charged N (a nitro group's, an N-oxide's), one per N.
  // Returns how many charges it set.
  static int infer(Molecule &molecule);
};

}  // namespace varlo

#endif
