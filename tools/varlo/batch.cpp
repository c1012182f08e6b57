#include "batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "reading.h"
#include "varlo_c.h"
#include "writers.h"

namespace varlo_tool {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The readings as the workers finish them, taken out by the writer in input order.
class ResultQueue {
 public:
  explicit ResultQueue(size_t count) : _slots(count) {}

  // The next input a worker should read, or false when none is left.
  bool take(size_t &index) {
    index = _next.fetch_add(1);
    return index < _slots.size();
  }

  void put(size_t index, Reading reading) {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _slots[index] = std::move(reading);
      _finished++;
    }
    _ready.notify_one();
  }

  // Waits until input `index` is read or another input finishes; returns the reading when it is
  // there. `finished` receives how many inputs are read so far.
  std::optional<Reading> wait(size_t index, size_t &finished) {
    std::unique_lock<std::mutex> lock(_mutex);
    const size_t before = _finished;
    _ready.wait(lock, [&] { return _slots[index].has_value() || _finished != before; });
    finished = _finished;
    std::optional<Reading> reading;
    if (_slots[index].has_value()) reading.swap(_slots[index]);
    return reading;
  }

 private:
  std::vector<std::optional<Reading>> _slots;
  std::atomic<size_t> _next{0};
  std::mutex _mutex;
  std::condition_variable _ready;
  size_t _finished = 0;
};

// One worker thread. Each image gets a fresh session, selected on this thread: a session keeps
// the measurements of one run for the next, so a reused one would read an image differently
// after another, and a batch would depend on which worker took what.
void work(const Options &options, const Plan &plan, ResultQueue &queue) {
  size_t index;
  while (queue.take(index)) {
    const uint64_t id = varloAllocSessionId();
    varloSetSessionId(id);
    Reading reading;
    if (setUpSession(options, reading.error)) reading = readImage(options, plan.inputs[index]);
    varloReleaseSessionId(id);
    queue.put(index, std::move(reading));
  }
}

// The bar on standard error, redrawn in place; only on a terminal.
class Progress {
 public:
  Progress(bool shown, size_t total) : _shown(shown), _total(total), _start(Clock::now()) {}

  void show(size_t finished, size_t failed) {
    if (!_shown) return;
    const auto now = Clock::now();
    // A few redraws a second are enough to read, and cost nothing next to a recognition.
    if (finished < _total && now - _drawn < std::chrono::milliseconds(100)) return;
    _drawn = now;
    constexpr size_t kWidth = 30;
    const size_t filled = _total == 0 ? kWidth : finished * kWidth / _total;
    std::string bar(filled, '#');
    bar.append(kWidth - filled, '.');
    std::fprintf(stderr, "\r\033[K%zu/%zu [%s] %zu failed, %.0f s", finished, _total, bar.c_str(),
                 failed, secondsSince(_start));
    std::fflush(stderr);
    _visible = true;
  }

  // Clears the bar, so that a message can take its line.
  void hide() {
    if (!_visible) return;
    std::fputs("\r\033[K", stderr);
    _visible = false;
    _drawn = Clock::time_point();
  }

 private:
  bool _shown;
  size_t _total;
  Clock::time_point _start;
  Clock::time_point _drawn;
  bool _visible = false;
};

struct Tally {
  size_t recognised = 0;
  size_t failed = 0;
  size_t belowFloor = 0;
  // With --all: the structures written.
  size_t structures = 0;
};

// The molfile of one reading, where the plan says; `said` tells whether its JSON line went out.
void deliverOne(const Options &options, const Plan &plan, const Input &input, Reading &reading,
                std::FILE *sdf, bool &said) {
  if (reading.ok && !input.molfile.empty() && !writeFile(input.molfile, reading.molfile)) {
    reading.ok = false;
    reading.error = "cannot write " + input.molfile;
  }
  if (reading.ok && sdf != nullptr && !writeAll(sdf, sdfRecord(input.path, reading))) {
    reading.ok = false;
    reading.error = "cannot write " + options.sdf;
  }
  if (reading.ok && plan.molfileToStdout && !writeAll(stdout, reading.molfile)) {
    reading.ok = false;
    reading.error = "cannot write to standard output";
  }
  if (options.json) {
    said = writeAll(stdout, jsonLine(input.path, reading));
    if (!said) {
      reading.ok = false;
      reading.error = "cannot write to standard output";
    }
  }
}

