#ifndef VARLO_MOLECULE_READING_OVERLAY_H
#define VARLO_MOLECULE_READING_OVERLAY_H

#include <vector>

#include "image/colour_image.h"
#include "image/image.h"
#include "vector/vec2d.h"

namespace varlo {

class Molecule;

// A picture of a reading for a person to check at a glance: the page it was read from, faded to
// light grey, with every bond drawn over it in the colour of its type (double and triple bonds
// as two and three lines, aromatic bonds dashed, wedges as triangles widening away from their
// stereo centre, filled or hashed), every atom as a dot where the molfile puts it, and every
// label as a box with the text read from it. Sizes follow the drawing's bond length.
class ReadingOverlay {
 public:
  static constexpr Rgb kSingle{0, 90, 255};
  static constexpr Rgb kDouble{0, 160, 0};
  static constexpr Rgb kTriple{0, 170, 170};
  static constexpr Rgb kAromatic{255, 130, 0};
  static constexpr Rgb kWedge{220, 0, 0};
  static constexpr Rgb kAtom{200, 0, 170};
  static constexpr Rgb kLabel{130, 0, 200};

  // The page pixel of every atom, in the molfile's atom order: the molecule's positions mapped
  // through its placement back onto the page it was read from.
  static std::vector<Vec2d> atomPositions(const Molecule &molecule);
  // The drawing's bond length in page pixels; a default for a molecule without bonds.
  static double bondLength(const Molecule &molecule);

  // Draws `molecule` over `page`, which must be the page it was read from, into `picture`.
  static void draw(const Image &page, const Molecule &molecule, ColourImage &picture);
};

}  // namespace varlo

#endif
