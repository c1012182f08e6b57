#ifndef VARLO_MOLECULE_ELEMENTS_H
#define VARLO_MOLECULE_ELEMENTS_H

#include <string>

namespace varlo {

// Element symbols and the valence rules by which molfile readers give an atom its implicit
// hydrogens. Writing a group as atoms is only honest when every reader infers the hydrogens the
// label shows, so the expansion checks its atoms against these rules.
class Elements {
 public:
  // One of the 118 element symbols, in its usual spelling ("Cl", not "CL").
  static bool isSymbol(const std::string &symbol);
  // The elements whose default valences readers agree on: B C N O P S Si Se F Cl Br I H.
  static bool hasValenceRule(const std::string &symbol);
  // The hydrogens a reader adds to an atom of this element and charge whose bond orders sum to
  // `bondOrderSum`: the smallest allowed valence not below the sum, minus the sum. -1 when the
  // bonds exceed every allowed valence or the element has no valence rule.
  static int implicitHydrogens(const std::string &symbol, int charge, int bondOrderSum);
  // Whether an isotope of the element can have this mass number: more nucleons than its
  // protons (as many for hydrogen), nor more than three times as many and ten (every known
  // isotope lies between).
  // False for a symbol that is no element.
  static bool isPossibleMassNumber(const std::string &symbol, int massNumber);
};

}  // namespace varlo

#endif
