#include "recognition/configuration_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "core/exception.h"
#include "core/log.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "core/spare_threads.h"
#include "image/binarizer.h"
#include "image/image_utils.h"
#include "image/scan_cleaner.h"
#include "molecule/molecule.h"
#include "recognition/chemical_structure_recognizer.h"
#include "recognition/reading_key.h"
#include "recognition/stray_fragments.h"
#include "recognition/unexplained_ink.h"

namespace varlo {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

RecognitionVariant variant(int config, double scale = 1.0) {
  RecognitionVariant v;
  v.config = config;
  v.scale = scale;
  return v;
}

// A plausible reading of the search, in list order.
struct PlausibleReading {
  int index;
  std::uint64_t key;
  int features;
};

// Among the plausible readings with the most drawn features, the first of those that make the
// reading most of them make, and how many make it; `split` when they make more than one.
struct ReadingVote {
  int index = -1;
  int votes = 0;
  bool split = false;
};

ReadingVote voteOn(const std::vector<PlausibleReading> &readings) {
  ReadingVote vote;
  int most = -1;
  for (const PlausibleReading &r : readings) most = std::max(most, r.features);
  std::map<std::uint64_t, int> counts;
  for (const PlausibleReading &r : readings)
    if (r.features == most) counts[r.key]++;
  for (const PlausibleReading &r : readings)
    if (r.features == most && counts[r.key] > vote.votes) {
      vote.index = r.index;
      vote.votes = counts[r.key];
    }
  vote.split = counts.size() > 1;
  return vote;
}

// The most pixels a variant may enlarge the page to.
constexpr double kMaxEnlargedPixels = 8e6;

// Readings scoring at most this much above the best one take part in the vote.
constexpr double kConsensusMargin = 0.5;
// A reading whose drawing holds less than this share of the page's ink read only part of the
// page (a pass whose level lost the thin lines, its largest piece left a bond and a label), and
// its score is raised past any goal. Captions and scan specks hold far less of the ink.
constexpr double kMinDrawingShare = 0.3;
constexpr double kPartPenalty = 10;
// What each stray stroke apart from the drawing adds to a pass's score, and the most they add.
constexpr double kStrayPenalty = 1;
constexpr double kMaxStrayPenalty = 4;
// What each bond's worth of ink near the drawing that a reading leaves unexplained adds to its
// score, past the share of a bond that any reading leaves (line ends, anti-aliasing).
constexpr double kUnexplainedInkPenalty = 0.5;
constexpr double kUnexplainedInkAllowed = 0.5;
// The level the page's ink is counted at.
constexpr int kDrawingLevel = 128;
// The level up to which the pale patches of blurred strokes are put back.
constexpr int kPaleStrokeLevel = 220;

RecognitionVariant carved(RecognitionVariant v) {
  v.carveLabels = true;
  return v;
}

RecognitionVariant cleaned(RecognitionVariant v) {
  v.cleanScan = true;
  return v;
}

// Specks of at most `pixels` pixels erased after binarisation.
RecognitionVariant despeckled(RecognitionVariant v, int pixels) {
  v.despeckle = pixels;
  return v;
}

// The pale patches of blurred strokes (the hashes of a wedge) that binarisation dropped and
// the level `paleLevel` keeps put back.
RecognitionVariant withPaleStrokes(RecognitionVariant v, int paleLevel) {
  v.paleLevel = paleLevel;
  return v;
}

// The gaps the blur closed between letters and bonds cut open, found at the darker `seedLevel`.
RecognitionVariant gapsCut(RecognitionVariant v, int seedLevel) {
  v.gapSeedLevel = seedLevel;
  return v;
}

RecognitionVariant withLevel(int config, int level, double scale = 1.0) {
  RecognitionVariant v = variant(config, scale);
  v.overrideLevel = true;
  v.level = level;
  return v;
}

// What one variant's pass left behind, until the caller's thread takes it.
struct PassResult {
  VariantOutcome outcome;
  Molecule molecule;
  // The session's settings after the pass: the winner's stay in the session.
  RecognitionSettings::Snapshot settings;
  // Stray strokes taken out of the reading before it was scored.
  int strays = 0;
  // The pass's log lines, kept for the caller's thread to print when the host's log prints.
  std::vector<std::string> lines;
  // A failure other than the library's own, raised again on the caller's thread.
  std::exception_ptr fault;
  // A variant passed over (for grey pages on a page of two levels, enlarging a large page): not
  // run, and no pass.
  bool skipped = false;
  // The pass was told to stop while it ran: its result may be a failure it did not have.
  bool abandoned = false;
};

// What every pass of one search shares; read only while passes run.
struct PassPlan {
  const std::vector<RecognitionVariant> &variants;
  const ConfigurationSearch::Scorer &scorer;
  const Image &page;
  const RecognitionSettings::Snapshot &base;
  double goal;
  int confirmationPasses;
  double budget;
  bool lineRepairs;
};

// The page, cleaned for grey scans or not, resampled by the variants' factors; each made once
// and shared by the threads. Each page has a lock of its own: a pass waits only for the page it
// reads to be made, not for the cleaning or the resampling of another pass's.
class ScaledPages {
 public:
  explicit ScaledPages(const Image &page) : _page(page) {}

