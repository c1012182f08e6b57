#ifndef VARLO_IMAGE_PNM_LOADER_H
#define VARLO_IMAGE_PNM_LOADER_H

#include "image/image.h"

namespace varlo {

class Scanner;

// Reads the first image of a portable bitmap, greymap or pixmap (P1 to P6, plain and raw, 8 or
// 16 bits a sample) from any scanner, converting every pixel to one grey byte.
class PnmLoader {
 public:
  explicit PnmLoader(Scanner &scanner);

  // Decodes the stream into `image`, which must have no storage. The size is checked against
  // Image::kMaxPixels before anything is allocated for the pixels.
  void loadImage(Image &image);

 private:
  Scanner &_scanner;
};

}  // namespace varlo

#endif
