// The C functions of the expanded form, and drawn molecules with condensed labels read through
// the whole recognition (tests/data/groups, made by its make_fixtures.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/python_script.h"
#include "support/session_fixture.h"
#include "support/temp_path.h"
#include "varlo_c.h"

namespace {

using GroupsApi = SessionTest;

std::string fixture(const std::string &name) {
  return std::string(VARLO_TEST_DATA_DIR) + "/groups/" + name;
}

std::string bufferMolfile() {
  char *buffer = nullptr;
  int length = 0;
  EXPECT_EQ(varloSaveMolToBuffer(&buffer, &length), 1) << varloGetLastError();
  if (buffer == nullptr) return "";
  std::string text(buffer, static_cast<size_t>(length - 1));
  varloFreeMolBuffer(buffer);
  // The header's second line holds the time.
  const size_t first = text.find('\n'), second = text.find('\n', first + 1);
  return text.substr(0, first + 1) + text.substr(second);
}

void writeFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::map<std::string, std::string> readExpected(const std::string &name) {
  std::map<std::string, std::string> fields;
  std::ifstream in(fixture(name + ".expected"));
  for (std::string key, value; in >> key >> value;) fields[key] = value;
  return fields;
}

void recognise(const std::string &name) {
  ASSERT_EQ(varloLoadPngImageFromFile(fixture(name + ".png").c_str()), 1) << varloGetLastError();
  ASSERT_EQ(varloRecognize(), 1) << varloGetLastError();
}

// Runs the RDKit and InChI check on the molfiles; returns its verdict line for each case name.
std::map<std::string, std::string> checkWithRdkit(const std::string &list) {
  // CTest runs the tests of this file in parallel processes: each needs a list of its own.
  const std::string listPath =
      varlo::test::tempPrefix() + "varlo_groups_api_" + std::to_string(getpid()) + ".list";
  writeFile(listPath, list);
  const ScriptResult result =
      runPythonScript(std::string(VARLO_SOURCE_DIR) + "/tests/molecule/rdkit_inchi.py", listPath);
  std::remove(listPath.c_str());
  std::map<std::string, std::string> verdicts;
  if (result.status == 77 || result.status == 127) return verdicts;
  EXPECT_EQ(result.status, 0) << result.output;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string verdict, name;
    words >> verdict >> name;
    verdicts[name] = line;
  }
  return verdicts;
}

}  // namespace