  // Whether the page has grey levels for ScanCleaner to work on; the cleaned page is made then.
  bool cleanable() {
    std::lock_guard<std::mutex> guard(_cleanLock);
    return _cleanable();
  }

  // Resampling shares its rows out on the threads `spare` lends.
  const Image &get(bool cleaned, double scale, SpareThreads *spare) {
    const Image &source = cleaned && cleanable() ? _cleaned : _page;
    if (scale == 1.0) return source;
    Scaled *scaled = nullptr;
    {
      std::lock_guard<std::mutex> guard(_pagesLock);
      // Map nodes stay where they are while others are added.
      scaled = &_pages[std::make_pair(cleaned, scale)];
    }
    std::lock_guard<std::mutex> guard(scaled->lock);
    if (!scaled->made) {
      // Made aside, so that a failed resampling leaves no empty page for the next variant.
      Image resampled;
      ImageUtils::resample(source, scale, resampled, spare);
      std::swap(scaled->image, resampled);
      scaled->made = true;
    }
    return scaled->image;
  }

  // The share of the page's ink at kDrawingLevel that lies in the box from (left, top) to
  // (right, bottom), in page pixels; 1 for a page without ink.
  double inkShare(double left, double top, double right, double bottom) {
    std::lock_guard<std::mutex> guard(_binaryLock);
    _binarise();
    if (_ink == 0) return 1;
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(_binary.getWidth(), static_cast<int>(std::ceil(right)));
    const int y1 = std::min(_binary.getHeight(), static_cast<int>(std::ceil(bottom)));
    long long inside = 0;
    const unsigned char *pixels = _binary.pixels();
    for (int y = y0; y < y1; y++) {
      const unsigned char *row = pixels + static_cast<size_t>(y) * _binary.getWidth();
      for (int x = x0; x < x1; x++) inside += row[x] == kInk ? 1 : 0;
    }
    return static_cast<double>(inside) / static_cast<double>(_ink);
  }

  // The ink of the page at kDrawingLevel near the reading that it leaves unexplained, in
  // bonds: the same page for every pass, so that their readings compare.
  double unexplainedInk(const UnexplainedInk::Outline &reading) {
    const UnexplainedInk *ink = nullptr;
    {
      std::lock_guard<std::mutex> guard(_binaryLock);
      _binarise();
      if (!_unexplained) _unexplained.reset(new UnexplainedInk(_binary));
      ink = _unexplained.get();
    }
    return ink->measure(reading);
  }

 private:
  // With the binary page's lock held.
  void _binarise() {
    if (_binary.isInit()) return;
    _binary.copy(_page);
    Binarizer(_binary, kDrawingLevel).apply();
    for (int i = 0; i < _binary.getWidth() * _binary.getHeight(); i++)
      _ink += _binary[i] == kInk ? 1 : 0;
  }

  // With the cleaning's lock held. Cleaning comes before any resampling, which would smear a
  // one-pixel speck into a blob the median no longer takes out.
  bool _cleanable() {
    if (_cleanState < 0) {
      _cleanState = 0;
      if (_page.isInit()) {
        _cleaned.copy(_page);
        ScanCleaner cleaner(_cleaned);
        cleaner.apply();
        _cleanState = cleaner.applies() ? 1 : 0;
      }
    }
    return _cleanState == 1;
  }

  // A resampled page, read once made.
  struct Scaled {
    std::mutex lock;
    bool made = false;
    Image image;
  };

