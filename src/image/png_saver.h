#ifndef VARLO_IMAGE_PNG_SAVER_H
#define VARLO_IMAGE_PNG_SAVER_H

#include "image/image.h"

namespace varlo {

class ColourImage;
class Output;

// Writes an image as an 8-bit RGB PNG: a grey one with three equal bytes per pixel.
class PngSaver {
 public:
  explicit PngSaver(Output &output);

  void saveImage(const Image &image);
  void saveImage(const ColourImage &image);

 private:
  Output &_output;
};

}  // namespace varlo

#endif
