#ifndef VARLO_IMAGE_PNG_LOADER_H
#define VARLO_IMAGE_PNG_LOADER_H

#include "image/image.h"

namespace varlo {

class Scanner;

// Reads one PNG image from any scanner, converting every pixel to one grey byte.
class PngLoader {
 public:
  // Checks the 8-byte signature, then rewinds the scanner to its start.
  explicit PngLoader(Scanner &scanner);

  // Decodes the stream into `image`, which must have no storage.
  void loadImage(Image &image);

 private:
  Scanner &_scanner;
};

}  // namespace varlo

#endif
