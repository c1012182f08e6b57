#ifndef VARLO_MOLECULE_FRAGMENT_H
#define VARLO_MOLECULE_FRAGMENT_H

#include <cstdint>
#include <string>
#include <vector>

// The atoms and bonds that a label stands for, as the molfile writer expands them.

namespace varlo {

struct FragmentAtom {
  // An element symbol, or "R#" for an R-group atom.
  std::string symbol;
  std::int32_t charge = 0;
  // The mass number; 0 for none.
  std::int32_t isotope = 0;
  // The R-group number of an "R#" atom.
  std::int32_t rgroup = 0;
};

struct FragmentBond {
  // Indexes into the fragment's atoms.
  int begin = 0;
  int end = 0;
  // 1 single, 2 double, 3 triple: fragments are kept in Kekule form, so that readers need not
  // guess where the hydrogens of an aromatic ring go.
  int order = 1;
};

struct Fragment {
  std::vector<FragmentAtom> atoms;
  std::vector<FragmentBond> bonds;
  // The atom that the bond from the rest of the molecule reaches.
  int attachment = 0;
  // The order of that bond as the group was defined.
  int attachmentOrder = 1;
  // For a label between two bonds read as a chain from one to the other (CONH, CO2CH2): the
  // atom the second bond reaches; -1 when every bond reaches `attachment`.
  int secondAttachment = -1;
};

}  // namespace varlo

#endif
