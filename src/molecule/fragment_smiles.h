#ifndef VARLO_MOLECULE_FRAGMENT_SMILES_H
#define VARLO_MOLECULE_FRAGMENT_SMILES_H

#include <string>

#include "molecule/fragment.h"

namespace varlo {

// Reads a group written in SMILES with one '*' where the group is attached, as chemists write
// them ("*C(=O)O" for CO2H). The subset covers what substituent groups need: the organic atoms,
// bracket atoms with mass, hydrogens and charge, branches, ring closures and aromatic rings
// (turned into alternating bonds). Stereo marks, atom classes and dots are refused: a molfile
// written from a label has no use for them.
class FragmentSmiles {
 public:
  // Fills `fragment` and returns true, or returns false with the reason in `error`.
  static bool parse(const std::string &smiles, Fragment &fragment, std::string &error);
};

}  // namespace varlo

#endif
