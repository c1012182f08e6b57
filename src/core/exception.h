#ifndef VARLO_CORE_EXCEPTION_H
#define VARLO_CORE_EXCEPTION_H

#include <cstdarg>
#include <exception>

// Lets the compiler check the arguments of printf-like functions.
#if defined(__GNUC__) || defined(__clang__)
#define VARLO_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define VARLO_PRINTF(fmt, first)
#endif

namespace varlo {

// Root of every failure the library raises. The text is built once, at construction, as
// "<Kind>Exception: <message>", and cut to fit a fixed buffer so that raising allocates nothing.
class Exception : public std::exception {
 public:
  static constexpr int kMessageSize = 1024;

  Exception();
  explicit Exception(const char *format, ...) VARLO_PRINTF(2, 3);
  ~Exception() override;

  const char *what() const noexcept override;
  const char *kind() const noexcept { return _kind; }

 protected:
  // Sets the default text "<Kind>Exception" for the kind word already stored.
  void _setDefaultMessage();
  // Formats the caller's message first, then joins it behind the kind word; text coming from
  // outside therefore never acts as a format.
  void _prepare(const char *format, va_list arguments) VARLO_PRINTF(2, 0);

  char _message[kMessageSize];
  const char *_kind;
};

#define VARLO_DECLARE_EXCEPTION(Name, Base)                    \
  class Name : public Base {                                   \
   public:                                                     \
    Name();                                                    \
    explicit Name(const char *format, ...) VARLO_PRINTF(2, 3); \
  };

VARLO_DECLARE_EXCEPTION(LogicException, Exception)
VARLO_DECLARE_EXCEPTION(InvalidNameException, LogicException)
VARLO_DECLARE_EXCEPTION(IOException, Exception)
VARLO_DECLARE_EXCEPTION(FileNotFoundException, IOException)
VARLO_DECLARE_EXCEPTION(DivizionByZeroException, Exception)
VARLO_DECLARE_EXCEPTION(NullPointerException, Exception)
VARLO_DECLARE_EXCEPTION(NoResultException, Exception)
VARLO_DECLARE_EXCEPTION(OutOfBoundsException, Exception)
VARLO_DECLARE_EXCEPTION(OutOfMemoryException, Exception)
VARLO_DECLARE_EXCEPTION(UnderflowException, Exception)
VARLO_DECLARE_EXCEPTION(OCRException, Exception)
VARLO_DECLARE_EXCEPTION(NoContourException, OCRException)
VARLO_DECLARE_EXCEPTION(LabelException, OCRException)

#undef VARLO_DECLARE_EXCEPTION

}  // namespace varlo

#endif
