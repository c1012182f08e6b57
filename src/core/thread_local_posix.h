#ifndef VARLO_CORE_THREAD_LOCAL_POSIX_H
#define VARLO_CORE_THREAD_LOCAL_POSIX_H

#include <pthread.h>

namespace varlo {

// Thin wrappers over POSIX thread-specific data that report failures as library exceptions.
class TLS {
 public:
  using Destructor = void (*)(void *);

  static void createSlot(pthread_key_t &key, Destructor destructor = nullptr);
  static void deleteSlot(pthread_key_t &key);
  static void *getData(pthread_key_t &key);
  static void setData(pthread_key_t &key, void *data);
};

// One thread-specific pointer. The key is created by `init` rather than by the constructor,
// so that an owner can build it without anything being thrown from a static constructor.
template <typename T>
class ThreadLocalPtr {
 public:
  ThreadLocalPtr() = default;
  ~ThreadLocalPtr() {
    if (_created) pthread_key_delete(_key);
  }
  ThreadLocalPtr(const ThreadLocalPtr &) = delete;
  ThreadLocalPtr &operator=(const ThreadLocalPtr &) = delete;

  void init(TLS::Destructor destructor = nullptr) {
    if (_created) return;
    TLS::createSlot(_key, destructor);
    _created = true;
  }
  bool isCreated() const { return _created; }

  T *get() { return _created ? static_cast<T *>(TLS::getData(_key)) : nullptr; }
  void set(T *value) { TLS::setData(_key, value); }

 private:
  pthread_key_t _key{};
  bool _created = false;
};

}  // namespace varlo

#endif
