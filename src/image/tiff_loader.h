#ifndef VARLO_IMAGE_TIFF_LOADER_H
#define VARLO_IMAGE_TIFF_LOADER_H

#include <memory>

#include "image/image.h"

namespace varlo {

class Scanner;

// Reads the pages of a TIFF file (every compression and layout libtiff decodes: bilevel fax
// pages in CCITT group 3 or 4, LZW, deflate, JPEG, PackBits; grey, palette, RGB, CMYK,
// YCbCr; strips or tiles) from any scanner, converting every pixel to one grey byte.
class TiffLoader {
 public:
  // Opens the file and reads its first directory; fails when it is no TIFF libtiff can open.
  explicit TiffLoader(Scanner &scanner);
  ~TiffLoader();
  TiffLoader(const TiffLoader &) = delete;
  TiffLoader &operator=(const TiffLoader &) = delete;

  // The number of pages (image directories), at least 1.
  int pageCount();

  // Decodes page `page` (from 0) into `image`, which must have no storage. The size is checked
  // against Image::kMaxPixels before anything is allocated for the pixels.
  void loadPage(int page, Image &image);

 private:
  struct State;
  std::unique_ptr<State> _state;
};

}  // namespace varlo

#endif
