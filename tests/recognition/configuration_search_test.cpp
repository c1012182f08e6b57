#include "recognition/configuration_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "molecule/molecule.h"
#include "molecule/reading_overlay.h"
#include "recognition/chemical_structure_recognizer.h"
#include "recognition/reading_assessment.h"
#include "support/drawn_page.h"
#include "support/session_fixture.h"

using namespace varlo;

class ConfigurationSearchTest : public SessionTest {};

// One atom of the reading within two pixels of every corner, and no other atom.
static void expectAtomsAt(const Molecule &molecule, const std::vector<Vec2d> &corners) {
  const std::vector<Vec2d> atoms = ReadingOverlay::atomPositions(molecule);
  ASSERT_EQ(atoms.size(), corners.size());
  for (const Vec2d &corner : corners) {
    double best = 1e300;
    for (const Vec2d &a : atoms) best = std::min(best, Vec2d::distance(a, corner));
    EXPECT_LT(best, 2.0) << "corner " << corner.x << "," << corner.y;
  }
}

// Reads `page` with configuration 0 on the page resampled by `scale`.
static bool readAtScale(const Image &page, double scale, Molecule &molecule) {
  RecognitionVariant variant;
  variant.config = 0;
  variant.scale = scale;
  ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 0.0; });
  search.setVariants({variant});
  const bool read = search.run(page, molecule);
  EXPECT_TRUE(read) << search.lastError();
  return read;
}

TEST_F(ConfigurationSearchTest, ReadingAtAnotherScaleIsPlacedBackOnThePage) {
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(170, 120), 40, corners);
  for (double scale : {1.0, 2.0, 1.5, 0.75}) {
    SCOPED_TRACE(scale);
    Molecule molecule;
    ASSERT_TRUE(readAtScale(page, scale, molecule));
    expectAtomsAt(molecule, corners);
    EXPECT_NEAR(ReadingOverlay::bondLength(molecule), 40, 3);
    // The winner's settings stay in the session: the window that gathers the drawing (40
    // pixels of the page in configuration 0) follows the resampling, and labels are repaired.
    EXPECT_EQ(getSettings()[keys::kSuperSegWndSize].intValue, static_cast<int>(40 * scale));
    EXPECT_EQ(getSettings()[keys::kLabelRepairs].intValue, 1);
  }
}

TEST_F(ConfigurationSearchTest, InkJoinedIntoOneDrawingIsTheSameAtEveryScale) {
  // A loose propane 13 px beside the hexagon: close enough to belong to the drawing (and too
  // large for a stray stroke).
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 360, 220, Vec2d(150, 120), 40, corners);
  const double right = 150 + 40 * std::cos(kPi / 6);
  test::inkLine(page, Vec2d(right + 16, 100), Vec2d(right + 56, 100), 1.5);
  test::inkLine(page, Vec2d(right + 56, 100), Vec2d(right + 76, 135), 1.5);
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Molecule molecule;
    ASSERT_TRUE(readAtScale(page, scale, molecule));
    EXPECT_EQ(ReadingOverlay::atomPositions(molecule).size(), 9u);
  }
}

