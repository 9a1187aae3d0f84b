/*
 * Keeps a tree of files and directories in memory and serves it through the file system handler
 * interface. The tree is one sorted map from lower-cased path to node, where a node without data
 * is a directory and the empty key is the root. Path calls turn their text into a key and look it
 * up under m_Mutex, while reads and writes go straight to the MemoryFile that Open left in the
 * entry. Data is reference counted: the node holds one reference and an open file another, so
 * Close can tell when a node is idle and Copy can share bytes until the next write.
 */
#include "Runtime/files/MemoryFileSystem.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/FileAdapter.h"
#include "Runtime/files/MemoryFile.h"
#include "Runtime/files/MemoryFileData.h"
#include "Runtime/core/utility/PathNameUtility.h"

namespace
{
const char* MemoryOrEmpty(const char* text) { return text != nullptr ? text : ""; }

MemoryFile* MemoryOpenFile(FileEntry& entry) { return static_cast<MemoryFile*>(entry.file); }

// Only A to Z change and each byte stays one byte, so a key is as long as the text it came from.
// Move relies on that when it cuts a display name by the length of a key.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool BeginsWithIgnoringCase(const EngineString& text, const EngineString& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

// Is key below the directory key (any key for the root)?
bool IsInside(const EngineString& key, const EngineString& directory)
{
    // The root's key is empty, so there is no separator to test; the root does not count as inside
    // itself.
    if (directory.empty())
        return !key.empty();
    // The separator test keeps siblings out: below "data", "data/a" has '/' at index 4 and counts,
    // "data-old" has '-' there, and "data" itself is too short.
    return key.size() > directory.size() && key[directory.size()] == '/' && BeginsWithIgnoringCase(key, directory);
}
}

MemoryFileSystem::MemoryFileSystem(const char* prefix)
    : m_Prefix(MemoryOrEmpty(prefix))
{
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
    // The bare prefix cleans to the empty key, so this node is what lets the root be listed and
    // found as a directory.
    MemoryNode* root = NORVA_NEW(MemoryNode, kMemFile)();
    if (root != nullptr)
        m_Nodes.emplace(EngineString(), root);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& item : m_Nodes)
        FreeNode(item.second);
    m_Nodes.clear();
}

// Callers must also erase the map entry or clear the map, because the pointer stored there dangles
// after this.
void MemoryFileSystem::FreeNode(MemoryNode* node)
{
    if (node == nullptr)
        return;
    MemoryFileData::Release(node->data, kMemFile);
    node->data = nullptr;
    NORVA_DELETE(node, kMemFile);
}

EngineString MemoryFileSystem::CleanPath(const char* path) const
{
    path = MemoryOrEmpty(path);
    const char* rest = path;
    if (!m_Prefix.empty())
    {
        // The prefix is searched for anywhere, and everything up to its end is dropped: with
        // "mem:", the path "mem:/Data/Sub/" becomes "Data/Sub". A path without the prefix is taken
        // as relative to the root.
        if (const char* found = std::strstr(path, m_Prefix.c_str()))
            rest = found + m_Prefix.size();
    }
    while (*rest == '/')
        ++rest;
    EngineString cleaned(rest);
    if (!cleaned.empty() && cleaned.back() == '/')
        cleaned.pop_back();
    return cleaned;
}

EngineString MemoryFileSystem::MakeKey(const char* path) const
{
    EngineString key = CleanPath(path);
    for (char& c : key)
        c = LowerAscii(c);
    return key;
}

// The caller must hold m_Mutex for as long as it uses the result, since Delete or Move on another
// thread can free the node.
MemoryNode* MemoryFileSystem::FindNode(const char* path)
{
    NodeMap::iterator found = m_Nodes.find(MakeKey(path));
    return found != m_Nodes.end() ? found->second : nullptr;
}

