/*
 * Picks a locale name from the environment and reads its radix character through a temporary
 * locale object, leaving the process's own locale unchanged.
 */
#include "platform/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

char UserDecimalSeparator() {
  const char* name = nullptr;
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return '.';
  locale_t loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return '.';
  const char* point = nl_langinfo_l(RADIXCHAR, loc);
  // The byte is copied out before freelocale, because point may refer to storage owned by loc.
  const char result = (point != nullptr && std::strlen(point) == 1) ? point[0] : '.';
  freelocale(loc);
  return result;
}
