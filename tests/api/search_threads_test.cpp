// The search for the best reading on several threads gives what it gives on one: the reading,
// the diagnostics, the log and the settings left in the session.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "image/image.h"
#include "molecule/molecule.h"
#include "recognition/chemical_structure_recognizer.h"
#include "recognition/configuration_search.h"
#include "support/drawn_page.h"
#include "support/session_fixture.h"
#include "varlo_c.h"

using namespace varlo;

namespace {

std::vector<std::string> gLines;
std::thread::id gCaller;
bool gPrintedElsewhere = false;

// Keeps the log lines without their time stamps and stage durations, which vary between runs.
void keepLine(const char *line) {
  static const std::regex kTimes(R"(^\[[0-9.]*\]|\s*\([0-9.]*\)\s*$)");
  gLines.push_back(std::regex_replace(line, kTimes, ""));
  if (std::this_thread::get_id() != gCaller) gPrintedElsewhere = true;
}

std::string text(int (*get)(char **, int *)) {
  char *buffer = nullptr;
  int length = 0;
  if (get(&buffer, &length) != 1) return std::string("failed: ") + varloGetLastError();
  std::string result = buffer;
  varloFreeMolBuffer(buffer);
  return result;
}

// Everything a reading leaves that must not depend on the number of threads.
struct Reading {
  std::string molfile, diagnostics;
  std::vector<std::string> log;
  RecognitionSettings::Snapshot settings;
};

// Drops the molfile's header time stamp and the seconds of each variant.
Reading taken() {
  Reading r;
  r.molfile = text(&varloSaveMolToBuffer);
  r.molfile.erase(0, r.molfile.find('\n', r.molfile.find('\n') + 1));
  r.diagnostics = std::regex_replace(text(&varloGetDiagnostics),
                                     std::regex(R"("seconds":[0-9.]*)"), "\"seconds\":0");
  r.log.swap(gLines);
  r.settings = getSettings().snapshot();
  return r;
}

void expectSame(const Reading &one, const Reading &many) {
  EXPECT_EQ(many.molfile, one.molfile);
  EXPECT_EQ(many.diagnostics, one.diagnostics);
  EXPECT_EQ(many.log, one.log);
  EXPECT_TRUE(many.settings == one.settings);
}

std::string data(const std::string &relative) {
  return std::string(VARLO_TEST_DATA_DIR) + "/" + relative;
}

class SearchThreads : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    gCaller = std::this_thread::get_id();
    gPrintedElsewhere = false;
    gLines.clear();
    varloSetLogPrinter(&keepLine);
  }
};

}  // namespace

TEST_F(SearchThreads, GiveTheBestReadingOfOneThread) {
  // Drawings that the first variant reads and drawings that need most of the others.
  for (const char *name : {"phenol", "isonicotinic_acid_small", "bromochlorobenzene_small",
                           "phenylalanine", "pyrrole_two_lines"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(varloLoadPngImageFromFile(data(std::string("recognition/") + name + ".png").c_str()),
              1);
    std::vector<Reading> readings;
    for (int threads : {1, 4, 0}) {
      ASSERT_EQ(varloSetConfigNumber(0), 1);
      ASSERT_EQ(varloSetSearchThreads(threads), 1);
      ASSERT_EQ(varloRecognizeBest(), 1) << varloGetLastError();
      readings.push_back(taken());
    }
    expectSame(readings[0], readings[1]);
    expectSame(readings[0], readings[2]);
  }
  EXPECT_FALSE(gPrintedElsewhere) << "the log printer ran on a worker thread";
}

TEST_F(SearchThreads, ReadEveryStructureOfAPageAsOneThreadDoes) {
  ASSERT_EQ(varloLoadImageFromFile(data("pages/three_drawings.png").c_str(), 0), 1);
  std::vector<std::vector<Reading>> runs;
  for (int threads : {1, 3}) {
    ASSERT_EQ(varloSetSearchThreads(threads), 1);
    ASSERT_EQ(varloRecognizeAll(), 1) << varloGetLastError();
    int count = 0;
    ASSERT_EQ(varloGetStructureCount(&count), 1);
    std::vector<Reading> structures;
    for (int i = 0; i < count; i++) {
      ASSERT_EQ(varloSelectStructure(i), 1);
      structures.push_back(taken());
    }
    runs.push_back(structures);
  }
  ASSERT_EQ(runs[1].size(), runs[0].size());
  ASSERT_GT(runs[0].size(), 1u);
  for (size_t i = 0; i < runs[0].size(); i++) expectSame(runs[0][i], runs[1][i]);
}

TEST_F(SearchThreads, AnExhaustedBudgetStillRunsTheFirstVariantOnly) {
  ASSERT_EQ(varloLoadPngImageFromFile(data("recognition/isonicotinic_acid_small.png").c_str()), 1);
  ASSERT_EQ(varloSetTimeBudget(0), 1);
  ASSERT_EQ(varloSetSearchThreads(4), 1);
  ASSERT_EQ(varloRecognizeBest(), 1) << varloGetLastError();
  const Reading r = taken();
  EXPECT_NE(r.diagnostics.find("\"variants\":[{\"name\":\"session, carved, letters\""),
            std::string::npos)
      << r.diagnostics;
  EXPECT_EQ(r.diagnostics.find("\"seconds\"", r.diagnostics.find("\"seconds\"") + 1),
            std::string::npos)
      << r.diagnostics;
}

TEST_F(SearchThreads, ANegativeNumberIsRefused) {
  EXPECT_EQ(varloSetSearchThreads(-1), 0);
  EXPECT_NE(std::string(varloGetLastError()).find("search threads"), std::string::npos);
}

// Scores chosen per variant (told apart by their scale) check the order in which the search
// takes results: the first of equal scores wins, and nothing after the first variant reaching
// the goal counts, however good.
TEST_F(SearchThreads, KeepTheWinnerAndTheStopOfTheListOrder) {
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(170, 120), 40, corners);
  const std::vector<double> scales = {1.0, 2.0, 1.5, 3.0, 0.75, 0.5};
  struct Case {
    std::vector<double> scores;
    int winner;
    size_t outcomes;
  };
  const Case cases[] = {
      {{3, 2, 0, -1, -2, -3}, 2, 3},   // the goal at the third; better ones after it never count
      {{2, 1, 1, 1.5, 1, 4}, 1, 6},    // no goal: the first of the equal best
      {{0, -5, -5, -5, -5, -5}, 0, 1}, // the first reaches the goal alone
      {{9, 8, 7, 6, 5, 0}, 5, 6},      // the goal at the last one
  };
  for (const Case &c : cases) {
    std::map<long, double> byScale;
    for (size_t i = 0; i < scales.size(); i++) byScale[std::lround(4 * scales[i])] = c.scores[i];
    RecognitionSettings::Snapshot alone;
    for (int threads : {1, 4, 6}) {
      SCOPED_TRACE(::testing::Message() << "winner " << c.winner << ", threads " << threads);
      ConfigurationSearch search(getRecognizer(), [&](const Molecule &m) {
        return byScale.at(std::lround(4 / m.getPlacement().factorX));
      });
      std::vector<RecognitionVariant> variants;
      for (double scale : scales) {
        RecognitionVariant v;
        v.config = 0;
        v.scale = scale;
        variants.push_back(v);
      }
      search.setVariants(variants);
      search.setGoal(0.0);
      search.setTimeBudget(1e6);
      search.setThreads(threads);
      Molecule molecule;
      ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
      EXPECT_EQ(search.winner(), c.winner);
      EXPECT_EQ(search.outcomes().size(), c.outcomes);
      EXPECT_NEAR(molecule.getPlacement().factorX, 1 / scales[static_cast<size_t>(c.winner)],
                  0.01);
      // The winner's measurements (its page size ...) stay in the session.
      if (threads == 1)
        alone = getSettings().snapshot();
      else
        EXPECT_TRUE(getSettings().snapshot() == alone);
    }
  }
}

