#ifndef VARLO_RECOGNITION_CROSSED_PLUS_SIGNS_H
#define VARLO_RECOGNITION_CROSSED_PLUS_SIGNS_H

#include "molecule/molecule.h"

namespace varlo {

// The plus of an N+ drawn across one of the nitrogen's own bonds. Drawing programs set the sign
// at the letter's upper right, where a bond leaving that way runs through it: the sign joins the
// bond's stroke and is traced with it, a vertex on the bond close to the N with the sign's other
// arms as short loose bonds, and the charge is lost.
class CrossedPlusSigns {
 public:
  // Takes out each unlabelled vertex close to the box of a one-letter N label that lies on a
  // plain bond from that N, straight through, and has besides only short loose plain bonds (the
  // arms of the sign): the arms go, the bond is one again, and an uncharged N gets +1. Returns
  // how many signs it read.
  static int read(Molecule &molecule);
};

}  // namespace varlo

#endif
