#ifndef VARLO_IMAGE_INK_MOMENTS_H
#define VARLO_IMAGE_INK_MOMENTS_H

#include <algorithm>
#include <cmath>

#include "image/image.h"

namespace varlo {

// The second moments of a set of ink pixels about their centroid, gathered pixel by pixel: how
// far the ink spreads along and across its main axis, and which way that axis runs. A straight
// stroke spreads across its axis by a fraction of a pixel more than half its width; a letter,
// made of strokes in two directions at least, far more.
class InkMoments {
 public:
  // The moments of the ink pixels of `image`, at their own coordinates.
  static InkMoments of(const Image &image) {
    InkMoments m;
    for (int y = 0; y < image.getHeight(); y++)
      for (int x = 0; x < image.getWidth(); x++)
        if (image.isInk(x, y)) m.add(x, y);
    return m;
  }

  void add(int x, int y) {
    _n++;
    _sx += x;
    _sy += y;
    _sxx += static_cast<double>(x) * x;
    _syy += static_cast<double>(y) * y;
    _sxy += static_cast<double>(x) * y;
  }

  // The pixels added.
  double count() const { return _n; }
  // Their centroid; 0 without pixels.
  double meanX() const { return _n > 0 ? _sx / _n : 0; }
  double meanY() const { return _n > 0 ? _sy / _n : 0; }

  // The variances along the main axis and across it (the larger and the smaller eigenvalue of
  // the covariance); 0 without pixels.
  double along() const { return _half() + _root(); }
  double across() const { return _half() - _root(); }
  // The standard deviation across the main axis.
  double spreadAcross() const { return std::sqrt(std::max(0.0, across())); }
  // The direction of the main axis, an angle in [-pi/2, pi/2] from the x axis towards y.
  double axis() const { return 0.5 * std::atan2(2 * _cxy(), _cxx() - _cyy()); }

 private:
  double _cxx() const { return _n > 0 ? _sxx / _n - (_sx / _n) * (_sx / _n) : 0; }
  double _cyy() const { return _n > 0 ? _syy / _n - (_sy / _n) * (_sy / _n) : 0; }
  double _cxy() const { return _n > 0 ? _sxy / _n - (_sx / _n) * (_sy / _n) : 0; }
  double _half() const { return 0.5 * (_cxx() + _cyy()); }
  double _root() const {
    const double d = _cxx() - _cyy(), c = _cxy();
    return std::sqrt(0.25 * d * d + c * c);
  }

  double _n = 0, _sx = 0, _sy = 0, _sxx = 0, _syy = 0, _sxy = 0;
};

}  // namespace varlo

#endif
