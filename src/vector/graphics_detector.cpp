#include "vector/graphics_detector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/image_utils.h"
#include "image/thin_filter2.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "vector/approximator.h"

namespace varlo {

namespace {

constexpr int kStrokeWindow = 3;
// A pixel with three or more ink neighbours (four with itself) is a junction.
constexpr int kJunctionCount = 3;
// An ink pixel with exactly one ink neighbour ends a stroke.
constexpr int kStrokeEndCount = 2;

// Ink pixels of the 3x3 window around (x, y), the pixel itself included.
int inkAround(const Image &image, int x, int y) {
  int count = 0;
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++)
      if (image.isInk(x + dx, y + dy)) count++;
  return count;
}

}  // namespace

void GraphicsDetector::detect(const Image &image, std::vector<Vec2d> &lines) {
  Image thinned;
  thinned.copy(image);
  detectOnPage(thinned, lines);
}

void GraphicsDetector::detectOnPage(Image &thinned, std::vector<Vec2d> &lines) {
  const Image &image = thinned;
  Log &log = getLog();
  log.mark();
  ThinFilter2(thinned).apply();
  log.print(true, "Thinning");

  _decorner(thinned);

  ScopedSegments strokes;
  Segmentator::segmentate(thinned, strokes.list(), kStrokeWindow, kInk);
  std::vector<Vec2d> polyline;
  for (Segment *&stroke : strokes.list()) {
    polyline.clear();
    _extractPolygon(*stroke, polyline);
    for (std::size_t i = 0; i + 1 < polyline.size(); i++) {
      lines.push_back(ImageUtils::toPage(polyline[i], image));
      lines.push_back(ImageUtils::toPage(polyline[i + 1], image));
    }
    // Freed as soon as its polyline is taken; the list still owns the rest on failure.
    delete stroke;
    stroke = nullptr;
  }
}

void GraphicsDetector::_decorner(Image &image) {
  const int w = image.getWidth(), h = image.getHeight();
  unsigned char *pixels = image.pixels();
  // Thinned strokes leave rows mostly paper: the C library finds their ink many bytes at a time.
  for (int y = 0; y < h; y++) {
    unsigned char *row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (unsigned char *p = row, *end = row + w;
         (p = static_cast<unsigned char *>(
              std::memchr(p, kInk, static_cast<std::size_t>(end - p)))) != nullptr;
         p++) {
      const int x = static_cast<int>(p - row);
      if (inkAround(image, x, y) > kJunctionCount) *p = kPaper;
    }
  }
  if (debugSession()) ImageUtils::saveImageToFile(image, "output/decornered.png");
}

void GraphicsDetector::_extractPolygon(const Segment &segment, std::vector<Vec2d> &polyline) {
  const int w = segment.getWidth(), h = segment.getHeight();
  if (static_cast<long long>(w) * h <= 1) return;

  // The start is a stroke end if there is one in the scanned rows (the last one found wins),
  // otherwise the first ink pixel: the stroke is then closed.
  int startX = -1, startY = -1, lastCount = 0;
  bool open = false;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      if (segment[x + y * w] != kInk) continue;
      if (startX < 0) {
        startX = x;
        startY = y;
      }
      lastCount = inkAround(segment, x, y);
      if (lastCount == kStrokeEndCount) {
        startX = x;
        startY = y;
        open = true;
      }
    }
    if (lastCount == kStrokeEndCount) break;
  }
  if (startX < 0) return;

  // The walk only avoids stepping straight back; the visited map ends it on shapes where it
  // would otherwise circle, and bounds the chain by the pixel count.
  std::vector<unsigned char> visited(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  std::vector<Vec2d> chain;
  int prevX = -1, prevY = -1, curX = startX, curY = startY;
  for (;;) {
    visited[static_cast<std::size_t>(curX) + static_cast<std::size_t>(curY) * w] = 1;
    chain.push_back(Vec2d(curX, curY));
    int nextX = -1, nextY = -1;
    for (int y = curY - 1; y <= curY + 1; y++)
      for (int x = curX - 1; x <= curX + 1; x++) {
        if ((x == curX && y == curY) || (x == prevX && y == prevY) || !segment.isInk(x, y))
          continue;
        nextX = x;
        nextY = y;
      }
    if (nextX < 0) break;
    if (!open && nextX == startX && nextY == startY) {
      chain.push_back(chain.front());
      break;
    }
    if (visited[static_cast<std::size_t>(nextX) + static_cast<std::size_t>(nextY) * w]) break;
    prevX = curX;
    prevY = curY;
    curX = nextX;
    curY = nextY;
  }

  std::vector<Vec2d> corners;
  Approximator::apply(chain, corners);
  for (Vec2d &p : corners) {
    p.x += segment.getX();
    p.y += segment.getY();
    polyline.push_back(p);
  }
}

}  // namespace varlo
