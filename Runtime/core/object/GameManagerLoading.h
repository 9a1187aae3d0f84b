#pragma once
// Start-up loading of the global managers from the global data file, where
// the manager of table index i is the object with local identifier i + 1.
// Both routines answer an error text, empty on success.
#include <cstdint>
#include <string>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

class Object;

// The asset list of a PreloadData object. The class that reads PreloadData
// installs it; without one the list is empty.
typedef void PreloadDataAssetsFunction(Object& preloadData, dynamic_array<InstanceID>& out);
void SetPreloadDataAssetsFunction(PreloadDataAssetsFunction* function);

std::string LoadGlobalManagersNoGraphics(const char* path);
std::string LoadGlobalManagersAndPreloadData(const char* managersPath, const char* assetsPath, uint32_t mask);
