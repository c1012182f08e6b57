#ifndef VARLO_IMAGE_FILTER_H
#define VARLO_IMAGE_FILTER_H

#include "image/image.h"

namespace varlo {

// Base of the in-place image filters. Filters are used as local objects of their concrete type.
class Filter {
 public:
  // Raises LogicException "Invalid image" for an image without storage.
  explicit Filter(Image &image);

  virtual void apply() = 0;
  virtual void apply(Image &) {}

 protected:
  ~Filter() = default;
  Image &_image;
};

}  // namespace varlo

#endif
