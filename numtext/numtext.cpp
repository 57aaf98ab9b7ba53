#include "numtext/numtext.h"

#include <stdexcept>

char DecimalSeparator = '.';

// In progress.
std::string FloatToStr(double) { throw std::logic_error("FloatToStr: not built yet"); }
long double StrToFloat(const std::string&) { throw std::logic_error("StrToFloat: not built yet"); }
std::int32_t StrToInt(const std::string&) { throw std::logic_error("StrToInt: not built yet"); }
std::string IntToStr(std::int32_t n) { return IntToStr(static_cast<std::int64_t>(n)); }
std::string IntToStr(std::int64_t) { throw std::logic_error("IntToStr: not built yet"); }
