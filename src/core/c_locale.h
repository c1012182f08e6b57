#ifndef VARLO_CORE_C_LOCALE_H
#define VARLO_CORE_C_LOCALE_H

#include <locale.h>
#ifdef __APPLE__
#include <xlocale.h>
#endif

namespace varlo {

// Switches the calling thread to the C locale for as long as it lives, so that numbers that a
// file format depends on are written and read with a decimal point whatever the host's locale.
class CLocale {
 public:
  CLocale();
  ~CLocale();
  CLocale(const CLocale &) = delete;
  CLocale &operator=(const CLocale &) = delete;

 private:
  locale_t _previous;
};

}  // namespace varlo

#endif