TEST_F(ConfigurationSearchTest, PiecesBeyondTheWindowJoinTheDrawingWhenLabelsAreRepaired) {
  // Configuration 0's window reaches 20 px on each side. A propane set 30 px beside the hexagon
  // is a large piece within the window's width: the search gathers it, configuration 0 alone
  // reads the hexagon only. Set 55 px apart, it joins only through a small stroke between them,
  // 25 px from each (a label's place); once pieces are gathered, a zigzag inside their box but
  // apart from both joins as well, unless it lies farther than the window's width from their ink
  // (a caption's letter).
  struct Case {
    const char *name;
    double gap;
    bool bridge, inside, far;
    size_t plain, searched;
  } cases[] = {
      {"a large piece within the window's width", 30, false, false, false, 6, 9},
      {"too far", 55, false, false, false, 6, 6},
      {"joined through a small piece", 55, true, false, false, 6, 9},
      {"with a piece inside the gathered box", 30, false, true, false, 6, 12},
      {"with a piece inside the box, far from the ink", 30, false, false, true, 6, 9},
  };
  const double right = 150 + 40 * std::cos(kPi / 6);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image page;
    std::vector<Vec2d> corners;
    test::hexagonPage(page, 420, 260, Vec2d(150, 120), 40, corners);
    const double x = right + c.gap;
    test::inkLine(page, Vec2d(x, 100), Vec2d(x + 40, 100), 1.5);
    if (c.far) {
      // The propane turns down far enough to leave room inside the box below the hexagon.
      test::inkLine(page, Vec2d(x + 40, 100), Vec2d(x + 40, 225), 1.5);
      test::inkLine(page, Vec2d(118, 212), Vec2d(130, 221), 1.5);
      test::inkLine(page, Vec2d(130, 221), Vec2d(142, 212), 1.5);
    } else {
      test::inkLine(page, Vec2d(x + 40, 100), Vec2d(x + 60, 135), 1.5);
    }
    if (c.bridge) test::inkLine(page, Vec2d(right + 25, 94), Vec2d(right + 25, 106), 1.5);
    if (c.inside) {
      test::inkLine(page, Vec2d(x, 148), Vec2d(x + 12, 157), 1.5);
      test::inkLine(page, Vec2d(x + 12, 157), Vec2d(x + 24, 148), 1.5);
    }
    getSettings().initConfig(0);
    getSettings().set<int>(keys::kLabelRepairs, 0);
    Molecule plain;
    getRecognizer().image2mol(page, plain);
    EXPECT_EQ(ReadingOverlay::atomPositions(plain).size(), c.plain);

    Molecule searched;
    ASSERT_TRUE(readAtScale(page, 1.0, searched));
    EXPECT_EQ(ReadingOverlay::atomPositions(searched).size(), c.searched);
  }
}

TEST(ConfigurationSearchFeatures, CountOneWedgePerAtomBesideEveryOtherDrawnBond) {
  // A centre at (0, 0) with three bonds of the given types; a double bond apart.
  struct Case {
    const char *name;
    std::vector<BondType> types;
    int features;
  } cases[] = {
      {"plain bonds", {SINGLE, SINGLE, SINGLE}, 1},
      {"one wedge", {SINGLE_UP, SINGLE, SINGLE}, 2},
      {"a solid and a hashed wedge from the centre", {SINGLE_UP, SINGLE_DOWN, SINGLE}, 2},
      {"a triple and an aromatic bond", {TRIPLE, AROMATIC, SINGLE}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Molecule m;
    const Skeleton::Vertex centre = m.addVertex(Vec2d(0, 0));
    for (size_t k = 0; k < c.types.size(); k++)
      m.addBond(centre, m.addVertex(Vec2d(40 * std::cos(2.1 * k), 40 * std::sin(2.1 * k))),
                c.types[k]);
    m.addBond(Vec2d(200, 0), Vec2d(240, 0), DOUBLE);
    EXPECT_EQ(ConfigurationSearch::drawnFeatures(m), c.features);
  }
  // Wedges from two atoms are two.
  Molecule two;
  const Skeleton::Vertex a = two.addVertex(Vec2d(0, 0)), b = two.addVertex(Vec2d(40, 0));
  two.addBond(a, b, SINGLE);
  two.addBond(a, two.addVertex(Vec2d(-20, 30)), SINGLE_UP);
  two.addBond(b, two.addVertex(Vec2d(60, 30)), SINGLE_DOWN);
  EXPECT_EQ(ConfigurationSearch::drawnFeatures(two), 2);
}

TEST_F(ConfigurationSearchTest, ConfirmingPassKeepsThePlausibleReadingThatFoundMoreLines) {
  // A hexagon with the inner line of one double bond drawn in grey: a low binarisation level
  // loses it, a high one keeps it. Both readings are equally plausible to this scorer.
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(150, 110), 40, corners);
  Image grey;
  grey.copy(page);
  grey.fillWhite();
  // The first side, moved a fifth of the way to the centre and shortened at both ends.
  auto inner = [&corners](int k, double along) {
    const Vec2d &from = corners[k], &to = corners[1 - k];
    const double x = from.x + (to.x - from.x) * along, y = from.y + (to.y - from.y) * along;
    return Vec2d(x + (150 - x) * 0.2, y + (110 - y) * 0.2);
  };
  test::inkLine(grey, inner(0, 0.15), inner(1, 0.15), 1.5);
  for (int y = 0; y < page.getHeight(); y++)
    for (int x = 0; x < page.getWidth(); x++)
      if (grey.getByte(x, y) == kInk) page.getByte(x, y) = 150;
  RecognitionVariant loses, keeps;
  loses.config = keeps.config = 0;
  loses.overrideLevel = keeps.overrideLevel = true;
  loses.level = 100;
  keeps.level = 220;
  auto doubles = [](const Molecule &m) {
    int n = 0;
    for (const Skeleton::Edge &e : m.getEdges()) n += m.getBondType(e) == DOUBLE;
    return n;
  };
  struct Case {
    std::vector<RecognitionVariant> order;
    int passes, winner, doubleBonds;
  } cases[] = {{{loses, keeps}, 0, 0, 0}, {{loses, keeps}, 1, 1, 1}, {{keeps, loses}, 1, 0, 1}};
  for (const Case &c : cases) {
    ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 0.0; });
    search.setVariants(c.order);
    search.setConfirmationPasses(c.passes);
    search.setTimeBudget(100);
    Molecule molecule;
    ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
    EXPECT_EQ(search.outcomes().size(), static_cast<size_t>(c.passes + 1));
    EXPECT_EQ(search.winner(), c.winner);
    EXPECT_EQ(doubles(molecule), c.doubleBonds);
  }
}

