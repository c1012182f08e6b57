#ifndef VARLO_IMAGE_SCAN_CLEANER_H
#define VARLO_IMAGE_SCAN_CLEANER_H

#include "image/filter.h"

namespace varlo {

// Prepares a grey scan for binarisation: a 3 x 3 median takes out salt-and-pepper specks (which
// a later resampling would smear into blobs), then unsharp masking steepens the soft edges of
// blurred strokes, so that the thin gaps between a letter and the bond ending at it stay paper
// at a threshold that keeps the letter's own strokes whole.
//
// Only pages with grey levels are changed: on a page of two levels the median would erase every
// line one pixel wide, and there is no blur to undo.
class ScanCleaner : public Filter {
 public:
  explicit ScanCleaner(Image &image);

  void apply() override;
  // Whether the page has enough grey pixels for the cleaning to apply.
  bool applies() const { return _grey; }

 private:
  bool _grey;
};

}  // namespace varlo

#endif
