/*
 * Checks the in-place image filter against a slow reference and against values worked out by hand.
 * The main test gives both the same pseudo-random image, so the reference must take its copy
 * before apply() overwrites the pixels. A Convolver needs an image with storage, then one init
 * call, then apply(); a different kernel can be chosen only after deInit().
 */
#include "image/convolver.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/exception.h"

using namespace varlo;

namespace {

void fill(Image &image, unsigned char value) {
  for (int i = 0; i < image.getWidth() * image.getHeight(); i++) image[i] = value;
}

// The filter pixel by pixel in raster order, each sum taken in doubles over the image as it
// stands, already filtered pixels included.
void referenceConvolution(Image &image, const int *kernel, int size, double scale) {
  // Only pixels with a full window are written, so a border of size / 2 pixels keeps its values.
  // In a 5 x 5 image the Gauss kernel reaches just the pixel (2, 2).
  const int half = size / 2, w = image.getWidth(), h = image.getHeight();
  for (int y = half; y < h - half; y++)
    for (int x = half; x < w - half; x++) {
      double sum = 0;
      for (int k = 0; k < size; k++)
        for (int j = 0; j < size; j++)
          sum += image.getByte(x - half + j, y - half + k) * kernel[k * size + j];
      // The volatile store forces the product to double precision. Excess precision kept in a
      // register could put it on the other side of a whole number, and the cast, which cuts the
      // fraction, would then differ by one grey level.
      volatile double value = sum * scale;
      const double v = value;
      image.getByte(x, y) = v < 0 ? 0 : v > 255 ? 255 : static_cast<unsigned char>(v);
    }
}

}  // namespace

TEST(Convolver, MatchesTheFilterAppliedPixelByPixel) {
  const int gauss[25] = {1, 4, 7, 4, 1, 4, 16, 26, 16, 4, 7, 26, 41, 26, 7, 4, 16, 26, 16, 4,
                         1, 4, 7, 4, 1};
  const int sharp[9] = {-1, -1, -1, -1, 11, -1, -1, -1, -1};
  const int sobelX[9] = {1, 0, -1, 2, 0, -2, 1, 0, -1};
  const int sobelY[9] = {1, 2, 1, 0, 0, 0, -1, -2, -1};
  struct Kernel {
    const char *name;
    void (Convolver::*init)();
    const int *values;
    int size;
    double scale;
  };
  // The first two scales are 1 over the sum of the weights, 273 and 11 - 8 = 3, so flat areas keep
  // their grey. The Sobel weights sum to 0 and turn flat areas black.
  const Kernel kernels[] = {{"gauss", &Convolver::initGauss, gauss, 5, 1.0 / 273},
                            {"sharp", &Convolver::initSharp, sharp, 3, 1.0 / 3},
                            {"sobel x", &Convolver::initSobelX, sobelX, 3, 1.0},
                            {"sobel y", &Convolver::initSobelY, sobelY, 3, 1.0}};
  unsigned state = 11;
  for (const Kernel &kernel : kernels)
    for (const auto &size : {std::pair<int, int>{5, 5}, {6, 17}, {31, 9}, {40, 30}}) {
      Image image(size.first, size.second), expected;
      // The larger page is mostly paper with sparse dots, so that runs of all-paper windows
      // start and end beside ink, at the row's ends and after filtered pixels.
      const unsigned paperShare = size.first == 40 ? 30 : 0;
      for (int i = 0; i < size.first * size.second; i++) {
        // The state runs on from case to case, so the pixels differ between cases but repeat on
        // each run.
        state = state * 1103515245u + 12345u;
        // Paper, ink and grey, so that sums land below 0, above 255 and in between.
        const unsigned r = state >> 16;
        const unsigned kind = r % (3 + paperShare);
        image[i] = static_cast<unsigned char>(kind == 1 ? 0 : kind == 2 ? r % 256 : 255);
      }
      expected.copy(image);
      referenceConvolution(expected, kernel.values, kernel.size, kernel.scale);
      Convolver c(image);
      (c.*kernel.init)();
      c.apply();
      for (int i = 0; i < size.first * size.second; i++)
        ASSERT_EQ(image[i], expected[i]) << kernel.name << " " << size.first << " x " << size.second
                                         << " at " << i;
    }
}

// For 200 the Gauss sum is 273 * 200 = 54600. A scaled result just under 200 would be cut to 199,
// so the exact comparison guards the rounding too.
TEST(Convolver, UniformImagesKeepTheirValue) {
  for (unsigned char value : {200, 255, 0}) {
    Image gauss(9, 9), sharp(9, 9);
    fill(gauss, value);
    fill(sharp, value);
    Convolver g(gauss);
    g.initGauss();
    g.apply();
    Convolver s(sharp);
    s.initSharp();
    s.apply();
    for (int i = 0; i < 81; i++) {
      EXPECT_EQ(gauss[i], value);
      EXPECT_EQ(sharp[i], value);
    }
  }
}

TEST(Convolver, SharpeningReadsAlreadyFilteredNeighbours) {
  Image image(7, 7);
  fill(image, 100);
  image.getByte(3, 3) = 130;
  Convolver c(image);
  c.initSharp();
  c.apply();
  // (2, 2) has the 130 as a neighbour: (1100 - 830) / 3 = 90. (3, 2) reads that 90 as well: (1100
  // - 820) / 3 = 93.3, cut to 93. At (4, 3) the new 220 on the left counts: (1100 - 907) / 3 =
  // 64.3.
  EXPECT_EQ(image.getByte(2, 2), 90);
  EXPECT_EQ(image.getByte(3, 2), 93);
  EXPECT_EQ(image.getByte(2, 3), 94);
  EXPECT_EQ(image.getByte(3, 3), 220);
  EXPECT_EQ(image.getByte(4, 3), 64);  // 90 if only unfiltered values were read
  // Row 1 is filtered and still stays 100: its windows end at row 2 and are read before anything
  // there has changed.
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(image.getByte(i, 0), 100);
    EXPECT_EQ(image.getByte(i, 1), 100);
    EXPECT_EQ(image.getByte(i, 6), 100);
    EXPECT_EQ(image.getByte(0, i), 100);
    EXPECT_EQ(image.getByte(6, i), 100);
  }
}

// A 5 x 5 window fits nowhere in 4 x 4 pixels, so apply() has to return without writing or
// throwing.
TEST(Convolver, ImageWithoutAFullNeighbourhoodIsUnchanged) {
  Image image(4, 4);
  for (int i = 0; i < 16; i++) image[i] = static_cast<unsigned char>(i * 10);
  Convolver c(image);
  c.initGauss();
  c.apply();
  for (int i = 0; i < 16; i++) EXPECT_EQ(image[i], i * 10);
}

TEST(Convolver, LifecycleErrors) {
  Image empty;
  try {
    Convolver c(empty);
    FAIL();
  } catch (const LogicException &e) {
    EXPECT_STREQ(e.what(), "LogicException: Invalid image");
  }
  Image image(5, 5);
  Convolver c(image);
  EXPECT_THROW(c.apply(), LogicException);
  EXPECT_THROW(c.deInit(), LogicException);
  c.initSobelX();
  EXPECT_TRUE(c.isInit());
  EXPECT_THROW(c.initGauss(), LogicException);
  c.deInit();
  EXPECT_FALSE(c.isInit());
  c.initSobelY();
  c.apply();
}
