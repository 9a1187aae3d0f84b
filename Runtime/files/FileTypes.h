#pragma once
// Values shared by every file handler: error codes, open modes, seek origins,
// enumeration items and filter bits.

#include <cstddef>
#include <cstdint>

#include "Runtime/files/FileTimestamp.h"

// Paths are kept in fixed buffers of this size (at most one less characters).
constexpr size_t kFilePathBufferSize = 1040;
constexpr size_t kMaxFilePathLength = kFilePathBufferSize - 1;

enum FileError : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    // Source and destination are served by different handlers or devices.
    kFileErrorOtherHandler = 10,
    kFileErrorFailed = 14,
    kFileErrorNotSupported = 15,
};

enum FileOpenMode : int32_t
{
    kFileOpenRead = 0,
    // Creates or truncates.
    kFileOpenWrite = 1,
    // An existing file, created when missing.
    kFileOpenReadWrite = 2,
    // Created when missing, writing at the end.
    kFileOpenAppend = 3,
};

enum FileSeekOrigin : int32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3,
};

// File flag bits changed through SetFlags.
enum FileFlags : uint32_t
{
    // Still being written, or a backup.
    kFileFlagTemporary = 1,
    kFileFlagAlwaysSetWithOthers = 2,
    kFileFlag4 = 4,
    kFileFlagDontBackup = 8,
};

enum EnumerationFilter : uint32_t
{
    kEnumerateDropHiddenFiles = 0x2,
    kEnumerateDropHiddenDirectories = 0x4,
    kEnumerateDropVisibleFiles = 0x8,
    kEnumerateDropVisibleDirectories = 0x10,
    // Names beginning with ".", "cvs" in any case, names ending in "~".
    kEnumerateDropSpecialNames = 0x20,
    // Non-directories ending in ".tmp" in any case.
    kEnumerateDropTempFiles = 0x40,
};

enum FileLockOperation : uint32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

struct FileEntryInfo
{
    char path[kFilePathBufferSize];
    FileTimestamp modified;
    uint8_t isDirectory;
    uint8_t isSymLink;
    uint8_t isHidden;
};

// True when the filter drops the item. name is the item's last path component.
bool IsFilteredOut(const FileEntryInfo& item, const char* name, uint32_t filter);
