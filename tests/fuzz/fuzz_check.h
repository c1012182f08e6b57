#ifndef VARLO_TESTS_FUZZ_FUZZ_CHECK_H
#define VARLO_TESTS_FUZZ_FUZZ_CHECK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The entry point every fuzz target defines; libFuzzer or the replay driver calls it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// A broken promise of the code under test: abort, so that libFuzzer keeps the input and the
// replay test fails, in release builds too (unlike assert).
#define VARLO_FUZZ_CHECK(condition)                                                      \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

#endif
