#include "ocr/letter_classifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "core/exception.h"
#include "ocr/letter_classifier_tables.h"

namespace varlo {

namespace {

// sums[r] = biases[r] + the sum of weights[r][i] * values[i] over i in order, for `rows` rows of
// `count` weights. Four rows are summed side by side: each sum waits for its last addition, and
// four of them keep the adder busy. Every sum adds its terms in the same order as alone.
template <typename Value>
void weightedSums(const float *weights, const float *biases, int rows, const Value *values,
                  int count, double *sums) {
  const size_t n = static_cast<size_t>(count);
  int r = 0;
  for (; r + 4 <= rows; r += 4) {
    const float *w0 = weights + static_cast<size_t>(r) * n, *w1 = w0 + n, *w2 = w1 + n,
                *w3 = w2 + n;
    double s0 = biases[r], s1 = biases[r + 1], s2 = biases[r + 2], s3 = biases[r + 3];
    for (size_t i = 0; i < n; i++) {
      const double v = values[i];
      s0 += static_cast<double>(w0[i]) * v;
      s1 += static_cast<double>(w1[i]) * v;
      s2 += static_cast<double>(w2[i]) * v;
      s3 += static_cast<double>(w3[i]) * v;
    }
    sums[r] = s0;
    sums[r + 1] = s1;
    sums[r + 2] = s2;
    sums[r + 3] = s3;
  }
  for (; r < rows; r++) {
    const float *w = weights + static_cast<size_t>(r) * n;
    double s = biases[r];
    for (size_t i = 0; i < n; i++) s += static_cast<double>(w[i]) * values[i];
    sums[r] = s;
  }
}

constexpr int kCharCodes = 128;
constexpr int kAspectFeature = LetterClassifier::kGrid * LetterClassifier::kGrid;
constexpr int kInkFeature = kAspectFeature + 1;
constexpr int kHoleFeatures = kAspectFeature + 2;
// Holes beyond two share the last flag: with a 16 by 16 grid the flags sit at 258, 259 and 260,
// the end of the vector.
constexpr int kMaxHoleFlag = 2;

struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
};

Box inkBox(const Image &glyph) {
  Box box{glyph.getWidth(), glyph.getHeight(), 0, 0};
  for (int y = 0; y < glyph.getHeight(); y++) {
    const unsigned char *row = glyph.pixels() + static_cast<size_t>(y) * glyph.getWidth();
    for (int x = 0; x < glyph.getWidth(); x++)
      if (row[x] == kInk) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y + 1);
      }
  }
  return box;
}

// Regions of paper inside the box that do not reach its border. Paper is joined 4-wise, the
// complement of the 8-wise ink of a segment, so a stroke touching another only at a corner still
// closes a hole.
int countHoles(const Image &glyph, const Box &box) {
  const int w = box.right - box.left, h = box.bottom - box.top;
  // Ink counts as seen from the start: the search crosses paper only.
  std::vector<unsigned char> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; y++) {
    const unsigned char *row =
        glyph.pixels() + static_cast<size_t>(box.top + y) * glyph.getWidth() + box.left;
    for (int x = 0; x < w; x++) seen[static_cast<size_t>(y) * w + x] = row[x] == kInk ? 1 : 0;
  }
  std::vector<int> stack;
  int holes = 0;
  for (int start = 0; start < w * h; start++) {
    if (seen[start] != 0) continue;
    bool closed = true;
    seen[start] = 1;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      const int x = p % w, y = p / w;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) closed = false;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto &n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        const int q = n[0] + n[1] * w;
        if (seen[q] != 0) continue;
        seen[q] = 1;
        stack.push_back(q);
      }
    }
    if (closed) holes++;
  }
  return holes;
}

// How much of source pixel i (the interval [offset + i·scale, offset + (i+1)·scale)) falls into
// each grid cell: the cell of its start and the following ones it reaches.
struct Spread {
  int firstCell;
  // share[k] belongs to cell firstCell + k; only the first `cells` entries count.
  std::array<float, LetterClassifier::kGrid> share;
  int cells;
};

std::vector<Spread> spreads(int count, double scale, double offset) {
  std::vector<Spread> result(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) {
    // With scale 1.6 and offset 0, pixel 1 covers [1.6, 3.2): cell 1 gets 0.4, cell 2 gets 1 and
    // cell 3 gets 0.2.
    const double from = offset + i * scale, to = offset + (i + 1) * scale;
    Spread &s = result[static_cast<size_t>(i)];
    // Rounding can put the start a hair outside the grid; the clamp keeps the cell a valid index.
    s.firstCell = std::clamp(static_cast<int>(std::floor(from)), 0, LetterClassifier::kGrid - 1);
    s.cells = 0;
    for (int c = s.firstCell; c < LetterClassifier::kGrid && c < to; c++)
      s.share[static_cast<size_t>(s.cells++)] =
          static_cast<float>(std::min<double>(to, c + 1) - std::max<double>(from, c));
  }
  return result;
}

