#ifndef VARLO_OCR_FONT_H
#define VARLO_OCR_FONT_H

#include <string>
#include <vector>

#include "segmentation/segment.h"
#include "segmentation/symbol_features.h"

namespace varlo {

// A reference set of character shapes: the outline and hole descriptors of every character,
// and the search for the character a segment looks most like.
//
// Built-in fonts and fonts loaded from glyph images hold the capitals A-Z at positions 0-25,
// the lower-case a-z at 26-51 and the digits 0-9 at 52-61; the built-in fonts add a second p and
// a second m at 62 and 63, which the symbol index then points at.
class Font {
 public:
  struct FontItem {
    char symbol = 0;
    SymbolFeatures features;
  };

  // One entry per byte value; a character without an item maps to 0.
  static constexpr int kSymbolIndexSize = 256;
  // Number of the built-in fonts: 0 sans-serif, 1 its bold cut, 2 serif.
  static constexpr int kBuiltInFonts = 3;
  // Segments a glyph image must hold: 62 glyphs and the dots of i and j.
  static constexpr int kGlyphImageSegments = 64;

  // Builds built-in font 0, 1 or 2.
  explicit Font(int builtInFont);
  // Loads a glyph image ("png") or a descriptor file ("font", whose header then replaces
  // `count`), chosen by the text after the path's last dot. `count` is the number of
  // coefficient pairs per outline.
  Font(const std::string &path, int count);

  // The symbol of the item in [begin, end) nearest to the segment, 0 when the range (clamped to
  // the items) is empty; `distance` receives the distance of the answer.
  char findBest(const Segment *segment, int begin, int end, double *distance = nullptr) const;
  char findBest(const SymbolFeatures &features, int begin, int end,
                double *distance = nullptr) const;
  // The same among the items of the candidate characters, in string order; characters the font
  // lacks are skipped.
  char findBest(const Segment *segment, const std::string &candidates,
                double *distance = nullptr) const;

  // The height of the segment that looks most like a capital letter among those at least as
  // tall as the mean height; 0 when none qualifies. Segments without an outline are passed over.
  // With `flatOnly`, segments that look most like a capital with a round top or foot (C, G, J,
  // O, Q, S, U) are passed over: round letters overshoot the line, and one O read best would
  // make the capital height that much taller than an H beside it.
  int findCapitalHeight(const SegmentDeque &segments, bool flatOnly = false) const;

  const std::vector<FontItem> &getItems() const { return _items; }
  int getDescriptorsCount() const { return _descriptorsCount; }
  // Position of the item of `symbol`; 0 also for characters without one.
  int getSymbolIndex(char symbol) const { return _symbolIndex[static_cast<unsigned char>(symbol)]; }

  // Distance between item `position` and the features (the largest finite double when their
  // hole counts differ and the item compares holes).
  double _compare(int position, const SymbolFeatures &features) const;
  // Weighted squared distance over the common prefix: 1.5 for the a terms, 0.5 for the b terms.
  static double _compareDescriptors(const std::vector<double> &a, const std::vector<double> &b);

 private:
  void _loadArial();
  void _loadArialBold();
  void _loadSerif();
  // `table` holds the 64 items' descriptors row by row.
  void _loadBuiltIn(const double *table);
  void _loadFromFile(const std::string &path);
  void _loadFromImage(const std::string &path);
  void _addItem(char symbol, SymbolFeatures features);

  std::vector<FontItem> _items;
  int _symbolIndex[kSymbolIndexSize];
  int _descriptorsCount;
};

}  // namespace varlo

#endif
