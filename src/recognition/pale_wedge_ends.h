#ifndef VARLO_RECOGNITION_PALE_WEDGE_ENDS_H
#define VARLO_RECOGNITION_PALE_WEDGE_ENDS_H

#include "image/image.h"
#include "molecule/molecule.h"

namespace varlo {

// Hashed wedges to a methyl that a blurred scan smeared too pale to keep. The strokes of a
// hashed wedge stand closer than the blur's reach, so binarisation at a level that keeps the
// letters apart drops the pale band they leave; to a carbon drawn as a bare end no atom is
// left to bridge it to, and the methyl is lost with the wedge.
class PaleWedgeEnds {
 public:
  // On a blurred page, read from `grey`, the page before binarisation in the run's pixels (the
  // molecule's positions are placed on it by its placement offset): from every atom of the line
  // work with two or three bonds, bonds as a hashed wedge to a new atom the pale band that runs
  // from it about a bond length into paper, away from its bonds, paler than the lines and
  // darker than paper, widening as it goes, clear of every other bond and atom. Each atom takes
  // one such band at most, read down its middle. Returns how many it bonded.
  static int restore(const Image &grey, Molecule &molecule);
};

}  // namespace varlo

#endif
