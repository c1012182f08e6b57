#include "recognition/configuration_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "molecule/molecule.h"
#include "molecule/reading_overlay.h"
#include "recognition/chemical_structure_recognizer.h"
#include "support/drawn_page.h"
#include "support/session_fixture.h"

using namespace varlo;

class ConfigurationSearchTest : public SessionTest {};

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
    const std::vector<Vec2d> atoms = ReadingOverlay::atomPositions(molecule);
    ASSERT_EQ(atoms.size(), 6u);
    for (const Vec2d &corner : corners) {
      double best = 1e300;
      for (const Vec2d &a : atoms) best = std::min(best, Vec2d::distance(a, corner));
      EXPECT_LT(best, 2.0) << "corner " << corner.x << "," << corner.y;
    }
    EXPECT_NEAR(ReadingOverlay::bondLength(molecule), 40, 3);
    // The winner's settings stay in the session: the window that gathers the drawing (40
    // pixels of the page in configuration 0) follows the resampling, and labels are repaired.
    EXPECT_EQ(getSettings()[keys::kSuperSegWndSize].intValue, static_cast<int>(40 * scale));
    EXPECT_EQ(getSettings()[keys::kLabelRepairs].intValue, 1);
  }
}
