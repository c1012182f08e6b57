#ifndef VARLO_IMAGE_PIXEL_RUNS_H
#define VARLO_IMAGE_PIXEL_RUNS_H

#include <cstdint>
#include <cstring>

namespace varlo {

// Calls visit(begin, end) for every run [begin, end) of pixels equal to `value` in the row, left
// to right. A drawing's rows are mostly paper, and the C library finds the next ink byte many
// bytes at a time, so a sweep over a page costs little more than its ink. A run's end is looked
// for eight bytes at a time too: runs of paper are long.
template <typename Visit>
void forEachRun(const unsigned char *row, int width, unsigned char value, Visit visit) {
  const unsigned char *end = row + width, *p = row;
  while (p < end) {
    p = static_cast<const unsigned char *>(std::memchr(p, value, static_cast<std::size_t>(end - p)));
    if (p == nullptr) return;
    const unsigned char *q = p + 1;
    const std::uint64_t eight = value * UINT64_C(0x0101010101010101);
    for (std::uint64_t word; end - q >= 8; q += 8) {
      std::memcpy(&word, q, 8);
      if (word != eight) break;
    }
    while (q < end && *q == value) q++;
    visit(static_cast<int>(p - row), static_cast<int>(q - row));
    p = q;
  }
}

}  // namespace varlo

#endif
