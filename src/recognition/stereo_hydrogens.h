#ifndef VARLO_RECOGNITION_STEREO_HYDROGENS_H
#define VARLO_RECOGNITION_STEREO_HYDROGENS_H

#include "molecule/molecule.h"

namespace varlo {

// The explicit hydrogens at the ends of stereo bonds. Drawing programs set an H where a wedge
// from a stereo centre ends, and the strokes of a hashed wedge run into it: the H with a hash
// across its stems reads as a letter no element has (M, R) or as none.
class StereoHydrogens {
 public:
  // Makes H of every one-letter label that holds no element symbol and ends the only bond of
  // its atom, a wedge of either kind. Returns how many labels it changed.
  static int restore(Molecule &molecule);
};

}  // namespace varlo

#endif
