/*
 * Picks the handler for a path and owns the built-in ones: the local file system, the memory file
 * system and, once installed, the player data archive. FileEntry calls HandlerFor whenever a path
 * is set, so mounting affects entries bound afterwards and not those already bound. m_Lock guards
 * the list of mounted handlers, and m_MemoryUseMutex guards the use count that decides when the
 * memory file system is mounted. CreateFileSystem must run before GetFileSystem gives anything but
 * null.
 */
#include "Runtime/files/FileSystem.h"

#include <cstring>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileSystemHandler.h"
#include "Runtime/files/HandlerChain.h"
#include "Runtime/files/LocalFileSystem.h"
#include "Runtime/files/MemoryFileSystem.h"

namespace
{
FileSystem* g_FileSystem = nullptr;
PlayerDataArchiveFactory g_PlayerDataArchiveFactory = nullptr;
// Written at start-up and shutdown only.
char g_CurrentDirectory[kFilePathBufferSize] = {0};

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }
}

void SetPlayerDataArchiveFactory(PlayerDataArchiveFactory factory)
{
    // Has to be set before MountPlayerDataArchive runs, which otherwise reports a failed install.
    g_PlayerDataArchiveFactory = factory;
}

FileSystem::FileSystem()
    : m_Root(nullptr)
    , m_Local(nullptr)
    , m_PlayerDataArchive(nullptr)
    , m_Chain(nullptr)
    , m_Memory(nullptr)
    , m_Mounted(kMemFile)
    , m_MemoryUseCount(0)
{
    m_Local = NORVA_NEW(LocalFileSystemiPhone, kMemFile)();
    m_Root = m_Local;
    // Created here but not mounted: its paths are routed to it only between
    // AcquireMemoryFileSystem and the matching release.
    m_Memory = NORVA_NEW(MemoryFileSystem, kMemFile)("mem:/");
}

FileSystem::~FileSystem()
{
    // m_Root is not deleted because it is only a second pointer to m_Local or m_Chain.
    NORVA_DELETE(m_Memory, kMemFile);
    NORVA_DELETE(m_PlayerDataArchive, kMemFile);
    NORVA_DELETE(m_Chain, kMemFile);
    NORVA_DELETE(m_Local, kMemFile);
}

FileSystemHandler* FileSystem::HandlerFor(const char* path)
{
    path = OrEmpty(path);
    ReadLockScope lock(m_Lock);
    // The index is tested and then lowered, so an unsigned counter can run down to 0: with two
    // handlers it visits 1, then 0. The newest mount thus wins when several own the path.
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->OwnsPath(path))
            return m_Mounted[i];
    return m_Root;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    WriteLockScope lock(m_Lock);
    // A handler is listed at most once, so a single Unmount is enough to remove it.
    for (FileSystemHandler* mounted : m_Mounted)
        if (mounted == handler)
            return false;
    return m_Mounted.push_back(handler);
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    WriteLockScope lock(m_Lock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
        {
            // Entries bound earlier still point to the handler and call it when released, so its
            // owner must keep it alive until they are gone.
            m_Mounted.erase(m_Mounted.begin() + i);
            return true;
        }
    }
    return false;
}

void FileSystem::MountPlayerDataArchive(const char* mountPoint, const char* archivePath)
{
    // The archive file is itself looked up through the current handlers, before the root changes.
    // A missing archive is skipped without a message.
    FileEntry archive(OrEmpty(archivePath));
    if (archive.handler == nullptr || !archive.Exists())
        return;
    if (m_PlayerDataArchive != nullptr)
    {
        PrintConsole("Player data archive is already mounted!\n");
        return;
    }
    FileSystemHandler* handler = g_PlayerDataArchiveFactory != nullptr ? g_PlayerDataArchiveFactory(OrEmpty(mountPoint), archivePath) : nullptr;
    if (handler == nullptr)
    {
        PrintConsole("Failed to install Player data archive: %s!\n", archivePath);
        return;
    }
    HandlerChain* chain = NORVA_NEW(HandlerChain, kMemFile)();
    if (chain == nullptr)
    {
        // The factory's handler has no other holder yet, so it is deleted here when the chain
        // cannot be made.
        NORVA_DELETE(handler, kMemFile);
        return;
    }
    // Added last, so the archive is asked first.
    chain->Add(m_Local);
    chain->Add(handler);
    m_PlayerDataArchive = handler;
    m_Chain = chain;
    // Switched only after every step has succeeded, so a failed install leaves the local file
    // system as the root.
    m_Root = chain;
}

