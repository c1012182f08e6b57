#ifndef VARLO_RECOGNITION_OVERLAPPING_HYDROGENS_H
#define VARLO_RECOGNITION_OVERLAPPING_HYDROGENS_H

#include "molecule/molecule.h"

namespace varlo {

// Two explicit hydrogens drawn at one place. Where the wedges from two neighbouring stereo
// centres (a ring fusion) end at the same point, drawing programs set both of their H there,
// one over the other: the pair reads as one H, or as a broader letter no element has (M), that
// two bonds run into.
class OverlappingHydrogens {
 public:
  // Parts every one-letter label read as H or as no element symbol that ends two wedges, and
  // nothing else, into two H atoms at the same place, each ending one of the wedges. Returns how
  // many labels it parted.
  static int part(Molecule &molecule);
};

}  // namespace varlo

#endif
