#include "recognition/graph_letters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/image_utils.h"
#include "recognition/glued_tails.h"
#include "recognition/glyph_text.h"
#include "recognition/grey_profile.h"
#include "vector/algebra.h"
#include "vector/cell_grid.h"

namespace varlo {

namespace {

// Bonds shorter than this share of the drawing's bond length tie a knot together.
constexpr double kKnotBond = 0.5;
// The longer side of a knot's box, in bond lengths: a letter's size, or a little less where blur
// joined its strokes short of their ends.
constexpr double kMinKnotSide = 0.2;
constexpr double kMaxKnotSide = 0.75;
// The glyph is cut from the knot's box widened by this share of the bond length (the strokes
// around the traced lines), at least two pixels: no wider, or the glyph takes in the ends of
// the bonds that run into the letter and reads as another letter.
constexpr double kGlyphMargin = 0.05;
// The glyph's ink: darker than this share of the way from its darkest pixel to white.
constexpr double kGlyphLevel = 0.5;
// Every letter read must be at least this probable.
constexpr double kMinProbability = 0.9;
// A vertex this close to a label's box lies on the label's letters.
constexpr double kLabelMargin = 2;
// An H belongs to a label when it stands beside it or below it: centres apart by less than this
// many glyph sizes along the line, and half a size across.
constexpr double kHydrogenReach = 1.6;
// A loose end's letter: its bond is at least this share of the drawing's bond length, and no
// label lies within a capital height of the end. Capital heights beyond this share of the bond
// length are no letters'.
constexpr double kMinEndBond = 0.5;
constexpr double kMaxCapShare = 1.0;
// Short bonds hanging from a loose end within a capital height of it, at most this many
// vertices, are strokes of its letter traced as stubs.
constexpr size_t kMaxStubs = 6;
// The bond's width is measured over this stretch of it, in shares of its length from its far
// atom: clear of both ends.
constexpr double kWidthFrom = 0.2, kWidthTo = 0.5;
// The letter starts where the ink across the bond is wider than this many bond widths and by
// this share of the capital height (a stroke of a letter across the bond, or to one side of
// it), for this many samples of half a pixel in a row (not a speck on the line).
constexpr double kLetterWidening = 1.8;
constexpr double kMinLetterSpread = 0.2;
constexpr int kWidenedSamples = 3;
// The letter is looked for from halfway along the bond, or from this many capital heights before
// the loose end where that is nearer (the tracing runs on through a letter, not much farther),
// to this many beyond it, which the tracing may leave short of the letter's far side.
constexpr double kBeforeEnd = 1.5;
constexpr double kBeyondEnd = 0.5;
// The letter's ink: this many capital heights along the bond from where it starts and this many
// to either side of the bond.
constexpr double kLetterDepth = 1.1;
constexpr double kLetterSide = 0.75;
// Ink ending this many capital heights from where the letter starts is a letter's upper part.
constexpr double kShortLetter = 0.8;
// Makes `glyph`, found at `box` (in the molecule's positions), the label of `atom`, holding
// `atoms`; the glyph's segment goes to `symbols`.
void addLabel(Molecule &m, const Skeleton::Vertex &atom, const Image &glyph, const Rectangle &box,
              const std::vector<Atom> &atoms, SegmentDeque &symbols) {
  auto segment = std::make_unique<Segment>();
  segment->init(glyph.getWidth(), glyph.getHeight());
  for (int i = 0; i < glyph.getWidth() * glyph.getHeight(); i++) (*segment)[i] = glyph[i];
  segment->getX() = box.x;
  segment->getY() = box.y;
  m.getLabels().emplace_back();
  Label &label = m.getLabels().back();
  label.symbols.push_back(segment.get());
  label.rect = box;
  label.satom.atoms = atoms;
  m.getMappedLabels()[atom] = &label;
  symbols.push_back(segment.release());
}

// The boxes of a molecule's labels by place, for telling which points lie near a label: a page
// of noise has thousands of labels and vertices. Labels made while it is in use are added.
class LabelPlaces {
 public:
  LabelPlaces(const Molecule &m, double cell) : _grid(std::max(cell, 1.0)) {
    for (const Label &label : m.getLabels()) add(label);
  }

  void add(const Label &label) {
    const Rectangle &r = label.rect;
    _grid.add(static_cast<int>(_labels.size()), Vec2d(r.x, r.y),
              Vec2d(r.x + r.width, r.y + r.height));
    _labels.push_back(&label);
  }

  // Whether the box of some label lies within `reach` of `p`.
  bool near(const Vec2d &p, double reach) {
    _grid.near(p, p, reach, _found);
    for (int k : _found)
      if (Algebra::distance2rect(p, _labels[static_cast<size_t>(k)]->rect) <= reach) return true;
    return false;
  }

