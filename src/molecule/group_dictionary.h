#ifndef VARLO_MOLECULE_GROUP_DICTIONARY_H
#define VARLO_MOLECULE_GROUP_DICTIONARY_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "molecule/fragment.h"

namespace varlo {

// The groups that multi-atom labels stand for: label text -> atoms and bonds. The built-in
// groups are themselves written in the file format below, so a host file reads exactly like
// them.
//
// Dictionary file: plain text, one entry a line; a word that starts with '#' starts a comment
// (inside a SMILES '#' is a triple bond); blank lines are skipped.
//   LABEL SMILES       a group: the SMILES has one '*' where the group is attached
//                      ("CO2H *C(=O)O", "Ph *c1ccccc1")
//   LABEL = OTHER      a reading: LABEL is how the recognizer misreads the label OTHER
//                      ("CE3 = CF3"); OTHER must be a group of this file or of the dictionary
// A LABEL is 1 to 16 characters, letters, digits, '+' and '-', with at least one letter, written
// as the label reads with its counts and charge ("CO2H", "NMe3+"). A later entry replaces an
// earlier one of the same LABEL.
class GroupDictionary {
 public:
  struct Group {
    // The label the group is known by: for a reading, the label it stands for.
    std::string label;
    std::string smiles;
    Fragment fragment;
  };

  static constexpr std::size_t kMaxLabelLength = 16;
  // Larger files are refused before parsing; real dictionaries are a few kilobytes.
  static constexpr int kMaxFileBytes = 1 << 20;

  // An empty dictionary.
  GroupDictionary() = default;
  // The built-in groups of medicinal and patent chemistry.
  static GroupDictionary builtIn();
  // The text of the built-in groups, in the file format.
  static const char *builtInText();

  // Adds the entries of a dictionary text, replacing those of the same labels. All or nothing:
  // on a malformed line an IOException names `source` and the line, and nothing changes.
  void loadText(const std::string &text, const std::string &source);
  // The same for the file at `path`, opened as given.
  void loadFile(const std::string &path);

  // The group for a label text, through readings; null when there is none.
  const Group *find(const std::string &label) const;
  // Every label, groups and readings, in text order.
  std::vector<std::string> labels() const;
  std::size_t groupCount() const { return _groups.size(); }
  // The length of the longest label, groups and readings.
  std::size_t longestLabel() const { return _longestLabel; }

 private:
  std::size_t _longestLabel = 0;
  std::map<std::string, Group> _groups;
  std::map<std::string, std::string> _readings;
};

}  // namespace varlo

#endif
