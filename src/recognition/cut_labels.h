#ifndef VARLO_RECOGNITION_CUT_LABELS_H
#define VARLO_RECOGNITION_CUT_LABELS_H

#include "molecule/molecule.h"

namespace varlo {

// Labels the edge of the page cuts. A drawing cropped from a page often loses part of a label at
// its border, and what is left of a CH3 reads as any letters (Rh, X). At the end of a bond, such
// a label is most often a methyl.
class CutLabels {
 public:
  // Makes a plain carbon of every label that comes within a pixel of the border of the page (of
  // the size given, in the run's pixels; label boxes are placed by the molecule's placement
  // offset), ends the only bond of its atom and reads as no group, R-group or atom of the
  // common organic elements. Returns how many labels it changed.
  static int restore(int pageWidth, int pageHeight, Molecule &molecule);
};

}  // namespace varlo

#endif
