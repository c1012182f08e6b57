#include "core/spare_threads.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace varlo {

namespace {

// Threads one share-out borrows at most: beyond that, waking them costs more than they save on
// the work of one page.
constexpr int kMaxHelpers = 7;
// Each thread takes ranges this many times smaller than an even split, one after another, so
// that a thread given paper finishes early and takes more.
constexpr int kRangesPerThread = 4;

}  // namespace

// One share-out: its ranges are taken in turn by the caller and the helpers that join it.
struct SpareThreads::Job {
  const std::function<void(int, int)> *work = nullptr;
  int items = 0, ranges = 0;
  std::atomic<int> next{0};
  // Helpers that may still join, and those working on it; both under the pool's lock.
  int seats = 0, working = 0;
  std::condition_variable left;
  std::mutex faultLock;
  std::exception_ptr fault;

  void drain() {
    for (int r = next.fetch_add(1); r < ranges; r = next.fetch_add(1)) {
      try {
        (*work)(static_cast<int>(static_cast<long long>(items) * r / ranges),
                static_cast<int>(static_cast<long long>(items) * (r + 1) / ranges));
      } catch (...) {
        std::lock_guard<std::mutex> guard(faultLock);
        if (!fault) fault = std::current_exception();
      }
    }
  }
};

SpareThreads::~SpareThreads() {
  {
    std::lock_guard<std::mutex> guard(_lock);
    _stopping = true;
  }
  _wake.notify_all();
  for (std::thread &thread : _pool) thread.join();
}

int SpareThreads::take(int wanted) {
  if (wanted <= 0) return 0;
  int available = _available.load(std::memory_order_relaxed);
  for (;;) {
    const int taken = std::min(wanted, available);
    if (taken <= 0) return 0;
    if (_available.compare_exchange_weak(available, available - taken, std::memory_order_relaxed))
      return taken;
  }
}

void SpareThreads::giveBack(int count) {
  if (count > 0) _available.fetch_add(count, std::memory_order_relaxed);
}

void SpareThreads::share(SpareThreads *spare, int items, int grain,
                         const std::function<void(int, int)> &work) {
  if (items <= 0) return;
  grain = std::max(1, grain);
  const int wanted = std::min(kMaxHelpers, items / grain - 1);
  const int helpers = spare != nullptr ? spare->take(wanted) : 0;
  if (helpers == 0) {
    work(0, items);
    return;
  }
  struct GiveBack {
    SpareThreads &spare;
    int helpers;
    ~GiveBack() { spare.giveBack(helpers); }
  } giveBack{*spare, helpers};
  spare->_run(helpers, items, work);
}

void SpareThreads::_run(int helpers, int items, const std::function<void(int, int)> &work) {
  Job job;
  job.work = &work;
  job.items = items;
  job.ranges = std::min(items, (helpers + 1) * kRangesPerThread);
  {
    std::lock_guard<std::mutex> guard(_lock);
    job.seats = helpers;
    _jobs.push_back(&job);
    // Idle threads of the pool take the seats; the pool grows to the threads lent, never to more
    // than there are to lend.
    try {
      while (_idle < helpers && static_cast<int>(_pool.size()) < _count) {
        _pool.emplace_back(&SpareThreads::_serve, this);
        _idle++;
      }
    } catch (const std::system_error &) {
      // The caller's thread and the threads there are take the work.
    }
  }
  _wake.notify_all();
  job.drain();
  std::unique_lock<std::mutex> lock(_lock);
  // Seats nobody took by now are not wanted: every range has been started.
  job.seats = 0;
  _jobs.erase(std::remove(_jobs.begin(), _jobs.end(), &job), _jobs.end());
  job.left.wait(lock, [&] { return job.working == 0; });
  lock.unlock();
  if (job.fault) std::rethrow_exception(job.fault);
}

void SpareThreads::_serve() {
  std::unique_lock<std::mutex> lock(_lock);
  for (;;) {
    _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
    if (_stopping) return;
    Job *job = _jobs.front();
    if (--job->seats == 0) _jobs.pop_front();
    job->working++;
    _idle--;
    lock.unlock();
    job->drain();
    lock.lock();
    _idle++;
    if (--job->working == 0) job->left.notify_all();
  }
}

}  // namespace varlo
