/*
 * Computes a drawing position for each atom of a fragment, with unit-length bonds, starting at an
 * anchor and growing in a given direction. Rings are found first; then the attachment atom and its
 * rings are placed, and a queue walks outward, placing the unplaced neighbours of each atom it
 * takes. A newly placed neighbour gets its rings at once, and rings sharing an edge with those
 * follow. The steps communicate through the placed flags: an atom's position, once set by the
 * walk, is not moved again. The result follows the order of the fragment's atoms.
 */
#include "molecule/fragment_layout.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace varlo {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kZigzag = kPi / 3;      // 120-degree chains
constexpr double kRingBranch = kPi / 6;  // two substituents on one ring atom
// Four children lie at -120, -40, 40 and 120 degrees from the incoming direction, so even the
// outermost keep 60 degrees from the bond behind them.
constexpr double kSpread = 2 * kPi / 3;  // half the fan of many substituents
constexpr double kStraight = 0.0;

Vec2d plus(const Vec2d &a, const Vec2d &b) { return Vec2d(a.x + b.x, a.y + b.y); }
Vec2d minus(const Vec2d &a, const Vec2d &b) { return Vec2d(a.x - b.x, a.y - b.y); }
Vec2d times(const Vec2d &a, double s) { return Vec2d(a.x * s, a.y * s); }
Vec2d turned(const Vec2d &a, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return Vec2d(a.x * c - a.y * s, a.x * s + a.y * c);
}
// Falls back for a vector too short to have a usable direction, which also avoids dividing by
// zero.
Vec2d unit(const Vec2d &a, const Vec2d &fallback) {
  const double n = std::sqrt(a.x * a.x + a.y * a.y);
  return n > 1e-9 ? times(a, 1.0 / n) : fallback;
}
double angleOf(const Vec2d &a) { return std::atan2(a.y, a.x); }

// Holds the working state of one layout. run() marks atoms placed and drains the queue, so an
// object serves a single call, and the fragment is held by reference and must outlive it.
class Layout {
 public:
  Layout(const Fragment &fragment, const Vec2d &anchor, const Vec2d &outward);
  std::vector<Vec2d> run();

 private:
  void _findRings();
  // Places every ring through `atom` that has no other atom placed, growing along `direction`.
  void _placeRingsAt(int atom, const Vec2d &direction);
  // Places the rings that share an edge with rings already placed.
  void _placeFusedRings();
  void _placeRing(std::size_t ring, const Vec2d &center, int start, double startAngle, double step);
  void _placeBranches(int atom);
  bool _isLinear(int atom) const;

  const Fragment &_fragment;
  const Vec2d _anchor, _outward;
  std::vector<std::vector<std::pair<int, int>>> _neighbours;  // (atom, bond order)
  std::vector<std::vector<int>> _rings;
  std::vector<bool> _ringPlaced;
  std::vector<Vec2d> _ringCenter;
  std::vector<Vec2d> _pos;
  std::vector<bool> _placed;
  // Direction of the bond by which each atom was reached, and its zigzag side.
  std::vector<Vec2d> _incoming;
  std::vector<int> _side;
  // Placed atoms whose neighbours have not been visited yet.
  std::deque<int> _queue;
};

Layout::Layout(const Fragment &fragment, const Vec2d &anchor, const Vec2d &outward)
    : _fragment(fragment), _anchor(anchor), _outward(outward) {
  const std::size_t n = fragment.atoms.size();
  _neighbours.resize(n);
  // Each bond is entered at both ends. Its indexes and the attachment must be valid atom indexes,
  // as nothing here checks them.
  for (const FragmentBond &bond : fragment.bonds) {
    _neighbours[static_cast<std::size_t>(bond.begin)].push_back({bond.end, bond.order});
    _neighbours[static_cast<std::size_t>(bond.end)].push_back({bond.begin, bond.order});
  }
  _pos.assign(n, anchor);
  _placed.assign(n, false);
  // Atoms placed as part of a ring never get an incoming direction of their own, so this value
  // remains their fallback.
  _incoming.assign(n, outward);
  _side.assign(n, 1);
}

