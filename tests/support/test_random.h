#ifndef VARLO_TESTS_SUPPORT_TEST_RANDOM_H
#define VARLO_TESTS_SUPPORT_TEST_RANDOM_H

namespace varlo {
namespace test {

// A small linear congruential generator: the same numbers on every platform and standard
// library, so randomised comparisons are repeatable wherever the suite runs.
class TestRandom {
 public:
  explicit TestRandom(unsigned seed) : _state(seed) {}

  // 15 random bits.
  unsigned bits() { return (_step() >> 16) & 0x7fff; }
  // A number in [0, 1) in steps of 1e-5.
  double uniform() { return static_cast<double>((_step() >> 8) % 100000) / 100000.0; }

 private:
  unsigned _step() { return _state = _state * 1103515245u + 12345u; }

  unsigned _state;
};

}  // namespace test
}  // namespace varlo

#endif
