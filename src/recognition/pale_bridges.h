#ifndef VARLO_RECOGNITION_PALE_BRIDGES_H
#define VARLO_RECOGNITION_PALE_BRIDGES_H

#include <vector>

#include "image/image.h"
#include "molecule/molecule.h"
#include "segmentation/segment.h"

namespace varlo {

// Hashed wedges a blurred scan smeared too pale to keep. The strokes of a hashed wedge are far
// thinner than a line and stand closer together than the blur's reach, so the scan leaves a
// pale grey band that binarisation at a level keeping the letters apart drops: the bond is
// gone, the stereo centre and the atom at the wedge's wide end (often a label, HN or Br) lie in
// different parts of the reading, or a ring lacks a side. The band is still on the grey page,
// paler than any line, and widening from the stereo centre.
class PaleBridges {
 public:
  // On a blurred page, read from `grey`, the page before binarisation in the run's pixels (the
  // molecule's positions are placed on it by its placement offset): bonds as a hashed wedge,
  // from its narrow end, every pair of atoms (or an atom and a label no bond reached) about a
  // bond length apart, not bonded nor joined through two bonds, between which a pale band
  // widening from one to the other runs all the way, paler than the lines and darker than
  // paper, crossing no bond. Each atom takes one such bond at most, the darkest bands first.
  // Returns how many it bonded.
  static int restore(const Image &grey, Molecule &molecule);

  // The pieces of the page a pale band links to the drawing: the letters of a label beyond a
  // hashed wedge so blurred that the page's segmentation sees a gap, which the drawing's box
  // then leaves out. Of `segments` (on the page `grey` shows before binarisation), those not in
  // `parts`, no larger than a label beside the box of `parts` and within a share of its size,
  // to whose ink from the nearest ink of `parts` a band darker than paper runs all the way.
  static std::vector<const Segment *> linkedPieces(const Image &grey, const SegmentDeque &segments,
                                                   const std::vector<const Segment *> &parts);
};

}  // namespace varlo

#endif
