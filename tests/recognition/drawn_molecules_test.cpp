// Whole recognitions of drawn molecules (tests/data/recognition, made by its make_fixtures.py):
// what the molfile says must be what the drawing shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/session_manager.h"
#include "image/image.h"
#include "image/image_utils.h"
#include "io/output.h"
#include "molecule/molecule.h"
#include "molecule/molfile_saver.h"
#include "recognition/chemical_structure_recognizer.h"
#include "support/session_fixture.h"

using namespace varlo;

namespace {

// The name is appended to the recognition directory, so one that starts with "../wedges/" or
// "../rings/" reaches a sibling directory.
std::string fixture(const std::string &name) {
  return std::string(VARLO_TEST_DATA_DIR) + "/recognition/" + name;
}

// What a drawing shows, or what a molfile says, in the terms of the .expected files.
struct Summary {
  // One symbol per atom, so a repeated element appears repeatedly.
  std::vector<std::string> atoms;
  int bonds = 0;
  // Charges and masses are held as symbol and value, such as "N 1", one entry per marked atom.
  std::vector<std::string> charges;
  std::vector<std::string> masses;
  int wedgesUp = 0;
  int wedgesDown = 0;
  int aromatic = 0;
};

// Turns a list into one string, so that a failed comparison prints both lists in full. An empty
// list gives an empty string.
std::string joined(const std::vector<std::string> &items) {
  std::string text;
  for (const std::string &item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

// Each line starts with a key that decides how the rest is read, and lines with other keys are
// passed over. Lists stay in file order, so the file must give them sorted to match what
// summarise() returns. If the file can't be opened, the test is marked as failed and an empty
// summary comes back.
Summary readExpected(const std::string &name) {
  std::ifstream in(fixture(name + ".expected"));
  EXPECT_TRUE(in.good()) << name;
  Summary s;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "atoms") {
      for (std::string atom; words >> atom;) s.atoms.push_back(atom);
    } else if (key == "bonds") {
      words >> s.bonds;
    } else if (key == "charge" || key == "mass") {
      std::string symbol, value;
      words >> symbol >> value;
      (key == "charge" ? s.charges : s.masses).push_back(symbol + " " + value);
    } else if (key == "wedges") {
      words >> s.wedgesUp >> s.wedgesDown;
    } else if (key == "aromatic") {
      words >> s.aromatic;
    }
  }
  return s;
}

// Reads the atom and bond lines of a V3000 molfile.
Summary summarise(const std::string &molfile) {
  Summary s;
  std::istringstream in(molfile);
  std::string line;
  // These remember which block the current line belongs to, since atom and bond lines both start
  // with the same prefix and a number.
  bool atoms = false, bonds = false;
  while (std::getline(in, line)) {
    if (line == "M  V30 BEGIN ATOM") atoms = true;
    if (line == "M  V30 END ATOM") atoms = false;
    if (line == "M  V30 BEGIN BOND") bonds = true;
    if (line == "M  V30 END BOND") bonds = false;
    // The block markers have set the flags above and must not be parsed as atoms or bonds
    // themselves.
    if (line.rfind("M  V30 ", 0) != 0 || line.find("BEGIN") != std::string::npos ||
        line.find("END") != std::string::npos)
      continue;
    // Drops the seven characters of "M  V30 ". An atom line then has its symbol in field 1. A bond
    // line such as "3 1 2 4 CFG=1" has its type in field 1, its two atoms in fields 2 and 3, and
    // an optional wedge flag in field 4.
    std::istringstream words(line.substr(7));
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    if (atoms) {
      const std::string &symbol = fields.at(1);
      s.atoms.push_back(symbol);
      for (const std::string &f : fields) {
        if (f.rfind("CHG=", 0) == 0) s.charges.push_back(symbol + " " + f.substr(4));
        if (f.rfind("MASS=", 0) == 0) s.masses.push_back(symbol + " " + f.substr(5));
      }
    } else if (bonds) {
      s.bonds++;
      // Bond type 4 is the molfile's aromatic bond.
      if (fields.at(1) == "4") s.aromatic++;
      if (fields.size() > 4 && fields[4] == "CFG=1") s.wedgesUp++;
      if (fields.size() > 4 && fields[4] == "CFG=3") s.wedgesDown++;
    }
  }
  // Sorting makes the summary independent of the order in which the recognition happened to number
  // the atoms.
  std::sort(s.atoms.begin(), s.atoms.end());
  std::sort(s.charges.begin(), s.charges.end());
  std::sort(s.masses.begin(), s.masses.end());
  return s;
}

class DrawnMolecules : public SessionTest {
 protected:
  // Recognises the drawing with configuration 0 and returns its molfile.
  std::string recognise(const std::string &name) {
    Image page;
    ImageUtils::loadImageFromFile(page, fixture(name + ".png"));
    getRecognizer().image2mol(page, molecule);
    std::string text;
    // The output writes into text, which is complete once the molecule has been saved.
    ArrayOutput output(text);
    MolfileSaver(output).saveMolecule(molecule);
    return text;
  }

  // Holds the latest reading after recognise() returns, so a test can check the graph as well as
  // the molfile. The next call replaces it.
  Molecule molecule;
};

}  // namespace

