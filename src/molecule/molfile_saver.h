#ifndef VARLO_MOLECULE_MOLFILE_SAVER_H
#define VARLO_MOLECULE_MOLFILE_SAVER_H

namespace varlo {

class Molecule;
class Output;
struct Superatom;

// Writes a molecule as a molfile with a V3000 connection table. Coordinates are pixels divided by
// the session's "AvgBondLength", so bonds come out about one unit long, with y pointing up.
class MolfileSaver {
 public:
  // The output must outlive the saver.
  explicit MolfileSaver(Output &output);

  void saveMolecule(const Molecule &molecule);

 private:
  void _writeHeader();
  void _writeCtab();
  void _writeAtomText(const Superatom &satom);

  const Molecule *_molecule;
  Output &_output;
};

}  // namespace varlo

#endif
