#include "image/convolver.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/exception.h"

namespace varlo {

namespace {

constexpr int gauss_kernel[25] = {1,  4, 7, 4,  1,  4,  16, 26, 16, 4, 7, 26, 41,
                                  26, 7, 4, 16, 26, 16, 4,  1,  4,  7, 4, 1};
constexpr int sharp_kernel[9] = {-1, -1, -1, -1, 11, -1, -1, -1, -1};
constexpr int sobel_kernel_x[9] = {1, 0, -1, 2, 0, -2, 1, 0, -1};
constexpr int sobel_kernel_y[9] = {1, 2, 1, 0, 0, 0, -1, -2, -1};

void addWeighted(int *__restrict sums, const unsigned char *__restrict source, int count,
                 int weight) {
  for (int i = 0; i < count; i++) sums[i] += weight * source[i];
}

// The filtered value of a sum. It is stored to a volatile double so that an x87 unit rounds the
// product to double precision before the truncation: left in extended precision, a uniform 255
// would come out as 254.
unsigned char filtered(int sum, double scale) {
  volatile double value = static_cast<double>(sum) * scale;
  double v = value;
  return v < 0 ? 0 : v > 255 ? 255 : static_cast<unsigned char>(v);
}

// The sums of every row of a square kernel of `kSize` over `count` pixels at once, one store a
// pixel instead of one a weight; `rows[k]` is where kernel row k starts reading. The centre row
// takes only the pixel itself and those right of it, as the caller does.
template <int kSize>
void partialSums(int *__restrict partial, const unsigned char *const *rows, const int *kernel,
                 int count) {
  constexpr int kHalf = kSize / 2;
  // Weights and pixels fit 16 bits, which vector units multiply far faster than 32; the products
  // and sums are still taken in int.
  std::int16_t weights[kSize][kSize];
  for (int k = 0; k < kSize; k++)
    for (int j = 0; j < kSize; j++)
      weights[k][j] =
          static_cast<std::int16_t>(k == kHalf && j < kHalf ? 0 : kernel[k * kSize + j]);
  const unsigned char *source[kSize];
  for (int k = 0; k < kSize; k++) source[k] = rows[k];
  for (int i = 0; i < count; i++) {
    int sum = 0;
    for (int k = 0; k < kSize; k++)
      for (int j = 0; j < kSize; j++)
        sum += weights[k][j] * static_cast<std::int16_t>(source[k][i + j]);
    partial[i] = sum;
  }
}

// What a row's filter reads besides its pixels.
struct RowFilter {
  const int *partial;
  int count;
  const int *centre;
  bool paperStays;
  int paperPartial;
  bool tabled;
  const unsigned char *values;
  int lowest;
  double scale;
};

// Filters the `count` pixels of a row from `first` on, each after the ones left of it: `hx`
// pixels left of each one have been filtered by then. The general form reads them back from the
// row; the forms for the kernels' usual half widths keep them in registers, which spares the
// wait for every pixel's store before the next one's sum.
void filterRow(unsigned char *row, int first, int hx, const RowFilter &f) {
  for (int i = 0; i < f.count; i++) {
    const int x = first + i;
    int sum = f.partial[static_cast<size_t>(i)];
    const unsigned char *window = row + (x - hx);
    if (f.paperStays && sum == f.paperPartial &&
        std::all_of(window, window + hx, [](unsigned char v) { return v == kPaper; })) {
      int end = i + 1;
      while (end < f.count && f.partial[static_cast<size_t>(end)] == f.paperPartial) end++;
      std::fill(row + x, row + first + end, kPaper);
      i = end - 1;
      continue;
    }
    for (int j = 0; j < hx; j++) sum += f.centre[j] * window[j];
    row[x] = f.tabled ? f.values[static_cast<size_t>(sum - f.lowest)] : filtered(sum, f.scale);
  }
}

template <int kHalf>
void filterRowHeld(unsigned char *row, int first, const RowFilter &f) {
  static_assert(kHalf == 1 || kHalf == 2, "rows of half width 1 or 2");
  // The filtered pixels one and two left of the current one.
  int left1 = row[first - 1];
  int left2 = kHalf == 2 ? row[first - 2] : 0;
  const int c0 = f.centre[0], c1 = kHalf == 2 ? f.centre[1] : 0;
  for (int i = 0; i < f.count; i++) {
    const int x = first + i;
    int sum = f.partial[static_cast<size_t>(i)];
    if (f.paperStays && sum == f.paperPartial && left1 == kPaper &&
        (kHalf == 1 || left2 == kPaper)) {
      int end = i + 1;
      while (end < f.count && f.partial[static_cast<size_t>(end)] == f.paperPartial) end++;
      std::fill(row + x, row + first + end, kPaper);
      i = end - 1;
      // Both left pixels are paper now: the run's, or the one before it.
      left1 = left2 = kPaper;
      continue;
    }
    // The window's pixels from the left: two left, then one left.
    if (kHalf == 2)
      sum += c0 * left2 + c1 * left1;
    else
      sum += c0 * left1;
    const int value =
        f.tabled ? f.values[static_cast<size_t>(sum - f.lowest)] : filtered(sum, f.scale);
    row[x] = static_cast<unsigned char>(value);
    left2 = left1;
    left1 = value;
  }
}

}  // namespace

Convolver::Convolver(Image &image)
    : Filter(image), _kernelWidth(0), _kernelHeight(0), _scale(1.0) {}

Convolver::~Convolver() = default;

void Convolver::_init(int width, int height, double scale, const int *values) {
  if (isInit()) throw LogicException("invalid initialization");
  _kernel.assign(values, values + width * height);
  _kernelWidth = width;
  _kernelHeight = height;
  _scale = scale;
}

void Convolver::initGauss() { _init(5, 5, 1.0 / 273, gauss_kernel); }

void Convolver::initSharp() { _init(3, 3, 1.0 / 3, sharp_kernel); }

void Convolver::initSobelX() { _init(3, 3, 1.0, sobel_kernel_x); }

void Convolver::initSobelY() { _init(3, 3, 1.0, sobel_kernel_y); }

void Convolver::deInit() {
  if (!isInit()) throw LogicException("invalid de-initialization");
  _kernel.clear();
  _kernelWidth = 0;
  _kernelHeight = 0;
  _scale = 1.0;
}

void Convolver::apply() {
  if (!isInit()) throw LogicException("no convolver initialization");
  const int hx = _kernelWidth / 2, hy = _kernelHeight / 2;
  const int w = _image.getWidth(), h = _image.getHeight();
  if (w <= 2 * hx || h <= 2 * hy) return;
  unsigned char *p = _image.pixels();
  const int first = hx, count = w - 2 * hx;
  // The sums are of integer products, so adding them up in integers gives exactly the double
  // sums of the filter's definition. The filter works in place in raster order: rows above the
  // current one are already filtered and rows below are not, and neither changes while the
  // current row is done, so their share of every sum is taken first, for the whole row. Only the
  // share of the pixels left of each one is added pixel by pixel, as they are filtered in turn.
  std::vector<int> partial(static_cast<size_t>(count));
  // Every sum lies between the negative weights' and the positive weights' share of full ink.
  // On a page larger than that range the filtered value of every sum is worked out once.
  int lowest = 0, highest = 0;
  for (int weight : _kernel) (weight < 0 ? lowest : highest) += weight * 255;
  const size_t range = static_cast<size_t>(highest - lowest) + 1;
  const bool tabled = static_cast<size_t>(count) * static_cast<size_t>(h - 2 * hy) > range;
  std::vector<unsigned char> values(tabled ? range : 0);
  for (size_t i = 0; i < values.size(); i++)
    values[i] = filtered(lowest + static_cast<int>(i), _scale);
  const int *centre = _kernel.data() + hy * _kernelWidth;
  // Pages are mostly paper. A pixel whose partial sum is that of paper and whose filtered left
  // neighbours are paper gets the filtered value of an all-paper window; where that is paper
  // again, a whole run of such pixels is paper without the serial sums.
  int paperPartial = 0, paperLeft = 0;
  for (int k = 0; k < _kernelHeight; k++)
    for (int j = k == hy ? hx : 0; j < _kernelWidth; j++)
      paperPartial += _kernel[static_cast<size_t>(k * _kernelWidth + j)] * kPaper;
  for (int j = 0; j < hx; j++) paperLeft += centre[j] * kPaper;
  const bool paperStays = filtered(paperPartial + paperLeft, _scale) == kPaper;
  const RowFilter rowFilter{partial.data(), count,         centre, paperStays, paperPartial,
                            tabled,         values.data(), lowest, _scale};
  const bool square = _kernelWidth == _kernelHeight && (_kernelWidth == 3 || _kernelWidth == 5) &&
                      std::all_of(_kernel.begin(), _kernel.end(), [](int weight) {
                        return weight >= INT16_MIN && weight <= INT16_MAX;
                      });
  for (int y = hy; y < h - hy; y++) {
    unsigned char *row = p + static_cast<size_t>(y) * w;
    // Of the current row, only the pixels left of each one are filtered when it is done: the
    // share of the pixel itself and of those right of it is taken here with the other rows'.
    if (square) {
      const unsigned char *rows[5];
      for (int k = 0; k < _kernelHeight; k++)
        rows[k] = p + static_cast<size_t>(y - hy + k) * w + (first - hx);
      if (_kernelWidth == 5)
        partialSums<5>(partial.data(), rows, _kernel.data(), count);
      else
        partialSums<3>(partial.data(), rows, _kernel.data(), count);
    } else {
      std::fill(partial.begin(), partial.end(), 0);
      for (int k = 0; k < _kernelHeight; k++) {
        const unsigned char *source = p + static_cast<size_t>(y - hy + k) * w + (first - hx);
        for (int j = k == hy ? hx : 0; j < _kernelWidth; j++) {
          const int weight = _kernel[static_cast<size_t>(k * _kernelWidth + j)];
          if (weight == 0) continue;
          // The sums and the page never overlap; saying so lets the compiler use vector
          // instructions.
          addWeighted(partial.data(), source + j, count, weight);
        }
      }
    }
    if (hx == 2)
      filterRowHeld<2>(row, first, rowFilter);
    else if (hx == 1)
      filterRowHeld<1>(row, first, rowFilter);
    else
      filterRow(row, first, hx, rowFilter);
  }
}

}  // namespace varlo
