#ifndef VARLO_VECTOR_CELL_GRID_H
#define VARLO_VECTOR_CELL_GRID_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "vector/vec2d.h"

namespace varlo {

// Buckets of indices on a square grid over the page, for finding near neighbours without
// comparing everything with everything. Cells only narrow down candidates; every caller still
// applies its own exact test, so results do not depend on the cell size.
class CellGrid {
 public:
  explicit CellGrid(double cellSize) : _cellSize(cellSize) {}

  // Adds `index` to every cell that the box touches. Boxes that are not finite are left out.
  void add(int index, const Vec2d &low, const Vec2d &high) {
    long long x0, y0, x1, y1;
    if (!_cells(low, high, 0, x0, y0, x1, y1)) return;
    for (long long cx = x0; cx <= x1; cx++)
      for (long long cy = y0; cy <= y1; cy++) {
        if (_entries.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
          throw std::length_error("CellGrid: too many entries");
        int &head = _heads[_insert(_key(cx, cy))];
        _entries.push_back({index, head});
        head = static_cast<int>(_entries.size()) - 1;
      }
  }

  // The indices of every box added that comes within `reach` of the given box (and maybe some
  // more), ascending and each once.
  void near(const Vec2d &low, const Vec2d &high, double reach, std::vector<int> &out) const {
    out.clear();
    long long x0, y0, x1, y1;
    if (!_cells(low, high, reach, x0, y0, x1, y1)) return;
    for (long long cx = x0; cx <= x1; cx++)
      for (long long cy = y0; cy <= y1; cy++)
        for (int e = _find(_key(cx, cy)); e >= 0; e = _entries[static_cast<std::size_t>(e)].next)
          out.push_back(_entries[static_cast<std::size_t>(e)].index);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  static std::uint64_t _key(long long cx, long long cy) {
    return static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(cy);
  }

  bool _cells(const Vec2d &low, const Vec2d &high, double reach, long long &x0, long long &y0,
              long long &x1, long long &y1) const {
    const double coords[4] = {low.x - reach, low.y - reach, high.x + reach, high.y + reach};
    long long cells[4];
    for (int k = 0; k < 4; k++) {
      const double c = std::floor(coords[k] / _cellSize);
      if (!std::isfinite(c)) return false;
      cells[k] = static_cast<long long>(std::max(-kMaxCell, std::min(kMaxCell, c)));
    }
    x0 = cells[0];
    y0 = cells[1];
    x1 = cells[2];
    y1 = cells[3];
    return true;
  }

  // The cells are an open-addressing table of keys, each with the last entry added to it; the
  // entries of a cell are chained through `next` (-1 ends the chain). A page of noise puts
  // hundreds of thousands of points in as many cells, where a map of vectors costs a hundred
  // bytes a cell.
  struct Entry {
    int index;
    int next;
  };

  // The slot of `key`, or of the free slot where it would go.
  std::size_t _slot(std::uint64_t key) const {
    const std::size_t mask = _keys.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    while (_heads[slot] != kFree && _keys[slot] != key) slot = (slot + 1) & mask;
    return slot;
  }

  int _find(std::uint64_t key) const {
    if (_keys.empty()) return -1;
    const std::size_t slot = _slot(key);
    return _heads[slot] == kFree ? -1 : _heads[slot];
  }

  // The slot of `key`, taken (with no entry yet) if the key is new.
  std::size_t _insert(std::uint64_t key) {
    // At most half the slots are taken, so probes stay short.
    if (2 * (_used + 1) > _keys.size()) _grow();
    const std::size_t slot = _slot(key);
    if (_heads[slot] == kFree) {
      _keys[slot] = key;
      _heads[slot] = -1;
      _used++;
    }
    return slot;
  }

  void _grow() {
    std::vector<std::uint64_t> keys(std::max<std::size_t>(16, 2 * _keys.size()));
    std::vector<int> heads(keys.size(), kFree);
    keys.swap(_keys);
    heads.swap(_heads);
    for (std::size_t i = 0; i < keys.size(); i++)
      if (heads[i] != kFree) {
        const std::size_t slot = _slot(keys[i]);
        _keys[slot] = keys[i];
        _heads[slot] = heads[i];
      }
  }

  static constexpr double kMaxCell = 1e12;
  static constexpr int kFree = -2;
  double _cellSize;
  std::vector<std::uint64_t> _keys;
  std::vector<int> _heads;
  std::size_t _used = 0;
  std::vector<Entry> _entries;
};

}  // namespace varlo

#endif
