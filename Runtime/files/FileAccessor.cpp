/*
 * Forwards stream calls to whichever handler is bound in a FileEntry, and builds on that an owning
 * object for callers that just want to open, read and write. FileAccessor keeps its own copy of
 * the entry, and its calls answer false or 0 when that copy has no accessor handler. File
 * allocates an entry and an accessor in OpenEntry and frees both in Close. It counts its position
 * itself from the bytes each call reports, so seeking through the accessor directly does not
 * change it.
 */
#include "Runtime/files/FileAccessor.h"

#include <string>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileSystemHandler.h"

FileAccessor::FileAccessor()
    : isOpen(false)
{
}

FileAccessor::~FileAccessor()
{
    // The null test matters after a close through IFileAdapter, which clears entry.accessorHandler
    // while isOpen stays true.
    if (isOpen && entry.accessorHandler != nullptr)
        entry.accessorHandler->Close(entry);
}

bool FileAccessor::Open(const FileEntry& source, FileOpenMode mode, uint32_t openBehaviour)
{
    // Assignment releases the accessor's former binding and takes a new one for this copy, so
    // source may go away while the file is open.
    entry = source;
    entry.file = nullptr;
    isOpen = true;
    if (entry.accessorHandler == nullptr)
        return false;
    return entry.accessorHandler->Open(entry, mode, openBehaviour);
}

bool FileAccessor::Open(const char* path, FileOpenMode mode, uint32_t openBehaviour)
{
    FileEntry source(path);
    return Open(source, mode, openBehaviour);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    // Without a handler the call stops before bytesRead is written, so callers set their count to
    // 0 first, as File::Read does.
    return entry.accessorHandler != nullptr && entry.accessorHandler->Read(entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return entry.accessorHandler != nullptr && entry.accessorHandler->ReadAt(entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return entry.accessorHandler != nullptr && entry.accessorHandler->Write(entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return entry.accessorHandler != nullptr && entry.accessorHandler->WriteAt(entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileSeekOrigin origin)
{
    return entry.accessorHandler != nullptr && entry.accessorHandler->Seek(entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return entry.accessorHandler != nullptr ? entry.accessorHandler->Position(entry) : 0;
}

bool FileAccessor::SetFileLength(uint64_t length)
{
    return entry.accessorHandler != nullptr && entry.accessorHandler->SetFileLength(entry, length);
}

uint64_t FileAccessor::Size()
{
    return entry.accessorHandler != nullptr ? entry.accessorHandler->Size(entry) : 0;
}

bool FileAccessor::Close()
{
    // An accessor that was never opened has nothing to give back, which counts as success.
    if (!isOpen)
        return true;
    return entry.accessorHandler != nullptr && entry.accessorHandler->Close(entry);
}

File::File()
    : entry(nullptr)
    , accessor(nullptr)
    , position(0)
{
}

File::~File()
{
    Close();
}

bool File::Open(std::string_view path, FileOpenMode mode, uint32_t options)
{
    // A string_view need not end in a null character, so it is copied before c_str() is passed on.
    const std::string text(path);
    FileSystem* fileSystem = GetFileSystem();
    const EngineString absolute = fileSystem != nullptr ? fileSystem->ToAbsolute(text.c_str()) : EngineString(text);
    FileEntry source(absolute.c_str());
    return OpenEntry(source, mode, options);
}

bool File::OpenEntry(const FileEntry& source, FileOpenMode mode, uint32_t options)
{
    // The old entry is deleted before source is copied, so source must not refer to this File's
    // own entry.
    NORVA_DELETE(entry, kMemResource);
    entry = nullptr;
    if (accessor != nullptr)
    {
        accessor->Close();
        NORVA_DELETE(accessor, kMemResource);
        accessor = nullptr;
    }
    position = 0;

    entry = NORVA_NEW(FileEntry, kMemResource)(source);
    accessor = NORVA_NEW(FileAccessor, kMemResource)();
    if (entry == nullptr || accessor == nullptr)
    {
        Close();
        return false;
    }

    // With the retry bit there are up to 5 attempts with a pause before attempts 2 to 5, so a file
    // that never opens blocks the calling thread for about 0.8 s.
    const int attempts = (options & kFileOpenRetry) ? 5 : 1;
    bool opened = false;
    for (int attempt = 0; attempt < attempts && !opened; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(0.2);
        // Each attempt copies *entry again, so it starts from a fresh binding and not from what a
        // failed attempt left in the accessor.
        opened = accessor->Open(*entry, mode, 0);
    }
    if (!opened)
    {
        Close();
        return false;
    }
    return true;
}

bool File::Close()
{
    bool result = true;
    // With no accessor the result stays true, so closing twice, or closing a File that never
    // opened, succeeds.
    if (accessor != nullptr && !accessor->Close())
    {
        std::string message = "Closing file ";
        message += entry != nullptr ? entry->Path() : accessor->entry.Path();
        LogString(message.c_str(), 0, "", 0, kLogModeError, 0, 0);
        result = false;
    }
    // Both objects go even when the handler reported a failure, so a failed Close cannot be
    // repeated on the same stream.
    NORVA_DELETE(entry, kMemResource);
    NORVA_DELETE(accessor, kMemResource);
    entry = nullptr;
    accessor = nullptr;
    return result;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (accessor == nullptr)
        return 0;
    uint64_t bytesRead = 0;
    // The handler's result is dropped: a failure shows only as a count smaller than size.
    accessor->Read(size, buffer, &bytesRead);
    position += bytesRead;
    return bytesRead;
}

uint64_t File::ReadAt(uint64_t at, void* buffer, uint64_t size)
{
    if (accessor == nullptr)
        return 0;
    uint64_t bytesRead = 0;
    accessor->ReadAt(at, size, buffer, &bytesRead);
    // The position follows the explicit offset: reading 20 bytes at 100 leaves it at 120, whatever
    // it was before.
    position = at + bytesRead;
    return bytesRead;
}

bool File::Write(const void* data, uint64_t size)
{
    if (accessor == nullptr)
        return false;
    uint64_t bytesWritten = 0;
    const bool ok = accessor->Write(size, data, &bytesWritten);
    position += bytesWritten;
    // A short write is a failure, yet the position has moved by what was written: 60 of 100 bytes
    // adds 60 and answers false.
    return ok && bytesWritten == size;
}

uint64_t File::Size()
{
    // Asks the heap entry, whose file pointer the accessor's open does not set, so the handler
    // must be able to tell the size without it.
    return entry != nullptr ? entry->Size() : 0;
}

bool File::Lock(uint32_t operation)
{
    return entry != nullptr && entry->Lock(operation, nullptr);
}
