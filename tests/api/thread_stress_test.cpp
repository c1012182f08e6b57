#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "varlo_c.h"

namespace {

// Sanitizers hold freed memory back on purpose, so the peak grows under them whatever the
// library does; there the leak checker watches memory instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMeasurePeak = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kMeasurePeak = false;
#else
constexpr bool kMeasurePeak = true;
#endif
#else
constexpr bool kMeasurePeak = true;
#endif

const char *const kDrawings[] = {
    "examples/phenylacetylene.png",
    "tests/data/separation/hydroxypyridine4.png",
    "tests/data/png/rgb8.png",
    "tests/data/png/interlaced.png",
};

std::string sourcePath(const char *relative) {
  return std::string(VARLO_SOURCE_DIR) + "/" + relative;
}

// The molfile of one recognition on the calling thread's own session, header time stamp dropped.
std::string recognise(const std::string &path) {
  if (!varloLoadPngImageFromFile(path.c_str()))
    return std::string("load failed: ") + varloGetLastError();
  if (!varloRecognize()) return std::string("recognition failed: ") + varloGetLastError();
  char *buffer = nullptr;
  int length = 0;
  if (!varloSaveMolToBuffer(&buffer, &length)) return "save failed";
  std::string text(buffer, static_cast<size_t>(length - 1));
  varloFreeMolBuffer(buffer);
  size_t first = text.find('\n'), second = text.find('\n', first + 1);
  return text.substr(0, first + 1) + text.substr(second);
}

long maxResidentKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::vector<std::string> drawings() {
  std::vector<std::string> paths;
  for (const char *d : kDrawings) {
    std::string path = sourcePath(d);
    if (std::ifstream(path).good()) paths.push_back(path);
  }
  return paths;
}

}  // namespace

TEST(ThreadStress, ManySessionsOnManyThreadsMatchTheSingleThreadResults) {
  std::vector<std::string> paths = drawings();
  ASSERT_GE(paths.size(), 2u);
  std::vector<std::string> expected;
  {
    uint64_t id = varloAllocSessionId();
    varloSetSessionId(id);
    varloDisableLog();
    for (const std::string &p : paths) expected.push_back(recognise(p));
    varloReleaseSessionId(id);
  }

  constexpr int kThreads = 8;
  constexpr int kWarmUpRounds = 3;
  constexpr int kRounds = 25;
  std::atomic<int> mismatches{0};
  std::atomic<int> warmedUp{0};
  std::atomic<long> afterWarmUp{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      uint64_t id = varloAllocSessionId();
      varloSetSessionId(id);
      varloDisableLog();
      for (int round = 0; round < kWarmUpRounds + kRounds; round++) {
        size_t k = static_cast<size_t>(t + round) % paths.size();
        if (recognise(paths[k]) != expected[k]) mismatches++;
        if (round == kWarmUpRounds - 1 && ++warmedUp == kThreads)
          afterWarmUp = maxResidentKilobytes();
      }
      varloReleaseSessionId(id);
    });
  }
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Memory stays flat once every session has run: the peak may move by allocator noise only,
  // not by a share of every one of the 200 recognitions that follow.
  if (kMeasurePeak) {
    long growth = maxResidentKilobytes() - afterWarmUp.load();
    EXPECT_LT(growth, 16 * 1024) << "peak resident memory grew by " << growth << " kB";
  }
}
