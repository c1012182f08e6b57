#ifndef VARLO_VECTOR_CELL_GRID_H
#define VARLO_VECTOR_CELL_GRID_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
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
      for (long long cy = y0; cy <= y1; cy++) _buckets[_key(cx, cy)].push_back(index);
  }

  // The indices of every box added that comes within `reach` of the given box (and maybe some
  // more), ascending and each once.
  void near(const Vec2d &low, const Vec2d &high, double reach, std::vector<int> &out) const {
    out.clear();
    long long x0, y0, x1, y1;
    if (!_cells(low, high, reach, x0, y0, x1, y1)) return;
    for (long long cx = x0; cx <= x1; cx++)
      for (long long cy = y0; cy <= y1; cy++) {
        auto it = _buckets.find(_key(cx, cy));
        if (it != _buckets.end()) out.insert(out.end(), it->second.begin(), it->second.end());
      }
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

  static constexpr double kMaxCell = 1e12;
  double _cellSize;
  std::unordered_map<std::uint64_t, std::vector<int>> _buckets;
};

}  // namespace varlo

#endif
