#ifndef VARLO_TESTS_SUPPORT_TEMP_PATH_H
#define VARLO_TESTS_SUPPORT_TEMP_PATH_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace varlo {
namespace test {

// The temporary folder with this process's number in front of every name, so that test runs of
// several builds at the same time never share a file.
inline std::string tempPrefix() {
  return ::testing::TempDir() + std::to_string(static_cast<long>(getpid())) + "_";
}

}  // namespace test
}  // namespace varlo

#endif
