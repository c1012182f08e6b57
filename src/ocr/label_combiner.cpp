#include "ocr/label_combiner.h"

#include <algorithm>
#include <boost/graph/depth_first_search.hpp>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/image.h"
#include "image/image_draw_utils.h"
#include "image/image_utils.h"
#include "ocr/charge_sign.h"
#include "vector/cell_grid.h"
#include "vector/rng_builder.h"
#include "vector/segments_graph.h"

namespace varlo {

namespace {

// The box of every symbol of a label together (an empty box for none).
Rectangle boxOf(const std::vector<Segment *> &symbols) {
  if (symbols.empty()) return Rectangle();
  Rectangle box = symbols.front()->getRectangle();
  for (const Segment *s : symbols) box = Rectangle::around(box, s->getRectangle());
  return box;
}

// Symbols are looked up on a grid with cells no smaller than this, in pixels, and within this
// margin beyond the exact reach, so that rounding never drops one.
constexpr double kMinCellSize = 4.0;
constexpr double kGridMargin = 1.0;

using segments_graph::SegmentsGraph;

// Graphics pieces: the slash test of the separation's final decision, and the smallest height,
// as a share of the capital height, of a piece of symbol proportions.
constexpr double kSlashThickness = 1.3;
constexpr double kMinPieceHeight = 0.45;
// Limits of the placement tests, as shares of half the capital height.
constexpr double kTopToMiddleLimit = 0.5;
constexpr double kMiddleToTopLimit = 0.6;
constexpr double kBottomsLimit = 0.5;
constexpr double kBottomToMiddleLimit = 0.5;
// Symbols whose centres are farther apart than a capital height and a quarter belong to
// different labels.
constexpr double kJoinHalfCapHeights = 0.5;
// Labels on one line (their boxes overlapping by this share of the lower one's height) whose
// boxes stand no farther apart than this share of a capital are one label.
constexpr double kNeighbourOverlap = 0.7;
constexpr double kNeighbourGapShare = 0.2;
// A piece continuing a run of small characters (the digits of a subscript) is at least this
// share of the run's last piece high and at most its inverse, stands at most this share of its
// height beside it, and their bottoms differ by at most this share.
constexpr double kMinRunHeight = 0.75;
constexpr double kMaxRunGap = 0.5;
constexpr double kMaxRunBottoms = 0.25;
// A label of one line is no higher than this many capitals (subscripts and signs included).
constexpr double kOneLine = 1.5;

constexpr int kVertical = -1;

constexpr char kGraphPicture[] = "output/lc_rng.png";
constexpr int kVertexRadius = 4;
constexpr unsigned char kGraphGrey = 100;

// Numbers the components in the order of their lowest vertex: the search starts a new tree at
// every vertex not reached yet, in vertex order.
class ComponentRecorder : public boost::default_dfs_visitor {
 public:
  ComponentRecorder(std::vector<int> &component, int &count)
      : _component(component), _count(count) {}

  template <class Vertex, class Graph>
  void start_vertex(Vertex, const Graph &) {
    _count++;
  }
  template <class Vertex, class Graph>
  void discover_vertex(Vertex v, const Graph &) {
    _component[v] = _count - 1;
  }