// With --all: a record for every structure found, and for a failed input its JSON line.
void deliverStructures(const Options &options, const Plan &plan, const Input &input,
                       Reading &reading, std::FILE *sdf, bool &said) {
  std::FILE *records = sdf != nullptr ? sdf : plan.molfileToStdout ? stdout : nullptr;
  const std::string where = sdf != nullptr ? options.sdf : std::string("to standard output");
  for (const StructureRecord &structure : reading.structures) {
    if (records != nullptr && !writeAll(records, sdfRecord(structure))) {
      reading.ok = false;
      reading.error = "cannot write " + where;
      return;
    }
    if (options.json && !writeAll(stdout, jsonLine(structure))) {
      reading.ok = false;
      reading.error = "cannot write to standard output";
      return;
    }
  }
  if (options.json && !reading.ok)
    said = writeAll(stdout, jsonErrorLine(input.path, reading.error));
}

// Writes one reading where the plan says and reports it when it failed, then or now; false
// when it failed.
bool deliver(const Options &options, const Plan &plan, const Input &input, Reading &reading,
             std::FILE *sdf, Progress &progress) {
  bool said = false;
  if (options.all)
    deliverStructures(options, plan, input, reading, sdf, said);
  else
    deliverOne(options, plan, input, reading, sdf, said);
  if (reading.ok) return true;
  // One image with --json has said everything in its line.
  if (plan.batch || !said) {
    progress.hide();
    // Errors of loading name the file already.
    if (plan.batch && reading.error.compare(0, input.path.size() + 2, input.path + ": ") != 0)
      std::fprintf(stderr, "varlo: %s: %s\n", input.path.c_str(), reading.error.c_str());
    else
      std::fprintf(stderr, "varlo: %s\n", reading.error.c_str());
  }
  return false;
}

}  // namespace

int runBatch(const Options &options, const Plan &plan) {
  const auto start = Clock::now();
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> sdf(nullptr, &std::fclose);
  if (!options.sdf.empty()) {
    sdf.reset(std::fopen(options.sdf.c_str(), "wb"));
    if (!sdf) {
      std::fprintf(stderr, "varlo: cannot create %s\n", options.sdf.c_str());
      return kExitFailure;
    }
  }

  const size_t total = plan.inputs.size();
  ResultQueue queue(total);
  const size_t workers = std::min(static_cast<size_t>(options.jobs), total);
  // The cores are shared among the images read at once: one image gets them all, a batch on
  // every core one each, so that the searches never make more threads than cores.
  Options perImage = options;
  if (perImage.searchThreads < 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    perImage.searchThreads = static_cast<int>(std::max<size_t>(1, cores / std::max<size_t>(1, workers)));
  }
  std::vector<std::thread> threads;
  try {
    for (size_t i = 0; i < workers; i++)
      threads.emplace_back(work, std::cref(perImage), std::cref(plan), std::ref(queue));
  } catch (const std::system_error &) {
    // The system gives no more threads: the ones started share the work.
    if (threads.empty()) {
      std::fprintf(stderr, "varlo: cannot start a worker thread\n");
      return kExitFailure;
    }
  }

  // The log shares standard error with the bar, which would cut through its lines.
  Progress progress(plan.batch && !options.verbose && isatty(STDERR_FILENO) == 1, total);
  Tally tally;
  size_t finished = 0;
  for (size_t next = 0; next < total;) {
    std::optional<Reading> reading = queue.wait(next, finished);
    if (reading.has_value()) {
      if (deliver(options, plan, plan.inputs[next], *reading, sdf.get(), progress)) {
        tally.recognised++;
        tally.structures += reading->structures.size();
      } else if (reading->belowFloor)
        tally.belowFloor++;
      else
        tally.failed++;
      next++;
    }
    progress.show(finished, tally.failed + tally.belowFloor);
  }
  for (std::thread &t : threads) t.join();
  progress.hide();

  bool closed = true;
  if (sdf) closed = std::fclose(sdf.release()) == 0;
  if (!closed) {
    std::fprintf(stderr, "varlo: cannot write %s\n", options.sdf.c_str());
    tally.failed++;
  }
  if (plan.batch && options.all)
    std::fprintf(stderr, "varlo: %zu files in %.1f s: %zu read with %zu structures, %zu failed\n",
                 total, secondsSince(start), tally.recognised, tally.structures, tally.failed);
  else if (plan.batch)
    std::fprintf(stderr,
                 "varlo: %zu images in %.1f s: %zu recognised, %zu failed, %zu below the "
                 "confidence floor\n",
                 total, secondsSince(start), tally.recognised, tally.failed, tally.belowFloor);
  const bool allRead = tally.recognised == total && closed;
  return allRead ? kExitOk : kExitFailure;
}

}  // namespace varlo_tool
