#include "image/binarizer.h"

#include <gtest/gtest.h>

using namespace varlo;

TEST(Binarizer, FixedLevelsAndTheirLimits) {
  Image image(3, 1);
  image[0] = 127;
  image[1] = 128;
  image[2] = 254;
  Binarizer at128(image, 128);
  at128.apply();
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(image[1], 255);
  EXPECT_EQ(Binarizer(image, 300).threshold(), 255);
  Image grey(2, 1);
  grey[0] = 254;
  grey[1] = 255;
  Binarizer(grey, 300).apply();
  EXPECT_EQ(grey[0], 0);
  EXPECT_EQ(grey[1], 255);
  Image zero(1, 1);
  zero[0] = 0;
  Binarizer(zero, 0).apply();
  EXPECT_EQ(zero[0], 255);
}

TEST(Binarizer, AutomaticThresholdRanksTheHistogram) {
  Image page(4, 4);
  page[0] = 0;
  page[5] = 0;
  EXPECT_EQ(Binarizer(page, -1).threshold(), 129);  // only 0 and 255 occur
  Image white(4, 4);
  EXPECT_EQ(Binarizer(white, -1).threshold(), 128);  // 255 empty bins come first
  // Three levels of distinct counts: rank 128 is still an empty bin of grey order.
  Image three(8, 1);
  for (int i = 0; i < 8; i++) three[i] = i < 2 ? 10 : i < 5 ? 20 : 255;
  EXPECT_EQ(Binarizer(three, -1).threshold(), 130);
}
