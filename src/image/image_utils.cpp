#include "image/image_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/spare_threads.h"
#include "image/image_draw_utils.h"
#include "image/png_loader.h"
#include "image/png_saver.h"
#include "image/thin_filter2.h"
#include "io/output.h"
#include "io/scanner.h"

namespace varlo {

namespace {

constexpr double kPlusCornerShare = 0.55;
constexpr double kMinusMaxAspect = 0.33;
constexpr double kMinusMinDensity = 0.95;
constexpr double kMinusMaxCapShare = 0.75;
// A diagonal stroke loses most of its thinned ink when the band along the diagonal is erased.
constexpr double kSlashRemainingShare = 0.56;
// Rows are resampled on spare threads in bands of at least this many pixels: fewer cost more to
// hand out than to work out.
constexpr int kMinResampleBandPixels = 50000;
// A band this close to horizontal is tested along the whole of every row.
constexpr double kBandSlopeEps = 1e-9;

// std::lround of an interpolated sample, which lies in [0, 255], without the library call: its
// fraction is exact in double, and a half rounds up, away from zero. The sample is stored to a
// volatile double first, so that an x87 unit rounds it to double as passing it to lround did.
unsigned char roundedSample(double sample) {
  volatile double stored = sample;
  const double v = stored;
  const int whole = static_cast<int>(v);
  return static_cast<unsigned char>(whole + (v - whole >= 0.5 ? 1 : 0));
}

// Copies a row of a segment onto a row of the page; `careful`: onto its paper only. A segment
// and the page it goes onto never share pixels, and the choice takes no branch: the compiler
// then uses vector instructions.
void putRow(unsigned char *__restrict target, const unsigned char *__restrict source, size_t count,
            bool careful) {
  if (!careful) {
    std::memcpy(target, source, count);
    return;
  }
  for (size_t i = 0; i < count; i++) target[i] = target[i] == kPaper ? source[i] : target[i];
}

// The part of a segment's box that lies on the page, in segment coordinates.
struct Overlap {
  int fromX, toX, fromY, toY;
};

Overlap overlapWithPage(const Image &page, const Segment &segment) {
  Overlap o;
  o.fromX = std::max(0, -segment.getX());
  o.fromY = std::max(0, -segment.getY());
  o.toX = std::min(segment.getWidth(), page.getWidth() - segment.getX());
  o.toY = std::min(segment.getHeight(), page.getHeight() - segment.getY());
  return o;
}

// The ink pixels of `image` that ImageDrawUtils::putLine(image, theta, rho, thickness, ...) would
// paint over: those where |x cos theta + y sin theta - rho| < thickness, tested as it tests them.
// Each row is looked at only where the band crosses it, a pixel wider on either side.
long long inkInBand(const Image &image, double theta, double rho, double thickness) {
  const int w = image.getWidth(), h = image.getHeight();
  const double c = std::cos(theta), s = std::sin(theta);
  const unsigned char *pixels = image.pixels();
  long long count = 0;
  for (int y = 0; y < h; y++) {
    int from = 0, to = w - 1;
    if (std::fabs(c) > kBandSlopeEps) {
      const double a = (rho - y * s - thickness) / c, b = (rho - y * s + thickness) / c;
      const double low = std::floor(std::min(a, b)) - 1, high = std::ceil(std::max(a, b)) + 1;
      if (high < 0 || low > w - 1) continue;
      from = static_cast<int>(std::max(0.0, low));
      to = static_cast<int>(std::min(w - 1.0, high));
    }
    const unsigned char *row = pixels + static_cast<size_t>(y) * w;
    for (int x = from; x <= to; x++)
      if (row[x] == kInk && std::fabs(x * c + y * s - rho) < thickness) count++;
  }
  return count;
}

void thinnedCopy(const Segment &segment, Image &copy) {
  copy.copy(segment);
  ThinFilter2(copy).apply();
}

}  // namespace

void ImageUtils::loadImageFromFile(Image &image, const std::string &path) {
  FileScanner scanner(path);
  PngLoader loader(scanner);
  image.clear();
  loader.loadImage(image);
}

void ImageUtils::saveImageToFile(const Image &image, const std::string &path) {
  FileOutput output(path);
  PngSaver(output).saveImage(image);
  output.close();
}

void ImageUtils::resample(const Image &source, double factor, Image &target, SpareThreads *spare) {
  if (!source.isInit()) throw LogicException("Invalid image");
  if (!(factor > 0) || !std::isfinite(factor)) throw LogicException("Invalid scale %g", factor);
  const double w = std::max(1.0, std::round(source.getWidth() * factor));
  const double h = std::max(1.0, std::round(source.getHeight() * factor));
  if (w * h > static_cast<double>(Image::kMaxPixels))
    throw LogicException("Invalid image size %.0f x %.0f", w, h);
  Image scaled;
  scaled.init(static_cast<int>(w), static_cast<int>(h));
  const int sw = source.getWidth(), sh = source.getHeight();
  // Pixel centres map onto pixel centres; samples beyond the edge take the edge's value.
  const double fx = sw / w, fy = sh / h;
  // The columns every row samples, computed once.
  const int tw = scaled.getWidth();
  std::vector<int> x0s(static_cast<size_t>(tw)), x1s(static_cast<size_t>(tw));
  std::vector<double> txs(static_cast<size_t>(tw));
  for (int x = 0; x < tw; x++) {
    const double sx = std::min(std::max((x + 0.5) * fx - 0.5, 0.0), sw - 1.0);
    x0s[static_cast<size_t>(x)] = static_cast<int>(sx);
    x1s[static_cast<size_t>(x)] = std::min(x0s[static_cast<size_t>(x)] + 1, sw - 1);
    txs[static_cast<size_t>(x)] = sx - x0s[static_cast<size_t>(x)];
  }
  const auto resampleRow = [&](int y) {
    const double sy = std::min(std::max((y + 0.5) * fy - 0.5, 0.0), sh - 1.0);
    const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, sh - 1);
    const double ty = sy - y0;
    const unsigned char *upper = source.pixels() + static_cast<size_t>(y0) * sw;
    const unsigned char *lower = source.pixels() + static_cast<size_t>(y1) * sw;
    unsigned char *out = scaled.pixels() + static_cast<size_t>(y) * tw;
    for (int x = 0; x < tw; x++) {
      const int x0 = x0s[static_cast<size_t>(x)], x1 = x1s[static_cast<size_t>(x)];
      const unsigned char a = upper[x0], b = upper[x1], c = lower[x0], d = lower[x1];
      // Between four equal samples the weighted sums stay within a few units in the last place
      // of that value, which rounds back to it; paper and solid ink need no arithmetic.
      if (a == b && a == c && a == d) {
        out[x] = a;
        continue;
      }
      const double tx = txs[static_cast<size_t>(x)];
      const double top = a * (1 - tx) + b * tx;
      const double bottom = c * (1 - tx) + d * tx;
      out[x] = roundedSample(top * (1 - ty) + bottom * ty);
    }
  };
  SpareThreads::share(spare, scaled.getHeight(), std::max(1, kMinResampleBandPixels / tw),
                      [&](int first, int end) {
                        for (int y = first; y < end; y++) resampleRow(y);
                      });
  std::swap(target, scaled);
}

