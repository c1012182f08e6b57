#ifndef VARLO_RECOGNITION_PALE_HASHED_LINES_H
#define VARLO_RECOGNITION_PALE_HASHED_LINES_H

#include "image/image.h"
#include "molecule/molecule.h"

namespace varlo {

// Hashed wedges a blurred scan smears into a line. The strokes of a hashed wedge lie closer
// together than the blur's reach: at a level that keeps the smear, its outline is too narrow
// for a wedge and it is traced as a plain bond, although its ink is far paler than any line's
// and widens from the stereo centre.
class PaleHashedLines {
 public:
  // On a blurred page, read from `grey`, the page before binarisation in the run's pixels (the
  // molecule's positions are placed on it by its placement offset): makes a hashed wedge, from
  // the stereo centre (an atom of the line work with two other bonds at least), of every plain
  // bond whose darkest ink along its middle is clearly paler than the lines' and whose ink
  // across it grows from the centre to its other end. Returns how many bonds it changed.
  static int restore(const Image &grey, Molecule &molecule);
};

}  // namespace varlo

#endif
