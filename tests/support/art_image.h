#ifndef VARLO_TESTS_SUPPORT_ART_IMAGE_H
#define VARLO_TESTS_SUPPORT_ART_IMAGE_H

#include <string>
#include <vector>

#include "image/image.h"
#include "segmentation/segment.h"

namespace varlo {
namespace test {

// Builds an image from rows of '#' (ink), '.' (paper) or a digit d (grey 10 * d + 5).
inline void fromArt(Image &image, const std::vector<std::string> &art) {
  image.clear();
  image.init(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
  for (int y = 0; y < image.getHeight(); y++)
    for (int x = 0; x < image.getWidth(); x++) {
      const char c = art[static_cast<size_t>(y)][static_cast<size_t>(x)];
      image.getByte(x, y) = c == '#'   ? 0
                            : c == '.' ? 255
                                       : static_cast<unsigned char>(10 * (c - '0') + 5);
    }
}

// The inverse of fromArt for images made of those values.
inline std::vector<std::string> toArt(const Image &image) {
  std::vector<std::string> art;
  for (int y = 0; y < image.getHeight(); y++) {
    std::string row;
    for (int x = 0; x < image.getWidth(); x++) {
      const int v = image.getByte(x, y);
      row += v == 0 ? '#' : v == 255 ? '.' : static_cast<char>('0' + (v - 5) / 10);
    }
    art.push_back(row);
  }
  return art;
}

// A segment drawn from art, placed with its top-left corner at (x, y) of the page.
inline void makeSegment(Segment &segment, const std::vector<std::string> &art, int x = 0,
                        int y = 0) {
  fromArt(segment, art);
  segment.getX() = x;
  segment.getY() = y;
}

}  // namespace test
}  // namespace varlo

#endif