  const Image &_page;
  // The page binarised at kDrawingLevel once a reading's share of its ink is asked for.
  std::mutex _binaryLock;
  Image _binary;
  long long _ink = 0;
  std::unique_ptr<UnexplainedInk> _unexplained;
  // -1 until a variant asks, then whether the page has grey levels.
  std::mutex _cleanLock;
  int _cleanState = -1;
  Image _cleaned;
  std::mutex _pagesLock;
  std::map<std::pair<bool, double>, Scaled> _pages;
};

// The share of the page's ink that the reading's drawing holds.
double drawingShare(const Molecule &molecule, RecognitionSettings &settings, ScaledPages &pages) {
  const PagePlacement &placement = molecule.getPlacement();
  const double left = placement.offset.x * placement.factorX;
  const double top = placement.offset.y * placement.factorY;
  const double right =
      (placement.offset.x + settings[keys::kImgWidth].intValue) * placement.factorX;
  const double bottom =
      (placement.offset.y + settings[keys::kImgHeight].intValue) * placement.factorY;
  return pages.inkShare(left, top, right, bottom);
}

// One pass of variant `v` with the calling thread's session, whose recognizer and settings are
// given. The pass ends early, unrecognised, once `abandon` is set. It holds one of the search's
// threads while it runs, and its stages may borrow those that no other pass holds.
void runPass(const PassPlan &plan, const RecognitionVariant &v, ScaledPages &pages,
             ChemicalStructureRecognizer &recognizer, RecognitionSettings &settings,
             const std::atomic<bool> &abandon, SpareThreads &spare, PassResult &result) {
  const auto passStart = std::chrono::steady_clock::now();
  VariantOutcome &outcome = result.outcome;
  outcome.name = v.name();
  struct PassHooks {
    ChemicalStructureRecognizer &recognizer;
    SpareThreads &spare;
    const int held;
    ~PassHooks() {
      recognizer.setAbandonFlag(nullptr);
      recognizer.setSpareThreads(nullptr);
      spare.giveBack(held);
    }
  } hooks{recognizer, spare, spare.take(1)};
  recognizer.setAbandonFlag(&abandon);
  recognizer.setSpareThreads(&spare);
  try {
    settings.restore(plan.base);
    if (v.config >= 0) settings.initConfig(v.config);
    if (v.overrideLevel) settings.set<int>(keys::kBinarizationLvl, v.level);
    if (!v.filter.empty()) settings.set<std::string>(keys::kFilter, v.filter);
    if (v.despeckle > 0) settings.set<int>(keys::kDespeckle, v.despeckle);
    if (v.gapSeedLevel > 0) settings.set<int>(keys::kGapSeedLevel, v.gapSeedLevel);
    if (v.paleLevel > 0) {
      settings.set<int>(keys::kPaleLevel, v.paleLevel);
      settings.set<int>(keys::kPaleRim, std::max(1, static_cast<int>(std::lround(v.scale))));
    }
    if (v.letterClassifier) settings.set<int>(keys::kLetterClassifier, 1);
    settings.set<int>(keys::kLabelRepairs, 1);
    // The window that gathers the drawing is a distance on the page: resampled, a label set
    // apart from its bond by a gap would fall outside it and be lost with its atom.
    if (v.scale != 1.0)
      settings.set<int>(
          keys::kSuperSegWndSize,
          static_cast<int>(std::lround(settings[keys::kSuperSegWndSize].intValue * v.scale)));
    const Image &image = pages.get(v.cleanScan, v.scale, &spare);
    recognizer.setLabelCarving(v.carveLabels);
    recognizer.setCrossingBridging(plan.lineRepairs);
    recognizer.setGraphRepairs(plan.lineRepairs);
    recognizer.image2mol(image, result.molecule);
    if (&image != &plan.page) {
      // The reading's positions are on the resampled page; the host's page is the original.
      PagePlacement placement = result.molecule.getPlacement();
      placement.factorX = static_cast<double>(plan.page.getWidth()) / image.getWidth();
      placement.factorY = static_cast<double>(plan.page.getHeight()) / image.getHeight();
      result.molecule.setPlacement(placement);
    }
    outcome.recognised = true;
    // Stray strokes apart from the drawing go before the reading is scored, and cost a little
    // each, up to a bound: a pass that left fewer of them is the likelier, but the salt of a
    // scan, traced as specks by every pass that does not clean it, must not outweigh what the
    // drawing's own reading says.
    // Ink near the drawing that the reading leaves out (a branch lost, a wedge not read) costs
    // little beside the chemistry's faults: it settles which of two readings that miss the goal
    // holds more of the drawing, and leaves the many that reach it, and their search, alone. It
    // is measured on the reading before the strays go: their strokes are read, and cost what a
    // stray costs.
    const UnexplainedInk::Outline outline = UnexplainedInk::outline(result.molecule);
    result.strays = StrayFragments::remove(result.molecule);
    outcome.score =
        plan.scorer(result.molecule) + std::min(kMaxStrayPenalty, kStrayPenalty * result.strays);
    if (drawingShare(result.molecule, settings, pages) < kMinDrawingShare)
      outcome.score += kPartPenalty;
    if (outcome.score > plan.goal)
      outcome.score += kUnexplainedInkPenalty *
                       std::max(0.0, pages.unexplainedInk(outline) - kUnexplainedInkAllowed);
    outcome.key = readingKey(result.molecule);
  } catch (const Exception &e) {
    outcome.error = e.what();
  }
  outcome.seconds = secondsSince(passStart);
  result.settings = settings.snapshot();
  result.abandoned = abandon.load(std::memory_order_relaxed);
}

// Hands the variants out in list order to the caller's thread and to worker threads, each with
// a session of its own, and keeps their results until the caller takes them in list order. No
// variant starts past the confirming passes of one before it that reached the goal, nor when it
// would end after the time budget, judged by the slowest pass finished so far, as a run on one
// thread judges.
class PassBoard {
 public:
  PassBoard(const PassPlan &plan, ChemicalStructureRecognizer &hostRecognizer, int threads)
      : _plan(plan),
        _hostRecognizer(hostRecognizer),
        _threads(threads),
        _spare(threads),
        _pages(plan.page),
        _start(std::chrono::steady_clock::now()),
        _results(plan.variants.size()),
        _done(plan.variants.size(), 0),
        _abandoned(plan.variants.size()),
        _limit(plan.variants.size()),
        _capture(getLog().printing()),
        _hostLog(getLog()) {}
  ~PassBoard() { stop(); }
  PassBoard(const PassBoard &) = delete;
  PassBoard &operator=(const PassBoard &) = delete;

