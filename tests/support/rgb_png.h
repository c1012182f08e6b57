#ifndef VARLO_TESTS_SUPPORT_RGB_PNG_H
#define VARLO_TESTS_SUPPORT_RGB_PNG_H

#include <png.h>

#include <string>
#include <vector>

namespace varlo {
namespace test {

// A PNG decoded by libpng itself into 8-bit RGB, independently of the library's loader (which
// only gives grey).
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  const unsigned char *at(int x, int y) const {
    return &rgb[3 * (static_cast<size_t>(x) + static_cast<size_t>(y) * width)];
  }
  bool is(int x, int y, unsigned char r, unsigned char g, unsigned char b) const {
    const unsigned char *p = at(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
  }
};

// False when `bytes` is no PNG that libpng reads; `colourType` receives the file's own layout.
inline bool decodeRgbPng(const std::string &bytes, RgbPicture &picture, int *colourType = nullptr) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  if (colourType != nullptr) *colourType = static_cast<int>(image.format);
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return read;
}

}  // namespace test
}  // namespace varlo

#endif
