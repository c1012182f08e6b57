// The picture of a reading through the C interface: the atoms it draws lie on the page where
// the drawing has them, and where the molfile puts them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/png_loader.h"
#include "io/scanner.h"
#include "molecule/reading_overlay.h"
#include "support/drawn_page.h"
#include "support/rgb_png.h"
#include "support/session_fixture.h"
#include "varlo_c.h"

using namespace varlo;

namespace {

std::string fixture(const std::string &name) {
  return std::string(VARLO_TEST_DATA_DIR) + "/recognition/" + name;
}

std::string tempPath(const std::string &name) {
  return ::testing::TempDir() + "varlo_overlay_" + std::to_string(getpid()) + "_" + name;
}

std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The centres of the 8-connected areas of `colour`.
std::vector<Vec2d> blobsOf(const test::RgbPicture &picture, Rgb colour) {
  std::vector<char> seen(static_cast<size_t>(picture.width) * picture.height, 0);
  std::vector<Vec2d> centres;
  for (int y0 = 0; y0 < picture.height; y0++)
    for (int x0 = 0; x0 < picture.width; x0++) {
      if (seen[x0 + y0 * picture.width] || !picture.is(x0, y0, colour.r, colour.g, colour.b))
        continue;
      std::vector<std::pair<int, int>> stack{{x0, y0}};
      seen[x0 + y0 * picture.width] = 1;
      double sx = 0, sy = 0;
      int count = 0;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        sx += x;
        sy += y;
        count++;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height) continue;
            if (seen[nx + ny * picture.width] || !picture.is(nx, ny, colour.r, colour.g, colour.b))
              continue;
            seen[nx + ny * picture.width] = 1;
            stack.emplace_back(nx, ny);
          }
      }
      centres.emplace_back(sx / count, sy / count);
    }
  return centres;
}

// The atom coordinates of the session's molfile, and which of them are plain carbons.
std::vector<Vec2d> molfileAtoms(std::vector<bool> &carbon) {
  char *text = nullptr;
  int length = 0;
  EXPECT_EQ(varloSaveMolToBuffer(&text, &length), 1) << varloGetLastError();
  std::istringstream in(text == nullptr ? "" : text);
  varloFreeMolBuffer(text);
  std::vector<Vec2d> atoms;
  bool inAtoms = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "M  V30 BEGIN ATOM" || line == "M  V30 END ATOM") {
      inAtoms = line == "M  V30 BEGIN ATOM";
    } else if (inAtoms) {
      std::istringstream words(line.substr(7));
      std::string number, symbol;
      Vec2d p;
      words >> number >> symbol >> p.x >> p.y;
      atoms.push_back(p);
      carbon.push_back(symbol == "C");
    }
  }
  return atoms;
}

Vec2d centroid(const std::vector<Vec2d> &points) {
  Vec2d c;
  for (const Vec2d &p : points) c.add(p);
  return c.scale(1.0 / points.size());
}

double rmsRadius(const std::vector<Vec2d> &points) {
  const Vec2d c = centroid(points);
  double sum = 0;
  for (const Vec2d &p : points) sum += (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y);
  return std::sqrt(sum / points.size());
}

double nearest(const std::vector<Vec2d> &points, const Vec2d &p) {
  double best = 1e300;
  for (const Vec2d &q : points) best = std::min(best, Vec2d::distance(p, q));
  return best;
}

// The molfile's atoms mapped onto the page by the one scale and shift (y flipped, no turn)
// that lays them over `onPage` best.
std::vector<Vec2d> molfileOnPage(const std::vector<Vec2d> &molfile,
                                 const std::vector<Vec2d> &onPage, double &scale) {
  std::vector<Vec2d> flipped;
  for (const Vec2d &p : molfile) flipped.emplace_back(p.x, -p.y);
  scale = rmsRadius(onPage) / rmsRadius(flipped);
  const Vec2d from = centroid(flipped), to = centroid(onPage);
  std::vector<Vec2d> mapped;
  for (const Vec2d &p : flipped)
    mapped.emplace_back(to.x + scale * (p.x - from.x), to.y + scale * (p.y - from.y));
  return mapped;
}

