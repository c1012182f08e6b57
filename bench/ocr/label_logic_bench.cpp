/*
 * Times the reading of labels that LabelCombiner builds afresh in each iteration while the clock
 * is stopped. The combiner works on copies of the segments, so the cached stage inputs stay as
 * they were for later runs.
 */
#include "ocr/label_logic.h"

#include <benchmark/benchmark.h>

#include <deque>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "ocr/label_combiner.h"
#include "support/stage_inputs.h"

namespace varlo {
namespace bench {
namespace {

// Every label of the drawing read into atoms against the font.
void BM_LabelReading(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  std::deque<Label> labels;
  for (auto _ : state) {
    state.PauseTiming();
    getSettings().restore(in.atLabelCombining);
    ScopedSegments symbols, graphics;
    copySegments(in.symbols.list(), symbols);
    copySegments(in.graphics.list(), graphics);
    // The deque outlives the iteration, so it is emptied before extractLabels fills it.
    labels.clear();
    LabelCombiner(symbols.list(), graphics.list(), getSettings()[keys::kCapitalHeight].intValue,
                  *in.font)
        .extractLabels(labels);
    const double capHeightError = getSettings()[keys::kCapHeightErr].doubleValue;
    state.ResumeTiming();
    // Building the LabelLogic is part of the measured time, along with one recognizeLabel call per
    // label.
    LabelLogic logic(*in.font, capHeightError);
    for (Label &label : labels) logic.recognizeLabel(label);
    state.PauseTiming();
    labels.clear();
    symbols.deleteAll();
    graphics.deleteAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LabelReading)->Apply(drawingWidths);

}  // namespace
}  // namespace bench
}  // namespace varlo
