// Computes what the library sees of rendered glyphs: the letter classifier's features, and the
// answers of the built-in fonts' descriptors and of the compiled classifier, so that training
// and scoring use exactly the library's own code.
//
// Usage: varlo_letter_features GLYPHS FEATURES ANSWERS
//
// GLYPHS holds the magic "VLG1" and then one record per glyph: the character (1 byte), width
// and height (2 bytes each, little-endian) and width * height grey bytes, row by row, ink 0 and
// paper 255. Each picture is cut into 8-connected components as the library cuts a page; the
// largest one (most ink) stands for the glyph, as the stem of an i does without its dot.
//
// FEATURES receives one row of LetterClassifier::kFeatureCount 32-bit floats (native byte
// order) per record, zeros when the picture has no ink. ANSWERS receives a tab-separated line
// per record: index, character, components, the largest one's share of the ink, and the answers
// of fonts 0, 1 and 2 and of the classifier among the candidates a label asks for such a
// character (the capitals of the label grammar, the lower-case letters, or the digits); "."
// stands for no answer, "!" for a failure.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exception.h"
#include "ocr/font.h"
#include "ocr/letter_classifier.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"

namespace {

constexpr char kMagic[] = "VLG1";
constexpr int kMaxSide = 1024;
// The label grammar's capitals: no D, no J.
constexpr char kCapitals[] = "ABCEFGHIKLMNOPQRSTUVWYZX";
constexpr char kLowerCase[] = "abcdefghijklmnopqrstuvwxyz";
constexpr char kDigits[] = "0123456789";

const char *candidatesFor(char c) {
  if (c >= 'A' && c <= 'Z') return kCapitals;
  if (c >= 'a' && c <= 'z') return kLowerCase;
  return kDigits;
}

int readU16(std::istream &in) {
  unsigned char b[2];
  if (!in.read(reinterpret_cast<char *>(b), 2)) throw std::runtime_error("truncated record");
  return b[0] | (b[1] << 8);
}

template <typename Ask>
char answer(Ask ask) {
  try {
    const char c = ask();
    return c == 0 ? '.' : c;
  } catch (const varlo::Exception &) {
    return '!';
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s GLYPHS FEATURES ANSWERS\n", argv[0]);
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    char magic[4];
    if (!in || !in.read(magic, 4) || std::string(magic, 4) != kMagic)
      throw std::runtime_error(std::string("not a glyph file: ") + argv[1]);
    std::ofstream features(argv[2], std::ios::binary);
    std::ofstream answers(argv[3]);
    if (!features || !answers) throw std::runtime_error("cannot write the outputs");
    const varlo::Font fonts[3] = {varlo::Font(0), varlo::Font(1), varlo::Font(2)};
    const std::vector<float> none(varlo::LetterClassifier::kFeatureCount, 0.0f);

    for (long index = 0;; index++) {
      const int symbol = in.get();
      if (symbol == EOF) break;
      const int w = readU16(in), h = readU16(in);
      if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        throw std::runtime_error("record " + std::to_string(index) + ": bad size");
      varlo::Image picture(w, h);
      if (!in.read(reinterpret_cast<char *>(picture.pixels()), static_cast<std::streamsize>(w) * h))
        throw std::runtime_error("record " + std::to_string(index) + ": truncated pixels");

      varlo::ScopedSegments pieces;
      varlo::Segmentator::segmentate(picture, pieces.list(), 3, varlo::kInk);
      const varlo::Segment *glyph = nullptr;
      long glyphInk = 0, allInk = 0;
      for (const varlo::Segment *s : pieces.list()) {
        const long ink = std::lround(s->density() * s->getWidth() * s->getHeight());
        allInk += ink;
        if (ink > glyphInk) {
          glyphInk = ink;
          glyph = s;
        }
      }
      const char c = static_cast<char>(symbol);
      const std::string candidates = candidatesFor(c);
      std::vector<float> row = none;
      char found[4] = {'.', '.', '.', '.'};
      if (glyph != nullptr) {
        row = varlo::LetterClassifier::features(*glyph);
        for (int f = 0; f < 3; f++)
          found[f] = answer([&] { return fonts[f].findBest(glyph, candidates); });
        found[3] = answer(
            [&] { return varlo::LetterClassifier::classify(*glyph, candidates).symbol; });
      }
      features.write(reinterpret_cast<const char *>(row.data()),
                     static_cast<std::streamsize>(row.size() * sizeof(float)));
      answers << index << '\t' << c << '\t' << pieces.list().size() << '\t'
              << (allInk > 0 ? static_cast<double>(glyphInk) / allInk : 0.0) << '\t' << found[0]
              << '\t' << found[1] << '\t' << found[2] << '\t' << found[3] << '\n';
    }
    if (!features || !answers) throw std::runtime_error("writing the outputs failed");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "varlo_letter_features: %s\n", e.what());
    return 1;
  }
  return 0;
}
