#include "segmentation/segmentator.h"

#include <deque>
#include <memory>

#include "core/union_find.h"
#include "image/pixel_runs.h"

namespace varlo {

namespace {

constexpr int kNoRow = -(1 << 30);

}  // namespace

void Segmentator::segmentate(const Image &image, SegmentDeque &segments, int windowSize,
                             unsigned char colour) {
  segments.clear();
  const int w = image.getWidth(), h = image.getHeight();
  const int half = windowSize / 2;
  const auto row = [&image, w](int y) { return image.pixels() + static_cast<size_t>(y) * w; };
  // One entry per pixel of the colour is all the memory the sweeps need: positions are found
  // again by sweeping the page in the same order. A page of ink has as many such pixels as
  // pixels. Each sweep visits the runs of the colour only.
  const auto sweep = [&](auto visitPixel) {
    for (int y = 0, id = 0; y < h; y++)
      forEachRun(row(y), w, colour, [&](int begin, int end) {
        for (int x = begin; x < end; x++) visitPixel(x, y, id++);
      });
  };
  int count = 0;
  for (int y = 0; y < h; y++) forEachRun(row(y), w, colour, [&](int b, int e) { count += e - b; });

  // One raster sweep. A pixel is joined with the last pixel of the colour met in each column of
  // its window: earlier pixels of that column within reach are already joined to that one. This
  // finds the same components as a flood fill from each first pixel, at a cost that grows with
  // the window's width instead of its area.
  // Pixels of the colour numbered in row-major order, so each set is named by its first pixel.
  UnionFind sets;
  sets.reserve(count);
  std::vector<int> lastRow(static_cast<size_t>(w), kNoRow), lastId(static_cast<size_t>(w), -1);
  sweep([&](int x, int y, int) {
    const int id = sets.add();
    if (half > 0 && x > 0 && row(y)[x - 1] == colour) {
      // The left neighbour already joined every column of this window but the newest one.
      sets.join(id, id - 1);
      const int c = x + half;
      if (c < w && lastRow[c] >= y - half) sets.join(id, lastId[c]);
    } else {
      const int from = x - half < 0 ? 0 : x - half, to = x + half >= w ? w - 1 : x + half;
      for (int c = from; c <= to; c++)
        if (lastRow[c] >= y - half) sets.join(id, lastId[c]);
    }
    lastRow[x] = y;
    lastId[x] = id;
  });
  // Components are numbered in the order of their first pixels.
  const std::vector<int> component = sets.takeSetIndices();

  struct Box {
    int minX, minY, maxX, maxY;
  };
  std::vector<Box> boxes;
  sweep([&](int x, int y, int id) {
    const int c = component[static_cast<size_t>(id)];
    if (c == static_cast<int>(boxes.size())) {
      boxes.push_back(Box{x, y, x, y});
      return;
    }
    Box &b = boxes[static_cast<size_t>(c)];
    if (x < b.minX) b.minX = x;
    if (x > b.maxX) b.maxX = x;
    if (y > b.maxY) b.maxY = y;
  });

  // Built aside and handed over at the end, so a failure leaves the caller's list empty.
  std::vector<std::unique_ptr<Segment>> made;
  made.reserve(boxes.size());
  for (const Box &b : boxes) {
    std::unique_ptr<Segment> segment(new Segment());
    segment->init(b.maxX - b.minX + 1, b.maxY - b.minY + 1);
    segment->fillWhite();
    segment->getX() = b.minX;
    segment->getY() = b.minY;
    made.push_back(std::move(segment));
  }
  const unsigned char value = colour == 255 ? 0 : colour;
  sweep([&](int x, int y, int id) {
    Segment &s = *made[static_cast<size_t>(component[static_cast<size_t>(id)])];
    s[(x - s.getX()) + (y - s.getY()) * s.getWidth()] = value;
  });
  for (std::unique_ptr<Segment> &s : made) segments.push_back(s.release());
}

void Segmentator::_walkSegment(const Image &image, std::vector<unsigned char> &visited,
                               Segment *segment, int windowSize, unsigned char colour) {
  const int w = image.getWidth(), h = image.getHeight();
  const int half = windowSize / 2;
  const int seed = segment->getY() * w + segment->getX();
  // Breadth-first with explicit queues: a page-sized blob needs no deep call stack.
  std::deque<int> work;
  std::vector<int> collected;
  work.push_back(seed);
  collected.push_back(seed);
  int minX = segment->getX(), maxX = minX, minY = segment->getY(), maxY = minY;
  while (!work.empty()) {
    int index = work.front();
    work.pop_front();
    int r = index / w, c = index % w;
    for (int u = r - half; u <= r + half; u++) {
      if (u < 0 || u >= h) continue;
      for (int v = c - half; v <= c + half; v++) {
        if (v < 0 || v >= w || (u == r && v == c)) continue;
        int next = u * w + v;
        if (visited[next] != 0 || image[next] != colour) continue;
        work.push_back(next);
        collected.push_back(next);
        visited[next] = 1;
        if (v < minX) minX = v;
        if (v > maxX) maxX = v;
        if (u < minY) minY = u;
        if (u > maxY) maxY = u;
      }
    }
  }
  segment->init(maxX - minX + 1, maxY - minY + 1);
  segment->getX() = minX;
  segment->getY() = minY;
  segment->fillWhite();
  const int sw = segment->getWidth();
  for (int index : collected) {
    int r = index / w, c = index % w;
    (*segment)[(c - minX) + (r - minY) * sw] = colour == 255 ? 0 : image[index];
  }
}

}  // namespace varlo
