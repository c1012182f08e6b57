#ifndef VARLO_IMAGE_JPEG_LOADER_H
#define VARLO_IMAGE_JPEG_LOADER_H

#include "image/image.h"

namespace varlo {

class Scanner;

// Reads one JPEG image (baseline, progressive or arithmetic; grey, YCbCr, RGB, CMYK or YCCK)
// from any scanner through libjpeg, converting every pixel to one grey byte. A stream that ends
// early or whose entropy-coded data is corrupt fails rather than loading a partly grey page.
class JpegLoader {
 public:
  explicit JpegLoader(Scanner &scanner);

  // Decodes the stream into `image`, which must have no storage. The size is checked against
  // Image::kMaxPixels before anything is allocated for the pixels.
  void loadImage(Image &image);

 private:
  Scanner &_scanner;
};

}  // namespace varlo

#endif
