// Loads the input as a descriptor font file. A loaded font must be consistent: every item
// holds the header's number of coefficient pairs for its outline and for each of its holes,
// the index finds every symbol, and each item is its own nearest character.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/exception.h"
#include "fuzz_check.h"
#include "ocr/font.h"

namespace {

// The loader picks the format by the extension, so the input goes through a file of its own.
class FontFile {
 public:
  FontFile() {
    const char *dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/varlo_font_fuzz_XXXXXX.font";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemps(name.data(), static_cast<int>(sizeof(".font") - 1));
    VARLO_FUZZ_CHECK(fd >= 0);
    close(fd);
    _path = name.data();
  }
  ~FontFile() { std::remove(_path.c_str()); }

  const std::string &write(const uint8_t *data, size_t size) {
    std::FILE *file = std::fopen(_path.c_str(), "wb");
    VARLO_FUZZ_CHECK(file != nullptr);
    VARLO_FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    VARLO_FUZZ_CHECK(std::fclose(file) == 0);
    return _path;
  }

 private:
  std::string _path;
};

// Any count: the file's header must replace it.
constexpr int kRequestedPairs = 7;

void checkFont(const varlo::Font &font) {
  const std::vector<varlo::Font::FontItem> &items = font.getItems();
  VARLO_FUZZ_CHECK(!items.empty());
  const size_t values = 2 * static_cast<size_t>(font.getDescriptorsCount());
  VARLO_FUZZ_CHECK(values > 0);
  for (const varlo::Font::FontItem &item : items) {
    const varlo::SymbolFeatures &features = item.features;
    VARLO_FUZZ_CHECK(features.descriptors.size() == values);
    VARLO_FUZZ_CHECK(features.innerContours.size() ==
                     static_cast<size_t>(std::max(features.innerContoursCount, 0)));
    for (const std::vector<double> &hole : features.innerContours)
      VARLO_FUZZ_CHECK(hole.size() == values);
    const int position = font.getSymbolIndex(item.symbol);
    VARLO_FUZZ_CHECK(position >= 0 && position < static_cast<int>(items.size()));
    VARLO_FUZZ_CHECK(items[position].symbol == item.symbol);
  }
  // Distance 0 to itself, and the first of equal distances wins.
  double distance = -1;
  const char best = font.findBest(items[0].features, 0, static_cast<int>(items.size()), &distance);
  VARLO_FUZZ_CHECK(best == items[0].symbol);
  VARLO_FUZZ_CHECK(distance == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FontFile file;
  const std::string &path = file.write(data, size);
  try {
    varlo::Font font(path, kRequestedPairs);
    checkFont(font);
  } catch (const varlo::Exception &e) {
    VARLO_FUZZ_CHECK(e.what()[0] != '\0');
  }
  return 0;
}