// Character code to class, built once from the tables.
const std::array<int, kCharCodes> &classIndex() {
  // Codes that no class lists stay at -1, which classOf() passes on as unknown.
  static const std::array<int, kCharCodes> index = [] {
    std::array<int, kCharCodes> table;
    table.fill(-1);
    for (int k = 0; k < kLetterNetwork.classes; k++)
      for (const char *c = kLetterNetwork.classCharacters[k]; *c != 0; c++)
        table[static_cast<unsigned char>(*c) % kCharCodes] = k;
    return table;
  }();
  return index;
}

}  // namespace

std::vector<float> LetterClassifier::features(const Image &glyph) {
  const Box box = inkBox(glyph);
  if (box.right <= box.left) throw NoContourException("glyph without ink");
  const int w = box.right - box.left, h = box.bottom - box.top;

  std::vector<float> result(kFeatureCount, 0.0f);
  // The longer side fills the grid; each grid cell gets the ink area that falls on it.
  const double scale = static_cast<double>(kGrid) / std::max(w, h);
  const std::vector<Spread> columns = spreads(w, scale, 0.5 * (kGrid - w * scale));
  const std::vector<Spread> rows = spreads(h, scale, 0.5 * (kGrid - h * scale));
  std::array<float, kGrid> rowInk;
  int ink = 0;
  for (int y = 0; y < h; y++) {
    rowInk.fill(0.0f);
    const unsigned char *row =
        glyph.pixels() + static_cast<size_t>(box.top + y) * glyph.getWidth() + box.left;
    for (int x = 0; x < w; x++) {
      if (row[x] != kInk) continue;
      ink++;
      const Spread &c = columns[static_cast<size_t>(x)];
      for (int k = 0; k < c.cells; k++)
        rowInk[static_cast<size_t>(c.firstCell + k)] += c.share[static_cast<size_t>(k)];
    }
    const Spread &r = rows[static_cast<size_t>(y)];
    for (int k = 0; k < r.cells; k++)
      for (int cx = 0; cx < kGrid; cx++)
        result[static_cast<size_t>((r.firstCell + k) * kGrid + cx)] +=
            r.share[static_cast<size_t>(k)] * rowInk[static_cast<size_t>(cx)];
  }
  result[kAspectFeature] = static_cast<float>(static_cast<double>(w) / (w + h));
  result[kInkFeature] = static_cast<float>(static_cast<double>(ink) / (static_cast<double>(w) * h));
  result[static_cast<size_t>(kHoleFeatures + std::min(countHoles(glyph, box), kMaxHoleFlag))] = 1;
  return result;
}

std::vector<double> LetterClassifier::classProbabilities(const std::vector<float> &features) {
  const LetterNetwork &net = kLetterNetwork;
  if (static_cast<int>(features.size()) != net.inputs)
    throw LogicException("LetterClassifier: %d features for a network of %d inputs",
                         static_cast<int>(features.size()), net.inputs);
  std::vector<double> hidden(static_cast<size_t>(net.hidden));
  weightedSums(net.hiddenWeights, net.hiddenBiases, net.hidden, features.data(), net.inputs,
               hidden.data());
  for (double &h : hidden) h = std::max(h, 0.0);
  std::vector<double> out(static_cast<size_t>(net.classes));
  weightedSums(net.outputWeights, net.outputBiases, net.classes, hidden.data(), net.hidden,
               out.data());
  double top = -HUGE_VAL;
  for (double v : out) top = std::max(top, v);
  // Soft-max, shifted by the largest score so that no exponential overflows.
  double total = 0;
  for (double &v : out) total += v = std::exp(v - top);
  for (double &v : out) v /= total;
  return out;
}

int LetterClassifier::classOf(char c) {
  // A plain char may be signed; without the cast a code above 127 could turn negative and pass the
  // range test.
  const unsigned char code = static_cast<unsigned char>(c);
  return code < kCharCodes ? classIndex()[code] : -1;
}

bool LetterClassifier::knows(char c) { return classOf(c) >= 0; }

LetterClassifier::Answer LetterClassifier::classify(const Image &glyph,
                                                    const std::string &candidates) {
  Answer answer;
  // Returns before the picture is measured, so an empty or wholly unknown candidate string gives
  // the default answer even for a glyph without ink.
  if (std::none_of(candidates.begin(), candidates.end(), knows)) return answer;
  const std::vector<double> p = classProbabilities(features(glyph));
  // Each class counts once in the total, however many of its characters are candidates.
  std::vector<bool> counted(p.size(), false);
  // Below any probability, so the first known candidate is taken even if its own has underflowed
  // to 0.
  double total = 0, best = -1;
  for (char c : candidates) {
    const int k = classOf(c);
    if (k < 0) continue;
    const double pk = p[static_cast<size_t>(k)];
    if (!counted[static_cast<size_t>(k)]) total += pk;
    counted[static_cast<size_t>(k)] = true;
    if (pk > best) {
      best = pk;
      answer.symbol = c;
    }
  }
  // If c and C share a class at 0.3 and O has 0.1, the candidates "cCO" total 0.4 and the answer
  // is c with 0.75.
  answer.probability = total > 0 ? best / total : 0.0;
  return answer;
}

}  // namespace varlo
