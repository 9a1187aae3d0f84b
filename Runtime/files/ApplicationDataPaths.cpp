/*
 * Hands out the documents and caches folders as paths, checking on each call that they exist.
 */
#include "Runtime/files/ApplicationDataPaths.h"

#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/FileUtilities.h"

namespace
{
EngineString ExistingFolder(const char* base)
{
    if (base == nullptr || base[0] == 0)
        return EngineString();
    if (DirectoryExists(base))
        return EngineString(base);
    // Creation is tried at every request, so a folder deleted meanwhile comes back.
    return CreateDirectoryRecursive(base) ? EngineString(base) : EngineString();
}
}

EngineString GetPersistentDataPath()
{
    return ExistingFolder(DocumentsPath());
}

EngineString GetTemporaryCachePath()
{
    return ExistingFolder(CachesPath());
}

const char* GetDefaultCacheName()
{
    return "Shared";
}
