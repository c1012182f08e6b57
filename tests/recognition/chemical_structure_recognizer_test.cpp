/*
 * Runs whole recognitions on small drawn pages and a stored picture, then judges them by the log
 * lines they leave, the settings they change and the text of the exceptions they throw. The
 * fixture points the log at a function that appends each line to one global list, and two helpers
 * reduce that list to bare messages that can be compared. Because the list is global, it is
 * emptied before each test, and again within a test that examines the log of a second run. The
 * session's recognizer keeps its state between calls, which some tests rely on and then undo.
 */
#include "recognition/chemical_structure_recognizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/log.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "image/image.h"
#include "image/image_utils.h"
#include "molecule/molecule.h"
#include "recognition/configuration_search.h"
#include "support/session_fixture.h"

using namespace varlo;

namespace {

// The printer takes nothing but the text of a line, so what it receives has to be gathered in a
// global.
std::vector<std::string> gLines;

// Storing the line as a std::string copies its characters, so the pointer need not stay valid
// after the call.
void collect(const char *line) { gLines.push_back(line); }

// The message of a log line, without its time stamp and duration.
std::string message(const std::string &line) {
  // Skips the bracket and the three spaces that close the stamp. In "[t]   Thinning (d)" the
  // bracket is at 2, so the message starts at 6, the " (" is found at 14 and "Thinning" is
  // returned. A message that itself contains " (" is cut there.
  size_t start = line.find("]   ") + 4;
  size_t end = line.find(" (", start);
  // A line without a duration runs to its end, less the last character, which is taken to be the
  // line break.
  if (end == std::string::npos) end = line.size() - 1;
  return line.substr(start, end - start);
}

std::vector<std::string> messages() {
  std::vector<std::string> out;
  for (const std::string &line : gLines) out.push_back(message(line));
  return out;
}

class Recognizer : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // Emptied after the base set-up, so neither an earlier test nor the set-up itself adds to the
    // counts.
    gLines.clear();
    getLog().setPrinter(&collect);
  }
};

// Inks columns x0 to x0 + w - 1 and rows y0 to y0 + h - 1. Nothing is clipped, so the box must lie
// within the image.
void drawBox(Image &image, int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++) image.getByte(x, y) = 0;
}

}  // namespace

TEST_F(Recognizer, AllWhitePageIsAnEmptySuccess) {
  Image page(50, 40);
  Molecule molecule;
  molecule.addVertex(Vec2d(1, 1));  // left over from an earlier run
  ChemicalStructureRecognizer &recognizer = getRecognizer();
  recognizer.image2mol(page, molecule);
  EXPECT_EQ(molecule.getVerticesCount(), 0);
  // The whole list is compared: an empty page ends the run right after segmentation, with neither
  // a configuration line nor "Recognition finished".
  EXPECT_EQ(messages(), (std::vector<std::string>{"Let the recognition begin", "Image processing",
                                                  "Super segmentation", "Image is empty"}));
}

TEST_F(Recognizer, RunEndsWithTheConfigurationAndTheWholeDuration) {
  Image page(60, 60);
  drawBox(page, 10, 10, 30, 3);
  getSettings().initConfig(2);
  Molecule molecule;
  getRecognizer().image2mol(page, molecule);
  // Stops the test here on a short log, since size() - 2 is unsigned and would wrap round.
  ASSERT_GE(gLines.size(), 2u);
  // The log counts configurations from 1 while initConfig counts from 0, so 2 is reported as #3.
  EXPECT_EQ(message(gLines[gLines.size() - 2]), "Compound recognized with #3 config");
  EXPECT_EQ(message(gLines.back()), "Recognition finished");
  // Looks at the raw line, because message() has already cut the duration off.
  EXPECT_NE(gLines.back().find(" ("), std::string::npos);
}

// The stage table, with the lines that depend on the drawing left out.
std::vector<std::string> stageLines() {
  std::vector<std::string> kept;
  // Searching backwards from position 0 can match only at the start, which makes it a prefix test.
  // "Symbols: " therefore drops the line listing symbols but keeps "Symbols/Graphics elements
  // separation".
  for (const std::string &m : messages())
    if (m.rfind("Symbols: ", 0) != 0 && m.rfind("Single-down bonds found", 0) != 0 &&
        m.rfind("Single-up bonds:", 0) != 0 && m != "Thinning")
      kept.push_back(m);
  return kept;
}

TEST_F(Recognizer, EveryStageLogsInTheOrderOfTheTable) {
  Image page;
  ImageUtils::loadImageFromFile(page, std::string(VARLO_TEST_DATA_DIR) + "/recognition/phenol.png");
  Molecule molecule;
  getRecognizer().image2mol(page, molecule);
  // Comparing whole vectors fixes the order and also catches a stage that is logged twice or not
  // at all.
  EXPECT_EQ(stageLines(),
            (std::vector<std::string>{
                "Let the recognition begin", "Image processing", "Super segmentation",
                "Normal segmentation", "Fetching single-down bonds",
                "Symbols/Graphics elements separation", "Selecting font", "Found 1 superatoms",
                "Extracting aromatic rings", "Found 0 rings", "Extracting molecular graph",
                "Fetching single-up bonds", "Label recognizing", "Fixing stereo bonds directions",
                "Compound recognized with #1 config", "Recognition finished"}));

  // Without letters the label stages are skipped and the rest still runs.
  gLines.clear();
  Image lines(80, 60);
  drawBox(lines, 10, 10, 50, 3);
  drawBox(lines, 10, 40, 50, 3);
  // This stroke covers rows 10 to 42, from the top of the first line to the bottom of the second,
  // and so joins the three into one shape. Apart, they could be taken for separate blobs.
  drawBox(lines, 10, 10, 3, 33);
  getRecognizer().image2mol(lines, molecule);
  const std::vector<std::string> got = stageLines();
  EXPECT_EQ(std::count(got.begin(), got.end(), "No symbols found in image"), 1);
  for (const char *skipped : {"Selecting font", "Label recognizing"})
    EXPECT_EQ(std::count(got.begin(), got.end(), skipped), 0) << skipped;
  for (const char *kept : {"Extracting aromatic rings", "Extracting molecular graph",
                           "Fetching single-up bonds", "Fixing stereo bonds directions"})
    EXPECT_EQ(std::count(got.begin(), got.end(), kept), 1) << kept;
}

