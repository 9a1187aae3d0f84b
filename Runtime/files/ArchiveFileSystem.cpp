/*
 * Presents the nodes of mounted archives as read-only files below a path prefix. Mounting enters
 * each usable node name in one table, and path queries reduce the path to a table key and look it
 * up there. Opening a file creates an ArchiveReadFile that keeps its reader alive and maps
 * positions in the node to positions in the archive's data. m_Lock guards the table, the reader
 * list and the map of mounted archives.
 */
#include "Runtime/files/ArchiveFileSystem.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <sparsehash/dense_hash_map>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/core/utility/PathNameUtility.h"

namespace
{
struct EngineTextHash
{
    size_t operator()(const std::string& text) const
    {
        // The bytes are taken as unsigned, so the hash of non-ASCII paths does not depend on the
        // signedness of char.
        size_t h = 5381;
        for (unsigned char c : text)
            h = (h * 33) ^ c;
        return h;
    }
};

typedef google::dense_hash_map<std::string, ArchiveStorageReader*, EngineTextHash> MountedArchiveMap;

// The class holds the map as an untyped pointer; this is the one place that restores its type.
MountedArchiveMap& Mounted(void* map)
{
    return *static_cast<MountedArchiveMap*>(map);
}

bool StartsWith(const char* text, const EngineString& prefix)
{
    return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// A node name becomes a path below the prefix, so it must not climb out of
// it, start at the root or hide components behind empty ones. Lookups turn
// backslashes into slashes and drop "." components, so names holding
// either could never be opened.
bool IsUsableNodeName(const EngineString& name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != EngineString::npos)
        return false;
    // Checks one component per pass. "data/level0" passes; "a//b" and "a/" fail on an empty
    // component, and "a/../b" fails on "..".
    size_t start = 0;
    for (;;)
    {
        const size_t slash = name.find('/', start);
        const size_t end = slash == EngineString::npos ? name.size() : slash;
        const size_t length = end - start;
        if (length == 0 || (length == 1 && name[start] == '.') || (length == 2 && name.compare(start, 2, "..") == 0))
            return false;
        if (slash == EngineString::npos)
            return true;
        start = slash + 1;
    }
}
}

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node)
    : m_Reader(reader)
    , m_Node(node)
    , m_Position(0)
{
    // The node pointer leads into the reader's node list, so the reader must live as long as this
    // file uses it.
    m_Reader->Retain();
    // A failed reopening is not reported here; reads then fail.
    m_Reader->OpenFile();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

// Clearing m_Reader makes a second call harmless, which matters because the destructor closes as
// well. The storage is closed before the reference is dropped, since Release may destroy the
// reader.
bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

uint64_t ArchiveReadFile::Size()
{
    return m_Node->size;
}

// Positions are relative to the node. In a node of 100 bytes, a request for 20 at position 90 is
// cut to 10, and one at position 100 asks for 0 bytes. This also moves the position that Read
// continues from.
bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    // Refusing positions past the end first keeps the unsigned subtraction below from wrapping.
    if (m_Reader == nullptr || position > m_Node->size)
        return false;
    uint64_t got = 0;
    const bool ok = m_Reader->Read(m_Node->offset + position, std::min(size, m_Node->size - position), buffer, &got);
    // After a failure the position is the one asked for, even if some bytes were reported.
    m_Position = ok ? position + got : position;
    if (bytesRead != nullptr)
        *bytesRead = got;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

// From the end, the offset counts backwards: 10 in a node of 100 bytes gives 90. Targets must lie
// below the size, so the end itself is refused, and an empty node accepts no seek. A refused seek
// leaves the position unchanged.
bool ArchiveReadFile::Seek(int64_t offset, FileSeekOrigin origin)
{
    int64_t target = offset;
    if (origin == kSeekCurrent && __builtin_add_overflow(int64_t(m_Position), offset, &target))
        return false;
    if (origin == kSeekEnd && __builtin_sub_overflow(int64_t(m_Node->size), offset, &target))
        return false;
    if (target < 0 || uint64_t(target) >= m_Node->size)
        return false;
    m_Position = uint64_t(target);
    return true;
}

ArchiveFileSystem::ArchiveFileSystem(const char* prefix)
    : m_Prefix(prefix != nullptr ? prefix : "")
    , m_MountedArchives(nullptr)
{
    // With "archive:/" the stored prefix is "archive:", so GetNodePath can treat the slash after
    // it as a separator.
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
    MountedArchiveMap* map = new MountedArchiveMap();
    // dense_hash_map needs its empty key before the first insertion and its deleted key before any
    // erase. Neither may be used as a real key.
    map->set_empty_key(std::string());
    map->set_deleted_key(std::string("<>"));
    m_MountedArchives = map;
}

// Drops the reference held for each archive mounted by path. Readers given to AddReader are not
// retained there, so they are not released here.
ArchiveFileSystem::~ArchiveFileSystem()
{
    MountedArchiveMap* map = &Mounted(m_MountedArchives);
    for (auto& mounted : *map)
        mounted.second->Release();
    delete map;
}

// The archive is opened before the lock is taken, so lookups do not wait for that work. On success
// the map keeps the reader's initial reference; each failure path gives it back.
bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* mountPrefix)
{
    const std::string path = archivePath != nullptr ? archivePath : "";
    ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    if (reader == nullptr)
        return false;
    if (reader->OpenArchive(path.c_str(), 0) != kArchiveReadOk)
    {
        reader->Release();
        return false;
    }
    // Must precede AddReaderLocked, which builds the table keys from this prefix.
    reader->SetMountPrefix(mountPrefix);
    Mutex::AutoLock lock(m_Lock);
    MountedArchiveMap& map = Mounted(m_MountedArchives);
    // The dense map cannot hold its two reserved keys.
    if (path.empty() || path == "<>" || !map.insert(std::make_pair(path, reader)).second)
    {
        reader->CloseFile();
        reader->Release();
        return false;
    }
    AddReaderLocked(reader);
    // Mounting needs only the node list from here on; each ArchiveReadFile opens the storage again
    // for its own reads.
    reader->CloseFile();
    return true;
}

