#include "molecule/molecule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "vector/algebra.h"
#include "vector/cell_grid.h"

namespace varlo {

namespace {

// A loose bond end belongs to a label when it lies closer than this share of the average bond
// length to the label's box.
constexpr double kLabelReachFactor = 0.33;
// A label left without a vertex goes to a loose end at most this many bond lengths from it whose
// bond, carried on, passes within kMaxAimAngle of the label's middle.
constexpr double kDistantReachFactor = 0.6;
constexpr double kMaxAimAngle = 25 * kPi / 180;
// A bond stops short of an atom at most this share of the average bond length away, pointing
// at it within kMaxStopTurn; joined, it is between these shares of the average bond length.
constexpr double kStopReachFactor = 0.3;
// Ends of a part apart from the rest of the drawing may stop this far short.
constexpr double kPartsReachFactor = 0.6;
constexpr double kMaxStopTurn = 15 * kPi / 180;
constexpr double kMinJoinedShare = 0.75;
constexpr double kMaxJoinedShare = 1.3;
// A bond's end joined to a label's atom by a stub shorter than this share of the average bond
// length, the bond itself at least the second share long.
constexpr double kMaxStubShare = 0.35;
constexpr double kMinStubbedShare = 0.5;
// Below this product of their lengths two directions have no angle that can be told.
constexpr double kMinAimLengths = 1e-10;
// Stands for "not a loose end" in the distance comparison of the candidate search.
constexpr double kNotLoose = 1e16;

// How far off the line of the bond from `from` to its loose end `end`, carried on past the end,
// the middle of `box` lies: the angle between the two directions; -1 when either has no length
// (or so little that no angle between them can be told, as when the end lies on the middle).
double aimAngle(const Vec2d &from, const Vec2d &end, const Rectangle &box) {
  const Vec2d middle(box.x + box.width / 2.0, box.y + box.height / 2.0);
  Vec2d along, to;
  along.diff(end, from);
  to.diff(middle, end);
  return along.norm() * to.norm() >= kMinAimLengths ? Vec2d::angle(along, to) : -1;
}
// Whether the line of the bond from `from` to its loose end `end`, carried on past the end,
// crosses `box`: a label's middle lies off that line when its text runs on past the atom's
// letter (the H3 of a CH3 below a bond).
bool aimsInto(const Vec2d &from, const Vec2d &end, const Rectangle &box) {
  Vec2d along;
  along.diff(end, from);
  if (!(along.norm() > 0)) return false;
  // The part of the ray end + t along (t >= 0) inside the box, slab by slab.
  double enter = 0, leave = 1e300;
  const double lo[2] = {static_cast<double>(box.x), static_cast<double>(box.y)};
  const double hi[2] = {static_cast<double>(box.x + box.width),
                        static_cast<double>(box.y + box.height)};
  const double start[2] = {end.x, end.y}, step[2] = {along.x, along.y};
  for (int axis = 0; axis < 2; axis++) {
    if (step[axis] == 0) {
      if (start[axis] < lo[axis] || start[axis] > hi[axis]) return false;
      continue;
    }
    double a = (lo[axis] - start[axis]) / step[axis], b = (hi[axis] - start[axis]) / step[axis];
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
  }
  return enter <= leave;
}
// Two lines from one atom into one label are the lines of a multiple bond when the shorter is at
// least this share of the longer and they part by less than this angle.
constexpr double kMinLineShare = 0.7;
constexpr double kMaxLinesAngle = 20 * kPi / 180;

// Whether `line`, drawn from an atom, runs beside `bond` from the same atom as a second line of
// it: at least kMinLineShare of `length` long and within kMaxLinesAngle of it.
bool runsBeside(const Vec2d &line, const Vec2d &bond, double length) {
  return line.norm() > kMinLineShare * length && Vec2d::angle(line, bond) < kMaxLinesAngle;
}
// Bonds meeting at a label within this angle of parallel are joined at their ends' midpoint:
// the crossing of their lines would be far off or undefined.
constexpr double kParallelAngle = 0.25;
// Start of the nearest searches of the ring walk.
constexpr double kFarAway = 1e10;

// Where the bonds through the loose ends vi and vj (coming from ui and uj) meet.
Vec2d meetingPoint(const Vec2d &vi, const Vec2d &ui, const Vec2d &vj, const Vec2d &uj) {
  Vec2d midpoint;
  midpoint.middle(vi, vj);
  try {
    Vec2d di, dj;
    di.diff(vi, ui);
    dj.diff(vj, uj);
    double angle = Vec2d::angle(di, dj);
    if (std::fabs(angle) < kParallelAngle || std::fabs(angle - kPi) < kParallelAngle)
      return midpoint;
    return Algebra::linesIntersection(Algebra::points2line(vi, ui), Algebra::points2line(vj, uj));
  } catch (const Exception &) {
    // Zero-length bonds or lines too close to parallel to cross.
    return midpoint;
  }
}

// The bonds that have a loose end, looked up by the place of that end, so that attaching labels
// costs in proportion to the bonds near each label rather than to all bonds. Candidates come in
// edge order, as a scan of every bond would meet them.
class LooseEndIndex {
 public:
  LooseEndIndex(const Skeleton &skeleton, double reach)
      : _skeleton(skeleton),
        _reach(reach),
        _byPlace(std::isfinite(reach) && reach > 0),
        _grid(_byPlace ? std::max(reach, kMinCellSize) : 1.0) {
    for (const Skeleton::Edge &e : skeleton.getEdges()) add(e);
  }