// The rings closed by the bonds outside a depth-first tree from the attachment atom.
void Layout::_findRings() {
  const std::size_t n = _fragment.atoms.size();
  std::vector<int> parent(n, -1), depth(n, -1);
  std::vector<int> stack = {_fragment.attachment};
  depth[static_cast<std::size_t>(_fragment.attachment)] = 0;
  std::vector<std::pair<int, int>> closures;
  while (!stack.empty()) {
    const int a = stack.back();
    stack.pop_back();
    for (const auto &next : _neighbours[static_cast<std::size_t>(a)]) {
      const int b = next.first;
      // A negative depth means not yet reached. Depth is set when an atom is pushed, so no atom is
      // stacked twice. Bonds to atoms already reached close a ring unless they belong to the tree,
      // and the a < b test records such a bond from one end only.
      if (depth[static_cast<std::size_t>(b)] < 0) {
        depth[static_cast<std::size_t>(b)] = depth[static_cast<std::size_t>(a)] + 1;
        parent[static_cast<std::size_t>(b)] = a;
        stack.push_back(b);
      } else if (b != parent[static_cast<std::size_t>(a)] &&
                 a != parent[static_cast<std::size_t>(b)] && a < b) {
        closures.push_back({a, b});
      }
    }
  }
  // Each closing bond gives the smallest ring through it (the shortest other path between its
  // ends), so fused rings come out as their own small rings, not as the ring around them.
  for (const auto &closure : closures) {
    std::vector<int> from(n, -1);
    std::deque<int> open = {closure.first};
    // The start is its own predecessor, which marks it as visited for the breadth-first search.
    from[static_cast<std::size_t>(closure.first)] = closure.first;
    while (!open.empty() && from[static_cast<std::size_t>(closure.second)] < 0) {
      const int a = open.front();
      open.pop_front();
      for (const auto &next : _neighbours[static_cast<std::size_t>(a)]) {
        const int b = next.first;
        if (from[static_cast<std::size_t>(b)] >= 0) continue;
        // The closing bond itself is barred, or the search would return it as the shortest path.
        if (a == closure.first && b == closure.second) continue;
        from[static_cast<std::size_t>(b)] = a;
        open.push_back(b);
      }
    }
    if (from[static_cast<std::size_t>(closure.second)] < 0) continue;
    std::vector<int> ring;
    // Walks the predecessors back from one end to the other, so consecutive atoms in the ring are
    // bonded. For a closing bond 0-5 of a six-ring the list is 5, 4, 3, 2, 1, 0. Placement depends
    // on this order.
    for (int a = closure.second; a != closure.first; a = from[static_cast<std::size_t>(a)])
      ring.push_back(a);
    ring.push_back(closure.first);
    bool known = false;
    for (const std::vector<int> &other : _rings) {
      // Two closing bonds can yield the same ring with another start or direction, so rings are
      // compared as sets of atoms.
      known = other.size() == ring.size() &&
              std::is_permutation(other.begin(), other.end(), ring.begin());
      if (known) break;
    }
    if (!known && ring.size() >= 3) _rings.push_back(ring);
  }
  _ringPlaced.assign(_rings.size(), false);
  _ringCenter.assign(_rings.size(), Vec2d(0, 0));
}

// Sets the ring on a regular polygon. `start` is an index into the ring's list, not an atom
// number; that member sits at `startAngle` as seen from the center, and the sign of `step` chooses
// the way round.
void Layout::_placeRing(std::size_t ring, const Vec2d &center, int start, double startAngle,
                        double step) {
  const std::vector<int> &atoms = _rings[ring];
  const std::size_t k = atoms.size();
  // The circumradius of a polygon with unit sides: 1 for six atoms, about 0.85 for five.
  const double radius = 1.0 / (2.0 * std::sin(kPi / static_cast<double>(k)));
  for (std::size_t j = 0; j < k; j++) {
    const int atom = atoms[(static_cast<std::size_t>(start) + j) % k];
    // Atoms already placed keep their position but still use up their angle, so the remaining ones
    // land in the right slots.
    if (_placed[static_cast<std::size_t>(atom)]) continue;
    const double a = startAngle + step * static_cast<double>(j);
    _pos[static_cast<std::size_t>(atom)] =
        plus(center, Vec2d(radius * std::cos(a), radius * std::sin(a)));
    _placed[static_cast<std::size_t>(atom)] = true;
    _queue.push_back(atom);
  }
  _ringPlaced[ring] = true;
  _ringCenter[ring] = center;
}

