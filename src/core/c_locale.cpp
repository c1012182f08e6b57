#include "core/c_locale.h"

namespace varlo {

namespace {

locale_t cLocale() {
  // Created once and kept for the life of the process: a locale object is immutable, so all
  // threads can share it.
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

CLocale::CLocale() : _previous(static_cast<locale_t>(0)) {
  locale_t c = cLocale();
  if (c != static_cast<locale_t>(0)) _previous = uselocale(c);
}

CLocale::~CLocale() {
  if (_previous != static_cast<locale_t>(0)) uselocale(_previous);
}

}  // namespace varlo
