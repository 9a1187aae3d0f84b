/*
 * Carries out file operations on paths and entries through the handler bound to each FileEntry.
 * The path helpers bind a short-lived entry and ask it one or two questions, while the transfer
 * functions take entries from the caller and leave the reason for most failures in lastError. A
 * move first tries the handler's own Move, then MoveByCopy, which copies through
 * CopyFileOrDirectory and deletes the source only after the copy is complete. Copying descends one
 * folder level per call and ends, for each file, in the handler's Copy or in CopyFileByStream.
 */
#include "Runtime/files/FileUtilities.h"

#include <sys/random.h>

#include <cstring>
#include <string>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileSystemHandler.h"
#include "Runtime/files/LocalFileSystem.h"
#include "Runtime/core/utility/PathNameUtility.h"

namespace
{
constexpr uint64_t kCopyChunkSize = 65536;
constexpr uint64_t kMaxTextFileSize = 2147483631;

std::string Text(std::string_view text) { return std::string(text); }

// The view need not end in a zero, so it is copied into a string before c_str() is handed on.
// Without a file system the path comes back as given.
EngineString Absolute(std::string_view path)
{
    FileSystem* fileSystem = GetFileSystem();
    const std::string text(path);
    return fileSystem != nullptr ? fileSystem->ToAbsolute(text.c_str()) : EngineString(text);
}

// An entry for the absolute form of path.
struct AbsoluteEntry
{
    explicit AbsoluteEntry(std::string_view path) : entry(Absolute(path).c_str()) {}
    FileEntry entry;
};

void LogFileError(const std::string& message, int mode)
{
    LogString(message.c_str(), 0, "", 0, mode, 0, 0);
}

// Two entries without handlers also compare equal, so callers still check for null before calling
// through the handler.
bool SameHandlers(const FileEntry& a, const FileEntry& b)
{
    return a.handler == b.handler && a.accessorHandler == b.accessorHandler;
}

bool DeleteEntry(FileEntry& entry, bool recursive)
{
    return entry.handler != nullptr && entry.handler->Delete(entry, recursive);
}

bool IsDirectoryEntry(FileEntry& entry)
{
    return entry.handler != nullptr && entry.handler->IsDirectory(entry);
}

// Fills 16 bytes from the system's random source and writes them as 32 lowercase hex digits
// without dashes.
std::string RandomIdentifierText()
{
    unsigned char bytes[16] = {0};
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so the loop continues behind those already
    // filled.
    while (filled < sizeof(bytes))
    {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got <= 0)
            break;
        filled += size_t(got);
    }
    // A version-4 identifier, as the platform generator makes.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (int word = 0; word < 4; ++word)
    {
        // The bytes are joined lowest first and the digits taken from the low end, so each byte
        // appears with its digits swapped: 0x3A as first byte gives "a3". The version digit 4 from
        // byte 6 therefore lands at index 13 of the text.
        uint32_t value = uint32_t(bytes[word * 4]) | (uint32_t(bytes[word * 4 + 1]) << 8) | (uint32_t(bytes[word * 4 + 2]) << 16) | (uint32_t(bytes[word * 4 + 3]) << 24);
        for (int nibble = 0; nibble < 8; ++nibble)
        {
            text.push_back(kDigits[value & 0xF]);
            value >>= 4;
        }
    }
    return text;
}

bool MoveByCopy(FileEntry& source, FileEntry& destination, uint32_t options);
}

EngineString GetAbsolutePath(std::string_view path)
{
    return Absolute(path);
}

bool IsAbsoluteFilePath(std::string_view path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->IsAbsolute(Text(path).c_str());
}

// An empty path is refused before it is made absolute, since its absolute form could name an
// existing folder.
bool PathExists(std::string_view path)
{
    if (path.empty())
        return false;
    AbsoluteEntry e(path);
    return e.entry.Exists();
}

// True only for something that exists and is not a directory; CreateDirectoryRecursive relies on
// this to detect a file standing where a folder is wanted.
bool FileExists(std::string_view path)
{
    AbsoluteEntry e(path);
    return e.entry.Exists() && !e.entry.IsDirectory();
}

bool DirectoryExists(std::string_view path)
{
    AbsoluteEntry e(path);
    return e.entry.IsExistingDirectory();
}

// An existing directory counts as success. An existing file gives false without a console line,
// because nothing was attempted.
bool CreateDirectory(std::string_view path)
{
    AbsoluteEntry e(path);
    if (e.entry.Exists())
        return e.entry.IsDirectory();
    if (e.entry.CreateDirectory())
        return true;
    FileSystem* fileSystem = GetFileSystem();
    const EngineString reason = fileSystem != nullptr ? fileSystem->LastErrorText() : EngineString();
    PrintConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", e.entry.Path(), reason.c_str(), FileSystem::GetCurrentDirectory().c_str());
    return false;
}

