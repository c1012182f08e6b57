#ifndef VARLO_VECTOR_TRUNCATION_H
#define VARLO_VECTOR_TRUNCATION_H

#include <cmath>
#include <cstdint>

namespace varlo {

// Truncates toward zero like a conversion to a 32-bit integer, but is defined for every input:
// values beyond the range saturate and NaN gives 0. Positions of the bond graph may come from
// line crossings far off the page, and converting those directly is undefined.
inline std::int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// Truncates toward zero and clamps to [low, high]; NaN gives `low`. For pixel coordinates that
// are then offset (circle points, neighbours): a clamp just beyond the page keeps an off-page
// point off the page without letting the offsets overflow.
inline int truncateToRange(double value, int low, int high) {
  if (std::isnan(value)) return low;
  if (value <= static_cast<double>(low)) return low;
  if (value >= static_cast<double>(high)) return high;
  return static_cast<int>(value);
}

}  // namespace varlo

#endif
