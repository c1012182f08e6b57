// Recognitions per second with several host threads, each on a session of its own, on the
// medium drawing. Per thread and per second, n threads should do nearly what one does.
#include <benchmark/benchmark.h>

#include <thread>

#include "support/stage_inputs.h"
#include "varlo_c.h"

namespace varlo {
namespace bench {
namespace {

void BM_Throughput(benchmark::State &state) {
  BenchSession session(0);
  if (!varloLoadPngImageFromFile(drawingPath(kMedium).c_str()))
    state.SkipWithError(varloGetLastError());
  for (auto _ : state)
    if (!varloRecognize()) state.SkipWithError(varloGetLastError());
  state.SetItemsProcessed(state.iterations());
}

void threadCounts(benchmark::internal::Benchmark *b) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  for (int n : {1, 2, 4})
    if (n < cores) b->Threads(n);
  b->Threads(cores > 0 ? cores : 1);
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Throughput)->Apply(threadCounts);

}  // namespace
}  // namespace bench
}  // namespace varlo
