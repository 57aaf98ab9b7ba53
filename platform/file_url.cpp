/*
 * Turns a command-line argument into either a local path or a problem text. LocalPathOf passes
 * through what is not a file URL, then checks the host, then decodes the rest byte by byte. Its
 * helpers compare ASCII letters without regard to the locale. Each failure returns early with
 * problem set and path empty.
 */
#include "platform/file_url.h"

#include <unistd.h>

#include <array>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Host names are ASCII and compare without case; a name too long for the buffer is no match.
bool IsThisComputer(std::string_view host) {
  if (host.empty() || SameLetters(host, "localhost")) return true;
  std::array<char, 256> name{};
  // One byte is held back, so the zeroed array still ends the name if gethostname cuts it short
  // without a terminator.
  if (::gethostname(name.data(), name.size() - 1) != 0) return false;
  return SameLetters(host, std::string_view(name.data()));
}

}  // namespace

TLocalPath LocalPathOf(std::string_view argument) {
  TLocalPath local;
  if (argument.size() < 6 || !SameLetters(argument.substr(0, 5), "file:") || argument[5] != '/') {
    local.path = argument;
    return local;
  }
  std::string_view rest = argument.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (slash == std::string_view::npos) {
      local.problem = "adresa nu numeste un fisier: " + std::string(argument);
      return local;
    }
    if (!IsThisComputer(host)) {
      local.problem = "fisierul nu este pe acest calculator: " + std::string(argument);
      return local;
    }
    // The slash stays, so the decoded path is absolute.
    rest.remove_prefix(slash);
  }
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    // Unsigned keeps bytes above 127 positive, apart from the -1 that marks an error.
    int byte = static_cast<unsigned char>(c);
    if (c == '?' || c == '#') {
      byte = -1;
    } else if (c == '%') {
      const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
      // A valid high digit proves that i + 2 is in range: "%20" gives 2 * 16 + 0 = 32, a trailing
      // "%2" gives -1.
      const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
      byte = low >= 0 ? high * 16 + low : -1;
      i += 2;
      // A name holds neither; an escaped "/" would join two names into one path.
      if (byte == '/' || byte == 0) byte = -1;
    }
    if (byte < 0) {
      local.problem = "adresa de fisier nu este valida: " + std::string(argument);
      local.path.clear();
      return local;
    }
    local.path += static_cast<char>(byte);
  }
  return local;
}
