/*
 * Checks the parser that turns a SMILES with one '*' into a fragment, and the dictionary that maps
 * labels to such fragments. The helpers turn fragments and errors into text, so that tables of
 * cases can compare plain strings. Dictionary tests start from the built-in groups or an empty
 * dictionary and load further text over them; a load that fails must leave the dictionary as it
 * was.
 */
#include "molecule/group_dictionary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/exception.h"
#include "molecule/fragment_smiles.h"
#include "support/temp_path.h"

using namespace varlo;

namespace {

// Element symbols with charges, then bonds as "a-b:order", attachment last: a compact picture
// of a fragment to compare with.
std::string describe(const Fragment &f) {
  std::string text;
  for (const FragmentAtom &a : f.atoms) {
    text += a.symbol;
    if (a.isotope) text += "^" + std::to_string(a.isotope);
    // to_string writes a minus sign but no plus, so the plus is added here: N+1 and O-1. A charge
    // of 0 is left out.
    if (a.charge) text += (a.charge > 0 ? "+" : "") + std::to_string(a.charge);
    text += " ";
  }
  for (const FragmentBond &b : f.bonds)
    text +=
        std::to_string(b.begin) + "-" + std::to_string(b.end) + ":" + std::to_string(b.order) + " ";
  return text + "@" + std::to_string(f.attachment) + ":" + std::to_string(f.attachmentOrder);
}

std::string parsed(const std::string &smiles) {
  Fragment f;
  std::string error;
  // A failure becomes text with a prefix that no fragment description starts with, so one string
  // carries either result.
  if (!FragmentSmiles::parse(smiles, f, error)) return "error: " + error;
  return describe(f);
}

int doubleBonds(const std::string &smiles) {
  Fragment f;
  std::string error;
  // This check does not end the function; after a failed parse the bonds are still counted, and
  // the report names the SMILES.
  EXPECT_TRUE(FragmentSmiles::parse(smiles, f, error)) << smiles << ": " << error;
  int n = 0;
  for (const FragmentBond &b : f.bonds) n += b.order == 2;
  return n;
}

// Gives the message of the failed load, or an empty text if the load succeeds.
std::string loadError(GroupDictionary &d, const std::string &text) {
  try {
    d.loadText(text, "test.groups");
  } catch (const IOException &e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(FragmentSmiles, ReadsAtomsBondsBranchesRingsAndTheAttachment) {
  // The '*' is no atom of the fragment, and the others are numbered from 0 in reading order. In
  // OC(=O)* the carbon is atom 1, so the attachment reads @1:1. A ring bond is listed where the
  // ring closes, hence 0-2 at the end for C1CC1.
  const struct {
    const char *smiles;
    const char *expected;
  } cases[] = {
      {"*C(=O)O", "C O O 0-1:2 0-2:1 @0:1"},
      {"OC(=O)*", "O C O 0-1:1 1-2:2 @1:1"},
      {"*[N+](=O)[O-]", "N+1 O O-1 0-1:2 0-2:1 @0:1"},
      {"*N=[N+]=[N-]", "N N+1 N-1 0-1:2 1-2:2 @0:1"},
      {"*C#N", "C N 0-1:3 @0:1"},
      {"*[Si](C)(C)Cl", "Si C C Cl 0-1:1 0-2:1 0-3:1 @0:1"},
      {"*C1CC1", "C C C 0-1:1 1-2:1 0-2:1 @0:1"},
      {"*C%12CC%12", "C C C 0-1:1 1-2:1 0-2:1 @0:1"},
      {"[13CH3]*", "C^13 @0:1"},
      {"[*]Br", "Br @0:1"},
      {"*=C(C)C", "C C C 0-1:1 0-2:1 @0:2"},
      {"*[NH3+]", "N+1 @0:1"},
      {"*[CH2-]", "C-1 @0:1"},
  };
  for (const auto &c : cases) EXPECT_EQ(parsed(c.smiles), c.expected) << c.smiles;
}

TEST(FragmentSmiles, AromaticRingsGetAlternatingBonds) {
  EXPECT_EQ(doubleBonds("*c1ccccc1"), 3);
  EXPECT_EQ(doubleBonds("*c1ccncc1"), 3);
  // The nitrogen with its hydrogen takes no double bond, so the four carbons share two. In the
  // last case below, the ring has two and the C=O adds the third.
  EXPECT_EQ(doubleBonds("*c1cc[nH]c1"), 2);
  EXPECT_EQ(doubleBonds("*c1ccc2ccccc2c1"), 5);
  EXPECT_EQ(doubleBonds("*c1ccco1"), 2);
  EXPECT_EQ(doubleBonds("*n1cccc1"), 2);
  EXPECT_EQ(doubleBonds("*c1ccc(=O)[nH]c1"), 3);
}

TEST(FragmentSmiles, RefusesWhatAGroupCannotBe) {
  // Each reason is only a part of the expected message. Atom numbers in messages start at 1 and
  // count the '*', so atom 2 in *C(C)(C)(C)C is the first carbon, which would have five bonds. The
  // ring *c1cccc1 fails because five atoms cannot pair up into double bonds.
  const struct {
    const char *smiles;
    const char *reason;
  } cases[] = {
      {"", "empty"},
      {"CC(=O)O", "exactly one '*'"},
      {"*CC*", "exactly one '*'"},
      {"*(C)C", "exactly one bond"},
      {"*C.C", "one connected piece"},
      {"*[C@H](F)Cl", "stereo"},
      {"*[CH3:1]", "atom classes"},
      {"*C(C", "unclosed '('"},
      {"*C1CC", "unclosed ring"},
      {"*C)C", "unmatched ')'"},
      {"*C==C", "two bonds in a row"},
      {"*[Xx]", "unknown element"},
      {"*[CH2]", "2 hydrogens where a molfile reader infers 3"},
      {"*C(C)(C)(C)C", "too many bonds on atom 2"},
      {"*c1cccc1", "alternating bonds"},
      {"*Q", "unexpected character at position 2"},
      {"*", "at least one atom"},
  };
  for (const auto &c : cases) {
    const std::string result = parsed(c.smiles);
    EXPECT_NE(result.find("error: "), std::string::npos) << c.smiles << " -> " << result;
    EXPECT_NE(result.find(c.reason), std::string::npos) << c.smiles << " -> " << result;
  }
  EXPECT_NE(parsed(std::string(401, 'C') + "*").find("too long"), std::string::npos);
}

TEST(GroupDictionary, BuiltInGroupsCoverTheCommonAbbreviations) {
  const GroupDictionary d = GroupDictionary::builtIn();
  // A lower bound, so that adding groups does not break the test.
  EXPECT_GE(d.groupCount(), 140u);
  for (const char *label :
       {"Me",    "Et",  "Pr",  "iPr",  "nPr",  "Bu",    "tBu",  "Ph",    "Bn",    "Bz",
        "Ac",    "Boc", "Cbz", "Fmoc", "Ts",   "Ms",    "Tf",   "TMS",   "TBS",   "TBDMS",
        "OMe",   "OEt", "OAc", "OTs",  "NHAc", "NHBoc", "CO2H", "CO2Me", "CO2Et", "COOH",
        "CONH2", "CN",  "NO2", "CF3",  "OCF3", "SO2Me", "SO3H", "N3"}) {
    const GroupDictionary::Group *group = d.find(label);
    ASSERT_NE(group, nullptr) << label;
    EXPECT_EQ(group->label, label);
    EXPECT_FALSE(group->fragment.atoms.empty());
  }
  EXPECT_EQ(d.find("HO2C"), nullptr) << "mirrored texts are read, not listed";
  EXPECT_EQ(d.find("Cl"), nullptr);
  EXPECT_EQ(describe(d.find("CO2H")->fragment), "C O O 0-1:2 0-2:1 @0:1");
}

TEST(GroupDictionary, FileAddsReplacesAndAliasesGroups) {
  GroupDictionary d = GroupDictionary::builtIn();
  const std::size_t before = d.groupCount();
  d.loadText(
      "# house groups\n"
      "\n"
      "Dmb   *Cc1ccc(OC)cc1OC   # 2,4-dimethoxybenzyl\n"
      "Me\t*[13CH3]\r\n"
      "CE3 = CF3\n"
      "Xyz *C#N\n",
      "house.groups");
  // Dmb and Xyz are new groups. Me replaces a group that exists, and CE3 is another reading of
  // CF3, so neither raises the count.
  EXPECT_EQ(d.groupCount(), before + 2);
  ASSERT_NE(d.find("Dmb"), nullptr);
  EXPECT_EQ(d.find("Dmb")->fragment.atoms.size(), 11u);
  EXPECT_EQ(describe(d.find("Me")->fragment), "C^13 @0:1");
  ASSERT_NE(d.find("CE3"), nullptr);
  // Looking up a reading gives the group it stands for, with that group's own label.
  EXPECT_EQ(d.find("CE3")->label, "CF3");
  EXPECT_EQ(describe(d.find("Xyz")->fragment), "C N 0-1:3 @0:1") << "'#' inside a SMILES";
  // A group given later replaces a reading of the same label, and the other way round.
  d.loadText("CE3 *C\nXyz = CN\n", "more.groups");
  EXPECT_EQ(d.find("CE3")->label, "CE3");
  EXPECT_EQ(d.find("Xyz")->label, "CN");
}

TEST(GroupDictionary, MalformedLineNamesFileAndLineAndChangesNothing) {
  const struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"Ok *C\nBad *C(\n", "group file test.groups line 2: SMILES '*C(' of Bad: unclosed '('"},
      {"*C *C\n", "line 1: '*C' is no label"},
      {"ThisLabelIsTooLong *C\n", "line 1: 'ThisLabelIsTooLong' is no label"},
      {"123 *C\n", "line 1: '123' is no label"},
      {"\n\nLonely\n", "line 3: label 'Lonely' has no SMILES"},
      {"Two *C *CC\n", "line 1: more than a label and a SMILES"},
      {"CE3 = Nothing\n", "line 1: 'Nothing' is no group"},
      {"A = B = C\n", "line 1: a reading is written 'LABEL = OTHER'"},
      {"Me = Me\n", "line 1: label 'Me' reads as itself"},
      {"Nul *C\x01\n", "line 1: control character"},
      {"Cy *CC\nHH *[CH4]\n", "line 2: SMILES '*[CH4]' of HH: atom 2 (C) has 4 hydrogens"},
  };
  for (const auto &c : cases) {
    // A fresh dictionary for each case, so that no case depends on what an earlier one loaded.
    GroupDictionary d = GroupDictionary::builtIn();
    const std::string error = loadError(d, c.text);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(error.rfind("IOException: ", 0), 0u) << error;
    // Nothing of the file was taken, the lines before the bad one included.
    EXPECT_EQ(d.find("Ok"), nullptr);
    // The last case gives Cy a valid fragment of two atoms before its bad line; six atoms show
    // that the built-in group is still there.
    EXPECT_EQ(d.find("Cy")->fragment.atoms.size(), 6u);
  }
}

TEST(GroupDictionary, FilesAreReadFromTheirPath) {
  GroupDictionary d;
  const std::string path = varlo::test::tempPrefix() + "varlo_groups_test.groups";
  std::FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("Et *CC\nBad *C(\n", file);
  std::fclose(file);
  try {
    d.loadFile(path);
    ADD_FAILURE() << "a malformed file loads";
  } catch (const IOException &e) {
    // The message names the file by the path that was passed in, followed by the line.
    EXPECT_NE(std::string(e.what()).find(path + " line 2"), std::string::npos) << e.what();
  }
  // Opening with "wb" empties the file, so the bad line is gone and the same path now loads.
  file = std::fopen(path.c_str(), "wb");
  std::fputs("Et *CC\n", file);
  std::fclose(file);
  d.loadFile(path);
  EXPECT_NE(d.find("Et"), nullptr);
  std::remove(path.c_str());
  EXPECT_THROW(d.loadFile(path), FileNotFoundException);
}
