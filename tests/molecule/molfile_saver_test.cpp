/*
 * Builds small molecules by hand, as skeleton vertices and bonds plus labels mapped to vertices,
 * saves them as V3000 molfiles and compares the text with expected output. A plain save keeps a
 * multi-atom label as one atom line, while a save given a GroupDictionary expands it into atoms
 * and a superatom entry. The header's clock time is masked before whole texts are compared. The
 * last tests pass saved files to Python scripts, so that other chemistry toolkits judge the
 * result, and skip when those are not installed. Where one test saves several different molecules,
 * it clears the shared one before building the next.
 */
#include "molecule/molfile_saver.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "io/output.h"
#include "molecule/group_dictionary.h"
#include "molecule/molecule.h"
#include "support/label_atom.h"
#include "support/python_script.h"
#include "support/session_fixture.h"
#include "support/temp_path.h"
#include "varlo_c.h"

using namespace varlo;

namespace {

// Stands on both sides of a comparison: maskTimeStamp writes it over the real line and
// expectedText builds it in. It has to stay the same text in both, without a newline of its own.
constexpr const char *kMaskedStamp = "  -VARLO- <time stamp>";

// The header's second line carries the local time; everything else must match exactly.
std::string maskTimeStamp(const std::string &text) {
  // Text with fewer than two newlines comes back unchanged, so a truncated header shows up as a
  // mismatch. Otherwise both newlines are kept and just the characters between them are replaced.
  std::size_t first = text.find('\n');
  if (first == std::string::npos) return text;
  std::size_t second = text.find('\n', first + 1);
  if (second == std::string::npos) return text;
  return text.substr(0, first + 1) + kMaskedStamp + text.substr(second);
}

std::string headerLine(const std::string &text) {
  std::size_t first = text.find('\n');
  return text.substr(first + 1, text.find('\n', first + 1) - first - 1);
}

std::string save(const Molecule &molecule) {
  std::string text;
  ArrayOutput output(text);
  MolfileSaver(output).saveMolecule(molecule);
  return text;
}

// Prepends the four header lines shared by the V3000 texts: an empty name, the masked stamp, an
// empty comment and a counts line of zeros. The real counts stand in the COUNTS line of `ctab`.
std::string expectedText(const std::string &ctab) {
  return std::string("\n") + kMaskedStamp + "\n\n  0  0  0  0  0  0  0  0  0  0  0 V3000\n" + ctab;
}

using test::atom;

// Adds a one-line label with these atoms at `vertex`.
void putLabel(Molecule &m, const Skeleton::Vertex &vertex, Rectangle rect,
              std::vector<Atom> atoms) {
  // The map holds a pointer to the label inside the molecule's own container, so the label is
  // pushed first and its address taken afterwards. Builders add several labels in turn, which
  // relies on earlier addresses staying valid.
  Label label;
  label.rect = rect;
  label.satom.atoms = std::move(atoms);
  m.getLabels().push_back(label);
  m.getMappedLabels()[vertex] = &m.getLabels().back();
}

// Sets the length that written coordinates are divided by.
void setAverage(Molecule &m, double value) { m.setInitialAvgBondLength(value); }

void buildChain(Molecule &m) {
  setAverage(m, 40);
  Skeleton::Vertex a = m.addVertex(Vec2d(120, 80)), b = m.addVertex(Vec2d(160, 80)),
                   c = m.addVertex(Vec2d(200, 120));
  m.addBond(a, b, SINGLE);
  m.addBond(b, c, DOUBLE);
}

// Charged and isotopic one-atom labels around a carbon; with `groups`, also multi-atom labels.
void buildLabels(Molecule &m, bool groups) {
  setAverage(m, 20);
  Skeleton::Vertex c = m.addVertex(Vec2d(40, 40));
  auto labelled = [&](Rectangle rect, std::vector<Atom> atoms) {
    // The vertex position must not matter for a one-line label.
    Skeleton::Vertex v = m.addVertex(Vec2d(rect.x - 7.5, rect.y - 3.25));
    putLabel(m, v, rect, std::move(atoms));
    m.addBond(c, v, SINGLE);
  };
  // A one-line label is placed by the centre of its box: (56, 34) plus half of 10 by 12 is (61,
  // 40), which at an average of 20 is written as 3.05, -2.
  labelled(Rectangle(56, 34, 10, 12), {atom('O', 0, -1)});
  labelled(Rectangle(35, 58, 10, 12), {atom('N', 0, 0, 15)});
  // For a bare R the charge field holds the R-group number. The plain form drops this 2, and the
  // expanded form writes it as RGROUPS=(1 2).
  labelled(Rectangle(10, 34, 10, 12), {atom('R', 0, 2)});
  labelled(Rectangle(35, 14, 10, 12), {atom('R', 'b', 1, 86)});
  // Without the group labels, each atom line carries a single symbol, which a general molfile
  // reader can take.
  if (!groups) return;
  labelled(Rectangle(70, 34, 30, 12),
           {atom('C', 0, 0, 0, 1), atom('O', 0, 0, 0, 2), atom('H', 0, 0, 0, 1)});
  // An isotope is written before its symbol after \S, giving \S13CH3. The labels below put a
  // charge last, with its sign (SO3\S2-), and an R number last without one (NR\S1).
  labelled(Rectangle(0, 14, 30, 12), {atom('C', 0, 0, 13), atom('H', 0, 0, 0, 3)});
  labelled(Rectangle(55, 58, 30, 12), {atom('S'), atom('O', 0, -2, 0, 3)});
  labelled(Rectangle(0, 58, 20, 12), {atom('N'), atom('R', 0, 1)});
  labelled(Rectangle(75, 14, 25, 12), {atom('N'), atom('H', 0, 1, 0, 3)});
  // A label without atoms still gets its atom line, with nothing between the two spaces where the
  // symbol would stand, so the numbering of atoms and bonds holds.
  labelled(Rectangle(70, 74, 10, 12), {});
}

void buildWedges(Molecule &m) {
  setAverage(m, 40);
  std::vector<Skeleton::Vertex> v;
  for (Vec2d p : {Vec2d(0, 0), Vec2d(40, 0), Vec2d(80, 0), Vec2d(120, 0), Vec2d(80, 40)})
    v.push_back(m.addVertex(p));
  // The order of the two vertices matters for the wedges below, because it is written as given:
  // the bond from v[3] to v[0] comes out as "4 1", starting at the fourth atom. Swapping them
  // would move the start of the wedge.
  m.addBond(v[0], v[1], SINGLE);
  m.addBond(v[1], v[2], DOUBLE);
  m.addBond(v[2], v[3], TRIPLE);
  m.addBond(v[2], v[4], SINGLE_DOWN);
  m.addBond(v[3], v[0], SINGLE_UP);
  m.addBond(v[3], v[4], AROMATIC);
}

void buildTwoLineLabel(Molecule &m) {
  setAverage(m, 40);
  Skeleton::Vertex n = m.addVertex(Vec2d(120, 80)), o = m.addVertex(Vec2d(160, 80));
  m.addBond(n, o, SINGLE);
  // The box is far from the vertex on purpose: its centre (210, 215) would be written as 5.25,
  // -5.375, whereas the expected 3, -2 is the vertex (120, 80).
  putLabel(m, n, Rectangle(200, 200, 20, 30), {atom('N')});
  // These two fields make it a two-line label. They must be set while it is still the last one in
  // the container, before the label of `o` is added.
  m.getLabels().back().secondBaseline = 230;
  m.getLabels().back().secondLineBegin = 1;
  // The odd sides show that halves are cut to whole pixels: 10 + 7 = 17 and 20 + 4 = 24, which
  // over 40 give 0.425 and -0.6, not 0.4375 and -0.6125.
  putLabel(m, o, Rectangle(10, 20, 15, 9), {atom('O')});
}

// The dictionary passed to the constructor is what selects the expanded form; apart from it the
// call is the same as in save().
std::string saveExpanded(const Molecule &molecule, const GroupDictionary &groups) {
  std::string text;
  ArrayOutput output(text);
  MolfileSaver(output, groups).saveMolecule(molecule);
  return text;
}

// A chain of two carbons ending in a group label on one line, reached by a bond from the left.
void buildGroup(Molecule &m, std::vector<Atom> atoms) {
  // The order of creation fixes the numbers that the tests expect: the chain is atoms 1 and 2, the
  // group starts at atom 3, and bond 2 is the one that crosses into it.
  setAverage(m, 40);
  Skeleton::Vertex a = m.addVertex(Vec2d(120, 80)), b = m.addVertex(Vec2d(160, 80)),
                   v = m.addVertex(Vec2d(200, 80));
  m.addBond(a, b, SINGLE);
  m.addBond(b, v, SINGLE);
  putLabel(m, v, Rectangle(200, 72, 40, 16), std::move(atoms));
}

// A carbon on the left, a label on one line bonded to it, and `rightCarbons` carbons (1 to 3)
// bonded to the label from its right.
void buildLinker(Molecule &m, std::vector<Atom> atoms, int rightCarbons) {
  setAverage(m, 40);
  Skeleton::Vertex left = m.addVertex(Vec2d(100, 80)), v = m.addVertex(Vec2d(140, 80));
  m.addBond(left, v, SINGLE);
  const Vec2d places[] = {Vec2d(220, 80), Vec2d(180, 40), Vec2d(180, 120)};
  // The left carbon is bonded first, then the right ones: one straight ahead, one above and one
  // below. `places` holds three points, so a larger count would read past its end.
  for (int i = 0; i < rightCarbons; i++) m.addBond(v, m.addVertex(places[i]), SINGLE);
  putLabel(m, v, Rectangle(132, 72, 40, 16), std::move(atoms));
}

// R-groups, a variable and a label that cannot be read, around one carbon.
void buildMarkush(Molecule &m) {
  setAverage(m, 20);
  Skeleton::Vertex c = m.addVertex(Vec2d(40, 40));
  auto labelled = [&](Rectangle rect, std::vector<Atom> atoms) {
    Skeleton::Vertex v = m.addVertex(Vec2d(rect.x, rect.y));
    putLabel(m, v, rect, std::move(atoms));
    m.addBond(c, v, SINGLE);
  };
  // Here the number of the R-group is in the count field, as in the text "R1", and not in the
  // charge field that buildLabels uses.
  labelled(Rectangle(56, 34, 10, 12), {atom('R', 0, 0, 0, 1)});
  labelled(Rectangle(10, 34, 10, 12), {atom('R')});
  labelled(Rectangle(35, 14, 10, 12), {atom('A', 'r')});
  labelled(Rectangle(35, 58, 10, 12), {atom('?')});
}

// Leaves the calling thread without a current session.
void dropSession() {
  // A fresh id is made current and then released, so the thread ends up without a session and no
  // id held by other code is given up.
  uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  varloReleaseSessionId(id);
}

}  // namespace

