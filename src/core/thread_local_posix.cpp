/*
 * Turns failure codes of the pthread key calls into exceptions; a read has no code, and an unset
 * slot gives null.
 */
#include "core/thread_local_posix.h"

#include "core/exception.h"

namespace varlo {

// The destructor runs at thread exit for non-null values only.
void TLS::createSlot(pthread_key_t &key, Destructor destructor) {
  if (pthread_key_create(&key, destructor) != 0)
    throw OutOfMemoryException("Cannot create TLS key");
}

void TLS::deleteSlot(pthread_key_t &key) {
  if (pthread_key_delete(key) != 0) throw Exception("Cannot delete TLS key");
}

void *TLS::getData(pthread_key_t &key) { return pthread_getspecific(key); }

void TLS::setData(pthread_key_t &key, void *data) {
  if (pthread_setspecific(key, data) != 0) throw OutOfMemoryException("Cannot set data to TLS");
}

}  // namespace varlo
