#ifndef VARLO_MOLECULE_LABEL_H
#define VARLO_MOLECULE_LABEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "image/rectangle.h"
#include "segmentation/segment.h"

// The records of a label and of the atoms read from it: made by label combining and reading,
// kept by the molecule, read by the writer.

namespace varlo {

// One atom read from a label.
struct Atom {
  // The capital of the element symbol; '?' when none could be read.
  char labelFirst = 0;
  // The lower-case second letter, or 0.
  char labelSecond = 0;
  // For the symbol R this is the R-group number.
  std::int32_t charge = 0;
  // The mass number written as a superscript before the symbol; 0 for none.
  std::int32_t isotope = 0;
  // The subscript written after the symbol; 0 for none.
  std::int32_t count = 0;
  // The hydrogens written beside the symbol (the H of NH, the H2 of NH2), as label reading with
  // the repairs counts them; 0 for none or when not counted.
  std::int32_t hydrogens = 0;
};

// The letters of the atom's symbol as read ("Cl", "?"); empty when none was read.
inline std::string symbolOf(const Atom &atom) {
  std::string symbol;
  if (atom.labelFirst != 0) symbol += atom.labelFirst;
  if (atom.labelSecond != 0) symbol += atom.labelSecond;
  return symbol;
}

// The atoms of one label, in reading order.
struct Superatom {
  std::vector<Atom> atoms;
};

struct Label {
  // The characters in reading order: the first line, then the second, each left to right. Not
  // owned, and valid only during the recognition run that made the label.
  std::vector<Segment *> symbols;
  Rectangle rect;
  // Bottom edge of the first capital-height character of the first line; -1 when there is none.
  std::int32_t baseline = 0;
  // The same for the second line; -1 for a one-line label.
  std::int32_t secondBaseline = -1;
  // Index in `symbols` where the second line starts; -1 for a one-line label.
  std::int32_t secondLineBegin = -1;
  Superatom satom;
};

}  // namespace varlo

#endif
