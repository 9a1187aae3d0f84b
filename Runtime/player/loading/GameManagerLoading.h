#pragma once
// Start-up loading of the global managers from the global data file, where
// the manager of table index i is the object with local identifier i + 1.
// Both routines answer an error text, empty on success.
#include <cstdint>
#include <string>

std::string LoadGlobalManagersNoGraphics(const char* path);
std::string LoadGlobalManagersAndPreloadData(const char* managersPath, const char* assetsPath, uint32_t mask);
