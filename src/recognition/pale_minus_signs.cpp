#include "recognition/pale_minus_signs.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"

namespace varlo {

namespace {

// The place searched, in capital heights: from the right of the letter's box to this far beyond
// it, and from this far above the box's top to this far below it (a raised sign).
constexpr double kReach = 0.8;
constexpr double kAbove = 0.35;
constexpr double kBelow = 0.5;
// Ink is what is darker than this share of the way from the letter's darkest pixels to paper: a
// blurred minus is much paler than its letter.
constexpr double kInkShare = 0.75;
// This share of the letter box's pixels, the darkest, are passed over when its ink's darkest
// level is taken: specks of noise are darker than any letter.
constexpr double kSpeckPixels = 0.05;
// A minus is this many capital heights long, no thicker than this, and at least this many times
// as long as it is thick on average.
constexpr double kMinLength = 0.2;
constexpr double kMaxLength = 0.7;
constexpr double kMaxThickness = 0.35;
constexpr double kFlatness = 1.8;
// A piece this many capital heights wide at the letter's side is the rim of the letter.
constexpr double kRim = 0.2;
// Pieces of ink up to this many pixels are specks of noise.
constexpr int kSpeck = 4;

// The bare O (no hydrogens, count, mass or charge) the label holds alone, or null.
Atom *bareOxygen(Label &label) {
  std::vector<Atom> &atoms = label.satom.atoms;
  if (atoms.size() != 1) return nullptr;
  Atom &atom = atoms.front();
  if (atom.labelFirst != 'O' || atom.labelSecond != 0 || atom.count > 1 || atom.isotope != 0 ||
      atom.charge != 0)
    return nullptr;
  return &atom;
}

int orderSum(const Molecule &m, const Skeleton::Vertex &v) {
  int sum = 0;
  for (const Skeleton::Edge &bond : m.getIncidentEdges(v)) {
    const BondType type = m.getBondType(bond);
    sum += type == DOUBLE ? 2 : type == TRIPLE ? 3 : type == AROMATIC ? 2 : 1;
  }
  return sum;
}

// Whether the double bond from an O to `other` is the line of an O- taken for two: `other` is an
// N+ with bonds of order above four.
bool overvalentCation(Molecule &m, const Skeleton::Vertex &other) {
  auto it = m.getMappedLabels().find(other);
  if (it == m.getMappedLabels().end()) return false;
  const std::vector<Atom> &atoms = it->second->satom.atoms;
  if (atoms.size() != 1) return false;
  const Atom &n = atoms.front();
  return n.labelFirst == 'N' && n.labelSecond == 0 && n.charge == 1 && n.count <= 1 &&
         orderSum(m, other) > 4;
}

int inkOf(const Segment &s) {
  int pixels = 0;
  for (int i = 0; i < s.getWidth() * s.getHeight(); i++) pixels += s[i] == kInk ? 1 : 0;
  return pixels;
}

// The darkest level of the ink in `box` (page pixels, inside the page), clear of specks.
int darkestIn(const Image &grey, const Rectangle &box) {
  std::vector<int> levels;
  for (int y = box.y; y < box.y + box.height; y++)
    for (int x = box.x; x < box.x + box.width; x++) levels.push_back(grey.getByte(x, y));
  const size_t passed = static_cast<size_t>(kSpeckPixels * levels.size());
  std::nth_element(levels.begin(), levels.begin() + passed, levels.end());
  return levels[passed];
}

// Whether the ink of `grey` darker than `level` in `window` is one minus and specks.
bool showsMinus(const Image &grey, const Rectangle &window, int level, int capHeight) {
  Image ink(window.width, window.height);
  for (int y = 0; y < window.height; y++)
    for (int x = 0; x < window.width; x++)
      ink.getByte(x, y) = grey.getByte(window.x + x, window.y + y) < level ? kInk : kPaper;
  ScopedSegments found;
  Segmentator::segmentate(ink, found.list(), 3, kInk);
  int minus = 0;
  for (const Segment *s : found.list()) {
    if (inkOf(*s) <= kSpeck) continue;
    const bool left = s->getX() == 0;
    const bool inside = s->getY() > 0 && s->getX() + s->getWidth() < window.width &&
                        s->getY() + s->getHeight() < window.height;
    // The pale rim of the letter itself, wider than its box at this level.
    if (left && s->getWidth() <= kRim * capHeight) continue;
    // Blur rounds the stroke's ends, so its thickness is taken on average, from its ink.
    const int length = s->getWidth(), thickness = s->getHeight();
    const bool flat = length >= kMinLength * capHeight && length <= kMaxLength * capHeight &&
                      thickness <= kMaxThickness * capHeight &&
                      length * length >= kFlatness * inkOf(*s);
    if (left || !inside || !flat) return false;
    minus++;
  }
  return minus == 1;
}

}  // namespace

int PaleMinusSigns::read(const Image &grey, int capHeight, Molecule &m) {
  if (!grey.isInit() || capHeight <= 0) return 0;
  const int ox = static_cast<int>(m.getPlacement().offset.x);
  const int oy = static_cast<int>(m.getPlacement().offset.y);
  int set = 0;
  for (auto &mapped : m.getMappedLabels()) {
    const Skeleton::Vertex v = mapped.first;
    Atom *o = bareOxygen(*mapped.second);
    if (o == nullptr || m.getDegree(v) != 1) continue;
    const Skeleton::Edge bond = m.getIncidentEdges(v).front();
    const BondType type = m.getBondType(bond);
    if (type != SINGLE && !(type == DOUBLE && overvalentCation(m, m.getOtherEnd(bond, v))))
      continue;
    const Rectangle &r = mapped.second->rect;
    const int lx0 = std::max(0, r.x + ox), ly0 = std::max(0, r.y + oy);
    const int lx1 = std::min(grey.getWidth(), r.x + ox + r.width);
    const int ly1 = std::min(grey.getHeight(), r.y + oy + r.height);
    if (lx1 <= lx0 || ly1 <= ly0) continue;
    const int wx0 = lx1;
    const int wx1 = std::min(grey.getWidth(), lx1 + static_cast<int>(kReach * capHeight));
    const int wy0 = std::max(0, r.y + oy - static_cast<int>(kAbove * capHeight));
    const int wy1 = std::min(grey.getHeight(), r.y + oy + static_cast<int>(kBelow * capHeight));
    if (wx1 <= wx0 || wy1 <= wy0) continue;
    const int darkest = darkestIn(grey, Rectangle(lx0, ly0, lx1 - lx0, ly1 - ly0));
    const int level = darkest + static_cast<int>((255 - darkest) * kInkShare);
    if (!showsMinus(grey, Rectangle(wx0, wy0, wx1 - wx0, wy1 - wy0), level, capHeight)) continue;
    if (type == DOUBLE) m.setBondType(bond, SINGLE);
    o->charge = -1;
    set++;
  }
  return set;
}

}  // namespace varlo
