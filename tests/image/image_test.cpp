/*
 * Pins down the contract of Image and of Rectangle on tiny examples that can be checked by hand.
 * An Image is either empty or owns width x height grey bytes, with 255 as paper, and the tests
 * follow it between these states through init, crop, copy and split. Several cases fix behaviour
 * at the edges that callers may rely on, such as what counts as an index out of range or how
 * corner coordinates become integers.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/exception.h"
#include "image/rectangle.h"

using namespace varlo;

TEST(Image, SizedImageIsWhite) {
  Image image(3, 2);
  EXPECT_TRUE(image.isInit());
  for (int i = 0; i < 6; i++) EXPECT_EQ(image[i], 255);
  EXPECT_EQ(image.density(), 0);
  EXPECT_TRUE(std::isnan(Image().density()));
}

TEST(Image, GetByteChecksTheLinearIndexOnly) {
  Image image(3, 2);
  image.getByte(0, 1) = 7;
  // With width 3, (3, 0) is index 3 + 0 x 3 = 3, the same as (0, 1). Likewise (-1, 1) and (2, 0)
  // are both index 2.
  EXPECT_EQ(image.getByte(3, 0), 7);
  EXPECT_EQ(&image.getByte(-1, 1), &image.getByte(2, 0));
  try {
    // Index 0 + 2 x 3 = 6 is the first one past the six pixels.
    image.getByte(0, 2);
    FAIL();
  } catch (const OutOfBoundsException &e) {
    EXPECT_STREQ(e.what(), "OutOfBoundsException: Image::getByte(0, 2)");
  }
  EXPECT_THROW(image.getByte(-1, 0), OutOfBoundsException);
}

TEST(Image, InitRefusesStorageAndAbsurdSizes) {
  Image image(2, 2);
  EXPECT_THROW(image.init(2, 2), LogicException);
  Image empty;
  EXPECT_THROW(empty.init(0, 5), LogicException);
  EXPECT_THROW(empty.init(-3, 5), LogicException);
  // The area of 10,000,000,000 pixels does not fit in a 32-bit int, so the check must not rely on
  // a product that has already overflowed.
  EXPECT_THROW(empty.init(100000, 100000), OutOfMemoryException);
  EXPECT_FALSE(empty.isInit());
  EXPECT_THROW(empty.fillWhite(), LogicException);
}

TEST(Image, CropKeepsTheBoxOfNonWhitePixels) {
  Image white(5, 5);
  // With no ink there is no box to keep, and the image ends up empty with width 0.
  white.crop();
  EXPECT_FALSE(white.isInit());
  EXPECT_EQ(white.getWidth(), 0);
  Image grey(10, 10);
  // A value of 254 already counts as ink: anything but 255 bounds the box.
  grey.getByte(4, 7) = 254;
  grey.crop();
  ASSERT_EQ(grey.getWidth(), 1);
  ASSERT_EQ(grey.getHeight(), 1);
  EXPECT_EQ(grey[0], 254);
  Image two(8, 8);
  two.getByte(2, 1) = 0;
  two.getByte(5, 6) = 0;
  two.crop();
  // Both end columns belong to the box: 5 - 2 + 1 = 4 wide and 6 - 1 + 1 = 6 high.
  EXPECT_EQ(two.getWidth(), 4);
  EXPECT_EQ(two.getHeight(), 6);
  EXPECT_EQ(two.getByte(0, 0), 0);
  EXPECT_EQ(two.getByte(3, 5), 0);
}

TEST(Image, InvertTwiceRestoresAndCopyFromItselfIsANoOp) {
  Image image(4, 1);
  image[0] = 0;
  image[1] = 100;
  image.invert();
  EXPECT_EQ(image[0], 255);
  EXPECT_EQ(image[1], 155);
  image.invert();
  EXPECT_EQ(image[1], 100);
  image.copy(image);
  EXPECT_EQ(image[1], 100);
  Image other;
  other.copy(image);
  EXPECT_EQ(other[1], 100);
  // emptyCopy replaces the old 100 with white.
  other.emptyCopy(image);
  EXPECT_EQ(other[1], 255);
}

TEST(Image, SplitVertAndUnimplementedExtract) {
  Image image(4, 2);
  image.getByte(1, 1) = 0;
  image.getByte(2, 0) = 0;
  Image left, right;
  // The cut column goes to the right half, so (2, 0) becomes (0, 0) there.
  image.splitVert(2, left, right);
  EXPECT_EQ(left.getWidth(), 2);
  EXPECT_EQ(right.getWidth(), 2);
  EXPECT_EQ(left.getByte(1, 1), 0);
  EXPECT_EQ(right.getByte(0, 0), 0);
  try {
    image.extract(0, 0, 1, 1, left);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Exception: Unimplemented method");
  }
}

TEST(Rectangle, DistanceBetweenBoxes) {
  struct Case {
    Rectangle a, b;
    double expected;
  };
  // Fields are x, y, width, height. In the third case the gaps are 13 - 10 = 3 and 14 - 10 = 4,
  // giving a distance of 5.
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 5, 5}, 0},    // touching edges
      {{0, 0, 10, 10}, {5, 5, 10, 10}, -1},  // overlapping
      {{0, 0, 10, 10}, {13, 14, 2, 2}, 5},   // corner to corner, lower box on the right
      {{13, 0, 2, 2}, {0, 6, 10, 10}, 5},    // corner to corner, lower box on the left
      {{0, 0, 10, 10}, {2, 15, 3, 3}, 5},    // vertical gap
  };
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(Rectangle::distance(c.a, c.b), c.expected);
}

TEST(Rectangle, PointsAreTruncated) {
  Rectangle r(Vec2d(1.7, 2.9), Vec2d(5.2, 8.99));
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.y, 2);
  // Corners are truncated before subtracting: 5 - 1 = 4, whereas 5.2 - 1.7 = 3.5 would have given
  // 3.
  EXPECT_EQ(r.width, 4);
  EXPECT_EQ(r.height, 6);
}
