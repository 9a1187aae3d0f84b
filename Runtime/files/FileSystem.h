#pragma once
// The process-wide file system: decides which handler serves a path. Mounted
// handlers are asked newest first; every other path goes to the root (the
// local file system, or a chain {local, packed player data} once that archive
// is installed).

#include <cstdint>

#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/EngineString.h"
#include "Runtime/files/FileTypes.h"
#include "Runtime/files/LightweightReadWriteLock.h"

class FileSystemHandler;
class LocalFileSystemPosix;
class MemoryFileSystem;
class HandlerChain;

// Installs the packed player data archive: builds an archive handler with
// mountPoint as its prefix over archivePath and answers it, or null when the
// archive cannot be mounted. The archive code registers it; until then no
// archive can be installed and the data folder is read from disk.
typedef FileSystemHandler* (*PlayerDataArchiveFactory)(const char* mountPoint, const char* archivePath);
void SetPlayerDataArchiveFactory(PlayerDataArchiveFactory factory);

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Never null.
    FileSystemHandler* HandlerFor(const char* path);
    // The file system does not take ownership.
    bool Mount(FileSystemHandler* handler);
    bool Unmount(FileSystemHandler* handler);
    void MountPlayerDataArchive(const char* mountPoint, const char* archivePath);

    MemoryFileSystem* AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();

    EngineString ToAbsolute(const char* path);
    bool IsAbsolute(const char* path);
    bool Delete(const char* path, bool recursive);
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>& out, bool recursive, uint32_t filter);

    static EngineString SetCurrentDirectory(const char* path);
    static EngineString GetCurrentDirectory();
    static void ResetCurrentDirectory();

    LocalFileSystemPosix* LocalHandler() { return m_Local; }
    FileSystemHandler* Root() { return m_Root; }
    FileSystemHandler* PlayerDataArchive() { return m_PlayerDataArchive; }
    MemoryFileSystem* Memory() { return m_Memory; }
    EngineString LastErrorText();
    bool GetAvailableDiskSpace(const char* path, uint64_t* bytes);

private:
    FileSystemHandler* m_Root;
    LocalFileSystemPosix* m_Local;
    FileSystemHandler* m_PlayerDataArchive;
    HandlerChain* m_Chain;
    MemoryFileSystem* m_Memory;
    dynamic_array<FileSystemHandler*> m_Mounted;
    LightweightReadWriteLock m_Lock;
    Mutex m_MemoryUseMutex;
    int32_t m_MemoryUseCount;
};

void CreateFileSystem();
void DestroyFileSystem();
FileSystem* GetFileSystem();
