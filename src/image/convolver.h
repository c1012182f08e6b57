#ifndef VARLO_IMAGE_CONVOLVER_H
#define VARLO_IMAGE_CONVOLVER_H

#include <vector>

#include "image/filter.h"

namespace varlo {

// A small square convolution applied in place, in raster order: the sums of later pixels read
// the already filtered neighbours above and to the left. Border pixels keep their values.
class Convolver : public Filter {
 public:
  explicit Convolver(Image &image);
  ~Convolver();

  void initGauss();
  void initSharp();
  void initSobelX();
  void initSobelY();
  bool isInit() const { return !_kernel.empty(); }
  void deInit();

  void apply() override;

 private:
  void _init(int width, int height, double scale, const int *values);

  std::vector<int> _kernel;
  int _kernelWidth;
  int _kernelHeight;
  double _scale;
};

}  // namespace varlo

#endif
