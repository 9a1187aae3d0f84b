#pragma once
// Path-name text helpers. Paths use "/" as their separator; these functions
// never touch the disk.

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