TEST_F(DrawnMolecules, LabelsAreReadAndAttachedAsDrawn) {
  for (const char *name : {"phenol", "chlorobenzene", "phenylalanine", "tetramethylammonium",
                           "deuterio_chlorophenol", "pyrrole_two_lines"}) {
    SCOPED_TRACE(name);
    const Summary want = readExpected(name);
    const std::string molfile = recognise(name);
    // Only atoms, bonds, charges and masses are compared below; the wedge and aromatic counts have
    // tests of their own.
    const Summary got = summarise(molfile);
    EXPECT_EQ(joined(got.atoms), joined(want.atoms)) << molfile;
    EXPECT_EQ(got.bonds, want.bonds) << molfile;
    EXPECT_EQ(joined(got.charges), joined(want.charges));
    EXPECT_EQ(joined(got.masses), joined(want.masses));
    // Every heteroatom stands at the end of a bond of the drawing, not beside it.
    for (const auto &entry : molecule.getMappedLabels())
      EXPECT_GT(molecule.getDegree(entry.first), 0);
  }
}

TEST_F(DrawnMolecules, TwoLineLabelIsReadLineByLine) {
  recognise("pyrrole_two_lines");
  // Has to stop the test on failure, because front() on an empty list is undefined.
  ASSERT_EQ(molecule.getLabels().size(), 1u);
  const Label &label = molecule.getLabels().front();
  // N on the first line, its H below it on the second.
  EXPECT_EQ(label.secondLineBegin, 1);
  // Rows are counted downwards, so the lower line has the larger baseline.
  EXPECT_GT(label.secondBaseline, label.baseline);
  // The H is absorbed into the N as its hydrogen and does not become a second atom.
  ASSERT_EQ(label.satom.atoms.size(), 1u);
  EXPECT_EQ(label.satom.atoms[0].labelFirst, 'N');
}

TEST_F(DrawnMolecules, WedgesBeginAtTheirStereoCentre) {
  // Hashed and filled wedges each appear pointing down right and up left, so a start chosen by
  // position on the page rather than by the wedge's shape would fail one of the pair.
  const struct {
    const char *page;
    BondType type;
    const char *flag;
  } cases[] = {
      {"hashed_down_right", SINGLE_DOWN, "CFG=3"},     {"hashed_up_left", SINGLE_DOWN, "CFG=3"},
      {"filled_down_right", SINGLE_UP, "CFG=1"},       {"filled_up_left", SINGLE_UP, "CFG=1"},
      {"filled_down_right_large", SINGLE_UP, "CFG=1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    // 3-methylhexane with its methyl wedged.
    const std::string molfile = recognise(std::string("../wedges/") + c.page);
    // Six chain carbons and the methyl make 7 atoms, and without a ring they are joined by 6
    // bonds.
    EXPECT_EQ(molecule.getVerticesCount(), 7) << molfile;
    EXPECT_EQ(molecule.getEdgesCount(), 6) << molfile;
    int wedges = 0;
    for (const Skeleton::Edge &e : molecule.getEdges()) {
      if (molecule.getBondType(e) == SINGLE) continue;
      wedges++;
      EXPECT_EQ(molecule.getBondType(e), c.type);
      // The stereo centre has two chain neighbours and the methyl, hence degree 3, while the
      // methyl has only the wedge. Swapped ends would fail both checks.
      EXPECT_EQ(molecule.getDegree(molecule.getBondBegin(e)), 3) << "begins at the stereo centre";
      EXPECT_EQ(molecule.getDegree(molecule.getBondEnd(e)), 1) << "ends at the methyl";
    }
    // Without this count a reading with no wedge at all would pass, as the loop would have skipped
    // every bond.
    EXPECT_EQ(wedges, 1);
    EXPECT_NE(molfile.find(c.flag), std::string::npos);
  }
}

TEST_F(DrawnMolecules, RingCircleMakesTheRingAromaticWithoutExtraAtoms) {
  for (const char *page : {"benzene_35_w2", "benzene_45_w3", "benzene_60_w4"}) {
    SCOPED_TRACE(page);
    const Summary got = summarise(recognise(std::string("../rings/") + page));
    // A circle traced as bonds would add atoms beyond the six corners. Instead it has to show up
    // as type 4 on all six ring bonds.
    EXPECT_EQ(joined(got.atoms), "C C C C C C");
    EXPECT_EQ(got.bonds, 6);
    EXPECT_EQ(got.aromatic, 6);
  }
}

TEST_F(DrawnMolecules, DebugSessionSavesAPictureOfEveryStage) {
  const std::string page = fixture("phenol.png");
  // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char work[] = "/tmp/varlo_debug_XXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // Debug pictures are saved to the relative directory "output", so the test moves into its own
  // directory and creates it there before recognizing.
  ASSERT_EQ(chdir(work), 0);
  ASSERT_EQ(mkdir("output", 0700), 0);
  getSettings()["DebugSession"].boolValue = true;
  Image image;
  ImageUtils::loadImageFromFile(image, page);
  getRecognizer().image2mol(image, molecule);
  for (const char *name : {"real_img", "letters", "graphics", "letters2", "lc_rng", "tmp",
                           "graph_begin", "graph_mod", "decornered"}) {
    const std::string path = std::string(work) + "/output/" + name + ".png";
    Image picture;
    ImageUtils::loadImageFromFile(picture, path);
    EXPECT_TRUE(picture.isInit()) << name;
    // Each picture is deleted once read, because rmdir below removes only empty directories.
    std::remove(path.c_str());
  }
  // Goes back before the directories are removed, so the process is not left in a deleted working
  // directory.
  EXPECT_EQ(chdir(previous), 0);
  rmdir((std::string(work) + "/output").c_str());
  rmdir(work);
}