  // Lets up to `count` worker threads run, at most one fewer than the search's threads and one
  // per variant. A worker starts only when a variant may be claimed and every worker already
  // started is running a pass: on most drawings the passes that may start are fewer than the
  // cores, and a thread started for nothing costs its start, its memory and its end. The first
  // call must come before any pass runs.
  void startWorkers(size_t count) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_prototypeMade) {
      // The workers' logs start as copies of the host's, made here while no pass runs on it.
      _logPrototype = getLog();
      _logPrototype.setPrinter(nullptr);
      _prototypeMade = true;
    }
    _maxWorkers = std::max(
        _maxWorkers, std::min({count, static_cast<size_t>(_threads - 1), _plan.variants.size()}));
    _startWanted();
  }

  // Variant `i`'s result, run on the caller's thread when no worker has started it; null when
  // the time budget kept it from starting.
  PassResult *take(size_t i) {
    std::unique_lock<std::mutex> lock(_lock);
    while (!_done[i]) {
      if (_budgetEnd <= i) return nullptr;
      size_t claimed = 0;
      if (_claim(claimed)) {
        lock.unlock();
        _hostPass(claimed);
        lock.lock();
        _finish(claimed);
      } else if (!_done[i] && _budgetEnd > i) {
        // Claiming may just have passed over it (a variant for grey pages on a page of two
        // levels): nothing is left to wait for then.
        _changed.wait(lock);
      }
    }
    if (_results[i].abandoned && !_results[i].skipped) {
      // Abandoned as past the passes a plausible reading wanted, and wanted after all (extend):
      // run again, so that the result does not depend on when the pass was told to stop.
      _results[i] = PassResult();
      _abandoned[i].store(false, std::memory_order_relaxed);
      lock.unlock();
      _hostPass(i);
      lock.lock();
      _finish(i);
    }
    return &_results[i];
  }

  // Lets the variants before `end` run after all, past the confirming passes that a plausible
  // reading allowed, to settle a disagreement; a pass abandoned meanwhile runs again when taken.
  // A failure's end and the budget's still hold.
  void extend(size_t end) {
    std::lock_guard<std::mutex> guard(_lock);
    end = std::min({end, _faultEnd, _budgetEnd, _plan.variants.size()});
    if (end <= _limit) return;
    _limit = end;
    _changed.notify_all();
    _startWanted();
  }

  // Frees what variant `i` left once the caller has taken from it what it keeps.
  void release(size_t i) {
    std::lock_guard<std::mutex> guard(_lock);
    _results[i] = PassResult();
  }

  // No further variant starts, and the passes still running are abandoned; returns once the
  // workers have ended.
  void stop() {
    {
      std::lock_guard<std::mutex> guard(_lock);
      _limit = std::min(_limit, _next);
      _stopping = true;
      _abandonFrom(0);
      _changed.notify_all();
    }
    // No worker starts once stopping: the list no longer changes.
    for (std::thread &worker : _workers) worker.join();
    _workers.clear();
  }

 private:
  // With the lock held: whether the next variant must wait, though it may start later. While the
  // first variant runs, only the passes that would confirm its reading run beside it: a pass
  // cannot be stopped, and a clean drawing would wait for every one started in vain.
  bool _held() const { return !_done[0] && _next > static_cast<size_t>(_plan.confirmationPasses); }

  // With the lock held: why variant `v` is not run, or null. Variants for grey pages are not run
  // on a page of two levels; enlarging helps drawings whose letters are a few pixels high, and a
  // page that would grow past kMaxEnlargedPixels gains nothing from it at the highest cost of any
  // pass.
  const char *_skipReason(const RecognitionVariant &v) {
    if (v.cleanScan && !_pages.cleanable()) return "skipped: the page has no grey levels";
    const double pixels = static_cast<double>(_plan.page.getWidth()) * _plan.page.getHeight();
    if (v.scale > 1 && pixels * v.scale * v.scale > kMaxEnlargedPixels)
      return "skipped: the page is too large to enlarge";
    return nullptr;
  }

  // With the lock held: the next variant to run, unless none may start (yet).
  bool _claim(size_t &index) {
    // Variants that cannot help are passed over, recorded unrecognised so that the outcomes stay
    // in step with the variants.
    const char *reason = nullptr;
    while (_next < _limit && (reason = _skipReason(_plan.variants[_next])) != nullptr) {
      PassResult &result = _results[_next];
      result.skipped = true;
      result.outcome.name = _plan.variants[_next].name();
      result.outcome.error = reason;
      _done[_next++] = 1;
      _changed.notify_all();
    }
    if (_next >= _limit || _held()) return false;
    // A variant that would end after the budget is not started; the first pass always runs.
    if (_passes > 0 && secondsSince(_start) + _slowestPass > _plan.budget) {
      _budgetEnd = _next;
      _limit = _next;
      _changed.notify_all();
      return false;
    }
    index = _next++;
    _passes++;
    _startWanted();
    return true;
  }

  // With the lock held: variant `index` has finished.
  void _finish(size_t index) {
    const PassResult &result = _results[index];
    _done[index] = 1;
    _slowestPass = std::max(_slowestPass, result.outcome.seconds);
    if (result.fault) {
      _limit = std::min(_limit, index + 1);
      _faultEnd = std::min(_faultEnd, index + 1);
    } else if (result.outcome.recognised && result.outcome.score <= _plan.goal)
      _limit = std::min(_limit, index + 1 + static_cast<size_t>(_plan.confirmationPasses));
    // Passes past the limit run for nothing: the caller never takes them.
    _abandonFrom(_limit);
    _changed.notify_all();
    _startWanted();
  }

  // With the lock held: the passes started from variant `first` on stop at their next stage.
  void _abandonFrom(size_t first) {
    for (size_t k = first; k < _next; k++) _abandoned[k].store(true, std::memory_order_relaxed);
  }

  // With the lock held: starts a worker when a variant may be claimed and none is idle to claim
  // it. The new worker starts the next one when it claims, so that all that may run start.
  void _startWanted() {
    if (_stopping || _idleWorkers > 0 || _workers.size() >= _maxWorkers) return;
    if (_next >= _limit || _held()) return;
    try {
      _workers.emplace_back(&PassBoard::_work, this);
      _idleWorkers++;
    } catch (const std::system_error &) {
      // Fewer threads share the work; the caller's thread runs whatever is left.
      _maxWorkers = _workers.size();
    }
  }

  void _hostPass(size_t index) {
    PassResult &result = _results[index];
    _hostLog.setCapture(_capture ? &result.lines : nullptr);
    try {
      runPass(_plan, _plan.variants[index], _pages, _hostRecognizer, getSettings(),
              _abandoned[index], _spare, result);
    } catch (...) {
      result.fault = std::current_exception();
    }
    _hostLog.setCapture(nullptr);
  }

  void _work() {
    // Started idle; idle again between passes.
    bool idle = true;
    try {
      VarloSession session;
      session.log = _logPrototype;
      SessionManager &manager = SessionManager::getInstance();
      manager.setThreadSession(&session);
      struct Unbind {
        SessionManager &manager;
        ~Unbind() { manager.setThreadSession(nullptr); }
      } unbind{manager};
      std::unique_lock<std::mutex> lock(_lock);
      size_t index = 0;
      for (;;) {
        while (_held() && _next < _limit) _changed.wait(lock);
        _idleWorkers--;
        idle = false;
        if (!_claim(index)) break;
        lock.unlock();
        PassResult &result = _results[index];
        session.log.setCapture(_capture ? &result.lines : nullptr);
        try {
          runPass(_plan, _plan.variants[index], _pages, *session.recognizer, session.settings,
                  _abandoned[index], _spare, result);
        } catch (...) {
          result.fault = std::current_exception();
        }
        lock.lock();
        _idleWorkers++;
        idle = true;
        _finish(index);
      }
    } catch (...) {
      // A worker that cannot set up leaves its share to the others and to the caller's thread.
      if (idle) {
        std::lock_guard<std::mutex> guard(_lock);
        _idleWorkers--;
      }
    }
  }

  const PassPlan &_plan;
  ChemicalStructureRecognizer &_hostRecognizer;
  const int _threads;
  // The threads no pass holds, lent to the passes' stages that share out their work.
  SpareThreads _spare;
  ScaledPages _pages;
  const std::chrono::steady_clock::time_point _start;
  std::mutex _lock;
  std::condition_variable _changed;
  std::vector<PassResult> _results;
  // Per variant, whether its result is in `_results`, and whether its pass is no longer wanted.
  std::vector<char> _done;
  std::vector<std::atomic<bool>> _abandoned;
  // The first variant that no thread has started, and the passes started.
  size_t _next = 0;
  size_t _passes = 0;
  // No variant from this one on starts.
  size_t _limit;
  // The first variant that the time budget kept from starting.
  size_t _budgetEnd = SIZE_MAX;
  // The variant after the first that failed outside the library.
  size_t _faultEnd = SIZE_MAX;
  double _slowestPass = 0;
  const bool _capture;
  Log &_hostLog;
  Log _logPrototype;
  bool _prototypeMade = false;
  // Workers that may run, those started, and those started that run no pass; under the lock.
  size_t _maxWorkers = 0;
  std::vector<std::thread> _workers;
  size_t _idleWorkers = 0;
  bool _stopping = false;
};

}  // namespace