bool ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    AddReaderLocked(reader);
    return true;
}

// The caller holds m_Lock. The table stores pointers into the reader's node list, so that list
// must stay unchanged while its entries are present.
void ArchiveFileSystem::AddReaderLocked(ArchiveStorageReader* reader)
{
    m_Readers.push_back(reader);
    for (const ArchiveNode& node : reader->GetNodes())
    {
        // The two parts are joined without a separator: prefix "mods/" and node "a.txt" give
        // "mods/a.txt".
        const EngineString key = reader->GetMountPrefix() + node.name;
        if (!IsUsableNodeName(key))
        {
            ErrorString(Format("Archive node '%s' cannot name a file and is left out: %s", key.c_str(), reader->GetPath()));
            continue;
        }
        // Assignment replaces an existing entry, so the reader added last wins a name that several
        // archives share.
        m_NodeTable[key] = NodeRef(reader, &node);
    }
}

// A reader that is not in the list counts as already removed and answers true.
bool ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    auto found = std::find(m_Readers.begin(), m_Readers.end(), reader);
    if (found == m_Readers.end())
        return true;
    // A key that a later reader took over stays with that reader.
    for (const ArchiveNode& node : reader->GetNodes())
    {
        auto entry = m_NodeTable.find(reader->GetMountPrefix() + node.name);
        // Comparing the reader keeps names that now belong to another archive.
        if (entry != m_NodeTable.end() && entry->second.first == reader)
            m_NodeTable.erase(entry);
    }
    m_Readers.erase(found);
    return true;
}

bool ArchiveFileSystem::HasReaders()
{
    Mutex::AutoLock lock(m_Lock);
    return !m_Readers.empty();
}

// Normalises a path into a table key: with prefix "archive:", "archive:/a//./b" becomes "a/b". The
// prefix alone succeeds with an empty key, which stands for the root. A prefix such as "/data"
// does not match "/database", and any ".." component is refused.
bool ArchiveFileSystem::GetNodePath(const char* path, EngineString& key) const
{
    key.clear();
    const char* rest = path != nullptr ? path : "";
    if (m_Prefix.empty() || !StartsWith(rest, m_Prefix))
        return false;
    rest += m_Prefix.size();
    // "archive:" takes its names directly after the colon as well.
    if (*rest != '\0' && *rest != '/' && m_Prefix.back() != ':')
        return false;
    while (*rest != '\0')
    {
        // Skipping runs of slashes may reach the end of the text; the length is then 0 and nothing
        // is appended.
        while (*rest == '/')
            ++rest;
        const char* end = std::strchr(rest, '/');
        const size_t length = end != nullptr ? size_t(end - rest) : std::strlen(rest);
        if (length == 2 && rest[0] == '.' && rest[1] == '.')
            return false;
        if (length > 0 && !(length == 1 && rest[0] == '.'))
        {
            if (!key.empty())
                key.push_back('/');
            key.append(rest, length);
        }
        rest += length;
    }
    return true;
}

// Takes m_Lock itself, and Open calls it with that lock already held, so the code relies on a
// mutex that its owner can lock again. A pair of nulls means not found.
std::pair<ArchiveStorageReader*, const ArchiveNode*> ArchiveFileSystem::FindNode(const char* path)
{
    EngineString key;
    if (!GetNodePath(path, key))
        return NodeRef(nullptr, nullptr);
    Mutex::AutoLock lock(m_Lock);
    auto found = m_NodeTable.find(key);
    if (found == m_NodeTable.end())
        return NodeRef(nullptr, nullptr);
    return found->second;
}

bool ArchiveFileSystem::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    // Held from the lookup until the file has retained the reader, so RemoveReader cannot take the
    // entry out in between.
    Mutex::AutoLock lock(m_Lock);
    const NodeRef node = FindNode(entry.Path());
    if (node.first == nullptr)
        return false;
    ArchiveReadFile* file = NORVA_NEW(ArchiveReadFile, kMemFile)(node.first, node.second);
    if (file == nullptr)
        return false;
    entry.handler = this;
    entry.accessorHandler = this;
    // Stored as IFile* because OpenFileOf casts the pointer back to exactly that type.
    entry.file = static_cast<IFile*>(file);
    return true;
}