void Layout::_placeRingsAt(int atom, const Vec2d &direction) {
  for (std::size_t r = 0; r < _rings.size(); r++) {
    if (_ringPlaced[r]) continue;
    const std::vector<int> &ring = _rings[r];
    int start = -1, placed = 0;
    for (std::size_t j = 0; j < ring.size(); j++) {
      if (_placed[static_cast<std::size_t>(ring[j])]) placed++;
      if (ring[j] == atom) start = static_cast<int>(j);
    }
    // Exactly one placed member means the atom itself, which must therefore be marked placed
    // before the call. A ring with a second placed member is left to the fused-ring step.
    if (start < 0 || placed != 1) continue;
    const double radius = 1.0 / (2.0 * std::sin(kPi / static_cast<double>(ring.size())));
    // The center lies one radius ahead and the start angle points back, so the atom's own slot
    // coincides with its position. For a six-ring at (0, 0) growing along (1, 0), the center is
    // (1, 0) and the opposite atom lands at (2, 0).
    const Vec2d center = plus(_pos[static_cast<std::size_t>(atom)], times(direction, radius));
    _placeRing(r, center, start, angleOf(times(direction, -1.0)),
               2 * kPi / static_cast<double>(ring.size()));
  }
  _placeFusedRings();
}

void Layout::_placeFusedRings() {
  bool progress = true;
  // Placing one ring may give the next its shared edge, as in a row of fused rings, so the passes
  // repeat until one places nothing.
  while (progress) {
    progress = false;
    for (std::size_t r = 0; r < _rings.size(); r++) {
      if (_ringPlaced[r]) continue;
      const std::vector<int> &ring = _rings[r];
      const std::size_t k = ring.size();
      int placed = 0;
      for (int atom : ring) placed += _placed[static_cast<std::size_t>(atom)] ? 1 : 0;
      if (placed != 2) continue;
      // The shared edge p-q, with q following p in the ring's order.
      std::size_t qi = k;
      for (std::size_t j = 0; j < k; j++)
        if (_placed[static_cast<std::size_t>(ring[j])] &&
            _placed[static_cast<std::size_t>(ring[(j + 1) % k])])
          qi = (j + 1) % k;
      // The two placed atoms are not neighbours in this ring, so there is no shared edge to build
      // on.
      if (qi == k) continue;
      const int p = ring[(qi + k - 1) % k], q = ring[qi];
      const Vec2d &pp = _pos[static_cast<std::size_t>(p)], &pq = _pos[static_cast<std::size_t>(q)];
      // The new ring lies on the side of the edge away from the ring that placed it.
      Vec2d old = _anchor;
      for (std::size_t o = 0; o < _rings.size(); o++) {
        if (!_ringPlaced[o]) continue;
        bool hasP = false, hasQ = false;
        for (int atom : _rings[o]) {
          hasP = hasP || atom == p;
          hasQ = hasQ || atom == q;
        }
        if (hasP && hasQ) old = _ringCenter[o];
      }
      const Vec2d middle = times(plus(pp, pq), 0.5);
      Vec2d normal = unit(turned(minus(pq, pp), kPi / 2), _outward);
      // A positive dot product means the normal points towards the older ring, so it is reversed.
      if ((old.x - middle.x) * normal.x + (old.y - middle.y) * normal.y > 0)
        normal = times(normal, -1.0);
      // The distance from a unit side to the polygon's center, about 0.866 for six atoms; two
      // fused six-rings thus have centers about 1.732 apart.
      const double apothem = 1.0 / (2.0 * std::tan(kPi / static_cast<double>(k)));
      const Vec2d center = plus(middle, times(normal, apothem));
      const double aq = angleOf(minus(pq, center)), ap = angleOf(minus(pp, center));
      // The signed angle from p to q, brought into the range above -180 up to 180 degrees. With p
      // at 170 and q at -130 the raw difference is -300, which becomes 60. Its sign makes the walk
      // start at q and continue away from p, leaving p the last slot.
      double turn = aq - ap;
      while (turn > kPi) turn -= 2 * kPi;
      while (turn <= -kPi) turn += 2 * kPi;
      const double step = (turn > 0 ? 1.0 : -1.0) * 2 * kPi / static_cast<double>(k);
      _placeRing(r, center, static_cast<int>(qi), aq, step);
      progress = true;
    }
  }
}