std::string RecognitionVariant::name() const {
  std::string text = config < 0 ? "session" : "config " + std::to_string(config);
  if (overrideLevel) text += ", level " + std::to_string(level);
  if (!filter.empty()) text += ", filter " + filter;
  if (despeckle > 0) text += ", specks " + std::to_string(despeckle);
  if (cleanScan) text += ", cleaned";
  if (gapSeedLevel > 0) text += ", gaps cut at " + std::to_string(gapSeedLevel);
  if (paleLevel > 0) text += ", pale strokes at " + std::to_string(paleLevel);
  if (carveLabels) text += ", carved";
  if (scale != 1.0) {
    char factor[32];
    std::snprintf(factor, sizeof factor, ", x%g", scale);
    text += factor;
  }
  if (letterClassifier) text += ", letters";
  return text;
}

ConfigurationSearch::ConfigurationSearch(ChemicalStructureRecognizer &recognizer, Scorer scorer)
    : _recognizer(recognizer), _scorer(std::move(scorer)), _variants(defaultVariants()) {}

std::vector<RecognitionVariant> ConfigurationSearch::defaultVariants() {
  // Chosen on the public drawings, greedily: each variant is the one that adds most exact
  // readings to those before it, the best reading being picked by its plausibility, and a
  // variant that no longer adds any is dropped.
  // - Two and three times the size with a lower binarisation level come early: most drawings of
  //   drawing programs are smaller than the thresholds assume, and at 120 the thin anti-aliased
  //   gaps between letters and bonds stay open.
  // - The first passes carve: a letter joined to its bonds is read as more bonds, often as
  //   plausibly as the right reading, and the search would end on that before a carved pass ran;
  //   most other drawings read the same carved.
  // - At higher levels the anti-aliased gaps close again: the passes that cut them open from the
  //   grey's darker core keep the strokes of anti-aliased letters whole where a lower level
  //   breaks them. On pages of two levels they are plain passes.
  // - Blurring (configuration 4) pays only on scans, and so do erasing specks and blurring at
  //   twice the size, carved (near the end).
  // - Blurred grey scans with salt-and-pepper specks are cleaned and sharpened near the end,
  //   enlarged (their letters are small) and carved at the lower level of configuration 3, which
  //   keeps the gaps the blur leaves, and the gaps still closed are cut open from a darker level.
  //   The cleaned passes run only on grey pages that no earlier reading met the goal on.
  // - Two of those, the first pass at 1.5 times the size and the pass erasing specks put back the
  //   pale smears that blurred hashed wedges leave, which their level drops with the bonds they
  //   stand for.
  auto pale = [](RecognitionVariant v) { return withPaleStrokes(v, kPaleStrokeLevel); };
  std::vector<RecognitionVariant> list = {carved(variant(-1)),
                                          carved(withLevel(0, 120, 2.0)),
                                          gapsCut(carved(variant(0, 2.0)), 80),
                                          carved(withLevel(0, 120, 3.0)),
                                          pale(gapsCut(carved(variant(3, 1.5)), 110)),
                                          variant(3, 0.5),
                                          variant(3),
                                          variant(2, 2.0),
                                          variant(2, 1.5),
                                          variant(4),
                                          pale(gapsCut(carved(cleaned(variant(3, 2.0))), 130)),
                                          pale(carved(cleaned(variant(3, 1.5)))),
                                          gapsCut(carved(cleaned(withLevel(3, 140, 2.0))), 110),
                                          gapsCut(variant(3, 3.0), 110),
                                          gapsCut(carved(variant(0, 3.0)), 80),
                                          pale(despeckled(carved(variant(3, 2.0)), 5)),
                                          carved(variant(4, 2.0)),
                                          gapsCut(carved(variant(0, 2.5)), 80)};
  // The letter classifier reads the labels of every variant, the session's own too: on the
  // public drawings it reads more of them right than the descriptors, in clean drawings and
  // scans alike, and variants reading with the descriptors added no exact reading to it.
  for (RecognitionVariant &v : list) v.letterClassifier = true;
  return list;
}