void ImageUtils::threshold(const Image &grey, int left, int top, int level, Image &target) {
  const int width = target.getWidth(), height = target.getHeight();
  if (width == 0 || height == 0) return;
  for (int y = 0; y < height; y++) {
    // Each row's two ends are checked, as getByte checks, and the pixels between read by pointer.
    grey.getByte(left + width - 1, top + y);
    const unsigned char *from = &grey.getByte(left, top + y);
    unsigned char *to = &target.getByte(0, y);
    for (int x = 0; x < width; x++) to[x] = from[x] < level ? kInk : kPaper;
  }
}

void ImageUtils::removeSpecks(Image &image, int maxPixels) {
  if (maxPixels <= 0 || !image.isInit()) return;
  const int w = image.getWidth(), h = image.getHeight();
  std::vector<unsigned char> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  std::vector<int> group;
  for (int start = 0; start < w * h; start++) {
    if (image[start] != kInk || seen[start] != 0) continue;
    // Breadth first over the group, kept whole so that a small one can be erased.
    group.assign(1, start);
    seen[start] = 1;
    for (size_t next = 0; next < group.size(); next++) {
      const int x = group[next] % w, y = group[next] / w;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const int i = nx + ny * w;
          if (image[i] != kInk || seen[i] != 0) continue;
          seen[i] = 1;
          group.push_back(i);
        }
    }
    if (static_cast<int>(group.size()) <= maxPixels)
      for (int i : group) image[i] = kPaper;
  }
}

Vec2d ImageUtils::toPage(const Vec2d &p, const Image &page) {
  auto clamp = [](double value, int size) {
    if (std::isnan(value)) return 0.0;
    return std::min(std::max(value, 0.0), static_cast<double>(size - 1));
  };
  return Vec2d(clamp(p.x, page.getWidth()), clamp(p.y, page.getHeight()));
}

