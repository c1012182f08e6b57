#include "recognition/glued_tails.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/exception.h"
#include "ocr/letter_classifier.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "vector/algebra.h"

namespace varlo {

namespace {

// A symbol this many capital heights wide or high is more than one letter; one beyond
// kMaxGlued each way is more than a letter and a bond (a run of text, a page of noise).
constexpr double kMaxLetterWidth = 1.3;
constexpr double kMaxLetterHeight = 1.2;
constexpr double kMaxGlued = 4;
// Below this probability the classifier is in doubt; a letter found again must reach it.
constexpr double kSure = 0.9;
// The letter's box, in capital heights.
constexpr double kMinHeight = 0.8, kMaxHeight = 1.2;
constexpr double kMinWidth = 0.4, kMaxWidth = 1.2;
// The windows' sides and places step by this share of the capital height.
constexpr int kSideSteps = 8;
// The letters a bond runs into on drawings of organic molecules, beside or in rings.
constexpr char kLetters[] = "NOSF";
// Capitals first, so that a class a capital shares with its small letter or a digit answers
// with the capital.
constexpr char kEveryCharacter[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-()[]=#.,";
// A glued piece is a bond when it runs on from the letter's box for at least this share of the
// drawing's bond length, and straight: its ink's spread across its axis at most this share of
// its spread along it (a letter's strokes spread both ways).
constexpr double kMinTail = 0.5;
constexpr double kMaxSpreadRatio = 0.3;
// The bond's far end joins an atom of the drawing this close to it, in bond lengths, or the
// atom of a label whose box is this close, in capital heights; a loose end there whose bond goes
// on in line (the cosine of the turn above this) is the rest of the bond.
constexpr double kEndReach = 0.3;
constexpr double kLabelGap = 0.25;
constexpr double kInLine = 0.9;
// Shorter pieces, in capital heights, are no lines: ends of strokes, specks.
constexpr double kMinStub = 0.3;

struct Box {
  int x0, y0, x1, y1;
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

LetterClassifier::Answer classify(const Image &glyph) {
  try {
    return LetterClassifier::classify(glyph, kEveryCharacter);
  } catch (const NoContourException &) {
    return {};
  }
}

// The picture of `s` inside `box`.
Image cut(const Image &s, const Box &box) {
  Image glyph(box.width(), box.height());
  for (int y = box.y0; y <= box.y1; y++)
    for (int x = box.x0; x <= box.x1; x++) glyph.getByte(x - box.x0, y - box.y0) = s.getByte(x, y);
  return glyph;
}

// The boxes of the ink of a segment inside windows that span all its rows or all its columns,
// from the ink's extent in each column and each row.
class InkBoxes {
 public:
  explicit InkBoxes(const Image &s)
      : _top(s.getWidth(), s.getHeight()),
        _bottom(s.getWidth(), -1),
        _left(s.getHeight(), s.getWidth()),
        _right(s.getHeight(), -1) {
    for (int y = 0; y < s.getHeight(); y++)
      for (int x = 0; x < s.getWidth(); x++)
        if (s.isInk(x, y)) {
          _top[x] = std::min(_top[x], y);
          _bottom[x] = std::max(_bottom[x], y);
          _left[y] = std::min(_left[y], x);
          _right[y] = std::max(_right[y], x);
        }
  }

  // The ink's box in columns x0 to x1 of every row; x1 < x0 when there is none.
  Box columns(int x0, int x1) const { return span(_top, _bottom, x0, x1, false); }
  // The ink's box in rows y0 to y1 of every column.
  Box rows(int y0, int y1) const { return span(_left, _right, y0, y1, true); }

 private:
  static Box span(const std::vector<int> &low, const std::vector<int> &high, int from, int to,
                  bool byRows) {
    int first = to + 1, last = from - 1, lo = 1 << 30, hi = -1;
    for (int i = from; i <= to; i++) {
      if (high[static_cast<size_t>(i)] < 0) continue;
      first = std::min(first, i);
      last = std::max(last, i);
      lo = std::min(lo, low[static_cast<size_t>(i)]);
      hi = std::max(hi, high[static_cast<size_t>(i)]);
    }
    if (last < first) return {1, 1, 0, 0};
    return byRows ? Box{lo, first, hi, last} : Box{first, lo, last, hi};
  }

  std::vector<int> _top, _bottom, _left, _right;
};

// The letter inside `s`: the box, among the windows of a capital's width or height, whose ink
// the classifier reads as one of kLetters with the highest probability, at least kSure; false
// when none does. The glued line runs on to one side: a symbol too wide for a letter is searched
// by columns, one too high by rows.
bool letterIn(const Image &s, int capHeight, Box &letter, char &symbol) {
  const InkBoxes inkBoxes(s);
  const int minSide = static_cast<int>(std::ceil(kMinWidth * capHeight));
  const int maxSide = static_cast<int>(kMaxWidth * capHeight);
  // Each box of ink is read once: windows a pixel apart mostly hold the same ink.
  std::set<std::array<int, 4>> seen;
  double best = kSure;
  bool found = false;
  // Windows of sides and places a few pixels apart: the box of the ink inside gives the
  // letter's size and place exactly.
  const int step = std::max(1, capHeight / kSideSteps);
  for (bool byColumns : {true, false}) {
    const int length = byColumns ? s.getWidth() : s.getHeight();
    if (length <= (byColumns ? kMaxLetterWidth : kMaxLetterHeight) * capHeight) continue;
    for (int side = std::max(1, minSide); side <= std::min(length, maxSide); side += step)
      for (int from = 0; from + side <= length; from += step) {
        const Box box = byColumns ? inkBoxes.columns(from, from + side - 1)
                                  : inkBoxes.rows(from, from + side - 1);
        if (box.x1 < box.x0 || box.height() < kMinHeight * capHeight ||
            box.height() > kMaxHeight * capHeight || box.width() < kMinWidth * capHeight ||
            box.width() > kMaxWidth * capHeight)
          continue;
        if (!seen.insert({box.x0, box.y0, box.x1, box.y1}).second) continue;
        const LetterClassifier::Answer answer = classify(cut(s, box));
        if (answer.symbol == 0 || std::string(kLetters).find(answer.symbol) == std::string::npos)
          continue;
        if (answer.probability > best || (!found && answer.probability >= best)) {
          best = answer.probability;
          letter = box;
          symbol = answer.symbol;
          found = true;
        }
      }
  }
  return found;
}

struct Tail {
  // The piece's point farthest from the letter, in the molecule's positions.
  Vec2d end;
  // How far it runs on beyond the letter's box.
  double length;
};

// The glued pieces of `s` outside `letter` that are straight lines running on for at least
// `minLength` beyond it.
std::vector<Tail> tailsOf(const Segment &s, const Box &letter, double minLength) {
  Image rest(s.getWidth(), s.getHeight());
  rest.fillWhite();
  for (int y = 0; y < s.getHeight(); y++)
    for (int x = 0; x < s.getWidth(); x++)
      if (s.isInk(x, y) && (x < letter.x0 || x > letter.x1 || y < letter.y0 || y > letter.y1))
        rest.getByte(x, y) = kInk;
  const Rectangle letterRect(s.getX() + letter.x0, s.getY() + letter.y0, letter.width(),
                             letter.height());
  const Vec2d centre(letterRect.x + letterRect.width / 2.0, letterRect.y + letterRect.height / 2.0);
  std::vector<Tail> tails;
  ScopedSegments pieces;
  Segmentator::segmentate(rest, pieces.list(), 3, kInk);
  for (const Segment *piece : pieces.list()) {
    std::vector<Vec2d> points;
    for (int y = 0; y < piece->getHeight(); y++)
      for (int x = 0; x < piece->getWidth(); x++)
        if (piece->isInk(x, y))
          points.emplace_back(s.getX() + piece->getX() + x, s.getY() + piece->getY() + y);
    if (points.size() < 2) continue;
    Vec2d mean(0, 0), far = points.front();
    for (const Vec2d &p : points) {
      mean.x += p.x;
      mean.y += p.y;
      if (Vec2d::distance(p, centre) > Vec2d::distance(far, centre)) far = p;
    }
    mean.x /= points.size();
    mean.y /= points.size();
    const double length = Algebra::distance2rect(far, letterRect);
    if (length < minLength) continue;
    double xx = 0, yy = 0, xy = 0;
    for (const Vec2d &p : points) {
      xx += (p.x - mean.x) * (p.x - mean.x);
      yy += (p.y - mean.y) * (p.y - mean.y);
      xy += (p.x - mean.x) * (p.y - mean.y);
    }
    // The spreads along and across the piece's axis: the square roots of the eigenvalues of its
    // covariance.
    const double half = (xx + yy) / 2, root = std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
    const double along = std::sqrt(half + root), across = std::sqrt(std::max(0.0, half - root));
    if (across > kMaxSpreadRatio * along) continue;
    tails.push_back({far, length});
  }
  return tails;
}

// The atom a tail of `atom` leads to: the atom of a label whose box it reaches; for a tail as
// long as a bond, else, the nearest atom around its end, or one made there. A loose end the tail
// runs on into, in line with it, is the rest of the same bond: the bond goes on to its far atom.
// Null when a short tail reaches no label: the stub of a bond already traced.
Skeleton::Vertex targetOf(Molecule &m, const Skeleton::Vertex &atom, const Tail &tail, double bond,
                          double capHeight) {
  for (const auto &mapped : m.getMappedLabels())
    if (mapped.first != atom &&
        Algebra::distance2rect(tail.end, mapped.second->rect) <= kLabelGap * capHeight)
      return mapped.first;
  if (!(bond > 0) || tail.length < kMinTail * bond) return {};
  Skeleton::Vertex to;
  double nearest = kEndReach * bond;
  for (const Skeleton::Vertex &v : m.getVertices()) {
    const double d = Vec2d::distance(m.getVertexPos(v), tail.end);
    if (v != atom && d <= nearest) {
      nearest = d;
      to = v;
    }
  }
  if (to.isNull()) return m.addVertex(tail.end);
  if (m.getDegree(to) == 1 && m.getMappedLabels().count(to) == 0) {
    const Skeleton::Edge e = m.getIncidentEdges(to).front();
    const Skeleton::Vertex next = m.getOtherEnd(e, to);
    const Vec2d a = m.getVertexPos(atom), b = m.getVertexPos(to), c = m.getVertexPos(next);
    const Vec2d in(b.x - a.x, b.y - a.y), on(c.x - b.x, c.y - b.y);
    const double norms = std::hypot(in.x, in.y) * std::hypot(on.x, on.y);
    if (next != atom && norms > 0 && (in.x * on.x + in.y * on.y) / norms > kInLine) {
      m.removeVertex(to);
      return next;
    }
  }
  return to;
}

}  // namespace

bool GluedTails::findLetter(const Image &glyph, int capHeight, Rectangle &letter, char &symbol) {
  Box box{};
  if (capHeight <= 0 || !letterIn(glyph, capHeight, box, symbol)) return false;
  letter = Rectangle(box.x0, box.y0, box.width(), box.height());
  return true;
}

int GluedTails::read(int capHeight, Molecule &m, SegmentDeque &symbols) {
  if (capHeight <= 0) return 0;
  const double bond = m.drawingBondLength();
  std::map<const Label *, Skeleton::Vertex> atomOf;
  for (const auto &mapped : m.getMappedLabels()) atomOf[mapped.second] = mapped.first;
  int read = 0;
  for (Label &label : m.getLabels()) {
    if (label.symbols.size() != 1) continue;
    auto mapped = atomOf.find(&label);
    if (mapped == atomOf.end()) continue;
    const Segment &s = *label.symbols.front();
    if (s.getWidth() <= kMaxLetterWidth * capHeight &&
        s.getHeight() <= kMaxLetterHeight * capHeight)
      continue;
    if (s.getHeight() < kMinHeight * capHeight || s.getWidth() > kMaxGlued * capHeight ||
        s.getHeight() > kMaxGlued * capHeight)
      continue;
    if (classify(s).probability >= kSure) continue;
    Box letter{};
    char symbol = 0;
    if (!letterIn(s, capHeight, letter, symbol)) continue;

    const Skeleton::Vertex atom = mapped->second;
    for (const Tail &tail : tailsOf(s, letter, kMinStub * capHeight)) {
      const Skeleton::Vertex to = targetOf(m, atom, tail, bond, capHeight);
      if (!to.isNull() && m.findEdge(atom, to).isNull()) m.addBond(atom, to, SINGLE);
    }

    auto glyph = std::make_unique<Segment>();
    const Image picture = cut(s, letter);
    glyph->init(picture.getWidth(), picture.getHeight());
    for (int i = 0; i < picture.getWidth() * picture.getHeight(); i++) (*glyph)[i] = picture[i];
    glyph->getX() = s.getX() + letter.x0;
    glyph->getY() = s.getY() + letter.y0;
    label.rect = glyph->getRectangle();
    label.baseline = glyph->getY() + glyph->getHeight();
    label.symbols = {glyph.get()};
    symbols.push_back(glyph.release());
    Atom a;
    a.labelFirst = symbol;
    label.satom.atoms = {a};
    read++;
  }
  return read;
}

}  // namespace varlo
