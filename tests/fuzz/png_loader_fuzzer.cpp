// Decodes arbitrary bytes as a PNG held in memory. A decoded page must have a legal size, and
// saving it and loading the result back must give the same grey values.

#include <cstring>
#include <string>

#include "core/exception.h"
#include "fuzz_check.h"
#include "image/image.h"
#include "image/png_loader.h"
#include "image/png_saver.h"
#include "io/output.h"
#include "io/scanner.h"

namespace {

// Writing and re-reading a page costs far more than decoding a small one; larger pages are
// only checked for their size.
constexpr long long kMaxRoundTripPixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > static_cast<size_t>(INT32_MAX)) return 0;
  varlo::Image image;
  try {
    varlo::BufferScanner scanner(data, static_cast<int>(size));
    varlo::PngLoader loader(scanner);
    loader.loadImage(image);
  } catch (const varlo::Exception &e) {
    VARLO_FUZZ_CHECK(std::strlen(e.what()) > 0);
    return 0;
  }
  const int width = image.getWidth(), height = image.getHeight();
  VARLO_FUZZ_CHECK(image.isInit());
  VARLO_FUZZ_CHECK(width > 0 && height > 0);
  VARLO_FUZZ_CHECK(static_cast<long long>(width) * height <= varlo::Image::kMaxPixels);
  if (static_cast<long long>(width) * height > kMaxRoundTripPixels) return 0;

  std::string png;
  varlo::ArrayOutput output(png);
  varlo::PngSaver(output).saveImage(image);
  varlo::BufferScanner scanner(png);
  varlo::Image back;
  varlo::PngLoader(scanner).loadImage(back);
  VARLO_FUZZ_CHECK(back.getWidth() == width && back.getHeight() == height);
  VARLO_FUZZ_CHECK(std::memcmp(back.pixels(), image.pixels(),
                               static_cast<size_t>(width) * static_cast<size_t>(height)) == 0);
  return 0;
}
