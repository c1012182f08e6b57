#ifndef VARLO_SEGMENTATION_SYMBOL_FEATURES_H
#define VARLO_SEGMENTATION_SYMBOL_FEATURES_H

#include <vector>

namespace varlo {

// Outline and hole descriptors of a shape: 2n numbers a1, b1, ..., an, bn per outline.
struct SymbolFeatures {
  std::vector<double> descriptors;
  // Number of holes; -1 in a font item means holes are not compared.
  int innerContoursCount = 0;
  std::vector<std::vector<double>> innerContours;
  bool ready = false;
};

}  // namespace varlo

#endif
