#ifndef VARLO_RECOGNITION_FAINT_WEDGES_H
#define VARLO_RECOGNITION_FAINT_WEDGES_H

#include "image/image.h"
#include "molecule/molecule.h"

namespace varlo {

// Hashed wedges that a blurred scan fills in. The thin strokes of a hashed wedge lie closer
// together than the blur's reach, so the scan smears them into a pale solid wedge: at a level
// that keeps it, it is traced as a solid wedge, although its ink is far paler than any line's.
class FaintWedges {
 public:
  // On a blurred page, read from `grey`, the page before binarisation in the run's pixels (the
  // molecule's positions are placed on it by its placement offset): makes a hashed wedge of
  // every solid wedge of `molecule` whose darkest ink along its middle is clearly paler than
  // the lines', or about as dark as theirs but broken by paler gaps (strokes standing apart),
  // and a plain bond of one about as dark as the lines all along (a line whose end blur
  // thickened where it meets a letter or another line). Returns how many wedges it changed.
  static int restore(const Image &grey, Molecule &molecule);
};

}  // namespace varlo

#endif
