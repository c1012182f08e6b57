#include "recognition/glyph_text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/exception.h"
#include "ocr/letter_classifier.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"

namespace varlo {

namespace {

// Pieces of ink smaller than this share of the largest are specks.
constexpr double kSpeckShare = 0.15;
// Pieces overlapping by more than this share of the narrower one's width are one letter.
constexpr double kStackedOverlap = 0.5;
// A piece this many times wider than high is two letters touching, cut where its columns hold
// the least ink in the middle part of its width.
constexpr double kTwoLetterRatio = 1.35;
constexpr double kCutFrom = 0.35, kCutTo = 0.65;

struct Piece {
  int left, top, right, bottom, pixels;
};

// The letters of a glyph picture: its pieces of ink left to right, specks dropped, pieces one
// above the other joined, and a piece as wide as two letters cut in two.
std::vector<Piece> piecesOf(const Image &glyph) {
  std::vector<Piece> pieces;
  {
    ScopedSegments found;
    Segmentator::segmentate(glyph, found.list(), 3, kInk);
    for (const Segment *s : found.list()) {
      int pixels = 0;
      for (int i = 0; i < s->getWidth() * s->getHeight(); i++) pixels += (*s)[i] == kInk ? 1 : 0;
      pieces.push_back({s->getX(), s->getY(), s->getX() + s->getWidth() - 1,
                        s->getY() + s->getHeight() - 1, pixels});
    }
  }
  int largest = 0;
  for (const Piece &p : pieces) largest = std::max(largest, p.pixels);
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                              [&](const Piece &p) { return p.pixels < kSpeckShare * largest; }),
               pieces.end());
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece &a, const Piece &b) { return a.left < b.left; });
  for (size_t i = 1; i < pieces.size();) {
    Piece &a = pieces[i - 1];
    const Piece &b = pieces[i];
    const int overlap = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
    if (overlap > kStackedOverlap * std::min(a.right - a.left + 1, b.right - b.left + 1)) {
      a = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
           std::max(a.bottom, b.bottom), a.pixels + b.pixels};
      pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      i++;
    }
  }
  if (pieces.size() == 1) {
    const Piece p = pieces.front();
    const int pw = p.right - p.left + 1, ph = p.bottom - p.top + 1;
    if (pw > kTwoLetterRatio * ph) {
      int cut = -1, least = ph + 1;
      for (int x = p.left + static_cast<int>(pw * kCutFrom);
           x <= p.left + static_cast<int>(pw * kCutTo); x++) {
        int ink = 0;
        for (int y = p.top; y <= p.bottom; y++) ink += glyph.getByte(x, y) == kInk ? 1 : 0;
        if (ink < least) {
          least = ink;
          cut = x;
        }
      }
      if (cut > p.left && cut < p.right)
        pieces = {{p.left, p.top, cut - 1, p.bottom, 0}, {cut + 1, p.top, p.right, p.bottom, 0}};
    }
  }
  return pieces;
}

}  // namespace

std::vector<Atom> GlyphText::atomsOf(const std::string &text) {
  std::vector<Atom> atoms;
  for (char c : text) {
    if (c == 'l' || c == 'r') {
      if (atoms.empty() || atoms.back().labelSecond != 0 ||
          atoms.back().labelFirst != (c == 'l' ? 'C' : 'B'))
        return {};
      atoms.back().labelSecond = c;
      continue;
    }
    if (std::string("NOSFHCB").find(c) == std::string::npos) return {};
    Atom a;
    a.labelFirst = c;
    atoms.push_back(a);
  }
  const Atom *heavy = nullptr;
  int hydrogens = 0;
  for (const Atom &a : atoms) {
    const std::string symbol = symbolOf(a);
    if (symbol == "H") {
      hydrogens++;
    } else if (heavy == nullptr &&
               std::string(" N O S F Cl Br ").find(" " + symbol + " ") != std::string::npos) {
      heavy = &a;
    } else {
      return {};
    }
  }
  if (heavy == nullptr || hydrogens > 1) return {};
  if (hydrogens == 1 && std::string("NOS").find(symbolOf(*heavy)) == std::string::npos) return {};
  return atoms;
}

bool GlyphText::read(const Image &glyph, std::string &text, double &least, const char *alphabet) {
  text.clear();
  least = 1;
  try {
    for (const Piece &p : piecesOf(glyph)) {
      Image letter(p.right - p.left + 1, p.bottom - p.top + 1);
      for (int y = p.top; y <= p.bottom; y++)
        for (int x = p.left; x <= p.right; x++)
          letter.getByte(x - p.left, y - p.top) = glyph.getByte(x, y);
      const LetterClassifier::Answer answer = LetterClassifier::classify(letter, alphabet);
      text += answer.symbol;
      least = std::min(least, answer.probability);
    }
  } catch (const NoContourException &) {
    return false;
  }
  return !text.empty();
}

}  // namespace varlo
