#pragma once
// What the shell reads from the application bundle's property list,
// <bundle>/Info.plist.
#include <string>

#include "Classes/ApplicationInfo.h"

// The keys the shell reads; defaults where the file or a key is missing, and
// defaults with an error logged when the file is damaged.
ApplicationInfo ReadApplicationInfo(const std::string& bundlePath);
// CFBundleIdentifier of <bundle>/Info.plist; empty when the file or the key
// is missing, and empty with an error logged when the file is damaged.
std::string ReadBundleIdentifier(const std::string& bundlePath);
