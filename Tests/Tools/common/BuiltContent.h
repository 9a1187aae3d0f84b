#pragma once
// Content folders built into a bundle by norva-content once per test process.
// The draw tests' cases each load the same few bundles, and one build takes
// seconds under the sanitizers: the cases share it instead of building it
// again. Every case still loads its own objects from the bundle's files.
#include <filesystem>
#include <string>
#include <vector>

// The bundle built from these content folders (in order), built on the first
// call for them. On a failed build: an empty path, and `failure` names the
// command (the next call tries again).
std::filesystem::path BuiltContentBundle(const std::vector<std::filesystem::path>& contentFolders, std::string& failure);
