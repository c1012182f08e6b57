#ifndef VARLO_RECOGNITION_UNEXPLAINED_INK_H
#define VARLO_RECOGNITION_UNEXPLAINED_INK_H

#include <vector>

#include "vector/vec2d.h"

namespace varlo {

class Image;
class Molecule;

// How much of a page's drawing a reading leaves out. The reading is drawn back over the page
// (bonds as strokes wide enough to hold their second and third lines, wedges, ring circles;
// labels as their boxes) and the ink it does not cover is counted, in bonds' worth of ink (an
// average bond length times the page's stroke width). Only pieces of ink that come near the
// reading count, and those that lie close to them in turn (the hashes of a wedge the reading
// lost, the nitrile at its end): a caption, a speck or another drawing farther off is no part of
// it, and specks smaller than a tenth of a bond's ink are scan noise wherever they lie.
//
// Built once per page, then read by any number of threads at once.
class UnexplainedInk {
 public:
  // `binary` holds kInk for ink; it must outlive this object.
  explicit UnexplainedInk(const Image &binary);

  // What the measure needs of a reading, on the page: it may be taken before the reading
  // changes (before its stray strokes go, whose ink the reading read).
  struct Part {
    // A bond's ends, or a label box's corners.
    Vec2d a, b;
    // How far its ink may lie from it, in average bond lengths.
    double reach = 0.0;
  };
  struct Outline {
    std::vector<Part> strokes;
    std::vector<Part> boxes;
    // The average bond length, in page pixels.
    double bond = 0.0;
  };
  static Outline outline(const Molecule &molecule);

  // The ink the reading leaves unexplained, in bonds; 0 for a reading without bonds.
  double measure(const Outline &outline) const;
  double measure(const Molecule &molecule) const { return measure(outline(molecule)); }

  // The page's stroke width: the median over its ink of the shorter of the horizontal and the
  // vertical run through each pixel.
  double strokeWidth() const { return _strokeWidth; }

 private:
  const Image &_binary;
  // The 8-connected piece of ink of each pixel, -1 for paper.
  std::vector<int> _piece;
  std::vector<int> _pieceSizes;
  // The pixels of each piece, piece after piece, from _pieceStarts[p] to _pieceStarts[p + 1].
  struct Pixel {
    int x, y;
  };
  std::vector<Pixel> _piecePixels;
  std::vector<int> _pieceStarts;
  double _strokeWidth = 1.0;
};

}  // namespace varlo

#endif
