#include "molecule/label_speller.h"

#include <cctype>
#include <set>

namespace varlo {

namespace {

struct Confusion {
  const char *read;
  const char *meant;
};

// What the recognizer reads, and what was drawn. Taken from the misreadings of real patent and
// generated drawings; the direction matters (H is often read as N, N seldom as H).
constexpr Confusion kConfusions[] = {
    {"N", "H"}, {"E", "F"}, {"L", "F"}, {"B", "F"}, {"9", "3"}, {"I", "l"},
    {"1", "l"}, {"l", "I"}, {"1", "I"}, {"l", "1"}, {"I", "1"}, {"0", "O"},
    {"O", "0"}, {"5", "S"}, {"S", "5"}, {"8", "B"}, {"B", "8"},
    // A C touching the H after it, in bold faces set tight, is one glyph much like an M.
    {"M", "CH"},
    // A subscript 3 scanned thick closes its middle and opens like a small s.
    {"s", "3"},
    // The subscript 2 of an O2 touching the O's lower right makes a Q.
    {"Q", "O2"},
};

// Subscripts that are small and thin enough to be lost.
constexpr char kLostDigits[] = "23";
constexpr char kUnreadLetter = '?';
constexpr char kCapitalLetters[] = "ABCFHIKLMNOPSTZ";

struct Edit {
  std::string text;
  bool guessed;
};

// A guess needs letters that were read around it to be checked against.
constexpr int kMinLettersForGuess = 2;

int readLetters(const std::string &text) {
  int letters = 0;
  for (char c : text) letters += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
  return letters;
}

// One edit of `text` at each position, in position order.
std::vector<Edit> oneEdit(const std::string &text, int lettersRead) {
  std::vector<Edit> out;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (text[i] == kUnreadLetter && lettersRead >= kMinLettersForGuess) {
      for (const char *c = kCapitalLetters; *c != 0; c++)
        out.push_back({text.substr(0, i) + *c + text.substr(i + 1), true});
    }
    for (const Confusion &confusion : kConfusions) {
      const std::string read = confusion.read;
      if (text.compare(i, read.size(), read) == 0)
        out.push_back({text.substr(0, i) + confusion.meant + text.substr(i + read.size()), false});
    }
    // A subscript lost after a letter, where no digit follows already.
    const bool letter = std::isalpha(static_cast<unsigned char>(text[i])) != 0;
    const bool digitNext =
        i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0;
    if (letter && !digitNext)
      for (const char *d = kLostDigits; *d != 0; d++)
        out.push_back({text.substr(0, i + 1) + *d + text.substr(i + 1), false});
  }
  return out;
}

}  // namespace

std::vector<LabelSpeller::Spelling> LabelSpeller::spellings(const std::string &text) {
  std::vector<Spelling> out;
  std::set<std::string> seen;
  out.push_back({text, 0, false});
  seen.insert(text);
  if (text.size() > kMaxSpeltLength) return out;
  const int lettersRead = readLetters(text);
  const int maxEdits = lettersRead >= kLettersForTwoEdits ? kMaxEdits : 1;
  std::vector<Spelling> level = {out.front()};
  for (int edits = 1; edits <= maxEdits; edits++) {
    std::vector<Spelling> next;
    for (const Spelling &from : level)
      for (const Edit &edit : oneEdit(from.text, lettersRead)) {
        if (out.size() >= kMaxSpellings) return out;
        if (seen.insert(edit.text).second) {
          out.push_back({edit.text, edits, from.guessed || edit.guessed});
          next.push_back(out.back());
        }
      }
    level.swap(next);
  }
  return out;
}

}  // namespace varlo
