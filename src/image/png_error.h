#ifndef VARLO_IMAGE_PNG_ERROR_H
#define VARLO_IMAGE_PNG_ERROR_H

#include "core/exception.h"

namespace varlo {

// Raises the Exception "Png error", the text hosts match on. The reason, formatted from
// `format`, goes to the session's log when a session is selected, so that it is not lost.
[[noreturn]] void raisePngError(const char *format, ...) VARLO_PRINTF(1, 2);

}  // namespace varlo

#endif