TEST_F(GroupsApi, ExpansionIsOffByDefaultAndOutlivesConfigurations) {
  recognise("ome");
  const std::string plain = bufferMolfile();
  EXPECT_NE(plain.find(" OMe "), std::string::npos) << plain;
  EXPECT_EQ(plain.find("SGROUP"), std::string::npos);

  ASSERT_EQ(varloSetGroupExpansion(1), 1);
  const std::string expanded = bufferMolfile();
  EXPECT_NE(expanded.find("M  V30 BEGIN SGROUP\n"), std::string::npos) << expanded;
  EXPECT_NE(expanded.find(" SUP 0 ATOMS=(2 "), std::string::npos) << expanded;
  EXPECT_NE(expanded.find(" LABEL=\"OMe\""), std::string::npos) << expanded;
  EXPECT_EQ(expanded.find(" OMe "), std::string::npos);

  // The choice is the session's, not the configuration's.
  ASSERT_EQ(varloSetConfigNumber(3), 1);
  EXPECT_EQ(bufferMolfile(), expanded);
  const std::string path = varlo::test::tempPrefix() + "varlo_groups_api.mol";
  ASSERT_EQ(varloSaveMolToFile(path.c_str()), 1) << varloGetLastError();
  std::ifstream in(path, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  std::remove(path.c_str());
  EXPECT_NE(file.str().find(" LABEL=\"OMe\""), std::string::npos);

  ASSERT_EQ(varloSetGroupExpansion(0), 1);
  EXPECT_EQ(bufferMolfile(), plain);
}

TEST_F(GroupsApi, DictionaryFileAddsAGroupThatIsReadFromADrawing) {
  recognise("th");
  ASSERT_EQ(varloSetGroupExpansion(1), 1);
  // Without the file, Th is thorium.
  EXPECT_NE(bufferMolfile().find(" Th "), std::string::npos);

  const std::string path = varlo::test::tempPrefix() + "varlo_groups_api.groups";
  writeFile(path, "# house groups\nTh *c1cccs1   # 2-thienyl\n");
  ASSERT_EQ(varloLoadGroupDictionary(path.c_str()), 1) << varloGetLastError();
  const std::string expanded = bufferMolfile();
  EXPECT_NE(expanded.find(" LABEL=\"Th\""), std::string::npos) << expanded;
  EXPECT_NE(expanded.find(" S "), std::string::npos) << expanded;

  const std::string molPath = varlo::test::tempPrefix() + "varlo_groups_api_th.mol";
  writeFile(molPath, expanded);
  const auto verdicts =
      checkWithRdkit("th\t" + molPath + "\t" + readExpected("th")["smiles"] + "\tTh\n");
  std::remove(molPath.c_str());
  std::remove(path.c_str());
  if (verdicts.empty()) GTEST_SKIP() << "python3-rdkit or python3-openbabel not installed";
  EXPECT_EQ(verdicts.at("th"), "ok th");
}

TEST_F(GroupsApi, MalformedDictionaryFileFailsNamingTheLineAndChangesNothing) {
  const std::string path = varlo::test::tempPrefix() + "varlo_groups_api_bad.groups";
  writeFile(path, "Th *c1cccs1\n\nTz *c1nn[nH]n\n");
  EXPECT_EQ(varloLoadGroupDictionary(path.c_str()), 0);
  const std::string error = varloGetLastError();
  EXPECT_NE(error.find("group file " + path + " line 3: SMILES '*c1nn[nH]n' of Tz: unclosed ring"),
            std::string::npos)
      << error;
  std::remove(path.c_str());
  EXPECT_EQ(varloLoadGroupDictionary(path.c_str()), 0);
  EXPECT_NE(std::string(varloGetLastError()).find(path), std::string::npos);
  EXPECT_EQ(varloLoadGroupDictionary(nullptr), 0);
  EXPECT_STREQ(varloGetLastError(), "NullPointerException: path is null");

  // The good line before the bad one was not taken either.
  recognise("th");
  ASSERT_EQ(varloSetGroupExpansion(1), 1);
  EXPECT_NE(bufferMolfile().find(" Th "), std::string::npos);
}

TEST(GroupsApiWithoutSession, FunctionsFail) {
  const uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  varloReleaseSessionId(id);
  EXPECT_EQ(varloSetGroupExpansion(1), 0);
  EXPECT_EQ(varloLoadGroupDictionary("/nonexistent"), 0);
}

// Drawn molecules with condensed labels, recognised from their pictures and written expanded:
// RDKit must accept every molfile, and the molecule must be the one drawn wherever the drawing
// was read right. The recognizer still misreads some of these pictures; for them only the
// acceptance is checked, and each misreading is named (a note says when one is read right).
TEST_F(GroupsApi, DrawnGroupsReadThroughTheWholeRecognition) {
  const std::map<std::string, std::string> misread = {
      {"co2h", "the subscript is lost and the H becomes a label of its own"},
      {"ho2c", "the label loses all but its O"},
      {"no2", "the subscript 2 is read as a bond"},
      {"o2n", "the subscript 2 is read as 8"},
      {"cf3", "the subscript 3 is read as a bond"},
      {"nhboc", "Boc is read as Br"},
      {"tbu", "tBu is read as IBk"},
  };
  ASSERT_EQ(varloSetGroupExpansion(1), 1);
  std::string list;
  std::vector<std::string> names = {"co2h", "ho2c", "ome",   "meo", "no2",
                                    "o2n",  "cf3",  "nhboc", "ph",  "tbu"};
  std::vector<std::string> paths;
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    recognise(name);
    const std::string path = varlo::test::tempPrefix() + "varlo_drawn_" + name + ".mol";
    ASSERT_EQ(varloSaveMolToFile(path.c_str()), 1) << varloGetLastError();
    paths.push_back(path);
    std::map<std::string, std::string> expected = readExpected(name);
    list += name + "\t" + path + "\t" + expected["smiles"] + "\t" + expected["label"] + "\n";
  }
  const auto verdicts = checkWithRdkit(list);
  for (const std::string &path : paths) std::remove(path.c_str());
  if (verdicts.empty()) GTEST_SKIP() << "python3-rdkit or python3-openbabel not installed";

  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(verdicts.count(name), 1u);
    const std::string &verdict = verdicts.at(name);
    EXPECT_NE(verdict.rfind("rejected", 0), 0u) << verdict;
    if (misread.count(name) == 0) {
      EXPECT_EQ(verdict, "ok " + name);

    } else if (verdict == "ok " + name) {
      std::printf("note: %s is read right now (was: %s)\n", name.c_str(), misread.at(name).c_str());
    }
  }
}
