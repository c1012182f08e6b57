#include "molecule/elements.h"

#include <cstddef>
#include <vector>

namespace varlo {

namespace {

// clang-format off
constexpr const char *kSymbols[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db",
    "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};
// clang-format on

// Capital A to Z, then nothing or a lower-case a to z.
constexpr std::size_t kLetterPairs = 26 * 27;
std::size_t pairIndex(char first, char second) {
  return static_cast<std::size_t>(first - 'A') * 27 +
         (second == '\0' ? 0 : static_cast<std::size_t>(second - 'a') + 1);
}

constexpr int kMaxValences = 4;

// The valences a neutral atom may have, smallest first, 0 ending the list: those that RDKit, the
// strictest of the common readers, accepts. A charged atom takes the valences of the neutral atom
// with as many electrons (N+ those of C, O- those of F), as those readers do.
struct ValenceRule {
  int atomicNumber;
  const char *symbol;
  int valences[kMaxValences];
};

constexpr ValenceRule kRules[] = {
    {1, "H", {1, 0}},        {3, "Li", {1, 0}},  {11, "Na", {1, 0}},       {12, "Mg", {2, 0}},
    {19, "K", {1, 0}},       {5, "B", {3, 0}},   {6, "C", {4, 0}},         {7, "N", {3, 0}},
    {8, "O", {2, 0}},        {9, "F", {1, 0}},   {14, "Si", {4, 0}},       {15, "P", {3, 5, 0}},
    {16, "S", {2, 4, 6, 0}}, {17, "Cl", {1, 0}}, {34, "Se", {2, 4, 6, 0}}, {35, "Br", {1, 0}},
    {53, "I", {1, 3, 5, 0}},
};

const ValenceRule *ruleOf(const std::string &symbol) {
  for (const ValenceRule &rule : kRules)
    if (symbol == rule.symbol) return &rule;
  return nullptr;
}

const ValenceRule *ruleOfNumber(int atomicNumber) {
  for (const ValenceRule &rule : kRules)
    if (rule.atomicNumber == atomicNumber) return &rule;
  return nullptr;
}

}  // namespace

bool Elements::isSymbol(const std::string &symbol) {
  if (symbol.empty() || symbol.size() > 2) return false;
  // Label reading asks this for every piece of every spelling it tries: a table indexed by the
  // two letters, filled once, keeps that cheap.
  static const std::vector<bool> known = [] {
    std::vector<bool> table(kLetterPairs, false);
    for (const char *s : kSymbols) table[pairIndex(s[0], s[1])] = true;
    return table;
  }();
  const char second = symbol.size() == 2 ? symbol[1] : '\0';
  if (symbol[0] < 'A' || symbol[0] > 'Z' || (second != '\0' && (second < 'a' || second > 'z')))
    return false;
  return known[pairIndex(symbol[0], second)];
}

bool Elements::hasValenceRule(const std::string &symbol) { return ruleOf(symbol) != nullptr; }

bool Elements::isPossibleMassNumber(const std::string &symbol, int massNumber) {
  int protons = 0;
  for (const char *s : kSymbols) {
    protons++;
    // Beyond hydrogen's single proton, no nucleus holds together without a neutron.
    if (symbol == s)
      return massNumber >= protons + (protons > 1 ? 1 : 0) && massNumber <= 3 * protons + 10;
  }
  return false;
}

int Elements::implicitHydrogens(const std::string &symbol, int charge, int bondOrderSum) {
  const ValenceRule *own = ruleOf(symbol);
  if (own == nullptr || bondOrderSum < 0) return -1;
  // Isoelectronic neutral element; charges beyond two have no dependable rule.
  if (charge < -2 || charge > 2) return -1;
  const ValenceRule *rule = ruleOfNumber(own->atomicNumber - charge);
  if (rule == nullptr) return -1;
  for (int valence : rule->valences) {
    if (valence == 0) break;
    if (valence >= bondOrderSum) return valence - bondOrderSum;
  }
  return -1;
}

}  // namespace varlo
