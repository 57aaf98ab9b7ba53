// Number text: the exact forms in which numbers are shown, typed, read and written.
// Texts are std::string of single-byte characters; only DecimalSeparator depends on the
// machine, and these routines are its only users. The floating-point conversions compute
// in extended precision with every floating-point exception masked, and leave the
// caller's exception flags as they found them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/double.h"  // ToDouble: callers of StrToFloat store through it

// The decimal separator that FloatToStr writes and StrToFloat accepts ('.' or ',').
// Both read it at the moment of the call.
extern char DecimalSeparator;

// General format with 15 significant digits. |x| is first rounded to 18 digits in extended
// precision, then to 15 by its 16th digit alone; trailing zeros go.
//   1.0 / 3           -> "0.333333333333333"     0.0001 -> "0.0001"   0.00001 -> "1E-5"
//   1234567890123456  -> "1.23456789012346E15"   1e15   -> "1E15"     -0.0    -> "0"
//   9.999999999999999E-5 -> "0.0001"  (rounds up to 0.0001 first)
//   0.1722716851215155   -> "0.172271685121516"  (its 18 digits end in 500)
//   with ',' as separator: 2.5 -> "2,5"
std::string FloatToStr(double x);

// Text to a value in extended precision; raises EConvertError
// ("'<text>' is not a valid floating point value") on malformed text. Accepted: spaces
// (character 32 only), a sign, digits with at most one DecimalSeparator (one digit or the
// separator at least), an exponent "E"/"e" with optional sign and digits, spaces.
//   " 3.25 " -> 3.25   "5." -> 5   "." -> 0   "-0" -> -0.0   "1e" -> 1
//   "1e-400" -> the extended number nearest to 10^-400
//   "1e400" converts; ToDouble of it raises EOverflow
//   "1e4933" (beyond the extended range), "1e5000", "1,5", "1 000", "Inf" -> EConvertError
// A NUL ends the text; the message quotes the text up to it, which is all that was read:
//   "2.5\0x" -> 2.5     "x\0y" -> "'x' is not a valid floating point value"
Extended StrToFloat(const std::string& text);

// Text to a 32-bit signed integer, decimal or hexadecimal; raises EConvertError
// ("'<text>' is not a valid integer value") on malformed text. Leading spaces are allowed,
// nothing may follow the digits; a NUL ends the text as in StrToFloat.
//   " +3" -> 3   "003" -> 3   "$A", "0x0A", "XA" -> 10   "$FFFFFFFF" -> -1
//   "2147483648", "$100000000", "3 ", "-$A" -> EConvertError
std::int32_t StrToInt(const std::string& text);

// Plain decimal: "-2147483648", "0", "9223372036854775807".
std::string IntToStr(std::int32_t n);
std::string IntToStr(std::int64_t n);
