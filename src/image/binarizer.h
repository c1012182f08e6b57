#ifndef VARLO_IMAGE_BINARIZER_H
#define VARLO_IMAGE_BINARIZER_H

#include <utility>

#include "image/filter.h"

namespace varlo {

// Turns every pixel below the threshold into ink (0) and every other pixel into paper (255).
class Binarizer : public Filter {
 public:
  // A level above 255 acts as 255; a negative level asks for an automatic threshold, computed
  // from the image as it is now.
  Binarizer(Image &image, int level);

  void apply() override;
  int threshold() const { return _threshold; }

  static bool _comparePair(const std::pair<int, int> &a, const std::pair<int, int> &b);

 private:
  int _getThreshold() const;

  int _threshold;
};

}  // namespace varlo

#endif