// An existing node is returned whatever its kind, so asDirectory matters only for a new one and a
// caller that needs a file must check data itself. Missing parent directories are neither created
// nor reported. m_Mutex must be held.
MemoryNode* MemoryFileSystem::FindOrCreateNode(const char* path, bool asDirectory)
{
    const EngineString cleaned = CleanPath(path);
    EngineString key = cleaned;
    for (char& c : key)
        c = LowerAscii(c);
    NodeMap::iterator found = m_Nodes.find(key);
    if (found != m_Nodes.end())
        return found->second;
    MemoryNode* node = NORVA_NEW(MemoryNode, kMemFile)();
    if (node == nullptr)
        return nullptr;
    if (!asDirectory)
    {
        node->data = NORVA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, MultiBlocksMemoryFileData::kDefaultBlockSize);
        if (node->data == nullptr)
        {
            NORVA_DELETE(node, kMemFile);
            return nullptr;
        }
    }
    // The written form is stored only when it differs from the key: "Data/A.txt" is kept, while
    // "data/a.txt" leaves displayName empty and readers fall back to the key.
    if (cleaned != key)
        node->displayName = cleaned;
    m_Nodes.emplace(key, node);
    return node;
}

bool MemoryFileSystem::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    MemoryFile* file = nullptr;
    MemoryNode* node = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (mode == kFileOpenRead)
        {
            node = FindNode(entry.path);
            // A node being written cannot be opened for reading, but one that is already being
            // read can be opened again.
            if (node == nullptr || (node->data != nullptr && node->state == kMemoryNodeWriting))
                return false;
            node->state = kMemoryNodeReading;
            file = NORVA_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kFileOpenRead);
        }
        else if (mode == kFileOpenWrite || mode == kFileOpenReadWrite || mode == kFileOpenAppend)
        {
            node = FindOrCreateNode(entry.path, false);
            if (node == nullptr || node->data == nullptr || node->state == kMemoryNodeWriting)
                return false;
            // After Copy, two nodes share one data object. The writer must get its own clone
            // before the MemoryFile is built on it, or the other node's bytes would change too. If
            // cloning fails, the node is left as it was.
            if (node->copyOnWrite)
            {
                MemoryFileData* clone = node->data->Clone();
                if (clone == nullptr)
                    return false;
                MemoryFileData::Release(node->data, kMemFile);
                node->data = clone;
                node->copyOnWrite = false;
            }
            node->state = kMemoryNodeWriting;
            file = NORVA_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
            if (file != nullptr)
            {
                bool ok = true;
                // Write mode empties the file, append starts at its end, and read-write keeps the
                // contents. If a step fails the file is closed, which the IsOpen test below turns
                // into an error for the caller.
                if (mode == kFileOpenWrite)
                    ok = file->SetLength(0);
                else if (mode == kFileOpenAppend)
                    ok = file->Seek(0, kSeekEnd);
                if (!ok)
                    file->Close();
            }
        }
        else
        {
            return false;
        }
    }
    if (file == nullptr)
    {
        entry.lastError = kFileErrorFailed;
        return false;
    }
    if (!file->IsOpen())
    {
        NORVA_DELETE(file, kMemFile);
        entry.lastError = kFileErrorFailed;
        // Nobody holds the node open after all.
        Mutex::AutoLock lock(m_Mutex);
        // The lock was released in between, so the earlier node pointer may be stale and the path
        // is looked up again. A count of 1 means that only the node itself still refers to the
        // data.
        if (MemoryNode* again = FindNode(entry.path))
            if (again->data == nullptr || again->data->RefCount() == 1)
                again->state = kMemoryNodeClosed;
        return false;
    }
    entry.handler = this;
    entry.accessorHandler = this;
    entry.file = file;
    return true;
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryFile* file = MemoryOpenFile(entry);
    // The file has to go before the count is tested: one open file plus the node make 2, and only
    // the drop to 1 marks the node closed. While a second open file or a copied node shares the
    // data, the count stays higher and the state is left alone.
    NORVA_DELETE(file, kMemFile);
    entry.lastError = kFileErrorNone;
    entry.file = nullptr;
    Mutex::AutoLock lock(m_Mutex);
    MemoryNode* node = FindNode(entry.path);
    if (node != nullptr && (node->data == nullptr || node->data->RefCount() == 1))
        node->state = kMemoryNodeClosed;
    return true;
}