int ConfigurationSearch::drawnFeatures(const Molecule &molecule) {
  int count = 0;
  std::set<Skeleton::Vertex> centres;
  for (const Skeleton::Edge &e : molecule.getEdges()) {
    const BondType type = molecule.getBondType(e);
    if (type == SINGLE) continue;
    if (isStereo(type) && !centres.insert(molecule.getBondBegin(e)).second) continue;
    count++;
  }
  return count;
}

int ConfigurationSearch::consensus(const std::vector<VariantOutcome> &outcomes, int winner) {
  const double limit = outcomes[static_cast<size_t>(winner)].score + kConsensusMargin;
  std::map<std::uint64_t, std::vector<int>> groups;
  for (size_t i = 0; i < outcomes.size(); i++)
    if (outcomes[i].recognised && outcomes[i].score <= limit)
      groups[outcomes[i].key].push_back(static_cast<int>(i));
  // The best-scored reading of a group, the first of equals.
  const auto head = [&](const std::vector<int> &group) {
    int best = group.front();
    for (int i : group)
      if (outcomes[static_cast<size_t>(i)].score < outcomes[static_cast<size_t>(best)].score)
        best = i;
    return best;
  };
  const std::vector<int> *chosen = nullptr;
  for (const auto &entry : groups) {
    const std::vector<int> &group = entry.second;
    if (chosen != nullptr) {
      if (group.size() != chosen->size()) {
        if (group.size() < chosen->size()) continue;
      } else {
        const double a = outcomes[static_cast<size_t>(head(group))].score;
        const double b = outcomes[static_cast<size_t>(head(*chosen))].score;
        if (a > b || (a == b && head(group) > head(*chosen))) continue;
      }
    }
    chosen = &group;
  }
  const size_t held = groups[outcomes[static_cast<size_t>(winner)].key].size();
  if (chosen == nullptr || chosen->size() < 2 || held >= chosen->size()) return winner;
  return head(*chosen);
}

