// Paths as text: what a POSIX path names, worked out from its bytes alone, without asking the
// file system. "/" separates the parts; a name is any bytes but "/" and NUL.
#pragma once

#include <string>

// The path of name inside folder: "/" and "a" -> "/a", "/home/x" and "a" -> "/home/x/a".
std::string ChildPath(const std::string& folder, const std::string& name);
// A path without empty and "." parts, ".." taken back, no trailing separator but for the
// root: "/a//b/./c/../" -> "/a/b". Empty for a path that does not start at the root.
std::string CleanPath(const std::string& path);
// The folder above a clean path, or empty above the root: "/a/b" -> "/a", "/a" -> "/",
// "/" -> "".
std::string ParentPath(const std::string& path);
// The folder part of a path as given, to open the folder that holds its last name:
// "a/b/c" -> "a/b", "/c" -> "/", "c" -> ".".
std::string FolderOf(const std::string& path);
// The name part of a path: "a/b/c" -> "c", "c" -> "c", "a/" -> "".
std::string NameOf(const std::string& path);