 private:
  std::vector<int> &_component;
  int &_count;
};

// The joins that survived, on a page of the working image's size.
void saveGraphPicture(const SegmentsGraph &graph, int width, int height) {
  Image picture(width, height);
  SegmentsGraph::vertex_iterator v, vEnd;
  for (boost::tie(v, vEnd) = boost::vertices(graph); v != vEnd; ++v) {
    const Vec2d p = boost::get(segments_graph::vertex_pos_t(), graph, *v);
    ImageDrawUtils::putCircle(picture, static_cast<int>(p.x), static_cast<int>(p.y), kVertexRadius,
                              kGraphGrey);
  }
  SegmentsGraph::edge_iterator e, eEnd;
  for (boost::tie(e, eEnd) = boost::edges(graph); e != eEnd; ++e)
    ImageDrawUtils::putLineSegment(
        picture, boost::get(segments_graph::vertex_pos_t(), graph, boost::source(*e, graph)),
        boost::get(segments_graph::vertex_pos_t(), graph, boost::target(*e, graph)), kGraphGrey);
  ImageUtils::saveImageToFile(picture, kGraphPicture);
}

}  // namespace

LabelCombiner::LabelCombiner(SegmentDeque &symbols, SegmentDeque &graphics, int capHeight,
                             const Font &font)
    : _symbols(symbols),
      _font(font),
      _capHeight(capHeight),
      _halfCapHeight(capHeight / 2),
      _imgWidth(0),
      _imgHeight(0),
      _capHeightError(0),
      _maxSymRatio(0),
      _minSymRatio(0) {
  RecognitionSettings &settings = getSettings();
  setParameters(settings[keys::kCapHeightErr].doubleValue, settings[keys::kMaxSymRatio].doubleValue,
                settings[keys::kMinSymRatio].doubleValue);
  _imgWidth = settings[keys::kImgWidth].intValue;
  _imgHeight = settings[keys::kImgHeight].intValue;
  _signsByShape = settings.isOn(keys::kLabelRepairs);

  // With no capital-like symbol the font answers 0, under which every character would count as
  // capital height and stand alone; the separation's estimate is the better guess then.
  int measured = _signsByShape ? _font.findCapitalHeight(_symbols, true) : 0;
  if (measured == 0) measured = _font.findCapitalHeight(_symbols);
  if (measured != 0) _capHeight = measured;
  _halfCapHeight = _capHeight / 2;
  settings.set<int>(keys::kCapitalHeight, _capHeight);

  _fetchSymbols(graphics);
  _locateLabels();
  for (Label &label : _labels) _fillLabelInfo(label);
}

void LabelCombiner::extractLabels(std::deque<Label> &labels) const { labels = _labels; }

void LabelCombiner::setParameters(double capHeightError, double maxSymRatio, double minSymRatio) {
  _capHeightError = capHeightError;
  _maxSymRatio = maxSymRatio;
  _minSymRatio = minSymRatio;
}

bool LabelCombiner::_segmentsComparator(const Segment *a, const Segment *b) {
  return a->getY() < b->getY() || (a->getY() == b->getY() && a->getX() < b->getX());
}

bool LabelCombiner::_segmentsCompareX(const Segment *a, const Segment *b) {
  return a->getX() < b->getX();
}

void LabelCombiner::_fetchSymbols(SegmentDeque &graphics) {
  // Joining pieces gather in a run at the front of the graphics layer: the k-th to join (from 0)
  // changes places with the piece at position k, which has been tested already, as has every
  // piece the swap moves behind the walk. The run moves to the symbol layer after the pass, so
  // each segment is in exactly one layer at every moment, a failure included; until then the
  // walk over the symbols looks at the run after the layer's own segments, as if it had been
  // appended piece by piece.
  //
  // Whether a piece joins depends only on whether some symbol (or joined piece) stands beside
  // it, not on which, so the symbols are looked up by place: only those within half a capital
  // height can qualify. The nearness test comes first, as it is the cheap one.
  std::vector<const Segment *> near;
  CellGrid grid(std::max(2.0 * _halfCapHeight, kMinCellSize));
  auto add = [&](const Segment *s) {
    near.push_back(s);
    grid.add(static_cast<int>(near.size()) - 1, Vec2d(s->getX(), s->getY()),
             Vec2d(s->getX() + s->getWidth(), s->getY() + s->getHeight()));
  };
  for (const Segment *s : _symbols) add(s);
  std::vector<int> nearby;
  size_t joined = 0;
  for (size_t i = 0; i < graphics.size(); i++) {
    Segment *piece = graphics[i];
    grid.near(Vec2d(piece->getX(), piece->getY()),
              Vec2d(piece->getX() + piece->getWidth(), piece->getY() + piece->getHeight()),
              _halfCapHeight + kGridMargin, nearby);
    bool joins = false;
    for (size_t k = 0; k < nearby.size() && !joins; k++)
      joins = _standsBeside(*piece, *near[static_cast<size_t>(nearby[k])]);
    if (!joins) continue;
    bool candidate = _isCandidate(*piece);
    for (size_t k = 0; k < nearby.size() && !candidate && _signsByShape; k++)
      candidate = _isRaisedSign(*piece, *near[static_cast<size_t>(nearby[k])]);
    if (!candidate) continue;
    std::swap(graphics[joined], graphics[i]);
    joined++;
    add(piece);
  }
  // A piece is judged once, before the pieces after it join: the second digit of a subscript,
  // farther from the letter than half a capital, joins only beside the first. With the repairs
  // the pieces that joined lead on to those continuing their run, until none does.
  for (size_t from = 0; _signsByShape && from < joined;) {
    const size_t end = joined;
    for (size_t i = end; i < graphics.size(); i++) {
      Segment *piece = graphics[i];
      bool continues = false;
      for (size_t k = from; k < end && !continues; k++)
        continues = _continuesRun(*piece, *graphics[k]);
      if (!continues || !_isCandidate(*piece)) continue;
      std::swap(graphics[joined], graphics[i]);
      joined++;
    }
    from = end;
  }
  for (; joined > 0; joined--) {
    _symbols.push_back(graphics.front());
    graphics.pop_front();
  }
}

bool LabelCombiner::_isCandidate(Segment &piece) const {
  if (piece.getHeight() > _capHeight) return false;
  int direction = 0;
  if (ImageUtils::testVertHorLine(piece, direction) && direction == kVertical) return true;
  if (ImageUtils::testSlashLine(piece, nullptr, kSlashThickness))
    return ImageUtils::testMinus(piece, _capHeight);
  const double ratio = piece.getRatio();
  return piece.getHeight() >= kMinPieceHeight * _capHeight && ratio >= _minSymRatio &&
         ratio <= _maxSymRatio;
}

bool LabelCombiner::_isRaisedSign(const Segment &piece, const Segment &symbol) const {
  if (Rectangle::distance(piece.getRectangle(), symbol.getRectangle()) > _halfCapHeight)
    return false;
  // A charge follows its atom, above the middle of the letter before it.
  const double middle = piece.getY() + 0.5 * piece.getHeight();
  if (middle > symbol.getY() + 0.5 * symbol.getHeight()) return false;
  if (piece.getX() < symbol.getX() + 0.5 * symbol.getWidth()) return false;
  return ChargeSign::isPlus(piece, _capHeight) || ChargeSign::isMinus(piece, _capHeight);
}

bool LabelCombiner::_continuesRun(const Segment &piece, const Segment &joined) const {
  const int h = joined.getHeight();
  if (piece.getHeight() < kMinRunHeight * h || piece.getHeight() > h / kMinRunHeight) return false;
  const int gap = std::max(piece.getX(), joined.getX()) -
                  std::min(piece.getX() + piece.getWidth(), joined.getX() + joined.getWidth());
  const int bottoms = std::abs(piece.getY() + piece.getHeight() - joined.getY() - h);
  return gap <= kMaxRunGap * h && bottoms <= kMaxRunBottoms * h;
}

bool LabelCombiner::_standsBeside(const Segment &piece, const Segment &symbol) const {
  if (Rectangle::distance(piece.getRectangle(), symbol.getRectangle()) > _halfCapHeight)
    return false;
  const double h = _halfCapHeight;
  const int gy = piece.getY(), gh = piece.getHeight();
  const int sy = symbol.getY(), sh = symbol.getHeight();
  const int topToMiddle = static_cast<int>(std::fabs(sy - gy - 0.5 * gh));
  const int middleToTop = static_cast<int>(std::fabs(sy + 0.5 * sh - gy));
  const int bottoms = std::abs(sy + sh - gy - gh);
  const int bottomToMiddle = static_cast<int>(std::fabs(sy + sh - gy - 0.5 * gh));
  return topToMiddle <= kTopToMiddleLimit * h ||
         (middleToTop <= kMiddleToTopLimit * h && bottoms <= kBottomsLimit * h) ||
         bottomToMiddle <= kBottomToMiddleLimit * h;
}

void LabelCombiner::_locateLabels() {
  SegmentsGraph graph;
  for (Segment *s : _symbols) segments_graph::add_segment(s, graph);
  RNGBuilder::build(graph, _capHeight + kJoinHalfCapHeights * _halfCapHeight);
  if (debugSession()) saveGraphPicture(graph, _imgWidth, _imgHeight);

  const size_t n = boost::num_vertices(graph);
  _labels.clear();
  if (n == 0) return;
  // The library's search keeps its own stack, so a label of thousands of symbols is as safe as
  // a short one.
  std::vector<int> component(n, -1);
  int count = 0;
  boost::depth_first_search(graph, boost::visitor(ComponentRecorder(component, count)));
  _labels.resize(static_cast<size_t>(count));
  for (size_t v = 0; v < n; v++)
    _labels[static_cast<size_t>(component[v])].symbols.push_back(
        boost::get(segments_graph::vertex_seg_ptr_t(), graph, v));
  if (_signsByShape) {
    _joinCloseNeighbours();
    _partOffsetLines();
  }
}

void LabelCombiner::_joinCloseNeighbours() {
  // The labels' boxes, kept beside them and grown as they join.
  std::vector<Rectangle> boxes;
  for (const Label &label : _labels) boxes.push_back(boxOf(label.symbols));
  auto joinable = [this](const Rectangle &a, const Rectangle &b) {
    const int overlap = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    const int lower = std::min(a.height, b.height), higher = std::max(a.height, b.height);
    const int gap = std::max(a.x, b.x) - std::min(a.x + a.width, b.x + b.width);
    // Side by side on one line, both of a capital's height and one line high, apart.
    return lower >= _capHeight * _capHeightError && higher <= kOneLine * _capHeight &&
           overlap >= kNeighbourOverlap * lower && gap >= 0 &&
           gap <= kNeighbourGapShare * _capHeight;
  };
  // After each join the walk starts again: the grown label may now reach one passed over.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < _labels.size() && !joined; i++)
      for (size_t j = i + 1; j < _labels.size() && !joined; j++) {
        if (_labels[i].symbols.empty() || _labels[j].symbols.empty() ||
            !joinable(boxes[i], boxes[j]))
          continue;
        std::vector<Segment *> &into = _labels[i].symbols;
        into.insert(into.end(), _labels[j].symbols.begin(), _labels[j].symbols.end());
        boxes[i] = Rectangle::around(boxes[i], boxes[j]);
        _labels.erase(_labels.begin() + static_cast<std::ptrdiff_t>(j));
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
        joined = true;
      }
  }
}

