/*
 * Routes paths that start with archive:/ to one ArchiveFileSystem holding the readers of the
 * loaded bundles. AddArchive creates that system on first use and mounts this handler;
 * RemoveArchive unmounts it once no reader is left, yet keeps the system. InitEntry hands entries
 * on to it, so the file operations of this class itself do no work. m_Lock orders adding and
 * removing, while g_InstanceMutex guards the creation and destruction of the single instance.
 */
#include "Runtime/files/AssetBundleFileSystem.h"

#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/files/ArchiveFileSystem.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/LocalFileSystem.h"
#include "Runtime/core/utility/PathNameUtility.h"

namespace
{
const char kBundlePrefix[] = "archive:/";
AssetBundleFileSystem* g_Instance = nullptr;
Mutex g_InstanceMutex;

InitCleanupRegistration s_AssetBundleFileSystemRegistration(nullptr, [](void*) { DestroyAssetBundleFileSystem(); });
}

AssetBundleFileSystem::AssetBundleFileSystem()
    : m_Prefix(kBundlePrefix)
    , m_Archives(nullptr)
    , m_Mounted(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // Unmounting comes first, so that the file system no longer holds this handler when its
    // archives are deleted. The null check covers a file system that no longer exists.
    if (m_Mounted && GetFileSystem() != nullptr)
        GetFileSystem()->Unmount(this);
    ArchiveFileSystem* archives = m_Archives.load();
    NORVA_DELETE(archives, kMemFile);
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    // Bundles are added and removed by the loading thread and the main thread.
    Mutex::AutoLock lock(m_Lock);
    if (m_Archives.load() == nullptr)
    {
        ArchiveFileSystem* archives = NORVA_NEW(ArchiveFileSystem, kMemFile)(m_Prefix.c_str());
        if (archives == nullptr)
            return false;
        m_Archives.store(archives);
    }
    const bool added = m_Archives.load()->AddReader(reader);
    if (!m_Mounted.load() && GetFileSystem() != nullptr)
    {
        GetFileSystem()->Mount(this);
        m_Mounted.store(true);
    }
    return added;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Archives.load() == nullptr)
        return;
    m_Archives.load()->RemoveReader(reader);
    UnmountIfUnused();
}

void AssetBundleFileSystem::UnmountIfUnused()
{
    // RemoveArchive already holds m_Lock here, so Mutex must let the same thread lock it twice.
    Mutex::AutoLock lock(m_Lock);
    ArchiveFileSystem* archives = m_Archives.load();
    if (m_Mounted.load() && archives != nullptr && !archives->HasReaders())
    {
        if (GetFileSystem() != nullptr)
            GetFileSystem()->Unmount(this);
        m_Mounted.store(false);
    }
}

bool AssetBundleFileSystem::OwnsPath(const char* path)
{
    return IsAbsolute(path);
}

bool AssetBundleFileSystem::IsAbsolute(const char* path)
{
    // The slash is part of the comparison: archive:/a matches, archive:a does not.
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

EngineString AssetBundleFileSystem::ToAbsolute(const char* path)
{
    if (IsAbsolute(path))
        return path;
    return MakeEngineString(AppendPathName(m_Prefix.c_str(), path != nullptr ? path : ""));
}

void AssetBundleFileSystem::InitEntry(FileEntry& entry)
{
    // Read without m_Lock, which works because the pointer is stored once, after construction, and
    // stays until the destructor. Before the first bundle, entries go to the local handler.
    if (ArchiveFileSystem* archives = m_Archives.load())
        archives->InitEntry(entry);
    else if (GetFileSystem() != nullptr)
        static_cast<FileSystemHandler*>(GetFileSystem()->LocalHandler())->InitEntry(entry);
}

bool AssetBundleFileSystem::Move(FileEntry& source, FileEntry&)
{
    source.lastError = kFileErrorNotSupported;
    return false;
}

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    Mutex::AutoLock lock(g_InstanceMutex);
    if (g_Instance == nullptr)
        g_Instance = NORVA_NEW(AssetBundleFileSystem, kMemFile)();
    return g_Instance;
}

void DestroyAssetBundleFileSystem()
{
    Mutex::AutoLock lock(g_InstanceMutex);
    NORVA_DELETE(g_Instance, kMemFile);
    g_Instance = nullptr;
}
