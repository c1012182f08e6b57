/*
 * Keeps groups, parsed once at loading, in one map and the misread spellings that stand for them
 * in another. All entries come in through `loadText`, which both the built-in text and files are
 * passed to. A label is in one map at most, because adding it to one erases it from the other.
 * Lookups try the groups first and then take a single step through the readings.
 */
#include "molecule/group_dictionary.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/exception.h"
#include "io/scanner.h"
#include "molecule/fragment_smiles.h"

namespace varlo {

namespace {

constexpr char kBuiltInSource[] = "built-in groups";
// Has to stand as a word of its own: "CE3=CF3" without spaces is taken for a label and refused for
// its '='.
constexpr char kReadingMark[] = "=";

bool isLabelText(const std::string &label) {
  if (label.empty() || label.size() > GroupDictionary::kMaxLabelLength) return false;
  bool letter = false;
  for (char c : label) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The bound of 128 keeps out accented letters that some locales count as alphabetic.
    if (std::isalpha(u) && u < 128) {
      letter = true;
    } else if (!(std::isdigit(u) || c == '+' || c == '-')) {
      return false;
    }
  }
  return letter;
}

// Splits a line into its words; tabs and spaces separate them. A word that starts with '#'
// starts a comment: inside a word '#' is the triple bond of SMILES.
std::vector<std::string> wordsOf(const std::string &line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  // `>>` also skips '\r', so lines with Windows endings give the same words.
  for (std::string word; in >> word;) {
    if (word[0] == '#') break;
    words.push_back(word);
  }
  return words;
}

}  // namespace

GroupDictionary GroupDictionary::builtIn() {
  GroupDictionary dictionary;
  dictionary.loadText(builtInText(), kBuiltInSource);
  return dictionary;
}

void GroupDictionary::loadText(const std::string &text, const std::string &source) {
  // Built aside and committed at the end, so that a bad line leaves the dictionary as it was.
  std::map<std::string, Group> groups = _groups;
  std::map<std::string, std::string> readings = _readings;
  // Line numbers of the readings, kept because their targets are checked only after the last line:
  // a reading may stand above the group it names.
  std::vector<std::pair<int, std::string>> readingLines;

  auto fail = [&source](int line, const std::string &why) {
    throw IOException("group file %s line %d: %s", source.c_str(), line, why.c_str());
  };

  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    number++;
    for (char c : line)
      if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r')
        fail(number, "control character in the line");
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) continue;
    const std::string &label = words[0];
    if (!isLabelText(label))
      fail(number, "'" + label.substr(0, 40) +
                       "' is no label (1 to 16 letters, digits, '+' or '-', with a letter)");
    if (words.size() == 1) fail(number, "label '" + label + "' has no SMILES");
    if (words[1] == kReadingMark) {
      if (words.size() != 3 || !isLabelText(words[2]))
        fail(number, "a reading is written 'LABEL = OTHER'");
      if (words[2] == label) fail(number, "label '" + label + "' reads as itself");
      // The later entry wins across both maps; without this, `find` would still return the old
      // group and never reach the reading.
      groups.erase(label);
      readings[label] = words[2];
      readingLines.emplace_back(number, label);
      continue;
    }
    if (words.size() > 2) fail(number, "more than a label and a SMILES");
    Group group;
    group.label = label;
    group.smiles = words[1];
    std::string error;
    if (!FragmentSmiles::parse(group.smiles, group.fragment, error))
      fail(number, "SMILES '" + group.smiles.substr(0, 60) + "' of " + label + ": " + error);
    readings.erase(label);
    groups[label] = group;
  }
  // A reading names a group, not another reading, so lookups never chase a chain.
  for (const auto &entry : readingLines) {
    auto reading = readings.find(entry.second);
    if (reading == readings.end()) continue;  // replaced by a group further down
    if (groups.find(reading->second) == groups.end())
      fail(entry.first, "'" + reading->second + "' is no group");
  }
  // Nothing can fail from here on. The old map nodes go away with the local maps, so pointers that
  // `find` returned earlier are invalid after a successful load.
  _groups.swap(groups);
  _readings.swap(readings);
  _longestLabel = 0;
  for (const auto &entry : _groups) _longestLabel = std::max(_longestLabel, entry.first.size());
  // Readings count too: LabelResolver cuts no word longer than this, so a longer reading would
  // never be looked up.
  for (const auto &entry : _readings) _longestLabel = std::max(_longestLabel, entry.first.size());
}

void GroupDictionary::loadFile(const std::string &path) {
  FileScanner scanner(path);
  // Checked before reading, so an oversized file is never brought into memory.
  if (scanner.length() > kMaxFileBytes)
    throw IOException("group file %s is larger than %d bytes", path.c_str(), kMaxFileBytes);
  std::string text;
  scanner.readAll(text);
  loadText(text, path);
}

// The pointer is into `_groups` and is good until the next load. For "CE3 = CF3", looking up "CE3"
// returns the group whose label is "CF3".
const GroupDictionary::Group *GroupDictionary::find(const std::string &label) const {
  auto group = _groups.find(label);
  if (group != _groups.end()) return &group->second;
  auto reading = _readings.find(label);
  if (reading == _readings.end()) return nullptr;
  group = _groups.find(reading->second);
  // A later text can turn the target group into a reading, and `loadText` checks just the readings
  // of its own text; such a label finds nothing.
  return group == _groups.end() ? nullptr : &group->second;
}

std::vector<std::string> GroupDictionary::labels() const {
  std::vector<std::string> all;
  for (const auto &entry : _groups) all.push_back(entry.first);
  for (const auto &entry : _readings) all.push_back(entry.first);
  // Each map is in order by itself, but the two lists joined are not.
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace varlo
