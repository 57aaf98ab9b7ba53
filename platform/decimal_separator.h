// The user's decimal separator, as the C library's locale settings give it.
#pragma once

// Looks at LC_ALL, then LC_NUMERIC, then LANG (the first one set and not empty) and
// returns the first character of that locale's decimal point when the point is a single
// byte; "." when the point is longer, when none of them is set, or when the locale is
// not installed.
//   LC_ALL unset, LC_NUMERIC="ro_RO.UTF-8" -> ','
//   LANG="C.UTF-8"                         -> '.'
char UserDecimalSeparator();
