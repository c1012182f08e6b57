#ifndef VARLO_RECOGNITION_STRAY_FRAGMENTS_H
#define VARLO_RECOGNITION_STRAY_FRAGMENTS_H

#include "molecule/molecule.h"

namespace varlo {

// Pieces of line work apart from the drawing that are no molecule: a dash or an underline of the
// text around it, a speck traced as a bond, a stroke left over from a letter. Drawn as they come,
// they read as methane or ethane beside the molecule; no drawing sets those apart bare.
class StrayFragments {
 public:
  // Removes every fragment of one or two atoms without labels when another fragment has at
  // least five atoms, and every fragment of two labelled atoms bonded to each other outside the
  // box of the largest fragment's atoms: a compound's name beside the drawing (HB-1), its hyphen
  // traced as a bond. Returns how many fragments it removed.
  static int remove(Molecule &molecule);
};

}  // namespace varlo

#endif
