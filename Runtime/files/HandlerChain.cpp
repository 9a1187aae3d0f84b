/*
 * Passes each operation to the member handlers, from the last added to the first. Yes-or-no
 * operations mostly use AnyOf and end at the first member that answers true. Questions about an
 * existing item go through Owner instead, so that one member alone describes it. Enumerate is the
 * exception that asks every member and joins the results.
 */
#include "Runtime/files/HandlerChain.h"

#include <cstring>

bool HandlerChain::Open(FileEntry& entry, FileOpenMode mode, uint32_t openBehaviour)
{
    // The member that opens the file becomes the entry's accessor handler.
    return AnyOf([&](FileSystemHandler& h) { return h.Open(entry, mode, openBehaviour); });
}

FileSystemHandler* HandlerChain::Owner(FileEntry& entry)
{
    // The index is tested before it is decremented, so an unsigned index is enough: three members
    // are visited as 2, 1, 0 and an empty list not at all.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    return nullptr;
}

uint64_t HandlerChain::Size(FileEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    return owner != nullptr ? owner->Size(entry) : 0;
}

bool HandlerChain::OwnsPath(const char* path)
{
    return AnyOf([&](FileSystemHandler& h) { return h.OwnsPath(path); });
}

// A member that returns the path unchanged counts as having no answer. If the newest maps "a.txt"
// to itself and an older one to "/data/a.txt", the latter is returned. path must not be null,
// because strcmp reads it.
EngineString HandlerChain::ToAbsolute(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        EngineString result = m_Handlers[i]->ToAbsolute(path);
        if (std::strcmp(result.c_str(), path) != 0)
            return result;
    }
    return MakeEngineString(path);
}

bool HandlerChain::IsAbsolute(const char* path)
{
    return AnyOf([&](FileSystemHandler& h) { return h.IsAbsolute(path); });
}

// Both pointers lead to the chain until Open succeeds, so path operations on the entry keep going
// through all members.
void HandlerChain::InitEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

bool HandlerChain::GetParent(const char* path, EngineString& parent)
{
    return AnyOf([&](FileSystemHandler& h) { return h.GetParent(path, parent); });
}

// Null and empty components both mean no answer; the result is null when no member has one, so
// callers must check it.
const char* HandlerChain::LastPathComponent(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        const char* component = m_Handlers[i]->LastPathComponent(path);
        if (component != nullptr && component[0] != 0)
            return component;
    }
    return nullptr;
}

// AnyOf would be wrong here: if a newer member has a file "x" and an older one a folder "x", the
// file hides the folder and the answer must be false.
bool HandlerChain::IsDirectory(FileEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    return owner != nullptr && owner->IsDirectory(entry);
}

bool HandlerChain::HasFileFlag4(FileEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    return owner != nullptr && owner->HasFileFlag4(entry);
}

bool HandlerChain::IsSymLink(FileEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    return owner != nullptr && owner->IsSymLink(entry);
}

FileTimestamp HandlerChain::LastModified(FileEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    return owner != nullptr ? owner->LastModified(entry) : FileTimestamp();
}

bool HandlerChain::IsLocked(FileEntry& entry)
{
    return AnyOf([&](FileSystemHandler& h) { return h.IsLocked(entry); });
}

bool HandlerChain::QueryPath(const char* path, uint64_t value)
{
    return AnyOf([&](FileSystemHandler& h) { return h.QueryPath(path, value); });
}

bool HandlerChain::SetFlags(FileEntry& entry, uint32_t mask, uint32_t value)
{
    return AnyOf([&](FileSystemHandler& h) { return h.SetFlags(entry, mask, value); });
}

bool HandlerChain::CreateFile(FileEntry& entry)
{
    return AnyOf([&](FileSystemHandler& h) { return h.CreateFile(entry); });
}

bool HandlerChain::CreateDirectory(FileEntry& entry)
{
    return AnyOf([&](FileSystemHandler& h) { return h.CreateDirectory(entry); });
}

// Ends at the first member that reports success. An item of the same name in an older member is
// not touched and can become visible afterwards.
bool HandlerChain::Delete(FileEntry& entry, bool recursive)
{
    return AnyOf([&](FileSystemHandler& h) { return h.Delete(entry, recursive); });
}

bool HandlerChain::ResolvePath(const char* path, FileEntry& out)
{
    return AnyOf([&](FileSystemHandler& h) { return h.ResolvePath(path, out); });
}

bool HandlerChain::Lock(FileEntry& entry, uint32_t operation)
{
    return AnyOf([&](FileSystemHandler& h) { return h.Lock(entry, operation); });
}

bool HandlerChain::Copy(FileEntry& source, FileEntry& destination)
{
    return AnyOf([&](FileSystemHandler& h) { return h.Copy(source, destination); });
}

// One member gets both entries, so it must be able to serve both ends. The oldest member is asked
// last, so a reason it sets in the source's lastError is the one MoveFileOrDirectory acts on.
bool HandlerChain::Move(FileEntry& source, FileEntry& destination)
{
    return AnyOf([&](FileSystemHandler& h) { return h.Move(source, destination); });
}

// A record with both words zero means that the member has none, and the next older one is asked.
FilePathRecord HandlerChain::PathRecord(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        const FilePathRecord record = m_Handlers[i]->PathRecord(path);
        if (record.words[0] != 0 || record.words[1] != 0)
            return record;
    }
    return FilePathRecord();
}

bool HandlerChain::ExistsWithOption(const char* path, uint32_t option)
{
    return AnyOf([&](FileSystemHandler& h) { return h.ExistsWithOption(path, option); });
}

bool HandlerChain::Enumerate(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter)
{
    bool any = false;
    // No early end here: |= calls Enumerate even when any is already true. The chain drops no
    // duplicates, so a path known to two members can appear twice in out, the newer one's item
    // first.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        any |= m_Handlers[i]->Enumerate(directory, out, recursive, context, filter);
    return any;
}

bool HandlerChain::Exists(FileEntry& entry)
{
    return AnyOf([&](FileSystemHandler& h) { return h.Exists(entry); });
}
