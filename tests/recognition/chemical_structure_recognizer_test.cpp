#include "recognition/chemical_structure_recognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "core/log.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "image/image.h"
#include "molecule/molecule.h"
#include "support/session_fixture.h"

using namespace varlo;

namespace {

std::vector<std::string> gLines;

void collect(const char *line) { gLines.push_back(line); }

// The message of a log line, without its time stamp and duration.
std::string message(const std::string &line) {
  size_t start = line.find("]   ") + 4;
  size_t end = line.find(" (", start);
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
    gLines.clear();
    getLog().setPrinter(&collect);
  }
};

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
  EXPECT_EQ(messages(), (std::vector<std::string>{"Let the recognition begin", "Image processing",
                                                  "Super segmentation", "Image is empty"}));
}

TEST_F(Recognizer, RunEndsWithTheConfigurationAndTheWholeDuration) {
  Image page(60, 60);
  drawBox(page, 10, 10, 30, 3);
  getSettings().initConfig(2);
  Molecule molecule;
  getRecognizer().image2mol(page, molecule);
  ASSERT_GE(gLines.size(), 2u);
  EXPECT_EQ(message(gLines[gLines.size() - 2]), "Compound recognized with #3 config");
  EXPECT_EQ(message(gLines.back()), "Recognition finished");
  EXPECT_NE(gLines.back().find(" ("), std::string::npos);
  std::vector<std::string> got = messages();
  EXPECT_EQ(got[3], "Normal segmentation");
  EXPECT_EQ(got[4], "Symbols/Graphics elements separation");
}

TEST_F(Recognizer, OnlyTheLargestBlobIsKept) {
  Image page(200, 100);
  drawBox(page, 5, 5, 10, 10);    // 100 pixels of box
  drawBox(page, 100, 10, 60, 4);  // 240 pixels of box
  Molecule molecule;
  getRecognizer().image2mol(page, molecule);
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
    EXPECT_STREQ(e.what(),
                 "NoResultException: caused by: FileNotFoundException: output/real_img.png");
  }
}

TEST_F(Recognizer, RecognizingWithoutAnImageFails) {
  Molecule molecule;
  ChemicalStructureRecognizer recognizer;
  try {
    recognizer.recognize(molecule);
    FAIL();
  } catch (const NoResultException &e) {
    EXPECT_STREQ(e.what(), "NoResultException: caused by: LogicException: Invalid image");
  }
}
