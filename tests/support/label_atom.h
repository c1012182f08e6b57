// An atom of a label, as label reading leaves it, for tests that build labels by hand.
#ifndef VARLO_TESTS_SUPPORT_LABEL_ATOM_H
#define VARLO_TESTS_SUPPORT_LABEL_ATOM_H

#include "molecule/label.h"

namespace varlo {
namespace test {

inline Atom atom(char first, char second = 0, int charge = 0, int isotope = 0, int count = 0) {
  Atom a;
  a.labelFirst = first;
  a.labelSecond = second;
  a.charge = charge;
  a.isotope = isotope;
  a.count = count;
  return a;
}

}  // namespace test
}  // namespace varlo

#endif
