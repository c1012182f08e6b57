#include "image/faint_strokes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "image/ink_moments.h"

namespace varlo {

namespace {

// A patch is a smeared stroke only when its box's longer side reaches this many opening radii
// and it holds this many pixels per square radius after the opening: the pale ends of bonds and
// specks of grey noise are smaller.
constexpr int kMinPatchSide = 6;
constexpr int kMinPatchPixels = 20;
// A smeared hashed wedge is carried on along its axis to the ink it ran into, at most this
// share of its own length beyond each end: its thin end, paler still, the opening took.
constexpr double kMaxReach = 1.0;
// Ink counts as reached within this many pixels of the axis.
constexpr double kAxisSlack = 1.0;
// A smeared stroke is at least this many times as long as it is wide; a small letter or digit
// the level dropped (the 2 of an NH2) is not.
constexpr double kMinElongation = 2.0;
// A patch whose thin end is wider than this share of its wide end is a line, drawn as a band.
constexpr double kMaxTaper = 0.85;

using Mask = std::vector<unsigned char>;
using Group = std::vector<size_t>;

// The erosion (or dilation) of `mask` by the square of side 2 r + 1: the AND (or OR) of the
// pixels up to r away along the row, then along the column; outside the page counts as unset.
// Every inner loop runs over a row's pixels independently, which the compiler vectorises.
// One step of the row pass: each pixel of `out` combined with the pixels of `in` k left and k
// right of it, the pixels beyond the row's ends unset. The two rows never overlap; the pixels
// whose both partners lie in the row make a loop of their own without a test.
void morphRow(unsigned char *__restrict out, const unsigned char *__restrict in, int w, int k,
              bool dilate) {
  const int inner = std::max(k, 0), innerEnd = std::max(inner, w - k);
  const auto edge = [&](int x) {
    const unsigned char left = x >= k ? in[x - k] : 0, right = x + k < w ? in[x + k] : 0;
    out[x] = dilate ? static_cast<unsigned char>(out[x] | left | right)
                    : static_cast<unsigned char>(out[x] & left & right);
  };
  for (int x = 0; x < std::min(inner, w); x++) edge(x);
  if (dilate)
    for (int x = inner; x < innerEnd; x++)
      out[x] = static_cast<unsigned char>(out[x] | in[x - k] | in[x + k]);
  else
    for (int x = inner; x < innerEnd; x++)
      out[x] = static_cast<unsigned char>(out[x] & in[x - k] & in[x + k]);
  for (int x = std::max(innerEnd, std::min(inner, w)); x < w; x++) edge(x);
}

void morph(Mask &mask, int w, int h, int r, bool dilate) {
  const size_t width = static_cast<size_t>(w);
  Mask rows(mask.size());
  for (int y = 0; y < h; y++) {
    const unsigned char *in = mask.data() + y * width;
    unsigned char *out = rows.data() + y * width;
    std::copy(in, in + width, out);
    for (int k = 1; k <= r; k++) morphRow(out, in, w, k, dilate);
  }
  for (int y = 0; y < h; y++) {
    unsigned char *out = mask.data() + y * width;
    std::copy(rows.data() + y * width, rows.data() + (y + 1) * width, out);
    for (int k = 1; k <= r; k++) {
      const unsigned char *up = y >= k ? rows.data() + (y - k) * width : nullptr;
      const unsigned char *down = y + k < h ? rows.data() + (y + k) * width : nullptr;
      if (dilate) {
        if (up != nullptr)
          for (size_t x = 0; x < width; x++) out[x] |= up[x];
        if (down != nullptr)
          for (size_t x = 0; x < width; x++) out[x] |= down[x];
      } else if (up == nullptr || down == nullptr) {
        std::fill(out, out + width, 0);
      } else {
        for (size_t x = 0; x < width; x++) out[x] &= static_cast<unsigned char>(up[x] & down[x]);
      }
    }
  }
}

// The pixels the binarisation left paper whose grey lies from `level` up to below `paleLevel`.
// The masks never overlap the pages, and the test takes no branch: the compiler then uses
// vector instructions.
void paleOf(const unsigned char *__restrict binary, const unsigned char *__restrict grey,
            unsigned char *__restrict pale, size_t count, int level, int paleLevel) {
  for (size_t i = 0; i < count; i++) {
    const int g = grey[i];
    pale[i] = static_cast<unsigned char>((binary[i] != kInk) & (g >= level) & (g < paleLevel));
  }
}

// The 8-connected groups of set pixels.
std::vector<Group> groupsOf(const Mask &mask, int w, int h) {
  std::vector<Group> groups;
  Mask seen(mask.size(), 0);
  // Masks are mostly unset, and a set pixel is 1: the C library finds the next one many bytes at
  // a time.
  for (size_t start = 0; start < mask.size(); start++) {
    const void *next = std::memchr(mask.data() + start, 1, mask.size() - start);
    if (next == nullptr) break;
    start = static_cast<size_t>(static_cast<const unsigned char *>(next) - mask.data());
    if (seen[start] != 0) continue;
    Group group(1, start);
    seen[start] = 1;
    for (size_t next = 0; next < group.size(); next++) {
      const int x = static_cast<int>(group[next] % w), y = static_cast<int>(group[next] / w);
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const size_t j = static_cast<size_t>(ny) * w + nx;
          if (mask[j] == 0 || seen[j] != 0) continue;
          seen[j] = 1;
          group.push_back(j);
        }
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Whether the patch is darker than the pixels around it (within `reach`): a gap between two
// strokes (the lines of a double bond, a letter and its bond) is pale too, but darker around.
bool isRidge(const Group &group, const Image &grey, int reach, std::vector<int> &stamp, int id) {
  const int w = grey.getWidth(), h = grey.getHeight();
  long long inside = 0, around = 0, aroundCount = 0;
  for (size_t j : group) {
    inside += grey[static_cast<int>(j)];
    stamp[j] = 2 * id + 1;
  }
  for (size_t j : group) {
    const int x = static_cast<int>(j % w), y = static_cast<int>(j / w);
    for (int dy = -reach; dy <= reach; dy++)
      for (int dx = -reach; dx <= reach; dx++) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const size_t k = static_cast<size_t>(ny) * w + nx;
        if (stamp[k] == 2 * id + 1 || stamp[k] == 2 * id + 2) continue;
        stamp[k] = 2 * id + 2;
        around += grey[static_cast<int>(k)];
        aroundCount++;
      }
  }
  return aroundCount > 0 && around * static_cast<long long>(group.size()) > inside * aroundCount;
}

bool inkAt(const Image &binary, double x, double y) {
  const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
  return ix >= 0 && iy >= 0 && ix < binary.getWidth() && iy < binary.getHeight() &&
         binary.getByte(ix, iy) == kInk;
}

// Draws the patch as the wedge it was: a triangle along its axis from the ink its thin end
// points at (or that end) to its wide end (or the ink just beyond it), as wide there as the
// patch.
bool drawWedge(const Image &binary, const Group &group, Image &target) {
  const int w = binary.getWidth();
  InkMoments moments;
  for (size_t j : group) moments.add(static_cast<int>(j % w), static_cast<int>(j / w));
  const double cx = moments.meanX(), cy = moments.meanY(), angle = moments.axis();
  const double ux = std::cos(angle), uy = std::sin(angle);
  double tMin = 0, tMax = 0;
  for (size_t j : group) {
    const double t =
        (static_cast<double>(j % w) - cx) * ux + (static_cast<double>(j / w) - cy) * uy;
    tMin = std::min(tMin, t);
    tMax = std::max(tMax, t);
  }
  const double length = tMax - tMin;
  if (!(length > 0)) return false;
  // Widths at the two thirds nearest the ends.
  double lowWidth = 0, highWidth = 0;
  for (size_t j : group) {
    const double dx = static_cast<double>(j % w) - cx, dy = static_cast<double>(j / w) - cy;
    const double t = dx * ux + dy * uy, across = std::fabs(-dx * uy + dy * ux);
    if (t < tMin + length / 3) lowWidth = std::max(lowWidth, across);
    if (t > tMax - length / 3) highWidth = std::max(highWidth, across);
  }
  if (length < kMinElongation * (2 * std::max(lowWidth, highWidth) + 1)) return false;
  // The thin end first.
  double thin = tMin, wide = tMax, dir = -1, halfWidth = highWidth;
  if (highWidth < lowWidth) {
    thin = tMax;
    wide = tMin;
    dir = 1;
    halfWidth = lowWidth;
  }
  auto reached = [&](double from, double direction) {
    for (double s = 0; s <= kMaxReach * length; s += 0.5) {
      const double t = from + direction * s;
      const double px = cx + ux * t, py = cy + uy * t;
      for (double d = -kAxisSlack; d <= kAxisSlack; d += 0.5)
        if (inkAt(binary, px - uy * d, py + ux * d)) return t;
    }
    return from;
  };
  const double apexT = reached(thin, dir), baseT = reached(wide, -dir);
  const double ax = cx + ux * apexT, ay = cy + uy * apexT;
  const double bx = cx + ux * baseT, by = cy + uy * baseT;
  const double span = std::fabs(baseT - apexT);
  if (!(span > 0)) return false;
  const bool band = std::min(lowWidth, highWidth) > kMaxTaper * halfWidth;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - halfWidth - 1)));
  const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(ax, bx) + halfWidth + 1)));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - halfWidth - 1)));
  const int y1 = std::min(binary.getHeight() - 1,
                          static_cast<int>(std::ceil(std::max(ay, by) + halfWidth + 1)));
  const double sx = (bx - ax) / span, sy = (by - ay) / span;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      const double t = (x - ax) * sx + (y - ay) * sy;
      if (t < 0 || t > span) continue;
      const double across = std::fabs(-(x - ax) * sy + (y - ay) * sx);
      if (across <= 0.5 + halfWidth * (band ? 1 : t / span)) target.getByte(x, y) = kInk;
    }
  return true;
}

}  // namespace

