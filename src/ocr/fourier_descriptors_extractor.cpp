#include "ocr/fourier_descriptors_extractor.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/exception.h"
#include "image/binarizer.h"
#include "vector/algebra.h"

namespace varlo {

namespace {

// Grey values below this count as ink when the outline is traced.
constexpr int kInkThreshold = 190;
// A later ink pixel becomes the start only when it is nearer to the origin by more than this.
constexpr double kStartTolerance = 1e-10;
// The two simplification passes: the first removes the staircase of pixel edges, the second
// smooths what remains.
constexpr double kFirstPassTolerance = 1.047;
constexpr double kSecondPassTolerance = 0.8;

// Heading of a step between two corners; 0 when the step is none of the known ones.
enum Heading { kUnknown = 0, kUp = 1, kLeft = 2, kDown = 3, kRight = 4 };

// Diagonal steps (they arise when the walk crosses a saddle corner) count as horizontal or
// vertical as listed; the order of the tests decides for narrow images, where values coincide.
int headingOf(int diff, int width) {
  const int stride = width + 1;
  if (diff == 1 || diff == width + 2) return kRight;
  if (diff == stride || diff == width || diff == 2 * stride) return kDown;
  if (diff == -1 || diff == -(width + 2)) return kLeft;
  if (diff == -stride || diff == -width || diff == -2 * stride) return kUp;
  return kUnknown;
}

// The ink pixel nearest to the picture's origin, the first in row order among equally near ones.
bool nearestInkToOrigin(const Image &binary, int &startX, int &startY) {
  const int w = binary.getWidth(), h = binary.getHeight();
  double startDistance = 0;
  startX = startY = -1;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (binary[x + y * w] != 0) continue;
      double d = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
      if (startX < 0 || d < startDistance - kStartTolerance) {
        startX = x;
        startY = y;
        startDistance = d;
      }
    }
  return startX >= 0;
}

// The corner after saddle corner q, reached with heading `arrival`: the walk crosses the saddle
// diagonally. -1 for an arrival of no known heading.
int acrossSaddle(int q, int arrival, bool falling, int stride) {
  switch (arrival) {
    case kDown:
      return falling ? q + 1 : q - 1;
    case kLeft:
      return falling ? q - stride : q + stride;
    case kUp:
      return falling ? q - 1 : q + 1;
    case kRight:
      return falling ? q + stride : q - stride;
    default:
      return -1;
  }
}

// Follows the links back from the start into `contour`; a chain that breaks off or runs longer
// than there are corners means the walk did not close.
void followLinks(const std::vector<int> &link, int start, int second, std::vector<int> &contour) {
  contour.clear();
  int v = link[start];
  while (v != second) {
    if (v < 0 || contour.size() >= link.size()) throw NoContourException("broken contour link");
    contour.push_back(v);
    v = link[v];
  }
  contour.push_back(start);
}

}  // namespace

void FourierDescriptorsExtractor::_getContour(const Image &image, std::vector<int> &contour) {
  if (!image.isInit()) throw NoContourException();
  Image binary;
  binary.copy(image);
  Binarizer(binary, kInkThreshold).apply();

  const int w = binary.getWidth(), h = binary.getHeight();
  int startX = -1, startY = -1;
  // Without ink there is no outline to walk.
  if (!nearestInkToOrigin(binary, startX, startY)) throw NoContourException();

  const int stride = w + 1;
  const int corners = stride * (h + 1);
  const int start = startY * stride + startX;
  int second = start + 1;
  // The outline leaves the start pixel across its upper-right corner when only the pixel
  // diagonally above and to the right continues it.
  if (start >= w + 2 && binary.isInk(startX + 1, startY - 1) && !binary.isInk(startX + 1, startY) &&
      !binary.isInk(startX, startY - 1))
    second = start + 1 - stride;

  std::vector<int> link(static_cast<size_t>(corners), -1);
  std::vector<int> stack(1, second);
  int previous = 0;
  int heading = kUnknown;
  int steps = 0;
  for (;;) {
    if (++steps > corners) throw NoContourException("infinite loop");
    if (stack.empty()) throw NoContourException();
    const int q = stack.back();
    stack.pop_back();
    link[q] = previous;
    if (q == start) break;

    const int diff = q - previous;
    const int cx = q % stride, cy = q / stride;
    const bool ul = binary.isInk(cx - 1, cy - 1), ur = binary.isInk(cx, cy - 1);
    const bool ll = binary.isInk(cx - 1, cy), lr = binary.isInk(cx, cy);

    const bool inner = cy > 0 && cy < h && cx > 0 && cx < w;
    const bool falling = ul && lr && !ur && !ll;
    const bool rising = ur && ll && !ul && !lr;
    if (inner && (falling || rising)) {
      // Saddle corner: cross it diagonally, so that ink pixels touching only at this corner
      // share one outline. A step of no known heading (after the walk backtracked) keeps the
      // heading of the last ordinary corner.
      int arrival = headingOf(diff, w);
      if (arrival == kUnknown) arrival = heading;
      const int next = acrossSaddle(q, arrival, falling, stride);
      link[q] = -1;
      if (next >= 0) stack.push_back(next);
      continue;
    }

    const int stepHeading = headingOf(diff, w);
    if (stepHeading != kUnknown) heading = stepHeading;
    // Candidate edges that separate ink from paper, placed so that slot 0, popped first, is the
    // left turn relative to the heading.
    int slots[4] = {-1, -1, -1, -1};
    if (cy > 0 && ul != ur) slots[heading % 4] = q - stride;
    if (cx < w && ur != lr) slots[(heading + 1) % 4] = q + 1;
    if (cy < h && ll != lr) slots[(heading + 2) % 4] = q + stride;
    if (cx > 0 && ul != ll) slots[(heading + 3) % 4] = q - 1;
    for (int s = 3; s >= 0; s--)
      if (slots[s] >= 0 && link[slots[s]] == -1) stack.push_back(slots[s]);
    previous = q;
  }

  followLinks(link, start, second, contour);
}

