// A model of the data-file read, written from its rules alone for the fuzzers to hold the real
// read against: the line rules, the order line, rows split on spaces only, each value through
// the exact model of the number text and its rounding to a Double, and every refusal with its
// message. Slow and plain on purpose; nothing here shares code with files/ or platform/'s
// reader.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/determinant.h"
#include "files/datafile.h"
#include "platform/extended.h"
#include "tests/support/exact_model.h"

// What a read ended in: "ok", or the error's class and message; and Order and Matrix after it.
struct TModelRead {
  std::string outcome;
  int order = 0;
  TMatrix matrix{};
};

namespace datafile_model {

// The Double nearest to an extended value given by its bits, ties to even, subnormals
// included; nothing when it lies beyond the largest Double.
inline std::optional<double> RoundToDouble(ExtendedBits bits) {
  const bool negative = (bits.signExponent & 0x8000) != 0;
  const int exponent = bits.signExponent & 0x7fff;
  const std::uint64_t significand = bits.significand;
  if (significand == 0) return negative ? -0.0 : 0.0;
  int top = 63;  // the significand's highest bit that is set
  while ((significand >> top) == 0) --top;
  const int lowest = exponent - 16383 - 63;  // the weight of the significand's bit 0
  const int leading = lowest + top;          // the weight of its highest bit
  // The weight of a Double's last bit at this size: 52 below the leading one, or 2^-1074.
  const int last = leading - 52 > -1074 ? leading - 52 : -1074;
  const int drop = last - lowest;  // the significand's bits below that weight
  std::uint64_t kept = significand;
  if (drop >= 65) {
    kept = 0;  // below half of the smallest subnormal
  } else if (drop > 0) {
    const U128 whole = significand;
    const U128 one = 1;
    kept = static_cast<std::uint64_t>(whole >> drop);
    const U128 rest = whole & ((one << drop) - 1);
    const U128 half = one << (drop - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  }
  const double magnitude =
      drop >= 0 ? std::ldexp(static_cast<double>(kept), last)
                : std::ldexp(static_cast<double>(significand), lowest);  // exact already
  if (std::isinf(magnitude)) return std::nullopt;
  return negative ? -magnitude : magnitude;
}

// The text as far as its first NUL, as the number text quotes it.
inline std::string Quoted(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace datafile_model

// The read of bytes as a data file with separator as DecimalSeparator, starting from order and
// matrix.
inline TModelRead ModelReadDataFile(std::string bytes, char separator, int order,
                                    const TMatrix& matrix) {
  using namespace datafile_model;
  TModelRead failed{"", order, matrix};
  const auto fail = [&](const std::string& outcome) {
    failed.outcome = outcome;
    return failed;
  };
  // A Ctrl-Z as the very last byte is the old end mark; then a byte-order mark in front.
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  // The lines are the pieces between LFs; past the last one every line is empty.
  std::vector<std::string> pieces;
  for (std::size_t at = 0;;) {
    const std::size_t lf = bytes.find('\n', at);
    if (lf == std::string::npos) {
      pieces.push_back(bytes.substr(at));
      break;
    }
    pieces.push_back(bytes.substr(at, lf - at) + "\n");
    at = lf + 1;
  }
  // Line number (from 1): its text, or nothing when it is too long. A CR right before the LF
  // is the line end, like the LF; every other CR counts towards the length and is dropped.
  const auto line = [&](std::size_t number, std::string& text) {
    std::string raw = number <= pieces.size() ? pieces[number - 1] : "";
    if (!raw.empty() && raw.back() == '\n') {
      raw.pop_back();
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    }
    if (raw.size() > kMaxDataLineLength) return false;
    text.clear();
    for (char c : raw) {
      if (c != '\r') text += c;
    }
    return true;
  };
  const auto tooLong = [](std::size_t number) {
    return "EDataFileError Linia " + std::to_string(number) + " din fisier este prea lunga!";
  };
  std::string text;
  if (!line(1, text)) return fail(tooLong(1));
  const std::optional<std::int32_t> newOrder = ModelStrToInt(text);
  if (!newOrder) return fail("EConvertError '" + Quoted(text) + "' is not a valid integer value");
  if (*newOrder < 1 || *newOrder > MaxOrder) {
    return fail("EDataFileError Ordinul determinantului din fisier trebuie sa fie intre 1 si " +
                std::to_string(MaxOrder) + "!");
  }
  TModelRead read{"ok", *newOrder, matrix};
  for (int row = 0; row < *newOrder; ++row) {
    if (!line(static_cast<std::size_t>(row) + 2, text)) return fail(tooLong(row + 2));
    // Spaces at the start go; a value runs to the next space, which goes with it; the row ends
    // where nothing is left. So "" and "1  " (two spaces) hold an empty value.
    int count = 0;
    std::size_t at = 0;  // where what remains of the line begins
    do {
      while (at < text.size() && text[at] == ' ') ++at;
      const std::size_t space = text.find(' ', at);
      const std::size_t end = space == std::string::npos ? text.size() : space;
      const std::string value = text.substr(at, end - at);
      at = space == std::string::npos ? text.size() : space + 1;
      const TModelFloat number = ModelStrToFloat(value, separator);
      if (!number.wellFormed) {
        return fail("EConvertError '" + Quoted(value) + "' is not a valid floating point value");
      }
      // Below the normal extended range the value is far below the smallest Double.
      const std::optional<double> stored =
          number.exact ? RoundToDouble(BitsOf(number.value))
                       : std::optional<double>(SignBit(number.value) ? -0.0 : 0.0);
      if (!stored) return fail("EOverflow Floating point overflow");
      if (count < *newOrder) At(read.matrix, row, count) = *stored;
      ++count;
    } while (at < text.size());
    if (count < *newOrder) {
      return fail("EDataFileError Linia " + std::to_string(row + 2) +
                  " din fisier are mai putin de " + std::to_string(*newOrder) + " elemente!");
    }
  }
  return read;
}

// What the real read did, in the same terms.
template <class Read>
TModelRead RealRead(int order, const TMatrix& matrix, Read read) {
  Order = order;
  Matrix = matrix;
  TModelRead result{"ok", 0, {}};
  try {
    read();
  } catch (const EDataFileError& e) {
    result.outcome = "EDataFileError " + e.Message();
  } catch (const EConvertError& e) {
    result.outcome = "EConvertError " + e.Message();
  } catch (const EOverflow& e) {
    result.outcome = "EOverflow " + e.Message();
  }
  // Anything else (an I/O error, a logic error) escapes and ends the run.
  result.order = Order;
  result.matrix = Matrix;
  return result;
}

// Order, every entry bit for bit and the message.
inline bool SameRead(const TModelRead& a, const TModelRead& b) {
  return a.outcome == b.outcome && a.order == b.order &&
         std::memcmp(a.matrix.data(), b.matrix.data(), sizeof(TMatrix)) == 0;
}
