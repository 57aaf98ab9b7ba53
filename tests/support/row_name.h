// Names the rows of a parameterised table so that --gtest_filter can pick one: the words of
// the row's description run together, each starting with a capital ("a lone CR joins" becomes
// "ALoneCRJoins"), as gtest allows only letters, digits and underscores in a name.
#pragma once

#include <string>

inline std::string RowName(const std::string& words) {
  std::string name;
  bool wordStart = true;
  for (const char c : words) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      wordStart = true;
      continue;
    }
    name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    wordStart = false;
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
