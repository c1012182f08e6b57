#ifndef VARLO_API_C_GUARD_H
#define VARLO_API_C_GUARD_H

#include <exception>
#include <new>

#include "api/session_record.h"
#include "core/exception.h"
#include "core/session_manager.h"

namespace varlo {

// The current session's record, or null when the thread has selected none.
inline SessionRecord *currentRecordOrNull() {
  VarloSession *session = SessionManager::getInstance().currentSession();
  return session == nullptr ? nullptr : session->record.get();
}

inline SessionRecord &currentRecord() {
  SessionRecord *record = currentRecordOrNull();
  if (record == nullptr) throw LogicException("Using session record without started session");
  return *record;
}

inline void storeLastError(const char *text) noexcept {
  try {
    SessionRecord *record = currentRecordOrNull();
    if (record != nullptr) record->lastError = text;
  } catch (...) {
    // Without memory for the text the previous message stays; the 0 result still reports it.
  }
}

// The one boundary between the library and its C hosts: runs `work`, returns 1 when it
// completes and 0 when anything is thrown, leaving the reason as the session's last error.
// Nothing, not even a foreign exception, crosses into the host.
template <typename Work>
int guardedCall(Work &&work) noexcept {
  try {
    work();
    return 1;
  } catch (const Exception &e) {
    storeLastError(e.what());
  } catch (const std::bad_alloc &) {
    storeLastError("OutOfMemoryException: not enough memory");
  } catch (const std::exception &e) {
    storeLastError(e.what());
  } catch (...) {
    storeLastError("Exception: unknown failure");
  }
  return 0;
}

}  // namespace varlo

#endif
