#ifndef VARLO_IMAGE_GREY_CONVERSION_H
#define VARLO_IMAGE_GREY_CONVERSION_H

namespace varlo {

// The grey value of a colour: its luma, truncated. The weights are single-precision constants:
// promoted to double their sum is slightly above 1, so a grey triple (g, g, g) gives exactly g.
inline unsigned char lumaOf(double red, double green, double blue) {
  constexpr float kRed = 0.299f, kGreen = 0.587f, kBlue = 0.114f;
  return static_cast<unsigned char>(static_cast<double>(kRed) * red +
                                    static_cast<double>(kGreen) * green +
                                    static_cast<double>(kBlue) * blue);
}

}  // namespace varlo

#endif
