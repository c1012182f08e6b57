// The best reading of a page, its confidence and its diagnostics, through the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "support/result_atoms.h"
#include "support/session_fixture.h"
#include "support/test_random.h"
#include "varlo_c.h"

namespace {

std::string fixture(const std::string &name) {
  return std::string(VARLO_TEST_DATA_DIR) + "/recognition/" + name;
}

// The atom symbols of the session's molfile, sorted and joined.
std::string atomsOfResult() {
  std::string text;
  for (const std::string &a : varlo::test::resultAtomSymbols())
    text += (text.empty() ? "" : " ") + a;
  return text;
}

// Takes the first line of the .expected file without its leading "atoms ", which leaves symbols
// separated by spaces, the form atomsOfResult builds, so the two compare as plain strings. If the
// file is missing the line stays empty and substr throws std::out_of_range, which fails the test.
std::string expectedAtoms(const std::string &name) {
  std::ifstream in(fixture(name + ".expected"));
  std::string line;
  std::getline(in, line);
  return line.substr(std::string("atoms ").size());
}

// Copies the JSON into a string before the library's buffer is released. The reported length
// counts the terminating zero, hence the comparison with size() + 1.
std::string diagnostics() {
  char *json = nullptr;
  int length = 0;
  EXPECT_EQ(varloGetDiagnostics(&json, &length), 1) << varloGetLastError();
  std::string text = json == nullptr ? "" : json;
  EXPECT_EQ(static_cast<size_t>(length), text.size() + 1);
  varloFreeMolBuffer(json);
  return text;
}

// Counts occurrences by resuming the search one character after each hit, so overlapping ones
// count too: "aa" occurs twice in "aaa". The tests count the "seconds" key this way to learn how
// many passes a search made.
int countOf(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

class BestReading : public SessionTest {};

}  // namespace

TEST_F(BestReading, ReadsRightWhatOnePassWithConfigurationZeroMisreads) {
  // The small isonicotinic acid's N, traced as line work, is read again by the repairs of the
  // session's own pass; the small bromochlorobenzene needs other settings.
  struct Case {
    const char *name;
    bool sessionWins;
  };
  for (const Case &c :
       {Case{"isonicotinic_acid_small", true}, Case{"bromochlorobenzene_small", false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(varloLoadPngImageFromFile(fixture(std::string(c.name) + ".png").c_str()), 1);
    ASSERT_EQ(varloRecognize(), 1) << varloGetLastError();
    const std::string want = expectedAtoms(c.name);
    ASSERT_NE(atomsOfResult(), want) << "the fixture no longer shows the case";
    ASSERT_EQ(varloRecognizeBest(), 1) << varloGetLastError();
    EXPECT_EQ(atomsOfResult(), want) << diagnostics();
    // The session keeps the settings the winner ran with.
    const std::string won = diagnostics();
    EXPECT_EQ(won.find("\"variant\":\"session") != std::string::npos, c.sessionWins) << won;
    varloSetConfigNumber(0);
  }
}

TEST_F(BestReading, CleanDrawingCostsTwoPasses) {
  // The first reading is plausible; one more pass confirms it.
  ASSERT_EQ(varloLoadPngImageFromFile(fixture("phenol.png").c_str()), 1);
  ASSERT_EQ(varloRecognizeBest(), 1) << varloGetLastError();
  const std::string json = diagnostics();
  // Each pass contributes one "seconds" entry, so two entries mean the first reading and its
  // confirmation, and nothing more.
  EXPECT_EQ(countOf(json, "\"seconds\":"), 2) << json;
  EXPECT_NE(json.find("\"variant\":\"session, carved, letters\""), std::string::npos) << json;
  EXPECT_EQ(atomsOfResult(), expectedAtoms("phenol"));
}

TEST_F(BestReading, NoFurtherPassStartsOnceTheBudgetIsSpent) {
  // Speckled noise reads as nothing plausible, so without a budget every way would be tried.
  std::vector<unsigned char> noise(200 * 200);
  varlo::test::TestRandom random(3);
  // About one pixel in four becomes black and the rest stay white.
  for (unsigned char &p : noise) p = random.bits() % 4 == 0 ? 0 : 255;
  ASSERT_EQ(varloLoadGreyscaleRawImage(noise.data(), 200, 200), 1);
  // A budget of 0 limits only the further passes: the first one still runs, so the call succeeds
  // and the diagnostics list exactly one.
  ASSERT_EQ(varloSetTimeBudget(0), 1);
  ASSERT_EQ(varloRecognizeBest(), 1) << varloGetLastError();
  EXPECT_EQ(countOf(diagnostics(), "\"seconds\":"), 1);

  // The noise page is still loaded, so only the budget differs from the run above and the extra
  // passes must come from it.
  ASSERT_EQ(varloSetTimeBudget(1000), 1);
  ASSERT_EQ(varloRecognizeBest(), 1) << varloGetLastError();
  EXPECT_GT(countOf(diagnostics(), "\"seconds\":"), 1);

  // A negative, a NaN and an infinite budget are all refused.
  for (double bad : {-1.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(varloSetTimeBudget(bad), 0);
}

TEST_F(BestReading, ConfidenceAndDiagnosticsFollowEveryRecognition) {
  // Starts outside [0, 1], so a call that reported success without writing a value would fail the
  // range check further down.
  double confidence = -1;
  EXPECT_EQ(varloGetConfidence(&confidence), 0);
  EXPECT_STREQ(varloGetLastError(), "LogicException: No recognition result");
  char *json = nullptr;
  int length = 0;
  EXPECT_EQ(varloGetDiagnostics(&json, &length), 0);
  EXPECT_EQ(varloGetConfidence(nullptr), 0);

  ASSERT_EQ(varloLoadPngImageFromFile(fixture("chlorobenzene.png").c_str()), 1);
  ASSERT_EQ(varloRecognize(), 1);
  ASSERT_EQ(varloGetConfidence(&confidence), 1);
  EXPECT_GE(confidence, 0.0);
  EXPECT_LE(confidence, 1.0);
  const std::string json1 = diagnostics();
  EXPECT_EQ(json1.front(), '{');
  EXPECT_EQ(json1.back(), '}');
  EXPECT_NE(json1.find("\"plausibility\":{\"score\":"), std::string::npos) << json1;

  // A failed recognition leaves no result to judge: debug pictures without their folder.
  varlo::getSettings()["DebugSession"].boolValue = true;
  // The successful reading above already left a confidence in the session, so the query after this
  // failure also shows that the old value is not handed out again.
  ASSERT_EQ(varloRecognize(), 0);
  EXPECT_EQ(varloGetConfidence(&confidence), 0);
}

TEST_F(BestReading, WithoutAPageNothingIsRecognised) {
  EXPECT_EQ(varloRecognizeBest(), 0);
  // The search reports its own exception kind and appends the text of the failure that caused it,
  // so the user still sees that the image was the problem.
  EXPECT_STREQ(varloGetLastError(), "NoResultException: caused by: LogicException: Invalid image");
  double confidence = 0;
  EXPECT_EQ(varloGetConfidence(&confidence), 0);
}

TEST_F(BestReading, WhenNoWayRecognisesThePageTheLastFailureIsReported) {
  ASSERT_EQ(varloLoadPngImageFromFile(fixture("phenol.png").c_str()), 1);
  // Debug pictures without their folder make the session's own pass fail; the budget allows
  // no other.
  varlo::getSettings()["DebugSession"].boolValue = true;
  ASSERT_EQ(varloSetTimeBudget(0), 1);
  EXPECT_EQ(varloRecognizeBest(), 0);
  EXPECT_STREQ(varloGetLastError(),
               "NoResultException: caused by: FileNotFoundException: output/real_img.png");
  double confidence = 0;
  EXPECT_EQ(varloGetConfidence(&confidence), 0);
}

TEST_F(BestReading, ReadingDoesNotDependOnThePagesReadBefore) {
  // The winner's settings stay in the session, but the next search must start from the host's
  // choice again: a batch gives the readings of single runs whatever its order.
  auto variants = [] {
    const std::string json = diagnostics();
    std::string names;
    const std::string key = "\"variant\":\"";
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1))
      names +=
          json.substr(at + key.size(), json.find('"', at + key.size()) - at - key.size()) + ";";
    return names;
  };
  auto best = [&](const char *name) {
    EXPECT_EQ(varloLoadPngImageFromFile(fixture(std::string(name) + ".png").c_str()), 1);
    EXPECT_EQ(varloRecognizeBest(), 1) << varloGetLastError();
    char *molfile = nullptr;
    int length = 0;
    EXPECT_EQ(varloSaveMolToBuffer(&molfile, &length), 1);
    std::string text = molfile == nullptr ? "" : molfile;
    varloFreeMolBuffer(molfile);
    return text.substr(text.find("M  V30 BEGIN CTAB")) + variants();
  };
  for (const char *name : {"chlorobenzene", "phenylalanine", "bromochlorobenzene_small"}) {
    SCOPED_TRACE(name);
    varloSetConfigNumber(0);
    const std::string fresh = best(name);
    best("bromochlorobenzene_small");
    ASSERT_EQ(variants().find("session"), std::string::npos) << "the winner is the host's own";
    EXPECT_EQ(best(name), fresh);
  }
}
