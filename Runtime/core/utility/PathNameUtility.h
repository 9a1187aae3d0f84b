#pragma once
// Path-name text helpers. Paths use "/" as their separator; these functions
// never touch the disk.

#include <cstddef>
#include <string>
#include <string_view>

// b when a is empty, a when b is empty, otherwise a and b joined by exactly one "/".
std::string AppendPathName(std::string_view a, std::string_view b);
// path + "." + extension; the path alone when the extension is empty.
std::string AppendPathNameExtension(std::string_view path, std::string_view extension);
// The text after the last "/"; the whole path when there is none.
std::string GetLastPathNameComponent(std::string_view path);
// The text after the last "." of the last component; empty when a "/" follows that ".".
std::string GetPathNameExtension(std::string_view path);
std::string DeletePathNameExtension(std::string_view path);
// Parent path: trailing separators are ignored; the last component and the
// separator run before it are dropped; "/" when the component hangs off the
// root; empty for a single component.
std::string DeleteLastPathNameComponent(std::string_view path, std::string_view separators = "/");

// The text after the first "/", empty when there is none.
std::string DeleteFirstPathNameComponent(std::string_view path);
// "/a" -> "a"; "//a", "/" and paths without a leading "/" are unchanged.
std::string StripLeadingSlash(std::string_view path);
void ConvertSeparatorsToForwardSlash(char* text);
void ConvertSeparatorsToForwardSlash(std::string& text);
// anchored: skips the prefix when text starts with it. Otherwise skips up to
// the end of its first occurrence. Slashes right after a skipped prefix are
// skipped too; text comes back unchanged when nothing matched.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored);
// Replaces the first length(oldRoot) characters of path by newRoot. The
// caller has checked that path starts with oldRoot.
std::string ReplacePathRoot(std::string_view path, std::string_view oldRoot, std::string_view newRoot);
