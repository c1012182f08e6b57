// The atom symbols of the current session's molfile, for tests that compare readings by atoms.
#ifndef VARLO_TESTS_SUPPORT_RESULT_ATOMS_H
#define VARLO_TESTS_SUPPORT_RESULT_ATOMS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "varlo_c.h"

namespace varlo {
namespace test {

// The symbols of the atom block of the session's molfile, sorted.
inline std::vector<std::string> resultAtomSymbols() {
  char *molfile = nullptr;
  int length = 0;
  EXPECT_EQ(varloSaveMolToBuffer(&molfile, &length), 1) << varloGetLastError();
  std::istringstream in(molfile == nullptr ? "" : molfile);
  varloFreeMolBuffer(molfile);
  std::vector<std::string> atoms;
  bool inAtoms = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "M  V30 BEGIN ATOM") {
      inAtoms = true;
    } else if (line == "M  V30 END ATOM") {
      inAtoms = false;
    } else if (inAtoms) {
      std::istringstream words(line.substr(7));
      std::string number, symbol;
      words >> number >> symbol;
      atoms.push_back(symbol);
    }
  }
  std::sort(atoms.begin(), atoms.end());
  return atoms;
}

}  // namespace test
}  // namespace varlo

#endif
