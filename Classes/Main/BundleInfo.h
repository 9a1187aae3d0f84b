#pragma once
// What the shell reads from the application bundle's property list,
// <bundle>/Info.plist.
#include <string>

// CFBundleIdentifier of <bundle>/Info.plist; empty when the file or the key
// is missing, and empty with an error logged when the file is damaged.
std::string ReadBundleIdentifier(const std::string& bundlePath);
