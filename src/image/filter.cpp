/*
 * Binds a filter to the caller's image, whose storage must already exist.
 */
#include "image/filter.h"

#include "core/exception.h"

namespace varlo {

Filter::Filter(Image &image) : _image(image) {
  if (!image.isInit()) throw LogicException("Invalid image");
}

}  // namespace varlo