// This and the calls down to SetFileLength use only the entry's MemoryFile, without the lock or a
// path lookup. An entry that holds no file gives false, or 0 for Position.
bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = MemoryOpenFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = MemoryOpenFile(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = MemoryOpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = MemoryOpenFile(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    MemoryFile* file = MemoryOpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileEntry& entry)
{
    MemoryFile* file = MemoryOpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetFileLength(FileEntry& entry, uint64_t length)
{
    MemoryFile* file = MemoryOpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    // An open file answers for itself, even if its path has since been deleted. Otherwise the node
    // is asked, and a directory or an unknown path gives 0, just like an empty file.
    if (MemoryFile* file = MemoryOpenFile(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    MemoryNode* node = FindNode(entry.path);
    return node != nullptr && node->data != nullptr ? node->data->Size() : 0;
}

bool MemoryFileSystem::OwnsPath(const char* path)
{
    // The prefix may stand anywhere in the path here, whereas IsAbsolute wants it at the start:
    // "x/mem:/a" is owned but not absolute. An empty prefix owns no path, yet makes every path
    // absolute, because comparing zero characters succeeds.
    return !m_Prefix.empty() && std::strstr(MemoryOrEmpty(path), m_Prefix.c_str()) != nullptr;
}

EngineString MemoryFileSystem::ToAbsolute(const char* path)
{
    return MakeEngineString(AppendPathName(m_Prefix.c_str(), MemoryOrEmpty(path)));
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    return std::strncmp(MemoryOrEmpty(path), m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void MemoryFileSystem::InitEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

bool MemoryFileSystem::GetParent(const char* path, EngineString& parent)
{
    // The parent text is written before the lookup, so the caller receives it even when the result
    // is false because no such node exists.
    parent = MakeEngineString(DeleteLastPathNameComponent(MemoryOrEmpty(path)));
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

const char* MemoryFileSystem::LastPathComponent(const char* path)
{
    path = MemoryOrEmpty(path);
    // A backslash counts only if there is no forward slash at all: "a/b\c" gives "b\c". The result
    // points into the caller's text and lives only as long as that does; a path ending in '/'
    // gives an empty name.
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryNode* node = FindNode(entry.path);
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::HasFileFlag4(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryNode* node = FindNode(entry.path);
    return node != nullptr && (node->flags & kFileFlag4) != 0;
}

FileTimestamp MemoryFileSystem::LastModified(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryNode* node = FindNode(entry.path);
    return node != nullptr ? node->modified : FileTimestamp();
}

bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryNode* node = FindNode(entry.path);
    return node != nullptr && node->data != nullptr && node->state == kMemoryNodeWriting;
}

bool MemoryFileSystem::SetFlags(FileEntry& entry, uint32_t mask, uint32_t value)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryNode* node = FindNode(entry.path);
    if (node == nullptr)
        return false;
    // Bits outside mask survive and value is then ORed in whole: flags 6 with mask 3 and value 1
    // keep 4 and end as 5.
    node->flags = value | (node->flags & ~mask);
    return true;
}

bool MemoryFileSystem::CreateFile(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    // FindOrCreateNode reports an existing node as success, so a duplicate has to be caught here
    // first. CreateDirectory does the same.
    if (FindNode(entry.path) != nullptr)
        return false;
    return FindOrCreateNode(entry.path, false) != nullptr;
}

bool MemoryFileSystem::CreateDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(entry.path) != nullptr)
        return false;
    return FindOrCreateNode(entry.path, true) != nullptr;
}

bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    const EngineString key = MakeKey(entry.path);
    // The root cannot be deleted. The key can be built before locking because m_Prefix does not
    // change after construction.
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator found = m_Nodes.find(key);
    if (found == m_Nodes.end())
        return false;
    if (found->second->data == nullptr)
    {
        std::vector<NodeMap::iterator> descendants;
        // Keys that begin with the same text are neighbours in the sorted map, so the scan ends at
        // the first that does not. It cannot end at the first sibling: "data-old" sorts between
        // "data" and "data/a", since '-' comes before '/'.
        for (NodeMap::iterator it = std::next(found); it != m_Nodes.end(); ++it)
        {
            if (it->first.compare(0, key.size(), key) != 0)
                break;
            // A sibling whose name merely starts with the same letters is passed over.
            if (it->first.size() > key.size() && it->first[key.size()] == '/')
                descendants.push_back(it);
        }
        // This refusal comes before anything is removed, so a failed call leaves the tree whole.
        if (!descendants.empty() && !recursive)
            return false;
        // Erasing from a std::map invalidates only the erased iterator, so the collected ones and
        // found stay usable.
        for (NodeMap::iterator it : descendants)
        {
            FreeNode(it->second);
            m_Nodes.erase(it);
        }
    }
    // Open files keep their data alive through their own reference.
    FreeNode(found->second);
    m_Nodes.erase(found);
    return true;
}

bool MemoryFileSystem::Lock(FileEntry&, uint32_t)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntry&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(entry.path) != nullptr;
}

bool MemoryFileSystem::Copy(FileEntry& source, FileEntry& destination)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryNode* from = FindNode(source.path);
    if (from == nullptr || from->data == nullptr || from->state == kMemoryNodeWriting)
        return false;
    // A new destination is made as a directory to avoid allocating data that would be replaced at
    // once; receiving the source's data below turns it into a file.
    MemoryNode* to = FindOrCreateNode(destination.path, true);
    if (to == nullptr)
        return false;
    if (to == from)
        return true;
    MemoryFileData* previous = to->data;
    // Copying the same pair a second time takes the count from 2 to 3 and, once the previous
    // reference is released, back to 2.
    from->data->Retain();
    to->data = from->data;
    MemoryFileData::Release(previous, kMemFile);
    // Both nodes are marked, since either may be opened for writing first. The other keeps its
    // mark and will clone once at its own next write.
    from->copyOnWrite = true;
    to->copyOnWrite = true;
    return true;
}

bool MemoryFileSystem::Move(FileEntry& source, FileEntry& destination)
{
    const EngineString sourceKey = MakeKey(source.path);
    if (sourceKey.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator sourceIt = m_Nodes.find(sourceKey);
    MemoryNode* target = FindNode(destination.path);
    if (sourceIt == m_Nodes.end())
        return false;
    // A closed file at the destination is replaced, but a directory is not. Renaming "a" to "A" is
    // refused too, because both spellings find the same node.
    if (target != nullptr && (target->data == nullptr || target == sourceIt->second || target->state == kMemoryNodeWriting))
        return false;

    // The source first, then everything below it, in key order.
    std::vector<EngineString> keys;
    keys.push_back(sourceKey);
    if (sourceIt->second->data == nullptr)
    {
        for (NodeMap::iterator it = std::next(sourceIt); it != m_Nodes.end(); ++it)
        {
            // Siblings such as "data-old" can sort ahead of "data/a", so they are stepped over and
            // only a key with a different beginning ends the scan.
            if (!IsInside(it->first, sourceKey))
            {
                if (it->first.compare(0, sourceKey.size(), sourceKey) != 0)
                    break;
                continue;
            }
            // The check runs while keys are still being collected, so a descendant that is being
            // written stops the move before any node has changed.
            if (it->second->data != nullptr && it->second->state == kMemoryNodeWriting)
                return false;
            keys.push_back(it->first);
        }
    }

    const EngineString destinationPath = CleanPath(destination.path);
    for (const EngineString& key : keys)
    {
        NodeMap::iterator it = m_Nodes.find(key);
        if (it == m_Nodes.end())
            continue;
        MemoryNode* moved = it->second;
        // The tail is cut from the display name to keep its letter case: for source key "data",
        // the name "Data/Sub/X.txt" loses 4 characters and "/Sub/X.txt" is appended to the
        // destination.
        const EngineString& shown = moved->displayName.empty() ? key : moved->displayName;
        const std::string newPath = AppendPathName(destinationPath.c_str(), shown.c_str() + sourceKey.size());
        MemoryNode* node = FindOrCreateNode(newPath.c_str(), true);
        if (node == nullptr)
            return false;
        if (node == moved)
            continue;
        MemoryFileData::Release(node->data, kMemFile);
        node->data = moved->data;
        node->modified = moved->modified;
        node->flags = moved->flags;
        node->copyOnWrite = moved->copyOnWrite;
        // The node at the new path has taken over this reference; clearing the pointer keeps
        // FreeNode from releasing it.
        moved->data = nullptr;
        FreeNode(moved);
        m_Nodes.erase(it);
    }
    return true;
}

bool MemoryFileSystem::Enumerate(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void*, uint32_t filter)
{
    const EngineString key = MakeKey(directory.path);
    const bool absolute = IsAbsolute(directory.path);
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator found = m_Nodes.find(key);
    if (found == m_Nodes.end())
        return false;
    NodeMap::iterator it = std::next(found);
    // Steps over siblings that sort between the directory and its first child. Running out of keys
    // with the same beginning means the directory is empty, which is still a success.
    while (it != m_Nodes.end() && !IsInside(it->first, key))
    {
        if (!key.empty() && it->first.compare(0, key.size(), key) != 0)
            return true;
        ++it;
    }
    for (; it != m_Nodes.end() && IsInside(it->first, key); ++it)
    {
        // The search for a further '/' starts behind the directory's own separator. For "data"
        // that is index 5, so "data/sub/x" has one at index 8 and is left out of a flat listing,
        // while "data/a" stays.
        const size_t restStart = key.empty() ? 0 : key.size() + 1;
        if (!recursive && it->first.find('/', restStart) != EngineString::npos)
            continue;
        const MemoryNode* node = it->second;
        const EngineString& name = node->displayName.empty() ? it->first : node->displayName;
        // Items carry their path from the root, not from the listed directory, and get the prefix
        // only if the caller's path began with it.
        std::string itemPath = absolute ? std::string(m_Prefix.c_str()) + "/" + name.c_str() : std::string(name.c_str());
        FileEntryInfo info{};
        // Longer paths are cut at kMaxFilePathLength. The zeroed info ends a shorter one, which
        // the strrchr below depends on.
        const size_t length = itemPath.size() < kMaxFilePathLength ? itemPath.size() : kMaxFilePathLength;
        std::memcpy(info.path, itemPath.data(), length);
        info.isDirectory = node->data == nullptr ? 1 : 0;
        info.modified = node->modified;
        const char* slash = std::strrchr(info.path, '/');
        if (IsFilteredOut(info, slash != nullptr ? slash + 1 : info.path, filter))
            continue;
        out.push_back(info);
    }
    return true;
}

FileEntry MakeMemoryFileEntry(MemoryLabel label, FileOpenMode mode, void* bytes, uint64_t length, bool takeOwnership)
{
    SingleBlockMemoryFileData* data = NORVA_NEW(SingleBlockMemoryFileData, label)(label, bytes, length, takeOwnership);
    if (data == nullptr)
        return FileEntry();
    // The file takes its own reference to data, so the one from construction is released next.
    // That happens before the null check on purpose: if the file could not be allocated, the
    // release gives up the last reference.
    MemoryFile* file = NORVA_NEW(MemoryFile, label)(label, data, mode);
    // The file holds the only reference from here on.
    MemoryFileData::Release(data, label);
    if (file == nullptr)
        return FileEntry();
    return CreateFileAdapterEntry(label, file, true);
}
