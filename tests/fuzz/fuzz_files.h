// What the fuzz targets that read and write files on disk share: a folder of the run's own and
// whole files put and got.
#pragma once

#include <errno.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

// Ends the run with what went wrong; libFuzzer, or the replay, reports it with the input.
inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::abort();
  }
}

// A folder of this run's own, named after prefix, removed when the run ends; in memory where
// the system has such a folder, as each save waits for the disk.
inline const std::string& ScratchFolder(const char* prefix) {
  // Never destroyed: the removal at exit still needs it.
  static const std::string& folder = *[prefix] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp                                 ? tmp
                             : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                         : "/tmp";
    auto* pattern = new std::string(base + "/" + prefix + "-XXXXXX");
    Check(::mkdtemp(pattern->data()) != nullptr, "no folder for the files");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(nullptr), ignored);
    });
    return pattern;
  }();
  return folder;
}

inline void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  Check(out.good(), "cannot write a file");
}

inline std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
