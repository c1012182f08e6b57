#include "molecule/elements.h"

#include <gtest/gtest.h>

namespace varlo {
namespace {

TEST(ElementsTest, MassNumbersAreThoseAnIsotopeOfTheElementCanHave) {
  struct Case {
    const char *symbol;
    int mass;
    bool possible;
  } cases[] = {
      {"H", 2, true},
      {"H", 3, true},
      {"C", 13, true},
      {"C", 14, true},
      {"N", 15, true},
      {"O", 18, true},
      {"I", 125, true},
      {"O", 2, false},
      {"C", 5, false},
      {"H", 14, false},
      {"C", 29, false},
      {"Cl", 37, true},
      {"Xx", 13, false},
      {"D", 2, false},
      // A speck read as an 8 before an O: no oxygen nucleus is made of protons alone.
      {"O", 8, false},
      {"O", 9, true},
      {"H", 1, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Elements::isPossibleMassNumber(c.symbol, c.mass), c.possible)
        << c.symbol << " " << c.mass;
}

}  // namespace
}  // namespace varlo