TEST_F(ConfigurationSearchTest, ConfirmingVariantThatDoesNotRunEndsTheSearch) {
  // The variant after the first plausible reading is the confirming one; skipped (a variant for
  // grey pages on a page of two levels), it confirms nothing, and the search ends there rather
  // than waiting for a variant past the confirming ones, which never starts.
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(170, 120), 40, corners);
  RecognitionVariant plain, cleaned;
  plain.config = cleaned.config = 0;
  cleaned.cleanScan = true;
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 0.0; });
    search.setVariants({plain, cleaned, plain});
    search.setConfirmationPasses(1);
    search.setThreads(threads);
    Molecule molecule;
    ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
    EXPECT_EQ(search.outcomes().size(), 2u);
    EXPECT_EQ(search.winner(), 0);
  }
}

TEST_F(ConfigurationSearchTest, PlausibleReadingsThatDisagreeAreSettledByTheNextPasses) {
  // A hexagon with a methyl drawn in grey, which a low binarisation level loses: both readings
  // are plausible to this scorer and have no bond but single ones, so they tie on what they
  // found. Up to two more passes vote; the reading two passes make wins.
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(150, 110), 40, corners);
  test::greyLine(page, corners[0], Vec2d(corners[0].x, corners[0].y - 40), 1.5, 150);
  RecognitionVariant loses, keeps;
  loses.config = keeps.config = 0;
  loses.overrideLevel = keeps.overrideLevel = true;
  loses.level = 100;
  keeps.level = 220;
  struct Case {
    std::vector<RecognitionVariant> order;
    int tieBreak, passes, winner, atoms;
  } cases[] = {
      {{loses, keeps, keeps, keeps}, 0, 2, 0, 6},  // no vote: the first of equals
      {{loses, keeps, keeps, keeps}, 2, 3, 1, 7},  // the third pass sides with the second
      {{loses, keeps, loses, keeps}, 2, 3, 0, 6},  // ... or with the first
      {{loses, loses, keeps, keeps}, 2, 2, 0, 6},  // agreed at once: no more passes
      {{loses, keeps}, 2, 2, 0, 6},                // nothing left to vote
  };
  for (const Case &c : cases) {
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << ", threads " << threads);
      ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 0.0; });
      search.setVariants(c.order);
      search.setConfirmationPasses(1);
      search.setTieBreakPasses(c.tieBreak);
      search.setThreads(threads);
      search.setTimeBudget(100);
      Molecule molecule;
      ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
      EXPECT_EQ(search.outcomes().size(), static_cast<size_t>(c.passes));
      EXPECT_EQ(search.winner(), c.winner);
      EXPECT_EQ(ReadingOverlay::atomPositions(molecule).size(), static_cast<size_t>(c.atoms));
    }
  }
}

