// Loads the input as a group dictionary file over the built-in groups, then writes, in the
// expanded form, a small molecule for each label the input defined. A file is either taken
// whole, with every group a fragment whose bonds and attachment stay inside it, or refused with
// a message that names its line and leaves the dictionary as it was; every molfile written
// holds the atoms and bonds its COUNTS line announces.

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "fuzz_check.h"
#include "io/output.h"
#include "molecule/group_dictionary.h"
#include "molecule/molecule.h"
#include "molecule/molfile_saver.h"
#include "varlo_c.h"

namespace {

// Writing one molecule per label is the slow part; a few cover what a file can do.
constexpr std::size_t kMaxLabelsWritten = 24;

void checkFragment(const varlo::Fragment &fragment) {
  const int atoms = static_cast<int>(fragment.atoms.size());
  VARLO_FUZZ_CHECK(atoms > 0);
  VARLO_FUZZ_CHECK(fragment.attachment >= 0 && fragment.attachment < atoms);
  VARLO_FUZZ_CHECK(fragment.attachmentOrder >= 1 && fragment.attachmentOrder <= 3);
  for (const varlo::FragmentBond &bond : fragment.bonds) {
    VARLO_FUZZ_CHECK(bond.begin >= 0 && bond.begin < atoms);
    VARLO_FUZZ_CHECK(bond.end >= 0 && bond.end < atoms && bond.end != bond.begin);
    VARLO_FUZZ_CHECK(bond.order >= 1 && bond.order <= 3);
  }
}

// The atoms of a label text as label reading would give them: a letter starts an atom, the
// lower-case letter after a capital is its second letter, digits are its count.
std::vector<varlo::Atom> atomsOf(const std::string &text) {
  std::vector<varlo::Atom> atoms;
  for (std::size_t i = 0; i < text.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c) && !atoms.empty()) {
      atoms.back().count = std::min(atoms.back().count * 10 + (c - '0'), 99);
    } else if (std::islower(c) && i > 0 && std::isupper(static_cast<unsigned char>(text[i - 1])) &&
               atoms.back().labelSecond == 0) {
      atoms.back().labelSecond = static_cast<char>(c);
    } else if (std::isalpha(c)) {
      varlo::Atom atom;
      atom.labelFirst = static_cast<char>(c);
      atoms.push_back(atom);
    }
  }
  return atoms;
}

void checkMolfile(const std::string &text) {
  std::istringstream lines(text);
  int atoms = -1, bonds = -1, atomLines = 0, bondLines = 0;
  bool inAtoms = false, inBonds = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("M  V30 COUNTS ", 0) == 0) {
      std::istringstream counts(line.substr(14));
      counts >> atoms >> bonds;
    } else if (line == "M  V30 BEGIN ATOM" || line == "M  V30 END ATOM") {
      inAtoms = line == "M  V30 BEGIN ATOM";
    } else if (line == "M  V30 BEGIN BOND" || line == "M  V30 END BOND") {
      inBonds = line == "M  V30 BEGIN BOND";
    } else {
      atomLines += inAtoms ? 1 : 0;
      bondLines += inBonds ? 1 : 0;
    }
    VARLO_FUZZ_CHECK(line.find('\0') == std::string::npos);
  }
  VARLO_FUZZ_CHECK(atoms == atomLines && bonds == bondLines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  static const varlo::GroupDictionary builtIn = varlo::GroupDictionary::builtIn();
  varlo::GroupDictionary groups = builtIn;
  try {
    groups.loadText(text, "fuzz");
  } catch (const varlo::IOException &e) {
    VARLO_FUZZ_CHECK(std::string(e.what()).find("group file fuzz line ") != std::string::npos);
    VARLO_FUZZ_CHECK(groups.labels() == builtIn.labels());
    return 0;
  }
  const std::vector<std::string> before = builtIn.labels();
  const std::set<std::string> old(before.begin(), before.end());
  std::vector<std::string> added;
  for (const std::string &label : groups.labels()) {
    const varlo::GroupDictionary::Group *group = groups.find(label);
    VARLO_FUZZ_CHECK(group != nullptr);
    checkFragment(group->fragment);
    if (old.count(label) == 0) added.push_back(label);
  }

  // Bonds read the session's settings, so the molecules are built in a session of their own.
  const uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  for (std::size_t i = 0; i < added.size() && i < kMaxLabelsWritten; i++) {
    varlo::Molecule molecule;
    molecule.setInitialAvgBondLength(40);
    const varlo::Skeleton::Vertex a = molecule.addVertex(varlo::Vec2d(100, 100));
    const varlo::Skeleton::Vertex v = molecule.addVertex(varlo::Vec2d(140, 100));
    molecule.addBond(a, v, varlo::SINGLE);
    varlo::Label label;
    label.rect = varlo::Rectangle(140, 92, 40, 16);
    label.satom.atoms = atomsOf(added[i]);
    molecule.getLabels().push_back(label);
    molecule.getMappedLabels()[v] = &molecule.getLabels().back();
    std::string molfile;
    varlo::ArrayOutput output(molfile);
    varlo::MolfileSaver(output, groups).saveMolecule(molecule);
    checkMolfile(molfile);
  }
  varloReleaseSessionId(id);
  return 0;
}