// Plausible readings that disagree are settled by passes the board starts only then; passes it
// had started and abandoned before run again, so threads change nothing.
TEST_F(SearchThreads, SettleDisagreeingReadingsAsOneThreadDoes) {
  // A hexagon with a grey methyl, which the low level loses.
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(150, 110), 40, corners);
  test::greyLine(page, corners[0], Vec2d(corners[0].x, corners[0].y - 40), 1.5, 150);
  // The first variant reads nothing: then every thread starts a pass at once. The first
  // plausible reading is quick and the others slow (enlarged), so those past its confirming
  // pass are told to stop while they run, until the disagreement wants them after all.
  RecognitionVariant blank, loses, keeps;
  blank.config = loses.config = keeps.config = 0;
  blank.overrideLevel = loses.overrideLevel = keeps.overrideLevel = true;
  blank.level = 0;
  loses.level = 100;
  keeps.level = 220;
  RecognitionVariant slowLoses = loses, slowKeeps = keeps;
  slowLoses.scale = slowKeeps.scale = 3;
  struct Case {
    std::vector<RecognitionVariant> order;
    int winner;
    size_t outcomes;
  } cases[] = {
      {{blank, loses, slowKeeps, slowKeeps, slowLoses, slowLoses, slowLoses}, 2, 4},
      {{blank, loses, slowKeeps, slowLoses, slowKeeps, slowKeeps, slowKeeps}, 1, 4},
      {{blank, keeps, slowLoses, slowKeeps, slowLoses, slowLoses, slowLoses}, 1, 4},
  };
  for (const Case &c : cases) {
    for (int threads : {1, 4, 7}) {
      SCOPED_TRACE(::testing::Message() << "case " << (&c - cases) << ", threads " << threads);
      ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 0.0; });
      search.setVariants(c.order);
      search.setConfirmationPasses(1);
      search.setTieBreakPasses(2);
      search.setTimeBudget(1e6);
      search.setThreads(threads);
      Molecule molecule;
      ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
      EXPECT_EQ(search.winner(), c.winner);
      EXPECT_EQ(search.outcomes().size(), c.outcomes);
      for (size_t k = 1; k < search.outcomes().size(); k++)
        EXPECT_TRUE(search.outcomes()[k].recognised) << search.outcomes()[k].error;
    }
  }
}

TEST_F(SearchThreads, APageNoVariantReadsFailsWithTheLastVariantsError) {
  // No page at all: every variant fails.
  const Image none;
  std::vector<std::string> errors;
  for (int threads : {1, 4}) {
    ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 1.0; });
    search.setThreads(threads);
    search.setTimeBudget(1e6);
    Molecule molecule;
    EXPECT_FALSE(search.run(none, molecule));
    EXPECT_EQ(search.winner(), -1);
    EXPECT_EQ(search.outcomes().size(), ConfigurationSearch::defaultVariants().size());
    errors.push_back(search.lastError());
  }
  EXPECT_FALSE(errors[0].empty());
  EXPECT_EQ(errors[1], errors[0]);
}