TEST_F(ConfigurationSearchTest, CleanedVariantsRunOnGreyPagesOnly) {
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(170, 120), 40, corners);
  RecognitionVariant cleaned;
  cleaned.config = 0;
  cleaned.cleanScan = true;
  cleaned.scale = 2.0;
  RecognitionVariant plain;
  plain.config = 0;
  EXPECT_EQ(cleaned.name(), "config 0, cleaned, x2");

  // Two levels: the cleaned variant is skipped, its place in the outcomes kept, and the pass
  // after it runs whatever the budget, as the first pass always does.
  ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 1.0; });
  search.setVariants({cleaned, plain});
  Molecule molecule;
  ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
  ASSERT_EQ(search.outcomes().size(), 2u);
  EXPECT_FALSE(search.outcomes()[0].recognised);
  EXPECT_TRUE(search.outcomes()[1].recognised);
  EXPECT_EQ(search.winner(), 1);

  // The same drawing in grey ink with pepper specks: the cleaned variant reads it, placed back
  // on the page.
  for (int i = 0; i < page.getWidth() * page.getHeight(); i++)
    if (page[i] == kInk) page[i] = 100;
  for (int i = 7; i < page.getWidth() * page.getHeight(); i += 997) page[i] = 0;
  search.setVariants({cleaned});
  ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
  ASSERT_EQ(search.winner(), 0);
  expectAtomsAt(molecule, corners);

  // Its gaps cut open from a darker level: nothing to cut in lines alone, the same reading.
  RecognitionVariant cut = cleaned;
  cut.gapSeedLevel = 130;
  EXPECT_EQ(cut.name(), "config 0, cleaned, gaps cut at 130, x2");
  search.setVariants({cut});
  ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
  ASSERT_EQ(search.winner(), 0);
  expectAtomsAt(molecule, corners);
}

TEST_F(ConfigurationSearchTest, StrayStrokesCostABoundedShareOfTheScore) {
  // A ring and, apart from it but near enough to be gathered into its drawing, short strokes a
  // scan's salt could leave: the reading keeps none of them, and they cost the pass one each up
  // to four, not what as many fragments would cost a reading that kept them (three each).
  struct Case {
    int strokes;
    double score;
  };
  for (const Case &c : {Case{3, 3.0}, Case{6, 4.0}}) {
    Image page;
    std::vector<Vec2d> corners;
    test::hexagonPage(page, 360, 260, Vec2d(150, 130), 40, corners);
    for (int k = 0; k < c.strokes; k++)
      test::inkLine(page, Vec2d(200 + 12 * (k % 2), 95 + 14 * k),
                    Vec2d(210 + 12 * (k % 2), 95 + 14 * k), 1.5);
    RecognitionVariant enlarged;
    enlarged.config = 0;
    enlarged.scale = 2.0;
    ConfigurationSearch search(getRecognizer(),
                               [](const Molecule &m) { return assessReading(m).score; });
    search.setVariants({enlarged});
    Molecule molecule;
    ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
    EXPECT_EQ(ReadingOverlay::atomPositions(molecule).size(), 6u) << c.strokes;
    EXPECT_DOUBLE_EQ(search.outcomes()[0].score, c.score) << c.strokes;
  }
}

TEST_F(ConfigurationSearchTest, PaleStrokeVariantsPutBackTheSmearOfAHashedWedge) {
  // A ring in grey ink and, from its top corner upwards, the pale smear a blurred scan leaves of
  // a hashed wedge: at the level of configuration 3 it is paper.
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(150, 130), 40, corners);
  for (int i = 0; i < page.getWidth() * page.getHeight(); i++)
    if (page[i] == kInk) page[i] = 100;
  const Vec2d top = corners[0];
  for (int y = 50; y <= static_cast<int>(top.y) - 2; y++) {
    const double half = 0.5 + 5.0 * (top.y - y) / (top.y - 50);
    for (int x = static_cast<int>(top.x - half); x <= static_cast<int>(top.x + half); x++)
      page.getByte(x, y) = 185;
  }
  RecognitionVariant plain;
  plain.config = 3;
  RecognitionVariant pale = plain;
  pale.paleLevel = 220;
  EXPECT_EQ(pale.name(), "config 3, pale strokes at 220");
  struct Case {
    RecognitionVariant variant;
    size_t atoms;
    int hashed;
  };
  const Case cases[] = {{plain, 6, 0}, {pale, 7, 1}};
  for (const Case &c : cases) {
    ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 1.0; });
    search.setVariants({c.variant});
    Molecule molecule;
    ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
    EXPECT_EQ(ReadingOverlay::atomPositions(molecule).size(), c.atoms) << c.variant.name();
    int hashed = 0;
    for (const Skeleton::Edge &e : molecule.getEdges())
      hashed += molecule.getBondType(e) == SINGLE_DOWN ? 1 : 0;
    EXPECT_EQ(hashed, c.hashed) << c.variant.name();
  }
}

