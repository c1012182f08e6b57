/*
 * Builds the text and kind word of the library's exceptions. Every constructor ends by writing the
 * fixed buffer that what() returns. The kind must be stored before the text is made, since both
 * helpers read it to form the prefix.
 */
#include "core/exception.h"

#include <cstdio>

namespace varlo {

Exception::Exception() : _kind("") { std::snprintf(_message, sizeof(_message), "Exception"); }

// Delegating to the default constructor sets the kind to an empty word before _prepare reads it,
// so the text starts with "Exception: ".
Exception::Exception(const char *format, ...) : Exception() {
  va_list arguments;
  va_start(arguments, format);
  _prepare(format, arguments);
  va_end(arguments);
}

Exception::~Exception() = default;

const char *Exception::what() const noexcept { return _message; }

void Exception::_setDefaultMessage() {
  std::snprintf(_message, sizeof(_message), "%sException", _kind);
}

void Exception::_prepare(const char *format, va_list arguments) {
  // The kind word is ours; the caller's arguments are formatted by a bounded formatter into the
  // rest of the buffer, so the whole text is cut at 1023 characters.
  int prefix = std::snprintf(_message, sizeof(_message), "%sException: ", _kind);
  // A failed or buffer-filling prefix leaves no room for the message. Otherwise "IOException: "
  // takes 13 characters and leaves 1011 bytes, terminator included.
  if (prefix < 0 || prefix >= kMessageSize) return;
  std::vsnprintf(_message + prefix, sizeof(_message) - static_cast<size_t>(prefix), format,
                 arguments);
}

// The base's default constructor runs first and leaves its own kind and text, which the body then
// overwrites. A FileNotFoundException thus passes through "Exception" and "IOException" before its
// own text stands.
#define VARLO_DEFINE_EXCEPTION(Name, Base, Kind) \
  Name::Name() : Base() {                        \
    _kind = Kind;                                \
    _setDefaultMessage();                        \
  }                                              \
  Name::Name(const char *format, ...) : Base() { \
    _kind = Kind;                                \
    va_list arguments;                           \
    va_start(arguments, format);                 \
    _prepare(format, arguments);                 \
    va_end(arguments);                           \
  }

// Each base must match the one declared in the header.
VARLO_DEFINE_EXCEPTION(LogicException, Exception, "Logic")
VARLO_DEFINE_EXCEPTION(InvalidNameException, LogicException, "InvalidName")
VARLO_DEFINE_EXCEPTION(IOException, Exception, "IO")
VARLO_DEFINE_EXCEPTION(FileNotFoundException, IOException, "FileNotFound")
VARLO_DEFINE_EXCEPTION(DivizionByZeroException, Exception, "DivizionByZero")
VARLO_DEFINE_EXCEPTION(NullPointerException, Exception, "NullPointer")
VARLO_DEFINE_EXCEPTION(NoResultException, Exception, "NoResult")
VARLO_DEFINE_EXCEPTION(OutOfBoundsException, Exception, "OutOfBounds")
VARLO_DEFINE_EXCEPTION(OutOfMemoryException, Exception, "OutOfMemory")
VARLO_DEFINE_EXCEPTION(UnderflowException, Exception, "Underflow")
VARLO_DEFINE_EXCEPTION(OCRException, Exception, "OCR")
VARLO_DEFINE_EXCEPTION(NoContourException, OCRException, "NoContour")
VARLO_DEFINE_EXCEPTION(LabelException, OCRException, "Label")

}  // namespace varlo
