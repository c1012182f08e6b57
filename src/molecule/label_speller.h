#ifndef VARLO_MOLECULE_LABEL_SPELLER_H
#define VARLO_MOLECULE_LABEL_SPELLER_H

#include <cstddef>
#include <string>
#include <vector>

namespace varlo {

// The texts a label may really have been, given the mistakes that letter recognition makes on
// real drawings: H read as N (NH as "NN", CH3 as "CN3"), F as E, L or B (CF3 as "CE3"), 3 as 9,
// l, I and 1 for one another, O and 0, S and 5, B and 8, a C touching its H read as M (CH2 as
// "M2"), a lost subscript 2 or 3, and a letter that could not be read at all ('?'). The caller
// keeps the first spelling that makes sense at the label's place, so the order is the ranking:
// fewer and likelier edits first.
class LabelSpeller {
 public:
  struct Spelling {
    std::string text;
    // The edits made: 0 for the text as read.
    int edits = 0;
    // A letter that could not be read was guessed; such a spelling is worth no more than the
    // known group it completes.
    bool guessed = false;
  };

  // A short label has too little text read to check two edits against: "ABC" would become
  // anything. Longer texts than kMaxSpeltLength are not labels worth respelling.
  static constexpr int kMaxEdits = 2;
  static constexpr int kLettersForTwoEdits = 5;
  static constexpr std::size_t kMaxSpeltLength = 8;
  // Real labels have far fewer spellings within two edits; the bound keeps pages of stray text
  // fast.
  static constexpr std::size_t kMaxSpellings = 250;

  // The text as read, then every text within the edits allowed for its length (one, or two for
  // a text of five letters or more), by number of edits and, within that, from the first
  // position of the text to the last. No text appears twice.
  static std::vector<Spelling> spellings(const std::string &text);
};

}  // namespace varlo

#endif
