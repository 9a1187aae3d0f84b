/*
 * Supplies fallback answers for optional handler operations, and the filter test that decides
 * which items a directory listing leaves out. Most of the fallbacks that receive an entry record
 * kFileErrorNotSupported in it and answer false, which lets a caller tell a missing feature from a
 * failed operation. IsFilteredOut works only from the item's flags and the name it is given, and
 * does not touch the disk.
 */
#include "Runtime/files/FileSystemHandler.h"

#include <cctype>
#include <cstring>

// Defaults for what a handler does not implement: "not supported" is recorded
// so that callers (the safe move in particular) can fall back.

bool FileSystemHandler::GetParent(const char*, EngineString&) { return false; }
const char* FileSystemHandler::LastPathComponent(const char*) { return nullptr; }

bool FileSystemHandler::HasFileFlag4(FileEntry& entry)
{
    entry.lastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::IsSymLink(FileEntry& entry)
{
    entry.lastError = kFileErrorNotSupported;
    return false;
}

FileTimestamp FileSystemHandler::LastModified(FileEntry& entry)
{
    entry.lastError = kFileErrorNotSupported;
    // An empty timestamp is a value like any other, so lastError is what tells the caller that no
    // time was available.
    return FileTimestamp();
}

bool FileSystemHandler::IsLocked(FileEntry& entry)
{
    entry.lastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::QueryPath(const char*, uint64_t) { return false; }
// Unlike most defaults here, SetFlags and CreateFile leave lastError as it was, so after a false
// result it may still describe an earlier call.
bool FileSystemHandler::SetFlags(FileEntry&, uint32_t, uint32_t) { return false; }
bool FileSystemHandler::CreateFile(FileEntry&) { return false; }

bool FileSystemHandler::DeleteRecursively(FileEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::ResolvePath(const char*, FileEntry& out)
{
    // The path comes as plain text, so the output entry is the only place for the reason.
    out.lastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::Lock(FileEntry& entry, uint32_t)
{
    entry.lastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::Copy(FileEntry& source, FileEntry&)
{
    // With two entries in play the reason goes to the source; callers of Copy and Move must look
    // there and not at the destination.
    source.lastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::Move(FileEntry& source, FileEntry&)
{
    source.lastError = kFileErrorNotSupported;
    return false;
}

FilePathRecord FileSystemHandler::PathRecord(const char*) { return FilePathRecord(); }

bool FileSystemHandler::ExistsWithOption(const char*, uint32_t)
{
    // No entry to record the reason in: the answer alone says "no".
    return false;
}

bool FileSystemHandler::Touch(FileEntry& entry)
{
    entry.lastError = kFileErrorNotSupported;
    return false;
}

namespace
{
bool EqualsIgnoringCase(const char* a, const char* b)
{
    // The cast keeps characters above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b))
            return false;
    // The loop stops at the shorter text, so the two are equal only if both have ended: "cv"
    // against "cvs" compares 0 with 's' and fails.
    return *a == *b;
}

bool EndsWithIgnoringCase(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    // The length test comes first because the unsigned subtraction would wrap for a short text.
    // For "a.TMP" and ".tmp" the comparison starts at index 1.
    return length >= suffixLength && EqualsIgnoringCase(text + length - suffixLength, suffix);
}
}

// Answers true when the item should be left out. Each set bit removes one kind of item, so one
// match is enough, and a filter of 0 keeps everything, hidden items included.
bool IsFilteredOut(const FileEntryInfo& item, const char* name, uint32_t filter)
{
    if (filter == 0)
        return false;
    const bool directory = item.isDirectory != 0;
    const bool hidden = item.isHidden != 0;
    if (!directory && hidden && (filter & kEnumerateDropHiddenFiles))
        return true;
    if (directory && hidden && (filter & kEnumerateDropHiddenDirectories))
        return true;
    if (!directory && !hidden && (filter & kEnumerateDropVisibleFiles))
        return true;
    if (directory && !hidden && (filter & kEnumerateDropVisibleDirectories))
        return true;
    if (name == nullptr)
        name = "";
    if (filter & kEnumerateDropSpecialNames)
    {
        const size_t length = std::strlen(name);
        // Applies to files and directories alike: ".git", "CVS" and "notes.txt~" all go. The
        // length test keeps an empty name from being read at index -1.
        if (name[0] == '.' || EqualsIgnoringCase(name, "cvs") || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    // Only files are dropped for this ending; a directory called "cache.tmp" stays.
    if ((filter & kEnumerateDropTempFiles) && !directory && EndsWithIgnoringCase(name, ".tmp"))
        return true;
    return false;
}