void ImageUtils::putSegment(Image &page, const Segment &segment, bool careful) {
  const Overlap o = overlapWithPage(page, segment);
  if (o.toX <= o.fromX) return;
  const int pw = page.getWidth(), sw = segment.getWidth();
  for (int j = o.fromY; j < o.toY; j++) {
    unsigned char *target =
        page.pixels() + (segment.getX() + o.fromX) + static_cast<size_t>(segment.getY() + j) * pw;
    const unsigned char *source = segment.pixels() + o.fromX + static_cast<size_t>(j) * sw;
    putRow(target, source, static_cast<size_t>(o.toX - o.fromX), careful);
  }
}

void ImageUtils::cutSegment(Image &page, const Segment &segment) {
  const Overlap o = overlapWithPage(page, segment);
  const int pw = page.getWidth(), sw = segment.getWidth();
  for (int j = o.fromY; j < o.toY; j++)
    for (int i = o.fromX; i < o.toX; i++) {
      unsigned char &target = page[(segment.getX() + i) + (segment.getY() + j) * pw];
      if (segment[i + j * sw] == kInk && target == kInk) target = kPaper;
    }
}

int ImageUtils::findCornerRect(const Segment &segment, bool bottom, bool right, bool wide,
                               int &width, int &height) {
  const int w = segment.getWidth(), h = segment.getHeight();
  const int x0 = right ? w - 1 : 0, y0 = bottom ? h - 1 : 0;
  const int dx = right ? -1 : 1, dy = bottom ? -1 : 1;
  // One step beyond the last column; it moves towards the anchor as rows meet ink, so that a
  // rectangle never reaches a column that some row above it has ink in.
  int limit = right ? -1 : w;
  int best = 0;
  width = 0;
  height = 0;
  for (int k = 1;; k++) {
    const int y = y0 + (k - 1) * dy;
    if (y < 0 || y >= h || segment[x0 + y * w] != kPaper) break;
    for (int j = 1;; j++) {
      const int x = x0 + (j - 1) * dx;
      if (dx > 0 ? x >= limit : x <= limit) break;
      if (segment[x + y * w] != kPaper) {
        limit = x;
        break;
      }
      // The row is scanned up to the limit even where no candidate can come from it: a column
      // left unchecked here could hold ink inside a taller rectangle below.
      const bool candidate = wide ? j >= k : j <= k;
      if (candidate && k * j > best) {
        best = k * j;
        width = j;
        height = k;
      }
    }
  }
  return best;
}

bool ImageUtils::testPlus(const Segment &segment) {
  int w = 0, h = 0, area = 0;
  for (int corner = 0; corner < 4; corner++)
    area += findCornerRect(segment, (corner & 2) != 0, (corner & 1) != 0, false, w, h);
  const double box = static_cast<double>(segment.getWidth()) * segment.getHeight();
  return area / box > kPlusCornerShare;
}

bool ImageUtils::testMinus(const Segment &segment, int capHeight) {
  const double w = segment.getWidth(), h = segment.getHeight();
  return h / w < kMinusMaxAspect && segment.density() > kMinusMinDensity &&
         w < kMinusMaxCapShare * capHeight;
}

bool ImageUtils::testSlashLine(const Segment &segment, double *angle, double thickness) {
  const double w = segment.getWidth(), h = segment.getHeight();
  Image thinned;
  thinnedCopy(segment, thinned);
  const size_t size = static_cast<size_t>(thinned.getWidth()) * thinned.getHeight();
  const long long ink = std::count(thinned.pixels(), thinned.pixels() + size, kInk);
  // The shares of the page's pixels that are ink before and after the band is erased, worked
  // out as Image::density would on the erased copy.
  const auto remainingShare = [&](double theta, double rho) {
    const double pixels = static_cast<double>(size);
    const double before = static_cast<double>(ink) / pixels;
    const double after =
        static_cast<double>(ink - inkInBand(thinned, theta, rho, thickness)) / pixels;
    return after / before;
  };
  // The band around the diagonal from the top-left to the bottom-right corner.
  const double theta = std::atan2(h, w) + kPi / 2;
  if (remainingShare(theta, 0) < kSlashRemainingShare) {
    if (angle != nullptr) *angle = theta;
    return true;
  }
  // The band around the diagonal from the bottom-left to the top-right corner.
  const double mirrored = -theta;
  if (angle != nullptr) *angle = mirrored;
  return remainingShare(mirrored, std::cos(mirrored) * w) < kSlashRemainingShare;
}

bool ImageUtils::testVertHorLine(const Segment &segment, int &direction) {
  Image thinned;
  thinnedCopy(segment, thinned);
  thinned.crop();
  const int w = thinned.getWidth(), h = thinned.getHeight();
  if (w < h && w <= 1) {
    direction = -1;
    return true;
  }
  if (h < w && h <= 1) {
    direction = 1;
    return true;
  }
  direction = 0;
  return false;
}

}  // namespace varlo