// A triple bond or two double bonds make an atom linear, as the middle carbon of N=C=O. This is
// consulted only when a single neighbour remains to be placed.
bool Layout::_isLinear(int atom) const {
  int doubles = 0;
  for (const auto &next : _neighbours[static_cast<std::size_t>(atom)]) {
    if (next.second == 3) return true;
    if (next.second == 2) doubles++;
  }
  return doubles >= 2;
}

void Layout::_placeBranches(int atom) {
  const std::size_t a = static_cast<std::size_t>(atom);
  std::vector<int> children;
  for (const auto &next : _neighbours[a])
    if (!_placed[static_cast<std::size_t>(next.first)]) children.push_back(next.first);
  if (children.empty()) return;

  // On a ring, substituents point away from the ring's middle.
  Vec2d ringOut(0, 0);
  bool inRing = false;
  for (std::size_t r = 0; r < _rings.size(); r++) {
    if (!_ringPlaced[r]) continue;
    for (int member : _rings[r])
      if (member == atom) {
        // Adding the vectors from each ring's center makes an atom shared by fused rings point
        // away from all of them together.
        ringOut = plus(ringOut, minus(_pos[a], _ringCenter[r]));
        inRing = true;
      }
  }
  const Vec2d in = inRing ? unit(ringOut, _incoming[a]) : _incoming[a];
  const std::size_t k = children.size();
  std::vector<double> angles;
  if (k == 1) {
    // The side alternates from atom to atom: with an incoming direction of 0 degrees, a chain's
    // bonds run at 60, 0, 60, 0. Ring substituents and linear atoms continue straight on.
    angles.push_back(inRing || _isLinear(atom) ? kStraight : kZigzag * _side[a]);
  } else if (k == 2) {
    const double half = inRing ? kRingBranch : kZigzag;
    // Two children open 120 degrees apart on a chain, but only 60 on a ring, where the ring's own
    // bonds take up the other side.
    angles = {-half, half};
  } else if (k == 3) {
    // A cross with the bond it came by, as tBu and CF3 are drawn.
    angles = {-kPi / 2, kStraight, kPi / 2};
  } else {
    for (std::size_t i = 0; i < k; i++)
      angles.push_back(-kSpread +
                       2 * kSpread * static_cast<double>(i) / static_cast<double>(k - 1));
  }
  for (std::size_t i = 0; i < k; i++) {
    const int child = children[i];
    const std::size_t c = static_cast<std::size_t>(child);
    if (_placed[c]) continue;  // closed a ring placed by a sibling
    const Vec2d direction = turned(in, angles[i]);
    _pos[c] = plus(_pos[a], direction);
    _placed[c] = true;
    _incoming[c] = direction;
    _side[c] = -_side[a];
    // Runs after the child is marked placed, since ring placement counts it, and before the next
    // sibling, so that ring atoms claim their positions first.
    _placeRingsAt(child, direction);
    _queue.push_back(child);
  }
}

std::vector<Vec2d> Layout::run() {
  // An empty fragment has no attachment atom to index, so it returns before the arrays are
  // touched.
  if (_fragment.atoms.empty()) return {};
  _findRings();
  const std::size_t start = static_cast<std::size_t>(_fragment.attachment);
  _pos[start] = _anchor;
  _placed[start] = true;
  // Needs the rings found and the attachment marked placed. Doing it before the walk lets the
  // attachment's substituents see its ring and point away from it.
  _placeRingsAt(_fragment.attachment, _outward);
  _queue.push_back(_fragment.attachment);
  while (!_queue.empty()) {
    const int atom = _queue.front();
    _queue.pop_front();
    _placeBranches(atom);
  }
  // Atoms the walk cannot reach (a fragment in pieces) still get a place of their own.
  for (std::size_t i = 0; i < _pos.size(); i++)
    if (!_placed[i]) _pos[i] = plus(_anchor, times(_outward, 1.0 + static_cast<double>(i)));
  return _pos;
}

}  // namespace

// The attachment atom goes exactly at `anchor`. `outward` is scaled to unit length because it also
// serves as a bond step; a zero vector becomes (1, 0).
std::vector<Vec2d> FragmentLayout::place(const Fragment &fragment, const Vec2d &anchor,
                                         const Vec2d &outward) {
  return Layout(fragment, anchor, unit(outward, Vec2d(1, 0))).run();
}

}  // namespace varlo
