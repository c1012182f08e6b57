#ifndef VARLO_CORE_LOCK_POSIX_H
#define VARLO_CORE_LOCK_POSIX_H

#include <pthread.h>

namespace varlo {

// A default (non-recursive) POSIX mutex. It meets the BasicLockable requirements, so
// std::lock_guard releases it on every exit path.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock &) = delete;
  Lock &operator=(const Lock &) = delete;

  void lock();
  void unlock();

 private:
  pthread_mutex_t _mutex;
};

}  // namespace varlo

#endif