// Recognises the loaded page with the search for the best reading and checks its overlay: a
// colour picture of the page's size whose atom dots are exactly the molfile's atoms, the plain
// carbons on the drawing's lines and the others near its letters. Returns the dots.
std::vector<Vec2d> checkOverlay(const Image &page, const std::string &name) {
  EXPECT_EQ(varloRecognizeBest(), 1) << varloGetLastError();
  const std::string path = tempPath(name + ".png");
  EXPECT_EQ(varloSaveOverlayToFile(path.c_str()), 1) << varloGetLastError();
  test::RgbPicture picture;
  int layout = -1;
  EXPECT_TRUE(test::decodeRgbPng(fileBytes(path), picture, &layout));
  std::remove(path.c_str());
  EXPECT_EQ(layout, PNG_FORMAT_RGB);
  EXPECT_EQ(picture.width, page.getWidth());
  EXPECT_EQ(picture.height, page.getHeight());

  const std::vector<Vec2d> dots = blobsOf(picture, ReadingOverlay::kAtom);
  std::vector<bool> carbon;
  const std::vector<Vec2d> atoms = molfileAtoms(carbon);
  EXPECT_GE(atoms.size(), 2u);
  EXPECT_EQ(dots.size(), atoms.size());
  if (dots.size() != atoms.size() || atoms.size() < 2) return dots;

  std::vector<Vec2d> ink;
  for (int y = 0; y < page.getHeight(); y++)
    for (int x = 0; x < page.getWidth(); x++)
      if (page.getByte(x, y) < 128) ink.emplace_back(x, y);
  double bond = 0;
  const std::vector<Vec2d> mapped = molfileOnPage(atoms, dots, bond);
  for (size_t i = 0; i < mapped.size(); i++) {
    EXPECT_LT(nearest(dots, mapped[i]), 1.5) << name << ": atom " << i + 1 << " has no dot";
    // A carbon is a corner of the line work; a label's middle may be a letter's hole.
    EXPECT_LT(nearest(ink, mapped[i]), carbon[i] ? 2.5 : bond / 4)
        << name << ": atom " << i + 1 << " is drawn off the drawing";
  }
  return dots;
}

class OverlayApi : public SessionTest {};

}  // namespace

TEST_F(OverlayApi, AtomsLieOnTheDrawingWhereTheMolfilePutsThem) {
  // Labels (the molfile puts those atoms in the middle of theirs), and a drawing that the
  // search reads best at another scale than the page's.
  for (const char *name : {"phenol", "phenylalanine", "bromochlorobenzene_small"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(varloLoadPngImageFromFile(fixture(std::string(name) + ".png").c_str()), 1);
    FileScanner scanner(fixture(std::string(name) + ".png"));
    Image page;
    PngLoader(scanner).loadImage(page);
    checkOverlay(page, name);
  }
}

TEST_F(OverlayApi, HexagonCornersAreWhereTheyWereDrawn) {
  // Away from the page's corner, with a speck nearer to it: the drawing is cut out of the page.
  Image page;
  std::vector<Vec2d> corners;
  test::hexagonPage(page, 320, 240, Vec2d(200, 140), 40, corners);
  ASSERT_EQ(varloLoadGreyscaleRawImage(page.pixels(), page.getWidth(), page.getHeight()), 1);
  const std::vector<Vec2d> dots = checkOverlay(page, "hexagon");
  ASSERT_EQ(dots.size(), 6u);
  for (const Vec2d &corner : corners) EXPECT_LT(nearest(dots, corner), 2.0);
}

TEST_F(OverlayApi, EachStructureOfAPageIsDrawnInItsBox) {
  ASSERT_EQ(varloLoadImageFromFile(
                (std::string(VARLO_TEST_DATA_DIR) + "/pages/three_drawings.png").c_str(), 0),
            1);
  ASSERT_EQ(varloRecognizeAll(), 1) << varloGetLastError();
  int count = 0;
  ASSERT_EQ(varloGetStructureCount(&count), 1);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(i);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(varloSelectStructure(i), 1);
    ASSERT_EQ(varloGetStructureBox(&x, &y, &width, &height), 1);
    const std::string path = tempPath("structure.png");
    ASSERT_EQ(varloSaveOverlayToFile(path.c_str()), 1) << varloGetLastError();
    test::RgbPicture picture;
    ASSERT_TRUE(test::decodeRgbPng(fileBytes(path), picture, nullptr));
    std::remove(path.c_str());
    const std::vector<Vec2d> dots = blobsOf(picture, ReadingOverlay::kAtom);
    ASSERT_GE(dots.size(), 6u);
    for (const Vec2d &dot : dots) {
      EXPECT_GE(dot.x, x - 3);
      EXPECT_LE(dot.x, x + width + 3);
      EXPECT_GE(dot.y, y - 3);
      EXPECT_LE(dot.y, y + height + 3);
    }
  }
}

TEST_F(OverlayApi, NeedsAResultAndAWritablePath) {
  const std::string path = tempPath("refused.png");
  EXPECT_EQ(varloSaveOverlayToFile(path.c_str()), 0);
  EXPECT_STREQ(varloGetLastError(), "LogicException: No recognition result");
  ASSERT_EQ(varloLoadPngImageFromFile(fixture("phenol.png").c_str()), 1);
  ASSERT_EQ(varloRecognize(), 1) << varloGetLastError();
  EXPECT_EQ(varloSaveOverlayToFile(nullptr), 0);
  EXPECT_EQ(varloSaveOverlayToFile("/nonexistent-folder/overlay.png"), 0);
  EXPECT_NE(std::string(varloGetLastError()).find("overlay.png"), std::string::npos)
      << varloGetLastError();
}
