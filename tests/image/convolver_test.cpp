#include "image/convolver.h"

#include <gtest/gtest.h>

#include "core/exception.h"

using namespace varlo;

namespace {

void fill(Image &image, unsigned char value) {
  for (int i = 0; i < image.getWidth() * image.getHeight(); i++) image[i] = value;
}

}  // namespace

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
  EXPECT_EQ(image.getByte(2, 2), 90);
  EXPECT_EQ(image.getByte(3, 2), 93);
  EXPECT_EQ(image.getByte(2, 3), 94);
  EXPECT_EQ(image.getByte(3, 3), 220);
  EXPECT_EQ(image.getByte(4, 3), 64);  // 90 if only unfiltered values were read
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(image.getByte(i, 0), 100);
    EXPECT_EQ(image.getByte(i, 1), 100);
    EXPECT_EQ(image.getByte(i, 6), 100);
    EXPECT_EQ(image.getByte(0, i), 100);
    EXPECT_EQ(image.getByte(6, i), 100);
  }
}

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