 private:
  CellGrid _grid;
  std::vector<const Label *> _labels;
  std::vector<int> _found;
};

}  // namespace

int GraphLetters::read(const Image &grey, Molecule &m, SegmentDeque &symbols, int capHeight) {
  if (!grey.isInit()) return 0;
  const double bond = m.drawingBondLength();
  if (!(bond > 0)) return 0;
  const Vec2d offset = m.getPlacement().offset;

  // The knots: vertices tied by short bonds.
  std::map<Skeleton::Vertex, int> knotOf;
  std::vector<std::vector<Skeleton::Vertex>> knots;
  for (const Skeleton::Vertex &v : m.getVertices()) {
    if (knotOf.count(v) != 0) continue;
    const int id = static_cast<int>(knots.size());
    knots.emplace_back(1, v);
    knotOf[v] = id;
    for (size_t next = 0; next < knots.back().size(); next++) {
      const Skeleton::Vertex u = knots.back()[next];
      for (const Skeleton::Edge &e : m.getIncidentEdges(u)) {
        const Skeleton::Vertex w = m.getOtherEnd(e, u);
        if (!(m.getBondInfo(e).length < kKnotBond * bond) || knotOf.count(w) != 0) continue;
        knotOf[w] = id;
        knots.back().push_back(w);
      }
    }
  }
  auto knotIdOf = [&knotOf](const Skeleton::Vertex &v) {
    auto it = knotOf.find(v);
    return it == knotOf.end() ? -1 : it->second;
  };

  // The vertices by place, for the pieces of each knot's letter.
  const std::vector<Skeleton::Vertex> vertices = m.getVertices();
  CellGrid byPlace(std::max(bond, 1.0));
  for (size_t k = 0; k < vertices.size(); k++) {
    const Vec2d p = m.getVertexPos(vertices[k]);
    byPlace.add(static_cast<int>(k), p, p);
  }
  std::vector<int> nearby;
  LabelPlaces labelPlaces(m, bond);

  int read = 0;
  struct Hydrogen {
    std::vector<Skeleton::Vertex> knot;
    Rectangle box;
  };
  std::vector<Hydrogen> hydrogens;
  for (size_t id = 0; id < knots.size(); id++) {
    std::vector<Skeleton::Vertex> knot = knots[id];
    if (knot.size() < 2) continue;
    // A knot read before and passed over may have taken some of this one's vertices into its
    // letter's box: they are this knot's again, and never taken twice.
    for (const Skeleton::Vertex &v : knot) knotOf[v] = static_cast<int>(id);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool taken = false;
    for (const Skeleton::Vertex &v : knot) {
      // Gone into a knot read before, or a label's already.
      if (!m.containsVertex(v) || m.getMappedLabels().count(v) != 0) taken = true;
      if (taken) break;
      const Vec2d p = m.getVertexPos(v);
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
      // Over a label's box: the rest of a letter read there.
      taken = taken || labelPlaces.near(p, kLabelMargin);
    }
    const double side = std::max(x1 - x0, y1 - y0);
    if (taken || side < kMinKnotSide * bond || side > kMaxKnotSide * bond) continue;
    const double margin = std::max(2.0, kGlyphMargin * bond);
    // Pieces of the letter that its longer strokes tied to nothing short: every vertex in the
    // glyph's box.
    const Rectangle reach(static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                          static_cast<int>(std::ceil(x1 - x0)),
                          static_cast<int>(std::ceil(y1 - y0)));
    byPlace.near(Vec2d(x0, y0), Vec2d(x1, y1), margin + 1, nearby);
    for (int k : nearby) {
      const Skeleton::Vertex &v = vertices[static_cast<size_t>(k)];
      if (m.containsVertex(v) && knotIdOf(v) != static_cast<int>(id) &&
          m.getMappedLabels().count(v) == 0 &&
          Algebra::distance2rect(m.getVertexPos(v), reach) <= margin) {
        knotOf[v] = static_cast<int>(id);
        knot.push_back(v);
      }
    }
    // The knot's bonds to the rest of the drawing. Two of them may reach one vertex of it: the
    // bonds of a ring and its substituent meeting at the corner of the N that blur joined them
    // to; what decides is the letter the glyph reads as. Four at most: the S of a sulfonyl.
    struct Outer {
      Skeleton::Vertex far;
      BondType type;
    };
    std::vector<Outer> outer;
    for (const Skeleton::Vertex &v : knot)
      for (const Skeleton::Edge &e : m.getIncidentEdges(v)) {
        const Skeleton::Vertex w = m.getOtherEnd(e, v);
        if (knotIdOf(w) != static_cast<int>(id)) outer.push_back({w, m.getBondType(e)});
      }
    if (outer.size() > 4) continue;

    const int pad = static_cast<int>(std::lround(margin));
    const int bx0 = std::max(0, static_cast<int>(std::floor(x0 + offset.x)) - pad);
    const int by0 = std::max(0, static_cast<int>(std::floor(y0 + offset.y)) - pad);
    const int bx1 = std::min(grey.getWidth() - 1, static_cast<int>(std::ceil(x1 + offset.x)) + pad);
    const int by1 =
        std::min(grey.getHeight() - 1, static_cast<int>(std::ceil(y1 + offset.y)) + pad);
    if (bx1 <= bx0 || by1 <= by0) continue;
    int darkest = 255;
    for (int y = by0; y <= by1; y++) {
      const unsigned char *row = &grey.getByte(0, y);
      for (int x = bx0; x <= bx1; x++) darkest = std::min<int>(darkest, row[x]);
    }
    const int level = darkest + static_cast<int>((255 - darkest) * kGlyphLevel);
    Image glyph(bx1 - bx0 + 1, by1 - by0 + 1);
    ImageUtils::threshold(grey, bx0, by0, level, glyph);

    std::string text;
    double least = 1;
    Rectangle box(bx0 - static_cast<int>(offset.x), by0 - static_cast<int>(offset.y), bx1 - bx0 + 1,
                  by1 - by0 + 1);
    if (!GlyphText::read(glyph, text, least) || least < kMinProbability ||
        (text != "H" && GlyphText::atomsOf(text).empty())) {
      // The glyph took in the end of a bond running into the letter (the last bit of a
      // carbonyl's double bond below its O), and the knot may be narrower than the letter: the
      // letter is looked for inside the glyph's box grown to a capital height each way.
      const int growX = std::max(0, capHeight - (bx1 - bx0 + 1) + 1) / 2;
      const int growY = std::max(0, capHeight - (by1 - by0 + 1) + 1) / 2;
      const int gx0 = std::max(0, bx0 - growX), gx1 = std::min(grey.getWidth() - 1, bx1 + growX);
      const int gy0 = std::max(0, by0 - growY), gy1 = std::min(grey.getHeight() - 1, by1 + growY);
      Image around(gx1 - gx0 + 1, gy1 - gy0 + 1);
      ImageUtils::threshold(grey, gx0, gy0, level, around);
      Rectangle letter;
      char symbol = 0;
      if (!GluedTails::findLetter(around, capHeight, letter, symbol)) continue;
      Image inside(letter.width, letter.height);
      for (int y = 0; y < letter.height; y++)
        for (int x = 0; x < letter.width; x++)
          inside.getByte(x, y) = around.getByte(letter.x + x, letter.y + y);
      glyph = std::move(inside);
      box = Rectangle(gx0 + letter.x - static_cast<int>(offset.x),
                      gy0 + letter.y - static_cast<int>(offset.y), letter.width, letter.height);
      text = std::string(1, symbol);
    }
    if (text == "H" && outer.empty()) {
      hydrogens.push_back({knot, box});
      continue;
    }
    const std::vector<Atom> atoms = GlyphText::atomsOf(text);
    // A knot no bond leaves is a letter whose bonds stop short of it: its atom stands alone
    // until the loose ends that run into its box are joined to it.
    if (atoms.empty()) continue;

    const Skeleton::Vertex atom = m.addVertex(Vec2d((x0 + x1) / 2, (y0 + y1) / 2));
    for (const Outer &o : outer) m.addBond(atom, o.far, o.type);
    for (const Skeleton::Vertex &v : knot) m.removeVertex(v);
    addLabel(m, atom, glyph, box, atoms, symbols);
    labelPlaces.add(m.getLabels().back());
    read++;
  }

  // The H of an NH, OH or SH beside or below its letter: the label's, and its knot goes.
  for (const Hydrogen &h : hydrogens) {
    const double hx = h.box.x + h.box.width / 2.0, hy = h.box.y + h.box.height / 2.0;
    for (auto &mapped : m.getMappedLabels()) {
      const Rectangle &r = mapped.second->rect;
      const double lx = r.x + r.width / 2.0, ly = r.y + r.height / 2.0;
      const double w = std::max(r.width, h.box.width), ht = std::max(r.height, h.box.height);
      const bool beside = std::fabs(hy - ly) < 0.5 * ht && std::fabs(hx - lx) < kHydrogenReach * w;
      const bool below = std::fabs(hx - lx) < 0.5 * w && std::fabs(hy - ly) < kHydrogenReach * ht;
      std::vector<Atom> &atoms = mapped.second->satom.atoms;
      if ((!beside && !below) || atoms.size() != 1 ||
          std::string("NOS").find(symbolOf(atoms.front())) == std::string::npos)
        continue;
      atoms.emplace_back();
      atoms.back().labelFirst = 'H';
      for (const Skeleton::Vertex &v : h.knot)
        if (m.containsVertex(v)) m.removeVertex(v);
      read++;
      break;
    }
  }
  // Vertices without bonds in a label's box are pieces of its letters.
  for (const Skeleton::Vertex &v : m.getVertices()) {
    if (m.getDegree(v) != 0 || m.getMappedLabels().count(v) != 0) continue;
    if (labelPlaces.near(m.getVertexPos(v), kLabelMargin)) m.removeVertex(v);
  }
  return read;
}

int GraphLetters::readEnds(const Image &grey, int capHeight, Molecule &m, SegmentDeque &symbols) {
  if (!grey.isInit() || capHeight <= 0) return 0;
  const double bond = m.drawingBondLength();
  // Letters are smaller than bonds: a capital height beyond the bonds' length is no letter's (a
  // page of specks traced as short bonds).
  if (!(bond > 0) || capHeight > kMaxCapShare * bond) return 0;
  const Vec2d offset = m.getPlacement().offset;
  const int w = grey.getWidth(), h = grey.getHeight();
  LabelPlaces labelPlaces(m, capHeight);
  int read = 0;
  for (const Skeleton::Vertex &v : m.getVertices()) {
    if (!m.containsVertex(v) || m.getMappedLabels().count(v) != 0) continue;
    // The loose end's bond, the only one of the end's bonds that is not short, and the short
    // ones hanging from the end: strokes of the letter traced as stubs.
    Skeleton::Edge e;
    int longBonds = 0;
    for (const Skeleton::Edge &b : m.getIncidentEdges(v))
      if (!(m.getBondInfo(b).length < kKnotBond * bond)) {
        e = b;
        longBonds++;
      }
    if (longBonds != 1) continue;
    const BondType type = m.getBondType(e);
    if (type != SINGLE && type != DOUBLE) continue;
    const Skeleton::Vertex far = m.getOtherEnd(e, v);
    const Vec2d from = m.getVertexPos(far), to = m.getVertexPos(v);
    const double length = Vec2d::distance(from, to);
    if (length < kMinEndBond * bond) continue;
    std::vector<Skeleton::Vertex> stubs(1, v);
    bool loose = true;
    for (size_t next = 0; next < stubs.size() && loose; next++)
      for (const Skeleton::Edge &b : m.getIncidentEdges(stubs[next])) {
        const Skeleton::Vertex u = m.getOtherEnd(b, stubs[next]);
        if (u == far) continue;
        if (std::find(stubs.begin(), stubs.end(), u) != stubs.end()) continue;
        if (!(m.getBondInfo(b).length < kKnotBond * bond) || m.getMappedLabels().count(u) != 0 ||
            Vec2d::distance(m.getVertexPos(u), to) > capHeight || stubs.size() == kMaxStubs) {
          loose = false;
          break;
        }
        stubs.push_back(u);
      }
    if (!loose) continue;
    if (labelPlaces.near(to, capHeight)) continue;

    const Vec2d along((to.x - from.x) / length, (to.y - from.y) / length);
    const Vec2d across(-along.y, along.x);
    const Vec2d start(from.x + offset.x, from.y + offset.y);
    // The ink's level: halfway from the darkest pixel of the bond's line to paper.
    int darkest = 255;
    for (double t = kWidthFrom * length; t <= kWidthTo * length; t += 0.5)
      for (int o = -1; o <= 1; o++)
        darkest = std::min(darkest, GreyProfile::levelAt(grey, start.x + along.x * t + across.x * o,
                                                         start.y + along.y * t + across.y * o));
    const int level = darkest + static_cast<int>((255 - darkest) * kGlyphLevel);
    auto inkAt = [&](double x, double y) { return GreyProfile::levelAt(grey, x, y) < level; };
    // The run of ink across the bond through its line at t, in pixels (0: none there).
    auto widthAt = [&](double t) {
      const double cx = start.x + along.x * t, cy = start.y + along.y * t;
      double centre = 0;
      bool found = false;
      for (double o : {0.0, -1.0, 1.0})
        if (!found && inkAt(cx + across.x * o, cy + across.y * o)) {
          centre = o;
          found = true;
        }
      if (!found) return 0;
      int width = 1;
      for (int sign : {1, -1})
        for (int k = 1; k <= capHeight; k++) {
          const double o = centre + sign * k;
          if (!inkAt(cx + across.x * o, cy + across.y * o)) break;
          width++;
        }
      return width;
    };
    std::vector<int> widths;
    for (double t = kWidthFrom * length; t <= kWidthTo * length; t += 0.5)
      widths.push_back(widthAt(t));
    if (widths.empty()) continue;
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    const int lineWidth = widths[widths.size() / 2];
    if (lineWidth <= 0) continue;
    const double letterWidth =
        std::max(kLetterWidening * lineWidth, lineWidth + kMinLetterSpread * capHeight);
    double entry = -1;
    int widened = 0;
    const double firstT = std::max(kWidthTo * length, length - kBeforeEnd * capHeight);
    for (double t = firstT; t <= length + kBeyondEnd * capHeight; t += 0.5) {
      widened = widthAt(t) > letterWidth ? widened + 1 : 0;
      if (widened == kWidenedSamples) {
        entry = t - 0.5 * (kWidenedSamples - 1);
        break;
      }
    }
    if (entry < 0) continue;

    // The letter's ink: from where it starts, along the bond and to either side of it. `reach`
    // is how far along the bond the ink goes.
    const double depth = kLetterDepth * capHeight, side = kLetterSide * capHeight;
    int gx0 = 0, gy0 = 0, gx1 = -1, gy1 = -1;
    Image glyph;
    std::vector<Atom> atoms;
    auto readFrom = [&](double from, double &reach) {
      reach = from;
      double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
      for (double t : {from, from + depth})
        for (double o : {-side, side}) {
          const double x = start.x + along.x * t + across.x * o;
          const double y = start.y + along.y * t + across.y * o;
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
      const int bx0 = std::max(0, static_cast<int>(std::floor(x0)));
      const int by0 = std::max(0, static_cast<int>(std::floor(y0)));
      const int bx1 = std::min(w - 1, static_cast<int>(std::ceil(x1)));
      const int by1 = std::min(h - 1, static_cast<int>(std::ceil(y1)));
      if (bx1 <= bx0 || by1 <= by0) return false;
      gx0 = bx1, gy0 = by1, gx1 = bx0, gy1 = by0;
      Image window(bx1 - bx0 + 1, by1 - by0 + 1);
      window.fillWhite();
      for (int y = by0; y <= by1; y++)
        for (int x = bx0; x <= bx1; x++) {
          const double t = (x - start.x) * along.x + (y - start.y) * along.y;
          const double o = (x - start.x) * across.x + (y - start.y) * across.y;
          // The bond before the letter stays out of it.
          if (t < from || t > from + depth || std::fabs(o) > side || !inkAt(x, y)) continue;
          window.getByte(x - bx0, y - by0) = kInk;
          reach = std::max(reach, t);
          gx0 = std::min(gx0, x);
          gy0 = std::min(gy0, y);
          gx1 = std::max(gx1, x);
          gy1 = std::max(gy1, y);
        }
      if (gx1 < gx0 || gy1 < gy0) return false;
      glyph.clear();
      glyph.init(gx1 - gx0 + 1, gy1 - gy0 + 1);
      for (int y = gy0; y <= gy1; y++)
        for (int x = gx0; x <= gx1; x++)
          glyph.getByte(x - gx0, y - gy0) = window.getByte(x - bx0, y - by0);
      std::string text;
      double least = 1;
      if (!GlyphText::read(glyph, text, least) || least < kMinProbability) return false;
      atoms = GlyphText::atomsOf(text);
      return !atoms.empty();
    };
    double reach = entry;
    // A letter whose stem goes on in line with the bond (the F of a CF3 drawn upwards) widens
    // the ink only at its first stroke across, partway up: its ink then ends short of a
    // letter's height, which is read again ending where the ink ends.
    if (!readFrom(entry, reach) &&
        !(reach - entry < kShortLetter * capHeight && readFrom(reach - capHeight, reach)))
      continue;

    const Rectangle box(gx0 - static_cast<int>(offset.x), gy0 - static_cast<int>(offset.y),
                        gx1 - gx0 + 1, gy1 - gy0 + 1);
    const Skeleton::Vertex atom =
        m.addVertex(Vec2d(box.x + box.width / 2.0, box.y + box.height / 2.0));
    m.addBond(far, atom, type);
    for (const Skeleton::Vertex &u : stubs) m.removeVertex(u);
    addLabel(m, atom, glyph, box, atoms, symbols);
    labelPlaces.add(m.getLabels().back());
    read++;
  }
  return read;
}

}  // namespace varlo
