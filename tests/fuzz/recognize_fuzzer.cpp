// Recognises a small raw page built from the input, through the C interface, and writes the
// result as a molfile in both forms, whether the recognition succeeded or not.
//
// Input layout: byte 0 and byte 1 give the width and the height minus one (1 to 256 pixels);
// byte 2 picks the configuration (low 3 bits, modulo the number of configurations) and, with
// bit 7 set, one bit per pixel (1 is ink, most significant bit first) instead of one grey byte
// per pixel. The remaining bytes fill the page row by row; missing pixels are paper.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "varlo_c.h"

namespace {

constexpr size_t kHeaderSize = 3;
constexpr uint8_t kPackedBit = 0x80;
constexpr uint8_t kConfigMask = 0x07;
constexpr unsigned char kPaper = 255;
constexpr unsigned char kInk = 0;

std::vector<unsigned char> buildPage(const uint8_t *pixels, size_t count, int width, int height,
                                     bool packed) {
  const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<unsigned char> page(area, kPaper);
  if (packed) {
    for (size_t i = 0; i < area && i / 8 < count; i++)
      if ((pixels[i / 8] >> (7 - i % 8)) & 1) page[i] = kInk;
  } else {
    std::memcpy(page.data(), pixels, std::min(area, count));
  }
  return page;
}

// A failure must explain itself, in the library's "<Kind>Exception: <message>" form.
void checkExplained() {
  const std::string text = varloGetLastError();
  VARLO_FUZZ_CHECK(!text.empty() && text != "No error");
  VARLO_FUZZ_CHECK(text.find("Exception: ") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeaderSize) return 0;
  const int width = data[0] + 1, height = data[1] + 1;
  const bool packed = (data[2] & kPackedBit) != 0;
  const int config = (data[2] & kConfigMask) % varloGetConfigsCount();
  std::vector<unsigned char> page =
      buildPage(data + kHeaderSize, size - kHeaderSize, width, height, packed);

  // A session of its own for every input: settings that one recognition publishes would
  // otherwise steer the next, and a leak in a session's release shows up here.
  const uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  VARLO_FUZZ_CHECK(varloDisableLog() == 1);
  VARLO_FUZZ_CHECK(varloSetConfigNumber(config) == 1);
  VARLO_FUZZ_CHECK(varloLoadGreyscaleRawImage(page.data(), width, height) == 1);
  if (varloRecognize() != 1) checkExplained();

  // Also after a failure the molecule as the pipeline left it must be writable, as drawn and
  // with its groups expanded.
  for (int expanded : {0, 1}) {
    VARLO_FUZZ_CHECK(varloSetGroupExpansion(expanded) == 1);
    char *molfile = nullptr;
    int length = 0;
    VARLO_FUZZ_CHECK(varloSaveMolToBuffer(&molfile, &length) == 1);
    VARLO_FUZZ_CHECK(molfile != nullptr && length > 0);
    VARLO_FUZZ_CHECK(molfile[length - 1] == '\0');
    VARLO_FUZZ_CHECK(std::strlen(molfile) == static_cast<size_t>(length - 1));
    VARLO_FUZZ_CHECK(std::strstr(molfile, "M  END") != nullptr);
    varloFreeMolBuffer(molfile);
  }
  varloReleaseSessionId(id);
  return 0;
}
