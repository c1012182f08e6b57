/*
 * Holds a set of characters with the descriptors of their outlines and holes, and reads a segment
 * by finding the character whose descriptors lie nearest. Items come from a built-in table, a
 * descriptor file or a picture of glyphs, and all three sources add them through one method that
 * also keeps the lookup by character. The descriptor count is settled during construction, since
 * the searches use it to prepare the features of each segment they are given. Distances are
 * weighted root sums of squares, smaller being closer.
 */
#include "ocr/font.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/c_locale.h"
#include "core/exception.h"
#include "image/image.h"
#include "image/png_loader.h"
#include "io/scanner.h"
#include "ocr/font_tables.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"

namespace varlo {

namespace {

// Larger than any real distance, so the strict comparisons in the searches can never pick such an
// item.
constexpr double kNoMatch = std::numeric_limits<double>::max();
// Starting best distance of the candidate search and of the capital-height search.
constexpr double kSearchStart = 1e10;
// With flat capitals only, segments from this share of the mean height on are considered.
constexpr double kFlatMeanShare = 0.8;
// Weights of the even and odd positions in a descriptor list, counted from 0; a pair holds one of
// each.
constexpr double kTermWeightA = 1.5;
constexpr double kTermWeightB = 0.5;

constexpr int kBuiltInPairs = kFontTableValues / 2;
// The character at index i names row i of the table. The closing p and m repeat two lower-case
// letters, so each of these has two items, and the lookup by character ends on the later ones, 62
// and 63.
constexpr char kBuiltInSymbols[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789pm";
static_assert(sizeof(kBuiltInSymbols) - 1 == kFontTableItems, "one symbol per built-in item");

// Glyph images: 26 capitals, 26 lower-case letters, 10 digits; the dots of i and j are met just
// before their stems.
constexpr int kLetters = 26;
constexpr int kGlyphs = 62;
// Positions among the glyphs, not among the segments: 26 capitals and the eight letters a to h
// come before i.
constexpr int kDottedI = 34;
constexpr int kDottedJ = 35;
constexpr int kGlyphWindow = 3;

// Bounds of the values a descriptor file may give.
constexpr int kMinFilePairs = 1;
constexpr int kMaxFilePairs = 64;
// A hole count of -1 means that holes are not compared at all, while 0 demands a symbol without
// holes.
constexpr int kMinFileHoles = -1;
constexpr int kMaxFileHoles = 16;
constexpr int kFirstSymbol = 0x21;  // the printable ASCII characters other than the blank
constexpr int kLastSymbol = 0x7e;

// Expects 0 to 61: 0 gives 'A', 26 gives 'a' and 52 gives '0'.
char glyphSymbol(int s) {
  if (s < kLetters) return static_cast<char>('A' + s);
  if (s < 2 * kLetters) return static_cast<char>('a' + (s - kLetters));
  return static_cast<char>('0' + (s - 2 * kLetters));
}

// A fixed set that does not change with the locale, and one that can be tested with a negative
// char, which std::isspace cannot.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The descriptor-file text, read as white-space separated tokens: a number must fill its token
// entirely, so a stray character fails instead of being skipped or re-read.
class DescriptorText {
 public:
  DescriptorText(const std::string &text, const std::string &path) : _text(text), _path(path) {}

  // Moves past blanks before testing, so white space after the last item does not look like the
  // start of another.
  bool atEnd() {
    _skipSpace();
    return _pos >= _text.size();
  }

  // `item` counts the characters from 1; 0 is the header.
  char symbol(int item) {
    if (atEnd()) _truncated(item);
    // Takes a single character rather than a whole token, so the hole count may follow it without
    // a blank. Being unsigned, bytes above 0x7f fail the range test as large codes instead of
    // turning negative.
    unsigned char c = static_cast<unsigned char>(_text[_pos++]);
    if (c < kFirstSymbol || c > kLastSymbol)
      throw IOException("font file %s: symbol code %d of item %d is not printable ASCII",
                        _path.c_str(), c, item);
    return static_cast<char>(c);
  }

  int integer(const char *what, int item, int low, int high) {
    std::string t = _token(item);
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(t.c_str(), &end, 10);
    // The end test refuses "3x", and ERANGE refuses digits too long for a long. The range test
    // also makes the cast to int lossless.
    if (end != t.c_str() + t.size() || errno == ERANGE || value < low || value > high)
      throw IOException("font file %s: %s '%s' (item %d) is not a whole number from %d to %d",
                        _path.c_str(), what, t.c_str(), item, low, high);
    return static_cast<int>(value);
  }

  double number(int item) {
    std::string t = _token(item);
    char *end = nullptr;
    double value = std::strtod(t.c_str(), &end);
    // strtod accepts "inf" and "nan" and turns an overflow into infinity; the finite test refuses
    // all three, since one such value would spoil every distance to the item.
    if (end != t.c_str() + t.size() || !std::isfinite(value))
      throw IOException("font file %s: malformed number '%s' in item %d", _path.c_str(), t.c_str(),
                        item);
    return value;
  }

 private:
  void _skipSpace() {
    while (_pos < _text.size() && isSpace(_text[_pos])) _pos++;
  }

  [[noreturn]] void _truncated(int item) {
    throw IOException("font file %s is truncated (item %d)", _path.c_str(), item);
  }

  std::string _token(int item) {
    if (atEnd()) _truncated(item);
    size_t begin = _pos;
    while (_pos < _text.size() && !isSpace(_text[_pos])) _pos++;
    return _text.substr(begin, _pos - begin);
  }

  // Both strings are held by reference and must outlive the reader.
  const std::string &_text;
  const std::string &_path;
  size_t _pos = 0;
};

}  // namespace

Font::Font(int builtInFont) : _descriptorsCount(0) {
  std::fill(_symbolIndex, _symbolIndex + kSymbolIndexSize, 0);
  switch (builtInFont) {
    case 0:
      _loadArial();
      break;
    case 1:
      _loadArialBold();
      break;
    case 2:
      _loadSerif();
      break;
    default:
      throw LogicException("Undefinded built in font specified: %d", builtInFont);
  }
}

// `count` sets the number of descriptor pairs for a glyph picture; a descriptor file replaces it
// with the count in its own header.
Font::Font(const std::string &path, int count) : _descriptorsCount(count) {
  std::fill(_symbolIndex, _symbolIndex + kSymbolIndexSize, 0);
  size_t dot = path.rfind('.');
  // The text after the last dot, compared with case, so "a.PNG" is refused.
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  if (extension == "png")
    _loadFromImage(path);
  else if (extension == "font")
    _loadFromFile(path);
  else
    throw LogicException("Unsupported font file format: %s", path.c_str());
}

void Font::_loadArial() { _loadBuiltIn(&kSansSerifTable[0][0]); }

void Font::_loadArialBold() { _loadBuiltIn(&kSansSerifBoldTable[0][0]); }

void Font::_loadSerif() { _loadBuiltIn(&kSerifTable[0][0]); }

void Font::_loadBuiltIn(const double *table) {
  _descriptorsCount = kBuiltInPairs;
  for (int i = 0; i < kFontTableItems; i++) {
    SymbolFeatures features;
    // Rows lie one after another, so row i starts i * kFontTableValues values into the table.
    const double *row = table + i * kFontTableValues;
    features.descriptors.assign(row, row + kFontTableValues);
    // Built-in items compare outlines only.
    features.innerContoursCount = -1;
    features.ready = true;
    _addItem(kBuiltInSymbols[i], std::move(features));
  }
}

// The file gives the pair count, then for each item its character, hole count, outline values and
// the values of each hole. With 2 pairs and 1 hole an item has 4 + 4 = 8 numbers.
void Font::_loadFromFile(const std::string &path) {
  std::string text;
  {
    FileScanner scanner(path);
    scanner.readAll(text);
  }
  // Has to live until parsing ends: strtod follows the locale, and under a decimal comma it would
  // stop at the dot of "0.5" and the token would be refused.
  CLocale cLocale;
  DescriptorText in(text, path);
  const int pairs = in.integer("descriptor count", 0, kMinFilePairs, kMaxFilePairs);
  std::vector<FontItem> items;
  while (!in.atEnd()) {
    const int item = static_cast<int>(items.size()) + 1;
    FontItem fontItem;
    fontItem.symbol = in.symbol(item);
    SymbolFeatures &features = fontItem.features;
    features.innerContoursCount = in.integer("hole count", item, kMinFileHoles, kMaxFileHoles);
    for (int i = 0; i < 2 * pairs; i++) features.descriptors.push_back(in.number(item));
    // Runs for neither 0 nor -1, so such items carry outline values only.
    for (int h = 0; h < features.innerContoursCount; h++) {
      features.innerContours.emplace_back();
      for (int i = 0; i < 2 * pairs; i++) features.innerContours.back().push_back(in.number(item));
    }
    features.ready = true;
    items.push_back(std::move(fontItem));
  }
  if (items.empty()) throw IOException("font file %s holds no characters", path.c_str());
  // Built only once the whole file has been read, so that a bad file leaves no partial font.
  _descriptorsCount = pairs;
  for (FontItem &item : items) _addItem(item.symbol, std::move(item.features));
}

// Characters are assigned by position alone, so the segments must come in the order A-Z, a-z, 0-9,
// with each dot just before its stem.
void Font::_loadFromImage(const std::string &path) {
  Image image;
  {
    FileScanner scanner(path);
    PngLoader loader(scanner);
    loader.loadImage(image);
  }
  ScopedSegments segments;
  Segmentator::segmentate(image, segments.list(), kGlyphWindow, 0);
  const int found = static_cast<int>(segments.list().size());
  // A merged or broken glyph would shift every character after it, so a wrong number of segments
  // stops the load.
  if (found != kGlyphImageSegments)
    throw IOException(
        "glyph image %s holds %d segments instead of %d (A-Z, a-z, 0-9 and the "
        "dots of i and j)",
        path.c_str(), found, kGlyphImageSegments);
  size_t next = 0;
  for (int s = 0; s < kGlyphs; s++) {
    // At s = 34 `next` is 34, the dot of i, and its stem is 35; for j the dot is 36 and the stem
    // 37, so k is read from 38.
    if (s == kDottedI || s == kDottedJ) next++;
    const Segment *glyph = segments.list()[next++];
    glyph->initFeatures(_descriptorsCount);
    // The item receives its own features, which stay valid after the segments are released at the
    // end of this method.
    _addItem(glyphSymbol(s), glyph->getFeatures());
  }
}

void Font::_addItem(char symbol, SymbolFeatures features) {
  FontItem item;
  item.symbol = symbol;
  item.features = std::move(features);
  _items.push_back(std::move(item));
  // The cast keeps the index from being negative where char is signed. A repeated character
  // overwrites the entry, so the lookup gives its latest item, while the range search still sees
  // both.
  _symbolIndex[static_cast<unsigned char>(symbol)] = static_cast<int>(_items.size()) - 1;
}

double Font::_compareDescriptors(const std::vector<double> &a, const std::vector<double> &b) {
  // Only the common length counts. For {1, 2} against {0, 0} the sum is 1.5 * 1 + 0.5 * 4 = 3.5.
  const size_t n = std::min(a.size(), b.size());
  double sum = 0;
  for (size_t i = 0; i < n; i++) {
    double d = a[i] - b[i];
    sum += (i % 2 == 0 ? kTermWeightA : kTermWeightB) * d * d;
  }
  return sum;
}

double Font::_compare(int position, const SymbolFeatures &features) const {
  if (position < 0 || position >= static_cast<int>(_items.size()))
    throw OutOfBoundsException("font item %d of %d", position, static_cast<int>(_items.size()));
  const SymbolFeatures &item = _items[position].features;
  double sum = _compareDescriptors(item.descriptors, features.descriptors);
  if (item.innerContoursCount < 0) return std::sqrt(sum);
  // Differing hole counts rule the item out however close the outlines are: an item with one hole
  // never matches a shape with none.
  if (item.innerContoursCount != features.innerContoursCount) return kNoMatch;
  const size_t holes = std::min(item.innerContours.size(), features.innerContours.size());
  // Holes are paired by their place in the two lists, not by likeness, so both sides must list
  // them in the same order.
  for (size_t i = 0; i < holes; i++)
    sum += _compareDescriptors(item.innerContours[i], features.innerContours[i]);
  return std::sqrt(sum);
}

char Font::findBest(const Segment *segment, int begin, int end, double *distance) const {
  if (segment == nullptr) throw NullPointerException("Font::findBest: no segment");
  // Throws NoContourException for a symbol without an outline; this method lets it through to the
  // caller.
  segment->initFeatures(_descriptorsCount);
  return findBest(segment->getFeatures(), begin, end, distance);
}

char Font::findBest(const SymbolFeatures &features, int begin, int end, double *distance) const {
  // The range is half open and is cut to the existing items. If nothing is left, the answer is 0
  // and the distance kNoMatch.
  const int first = std::max(begin, 0);
  const int last = std::min(end, static_cast<int>(_items.size()));
  double best = kNoMatch;
  char answer = 0;
  // Strictly smaller only: the first of equal candidates wins.
  for (int i = first; i < last; i++) {
    double d = _compare(i, features);
    if (d < best) {
      best = d;
      answer = _items[i].symbol;
    }
  }
  if (distance != nullptr) *distance = best;
  return answer;
}

char Font::findBest(const Segment *segment, const std::string &candidates, double *distance) const {
  if (segment == nullptr) throw NullPointerException("Font::findBest: no segment");
  segment->initFeatures(_descriptorsCount);
  const SymbolFeatures &features = segment->getFeatures();
  // Unlike the range search, this one starts at 1e10, so when no candidate fits the answer is 0
  // and the distance reported is 1e10.
  double best = kSearchStart;
  char answer = 0;
  for (char c : candidates) {
    const int position = getSymbolIndex(c);
    // Index 0 also stands for "no item": only a real item of this character takes part.
    if (position >= static_cast<int>(_items.size()) || _items[position].symbol != c) continue;
    double d = _compare(position, features);
    if (d < best) {
      best = d;
      answer = c;
    }
  }
  if (distance != nullptr) *distance = best;
  return answer;
}

// Returns the height of the segment that looks most like a capital among those tall enough, or 0
// when there is none.
int Font::findCapitalHeight(const SegmentDeque &segments, bool flatOnly) const {
  static const std::string kRound = "CGJOQSU";
  if (segments.empty()) return 0;
  long long total = 0;
  for (const Segment *s : segments) total += s->getHeight();
  // Whole-number division: heights 20, 21 and 21 give 20, and with `flatOnly` segments from 16 on
  // are considered.
  const long long mean = total / static_cast<long long>(segments.size());
  double best = kSearchStart;
  int height = 0;
  for (const Segment *s : segments) {
    // A symbol without an outline cannot look like a capital; it must not fail the others.
    try {
      s->initFeatures(_descriptorsCount);
    } catch (const NoContourException &) {
      continue;
    }
    // Round letters raise the mean, so flat capitals a little below it still count.
    if (s->getHeight() < (flatOnly ? kFlatMeanShare * static_cast<double>(mean) : mean)) continue;
    double nearest = kSearchStart;
    char read = 0;
    for (int i = 0; i < static_cast<int>(_items.size()); i++) {
      const char symbol = _items[i].symbol;
      if (symbol < 'A' || symbol > 'Z') continue;
      const double d = _compare(i, s->getFeatures());
      if (d < nearest) {
        nearest = d;
        read = symbol;
      }
    }
    // The segment is dropped by its best reading, so a round letter cannot pass as its second-best
    // flat one. If no capital came near, `read` is 0 and passes here, but `nearest` is still 1e10
    // and fails the next test.
    if (flatOnly && kRound.find(read) != std::string::npos) continue;
    // Strictly smaller, so the first of equally good segments sets the height.
    if (nearest < best) {
      best = nearest;
      height = s->getHeight();
    }
  }
  return height;
}

}  // namespace varlo
