// Number text: the exact forms in which numbers are shown, typed, read and written.
// Texts are std::string of single-byte characters; only DecimalSeparator depends on the
// machine, and these routines are its only users.
#pragma once

#include <cstdint>
#include <string>

#include "platform/double.h"  // ToDouble: callers of StrToFloat store through it

// The decimal separator that FloatToStr writes and StrToFloat accepts ('.' or ',').
extern char DecimalSeparator;

// General format with 15 significant digits.
std::string FloatToStr(double x);

// Text to a value in extended precision; raises EConvertError
// ("'<text>' is not a valid floating point value") on malformed text.
long double StrToFloat(const std::string& text);

// Text to a 32-bit signed integer, decimal or hexadecimal; raises EConvertError
// ("'<text>' is not a valid integer value") on malformed text.
std::int32_t StrToInt(const std::string& text);

std::string IntToStr(std::int32_t n);
std::string IntToStr(std::int64_t n);
