// Names the rows of a parameterised table so that --gtest_filter can pick one. gtest allows
// only letters, digits and underscores in a name, so the row's description is run together,
// each word starting with a capital, and the signs of arithmetic are spelled out:
// "a lone CR joins" is ALoneCRJoins, "1 + 2^-64: a tie" is 1Plus2ToMinus64ATie, "-0 * 1.5" is
// Minus0Times1Point5. A hyphen inside a word ("byte-order", "Ctrl-Z") only starts a new word.
#pragma once

#include <string>

inline std::string RowName(const std::string& words) {
  std::string name;
  bool wordStart = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const char c = words[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (letter || digit) {
      name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      wordStart = false;
      continue;
    }
    const char before = i > 0 ? words[i - 1] : ' ';
    const char after = i + 1 < words.size() ? words[i + 1] : ' ';
    const bool afterDigit = before >= '0' && before <= '9';
    const bool beforeDigit = after >= '0' && after <= '9';
    const bool inWord = (before >= 'a' && before <= 'z') || (before >= 'A' && before <= 'Z');
    if (c == '+') {
      name += "Plus";
    } else if (c == '-' && !inWord) {
      name += "Minus";
    } else if (c == '*') {
      name += "Times";
    } else if (c == '/') {
      name += "Over";
    } else if (c == '^') {
      name += "To";
    } else if (c == '.' && afterDigit && beforeDigit) {
      name += "Point";
    }
    wordStart = true;
  }
  return name;
}

// The parameter's own name, for INSTANTIATE_TEST_SUITE_P; the row type has a `name`.
struct RowNamed {
  template <class Info>
  std::string operator()(const Info& info) const {
    return RowName(info.param.name);
  }
};
