/*
 * Binds a path to the handler that serves it and keeps that binding balanced through copying,
 * assignment and destruction. SetPath asks the global FileSystem for an owner, which then sets up
 * the entry; file operations go to that owner, while Size goes to the accessor handler. An entry
 * without an owner but with an accessor handler, as the file adapter makes, holds a counted
 * reference instead. Copies share the binding but not the open file.
 */
#include "Runtime/files/FileEntry.h"

#include <cstring>

#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileSystemHandler.h"

FileEntry::FileEntry()
    : handler(nullptr)
    , accessorHandler(nullptr)
    , file(nullptr)
    , lastError(kFileErrorNone)
{
    path[0] = 0;
}

FileEntry::FileEntry(const char* newPath)
    : FileEntry()
{
    SetPath(newPath);
}

FileEntry::FileEntry(const FileEntry& other)
    : FileEntry()
{
    CopyFrom(other);
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    // Without this test Release would wipe the path and handlers that CopyFrom is about to read.
    if (this == &other)
        return *this;
    Release();
    CopyFrom(other);
    return *this;
}

FileEntry::~FileEntry()
{
    Release();
}

void FileEntry::Release()
{
    // Must mirror CopyFrom: an owning handler does the whole release, and the accessor handler's
    // count is touched only when there is no owner.
    if (handler != nullptr)
        handler->ReleaseEntry(*this);
    else if (accessorHandler != nullptr)
        accessorHandler->ReleaseEntryReference();
    path[0] = 0;
    handler = nullptr;
    accessorHandler = nullptr;
    file = nullptr;
    lastError = kFileErrorNone;
}

void FileEntry::CopyFrom(const FileEntry& other)
{
    std::memcpy(path, other.path, sizeof(path));
    handler = other.handler;
    accessorHandler = other.accessorHandler;
    // The open-file object stays with the entry that opened it, so a copy starts closed and
    // without an error.
    file = nullptr;
    lastError = kFileErrorNone;
    if (handler != nullptr)
        handler->InitEntry(*this);
    else if (accessorHandler != nullptr)
        accessorHandler->RetainEntry();
}

void FileEntry::SetPath(const char* newPath)
{
    // Release empties the path buffer, so newPath must not point into this entry's own path.
    Release();
    if (newPath == nullptr)
        newPath = "";
    size_t length = std::strlen(newPath);
    if (length > kMaxFilePathLength)
        length = kMaxFilePathLength;
    std::memcpy(path, newPath, length);
    path[length] = 0;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == '\\')
            path[i] = '/';
    FileSystem* fileSystem = GetFileSystem();
    // Before the file system exists the entry keeps its path but has no owner, so Exists, Delete
    // and the like answer false.
    if (fileSystem == nullptr)
        return;
    // The owner is chosen from the text as the caller wrote it.
    handler = fileSystem->HandlerFor(newPath);
    if (handler != nullptr)
        handler->InitEntry(*this);
    else if (accessorHandler != nullptr)
        accessorHandler->RetainEntry();
}

const char* FileEntry::Name() const
{
    // "data/a.txt" gives "a.txt", and "data/" gives an empty name.
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    // SetPath leaves no backslashes, but FileSystem::Enumerate fills path directly and may.
    const char* backslash = std::strrchr(path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return path;
}

bool FileEntry::Exists() const
{
    // Handlers take a mutable entry because they may record lastError in it, hence the cast.
    return handler != nullptr && handler->Exists(const_cast<FileEntry&>(*this));
}

bool FileEntry::IsDirectory() const
{
    return handler != nullptr && handler->IsDirectory(const_cast<FileEntry&>(*this));
}

bool FileEntry::IsExistingDirectory() const
{
    return IsDirectory() && Exists();
}

bool FileEntry::CreateDirectory()
{
    return handler != nullptr && handler->CreateDirectory(*this);
}

bool FileEntry::CreateFile()
{
    return handler != nullptr && handler->CreateFile(*this);
}

bool FileEntry::SetFlags(uint32_t mask, uint32_t value)
{
    return handler != nullptr && handler->SetFlags(*this, mask, value);
}

bool FileEntry::Delete(bool recursive)
{
    return handler != nullptr && handler->Delete(*this, recursive);
}

bool FileEntry::IsLocked()
{
    return handler != nullptr && handler->IsLocked(*this);
}

uint64_t FileEntry::Size()
{
    return accessorHandler != nullptr ? accessorHandler->Size(*this) : 0;
}

bool FileEntry::Lock(uint32_t operation, FileAccessor* lockedFile)
{
    if (handler == nullptr || !handler->Lock(*this, operation))
        return false;
    if (lockedFile != nullptr)
    {
        lockedFile->entry = *this;
        // The assignment above copies the entry with a null file, so the stream the lock opened
        // has to be handed over separately. Both entries then point to the same stream, and
        // lockedFile->isOpen is left as it was.
        lockedFile->entry.file = file;
    }
    return true;
}
