#ifndef VARLO_IMAGE_PNG_SAVER_H
#define VARLO_IMAGE_PNG_SAVER_H

#include "image/image.h"

namespace varlo {

class Output;

// Writes an image as an 8-bit RGB PNG with three equal bytes per pixel.
class PngSaver {
 public:
  explicit PngSaver(Output &output);

  void saveImage(const Image &image);

 private:
  Output &_output;
};

}  // namespace varlo

#endif
