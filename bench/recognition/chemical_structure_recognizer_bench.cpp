// Whole recognitions of the bundled drawings through the C interface, as a host runs them: one
// pass with configuration 0, and the default best-of-variants search.
#include <benchmark/benchmark.h>

#include "support/stage_inputs.h"
#include "varlo_c.h"

namespace varlo {
namespace bench {
namespace {

void loadDrawing(benchmark::State &state) {
  if (!varloLoadPngImageFromFile(drawingPath(static_cast<int>(state.range(0))).c_str()))
    state.SkipWithError(varloGetLastError());
}

void BM_RecognizeOnePass(benchmark::State &state) {
  BenchSession session(0);
  loadDrawing(state);
  for (auto _ : state)
    if (!varloRecognize()) state.SkipWithError(varloGetLastError());
}
BENCHMARK(BM_RecognizeOnePass)->Apply(drawingWidths);

void BM_RecognizeBest(benchmark::State &state) {
  BenchSession session(0);
  loadDrawing(state);
  for (auto _ : state)
    if (!varloRecognizeBest()) state.SkipWithError(varloGetLastError());
}
BENCHMARK(BM_RecognizeBest)->Apply(drawingWidths);

}  // namespace
}  // namespace bench
}  // namespace varlo
