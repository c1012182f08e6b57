#ifndef VARLO_CORE_SPARE_THREADS_H
#define VARLO_CORE_SPARE_THREADS_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varlo {

// The cores a search may run on and that no pass is using: a pass with work it can share out
// borrows them for as long as that work lasts. A clean drawing is read by two passes at once,
// and the other cores would sit idle; when every core runs a pass, none are lent. The threads
// that do the borrowed work are started when first needed and kept until the object goes:
// starting a thread costs about as much as the work of a small page.
class SpareThreads {
 public:
  explicit SpareThreads(int count) : _available(count > 0 ? count : 0), _count(_available) {}
  ~SpareThreads();
  SpareThreads(const SpareThreads &) = delete;
  SpareThreads &operator=(const SpareThreads &) = delete;

  // Takes up to `wanted` of the idle threads and returns how many it took (0 when none idle).
  int take(int wanted);
  void giveBack(int count);
  int available() const { return _available.load(std::memory_order_relaxed); }

  // Runs `work(begin, end)` over consecutive ranges that cover [0, items) once each, on the
  // caller's thread and on as many threads as `spare` lends (none when null), at most one per
  // `grain` items; the borrowed threads are given back before it returns. The ranges must be
  // independent of each other. The first exception a range throws is rethrown here once every
  // thread has left the work.
  static void share(SpareThreads *spare, int items, int grain,
                    const std::function<void(int, int)> &work);

 private:
  struct Job;

  void _run(int helpers, int items, const std::function<void(int, int)> &work);
  void _serve();

  std::atomic<int> _available;
  const int _count;
  std::mutex _lock;
  std::condition_variable _wake;
  // Jobs that still want helpers, oldest first.
  std::deque<Job *> _jobs;
  std::vector<std::thread> _pool;
  int _idle = 0;
  bool _stopping = false;
};

}  // namespace varlo

#endif
