#include "molecule/molfile_saver.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/c_locale.h"
#include "core/exception.h"
#include "io/output.h"
#include "molecule/fragment_layout.h"
#include "molecule/label_resolver.h"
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

// Where the plain form puts a vertex, in molfile units: a one-line label at the middle of its
// box, anything else at the vertex.
Vec2d plainPosition(const Molecule &molecule, const Skeleton::Vertex &vertex, const Label *label,
                    double scale) {
  if (label != nullptr && label->secondBaseline == -1) {
    const Rectangle &rect = label->rect;
    return Vec2d(static_cast<double>(rect.x + rect.width / 2) / scale,
                 -static_cast<double>(rect.y + rect.height / 2) / scale);
  }
  const Vec2d position = molecule.getVertexPos(vertex);
  return Vec2d(position.x / scale, -position.y / scale);
}

// Pseudo-atom symbols of the expanded form: "*" for a variable part, "A" (any atom) for a label
// that could not be read.
constexpr char kVariableSymbol[] = "*";
constexpr char kUnknownSymbol[] = "A";
constexpr char kRGroupSymbol[] = "R#";
// V3000 lines longer than this go on with " -" and a new "M  V30 " line.
constexpr std::size_t kMaxV30Line = 78;

struct AtomRecord {
  std::string symbol;
  Vec2d position;
  int charge = 0;
  int isotope = 0;
  int rgroup = 0;
};

struct BondRecord {
  int order;
  int begin;
  int end;
  int cfg;
};

struct SuperatomRecord {
  std::vector<int> atoms;
  std::vector<int> crossingBonds;
  // (atom inside, atom outside) for each crossing bond.
  std::vector<std::pair<int, int>> attachments;
  std::string label;
};

// S-group labels are quoted strings; anything but the characters of a label becomes '?', so no
// text read from a drawing can end the field or the line early.
std::string safeLabel(const std::string &text) {
  std::string out;
  for (char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '+' || c == '-' || c == '^' || c == '\'';
    out += plain ? c : '?';
  }
  return out;
}

std::string list(const std::vector<int> &items) {
  std::string text = "(" + std::to_string(items.size());
  for (int item : items) text += " " + std::to_string(item);
  return text + ")";
}

}  // namespace

MolfileSaver::MolfileSaver(Output &output) : _molecule(nullptr), _output(output) {}

MolfileSaver::MolfileSaver(Output &output, const GroupDictionary &groups)
    : _molecule(nullptr), _output(output), _groups(&groups) {}