  // Registers a bond, the newest of the graph so far, by its loose ends as they are now.
  void add(const Skeleton::Edge &edge) {
    const int k = static_cast<int>(_edges.size());
    _edges.push_back(edge);
    for (const Skeleton::Vertex &v : {_skeleton.getBondBegin(edge), _skeleton.getBondEnd(edge)}) {
      if (_byPlace && _skeleton.getDegree(v) == 1) {
        const Vec2d p = _skeleton.getVertexPos(v);
        _grid.add(k, p, p);
      }
    }
  }

  // Every bond still in the graph with a loose end that may lie within reach of the box (and
  // maybe some more), in edge order.
  std::vector<Skeleton::Edge> near(const Rectangle &box) {
    std::vector<Skeleton::Edge> edges;
    if (!_byPlace) {
      for (const Skeleton::Edge &e : _edges)
        if (_skeleton.containsEdge(e)) edges.push_back(e);
      return edges;
    }
    const Vec2d low(box.x, box.y), high(box.x + box.width, box.y + box.height);
    _grid.near(low, high, _reach + kMargin, _nearby);
    for (int k : _nearby) {
      const Skeleton::Edge &e = _edges[static_cast<std::size_t>(k)];
      if (_skeleton.containsEdge(e)) edges.push_back(e);
    }
    return edges;
  }

 private:
  // Cells no smaller than this, so a tiny reach does not spread the ends over countless cells.
  static constexpr double kMinCellSize = 4.0;
  // Beyond the exact reach, so that rounding never drops a candidate.
  static constexpr double kMargin = 1.0;