// GoogleTest constructs the fixture anew for each test, so `m` starts empty and without an average
// bond length unless the test sets one.
class MolfileSaverTest : public SessionTest {
 protected:
  Molecule m;
};

// The atom and bond blocks are written even when they have no entries, and the lack of an average
// does no harm.
TEST_F(MolfileSaverTest, EmptyMoleculeWithoutRecognition) {
  EXPECT_EQ(maskTimeStamp(save(m)), expectedText(R"MOL(M  V30 BEGIN CTAB
M  V30 COUNTS 0 0 0 0 0
M  V30 BEGIN ATOM
M  V30 END ATOM
M  V30 BEGIN BOND
M  V30 END BOND
M  V30 END CTAB
M  END
)MOL"));
}

TEST_F(MolfileSaverTest, HeaderCarriesTheLocalTime) {
  auto stamp = [](std::time_t t) {
    std::tm local = {};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "  -VARLO- %02d%02d%02d%02d%02d2D", local.tm_mon + 1,
                  local.tm_mday, local.tm_year % 100, local.tm_hour, local.tm_min);
    return std::string(text);
  };
  // The clock is read on both sides of the save. If the minute turns during it, the written stamp
  // still equals one of the two, for example 1259 before or 1300 after.
  std::time_t before = std::time(nullptr);
  std::string line = headerLine(save(m));
  std::time_t after = std::time(nullptr);
  // Two spaces, seven characters of program name, a space, ten digits and "2D" make 22.
  EXPECT_EQ(line.size(), 22u);
  EXPECT_TRUE(line == stamp(before) || line == stamp(after)) << line;
}

