#ifndef VARLO_MOLECULE_MOLFILE_SAVER_H
#define VARLO_MOLECULE_MOLFILE_SAVER_H

namespace varlo {

class GroupDictionary;
class Molecule;
class Output;
struct Superatom;

// Writes a molecule as a molfile with a V3000 connection table. Coordinates are pixels divided by
// the session's "AvgBondLength", so bonds come out about one unit long, with y pointing up.
//
// The plain form writes each label as one atom whose symbol is the label's text, as drawn. The
// expanded form writes what every reader accepts: a group label becomes its atoms and bonds,
// kept together as a superatom ("SUP") S-group whose LABEL is the text as drawn; R, R1 ... as
// R-group atoms "R#" with RGROUPS; variables (X, Ar ...) as pseudo-atoms "*" and labels that make
// no sense as "A" atoms, each inside a one-atom superatom that keeps the text. An atom with more
// bonds than any reader allows it (an H with two, a carbon with five) is written as "A" too.
class MolfileSaver {
 public:
  // The plain form. The output must outlive the saver.
  explicit MolfileSaver(Output &output);
  // The expanded form, reading labels with `groups`; both must outlive the saver.
  MolfileSaver(Output &output, const GroupDictionary &groups);

  void saveMolecule(const Molecule &molecule);

 private:
  void _writeHeader();
  void _writeCtab();
  void _writeExpandedCtab();
  void _writeAtomText(const Superatom &satom);

  const Molecule *_molecule;
  Output &_output;
  // Null for the plain form.
  const GroupDictionary *_groups = nullptr;
};

}  // namespace varlo

#endif