TEST_F(Recognizer, OnlyTheLargestBlobIsKept) {
  Image page(200, 100);
  drawBox(page, 5, 5, 10, 10);    // 100 pixels of box
  drawBox(page, 100, 10, 60, 4);  // 240 pixels of box
  Molecule molecule;
  getRecognizer().image2mol(page, molecule);
  // The size settings describe the blob that was kept. Both boxes together would span columns 5 to
  // 159, a width of 155, and rows 5 to 14, a height of 10.
  EXPECT_EQ(getSettings()["imgWidth"].intValue, 60);
  EXPECT_EQ(getSettings()["imgHeight"].intValue, 4);
}

TEST_F(Recognizer, StageFailureIsWrappedWithTheInnerText) {
  Image page(30, 30);
  drawBox(page, 5, 5, 10, 10);
  // Debug pictures go to the relative directory "output", which does not exist here.
  getSettings()["DebugSession"].boolValue = true;
  Molecule molecule;
  try {
    getRecognizer().image2mol(page, molecule);
    FAIL();
  } catch (const NoResultException &e) {
    // The outer exception repeats the full text of the inner one, type name included. The path
    // shows that real_img is the first picture the run tries to save.
    EXPECT_STREQ(e.what(),
                 "NoResultException: caused by: FileNotFoundException: output/real_img.png");
  }
}

TEST_F(Recognizer, AnAbandonedRunStopsAndAClearedFlagLetsItEnd) {
  Image page;
  ImageUtils::loadImageFromFile(page, std::string(VARLO_TEST_DATA_DIR) + "/recognition/phenol.png");
  Molecule molecule;
  std::atomic<bool> abandon(true);
  // The recognizer is handed the address of the flag, so clearing the variable later is enough to
  // let the next run through.
  getRecognizer().setAbandonFlag(&abandon);
  try {
    getRecognizer().image2mol(page, molecule);
    FAIL();
  } catch (const NoResultException &e) {
    EXPECT_STREQ(e.what(), "NoResultException: caused by: LogicException: Run abandoned: its "
                           "reading is no longer wanted");
  }
  abandon = false;
  getRecognizer().image2mol(page, molecule);
  EXPECT_GT(molecule.getVerticesCount(), 0);
  // Detaches the flag before this local goes out of scope, as the recognizer would otherwise keep
  // a dangling pointer.
  getRecognizer().setAbandonFlag(nullptr);
}

TEST_F(Recognizer, RecognizingWithoutAnImageFails) {
  Molecule molecule;
  // A fresh recognizer is used instead of the session's, so no image from an earlier run can be
  // present, and recognize() is called without the step that supplies one.
  ChemicalStructureRecognizer recognizer;
  try {
    recognizer.recognize(molecule);
    FAIL();
  } catch (const NoResultException &e) {
    EXPECT_STREQ(e.what(), "NoResultException: caused by: LogicException: Invalid image");
  }
}

// Carving is a variant's choice and the line repairs the search's: the search turns them on for
// its variants only and leaves the recognizer as it found it, so a later plain recognition runs
// the configuration unchanged.
TEST_F(Recognizer, SearchOptionsLastOnlyForTheSearch) {
  Image page;
  ImageUtils::loadImageFromFile(page, std::string(VARLO_TEST_DATA_DIR) + "/recognition/phenol.png");
  ChemicalStructureRecognizer &recognizer = getRecognizer();
  ConfigurationSearch search(recognizer, [](const Molecule &) { return 1.0; });
  RecognitionVariant plain, carving;
  plain.config = carving.config = 0;
  carving.carveLabels = true;
  EXPECT_EQ(carving.name(), "config 0, carved");
  search.setVariants({plain, carving});
  search.setTimeBudget(1000);
  Molecule molecule;
  ASSERT_TRUE(search.run(page, molecule));
  const std::vector<std::string> got = messages();
  // One of the two variants carves, giving one line, while the line repairs are on for both,
  // giving two.
  EXPECT_EQ(std::count_if(got.begin(), got.end(),
                          [](const std::string &m) { return m.rfind("Carved ", 0) == 0; }),
            1);
  EXPECT_EQ(std::count_if(got.begin(), got.end(),
                          [](const std::string &m) { return m.rfind("Joined ", 0) == 0; }),
            2);
  // The switches are checked directly here, and by their effect on the log in the plain run below.
  EXPECT_FALSE(recognizer.labelCarving());
  EXPECT_FALSE(recognizer.crossingBridging());
  EXPECT_FALSE(recognizer.graphRepairs());

  gLines.clear();
  recognizer.image2mol(page, molecule);
  const std::vector<std::string> plainRun = messages();
  EXPECT_EQ(std::count_if(plainRun.begin(), plainRun.end(),
                          [](const std::string &m) {
                            return m.rfind("Carved ", 0) == 0 || m.rfind("Joined ", 0) == 0;
                          }),
            0);
}
