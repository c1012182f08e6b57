#include "recognition/misread_labels.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "image/image_utils.h"
#include "molecule/elements.h"
#include "recognition/glyph_text.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "vector/algebra.h"

namespace varlo {

namespace {

// The letters' ink: darker than this share of the way from the label's darkest pixels to
// paper, tried in turn. The lower levels thin strokes that blur swelled, parting a B from its r
// and letting go of the smear of a wedge that runs into a letter.
constexpr double kGlyphLevels[] = {0.5, 0.35, 0.2};
// This share of the label box's pixels, the darkest, are passed over when its ink's darkest
// level is taken: specks of noise are darker than any letter.
constexpr double kSpeckPixels = 0.05;
// Every letter read must be at least this probable.
constexpr double kMinProbability = 0.9;
// The letters of the labels that such a glyph may hold (see GlyphText::atomsOf).
constexpr char kLabelLetters[] = "NOSFCBHlr";
// Pieces of ink smaller than this share of the largest are specks.
constexpr double kSpeckShare = 0.15;
// A piece beside the letters found, less than this many capital heights apart and on their
// line, is another letter of the label.
constexpr double kLetterGap = 0.35;
// Letters this many capital heights high hold a bond.
constexpr double kMaxHeight = 1.5;

// The elements of nearly every drawn organic molecule: a label read as another (an Os, a W)
// is more often a misshapen O or N than chemistry.
constexpr const char *kDrawnElements[] = {"C",  "H",  "N", "O", "S",  "P", "F",
                                          "Cl", "Br", "I", "B", "Si", "Se"};

// A letter is hardly wider than a capital is high: a one-letter label wider than this many
// capital heights holds two letters the blur ran together.
constexpr double kMaxLetterWidth = 1.2;

// Whether the label may be two letters the blur ran together, read as one: a lone C (a drawing
// leaves its carbons unlabelled), or one letter as wide as two (the B and r of a Br read as N).
// Its reading again stands only where it parts them into two letters.
bool runTogether(const Label &label, int capHeight) {
  if (label.satom.atoms.size() != 1) return false;
  const Atom &a = label.satom.atoms.front();
  if (a.labelSecond != 0 || a.count != 0 || a.charge != 0 || a.isotope != 0) return false;
  return a.labelFirst == 'C' || label.rect.width > kMaxLetterWidth * capHeight;
}

// Whether the label holds text that is no element or an element drawings hardly hold: the
// reading of a misshapen letter.
bool misread(const Molecule &m, const Skeleton::Vertex &v, const Label &label, int capHeight) {
  if (label.satom.atoms.empty()) return false;
  if (runTogether(label, capHeight)) return true;
  // A label at the wide end of a wedge, the atom's only bond, may be a stereo H read as another
  // letter (StereoHydrogens reads it as H): only text that is no element is read again there.
  bool wedgeEnd = false;
  if (m.getDegree(v) == 1) {
    const Skeleton::Edge e = m.getIncidentEdges(v).front();
    wedgeEnd = isStereo(m.getBondType(e)) && m.getBondBegin(e) != v;
  }
  for (const Atom &a : label.satom.atoms) {
    const std::string symbol = symbolOf(a);
    if (!Elements::isSymbol(symbol)) return true;
    if (wedgeEnd) continue;
    bool drawn = false;
    for (const char *e : kDrawnElements) drawn = drawn || symbol == e;
    if (!drawn) return true;
  }
  return false;
}

int inkOf(const Segment &s) {
  int pixels = 0;
  for (int i = 0; i < s.getWidth() * s.getHeight(); i++) pixels += s[i] == kInk ? 1 : 0;
  return pixels;
}

Rectangle boxOf(const Segment &s) {
  return Rectangle(s.getX(), s.getY(), s.getWidth(), s.getHeight());
}

bool overlaps(const Rectangle &a, const Rectangle &b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The atoms read from the ink of `grey` darker than `level` in `window` (in the page's pixels):
// the pieces of ink `core` (in the window's pixels) holds and those on their line beside them,
// whose box (in the page's pixels) goes to `letters`. None when they read as no label of one
// heavy atom.
std::vector<Atom> readAt(const Image &grey, const Rectangle &window, const Rectangle &core,
                         int level, int capHeight, Rectangle &letters) {
  Image ink(window.width, window.height);
  ImageUtils::threshold(grey, window.x, window.y, level, ink);
  ScopedSegments found;
  Segmentator::segmentate(ink, found.list(), 3, kInk);
  const SegmentDeque &all = found.list();
  int largest = 0;
  for (const Segment *s : all) largest = std::max(largest, inkOf(*s));
  std::vector<bool> taken(all.size(), false);
  Rectangle group;
  bool any = false;
  // The pieces the label's box holds ink of, then those beside them on their line.
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t k = 0; k < all.size(); k++) {
      if (taken[k] || inkOf(*all[k]) < kSpeckShare * largest) continue;
      const Rectangle b = boxOf(*all[k]);
      bool joins = overlaps(b, core);
      if (!joins && any) {
        const int overlap =
            std::min(b.y + b.height, group.y + group.height) - std::max(b.y, group.y);
        joins = overlap > 0.5 * std::min(b.height, group.height) &&
                Rectangle::distance(b, group) <= kLetterGap * capHeight;
      }
      if (!joins) continue;
      taken[k] = true;
      group = any ? Rectangle::around(group, b) : b;
      any = grew = true;
    }
  }
  if (!any || group.height > kMaxHeight * capHeight) return {};
  Image glyph(group.width, group.height);
  glyph.fillWhite();
  for (size_t k = 0; k < all.size(); k++) {
    if (!taken[k]) continue;
    const Segment &s = *all[k];
    for (int y = 0; y < s.getHeight(); y++)
      for (int x = 0; x < s.getWidth(); x++)
        if (s.isInk(x, y)) glyph.getByte(s.getX() - group.x + x, s.getY() - group.y + y) = kInk;
  }
  std::string text;
  double least = 0;
  const bool ok = GlyphText::read(glyph, text, least, kLabelLetters);
  if (!ok || least < kMinProbability) return {};
  letters = Rectangle(group.x + window.x, group.y + window.y, group.width, group.height);
  return GlyphText::atomsOf(text);
}

}  // namespace

int MisreadLabels::reread(const Image &grey, int capHeight, Molecule &m) {
  if (!grey.isInit() || capHeight <= 0) return 0;
  const int ox = static_cast<int>(m.getPlacement().offset.x);
  const int oy = static_cast<int>(m.getPlacement().offset.y);
  int read = 0;
  std::vector<Skeleton::Vertex> strokes;
  for (auto &mapped : m.getMappedLabels()) {
    Label &label = *mapped.second;
    if (!misread(m, mapped.first, label, capHeight)) continue;
    // The label's box, widened along its line by a letter to either side (the letters the
    // reading left out of the label) and by half a letter above and below.
    const Rectangle &r = label.rect;
    const int bx0 = std::max(0, r.x + ox - capHeight);
    const int by0 = std::max(0, r.y + oy - capHeight / 2);
    const int bx1 = std::min(grey.getWidth() - 1, r.x + ox + r.width - 1 + capHeight);
    const int by1 = std::min(grey.getHeight() - 1, r.y + oy + r.height - 1 + capHeight / 2);
    if (bx1 <= bx0 || by1 <= by0) continue;
    const Rectangle core(r.x + ox - bx0, r.y + oy - by0, r.width, r.height);
    // The ink's darkest level, clear of the specks of a scan's noise: a few of the darkest
    // pixels of the label's box are passed over.
    std::vector<int> levels;
    for (int y = std::max(core.y, 0); y < std::min(core.y + core.height, by1 - by0 + 1); y++)
      for (int x = std::max(core.x, 0); x < std::min(core.x + core.width, bx1 - bx0 + 1); x++)
        levels.push_back(grey.getByte(x + bx0, y + by0));
    if (levels.empty()) continue;
    const size_t passed = static_cast<size_t>(kSpeckPixels * levels.size());
    std::nth_element(levels.begin(), levels.begin() + passed, levels.end());
    const int darkest = levels[passed];
    const Rectangle window(bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1);
    std::vector<Atom> atoms;
    Rectangle letters;
    for (double share : kGlyphLevels) {
      const int level = darkest + static_cast<int>((255 - darkest) * share);
      atoms = readAt(grey, window, core, level, capHeight, letters);
      if (!atoms.empty()) break;
    }
    if (atoms.empty()) continue;
    if (runTogether(label, capHeight) && (atoms.size() != 1 || atoms.front().labelSecond == 0))
      continue;
    label.satom.atoms = atoms;
    read++;
    // A loose bond end among the letters read is a stroke of one the first reading left out
    // and traced as a bond (the r of a Br).
    const Rectangle own(letters.x - ox, letters.y - oy, letters.width, letters.height);
    for (const Skeleton::Edge &e : m.getIncidentEdges(mapped.first)) {
      const Skeleton::Vertex end = m.getOtherEnd(e, mapped.first);
      if (m.getDegree(end) == 1 && m.getMappedLabels().count(end) == 0 &&
          Algebra::distance2rect(m.getVertexPos(end), own) <= 1)
        strokes.push_back(end);
    }
  }
  for (const Skeleton::Vertex &v : strokes)
    if (m.containsVertex(v)) m.removeVertex(v);
  return read;
}

}  // namespace varlo
