/*
 * Times label grouping alone, on untimed copies of the separated symbols and graphics and with the
 * settings that this stage met in the pipeline.
 */
#include "ocr/label_combiner.h"

#include <benchmark/benchmark.h>

#include <deque>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "support/stage_inputs.h"

namespace varlo {
namespace bench {
namespace {

// Stray label pieces taken back from the line work, symbols grouped into labels.
void BM_LabelCombining(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  std::deque<Label> labels;
  for (auto _ : state) {
    state.PauseTiming();
    getSettings().restore(in.atLabelCombining);
    ScopedSegments symbols, graphics;
    copySegments(in.symbols.list(), symbols);
    copySegments(in.graphics.list(), graphics);
    // Read after the restore, since the capital height is a session setting and has to be the one
    // held in the snapshot.
    const int capHeight = getSettings()[keys::kCapitalHeight].intValue;
    state.ResumeTiming();
    LabelCombiner(symbols.list(), graphics.list(), capHeight, *in.font).extractLabels(labels);
    state.PauseTiming();
    labels.clear();
    // Emptied while the clock is stopped, because the end of the scope comes after ResumeTiming
    // and is measured.
    symbols.deleteAll();
    graphics.deleteAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LabelCombining)->Apply(drawingWidths);

}  // namespace
}  // namespace bench
}  // namespace varlo
