/*
 * Wraps one pthread mutex for its whole life, so destroy it only unlocked.
 */
#include "core/lock_posix.h"

namespace varlo {

Lock::Lock() { pthread_mutex_init(&_mutex, nullptr); }

Lock::~Lock() { pthread_mutex_destroy(&_mutex); }

void Lock::lock() { pthread_mutex_lock(&_mutex); }

void Lock::unlock() { pthread_mutex_unlock(&_mutex); }

}  // namespace varlo
