/*
 * Joins, normalises and splits paths, keeping no state between calls. CleanPath gathers the parts
 * on a stack and joins them again. ParentPath relies on that clean form, while FolderOf and NameOf
 * cut any path at its last slash.
 */
#include "platform/path_text.h"

#include <cstddef>
#include <vector>

std::string ChildPath(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string CleanPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(begin, end - begin);
    if (part == "..") {
      // At the root there is nothing to take back, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    begin = end + 1;
  }
  std::string clean;
  for (const std::string& part : parts) clean += "/" + part;
  return clean.empty() ? "/" : clean;
}

std::string ParentPath(const std::string& path) {
  if (path.empty() || path == "/") return {};
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // A slash at 0 is the root itself and must stay, or "/a" would give an empty path.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