void MolfileSaver::saveMolecule(const Molecule &molecule) {
  // Coordinates must carry a decimal point whatever locale the host runs in.
  CLocale cLocale;
  _molecule = &molecule;
  _writeHeader();
  if (_groups != nullptr)
    _writeExpandedCtab();
  else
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

void MolfileSaver::_writeExpandedCtab() {
  const Molecule &molecule = *_molecule;
  const double scale = scaleOf(molecule);
  const LabelResolver resolver(*_groups);
  const std::vector<Skeleton::Vertex> vertices = molecule.getVertices();
  const std::vector<Skeleton::Edge> edges = molecule.getEdges();

  std::map<Skeleton::Vertex, int> atomNumbers;
  std::vector<AtomRecord> atoms(vertices.size());
  std::vector<LabelReading> readings(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); i++) {
    atomNumbers[vertices[i]] = static_cast<int>(i) + 1;
    const Label *label = mappedLabel(molecule, vertices[i]);
    atoms[i].position = plainPosition(molecule, vertices[i], label, scale);
    readings[i] = resolver.resolve(molecule, vertices[i]);
  }

  // A bare R takes the lowest number that no numbered R of the drawing uses.
  std::set<int> used;
  for (const LabelReading &reading : readings) {
    if (reading.kind == LabelReading::Kind::RGroup && reading.rgroup > 0)
      used.insert(reading.rgroup);
    for (const FragmentAtom &atom : reading.fragment.atoms)
      if (atom.rgroup > 0) used.insert(atom.rgroup);
  }
  int bareR = 1;
  while (used.count(bareR) != 0) bareR++;

  std::vector<BondRecord> bonds;
  for (const Skeleton::Edge &edge : edges) {
    const BondType type = molecule.getBondType(edge);
    const int order = (type == SINGLE_UP || type == SINGLE_DOWN) ? static_cast<int>(SINGLE) : type;
    const int cfg = type == SINGLE_UP ? kCfgWedgeUp : type == SINGLE_DOWN ? kCfgWedgeDown : 0;
    bonds.push_back({order, atomNumbers.at(molecule.getBondBegin(edge)),
                     atomNumbers.at(molecule.getBondEnd(edge)), cfg});
  }
  auto crossing = [&](std::size_t i, SuperatomRecord &group) {
    const int self = static_cast<int>(i) + 1;
    for (std::size_t b = 0; b < edges.size(); b++) {
      if (bonds[b].begin != self && bonds[b].end != self) continue;
      group.crossingBonds.push_back(static_cast<int>(b) + 1);
      group.attachments.push_back({self, bonds[b].begin == self ? bonds[b].end : bonds[b].begin});
    }
  };

  std::vector<SuperatomRecord> superatoms;
  for (std::size_t i = 0; i < vertices.size(); i++) {
    const LabelReading &reading = readings[i];
    AtomRecord &atom = atoms[i];
    switch (reading.kind) {
      case LabelReading::Kind::Element: {
        const FragmentAtom &element = reading.fragment.atoms.front();
        atom.symbol = element.symbol;
        atom.charge = element.charge;
        atom.isotope = element.isotope;
        break;
      }
      case LabelReading::Kind::RGroup:
        atom.symbol = kRGroupSymbol;
        atom.rgroup = reading.rgroup > 0 ? reading.rgroup : bareR;
        break;
      case LabelReading::Kind::Variable:
      case LabelReading::Kind::Unknown: {
        atom.symbol =
            reading.kind == LabelReading::Kind::Variable ? kVariableSymbol : kUnknownSymbol;
        if (reading.text.empty()) break;
        SuperatomRecord group;
        group.atoms = {static_cast<int>(i) + 1};
        group.label = reading.text;
        crossing(i, group);
        superatoms.push_back(group);
        break;
      }
      case LabelReading::Kind::Group: {
        const Fragment &fragment = reading.fragment;
        // The attachment atom one bond length from the atom it is bonded to, the rest beyond.
        std::vector<Vec2d> neighbours;
        for (const Skeleton::Edge &edge : molecule.getIncidentEdges(vertices[i])) {
          const Skeleton::Vertex other = molecule.getOtherEnd(edge, vertices[i]);
          neighbours.push_back(atoms[static_cast<std::size_t>(atomNumbers.at(other) - 1)].position);
        }
        Vec2d anchor = atom.position;
        Vec2d outward(0, 0);
        if (fragment.secondAttachment >= 0) {
          // A chain between bonds on either side runs from the left towards the right.
          outward = Vec2d(1, 0);
        } else if (neighbours.size() == 1) {
          const Vec2d end = molecule.getVertexPos(vertices[i]);
          Vec2d along(end.x / scale - neighbours[0].x, -end.y / scale - neighbours[0].y);
          const double length = along.norm();
          if (length > 1e-9) {
            along.scale(1.0 / length);
            anchor = Vec2d(neighbours[0].x + along.x, neighbours[0].y + along.y);
            outward = along;
          }
        } else if (!neighbours.empty()) {
          Vec2d mean(0, 0);
          for (const Vec2d &n : neighbours) mean.add(n);
          mean.scale(1.0 / static_cast<double>(neighbours.size()));
          outward = Vec2d(anchor.x - mean.x, anchor.y - mean.y);
        }
        const std::vector<Vec2d> places = FragmentLayout::place(fragment, anchor, outward);
        SuperatomRecord group;
        std::vector<int> numbers(fragment.atoms.size());
        for (std::size_t a = 0; a < fragment.atoms.size(); a++) {
          AtomRecord record;
          record.symbol = fragment.atoms[a].symbol;
          record.charge = fragment.atoms[a].charge;
          record.isotope = fragment.atoms[a].isotope;
          record.rgroup = fragment.atoms[a].rgroup;
          if (record.symbol == kRGroupSymbol && record.rgroup == 0) record.rgroup = bareR;
          record.position = places[a];
          if (static_cast<int>(a) == fragment.attachment) {
            numbers[a] = static_cast<int>(i) + 1;
            // By index: the pushes of the atoms before it may have moved `atom`'s storage.
            atoms[i] = record;
          } else {
            atoms.push_back(record);
            numbers[a] = static_cast<int>(atoms.size());
          }
          group.atoms.push_back(numbers[a]);
        }
        for (const FragmentBond &bond : fragment.bonds)
          bonds.push_back({bond.order, numbers[static_cast<std::size_t>(bond.begin)],
                           numbers[static_cast<std::size_t>(bond.end)], 0});
        std::sort(group.atoms.begin(), group.atoms.end());
        group.label = reading.text;
        crossing(i, group);
        if (fragment.secondAttachment >= 0) {
          // The bonds to the linked neighbours leave from the chain's other end.
          const int second = numbers[static_cast<std::size_t>(fragment.secondAttachment)];
          std::set<int> linked;
          for (const Skeleton::Vertex &v : reading.linkedNeighbours)
            linked.insert(atomNumbers.at(v));
          for (std::size_t c = 0; c < group.crossingBonds.size(); c++) {
            BondRecord &bond = bonds[static_cast<std::size_t>(group.crossingBonds[c] - 1)];
            if (linked.count(group.attachments[c].second) == 0) continue;
            (bond.begin == group.attachments[c].first ? bond.begin : bond.end) = second;
            group.attachments[c].first = second;
          }
        }
        superatoms.push_back(group);
        break;
      }
    }
  }

  _output.writeStringCR("M  V30 BEGIN CTAB");
  _output.printf("M  V30 COUNTS %d %d %d 0 0\n", static_cast<int>(atoms.size()),
                 static_cast<int>(bonds.size()), static_cast<int>(superatoms.size()));
  _output.writeStringCR("M  V30 BEGIN ATOM");
  for (std::size_t k = 0; k < atoms.size(); k++) {
    const AtomRecord &atom = atoms[k];
    _output.printf("M  V30 %d ", static_cast<int>(k) + 1);
    _output.writeString(atom.symbol.c_str());
    _output.printf(" %lf %lf 0 0", atom.position.x, atom.position.y);
    if (atom.charge != 0) _output.printf(" CHG=%d", atom.charge);
    if (atom.isotope > 0) _output.printf(" MASS=%d", atom.isotope);
    if (atom.rgroup > 0) _output.printf(" RGROUPS=(1 %d)", atom.rgroup);
    _output.writeCR();
  }
  _output.writeStringCR("M  V30 END ATOM");
  _output.writeStringCR("M  V30 BEGIN BOND");
  for (std::size_t n = 0; n < bonds.size(); n++) {
    const BondRecord &bond = bonds[n];
    _output.printf("M  V30 %d %d %d %d", static_cast<int>(n) + 1, bond.order, bond.begin, bond.end);
    if (bond.cfg != 0) _output.printf(" CFG=%d", bond.cfg);
    _output.writeCR();
  }
  _output.writeStringCR("M  V30 END BOND");
  if (!superatoms.empty()) {
    _output.writeStringCR("M  V30 BEGIN SGROUP");
    for (std::size_t g = 0; g < superatoms.size(); g++) {
      const SuperatomRecord &group = superatoms[g];
      std::vector<std::string> fields = {std::to_string(g + 1), "SUP", "0",
                                         "ATOMS=" + list(group.atoms)};
      if (!group.crossingBonds.empty()) fields.push_back("XBONDS=" + list(group.crossingBonds));
      fields.push_back("LABEL=\"" + safeLabel(group.label) + "\"");
      for (std::size_t a = 0; a < group.attachments.size(); a++)
        fields.push_back("SAP=(3 " + std::to_string(group.attachments[a].first) + " " +
                         std::to_string(group.attachments[a].second) + " " + std::to_string(a + 1) +
                         ")");
      // Long lists go on over several lines, each but the last ending in " -"; a line breaks
      // only where a space was, so joining the lines gives the text back.
      std::vector<std::string> words;
      for (const std::string &field : fields) {
        std::size_t from = 0;
        for (std::size_t space; (space = field.find(' ', from)) != std::string::npos;
             from = space + 1)
          words.push_back(field.substr(from, space - from));
        words.push_back(field.substr(from));
      }
      std::string line = "M  V30";
      for (const std::string &word : words) {
        if (line.size() + 1 + word.size() > kMaxV30Line && line.size() > 6) {
          _output.writeString(line.c_str());
          _output.writeStringCR(" -");
          line = "M  V30";
        }
        line += " " + word;
      }
      _output.writeStringCR(line.c_str());
    }
    _output.writeStringCR("M  V30 END SGROUP");
  }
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