int FaintStrokes::restore(Image &binary, const Image &grey, int level, int paleLevel, int rim) {
  const int radius = rim;
  const int w = grey.getWidth(), h = grey.getHeight();
  if (w != binary.getWidth() || h != binary.getHeight() || w <= 0 || h <= 0 || radius <= 0)
    return 0;
  const size_t n = static_cast<size_t>(w) * h;
  Mask pale(n, 0);
  paleOf(binary.pixels(), grey.pixels(), pale.data(), n, level, paleLevel);
  // The opening: rims and specks go, patches thicker than them stay.
  Mask patches = pale;
  morph(patches, w, h, radius, false);
  morph(patches, w, h, radius, true);
  for (size_t i = 0; i < n; i++) patches[i] = patches[i] & pale[i];
  // Made for the first patch large enough to judge: most pages have none.
  std::vector<int> stamp;
  std::vector<Group> wedges;
  int id = 0;
  for (const Group &group : groupsOf(patches, w, h)) {
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (size_t j : group) {
      const int x = static_cast<int>(j % w), y = static_cast<int>(j / w);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    const bool big = static_cast<int>(group.size()) >= kMinPatchPixels * radius * radius &&
                     std::max(x1 - x0, y1 - y0) + 1 >= kMinPatchSide * radius;
    if (!big) continue;
    if (stamp.empty()) stamp.assign(n, 0);
    if (isRidge(group, grey, radius + 1, stamp, id++)) wedges.push_back(group);
  }
  if (wedges.empty()) return 0;
  // Drawn after every patch is judged, against the ink of the binarisation alone.
  Image before;
  before.copy(binary);
  int drawn = 0;
  for (const Group &group : wedges) {
    if (!drawWedge(before, group, binary)) continue;
    for (size_t j : group) binary[static_cast<int>(j)] = kInk;
    drawn++;
  }
  return drawn;
}

}  // namespace varlo