void LabelCombiner::_partOffsetLines() {
  const size_t count = _labels.size();
  for (size_t i = 0; i < count; i++) {
    std::vector<Segment *> &symbols = _labels[i].symbols;
    int top = -1;
    for (const Segment *s : symbols)
      if (_isCapital(*s) && (top < 0 || s->getY() < top)) top = s->getY();
    if (top < 0) continue;
    // Capitals of one line start within half a capital of each other, and a second line starts a
    // capital lower; one in between stands on no line of this label but is a label of its own
    // drawn close by (the H of a stereo centre beside an HN).
    int lowerTop = -1;
    for (const Segment *s : symbols) {
      const int offset = s->getY() - top;
      if (!_isCapital(*s) || offset <= _halfCapHeight) continue;
      if (offset > _capHeight) {
        lowerTop = -1;
        break;
      }
      if (lowerTop < 0 || s->getY() < lowerTop) lowerTop = s->getY();
    }
    if (lowerTop < 0) continue;
    Label lower;
    std::vector<Segment *> upper;
    for (Segment *s : symbols) (s->getY() >= lowerTop ? lower.symbols : upper).push_back(s);
    symbols.swap(upper);
    _labels.push_back(lower);
  }
}

bool LabelCombiner::_isCapital(const Segment &symbol) const {
  return symbol.getHeight() > _capHeight * _capHeightError;
}