TEST_F(ConfigurationSearchTest, VariantsDoNotEnlargeLargePages) {
  // 2100 x 2000 pixels: twice the size would be 16.8 million pixels, 1.5 times 9.45 million.
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 2100, 2000, Vec2d(1000, 1000), 40, corners);
  RecognitionVariant enlarged, plain, shrunk;
  enlarged.config = plain.config = shrunk.config = 0;
  enlarged.scale = 2.0;
  shrunk.scale = 0.5;
  ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 1.0; });
  search.setVariants({plain, enlarged, shrunk});
  search.setTimeBudget(60);
  Molecule molecule;
  ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
  ASSERT_EQ(search.outcomes().size(), 3u);
  EXPECT_TRUE(search.outcomes()[0].recognised);
  EXPECT_FALSE(search.outcomes()[1].recognised);
  EXPECT_EQ(search.outcomes()[1].error, "skipped: the page is too large to enlarge");
  EXPECT_TRUE(search.outcomes()[2].recognised);
  expectAtomsAt(molecule, corners);
}

TEST_F(ConfigurationSearchTest, ReadingOfAPartOfThePageInkIsNotPlausible) {
  // A hexagon drawn in grey 125 and a short black bond apart from it: at level 120 only the bond
  // is ink, and its one-bond reading, plausible by the scorer, holds a fifth of the page's ink.
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(190, 120), 40, corners);
  for (int i = 0; i < page.getWidth() * page.getHeight(); i++)
    if (page[i] == kInk) page[i] = 125;
  test::inkLine(page, Vec2d(20, 200), Vec2d(80, 200), 1.5);
  RecognitionVariant dark, light;
  dark.config = light.config = 0;
  dark.overrideLevel = light.overrideLevel = true;
  dark.level = 120;
  light.level = 200;
  ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 0.0; });
  search.setVariants({dark, light});
  search.setGoal(0);
  search.setConfirmationPasses(1);
  search.setTimeBudget(60);
  Molecule molecule;
  ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
  ASSERT_EQ(search.outcomes().size(), 2u);
  EXPECT_GT(search.outcomes()[0].score, 1);
  EXPECT_EQ(search.outcomes()[1].score, 0);
  EXPECT_EQ(search.winner(), 1);
}

TEST(ConfigurationSearchConsensus, TheReadingMostPassesMadeWinsAmongTheBestScored) {
  struct Reading {
    double score;
    std::uint64_t key;  // 0: not recognised
  };
  struct Case {
    const char *name;
    std::vector<Reading> readings;
    int winner;  // the best-scored
    int expected;
  };
  const std::vector<Case> cases = {
      {"two passes agree within the margin", {{1.5, 7}, {1.6, 9}, {1.9, 9}}, 0, 1},
      {"the best-scored of the agreeing readings", {{1.0, 7}, {1.4, 9}, {1.2, 9}}, 0, 2},
      {"agreement past the margin does not count", {{1.0, 7}, {1.6, 9}, {1.7, 9}}, 0, 0},
      {"as many passes made the winner's reading", {{1.0, 7}, {1.2, 9}, {1.1, 7}, {1.3, 9}}, 0, 0},
      {"a reading made once stays with the winner", {{1.0, 7}, {1.1, 9}, {1.2, 5}}, 0, 0},
      {"unrecognised passes do not vote", {{1.0, 7}, {1.1, 0}, {1.2, 0}}, 0, 0},
      {"equal groups: the better-scored one",
       {{2.0, 7}, {2.1, 5}, {2.2, 9}, {2.3, 9}, {2.1, 5}},
       0,
       1},
      {"equal groups and scores: the earlier one",
       {{2.0, 7}, {2.2, 9}, {2.2, 5}, {2.2, 9}, {2.2, 5}},
       0,
       1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<VariantOutcome> outcomes;
    for (const Reading &r : k.readings) {
      VariantOutcome o;
      o.recognised = r.key != 0;
      o.score = r.score;
      o.key = r.key;
      outcomes.push_back(o);
    }
    EXPECT_EQ(ConfigurationSearch::consensus(outcomes, k.winner), k.expected);
  }
}
