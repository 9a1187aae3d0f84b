#pragma once
// Folders the engine writes to: the persistent data folder (the application's
// documents folder) and the temporary cache folder (its caches folder), both
// created when missing.

#include "Runtime/core/utility/EngineString.h"

// Empty when the folder is unknown or cannot be created.
EngineString GetPersistentDataPath();
EngineString GetTemporaryCachePath();
// Name of the default downloaded-bundle cache.
const char* GetDefaultCacheName();
