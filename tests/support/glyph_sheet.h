#ifndef VARLO_TESTS_SUPPORT_GLYPH_SHEET_H
#define VARLO_TESTS_SUPPORT_GLYPH_SHEET_H

#include <string>
#include <vector>

#include "image/image.h"
#include "image/png_loader.h"
#include "io/scanner.h"
#include "ocr/font.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"

namespace varlo {
namespace test {

// The characters of a glyph sheet, in sheet order.
inline constexpr char kSheetGlyphs[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The committed glyph sheet of built-in font `font` (its second rendering when `second`).
inline std::string glyphSheetPath(int font, bool second = false) {
  static const char *const kSheets[Font::kBuiltInFonts] = {"sans_serif", "sans_serif_bold",
                                                           "serif"};
  return std::string(VARLO_SOURCE_DIR) + "/src/ocr/glyphs/" + kSheets[font] +
         (second ? "_second" : "") + ".png";
}

// The 62 glyphs of a sheet, cut as the glyph-image loader cuts them (the dots of i and j left
// out), each a segment of its own, owned by the sheet.
class GlyphSheet {
 public:
  explicit GlyphSheet(const std::string &path) {
    Image image;
    FileScanner scanner(path);
    PngLoader(scanner).loadImage(image);
    Segmentator::segmentate(image, _segments.list(), 3, 0);
    size_t next = 0;
    for (int s = 0; s < 62 && next < _segments.list().size(); s++) {
      if (s == 34 || s == 35) next++;
      _glyphs.push_back(_segments.list()[next++]);
    }
  }
  Segment *glyph(char c) const { return _glyphs[std::string(kSheetGlyphs).find(c)]; }
  const std::vector<Segment *> &glyphs() const { return _glyphs; }

 private:
  ScopedSegments _segments;
  std::vector<Segment *> _glyphs;
};

}  // namespace test
}  // namespace varlo

#endif
