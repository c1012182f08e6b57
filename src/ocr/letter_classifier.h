#ifndef VARLO_OCR_LETTER_CLASSIFIER_H
#define VARLO_OCR_LETTER_CLASSIFIER_H

#include <string>
#include <vector>

#include "image/image.h"
#include "segmentation/segment.h"

namespace varlo {

// Reads one character from the picture of a segment with a small neural network (one hidden
// layer) learned from glyphs rendered in many faces, sizes and degradations. The weights are
// constant tables (letter_classifier_tables.cpp, made by tools/lettergen); nothing is loaded.
//
// The network tells shapes apart, not characters: a lower-case letter that is a smaller copy of
// its capital (c and C, o and O ...) shares the capital's class, since a picture scaled to a
// fixed grid cannot tell them apart; the label grammar decides between them.
class LetterClassifier {
 public:
  // Side of the square grid the glyph is scaled into, its aspect kept by centring.
  static constexpr int kGrid = 16;
  // The grid cells row by row, then the width's share of width + height, the ink's share of the
  // box, and the number of holes as three flags (none, one, two or more).
  static constexpr int kFeatureCount = kGrid * kGrid + 5;

  struct Answer {
    // 0 when no candidate is a character the classifier knows.
    char symbol = 0;
    // The answer's probability among the known candidates (their probabilities sum to 1).
    double probability = 0.0;
  };

  // The features of a glyph picture (ink is 0, anything else paper), over the box of its ink.
  // Fails with NoContourException when the picture holds no ink.
  static std::vector<float> features(const Image &glyph);

  // The most probable of the candidate characters; of equally probable ones (two characters of
  // one class) the first in the string. Characters the classifier does not know are passed over.
  static Answer classify(const Image &glyph, const std::string &candidates);

  // Whether `c` is one of the characters the classifier knows.
  static bool knows(char c);

  // The network's probability for every class, in class order, for given features.
  static std::vector<double> classProbabilities(const std::vector<float> &features);
  // Class of a character; -1 for one the classifier does not know.
  static int classOf(char c);
};

}  // namespace varlo

#endif