// Walks up until an existing parent is found, then creates folders on the way back. For "a/b/c"
// with only "a" present, the inner call makes "a/b" and the outer one then makes "a/b/c".
bool CreateDirectoryRecursive(std::string_view path)
{
    if (path.empty())
        return CreateDirectory(path);
    if (DirectoryExists(path))
        return true;
    const std::string parent = DeleteLastPathNameComponent(path);
    if (DirectoryExists(parent))
    {
        if (FileExists(path))
            return false;
        return CreateDirectory(path);
    }
    // Nothing above to make: the path itself is made or fails here.
    if (parent.empty())
        return !FileExists(path) && CreateDirectory(path);
    // A parent equal to the path (only separators) would recurse forever.
    if (parent == path)
        return false;
    if (!CreateDirectoryRecursive(parent) || FileExists(path))
        return false;
    // Made once: where the parent then still reads as missing (no file
    // system), asking again would never end.
    return CreateDirectory(path);
}

// Same result as CreateDirectory, but a failure prints nothing.
bool CreateDirectoryIfMissing(std::string_view path)
{
    AbsoluteEntry e(path);
    if (e.entry.Exists())
        return e.entry.IsDirectory();
    return e.entry.CreateDirectory();
}

// An existing file is left untouched and reported as success; an existing directory gives false.
bool CreateFileIfMissing(std::string_view path)
{
    AbsoluteEntry e(path);
    if (e.entry.Exists())
        return !e.entry.IsDirectory();
    return e.entry.CreateFile();
}

// False means either that nothing was there or that the delete failed; the two cases are not told
// apart.
bool DeleteIfExists(std::string_view path, bool recursive)
{
    AbsoluteEntry e(path);
    if (!e.entry.Exists())
        return false;
    return e.entry.Delete(recursive);
}

// Goes through the file system without an existence check and always deletes recursively, so a
// folder goes together with its contents.
bool DeletePath(std::string_view path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->Delete(Absolute(path).c_str(), true);
}

uint64_t GetFileLength(std::string_view path)
{
    AbsoluteEntry e(path);
    return e.entry.Size();
}

bool SetFileFlags(std::string_view path, uint32_t mask, uint32_t value)
{
    AbsoluteEntry e(path);
    return e.entry.SetFlags(mask, value);
}

bool IsFileLocked(std::string_view path)
{
    FileEntry entry(Text(path).c_str());
    return entry.IsLocked();
}

bool ReadFromFile(std::string_view path, void* buffer, uint64_t position, uint64_t size)
{
    FileAccessor accessor;
    if (!accessor.Open(Text(path).c_str(), kFileOpenRead))
        return false;
    uint64_t bytesRead = 0;
    const bool ok = accessor.ReadAt(position, size, buffer, &bytesRead);
    accessor.Close();
    return ok;
}

// When the file is too large or cannot be opened, out keeps its old content; when the read fails
// or comes up short, out is emptied.
bool ReadTextFile(EngineString& out, std::string_view path)
{
    AbsoluteEntry e(path);
    const uint64_t size = e.entry.Size();
    FileAccessor accessor;
    const bool opened = accessor.Open(e.entry, kFileOpenRead);
    // The size limit is checked before resize, so an oversized file never causes the allocation.
    if (size > kMaxTextFileSize || !opened)
        return false;
    out.resize(size_t(size));
    uint64_t bytesRead = 0;
    bool ok = true;
    // An empty file skips the read and succeeds with an empty string.
    if (size != 0)
        ok = accessor.Read(size, out.data(), &bytesRead);
    accessor.Close();
    if (!ok || bytesRead < size)
    {
        out.clear();
        return false;
    }
    return true;
}

// The write mode creates the file or truncates an existing one, so old content is gone even when
// the write then fails.
bool WriteBytesToFile(const void* buffer, uint64_t size, std::string_view path)
{
    AbsoluteEntry e(path);
    FileAccessor accessor;
    if (!accessor.Open(e.entry, kFileOpenWrite))
        return false;
    uint64_t bytesWritten = 0;
    const bool ok = accessor.Write(size, buffer, &bytesWritten);
    accessor.Close();
    return ok;
}

