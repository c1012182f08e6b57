#ifndef VARLO_OCR_FONT_TABLES_H
#define VARLO_OCR_FONT_TABLES_H

namespace varlo {

// The built-in fonts' outline descriptors, generated from the glyph sheets in src/ocr/glyphs by
// tools/fontgen (see its README): 64 items (A-Z, a-z, 0-9, a second p, a second m) of 25
// coefficient pairs each.
constexpr int kFontTableItems = 64;
constexpr int kFontTableValues = 50;

extern const double kSansSerifTable[kFontTableItems][kFontTableValues];
extern const double kSansSerifBoldTable[kFontTableItems][kFontTableValues];
extern const double kSerifTable[kFontTableItems][kFontTableValues];

}  // namespace varlo

#endif