MemoryFileSystem* FileSystem::AcquireMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryUseMutex);
    // Only the step from 0 to 1 mounts. The mutex is held across Mount so that a second caller
    // cannot return before the handler is listed. Mount takes m_Lock inside it, so code holding
    // m_Lock must not call this.
    if (m_MemoryUseCount++ <= 0)
        Mount(m_Memory);
    return m_Memory;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryUseMutex);
    // Two acquires bring the count to 2; the first release lowers it to 1 and changes nothing, the
    // second unmounts. Each acquire needs exactly one release.
    if (m_MemoryUseCount-- == 1)
        Unmount(m_Memory);
}

EngineString FileSystem::ToAbsolute(const char* path)
{
    path = OrEmpty(path);
    {
        // The inner block ends the read lock before the local handler is called. A path that a
        // mounted handler already calls absolute is returned unchanged.
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
            if (m_Mounted[i]->IsAbsolute(path))
                return EngineString(path);
    }
    return m_Local->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    path = OrEmpty(path);
    {
        ReadLockScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
            if (m_Mounted[i]->IsAbsolute(path))
                return true;
    }
    return m_Local->IsAbsolute(path);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileEntry entry(OrEmpty(path));
    return entry.handler != nullptr && entry.handler->Delete(entry, recursive);
}

bool FileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>& out, bool recursive, uint32_t filter)
{
    path = OrEmpty(path);
    FileSystemHandler* handler = HandlerFor(path);
    // Filled by hand instead of through SetPath, so the path keeps its backslashes.
    FileEntry entry;
    size_t length = std::strlen(path);
    if (length > kMaxFilePathLength)
        length = kMaxFilePathLength;
    std::memcpy(entry.path, path, length);
    entry.path[length] = 0;
    handler->InitEntry(entry);
    // A default entry has no handler, so this shows whether InitEntry bound one. The listing goes
    // to the handler it bound, which need not be the one asked.
    if (entry.handler == nullptr)
        return false;
    uint32_t context = 0;
    return entry.handler->Enumerate(entry, out, recursive, &context, filter);
}

EngineString FileSystem::SetCurrentDirectory(const char* path)
{
    // Copied before the buffer is overwritten, so the caller can pass it back later to restore the
    // old directory.
    EngineString previous(g_CurrentDirectory);
    path = OrEmpty(path);
    size_t length = std::strlen(path);
    if (length > kMaxFilePathLength)
        length = kMaxFilePathLength;
    std::memcpy(g_CurrentDirectory, path, length);
    g_CurrentDirectory[length] = 0;
    return previous;
}

EngineString FileSystem::GetCurrentDirectory()
{
    return EngineString(g_CurrentDirectory);
}

void FileSystem::ResetCurrentDirectory()
{
    g_CurrentDirectory[0] = 0;
}

EngineString FileSystem::LastErrorText()
{
    return m_Local->LastErrorText();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t* bytes)
{
    return m_Local->GetAvailableDiskSpace(OrEmpty(path), bytes);
}

void CreateFileSystem()
{
    if (g_FileSystem != nullptr)
        return;
    // The global is set only after the constructor returns, so GetFileSystem answers null while it
    // runs.
    g_FileSystem = NORVA_NEW(FileSystem, kMemFile)();
}

void DestroyFileSystem()
{
    FileSystem* fileSystem = g_FileSystem;
    // Cleared before the delete, so code that asks for the file system during its destruction gets
    // null.
    g_FileSystem = nullptr;
    NORVA_DELETE(fileSystem, kMemFile);
}

FileSystem* GetFileSystem()
{
    return g_FileSystem;
}