// Adds to out without clearing it, and the set merges equal names. Only direct children are
// listed. Without a file system the result is still true and out stays as it was.
bool GetFolderContents(std::string_view path, uint32_t filter, std::set<EngineString>& out, uint32_t nameMode, std::string_view prefix)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return true;
    dynamic_array<FileEntryInfo> items(kMemFile);
    fileSystem->Enumerate(Absolute(path).c_str(), items, false, filter);
    std::string removed;
    if (nameMode == kFolderContentsRelativeToCurrentDirectory)
        removed = FileSystem::GetCurrentDirectory().c_str();
    else if (nameMode == kFolderContentsWithoutPrefix)
        removed = Text(prefix);
    for (const FileEntryInfo& item : items)
    {
        const char* name = item.path;
        // With the prefix "/data", the item "/data/a.txt" becomes "a.txt". The check for an empty
        // prefix matters: it would match everything, and the loop below would then strip the
        // leading slash of absolute paths.
        if (nameMode != kFolderContentsFullPaths && !removed.empty() && std::strncmp(name, removed.c_str(), removed.size()) == 0)
        {
            name += removed.size();
            while (*name == '/')
                ++name;
        }
        out.insert(EngineString(name));
    }
    return true;
}

bool GetFolderContents(std::string_view path, std::set<EngineString>& out, uint32_t nameMode, std::string_view prefix)
{
    return GetFolderContents(path, 0, out, nameMode, prefix);
}

// Used when the two entries have different handlers, so that neither handler's Copy could serve
// both ends.
bool CopyFileByStream(FileEntry& source, FileEntry& destination)
{
    FileAccessor from;
    FileAccessor to;
    if (!from.Open(source, kFileOpenRead) || !to.Open(destination, kFileOpenWrite))
        return false;
    const uint64_t size = source.Size();
    // Opening for writing has already created or truncated the destination, so an empty source
    // needs no further work.
    if (size == 0)
        return true;
    // The buffer is never larger than the file: 100 bytes need a 100-byte buffer, while 150000
    // bytes go through in pieces of 65536, 65536 and 18928.
    const uint64_t chunk = size < kCopyChunkSize ? size : kCopyChunkSize;
    void* buffer = NORVA_MALLOC_NULL(kMemTempAlloc, size_t(chunk));
    if (buffer == nullptr)
        return false;
    uint64_t written = 0;
    bool ok = true;
    while (ok && written < size)
    {
        uint64_t bytesRead = 0;
        const uint64_t wanted = size - written < chunk ? size - written : chunk;
        // A read of zero bytes before the expected size is reached counts as failure; otherwise a
        // source that shrank meanwhile would keep the loop running forever.
        if (!from.Read(wanted, buffer, &bytesRead) || bytesRead == 0)
        {
            ok = false;
            break;
        }
        uint64_t bytesWritten = 0;
        if (!to.Write(bytesRead, buffer, &bytesWritten) || bytesWritten != bytesRead)
            ok = false;
        written += bytesWritten;
    }
    NORVA_FREE(kMemTempAlloc, buffer);
    // The close is part of the result, so a failure reported only then still fails the copy.
    if (!to.Close())
        ok = false;
    return ok;
}

// Copies a file or a whole tree. It stops at the first child that fails and leaves what was
// already copied; MoveByCopy removes such leftovers itself.
bool CopyFileOrDirectory(FileEntry& source, FileEntry& destination, uint32_t options)
{
    if (source.handler == nullptr || destination.handler == nullptr)
        return false;
    // The result is not checked, so a destination that does not exist yet does not stop the copy.
    if (options & kFileTransferReplace)
        destination.handler->Delete(destination, true);

    if (source.handler->IsDirectory(source))
    {
        dynamic_array<FileEntryInfo> children(kMemFile);
        // Not recursive, because each child folder is enumerated by its own nested call.
        source.handler->Enumerate(source, children, false, nullptr, 0);
        destination.handler->CreateDirectory(destination);
        for (const FileEntryInfo& item : children)
        {
            FileEntry child(item.path);
            FileEntry target(AppendPathName(destination.Path(), child.Name()).c_str());
            // Children always replace what is in their place, whatever options the caller gave.
            // This lets the rollback in MoveByCopy refill a half-deleted source with options 0.
            if (!CopyFileOrDirectory(child, target, kFileTransferReplace))
                return false;
        }
        return true;
    }

    if (SameHandlers(source, destination))
        return source.handler->Copy(source, destination);
    return CopyFileByStream(source, destination);
}