void FourierDescriptorsExtractor::_getBoundaryPolygon(const Image &image,
                                                      std::vector<Vec2d> &polygon) {
  std::vector<int> contour;
  _getContour(image, contour);
  const int stride = image.getWidth() + 1;
  polygon.clear();
  polygon.reserve(contour.size() + 1);
  for (size_t i = contour.size(); i-- > 0;)
    polygon.push_back(Vec2d(contour[i] % stride, contour[i] / stride));
  polygon.push_back(polygon.front());
  _approximatePolygon(polygon);
}

void FourierDescriptorsExtractor::_approximatePolygon(std::vector<Vec2d> &polygon) {
  for (double tolerance : {kFirstPassTolerance, kSecondPassTolerance}) {
    for (int i = 1; i < static_cast<int>(polygon.size()) - 2; i++) {
      const int m = static_cast<int>(polygon.size());
      int j = i + 1;
      bool fits = true;
      while (j < m - 1 && fits) {
        j++;
        for (int k = i + 1; k < j && fits; k++)
          if (Algebra::distance2segment(polygon[k], polygon[i], polygon[j]) > tolerance)
            fits = false;
      }
      // Keeps p[j - 1], the last end that fitted (and p[m - 2] when the run reached the end).
      if (j > i + 2) polygon.erase(polygon.begin() + i + 1, polygon.begin() + j - 1);
    }
  }
  if (!polygon.empty()) polygon.pop_back();
}

void FourierDescriptorsExtractor::getDescriptors(const Segment *segment, int count,
                                                 std::vector<double> &descriptors) {
  if (segment == nullptr) throw NullPointerException("getDescriptors: no segment");
  std::vector<Vec2d> p;
  _getBoundaryPolygon(*segment, p);
  const int m = static_cast<int>(p.size());

  // Arc length at every vertex and the signed turning angle there; the closing edge back to
  // p[0] is not part of the length, and p[0] has no angle.
  std::vector<double> arc(static_cast<size_t>(m), 0.0), turn(static_cast<size_t>(m), 0.0);
  double length = 0;
  for (int i = 1; i < m; i++) {
    length += Vec2d::distance(p[i], p[i - 1]);
    arc[i] = length;
  }
  for (int i = 1; i < m; i++) {
    const Vec2d &a = p[i - 1], &b = p[i], &c = p[(i + 1) % m];
    Vec2d out, in;
    out.diff(c, b);
    in.diff(b, a);
    double t = Vec2d::angle(out, in);
    double area = a.x * b.y - b.x * a.y + b.x * c.y - c.x * b.y + c.x * a.y - a.x * c.y;
    turn[i] = area < 0 ? -t : t;
  }

  descriptors.clear();
  for (int k = 1; k <= count; k++) {
    if (m < 2) {
      descriptors.push_back(0.0);
      descriptors.push_back(0.0);
      continue;
    }
    double sumSin = 0, sumCos = 0;
    for (int i = 1; i < m; i++) {
      double phase = 2 * kPi * k * arc[i] / length;
      sumSin += turn[i] * std::sin(phase);
      sumCos += turn[i] * std::cos(phase);
    }
    descriptors.push_back(sumSin / (-kPi * k));
    descriptors.push_back(sumCos / (kPi * k));
  }
}

}  // namespace varlo
