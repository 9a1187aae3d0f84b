/*
 * Declares a handler that does no file access of its own and forwards path operations to its
 * members. An entry starts out bound to the chain; a successful Open hands its accessor side to
 * the member that opened it. Reads, writes and seeks then go to that member, which is why the
 * chain's own versions only report failure.
 */
#pragma once
// A handler standing for an ordered list of handlers: each operation is
// answered by the newest member that can. Put in front of the local file
// system so that files of the packed player data hide files on disk.

#include <vector>

#include "Runtime/files/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    // The chain does not own its members.
    void Add(FileSystemHandler* handler) { m_Handlers.push_back(handler); }

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t openBehaviour) override;
    // Reached only while no member has opened the entry, so there is no data to read and the
    // buffer and count stay untouched.
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    // The chain itself holds nothing open, so closing an unopened entry succeeds.
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, int64_t, FileSeekOrigin) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetFileLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool OwnsPath(const char* path) override;
    EngineString ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void InitEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* Name() const override { return "Chain"; }
    bool GetParent(const char* path, EngineString& parent) override;
    const char* LastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool HasFileFlag4(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    FileTimestamp LastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool QueryPath(const char* path, uint64_t value) override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    // Goes through the chain's own Delete, so the members see Delete with recursive set and not
    // their DeleteRecursively.
    bool DeleteRecursively(FileEntry& entry) override { return Delete(entry, true); }
    bool ResolvePath(const char* path, FileEntry& out) override;
    bool Lock(FileEntry& entry, uint32_t operation) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    FilePathRecord PathRecord(const char* path) override;
    bool ExistsWithOption(const char* path, uint32_t option) override;
    bool Enumerate(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    // The newest member whose Exists answers true, or none.
    FileSystemHandler* Owner(FileEntry& entry);

    // Calls operation on the members from newest to oldest and stops at the first true; older
    // members are then not called at all. An empty chain gives false.
    template<class Operation>
    bool AnyOf(Operation operation)
    {
        for (size_t i = m_Handlers.size(); i-- > 0;)
            if (operation(*m_Handlers[i]))
                return true;
        return false;
    }

    // Oldest first, in the order of the Add calls; a later position means higher priority. The
    // pointers must not be null and must stay valid as long as the chain is used, since they are
    // called without a check.
    std::vector<FileSystemHandler*> m_Handlers;
};