TEST_F(MolfileSaverTest, CarbonChainInBondLengthUnitsWithYUp) {
  // With an average of 40, the last vertex (200, 120) becomes 5, -3: both coordinates are divided
  // and y changes sign, since pixels count downwards.
  buildChain(m);
  EXPECT_EQ(maskTimeStamp(save(m)), expectedText(R"MOL(M  V30 BEGIN CTAB
M  V30 COUNTS 3 2 0 0 0
M  V30 BEGIN ATOM
M  V30 1 C 3.000000 -2.000000 0 0
M  V30 2 C 4.000000 -2.000000 0 0
M  V30 3 C 5.000000 -3.000000 0 0
M  V30 END ATOM
M  V30 BEGIN BOND
M  V30 1 1 1 2
M  V30 2 2 2 3
M  V30 END BOND
M  V30 END CTAB
M  END
)MOL"));
}

// Rb keeps its charge: only the bare R carries an R-group number instead.
TEST_F(MolfileSaverTest, LabelsWithChargesIsotopesAndGroups) {
  // Eleven atoms are the carbon and its ten labels, numbered in the order they were added. A group
  // such as CO2H stays one atom whose symbol is the whole text.
  buildLabels(m, true);
  EXPECT_EQ(maskTimeStamp(save(m)), expectedText(R"MOL(M  V30 BEGIN CTAB
M  V30 COUNTS 11 10 0 0 0
M  V30 BEGIN ATOM
M  V30 1 C 2.000000 -2.000000 0 0
M  V30 2 O 3.050000 -2.000000 0 0 CHG=-1
M  V30 3 N 2.000000 -3.200000 0 0 MASS=15
M  V30 4 R 0.750000 -2.000000 0 0
M  V30 5 Rb 2.000000 -1.000000 0 0 CHG=1 MASS=86
M  V30 6 CO2H 4.250000 -2.000000 0 0
M  V30 7 \S13CH3 0.750000 -1.000000 0 0
M  V30 8 SO3\S2- 3.500000 -3.200000 0 0
M  V30 9 NR\S1 0.500000 -3.200000 0 0
M  V30 10 NH3\S1+ 4.350000 -1.000000 0 0
M  V30 11  3.750000 -4.000000 0 0
M  V30 END ATOM
M  V30 BEGIN BOND
M  V30 1 1 1 2
M  V30 2 1 1 3
M  V30 3 1 1 4
M  V30 4 1 1 5
M  V30 5 1 1 6
M  V30 6 1 1 7
M  V30 7 1 1 8
M  V30 8 1 1 9
M  V30 9 1 1 10
M  V30 10 1 1 11
M  V30 END BOND
M  V30 END CTAB
M  END
)MOL"));
}

TEST_F(MolfileSaverTest, ExpandedGroupIsASuperatomWithTheLabelAsDrawn) {
  // Lists in the superatom line start with their length: ATOMS=(3 3 4 5) is three atoms, 3 to 5.
  // XBONDS names bond 2, which crosses into the group, and SAP gives the attachment atom 3, the
  // atom 2 outside it and an identifier.
  buildGroup(m, {atom('C', 0, 0, 0, 1), atom('O', 0, 0, 0, 2), atom('H', 0, 0, 0, 1)});
  // The group's carbon one bond length from the chain, its oxygens at 120 degrees beyond.
  EXPECT_EQ(maskTimeStamp(saveExpanded(m, GroupDictionary::builtIn())),
            expectedText(R"MOL(M  V30 BEGIN CTAB
M  V30 COUNTS 5 4 1 0 0
M  V30 BEGIN ATOM
M  V30 1 C 3.000000 -2.000000 0 0
M  V30 2 C 4.000000 -2.000000 0 0
M  V30 3 C 5.000000 -2.000000 0 0
M  V30 4 O 5.500000 -2.866025 0 0
M  V30 5 O 5.500000 -1.133975 0 0
M  V30 END ATOM
M  V30 BEGIN BOND
M  V30 1 1 1 2
M  V30 2 1 2 3
M  V30 3 2 3 4
M  V30 4 1 3 5
M  V30 END BOND
M  V30 BEGIN SGROUP
M  V30 1 SUP 0 ATOMS=(3 3 4 5) XBONDS=(1 2) LABEL="CO2H" SAP=(3 3 2 1)
M  V30 END SGROUP
M  V30 END CTAB
M  END
)MOL"));
}

TEST_F(MolfileSaverTest, ExpandedRGroupsVariablesAndUnknownLabels) {
  // Numbered R-groups become R# atoms without a superatom. "Ar" and the unreadable label are
  // written as the placeholders * and A, each with a superatom of one atom that keeps the drawn
  // text, hence two entries in COUNTS.
  buildMarkush(m);
  // The bare R takes the first number R1 left free.
  EXPECT_EQ(maskTimeStamp(saveExpanded(m, GroupDictionary::builtIn())),
            expectedText(R"MOL(M  V30 BEGIN CTAB
M  V30 COUNTS 5 4 2 0 0
M  V30 BEGIN ATOM
M  V30 1 C 2.000000 -2.000000 0 0
M  V30 2 R# 3.050000 -2.000000 0 0 RGROUPS=(1 1)
M  V30 3 R# 0.750000 -2.000000 0 0 RGROUPS=(1 2)
M  V30 4 * 2.000000 -1.000000 0 0
M  V30 5 A 2.000000 -3.200000 0 0
M  V30 END ATOM
M  V30 BEGIN BOND
M  V30 1 1 1 2
M  V30 2 1 1 3
M  V30 3 1 1 4
M  V30 4 1 1 5
M  V30 END BOND
M  V30 BEGIN SGROUP
M  V30 1 SUP 0 ATOMS=(1 4) XBONDS=(1 3) LABEL="Ar" SAP=(3 4 1 1)
M  V30 2 SUP 0 ATOMS=(1 5) XBONDS=(1 4) LABEL="?" SAP=(3 5 1 1)
M  V30 END SGROUP
M  V30 END CTAB
M  END
)MOL"));
}

TEST_F(MolfileSaverTest, ExpandedFormOfAMoleculeWithoutGroupsIsThePlainForm) {
  const GroupDictionary groups = GroupDictionary::builtIn();
  for (void (*build)(Molecule &) : {buildChain, buildTwoLineLabel}) {
    m.clear();
    build(m);
    // Both texts are masked because the two saves could fall into different minutes.
    EXPECT_EQ(maskTimeStamp(saveExpanded(m, groups)), maskTimeStamp(save(m)));
  }
  // The wedge fixture's atoms 3 and 4 have more bonds than a carbon can: the expanded form says
  // they are unknown, so that readers still take the molecule.
  m.clear();
  buildWedges(m);
  std::string plain = maskTimeStamp(save(m)), expanded = maskTimeStamp(saveExpanded(m, groups));
  // Atom 3 has a double, a triple and a single bond, which makes six where carbon takes four. Atom
  // 4 has a triple, a single and an aromatic bond.
  for (const char *atom : {"M  V30 3 C 2.000000", "M  V30 4 C 3.000000"}) {
    ASSERT_NE(plain.find(atom), std::string::npos);
    // Offset 9 is the symbol: "M  V30 " takes seven characters, and the one-digit atom number and
    // a space take two more. The assertion above must come first, since a failed find would give a
    // wild index.
    plain[plain.find(atom) + 9] = 'A';
  }
  EXPECT_EQ(expanded, plain);
  m.clear();
  buildLabels(m, false);
  // Only the R, whose charge field holds its number, differs: it becomes an R-group atom.
  plain = maskTimeStamp(save(m));
  expanded = maskTimeStamp(saveExpanded(m, groups));
  const std::string r2 = "M  V30 4 R 0.750000 -2.000000 0 0\n";
  ASSERT_NE(plain.find(r2), std::string::npos);
  // Within RGROUPS=(1 2) the 1 is the length of the list and the 2 is the R-group's number, taken
  // from the label's charge field.
  plain.replace(plain.find(r2), r2.size(), "M  V30 4 R# 0.750000 -2.000000 0 0 RGROUPS=(1 2)\n");
  EXPECT_EQ(expanded, plain);
}

TEST_F(MolfileSaverTest, LongSuperatomListsGoOnOverSeveralLines) {
  GroupDictionary groups = GroupDictionary::builtIn();
  // An entry is the label, a space and a SMILES whose * marks the attachment. Thirty carbons make
  // a list of atoms too long for one 80-character line.
  groups.loadText("C30 *" + std::string(30, 'C') + "\n", "test");
  buildGroup(m, {atom('C', 0, 0, 0, 30)});
  const std::string text = saveExpanded(m, groups);
  const std::size_t begin = text.find("M  V30 BEGIN SGROUP\n"),
                    end = text.find("M  V30 END SGROUP");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string block = text.substr(begin, end - begin), joined;
  std::istringstream lines(block);
  int count = 0;
  for (std::string line; std::getline(lines, line); count++) {
    EXPECT_LE(line.size(), 80u) << line;
    // The first line is the BEGIN SGROUP marker and not part of the entry.
    if (count == 0) continue;
    ASSERT_EQ(line.rfind("M  V30 ", 0), 0u) << line;
    // Undoes the line breaks of the format: the seven-character "M  V30 " prefix goes, and a line
    // that ends in " -" is joined to the next one without its hyphen.
    joined += line.substr(7);
    if (joined.size() >= 2 && joined.compare(joined.size() - 2, 2, " -") == 0)
      joined.erase(joined.size() - 1);  // keeps the space where the line broke
    else
      joined += "\n";
  }
  // More than the marker and one further line means that the entry really was split; otherwise the
  // limit checked above would prove little.
  EXPECT_GT(count, 2);
  // The chain takes atoms 1 and 2, so the group's thirty are 3 to 32. The loop adds 4 to 31, and
  // 32 comes with the closing bracket below.
  std::string atoms = "ATOMS=(30 3";
  for (int i = 4; i <= 31; i++) atoms += " " + std::to_string(i);
  EXPECT_NE(joined.find(atoms + " 32) XBONDS=(1 2) LABEL=\"C30\" SAP=(3 3 2 1)\n"),
            std::string::npos)
      << joined;
}

TEST_F(MolfileSaverTest, GroupAttachedThroughItsLastAtomKeepsEveryAtom) {
  // A dictionary entry may put its '*' anywhere; atoms before the attachment atom are written
  // before it is.
  GroupDictionary groups = GroupDictionary::builtIn();
  groups.loadText("C30 CCCCCCCCCC(C*)CCCCCCCCCCCCCCCCCCC\n", "test");
  buildGroup(m, {atom('C', 0, 0, 0, 30)});
  const std::string text = saveExpanded(m, groups);
  // Two chain carbons and thirty in the group make 32 atoms. Without a ring they are joined by 31
  // bonds, so a lost atom or bond changes this line.
  EXPECT_NE(text.find("M  V30 COUNTS 32 31 1 0 0"), std::string::npos) << text;
  EXPECT_NE(text.find("LABEL=\"C30\""), std::string::npos) << text;
}

TEST_F(MolfileSaverTest, WedgesAreSingleBondsWithConfigurationFlags) {
  // Wedges keep bond type 1 and add CFG=1 for up or CFG=3 for down, while an aromatic bond is type
  // 4. The "-0.000000" is expected too: y is negated even when it is zero.
  buildWedges(m);
  EXPECT_EQ(maskTimeStamp(save(m)), expectedText(R"MOL(M  V30 BEGIN CTAB
M  V30 COUNTS 5 6 0 0 0
M  V30 BEGIN ATOM
M  V30 1 C 0.000000 -0.000000 0 0
M  V30 2 C 1.000000 -0.000000 0 0
M  V30 3 C 2.000000 -0.000000 0 0
M  V30 4 C 3.000000 -0.000000 0 0
M  V30 5 C 2.000000 -1.000000 0 0
M  V30 END ATOM
M  V30 BEGIN BOND
M  V30 1 1 1 2
M  V30 2 2 2 3
M  V30 3 3 3 4
M  V30 4 1 3 5 CFG=3
M  V30 5 1 4 1 CFG=1
M  V30 6 4 4 5
M  V30 END BOND
M  V30 END CTAB
M  END
)MOL"));
}

TEST_F(MolfileSaverTest, TwoLineLabelStandsAtItsVertexOneLineLabelAtItsBox) {
  buildTwoLineLabel(m);
  EXPECT_EQ(maskTimeStamp(save(m)), expectedText(R"MOL(M  V30 BEGIN CTAB
M  V30 COUNTS 2 1 0 0 0
M  V30 BEGIN ATOM
M  V30 1 N 3.000000 -2.000000 0 0
M  V30 2 O 0.425000 -0.600000 0 0
M  V30 END ATOM
M  V30 BEGIN BOND
M  V30 1 1 1 2
M  V30 END BOND
M  V30 END CTAB
M  END
)MOL"));
}

TEST_F(MolfileSaverTest, UnusableAverageBondLengthMeansPixels) {
  m.addVertex(Vec2d(120, 80));
  const std::string pixels = "M  V30 1 C 120.000000 -80.000000 0 0\n";
  // A session that never recognised anything has no average at all.
  EXPECT_NE(save(m).find(pixels), std::string::npos);
  // None of these can serve as a divisor: zero and NaN give no usable number, a negative one would
  // mirror the drawing, and an infinite one would put every atom at the origin.
  for (double average :
       {0.0, -40.0, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    setAverage(m, average);
    std::string text = save(m);
    EXPECT_NE(text.find(pixels), std::string::npos) << average << "\n" << text;
  }
  // A usable average scales again at once, so the fallback to pixels leaves no trace in the
  // molecule.
  setAverage(m, 40);
  EXPECT_NE(save(m).find("M  V30 1 C 3.000000 -2.000000 0 0\n"), std::string::npos);
}

TEST_F(MolfileSaverTest, ScaleIsTheAverageOfTheMoleculeWrittenNotOfTheLastRun) {
  m.addVertex(Vec2d(120, 80));
  setAverage(m, 40);
  // Another recognition of the session may have left its own average in the settings.
  getSettings().set<double>("AvgBondLength", 20);
  EXPECT_NE(save(m).find("M  V30 1 C 3.000000 -2.000000 0 0\n"), std::string::npos);
}

TEST_F(MolfileSaverTest, LongGroupTextIsWrittenWhole) {
  Skeleton::Vertex v = m.addVertex(Vec2d(0, 0));
  // 400 atoms of four characters give a symbol of 1600, which must come out on one line, unlike
  // the superatom entries that are broken at 80. No average is set, so the box centre stays 5, -5.
  std::vector<Atom> atoms(400, atom('C', 'l', 0, 0, 12));
  putLabel(m, v, Rectangle(0, 0, 10, 10), atoms);
  std::string group;
  for (int i = 0; i < 400; i++) group += "Cl12";
  EXPECT_NE(save(m).find("M  V30 1 " + group + " 5.000000 -5.000000 0 0\n"), std::string::npos);
}

TEST_F(MolfileSaverTest, CoordinatesUseADecimalPointInAnyLocale) {
  locale_t comma = static_cast<locale_t>(0);
  // Systems spell and install locales differently, so the first name that loads is used. Just the
  // numeric category is needed, as it holds the decimal sign.
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8",
                           "nl_NL.UTF-8", "de_DE"}) {
    comma = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (comma != static_cast<locale_t>(0)) break;
  }
  if (comma == static_cast<locale_t>(0)) GTEST_SKIP() << "no locale with a decimal comma installed";

  auto half = [] {
    char text[32];
    std::snprintf(text, sizeof(text), "%lf", 0.5);
    return std::string(text);
  };
  buildChain(m);
  // uselocale changes the calling thread alone. Calling half() before the save proves that the
  // comma is in force, and calling it afterwards shows whether the writer put the locale back.
  locale_t previous = uselocale(comma);
  std::string before = half();
  std::string text = save(m);
  std::string after = half();
  // The previous locale has to be current again before `comma` is freed, because a locale object
  // must not be freed while a thread uses it.
  uselocale(previous);
  freelocale(comma);

  EXPECT_EQ(before, "0,500000");
  EXPECT_EQ(after, "0,500000");  // the host's locale is back after the call
  EXPECT_NE(text.find("M  V30 1 C 3.000000 -2.000000 0 0\n"), std::string::npos) << text;
}

TEST_F(MolfileSaverTest, FileOutputGetsTheSameText) {
  buildWedges(m);
  std::string path = varlo::test::tempPrefix() + "varlo_molfile_saver_test.mol";
  {
    FileOutput output(path);
    MolfileSaver(output).saveMolecule(m);
    // The file is closed before it is read back, so that no text is still waiting in a buffer.
    output.close();
  }
  std::string fromFile;
  // If the file cannot be opened, `fromFile` stays empty and the comparison at the end fails.
  if (std::FILE *file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) fromFile.append(buffer, n);
    std::fclose(file);
  }
  std::remove(path.c_str());
  EXPECT_EQ(maskTimeStamp(fromFile), maskTimeStamp(save(m)));
}

TEST(MolfileSaverWithoutSession, WritesFromTheMoleculeAlone) {
  // Everything the writer needs, the scale included, is in the molecule.
  dropSession();
  Molecule m;
  m.addVertex(Vec2d(120, 80));
  std::string text;
  ArrayOutput output(text);
  MolfileSaver(output).saveMolecule(m);
  EXPECT_NE(text.find("M  V30 1 C 120.000000 -80.000000 0 0\n"), std::string::npos);
}

namespace {

using ReaderResult = ScriptResult;

ReaderResult runScript(const char *name, const std::string &argument) {
  return runPythonScript(std::string(VARLO_SOURCE_DIR) + "/tests/molecule/" + name, argument);
}

ReaderResult readBack(const std::string &molfile) {
  return runScript("rdkit_roundtrip.py", molfile);
}

// Returns nothing because ASSERT_NE needs a void function. A failure leaves this function alone,
// and the caller carries on.
void writeFile(const std::string &path, const std::string &text) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// The atoms of a label as label reading gives them: a capital starts an atom, a lower-case
// letter after it is its second letter, digits are its count and a sign its charge; any other
// lower-case letter is an atom of its own, which keeps the text ("tBu" is t and Bu).
std::vector<Atom> atomsOfLabel(const std::string &text) {
  std::vector<Atom> atoms;
  for (std::size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c >= '0' && c <= '9' && !atoms.empty()) {
      // Digits add up from the left, so "30" gives 3 and then 30. A digit or sign with no atom
      // before it falls through to the last branch and becomes an atom itself.
      atoms.back().count = atoms.back().count * 10 + (c - '0');
    } else if ((c == '+' || c == '-') && !atoms.empty()) {
      atoms.back().charge += c == '+' ? 1 : -1;
    } else if (c >= 'a' && c <= 'z' && !atoms.empty() && atoms.back().labelSecond == 0 &&
               atoms.back().count == 0 && i > 0 && text[i - 1] >= 'A' && text[i - 1] <= 'Z') {
      // The character just before must be a capital, so in "Boc" the o joins the B, but the c,
      // which follows a lower-case letter, starts an atom of its own.
      atoms.back().labelSecond = c;
    } else {
      atoms.push_back(atom(c));
    }
  }
  return atoms;
}

// A Kekule benzene ring of 40-pixel bonds around (200, 200), with `label` on a bond from its
// rightmost atom, or, with `onTheLeft`, from its leftmost atom with the label's box to the left.
void buildBenzeneWith(Molecule &m, const std::string &label, bool onTheLeft) {
  setAverage(m, 40);
  std::vector<Skeleton::Vertex> ring;
  // The side of a regular hexagon equals its radius, so a radius of 40 gives 40-pixel bonds. Atom
  // 0 lies at (240, 200) and atom 3 at (160, 200), the two places where a label can be attached.
  for (int i = 0; i < 6; i++) {
    const double a = i * 3.14159265358979323846 / 3;
    ring.push_back(m.addVertex(Vec2d(200 + 40 * std::cos(a), 200 + 40 * std::sin(a))));
  }
  for (int i = 0; i < 6; i++) m.addBond(ring[i], ring[(i + 1) % 6], i % 2 == 0 ? DOUBLE : SINGLE);
  const int width = 12 * static_cast<int>(label.size());
  const Skeleton::Vertex from = ring[onTheLeft ? 3 : 0];
  const Vec2d end(onTheLeft ? 120 : 280, 200);
  Skeleton::Vertex v = m.addVertex(end);
  m.addBond(from, v, SINGLE);
  // On the left the box ends at the vertex: "MeO" is 36 wide and spans 84 to 120. The bond then
  // meets the label's last letter, which is why mirrored texts are used there.
  putLabel(m, v, Rectangle(onTheLeft ? 120 - width : 280, 192, width, 16), atomsOfLabel(label));
}

}  // namespace

// Multi-atom group texts are not element symbols, so no general molfile reader accepts them; they
// are checked byte for byte above and left out here.
TEST_F(MolfileSaverTest, IndependentReaderReadsBackAtomsBondsChargesAndStereo) {
  struct Case {
    const char *name;
    void (*build)(Molecule &);
    // The script's output in full. An atom line is symbol, charge, isotope and position; a bond
    // line is its two atoms, its type and its stereo flag, as in "3 5 1 3" for the downward wedge.
    const char *expected;
  };
  const Case cases[] = {
      {"empty", [](Molecule &) {}, "atoms 0\nbonds 0\n"},
      {"chain", buildChain,
       "atoms 3\nC 0 0 3.000000 -2.000000\nC 0 0 4.000000 -2.000000\nC 0 0 5.000000 -3.000000\n"
       "bonds 2\n1 2 1 0\n2 3 2 0\n"},
      {"ions", [](Molecule &mol) { buildLabels(mol, false); },
       "atoms 5\nC 0 0 2.000000 -2.000000\nO -1 0 3.050000 -2.000000\n"
       "N 0 15 2.000000 -3.200000\nR 0 0 0.750000 -2.000000\nRb 1 86 2.000000 -1.000000\n"
       "bonds 4\n1 2 1 0\n1 3 1 0\n1 4 1 0\n1 5 1 0\n"},
      {"wedges", buildWedges,
       "atoms 5\nC 0 0 0.000000 -0.000000\nC 0 0 1.000000 -0.000000\nC 0 0 2.000000 -0.000000\n"
       "C 0 0 3.000000 -0.000000\nC 0 0 2.000000 -1.000000\n"
       "bonds 6\n1 2 1 0\n2 3 2 0\n3 4 3 0\n3 5 1 3\n4 1 1 1\n4 5 4 0\n"},
      {"two_lines", buildTwoLineLabel,
       "atoms 2\nN 0 0 3.000000 -2.000000\nO 0 0 0.425000 -0.600000\nbonds 1\n1 2 1 0\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    m.clear();
    c.build(m);
    std::string path = varlo::test::tempPrefix() + "varlo_roundtrip_" + c.name + ".mol";
    {
      FileOutput output(path);
      MolfileSaver(output).saveMolecule(m);
      output.close();
    }
    ReaderResult result = readBack(path);
    std::remove(path.c_str());
    // 127 is the shell's status for a command that was not found. Skipping returns from the whole
    // test, so the file is removed before this check.
    if (result.status == 77 || result.status == 127) GTEST_SKIP() << "python3-rdkit not installed";
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, c.expected);
  }
}

// Every reader accepts the expanded form, and reads the molecule that was drawn: the groups of the
// dictionary, each mirrored text, and misread labels, on a benzene ring; then every built-in
// group on a methyl carbon, and labels that link carbons on either side.
TEST_F(MolfileSaverTest, IndependentReaderReadsExpandedGroupsAsTheMoleculeDrawn) {
  const GroupDictionary groups = GroupDictionary::builtIn();
  enum class Shape { kBenzene, kChain, kLinker };
  // One label to draw, the SMILES of the whole molecule expected back, and the label text the
  // superatom should keep. The last differs from the drawn one for a misread label such as CE3,
  // and is "-" for R1, which gets no superatom.
  struct Case {
    std::string label;
    bool onTheLeft;
    std::string smiles;
    std::string keptLabel;
    Shape shape = Shape::kBenzene;
    // The carbons bonded to a linker from its right.
    int rightCarbons = 0;
  };
  std::vector<Case> cases = {
      {"CO2H", false, "OC(=O)c1ccccc1", "CO2H"},
      {"HO2C", true, "OC(=O)c1ccccc1", "HO2C"},
      {"OMe", false, "COc1ccccc1", "OMe"},
      {"MeO", true, "COc1ccccc1", "MeO"},
      {"NO2", false, "O=[N+]([O-])c1ccccc1", "NO2"},
      {"O2N", true, "O=[N+]([O-])c1ccccc1", "O2N"},
      {"CF3", false, "FC(F)(F)c1ccccc1", "CF3"},
      {"F3C", true, "FC(F)(F)c1ccccc1", "F3C"},
      {"NHBoc", false, "CC(C)(C)OC(=O)Nc1ccccc1", "NHBoc"},
      {"Ph", false, "c1ccc(-c2ccccc2)cc1", "Ph"},
      {"tBu", false, "CC(C)(C)c1ccccc1", "tBu"},
      {"CE3", false, "FC(F)(F)c1ccccc1", "CF3"},
      {"NNAc", false, "CC(=O)Nc1ccccc1", "NHAc"},
      {"N3C", true, "Cc1ccccc1", "-"},
      {"CH2OH", false, "OCc1ccccc1", "CH2OH"},
      {"R1", false, "[1*]c1ccccc1", "-"},
      {"Ar", false, "*c1ccccc1", "Ar"},
  };
  for (const std::string &label : groups.labels()) {
    const GroupDictionary::Group *group = groups.find(label);
    std::string smiles = group->smiles;
    // The bracketed star is looked for first. A search for the bare * would also find the one
    // inside [*], and replacing that alone would leave the brackets around the carbon.
    const std::size_t star =
        smiles.find("[*]") != std::string::npos ? smiles.find("[*]") : smiles.find('*');
    smiles.replace(star, smiles[star] == '[' ? 3 : 1, "C");
    // The chain's first carbon; the methyl is the group's own.
    cases.push_back({label, false, "C" + smiles, group->label, Shape::kChain});
  }
  // Labels between bonds on either side, chains from the left bond to the right ones.
  for (const Case &c : std::vector<Case>{
           {"CONH", false, "CC(=O)NC", "CONH", Shape::kLinker, 1},
           {"HNOC", false, "CNC(=O)C", "HNOC", Shape::kLinker, 1},
           {"CO2CH2", false, "CC(=O)OCC", "CO2CH2", Shape::kLinker, 1},
           {"CO2C", false, "CC(=O)OC(C)(C)C", "CO2C", Shape::kLinker, 3},
           {"CH2OCH2", false, "CCOCC", "CH2OCH2", Shape::kLinker, 1},
       })
    cases.push_back(c);

  std::string list;
  std::vector<std::string> paths;
  // All files are written first and named in one tab-separated list, so the script runs once for
  // all cases. Paths use the index, which is unique even when a label occurs twice.
  for (std::size_t i = 0; i < cases.size(); i++) {
    Case &c = cases[i];
    m.clear();
    if (c.shape == Shape::kBenzene)
      buildBenzeneWith(m, c.label, c.onTheLeft);
    else if (c.shape == Shape::kChain)
      buildGroup(m, atomsOfLabel(c.label));
    else
      buildLinker(m, atomsOfLabel(c.label), c.rightCarbons);
    const std::string path =
        varlo::test::tempPrefix() + "varlo_expanded_" + std::to_string(i) + ".mol";
    writeFile(path, saveExpanded(m, groups));
    paths.push_back(path);
    list += c.label + (c.onTheLeft ? "@left" : "") + "\t" + path + "\t" + c.smiles + "\t" +
            c.keptLabel + "\n";
  }
  const std::string listPath = varlo::test::tempPrefix() + "varlo_expanded.list";
  writeFile(listPath, list);
  ReaderResult result = runScript("rdkit_inchi.py", listPath);
  // Files are removed before the skip and the assertion, since either one would leave the test
  // early.
  std::remove(listPath.c_str());
  for (const std::string &path : paths) std::remove(path.c_str());
  if (result.status == 77 || result.status == 127)
    GTEST_SKIP() << "python3-rdkit or python3-openbabel not installed";
  ASSERT_EQ(result.status, 0) << result.output;
  std::istringstream lines(result.output);
  int ok = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
    ok += line.rfind("ok ", 0) == 0;
  }
  // Counting guards against a script that stops early or prints nothing: the loop above would then
  // find no bad line, yet fewer than one "ok " per case.
  EXPECT_EQ(ok, static_cast<int>(cases.size()));
}
