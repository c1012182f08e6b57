// Pixel values written out as text beside an image fixture: "WIDTH HEIGHT" then the rows.
#ifndef VARLO_TESTS_SUPPORT_EXPECTED_PIXELS_H
#define VARLO_TESTS_SUPPORT_EXPECTED_PIXELS_H

#include <fstream>
#include <string>
#include <vector>

namespace varlo {
namespace test {

inline std::vector<std::vector<int>> readExpectedPixels(const std::string &path) {
  std::ifstream in(path);
  int w = 0, h = 0;
  in >> w >> h;
  std::vector<std::vector<int>> rows(h, std::vector<int>(w));
  for (auto &row : rows)
    for (int &v : row) in >> v;
  return rows;
}

}  // namespace test
}  // namespace varlo

#endif
