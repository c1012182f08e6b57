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
  // Makes a hashed wedge of every solid wedge of `molecule` whose darkest ink along its middle
  // is paler than halfway from the drawing's line ink to paper, read from `grey`, the page
  // before binarisation in the run's pixels (the molecule's positions are placed on it by its
  // placement offset). Returns how many wedges it changed.
  static int restore(const Image &grey, Molecule &molecule);
};

}  // namespace varlo

#endif
