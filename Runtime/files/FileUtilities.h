#pragma once
// Path-based file helpers: each makes its path absolute through the file
// system, binds an entry and calls one handler operation. On top of them: the
// copy that works across handlers, the move that falls back to copy-and-delete
// and rolls back when it fails halfway, and uniquely named cache folders.

#include <cstdint>
#include <set>
#include <string_view>

#include "Runtime/core/utility/EngineString.h"
#include "Runtime/files/FileTypes.h"

class FileEntry;

EngineString GetAbsolutePath(std::string_view path);
bool IsAbsoluteFilePath(std::string_view path);
bool PathExists(std::string_view path);
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// Prints the reason to the console when the folder cannot be made.
bool CreateDirectory(std::string_view path);
bool CreateDirectoryRecursive(std::string_view path);
bool CreateDirectoryIfMissing(std::string_view path);
bool CreateFileIfMissing(std::string_view path);
bool DeleteIfExists(std::string_view path, bool recursive);
bool DeletePath(std::string_view path);
uint64_t GetFileLength(std::string_view path);
bool SetFileFlags(std::string_view path, uint32_t mask, uint32_t value);
// The path is used as given, not made absolute.
bool IsFileLocked(std::string_view path);
// The path is used as given, not made absolute.
bool ReadFromFile(std::string_view path, void* buffer, uint64_t position, uint64_t size);
bool ReadTextFile(EngineString& out, std::string_view path);
bool WriteBytesToFile(const void* buffer, uint64_t size, std::string_view path);

enum FolderContentsNameMode : uint32_t
{
    // Paths relative to the current directory when they begin with it.
    kFolderContentsRelativeToCurrentDirectory = 0,
    // Paths with the given prefix removed when they begin with it.
    kFolderContentsWithoutPrefix = 1,
    kFolderContentsFullPaths = 2,
};
bool GetFolderContents(std::string_view path, uint32_t filter, std::set<EngineString>& out, uint32_t nameMode, std::string_view prefix);
bool GetFolderContents(std::string_view path, std::set<EngineString>& out, uint32_t nameMode, std::string_view prefix);

enum FileTransferOptions : uint32_t
{
    // Delete an existing destination first.
    kFileTransferReplace = 1,
    // Replace an existing destination, keeping it as "<destination>.bak" until the move succeeded.
    kFileTransferReplaceWithBackup = 2,
};

bool CopyFileOrDirectory(FileEntry& source, FileEntry& destination, uint32_t options);
bool MoveFileOrDirectory(FileEntry& source, FileEntry& destination, uint32_t options);
// base followed by 32 hex digits of a fresh identifier; empty after attempts failures.
EngineString CreateTemporaryCacheDirectory(std::string_view base, uint64_t attempts);

// Copies one file through two accessors in chunks of at most 64 KiB.
bool CopyFileByStream(FileEntry& source, FileEntry& destination);
