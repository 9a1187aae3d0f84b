/*
 * Declares a three-level handler family in which the POSIX class overrides the file operations of
 * FileSystemHandler and the iPhone class on top replaces some folder lookups and SetFlags. The
 * file operations take a FileEntry, so what belongs to one file travels with that entry, while the
 * handler object itself adds just a home directory string and its once flag. The folder functions
 * are virtual, so a call made through a POSIX pointer reaches the iPhone version where there is
 * one.
 */
#pragma once
// The device's own file system through the C library and POSIX: the root
// handler of the file system and the fallback of the handler chain.

#include <mutex>

#include "Runtime/files/FileSystemHandler.h"

// Adds no members of its own; it gives code a type for a local handler that does not name the
// POSIX implementation.
class LocalFileSystemHandler : public FileSystemHandler
{
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t openBehaviour) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetFileLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    // Accepts any path, null included, without looking at it. A handler asked after this one would
    // never get a path, so this one has to come last in the chain.
    bool OwnsPath(const char*) override { return true; }
    EngineString ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void InitEntry(FileEntry& entry) override;
    // The body is empty: releasing an entry changes nothing here, so it does not stand in for
    // Close.
    void ReleaseEntry(FileEntry&) override {}
    const char* Name() const override { return "Local"; }
    bool GetParent(const char* path, EngineString& parent) override;
    const char* LastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool HasFileFlag4(FileEntry&) override { return false; }
    bool IsSymLink(FileEntry& entry) override;
    FileTimestamp LastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool ResolvePath(const char* path, FileEntry& out) override;
    bool Lock(FileEntry& entry, uint32_t operation) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    bool ExistsWithOption(const char* path, uint32_t option) override;
    bool Enumerate(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    virtual EngineString ApplicationPath();
    virtual EngineString ApplicationContentsPath();
    virtual EngineString ManagedPath();
    virtual EngineString DataPath();
    virtual EngineString CachesFolderPath();
    virtual EngineString LibraryFolderPath();
    virtual EngineString UserConfigPath();
    // This default and the next give an empty text and a zero handle; the iPhone class keeps both.
    virtual EngineString LastErrorText() { return EngineString(); }
    virtual uint64_t NativeHandle() { return 0; }
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t* bytes);

    const EngineString& HomeDirectory();

private:
    bool EnumerateAtDepth(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter, int depth);

    // A once_flag can be neither copied nor moved, so neither can the handler that contains it.
    std::once_flag m_HomeOnce;
    EngineString m_HomeDirectory;
};

// The handler the file system instantiates: folders come from the
// application's own locations, and the file flags map to the backup mark.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    // ManagedPath, DataPath and UserConfigPath are not overridden, so for these the POSIX versions
    // run.
    EngineString ApplicationPath() override;
    EngineString ApplicationContentsPath() override;
    EngineString CachesFolderPath() override;
    EngineString LibraryFolderPath() override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
};

// FileError for an errno value.
FileError FileErrorFromErrno(int error);