  const Skeleton &_skeleton;
  const double _reach;
  const bool _byPlace;
  CellGrid _grid;
  // In edge order; removed bonds stay here and are skipped.
  std::vector<Skeleton::Edge> _edges;
  std::vector<int> _nearby;
};

}  // namespace

Molecule::Molecule() = default;

Vec2d PagePlacement::toPage(const Vec2d &working) const {
  return Vec2d((working.x + offset.x + 0.5) * factorX - 0.5,
               (working.y + offset.y + 0.5) * factorY - 0.5);
}

void Molecule::swap(Molecule &other) {
  Skeleton::swap(other);
  _labels.swap(other._labels);
  _mappedLabels.swap(other._mappedLabels);
  std::swap(_placement, other._placement);
}

void Molecule::clear() {
  Skeleton::clear();
  _labels.clear();
  _mappedLabels.clear();
  _placement = PagePlacement();
}

Vec2d Molecule::getAtomPosition(const Vertex &vertex) const {
  auto it = _mappedLabels.find(vertex);
  if (it != _mappedLabels.end() && it->second->secondBaseline == -1) {
    const Rectangle &rect = it->second->rect;
    return Vec2d(rect.x + rect.width / 2, rect.y + rect.height / 2);
  }
  return getVertexPos(vertex);
}

void Molecule::mapLabels(bool nearestOnly) {
  double limit = kLabelReachFactor * getAvgBondLength();
  LooseEndIndex index(*this, limit);
  for (Label &label : _labels) {
    std::vector<Vertex> candidates =
        _findCandidates(label, limit, nearestOnly, index.near(label.rect));
    if (candidates.empty()) continue;
    Vertex target =
        candidates.size() == 1 ? candidates.front() : _joinCandidates(candidates, nearestOnly);
    if (candidates.size() > 1) {
      // The join removed the candidates' bonds, which the index skips from now on, and made the
      // bonds of the new vertex, the newest of the graph. Only their ends can have become loose.
      std::vector<Edge> made = getIncidentEdges(target);
      std::sort(made.begin(), made.end());
      for (const Edge &e : made) index.add(e);
    }
    // A later label claiming the same vertex replaces the earlier one.
    _mappedLabels[target] = &label;
  }
}

int Molecule::mapDistantLabels() {
  const double limit = kDistantReachFactor * getAvgBondLength();
  std::vector<const Label *> mapped;
  for (const auto &entry : _mappedLabels) mapped.push_back(entry.second);
  std::vector<Vertex> loose;
  for (const Vertex &v : getVertices())
    if (getDegree(v) == 1 && _mappedLabels.count(v) == 0) loose.push_back(v);
  int placed = 0;
  for (Label &label : _labels) {
    if (std::find(mapped.begin(), mapped.end(), &label) != mapped.end()) continue;
    int best = -1;
    double nearest = limit;
    for (size_t i = 0; i < loose.size(); i++) {
      const Vec2d end = getVertexPos(loose[i]);
      const double distance = Algebra::distance2rect(end, label.rect);
      if (distance > nearest) continue;
      const Vertex other = getOtherEnd(getIncidentEdges(loose[i]).front(), loose[i]);
      const double aim = aimAngle(getVertexPos(other), end, label.rect);
      if ((aim < 0 || aim > kMaxAimAngle) && !aimsInto(getVertexPos(other), end, label.rect))
        continue;
      best = static_cast<int>(i);
      nearest = distance;
    }
    if (best < 0) continue;
    _mappedLabels[loose[static_cast<size_t>(best)]] = &label;
    loose.erase(loose.begin() + best);
    placed++;
  }
  return placed;
}

int Molecule::joinDistantEnds() {
  const double limit = kDistantReachFactor * getAvgBondLength();
  // The labels by place, in the order of the map: a page of noise has thousands of them. The
  // loop below changes no label's mapping.
  std::vector<const std::pair<const Vertex, Label *> *> labels;
  CellGrid byPlace(std::max(limit, 1.0));
  for (const auto &entry : _mappedLabels) {
    const Rectangle &r = entry.second->rect;
    byPlace.add(static_cast<int>(labels.size()), Vec2d(r.x, r.y),
                Vec2d(r.x + r.width, r.y + r.height));
    labels.push_back(&entry);
  }
  std::vector<int> nearby;
  int joined = 0;
  for (const Vertex &v : getVertices()) {
    if (getDegree(v) != 1 || _mappedLabels.count(v) != 0) continue;
    const Edge line = getIncidentEdges(v).front();
    const Vertex other = getOtherEnd(line, v);
    const Vec2d end = getVertexPos(v), from = getVertexPos(other);
    const Vertex *target = nullptr;
    double nearest = limit;
    byPlace.near(end, end, limit, nearby);
    for (int k : nearby) {
      const auto &entry = *labels[static_cast<size_t>(k)];
      if (entry.first == other) continue;
      const double distance = Algebra::distance2rect(end, entry.second->rect);
      if (distance > nearest || !aimsInto(from, end, entry.second->rect)) continue;
      target = &entry.first;
      nearest = distance;
    }
    if (target == nullptr) continue;
    const Edge held = findEdge(other, *target);
    if (!held.isNull()) {
      // The atoms are bonded already: a plain line beside their bond and as long is its second
      // (or third) line.
      const BondType type = getBondType(held);
      Vec2d drawn, bond;
      drawn.diff(end, from);
      bond.diff(getVertexPos(*target), from);
      if (getBondType(line) != SINGLE || (type != SINGLE && type != DOUBLE) ||
          !runsBeside(drawn, bond, bond.norm() - nearest))
        continue;
      setBondType(held, type == SINGLE ? DOUBLE : TRIPLE);
      removeVertex(v);
      joined++;
      continue;
    }
    _reconnectBonds(v, *target);
    removeVertex(v);
    joined++;
  }
  return joined;
}

int Molecule::joinEndsToAtoms() { return _joinEnds(kStopReachFactor, false); }

int Molecule::joinEndsAcrossParts() { return _joinEnds(kPartsReachFactor, true); }

int Molecule::_joinEnds(double reach, bool acrossParts) {
  const double bond = getAvgBondLength();
  const double limit = reach * bond;
  const std::vector<Vertex> vertices = getVertices();
  CellGrid byPlace(std::max(limit, 1.0));
  for (size_t k = 0; k < vertices.size(); k++) {
    const Vec2d p = getVertexPos(vertices[k]);
    byPlace.add(static_cast<int>(k), p, p);
  }
  // The part of each vertex as the drawing stands before any end is joined.
  std::map<Vertex, size_t> partOf;
  if (acrossParts) {
    const std::vector<std::vector<Vertex>> drawn = parts();
    for (size_t k = 0; k < drawn.size(); k++)
      for (const Vertex &v : drawn[k]) partOf[v] = k;
  }
  std::vector<int> nearby;
  int joined = 0;
  for (const Vertex &v : vertices) {
    if (!containsVertex(v) || getDegree(v) != 1 || _mappedLabels.count(v) != 0) continue;
    const Edge line = getIncidentEdges(v).front();
    const BondType type = getBondType(line);
    // Across parts a wedge too: the narrow end of a hashed one is the part most often lost.
    if (type != SINGLE && !(acrossParts && isStereo(type))) continue;
    const Vertex other = getOtherEnd(line, v);
    const Vec2d end = getVertexPos(v), from = getVertexPos(other);
    Vec2d along;
    along.diff(end, from);
    if (!(along.norm() > 0)) continue;
    Vertex target;
    bool found = false;
    double nearest = limit;
    byPlace.near(end, end, limit, nearby);
    for (int k : nearby) {
      const Vertex &w = vertices[static_cast<size_t>(k)];
      if (w == v || w == other || !containsVertex(w) || getDegree(w) < 2 ||
          !findEdge(w, other).isNull())
        continue;
      if (acrossParts && partOf[w] == partOf[v]) continue;
      const Vec2d p = getVertexPos(w);
      const double distance = Vec2d::distance(p, end);
      if (distance > nearest) continue;
      Vec2d to;
      to.diff(p, end);
      // An atom on the end itself is straight ahead.
      if (along.norm() * to.norm() >= kMinAimLengths && Vec2d::angle(along, to) > kMaxStopTurn)
        continue;
      const double length = Vec2d::distance(p, from);
      if (length < kMinJoinedShare * bond || length > kMaxJoinedShare * bond) continue;
      target = w;
      found = true;
      nearest = distance;
    }
    if (!found) continue;
    _reconnectBonds(v, target);
    removeVertex(v);
    joined++;
  }
  return joined;
}

int Molecule::joinStubsToLabels() {
  const double bond = getAvgBondLength();
  int joined = 0;
  for (const Vertex &v : getVertices()) {
    if (!containsVertex(v) || getDegree(v) != 2 || _mappedLabels.count(v) != 0) continue;
    const std::vector<Edge> edges = getIncidentEdges(v);
    for (size_t k = 0; k < edges.size(); k++) {
      const Edge &stub = edges[k], &other = edges[1 - k];
      const Vertex label = getOtherEnd(stub, v), far = getOtherEnd(other, v);
      if (_mappedLabels.count(label) == 0 || getBondType(stub) != SINGLE ||
          getBondType(other) != SINGLE || !findEdge(label, far).isNull())
        continue;
      const Vec2d p = getVertexPos(v);
      if (!(Vec2d::distance(p, getVertexPos(label)) < kMaxStubShare * bond) ||
          Vec2d::distance(p, getVertexPos(far)) < kMinStubbedShare * bond)
        continue;
      _reconnectBonds(v, label);
      removeVertex(v);
      joined++;
      break;
    }
  }
  return joined;
}

std::vector<Skeleton::Vertex> Molecule::_findCandidates(const Label &label, double limit,
                                                        bool nearestOnly,
                                                        const std::vector<Edge> &edges) const {
  std::vector<Vertex> candidates;
  for (const Edge &edge : edges) {
    Vertex b = getBondBegin(edge), e = getBondEnd(edge);
    double db = getDegree(b) == 1 ? Algebra::distance2rect(getVertexPos(b), label.rect) : kNotLoose;
    double de = getDegree(e) == 1 ? Algebra::distance2rect(getVertexPos(e), label.rect) : kNotLoose;
    if (nearestOnly) {
      if (db < limit && _nearerLabel(b, e, db, label)) db = kNotLoose;
      if (de < limit && _nearerLabel(e, b, de, label)) de = kNotLoose;
    }
    // One end per bond at most, the nearer; a tie goes to the begin.
    if (!(de < db) && db < limit)
      candidates.push_back(b);
    else if (de < db && de < limit)
      candidates.push_back(e);
  }
  return candidates;
}

bool Molecule::_nearerLabel(const Vertex &end, const Vertex &from, double distance,
                            const Label &label) const {
  const Vec2d p = getVertexPos(end), q = getVertexPos(from);
  auto aim = [&](const Label &l) { return std::max(0.0, aimAngle(q, p, l.rect)); };
  const double own = aim(label);
  for (const Label &other : _labels)
    if (&other != &label && Algebra::distance2rect(p, other.rect) < distance && aim(other) <= own)
      return true;
  return false;
}

Skeleton::Vertex Molecule::_joinCandidates(const std::vector<Vertex> &candidates, bool countLines) {
  std::size_t n = candidates.size();
  // Every candidate is a loose end: its one bond leads to others[i].
  std::vector<Edge> bonds(n);
  std::vector<Vertex> others(n);
  for (std::size_t i = 0; i < n; i++) {
    bonds[i] = getIncidentEdges(candidates[i]).front();
    others[i] = getOtherEnd(bonds[i], candidates[i]);
  }

  Vec2d sum;
  for (std::size_t i = 0; i < n; i++) {
    for (std::size_t j = i + 1; j < n; j++) {
      sum.add(meetingPoint(getVertexPos(candidates[i]), getVertexPos(others[i]),
                           getVertexPos(candidates[j]), getVertexPos(others[j])));
    }
  }
  sum.scale(2.0 / (static_cast<double>(n) * static_cast<double>(n - 1)));

  // Whether candidate i's bond is a second line beside an earlier candidate's to the same
  // neighbour: as long, and within a small angle of it (their spacing over their length).
  std::vector<Vec2d> ends(n);
  for (std::size_t i = 0; i < n; i++) ends[i] = getVertexPos(candidates[i]);
  auto secondLine = [&](std::size_t i) {
    for (std::size_t j = 0; j < i; j++) {
      if (others[j] != others[i]) continue;
      Vec2d a, b;
      a.diff(ends[i], getVertexPos(others[i]));
      b.diff(ends[j], getVertexPos(others[j]));
      if (a.norm() > b.norm()) std::swap(a, b);
      if (runsBeside(a, b, b.norm())) return true;
    }
    return false;
  };

  Vertex joined = addVertex(sum);
  for (std::size_t i = 0; i < n; i++) {
    BondType type = getBondType(bonds[i]);
    // A wedge's begin is its stereo centre: one drawn from the label keeps starting there.
    const bool fromLabel =
        (type == SINGLE_UP || type == SINGLE_DOWN) && getBondBegin(bonds[i]) == candidates[i];
    removeBond(bonds[i]);
    removeVertex(candidates[i]);
    // An earlier label may have been mapped to the vertex that is now gone.
    _mappedLabels.erase(candidates[i]);
    const Edge existing = findEdge(others[i], joined);
    if (countLines && !existing.isNull() && type == SINGLE && secondLine(i)) {
      const BondType held = getBondType(existing);
      if (held == SINGLE || held == DOUBLE) setBondType(existing, held == SINGLE ? DOUBLE : TRIPLE);
      continue;
    }
    if (fromLabel)
      addBond(joined, others[i], type);
    else
      addBond(others[i], joined, type);
  }
  return joined;
}

void Molecule::aromatize(const std::vector<Vec2d> &centers) {
  for (const Vec2d &center : centers) {
    Vertex start;
    double nearest = kFarAway;
    for (const Vertex &v : getVertices()) {
      double d = Vec2d::distance(getVertexPos(v), center);
      if (d < nearest) {
        nearest = d;
        start = v;
      }
    }
    if (start.isNull()) continue;

    // Walk around the ring, at each vertex taking the bond whose middle is nearest to the centre;
    // the walk ends back at the start, at a dead end, or after as many steps as there are bonds.
    std::vector<Edge> ring;
    std::size_t edgesCount = static_cast<std::size_t>(getEdgesCount());
    Vertex previous, current = start;
    while (true) {
      Edge chosen;
      Vertex next;
      double best = kFarAway;
      for (const Edge &edge : getIncidentEdges(current)) {
        Vertex w = getOtherEnd(edge, current);
        if (w == previous) continue;
        Vec2d middle;
        middle.middle(getVertexPos(current), getVertexPos(w));
        double d = Vec2d::distance(middle, center);
        if (d < best) {
          best = d;
          chosen = edge;
          next = w;
        }
      }
      if (chosen.isNull()) break;
      ring.push_back(chosen);
      if (ring.size() >= edgesCount) break;
      previous = current;
      current = next;
      if (current == start) break;
    }
    for (const Edge &edge : ring) setBondType(edge, AROMATIC);
  }
}

}  // namespace varlo
