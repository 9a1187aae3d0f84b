#pragma once
// Path text helpers beside the ones of Runtime/core/utility/PathNameUtility.h.
// Paths use "/"; nothing here touches the disk.
#include <cstddef>
#include <string>
#include <string_view>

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