static IFile* OpenFileOf(FileEntry& entry)
{
    return static_cast<IFile*>(entry.file);
}

bool ArchiveFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool ArchiveFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool ArchiveFileSystem::Close(FileEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // Deleting the file runs its destructor, which closes the storage and drops the reader
    // reference. With entry.file cleared, later reads and a second close answer false.
    NORVA_DELETE(file, kMemFile);
    entry.file = nullptr;
    entry.lastError = kFileErrorNone;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(FileEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

// An open file answers for itself; otherwise the path is looked up, and an unknown path gives 0.
uint64_t ArchiveFileSystem::Size(FileEntry& entry)
{
    if (IFile* file = OpenFileOf(entry))
        return file->Size();
    const NodeRef node = FindNode(entry.Path());
    return node.first != nullptr ? node.second->size : 0;
}

// Judges the form of the path only; no node of that name has to exist.
bool ArchiveFileSystem::OwnsPath(const char* path)
{
    EngineString key;
    return GetNodePath(path, key);
}

EngineString ArchiveFileSystem::ToAbsolute(const char* path)
{
    return MakeEngineString(AppendPathName(m_Prefix.c_str(), path != nullptr ? path : ""));
}

bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    return path != nullptr && StartsWith(path, m_Prefix);
}

void ArchiveFileSystem::InitEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

// parent is filled in whatever the result. The root has no node of its own, since empty names are
// refused on mounting, so a parent that is the root answers false.
bool ArchiveFileSystem::GetParent(const char* path, EngineString& parent)
{
    parent = MakeEngineString(DeleteLastPathNameComponent(path != nullptr ? path : ""));
    return FindNode(parent.c_str()).first != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    const NodeRef node = FindNode(entry.Path());
    return node.first != nullptr && (node.second->flags & kNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    return FindNode(entry.Path()).first != nullptr;
}

bool ArchiveFileSystem::Move(FileEntry& source, FileEntry&)
{
    source.lastError = kFileErrorNotSupported;
    return false;
}

// Relies on the table being sorted by name, which puts a directory's contents after its own entry.
// Results are appended to out without clearing it. A directory without a node of its own, or the
// root of an empty table, answers false.
bool ArchiveFileSystem::Enumerate(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void*, uint32_t filter)
{
    EngineString key;
    if (!GetNodePath(directory.Path(), key))
        return false;
    const bool absolute = IsAbsolute(directory.Path());
    Mutex::AutoLock lock(m_Lock);
    auto it = m_NodeTable.begin();
    if (!key.empty())
    {
        it = m_NodeTable.find(key);
        if (it == m_NodeTable.end())
            return false;
        // Steps over the directory's own entry.
        ++it;
    }
    else if (it == m_NodeTable.end())
    {
        return false;
    }
    const size_t d = key.size();
    for (; it != m_NodeTable.end(); ++it)
    {
        const EngineString& name = it->first;
        // In sorted order, the first name without this beginning ends the listing.
        if (name.compare(0, d, key) != 0)
            break;
        // Names that merely begin with the directory's name are siblings.
        if (d > 0 && (name.size() <= d || name[d] != '/'))
            continue;
        // The search for a further slash starts behind the directory's own. Listing "a" without
        // recursion gives "a/b" but skips "a/b/c". A sibling such as "a.txt" sorts between "a" and
        // "a/b", which is why the test above continues instead of stopping.
        const size_t from = d > 0 ? d + 1 : 0;
        if (!recursive && name.find('/', from) != EngineString::npos)
            continue;
        FileEntryInfo info = {};
        const EngineString path = absolute ? m_Prefix + "/" + name : name;
        // Longer paths are cut to kMaxFilePathLength, and the terminator goes right behind the
        // copied bytes.
        const size_t length = std::min(path.size(), kMaxFilePathLength);
        std::memcpy(info.path, path.data(), length);
        info.path[length] = '\0';
        info.isDirectory = (it->second.second->flags & kNodeDirectory) != 0 ? 1 : 0;
        const size_t slash = name.find_last_of('/');
        const char* last = name.c_str() + (slash == EngineString::npos ? 0 : slash + 1);
        if (IsFilteredOut(info, last, filter))
            continue;
        out.push_back(info);
    }
    return true;
}

// Gives a handler with its archive already mounted, or null. If mounting fails, the handler is
// deleted under the label it was made with, so the caller has nothing to clean up.
FileSystemHandler* CreatePlayerDataArchiveHandler(const char* mountPoint, const char* archivePath)
{
    ArchiveFileSystem* handler = NORVA_NEW(ArchiveFileSystem, kMemFile)(mountPoint);
    if (handler == nullptr)
        return nullptr;
    if (!handler->MountArchive(archivePath, nullptr))
    {
        NORVA_DELETE(handler, kMemFile);
        return nullptr;
    }
    return handler;
}