namespace
{
void LogCleanupFailure(const FileEntry& source, const FileEntry& destination)
{
    LogFileError(Format("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.", source.Path(), destination.Path()), kLogModeError);
}

void LogRollbackFailure(const FileEntry& source, const FileEntry& destination, const char* backup)
{
    LogFileError(Format("Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'", source.Path(), destination.Path(), backup), kLogModeFatalError);
}

// Copies first and deletes the source afterwards, so a complete copy exists before anything is
// removed from the source. False means that the source could not be moved as a whole.
bool MoveByCopy(FileEntry& source, FileEntry& destination, uint32_t options)
{
    if (!CopyFileOrDirectory(source, destination, options))
    {
        if (!DeleteEntry(destination, true))
            LogCleanupFailure(source, destination);
        return false;
    }

    if (!IsDirectoryEntry(source))
    {
        // A file that cannot be deleted is still in place, so the copy is removed again and the
        // source remains the valid one.
        if (DeleteEntry(source, false))
            return true;
        if (!DeleteEntry(destination, false))
            LogCleanupFailure(source, destination);
        return false;
    }

    // A directory is renamed aside first so that a half-finished delete
    // never leaves a mix of old and new files under the source name.
    FileEntry side(AppendPathNameExtension(source.Path(), "tmp").c_str());
    FileEntry* toDelete = &side;
    // The path with the extension may be served by another handler than the source, and then a
    // rename is impossible and the source is deleted in place.
    if (!SameHandlers(side, source))
    {
        source.lastError = kFileErrorOtherHandler;
        toDelete = &source;
    }
    else if (!source.handler->Move(source, side))
    {
        // Only a rename that the handler cannot do at all leads to deleting in place. Other
        // errors, such as denied access, undo the copy and end the move.
        if (source.lastError != kFileErrorOtherHandler && source.lastError != kFileErrorNotSupported)
        {
            if (!DeleteEntry(destination, true))
                LogCleanupFailure(source, destination);
            return false;
        }
        toDelete = &source;
    }

    if (DeleteEntry(*toDelete, true))
        return true;

    // The delete may have failed on the side entry, but callers read the reason from the source.
    source.lastError = toDelete->lastError;
    // The tree may be partly deleted by now, so it is copied back from the complete copy. If that
    // fails too, the message names the destination as the place where the data still is.
    if (!CopyFileOrDirectory(destination, source, 0))
        LogRollbackFailure(source, destination, destination.Path());
    return false;
}
}

// Only the errors for an unsupported operation or another handler lead on to copying; any other
// failure of the handler's Move is final.
bool MoveFileOrDirectory(FileEntry& source, FileEntry& destination, uint32_t options)
{
    if (SameHandlers(source, destination))
    {
        if (source.handler != nullptr && source.handler->Move(source, destination))
            return true;
        if (source.handler == nullptr)
            return false;
        if (source.lastError != kFileErrorNotSupported && source.lastError != kFileErrorOtherHandler)
            return false;
    }
    else
    {
        source.lastError = kFileErrorOtherHandler;
    }

    FileEntry backup;
    bool backedUp = false;
    // Both low bits are compared, so options 3 takes no backup and behaves as a plain replace.
    // With 2, the existing destination is moved aside here and CopyFileOrDirectory has nothing to
    // delete.
    if ((options & 3) == kFileTransferReplaceWithBackup && destination.handler != nullptr && destination.Exists())
    {
        backup.SetPath(AppendPathNameExtension(destination.Path(), "bak").c_str());
        if (!SameHandlers(backup, destination))
        {
            destination.lastError = kFileErrorOtherHandler;
            return false;
        }
        if (!destination.handler->Move(destination, backup))
            return false;
        // Sets bits 1 and 2, clears bit 8 and keeps the others: old flags 12 become 3 | (12 & ~11)
        // = 7.
        backup.SetFlags(kFileFlagTemporary | kFileFlagAlwaysSetWithOthers | kFileFlagDontBackup, kFileFlagTemporary | kFileFlagAlwaysSetWithOthers);
        backedUp = true;
    }

    if (MoveByCopy(source, destination, options))
    {
        // A backup that cannot be deleted is only logged, since the move itself has succeeded.
        if (backedUp && !DeleteEntry(backup, true))
            LogFileError(Format("Unable to delete backup after file move operation from '%s' to '%s'.", source.Path(), destination.Path()), kLogModeError);
        return true;
    }

    if (backedUp)
    {
        if (SameHandlers(backup, destination))
        {
            // Putting the old destination back restores the earlier state, but the move has still
            // failed, so the result stays false.
            if (backup.handler->Move(backup, destination))
                return false;
        }
        else
        {
            backup.lastError = kFileErrorOtherHandler;
        }
        LogRollbackFailure(source, destination, backup.Path());
    }
    return false;
}

// The identifier is joined to base without a separator, so base must end in one if the folder is
// to lie inside it. Existing names and failed creations each use up one attempt; with 0 attempts
// the result is empty at once.
EngineString CreateTemporaryCacheDirectory(std::string_view base, uint64_t attempts)
{
    for (uint64_t attempt = 0; attempt < attempts; ++attempt)
    {
        const std::string candidate = Text(base) + RandomIdentifierText();
        FileEntry entry(candidate.c_str());
        if (entry.Exists())
        {
            LogFileError(Format("Temporary cache directory '%s' exists", candidate.c_str()), kLogModeWarning);
            continue;
        }
        if (entry.CreateDirectory())
            return MakeEngineString(candidate);
        LogFileError(Format("Failed to create temporary cache directory '%s'", candidate.c_str()), kLogModeWarning);
    }
    return EngineString();
}
