// A file named on the command line as desktops name it: some file managers and `gio open`
// pass a file:// URL in place of the path.
#pragma once

#include <string>
#include <string_view>

struct TLocalPath {
  std::string path;     // the file's path, its bytes as the URL's escapes give them
  std::string problem;  // why the argument names no file here; empty when it does
};

// A plain path is itself ("a.txt", "/tmp/x", even "file:a.txt", which is no URL). A file URL,
// "file:" and an absolute path with or without "//" and a host, is the file on this computer
// when its host is empty, "localhost" or this computer's name: "file:///tmp/a%20b.txt" ->
// "/tmp/a b.txt". Another host, an escape that is not two hex digits, an escaped "/" or NUL,
// and a query or fragment are problems.
TLocalPath LocalPathOf(std::string_view argument);
