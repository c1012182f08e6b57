#include "molecule/molfile_saver.h"

#include <cmath>
#include <ctime>
#include <map>

#include "core/c_locale.h"
#include "core/exception.h"
#include "io/output.h"
#include "molecule/molecule.h"

namespace varlo {

namespace {

// Configuration flags of the two wedge kinds on a single bond.
constexpr int kCfgWedgeUp = 1;
constexpr int kCfgWedgeDown = 3;

// Molfile units per pixel: the molecule's own average bond length, so that a molecule kept from
// an earlier run (or another variant of the same page) is written at its own scale. A molecule
// without bonds has no average, and one that is not a positive number would turn every
// coordinate into nan or inf; both give plain pixels.
double scaleOf(const Molecule &molecule) {
  const double scale = molecule.getAvgBondLength();
  if (!std::isfinite(scale) || scale <= 0.0) return 1.0;
  return scale;
}

// The symbol R carries its R-group number in the charge field, not a charge.
bool isRGroup(const Atom &atom) { return atom.labelFirst == 'R' && atom.labelSecond == 0; }

const Label *mappedLabel(const Molecule &molecule, const Skeleton::Vertex &vertex) {
  auto it = molecule.getMappedLabels().find(vertex);
  return it == molecule.getMappedLabels().end() ? nullptr : it->second;
}

}  // namespace

MolfileSaver::MolfileSaver(Output &output) : _molecule(nullptr), _output(output) {}

void MolfileSaver::saveMolecule(const Molecule &molecule) {
  // Coordinates must carry a decimal point whatever locale the host runs in.
  CLocale cLocale;
  _molecule = &molecule;
  _writeHeader();
  _writeCtab();
  _output.writeStringCR("M  END");
}

void MolfileSaver::_writeHeader() {
  std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  _output.writeCR();
  _output.printf("  -VARLO- %02d%02d%02d%02d%02d2D\n", local.tm_mon + 1, local.tm_mday,
                 (local.tm_year + 1900) % 100, local.tm_hour, local.tm_min);
  _output.writeCR();
  _output.printf("%3d%3d%3d%3d%3d%3d%3d%3d%3d%3d%3d V3000\n", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void MolfileSaver::_writeCtab() {
  const Molecule &molecule = *_molecule;
  _output.writeStringCR("M  V30 BEGIN CTAB");
  _output.printf("M  V30 COUNTS %d %d 0 0 0\n", molecule.getVerticesCount(),
                 molecule.getEdgesCount());
  _output.writeStringCR("M  V30 BEGIN ATOM");

  const double scale = scaleOf(*_molecule);
  std::map<Skeleton::Vertex, int> atomNumbers;
  int k = 0;
  for (const Skeleton::Vertex &vertex : molecule.getVertices()) {
    atomNumbers[vertex] = ++k;
    _output.printf("M  V30 %d ", k);

    const Label *label = mappedLabel(molecule, vertex);
    if (label == nullptr)
      _output.writeChar('C');
    else
      _writeAtomText(label->satom);

    const Vec2d position = molecule.getAtomPosition(vertex);
    _output.printf(" %lf %lf 0 0", position.x / scale, -position.y / scale);

    if (label != nullptr && label->satom.atoms.size() == 1) {
      const Atom &atom = label->satom.atoms.front();
      if (atom.charge != 0 && !isRGroup(atom)) _output.printf(" CHG=%d", atom.charge);
      if (atom.isotope > 0) _output.printf(" MASS=%d", atom.isotope);
    }
    _output.writeCR();
  }
  _output.writeStringCR("M  V30 END ATOM");

  _output.writeStringCR("M  V30 BEGIN BOND");
  int n = 0;
  for (const Skeleton::Edge &edge : molecule.getEdges()) {
    BondType type = molecule.getBondType(edge);
    int written = (type == SINGLE_UP || type == SINGLE_DOWN) ? static_cast<int>(SINGLE) : type;
    _output.printf("M  V30 %d %d %d %d", ++n, written, atomNumbers.at(molecule.getBondBegin(edge)),
                   atomNumbers.at(molecule.getBondEnd(edge)));
    if (type == SINGLE_UP)
      _output.printf(" CFG=%d\n", kCfgWedgeUp);
    else if (type == SINGLE_DOWN)
      _output.printf(" CFG=%d\n", kCfgWedgeDown);
    else
      _output.writeCR();
  }
  _output.writeStringCR("M  V30 END BOND");
  _output.writeStringCR("M  V30 END CTAB");
}

// The symbol text of a labelled atom, written a piece at a time so that no length limit of a
// formatted write can cut a long group.
void MolfileSaver::_writeAtomText(const Superatom &satom) {
  // A zero letter means "none" and is never written: a zero byte would end the text early for
  // readers of the buffer form.
  auto writeLetters = [this](const Atom &atom) {
    if (atom.labelFirst != 0) _output.writeChar(atom.labelFirst);
    if (atom.labelSecond != 0) _output.writeChar(atom.labelSecond);
  };

  if (satom.atoms.size() == 1) {
    writeLetters(satom.atoms.front());
    return;
  }
  // Several atoms make one group text, with "\S" before each superscript.
  for (const Atom &atom : satom.atoms) {
    if (atom.isotope > 0) _output.printf("\\S%d", atom.isotope);
    writeLetters(atom);
    if (atom.count > 1) _output.printf("%d", atom.count);
    if (isRGroup(atom)) {
      if (atom.charge != 0) _output.printf("\\S%d", atom.charge);
    } else if (atom.charge > 0) {
      _output.printf("\\S%d+", atom.charge);
    } else if (atom.charge < 0) {
      // Widened so that the most negative charge does not overflow.
      _output.printf("\\S%lld-", -static_cast<long long>(atom.charge));
    }
  }
}

}  // namespace varlo
