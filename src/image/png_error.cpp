#include "image/png_error.h"

#include <cstdarg>
#include <cstdio>

#include "core/log.h"
#include "core/session_manager.h"

namespace varlo {

void raisePngError(const char *format, ...) {
  char reason[Exception::kMessageSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(reason, sizeof reason, format, arguments);
  va_end(arguments);
  // Loading needs no session (font sheets are read without one); only a selected session has a
  // log to tell.
  if (VarloSession *session = SessionManager::getInstance().currentSession())
    session->log.print(false, "Png error: %s", reason);
  throw Exception("Png error");
}

}  // namespace varlo
