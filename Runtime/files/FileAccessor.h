#pragma once
// FileAccessor: an open file owned by its user. File: the loaders' convenience
// object holding a heap entry and accessor and a running position.

#include <cstdint>
#include <string_view>

#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileTypes.h"

class FileAccessor
{
public:
    FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;
    virtual ~FileAccessor();

    // isOpen is set before the attempt, whatever its outcome, so that the
    // destructor always hands the entry back to its handler.
    bool Open(const FileEntry& source, FileOpenMode mode, uint32_t openBehaviour = 0);
    bool Open(const char* path, FileOpenMode mode, uint32_t openBehaviour = 0);
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, FileSeekOrigin origin);
    uint64_t Position();
    bool SetFileLength(uint64_t length);
    uint64_t Size();
    bool Close();

    FileEntry entry;
    bool isOpen;
};

// Option bit of File::Open: retry a failing open (5 attempts, 0.2 s apart).
enum FileOpenOptions : uint32_t
{
    kFileOpenRetry = 2,
};

class File
{
public:
    File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // The path is made absolute through the file system first.
    bool Open(std::string_view path, FileOpenMode mode, uint32_t options = 0);
    bool OpenEntry(const FileEntry& source, FileOpenMode mode, uint32_t options = 0);
    bool Close();
    uint64_t Read(void* buffer, uint64_t size);
    uint64_t ReadAt(uint64_t at, void* buffer, uint64_t size);
    bool Write(const void* data, uint64_t size);
    uint64_t Size();
    bool Lock(uint32_t operation);
    bool IsOpen() const { return entry != nullptr && accessor != nullptr; }
    uint64_t GetPosition() const { return position; }

    FileEntry* entry;
    FileAccessor* accessor;
    uint64_t position;
};
