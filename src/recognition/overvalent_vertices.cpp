#include "recognition/overvalent_vertices.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "molecule/elements.h"
#include "recognition/glyph_text.h"

namespace varlo {

namespace {

// The glyph's ink: darker than this share of the way from its darkest pixels to paper.
constexpr double kGlyphLevel = 0.5;
// This share of the glyph box's pixels, the darkest, are passed over when its ink's darkest
// level is taken: specks of noise are darker than any letter.
constexpr double kSpeckPixels = 0.05;
// The glyph box: this many capital heights high and wide, centred on the vertex.
constexpr double kGlyphSide = 1.0;
// The letter must be at least this probable.
constexpr double kMinProbability = 0.5;
// An atom's letter is a capital.
constexpr char kCapitals[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// More bond orders than a carbon takes.
constexpr int kCarbonValence = 4;

// Bonds shorter than this share of the drawing's bond length tie the strokes of a letter, which
// the tracing makes at most this many vertices of, within this share of the bond length.
constexpr double kKnotBond = 0.5;
constexpr size_t kMaxKnot = 8;
constexpr double kMaxKnotSide = 0.75;

int orderOf(BondType type) { return type == DOUBLE ? 2 : type == TRIPLE ? 3 : 1; }

}  // namespace

int OvervalentVertices::read(const Image &grey, int capHeight, Molecule &m, SegmentDeque &symbols) {
  if (!grey.isInit() || capHeight <= 0) return 0;
  const Vec2d offset = m.getPlacement().offset;
  const int side = std::max(3, static_cast<int>(kGlyphSide * capHeight));
  int read = 0;
  const double bond = m.drawingBondLength();
  if (!(bond > 0)) return 0;
  std::set<Skeleton::Vertex> seen;
  for (const Skeleton::Vertex &v : m.getVertices()) {
    if (!m.containsVertex(v) || m.getMappedLabels().count(v) != 0 || seen.count(v) != 0) continue;
    // The vertex and those short bonds tie to it: the strokes of one letter.
    std::vector<Skeleton::Vertex> knot(1, v);
    bool labelled = false;
    for (size_t next = 0; next < knot.size() && knot.size() <= kMaxKnot; next++)
      for (const Skeleton::Edge &e : m.getIncidentEdges(knot[next])) {
        const Skeleton::Vertex w = m.getOtherEnd(e, knot[next]);
        if (!(m.getBondInfo(e).length < kKnotBond * bond) ||
            std::find(knot.begin(), knot.end(), w) != knot.end())
          continue;
        labelled = labelled || m.getMappedLabels().count(w) != 0;
        knot.push_back(w);
      }
    seen.insert(knot.begin(), knot.end());
    if (labelled || knot.size() > kMaxKnot) continue;
    struct Outer {
      Skeleton::Vertex far;
      BondType type;
      bool fromFar;
    };
    std::vector<Outer> outer;
    int sum = 0;
    bool aromatic = false;
    Vec2d p(0, 0);
    for (const Skeleton::Vertex &u : knot) {
      p.x += m.getVertexPos(u).x / knot.size();
      p.y += m.getVertexPos(u).y / knot.size();
      for (const Skeleton::Edge &e : m.getIncidentEdges(u)) {
        const Skeleton::Vertex w = m.getOtherEnd(e, u);
        if (std::find(knot.begin(), knot.end(), w) != knot.end()) continue;
        const BondType type = m.getBondType(e);
        aromatic = aromatic || type == AROMATIC;
        sum += orderOf(type);
        outer.push_back({w, type, isStereo(type) && m.getBondBegin(e) == w});
      }
    }
    if (aromatic || sum <= kCarbonValence) continue;
    double x0k = p.x, y0k = p.y, x1k = p.x, y1k = p.y;
    for (const Skeleton::Vertex &u : knot) {
      x0k = std::min(x0k, m.getVertexPos(u).x);
      y0k = std::min(y0k, m.getVertexPos(u).y);
      x1k = std::max(x1k, m.getVertexPos(u).x);
      y1k = std::max(y1k, m.getVertexPos(u).y);
    }
    if (std::max(x1k - x0k, y1k - y0k) > kMaxKnotSide * bond) continue;
    const int x0 = std::max(0, static_cast<int>(p.x + offset.x) - side / 2);
    const int y0 = std::max(0, static_cast<int>(p.y + offset.y) - side / 2);
    const int x1 = std::min(grey.getWidth() - 1, x0 + side - 1);
    const int y1 = std::min(grey.getHeight() - 1, y0 + side - 1);
    if (x1 <= x0 || y1 <= y0) continue;
    std::vector<int> levels;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) levels.push_back(grey.getByte(x, y));
    const size_t passed = static_cast<size_t>(kSpeckPixels * levels.size());
    std::nth_element(levels.begin(), levels.begin() + passed, levels.end());
    const int level = levels[passed] + static_cast<int>((255 - levels[passed]) * kGlyphLevel);
    Image glyph(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
        glyph.getByte(x - x0, y - y0) = grey.getByte(x, y) < level ? kInk : kPaper;
    std::string text;
    double least = 0;
    const bool ok = GlyphText::read(glyph, text, least, kCapitals);
    if (!ok || least < kMinProbability || (text != "S" && text != "P") ||
        Elements::implicitHydrogens(text, 0, sum) < 0)
      continue;
    auto segment = std::make_unique<Segment>();
    segment->init(glyph.getWidth(), glyph.getHeight());
    for (int i = 0; i < glyph.getWidth() * glyph.getHeight(); i++) (*segment)[i] = glyph[i];
    segment->getX() = x0;
    segment->getY() = y0;
    const Skeleton::Vertex atom = m.addVertex(p);
    for (const Outer &o : outer) {
      if (!m.findEdge(atom, o.far).isNull()) continue;
      if (o.fromFar)
        m.addBond(o.far, atom, o.type);
      else
        m.addBond(atom, o.far, o.type);
    }
    for (const Skeleton::Vertex &u : knot) m.removeVertex(u);
    m.getLabels().emplace_back();
    Label &label = m.getLabels().back();
    label.symbols.push_back(segment.get());
    label.rect = Rectangle(x0 - static_cast<int>(offset.x), y0 - static_cast<int>(offset.y),
                           x1 - x0 + 1, y1 - y0 + 1);
    label.satom.atoms.emplace_back();
    label.satom.atoms.back().labelFirst = text[0];
    m.getMappedLabels()[atom] = &label;
    symbols.push_back(segment.release());
    read++;
  }
  return read;
}

}  // namespace varlo