bool ConfigurationSearch::run(const Image &page, Molecule &molecule) {
  RecognitionSettings &settings = getSettings();
  Log &log = getLog();
  // Carving and the line repairs belong to the search: whatever ends it, the recognizer is left
  // as it was found.
  struct OptionsRestorer {
    ChemicalStructureRecognizer &recognizer;
    bool carving, bridging, graphRepairs;
    ~OptionsRestorer() {
      recognizer.setLabelCarving(carving);
      recognizer.setCrossingBridging(bridging);
      recognizer.setGraphRepairs(graphRepairs);
    }
  } optionsRestorer{_recognizer, _recognizer.labelCarving(), _recognizer.crossingBridging(),
                    _recognizer.graphRepairs()};
  const RecognitionSettings::Snapshot base = settings.snapshot();
  _outcomes.clear();
  _winner = -1;
  _lastError.clear();

  // Debug pictures are saved under fixed names, which threads would overwrite at once.
  const int threads = debugSession() ? 1 : _threads;
  const PassPlan plan{_variants,           _scorer, page,        base, _goal,
                      _confirmationPasses, _budget, _lineRepairs};
  PassBoard board(plan, _recognizer, threads);
  // Every reading until the search ends: where none is plausible, the winner may be one the
  // passes agree on rather than the best-scored.
  struct Reading {
    Molecule molecule;
    RecognitionSettings::Snapshot settings;
    int strays = 0;
  };
  std::map<int, Reading> readings;
  std::vector<PlausibleReading> plausibles;
  int firstPlausible = -1, winnerFeatures = 0;
  for (size_t i = 0; i < _variants.size(); i++) {
    // Whether this variant ends the confirming passes of the first plausible reading, and any
    // passes that settle a disagreement among the readings so far. Every variant after that
    // reading counts, whether it reads the page or not: the board starts none past them.
    auto confirmed = [&] {
      if (firstPlausible < 0) return false;
      const int past = static_cast<int>(i) - firstPlausible;
      if (past < _confirmationPasses) return false;
      if (past >= _confirmationPasses + _tieBreakPasses) return true;
      const ReadingVote vote = voteOn(plausibles);
      if (!vote.split || vote.votes >= 2) return true;
      // Only now may the board start the passes that settle it: started with every plausible
      // reading, they would hold up the searches that need none.
      board.extend(static_cast<size_t>(firstPlausible + 1 + _confirmationPasses + _tieBreakPasses));
      return false;
    };
    // The first variant runs alone, or beside the passes that would confirm its reading: it
    // reads most clean drawings, and those need no more. Every thread joins in after it.
    if (i == 0) board.startWorkers(static_cast<size_t>(_confirmationPasses));
    if (i == 1) board.startWorkers(SIZE_MAX);
    PassResult *pass = board.take(i);
    if (pass == nullptr) {
      log.print(false, "Time budget of %.1f s reached after %d variants", _budget,
                static_cast<int>(i));
      break;
    }
    if (pass->fault) std::rethrow_exception(pass->fault);
    for (const std::string &line : pass->lines) log.printLine(line);
    const VariantOutcome outcome = pass->outcome;
    _outcomes.push_back(outcome);
    if (outcome.recognised)
      log.print(false, "Variant %d (%s): score %.3f", static_cast<int>(i + 1), outcome.name.c_str(),
                outcome.score);
    else
      log.print(false, "Variant %d (%s): %s", static_cast<int>(i + 1), outcome.name.c_str(),
                outcome.error.c_str());
    if (!outcome.recognised) {
      if (!pass->skipped) _lastError = outcome.error;
      board.release(i);
      if (confirmed()) break;
      continue;
    }
    const bool plausible = outcome.score <= _goal;
    const int features = drawnFeatures(pass->molecule);
    bool better = _winner < 0;
    if (!better) {
      const VariantOutcome &held = _outcomes[static_cast<size_t>(_winner)];
      if (plausible && held.score <= _goal)
        // Plausible readings differ mostly by what one of them missed: a second line, a wedge.
        // The one that found more of them is kept, the first of equals.
        better = features > winnerFeatures;
      else
        better = outcome.score < held.score;
    }
    if (better) {
      _winner = static_cast<int>(i);
      winnerFeatures = features;
    }
    Reading &reading = readings[static_cast<int>(i)];
    reading.molecule.swap(pass->molecule);
    reading.settings.swap(pass->settings);
    reading.strays = pass->strays;
    board.release(i);
    if (plausible) {
      if (firstPlausible < 0) firstPlausible = static_cast<int>(i);
      plausibles.push_back({static_cast<int>(i), outcome.key, features});
    }
    if (confirmed()) break;
  }
  board.stop();

  if (_tieBreakPasses > 0 && !plausibles.empty()) {
    // Plausible readings that found as much disagree on a letter or a bond more often than they
    // miss the same one: a reading two passes make outweighs the first.
    const ReadingVote vote = voteOn(plausibles);
    if (vote.votes >= 2 && vote.index != _winner) {
      log.print(false,
                "Variant %d read as %d plausible passes read the page, instead of variant %d",
                vote.index + 1, vote.votes, _winner + 1);
      _winner = vote.index;
    }
  }

  if (_winner >= 0 && _outcomes[static_cast<size_t>(_winner)].score > _goal) {
    const int agreed = consensus(_outcomes, _winner);
    if (agreed != _winner) {
      log.print(false, "Variant %d read as most passes read the page, instead of variant %d",
                agreed + 1, _winner + 1);
      _winner = agreed;
    }
  }
  settings.restore(_winner >= 0 ? readings[_winner].settings : base);
  if (_winner < 0) return false;
  molecule.swap(readings[_winner].molecule);
  const int strays = readings[_winner].strays;
  if (strays > 0) log.print(false, "Removed %d stray strokes apart from the drawing", strays);
  const VariantOutcome &won = _outcomes[static_cast<size_t>(_winner)];
  log.print(false, "Best reading: variant %d (%s), score %.3f, after %d passes", _winner + 1,
            won.name.c_str(), won.score, static_cast<int>(_outcomes.size()));
  return true;
}

}  // namespace varlo
