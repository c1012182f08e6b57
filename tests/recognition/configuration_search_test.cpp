#include "recognition/configuration_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/session_manager.h"
#include "molecule/molecule.h"
#include "molecule/reading_overlay.h"
#include "recognition/chemical_structure_recognizer.h"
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

TEST_F(ConfigurationSearchTest, ReadingAtAnotherScaleIsPlacedBackOnThePage) {
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 300, 220, Vec2d(170, 120), 40, corners);
  for (double scale : {1.0, 2.0, 1.5, 0.75}) {
    SCOPED_TRACE(scale);
    RecognitionVariant variant;
    variant.config = 0;
    variant.scale = scale;
    ConfigurationSearch search(getRecognizer(), [](const Molecule &) { return 0.0; });
    search.setVariants({variant});
    Molecule molecule;
    ASSERT_TRUE(search.run(page, molecule)) << search.lastError();
    expectAtomsAt(molecule, corners);
    EXPECT_NEAR(ReadingOverlay::bondLength(molecule), 40, 3);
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
}