void LabelCombiner::_fillLabelInfo(Label &label) const {
  std::vector<Segment *> &symbols = label.symbols;
  if (symbols.empty()) return;
  // Stable: symbols with the same corner keep the symbol layer's order on every library.
  std::stable_sort(symbols.begin(), symbols.end(), _segmentsComparator);
  const size_t n = symbols.size();

  label.baseline = -1;
  size_t secondLine = n;
  bool capitalMet = false;
  for (size_t i = 0; i < n; i++) {
    const Segment &s = *symbols[i];
    if (!capitalMet) {
      if (_isCapital(s)) {
        capitalMet = true;
        label.baseline = s.getY() + s.getHeight();
      }
      continue;
    }
    // A middle more than half a capital below the base line starts the second line.
    if (static_cast<int>(s.getY() + 0.5 * s.getHeight()) - label.baseline > _halfCapHeight) {
      secondLine = i;
      break;
    }
  }

  if (secondLine < n) {
    // The box from the corner symbols of each line could miss a second-line symbol further left
    // or lower, and bonds ending there would find no label: take the union of all boxes.
    label.rect = boxOf(symbols);
    const auto begin = symbols.begin(), middle = begin + static_cast<std::ptrdiff_t>(secondLine);
    std::stable_sort(begin, middle, _segmentsCompareX);
    std::stable_sort(middle, symbols.end(), _segmentsCompareX);
    label.secondLineBegin = static_cast<int>(secondLine);
    label.secondBaseline = -1;
    for (size_t i = secondLine; i < n; i++)
      if (_isCapital(*symbols[i])) {
        label.secondBaseline = symbols[i]->getY() + symbols[i]->getHeight();
        break;
      }
    return;
  }

  label.rect.y = symbols.front()->getY();
  label.rect.height = symbols.back()->getY() + symbols.back()->getHeight() - label.rect.y;
  if (_signsByShape) {
    // The symbol that starts last need not end lowest (a sign raised beside a letter that
    // starts a pixel higher): the box must hold every one, or the bonds ending at the letter
    // would miss the label.
    int bottom = 0;
    for (const Segment *s : symbols) bottom = std::max(bottom, s->getY() + s->getHeight());
    label.rect.height = bottom - label.rect.y;
  }
  std::stable_sort(symbols.begin(), symbols.end(), _segmentsCompareX);
  label.rect.x = symbols.front()->getX();
  label.rect.width = symbols.back()->getX() + symbols.back()->getWidth() - label.rect.x;
}

}  // namespace varlo
