#ifndef VARLO_RECOGNITION_GLYPH_TEXT_H
#define VARLO_RECOGNITION_GLYPH_TEXT_H

#include <string>
#include <vector>

#include "image/image.h"
#include "molecule/label.h"

namespace varlo {

// The text of a small picture of a label cut from the grey page, for the repairs that read again
// letters the line work took in or the label reading misread.
class GlyphText {
 public:
  // Capitals first, so that a class a capital shares with its small letter or a digit answers
  // with the capital.
  static constexpr char kEveryCharacter[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-()[]=#.,";

  // Reads the letters of a glyph picture (its pieces of ink left to right, specks dropped,
  // pieces one above the other joined, a piece as wide as two letters cut in two) into `text`;
  // `least` is the lowest probability among them. False when the glyph has no readable contour.
  // `alphabet` holds the characters a letter may be read as.
  static bool read(const Image &glyph, std::string &text, double &least,
                   const char *alphabet = kEveryCharacter);

  // The atoms of a text read from such a glyph, or none when it is no label a lone glyph holds:
  // one of N O S F Cl Br, the first three with one H before or after it.
  static std::vector<Atom> atomsOf(const std::string &text);
};

}  // namespace varlo

#endif
