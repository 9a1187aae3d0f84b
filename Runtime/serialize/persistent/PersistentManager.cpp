/*
 * Brings objects stored in serialized files to life. A file gets an index and a stream record,
 * opened on first use, and the remapper ties its local IDs to instance IDs. Loading puts a
 * produced object into the activation queue, reads its data and marks it completed; integration
 * then moves it out, registers, repairs and awakens it. The loading mutex guards streams,
 * reference tables and remapper, the queue mutex guards the queue, and code that needs both takes
 * the loading mutex first. Both are locked again by methods that already hold them, so they must
 * be re-entrant.
 */
#include "Runtime/serialize/persistent/PersistentManager.h"

#include <algorithm>
#include <sparsehash/dense_hash_map>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/files/AsyncReadManager.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/serialize/files/SerializedFile.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

namespace
{
PersistentManager* s_PersistentManager = nullptr;

constexpr const char* kDefaultResourcesPath = "library/norva default resources";
constexpr const char* kEditorResourcesPath = "library/norva editor resources";
constexpr int kLoadObjectMode = 1;

using QueueHash = InstanceIDHash;

bool IsBuiltinResourcesPath(const std::string& path)
{
    return StrICmp(path.c_str(), kDefaultResourcesPath) == 0 || StrICmp(path.c_str(), kEditorResourcesPath) == 0;
}

// Sorted pair tables, searched by their first member.
int32_t FindInTable(const std::vector<std::pair<int32_t, int32_t>>& table, int32_t key, bool& found)
{
    // In a table {0,5},{1,2} key 1 gives 2. A missing key gives 0, which is also a valid value, so
    // callers have to look at found.
    const auto it = std::lower_bound(table.begin(), table.end(), key, [](const std::pair<int32_t, int32_t>& p, int32_t k) { return p.first < k; });
    found = it != table.end() && it->first == key;
    return found ? it->second : 0;
}

void SetInTable(std::vector<std::pair<int32_t, int32_t>>& table, int32_t key, int32_t value)
{
    // Inserting at the lower bound keeps the table sorted for FindInTable; a key already present
    // gets the new value instead of a second entry.
    const auto it = std::lower_bound(table.begin(), table.end(), key, [](const std::pair<int32_t, int32_t>& p, int32_t k) { return p.first < k; });
    if (it != table.end() && it->first == key)
        it->second = value;
    else
        table.insert(it, {key, value});
}

bool IsOnRemovedList(const StreamRecord& record, int64_t localID)
{
    // The file still contains a removed object; the lookups in this class filter it out with this
    // test.
    return record.removed != nullptr && std::find(record.removed->begin(), record.removed->end(), localID) != record.removed->end();
}
}

// Produced objects on their way to the registry, keyed by instance ID. The queue owns them until
// they are taken out, and the manager's destructor deletes those left over.
struct PersistentManager::ActivationQueue
{
    google::dense_hash_map<InstanceID, QueuedObject, QueueHash> map;

    ActivationQueue()
    {
        // A dense_hash_map needs an empty key before the first insert and a deleted key before the
        // first erase. Neither value may be used as a real instance ID.
        map.set_empty_key(-1);
        map.set_deleted_key(-2);
    }
    // Back to the initial bucket count.
    void Reset() { map.clear(); }
};

// --- LoadProgress ---

void LoadProgress::Step()
{
    // Clamped, so extra steps can't push the output past weight. With total 4 and weight 0.5 the
    // first step from zero reports 0.125; an empty load reports 1 at once.
    done = std::min(done + 1.0f, total);
    if (output != nullptr)
        *output = total == 0.0f ? 1.0f : done * weight / total;
}

void LoadProgress::Call(Object* object) const
{
    for (const PostReadCallback& callback : callbacks)
        callback.function(object, callback.userData);
}

// --- construction ---

PersistentManager::PersistentManager()
    : m_Remapper(NORVA_NEW(InstanceIDRemapper, kMemSerialization)()), m_ActiveReadingFileIndex(-1), m_ActiveWritingFileIndex(-1),
      m_Queue(NORVA_NEW(ActivationQueue, kMemDynamicArray)())
{
    // The constructor publishes the instance itself, which is why CreatePersistentManager can drop
    // the pointer that new returns.
    SetPersistentManager(this);
}

PersistentManager::~PersistentManager()
{
    {
        // The inner block releases the lock before the members, this mutex among them, are
        // destroyed.
        Mutex::AutoLock lock(m_LoadingMutex);
        for (StreamRecord& record : m_Streams)
            CloseStream(record, true);
        NORVA_DELETE(m_Remapper, kMemSerialization);
        m_Remapper = nullptr;
    }
    // Produced objects that never reached the registry belong to no one else.
    for (const auto& entry : m_Queue->map)
        DeleteObjectWithoutUnregister(entry.second.object);
    NORVA_DELETE(m_Queue, kMemDynamicArray);
    // Another manager may have been installed since; its registration must survive this one's end.
    if (s_PersistentManager == this)
        SetPersistentManager(nullptr);
}

// The base class knows no files: these four defaults answer "unknown", and a derived class
// supplies the real naming. Index -1 makes GetStream return an empty record and the remapper
// return no ID.
int32_t PersistentManager::GetFileIndex(const FileIdentifier&, bool)
{
    return -1;
}

int32_t PersistentManager::GetFileIndex(const std::string&, bool)
{
    return -1;
}

std::string PersistentManager::GetPathName(int32_t)
{
    return std::string();
}

FileIdentifier PersistentManager::GetFileIdentifier(int32_t)
{
    return FileIdentifier();
}

// Keeps the three arrays the same length, since a file index is used in each of them. A derived
// class has to call this once for each index it hands out, in ascending order.
void PersistentManager::AddStreamForNewFileIndex()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// --- identifiers ---

bool PersistentManager::InstanceIDToFileAndLocalID(InstanceID id, SerializedFileLocalID& out)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    return m_Remapper->GetFileAndLocalID(id, out);
}

// Does not open the file: a path and local ID that nothing has loaded yet still get a stable
// instance ID.
InstanceID PersistentManager::GetInstanceIDFromPathAndLocalID(const std::string& path, int64_t localID)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, true);
    return m_Remapper->GetOrCreateInstanceID(SerializedFileLocalID{index, localID});
}

// Drops the mapped IDs but neither closes the stream nor touches live objects. Asking for the same
// pair later yields a different ID.
bool PersistentManager::ForgetFileInstanceIDs(const std::string& path)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, false);
    if (index == -1)
        return false;
    std::vector<InstanceID> removed;
    m_Remapper->RemoveFile(index, removed);
    return true;
}

void PersistentManager::GetLoadedInstanceIDsOfFile(const std::string& path, std::set<InstanceID>& out)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, false);
    if (index == -1)
        return;
    std::vector<InstanceID> ids;
    // Reports mapped IDs only; those answered by a preallocated range are not listed.
    m_Remapper->GetInstanceIDsOfFile(index, ids);
    // Clearing the live IDs of a copy tells which ones are alive.
    std::vector<InstanceID> cleared = ids;
    {
        ObjectCreationLock creation;
        ClearLiveInstanceIDs(cleared.data(), int(cleared.size()));
    }
    // A zeroed slot in the copy means that ID was live, and the untouched list still has its
    // number.
    for (size_t i = 0; i < ids.size(); ++i)
        if (cleared[i] == kInstanceIDNone)
            out.insert(ids[i]);
}

// File number 0 in a reference means the referring file itself, and path ID 0 means no object.
// Other file numbers go through that file's table: if number 2 of file 4 stands for global file 7,
// {2, 50} becomes the instance ID of {7, 50}.
InstanceID PersistentManager::LocalFileReferenceToInstanceID(int32_t fileIndex, const SerializedObjectReference& reference)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    if (reference.pathID == 0)
        return kInstanceIDNone;
    int32_t global = fileIndex;
    if (reference.fileID != 0)
    {
        // Must precede the table access below: the index is -1 when no file is being read.
        if (fileIndex < 0 || size_t(fileIndex) >= m_LocalToGlobal.size())
            return kInstanceIDNone;
        bool found = false;
        global = FindInTable(m_LocalToGlobal[size_t(fileIndex)], reference.fileID, found);
        if (!found)
            return kInstanceIDNone;
    }
    return m_Remapper->GetOrCreateInstanceID(SerializedFileLocalID{global, reference.pathID});
}

// Only meaningful during a read. Otherwise the active index is -1 and the answer is no object,
// whatever the file number.
InstanceID PersistentManager::FileReferenceToInstanceID(const SerializedObjectReference& reference)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    return LocalFileReferenceToInstanceID(m_ActiveReadingFileIndex, reference);
}

void PersistentManager::InstanceIDToFileReference(InstanceID id, SerializedObjectReference& out)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    // The null reference is the answer on each early return below.
    out = SerializedObjectReference{0, 0};
    SerializedFileLocalID pair;
    if (id == kInstanceIDNone || !m_Remapper->GetFileAndLocalID(id, pair))
        return;
    const int32_t w = m_ActiveWritingFileIndex;
    // Without a file being written there is no table to answer from.
    if (w < 0 || size_t(w) >= m_Streams.size())
        return;
    bool found = false;
    // A hit on the file being written gives 0, the entry RegisterFileReferences stored for the
    // file itself.
    const int32_t local = FindInTable(m_GlobalToLocal[size_t(w)], pair.fileIndex, found);
    if (found)
    {
        out = SerializedObjectReference{local, pair.localID};
        return;
    }
    SerializedFile* file = GetStream(w).stream;
    if (file == nullptr)
        return;
    // First reference to this file from the one being written. The list size after the append is
    // the new number, since externals count from 1: a file with two externals gives the new one
    // number 3.
    file->AddExternal(GetFileIdentifier(pair.fileIndex));
    const int32_t n = int32_t(file->GetExternals().size());
    // Both directions are recorded, so the next reference to that file reuses the number and
    // reading it back finds the same file.
    SetInTable(m_GlobalToLocal[size_t(w)], pair.fileIndex, n);
    SetInTable(m_LocalToGlobal[size_t(w)], n, pair.fileIndex);
    out = SerializedObjectReference{n, pair.localID};
}

// --- streams ---

bool PersistentManager::IsAcceptablePath(const std::string& path) const
{
    // The built-in names and the remapped paths are accepted before the form of the path is looked
    // at, so a remapped key may be absolute.
    if (IsBuiltinResourcesPath(path))
        return true;
    for (const auto& remap : m_PathRemaps)
        if (StrICmp(remap.first.c_str(), path.c_str()) == 0)
            return true;
    // A colon is refused anywhere in the path, which covers drive letters as well as schemes.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        // Only a whole component counts: "maps/../x" is refused, while "maps/a..b" passes.
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

std::string PersistentManager::ResolveAbsolutePath(const std::string& path) const
{
    // A remap wins and its replacement is used as it stands, without the data folder in front.
    // With no data folder set, the path is made absolute by GetAbsolutePath.
    for (const auto& remap : m_PathRemaps)
        if (StrICmp(remap.first.c_str(), path.c_str()) == 0)
            return remap.second;
    if (!m_DataFolder.empty())
        return AppendPathName(m_DataFolder, path);
    const EngineString absolute = GetAbsolutePath(path);
    return std::string(absolute.c_str(), absolute.size());
}

// Opens the file on first use, so callers need the loading mutex and must test the stream for
// null. A failed open is not remembered as final: the stream stays null and the next call tries
// again.
StreamRecord& PersistentManager::GetStream(int32_t fileIndex)
{
    static StreamRecord s_None;
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
    {
        // The placeholder is shared by all calls, so it is reset in case an earlier caller wrote
        // to it.
        s_None = StreamRecord();
        return s_None;
    }
    // The record is indexed afresh throughout this method, because registering references can
    // append to m_Streams.
    if (m_Streams[size_t(fileIndex)].stream != nullptr)
        return m_Streams[size_t(fileIndex)];

    const std::string path = GetPathName(fileIndex);
    if (path.empty())
        return m_Streams[size_t(fileIndex)];
    // Paths come from data (external references): only files inside the
    // data folder and the built-in resources may be opened through them.
    if (!IsAcceptablePath(path))
    {
        ErrorString(Format("Refusing to open the serialized file '%s': only relative paths inside the data folder are allowed.", path.c_str()));
        // Any value but 1 leads GetLoadErrorMessage to its general text.
        m_Streams[size_t(fileIndex)].openResult = -1;
        return m_Streams[size_t(fileIndex)];
    }
    const std::string absolutePath = ResolveAbsolutePath(path);
    // A missing file is no logged error here, and openResult keeps its former value.
    if (!FileExists(absolutePath))
        return m_Streams[size_t(fileIndex)];

    const uint32_t readFlags = IsBuiltinResourcesPath(path) ? uint32_t(kLoadingBuiltinResources) : 0u;
    SerializedFile* file = NORVA_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup images;
    // Resource images are optional companions of the file: a missing one leaves its slot as it was
    // constructed.
    const char* extensions[2] = {"resG", "res"};
    for (int slot = 0; slot < 2; ++slot)
    {
        const std::string imagePath = AppendPathNameExtension(absolutePath, extensions[slot]);
        if (FileExists(imagePath))
            images.images[slot] = NORVA_NEW(ResourceImage, kMemFile)(imagePath);
    }
    const int result = file->Create(absolutePath.c_str(), images, SerializedFile::kDefaultBlockSize, readFlags, 0, -1);
    m_Streams[size_t(fileIndex)].openResult = result;
    if (result != 0)
    {
        file->Release();
        m_Streams[size_t(fileIndex)].stream = nullptr;
    }
    else
    {
        // The stream goes into the record first, because RegisterFileReferences fetches it from
        // there.
        m_Streams[size_t(fileIndex)].stream = file;
        RegisterFileReferences(fileIndex);
    }
    return m_Streams[size_t(fileIndex)];
}

// Fills the two tables that translate between the file numbers stored in this file and global file
// indices. Files it refers to get an index here but are not opened, so opening one file does not
// pull in a chain of others.
void PersistentManager::RegisterFileReferences(int32_t fileIndex)
{
    SerializedFile* file = m_Streams[size_t(fileIndex)].stream;
    // The maximum keeps a higher value recorded before the file was reopened.
    m_Streams[size_t(fileIndex)].highestLocalID = std::max(m_Streams[size_t(fileIndex)].highestLocalID, file->GetHighestLocalID());
    const std::vector<FileIdentifier> externals = file->GetExternals();
    for (size_t j = 0; j < externals.size(); ++j)
    {
        const int32_t g = GetFileIndex(externals[j], true);
        // List position j becomes file number j + 1, because 0 is kept for the file itself.
        SetInTable(m_GlobalToLocal[size_t(fileIndex)], g, int32_t(j + 1));
        SetInTable(m_LocalToGlobal[size_t(fileIndex)], int32_t(j + 1), g);
    }
    // Written last, so a file that lists itself among its externals still maps to 0.
    SetInTable(m_GlobalToLocal[size_t(fileIndex)], fileIndex, 0);
    SetInTable(m_LocalToGlobal[size_t(fileIndex)], 0, fileIndex);
}

// Null covers an unknown file, one that can't be opened, a local ID it doesn't contain and an
// object on the removed list; callers treat these alike.
SerializedFile* PersistentManager::GetFileHoldingObject(int32_t fileIndex, int64_t localID)
{
    if (fileIndex == -1)
        return nullptr;
    StreamRecord& record = GetStream(fileIndex);
    if (record.stream == nullptr || !record.stream->HasObject(localID) || IsOnRemovedList(record, localID))
        return nullptr;
    return record.stream;
}

// Opens the file if needed, unlike IsStreamLoaded, which merely looks.
SerializedFile* PersistentManager::GetSerializedFile(const std::string& path)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    return GetStream(GetFileIndex(path, true)).stream;
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, false);
    return index != -1 && m_Streams[size_t(index)].stream != nullptr;
}

// Puts a file under a path name while reading it from a separate absolute path, from the given
// offset and with the given size. No resource images are looked up for it.
bool PersistentManager::LoadExternalStream(const std::string& path, const std::string& absolutePath, uint32_t readFlags, uint32_t offset, int64_t size)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, true);
    if (index == -1)
        return false;
    // Replacing an open stream would lose the reference held on it, so the caller has to unload it
    // first.
    if (m_Streams[size_t(index)].stream != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!FileExists(absolutePath))
        return false;
    SerializedFile* file = NORVA_NEW(SerializedFile, kMemSerialization)();
    const int result = file->Create(absolutePath.c_str(), ResourceImageGroup(), SerializedFile::kDefaultBlockSize, readFlags, offset, size);
    m_Streams[size_t(index)].openResult = result;
    if (result != 0)
    {
        file->Release();
        return false;
    }
    file->SetIsExternalStream(true);
    m_Streams[size_t(index)].stream = file;
    RegisterFileReferences(index);
    // The external paths have a mutex of their own so that IsExternalStream can answer while a
    // long load holds the loading mutex.
    Mutex::AutoLock pathLock(m_ExternalPathMutex);
    m_ExternalStreams.insert(path);
    return true;
}

// Keeping the removed list while closing makes the removed objects stay hidden when the file is
// opened again.
void PersistentManager::CloseStream(StreamRecord& record, bool freeRemovedList)
{
    if (freeRemovedList && record.removed != nullptr)
    {
        NORVA_DELETE(record.removed, kMemSerialization);
        record.removed = nullptr;
    }
    if (record.stream != nullptr)
        record.stream->Release();
    record.stream = nullptr;
}

void PersistentManager::UnloadStream(const std::string& path, bool freeRemovedList)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, false);
    if (index == -1 || m_Streams[size_t(index)].stream == nullptr)
        return;
    CloseStream(m_Streams[size_t(index)], freeRemovedList);
    // The tables belong to the open stream and are rebuilt when it is reopened. The file index and
    // the mapped instance IDs stay, so references held elsewhere remain valid.
    m_GlobalToLocal[size_t(index)].clear();
    m_LocalToGlobal[size_t(index)].clear();
    Mutex::AutoLock pathLock(m_ExternalPathMutex);
    m_ExternalStreams.erase(path);
}

void PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_LoadingMutex);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamRecord& record = m_Streams[i];
        if (record.stream == nullptr)
            continue;
        // Two kinds stay open. GetStream would reopen an external stream by its path name alone,
        // without the separate location and offset, and closing a file here frees its removed
        // list, which would bring the removed objects back.
        const bool hasRemoved = record.removed != nullptr && !record.removed->empty();
        if (record.stream->IsExternalStream() || hasRemoved)
        {
            ++kept;
            continue;
        }
        CloseStream(record, true);
        m_GlobalToLocal[i].clear();
        m_LocalToGlobal[i].clear();
        ++closed;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, kept);
}

bool PersistentManager::IsExternalStream(const std::string& path)
{
    Mutex::AutoLock pathLock(m_ExternalPathMutex);
    return m_ExternalStreams.count(path) != 0;
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& replacement)
{
    // The order has to ignore case just as the equality test does, or the search could miss an
    // entry that differs in case.
    const auto less = [](const std::pair<std::string, std::string>& entry, const std::string& key) { return StrICmp(entry.first.c_str(), key.c_str()) < 0; };
    const auto it = std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, less);
    const bool exists = it != m_PathRemaps.end() && StrICmp(it->first.c_str(), path.c_str()) == 0;
    if (replacement.empty())
    {
        if (exists)
            m_PathRemaps.erase(it);
        return;
    }
    if (!exists)
        m_PathRemaps.insert(it, {path, replacement});
}

// Tries to open the file and returns an empty string on success, so callers also use it to open a
// file ahead of reading.
std::string PersistentManager::GetLoadErrorMessage(const std::string& path)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, true);
    if (index == -1)
        return Format("Unknown error occurred while loading '%s'.", path.c_str());
    const StreamRecord& record = GetStream(index);
    if (record.stream != nullptr)
        return std::string();
    // The result comes from the latest attempt to open the file; 1 is the one code with its own
    // message.
    if (record.openResult == 1)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of Norva supports.", path.c_str());
    return Format("Unknown error occurred while loading '%s'.", path.c_str());
}

// --- objects of a file ---

void PersistentManager::GetLocalIDsOfFile(const std::string& path, dynamic_array<int64_t>& out)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, true);
    if (index == -1)
        return;
    StreamRecord& record = GetStream(index);
    if (record.stream == nullptr)
        return;
    // Results are appended, so what out already holds stays. An unknown or unreadable file adds
    // nothing.
    dynamic_array<int64_t> ids(kMemTempAlloc);
    record.stream->GetProducibleLocalIDs(ids);
    for (int64_t id : ids)
        if (!IsOnRemovedList(record, id))
            out.push_back(id);
}

// The two outputs grow in step: classes[i] belongs to ids[i] as long as both start with equal
// length. Removed objects are left out by GetLocalIDsOfFile.
void PersistentManager::GetLocalIDsAndClassesOfFile(const std::string& path, dynamic_array<int64_t>& ids, dynamic_array<const TypeRecord*>& classes)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    dynamic_array<int64_t> local(kMemTempAlloc);
    GetLocalIDsOfFile(path, local);
    SerializedFile* file = GetStream(GetFileIndex(path, true)).stream;
    if (file == nullptr)
        return;
    for (int64_t id : local)
    {
        ids.push_back(id);
        classes.push_back(file->GetTypeRecordOfObject(id));
    }
}

const TypeRecord* PersistentManager::GetObjectClass(const std::string& path, int64_t localID)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, true);
    SerializedFile* file = GetFileHoldingObject(index, localID);
    return file != nullptr ? file->GetTypeRecordOfObject(localID) : nullptr;
}

// Reads the class from the file's own data, so it works for objects that are not loaded, but it
// may open the file to do so.
const TypeRecord* PersistentManager::GetObjectClassByInstanceID(InstanceID id)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    SerializedFileLocalID pair;
    if (!m_Remapper->GetFileAndLocalID(id, pair))
        return nullptr;
    SerializedFile* file = GetFileHoldingObject(pair.fileIndex, pair.localID);
    return file != nullptr ? file->GetTypeRecordOfObject(pair.localID) : nullptr;
}

// Tells whether the object could be loaded from its file, not whether it is live. An abstract
// class can't be instantiated, so its objects count as unavailable.
bool PersistentManager::IsObjectAvailable(InstanceID id)
{
    const TypeRecord* type = GetObjectClassByInstanceID(id);
    return type != nullptr && !type->isAbstract;
}

// Takes no lock, so the caller must hold the loading mutex. If the file can't be opened, nothing
// is recorded.
void PersistentManager::AddToRemovedList(InstanceID id)
{
    SerializedFileLocalID pair;
    if (!m_Remapper->GetFileAndLocalID(id, pair))
        return;
    StreamRecord& record = GetStream(pair.fileIndex);
    if (record.stream == nullptr)
        return;
    // Created with the first removal, so most checks stop at the null pointer. CloseStream frees
    // it on request.
    if (record.removed == nullptr)
        record.removed = NORVA_NEW(dynamic_array<int64_t>, kMemSerialization)(kMemDynamicArray);
    record.removed->push_back(pair.localID);
}

void PersistentManager::MakeObjectUnpersistent(InstanceID id, int mode)
{
    Object* live = FindObjectByInstanceID(id, true);
    // A live object that is already not persistent has nothing to detach, and its file entry is
    // left alone.
    if (live != nullptr && !live->IsPersistent())
        return;
    Mutex::AutoLock lock(m_LoadingMutex);
    // Must run before the mapping is removed: AddToRemovedList needs it to find the file and local
    // ID.
    if (mode == 1)
        AddToRemovedList(id);
    m_Remapper->Remove(id);
    if (live != nullptr)
        live->SetIsPersistent(false);
}

// --- the activation queue ---

Object* PersistentManager::GetQueuedObject(InstanceID id)
{
    Mutex::AutoLock lock(m_QueueMutex);
    const auto it = m_Queue->map.find(id);
    // May hand out an object whose data has not been read yet; GetCompletedQueuedObject filters
    // those out.
    return it != m_Queue->map.end() ? it->second.object : nullptr;
}

Object* PersistentManager::GetCompletedQueuedObject(InstanceID id)
{
    Mutex::AutoLock lock(m_QueueMutex);
    const auto it = m_Queue->map.find(id);
    return it != m_Queue->map.end() && it->second.completed ? it->second.object : nullptr;
}

size_t PersistentManager::GetQueuedObjectCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Queue->map.size();
}

Object* PersistentManager::TakeCompletedQueuedObject(InstanceID id)
{
    bool busy = false;
    return TakeCompletedQueuedObject(id, true, busy);
}

// For callers that must not block: busy set to true means the queue could not be looked at, which
// is different from a null result with busy false.
Object* PersistentManager::TryTakeCompletedQueuedObject(InstanceID id, bool& busy)
{
    return TakeCompletedQueuedObject(id, false, busy);
}

// Takes one finished object out of the queue and makes it live. An entry still being read is left
// in place and the result is null.
Object* PersistentManager::TakeCompletedQueuedObject(InstanceID id, bool wait, bool& busy)
{
    busy = false;
    Object* object = nullptr;
    if (wait)
        m_QueueMutex.Lock();
    else if (!m_QueueMutex.TryLock())
    {
        busy = true;
        return nullptr;
    }
    const auto it = m_Queue->map.find(id);
    if (it != m_Queue->map.end() && it->second.completed)
    {
        object = it->second.object;
        // Leaving the queue and entering the registry happen under one lock, so ProduceObject
        // finds the ID in one place or the other and makes no second object.
        m_Queue->map.erase(it);
        if (object != nullptr)
            Object::RegisterInstanceID(object);
    }
    m_QueueMutex.Unlock();
    // Repair and awakening run object code that can take long, so the queue is already unlocked
    // for the loading thread.
    if (object != nullptr)
    {
        object->CheckConsistency();
        object->AwakeAfterLoad(3);
    }
    return object;
}

void PersistentManager::MarkQueuedObjectComplete(InstanceID id)
{
    Mutex::AutoLock lock(m_QueueMutex);
    const auto it = m_Queue->map.find(id);
    if (it == m_Queue->map.end())
        return;
    // Runs before the flag is set and under the lock, so whoever takes completed objects can't get
    // one whose threaded awake step is still under way.
    if (it->second.object != nullptr)
        it->second.object->AwakeAfterLoadThreaded();
    it->second.completed = true;
}

// Takes back an object that was produced but must not go live. It was not registered, hence the
// delete without unregistering; the delete itself happens outside the queue lock.
void PersistentManager::DiscardQueuedObject(InstanceID id)
{
    Object* object = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        const auto it = m_Queue->map.find(id);
        if (it == m_Queue->map.end())
            return;
        object = it->second.object;
        m_Queue->map.erase(it);
    }
    DeleteObjectWithoutUnregister(object);
}

// Makes the bare object without its data. Null means the file has no usable entry for the local ID
// or the class can't be produced. The script output stays 0 unless a script has to be bound.
Object* PersistentManager::CreateObjectFromFile(SerializedFile& file, int32_t fileIndex, int64_t localID, InstanceID id, InstanceID& script)
{
    script = kInstanceIDNone;
    int32_t classID = -1;
    LocalSerializedObjectIdentifier stored = {-1, 0};
    MemoryLabel label = kMemBaseObject;
    if (!file.GetObjectInfo(localID, classID, stored, label))
        return nullptr;
    // A negative class ID is not looked up and ends in the same error as an unknown class.
    const TypeRecord* type = classID >= 0 ? FindTypeByClassID(classID) : nullptr;
    Object* object = type != nullptr ? Object::Produce(type, id, label, kCreateForLoadingThread) : nullptr;
    if (object == nullptr)
    {
        ErrorString(Format("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though it is needed. "
                           "Try disabling 'Strip Engine Code' in Player Settings.",
                           classID));
        return nullptr;
    }
    // Local ID 0 means no script is stored; on objects that aren't script behaviours a stored
    // script is ignored.
    if (stored.localID == 0 || !object->IsDerivedFrom(FindTypeByClassIDAny(ClassID::ManagedBehaviour)))
        return object;
    // The script from the file's script types, bound by the caller once the
    // queue is unlocked.
    script = LocalFileReferenceToInstanceID(fileIndex, SerializedObjectReference{stored.fileIndex, stored.localID});
    return object;
}

// Finds or creates the queue entry for an ID. Null means there is nothing to read: the object is
// already live or could not be produced. An entry found in the queue leaves created false, which
// tells the caller that others may already hold its object.
QueuedObject* PersistentManager::ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID, InstanceID id, bool markLoadStarted, bool* created)
{
    if (created != nullptr)
        *created = false;
    Object* object = nullptr;
    InstanceID script = kInstanceIDNone;
    QueuedObject* entry = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        const auto it = m_Queue->map.find(id);
        if (it != m_Queue->map.end())
        {
            // Claims the read for the caller, so LoadPendingQueuedObjects won't collect the entry.
            if (markLoadStarted)
                it->second.loadStarted = true;
            return &it->second;
        }
        // The main thread takes finished objects out of the queue while the
        // loading thread reads on (registering them under this lock), so an
        // object missing from the queue may have gone live since the caller
        // looked: never make a second object for its ID.
        if (FindLiveObject(id) != nullptr)
            return nullptr;
        object = CreateObjectFromFile(file, fileIndex, localID, id, script);
        if (object == nullptr)
            return nullptr;
        // The entry goes in before its data is read. If A refers to B and B back to A, the second
        // reference finds A in the queue instead of producing it again.
        auto inserted = m_Queue->map.insert(std::make_pair(id, QueuedObject{id, object, false, markLoadStarted}));
        entry = &inserted.first->second;
        if (created != nullptr)
            *created = true;
    }
    // A script component learns its script before its data is read, so the
    // stored fields land in an instance of the right class. Outside the
    // queue lock: binding makes the managed instance and takes other locks.
    if (script != kInstanceIDNone)
        static_cast<ManagedBehaviour*>(object)->BindScriptWhileLoading(script);
    return entry;
}

// Produces one object and reads its data on the calling thread, leaving it in the queue. The
// loading mutex must be held, since the remapper, the streams and the active file index are used
// without locking here.
Object* PersistentManager::LoadObjectData(InstanceID id)
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        const auto it = m_Queue->map.find(id);
        // Already read, or being read further up the call stack. Returning the object ends cycles
        // of references, though its data may still be incomplete.
        if (it != m_Queue->map.end() && it->second.loadStarted)
            return it->second.object;
    }
    SerializedFileLocalID pair;
    if (!m_Remapper->GetFileAndLocalID(id, pair))
        return nullptr;
    SerializedFile* file = GetFileHoldingObject(pair.fileIndex, pair.localID);
    if (file == nullptr)
        return nullptr;
    bool created = false;
    QueuedObject* entry = ProduceObject(*file, pair.fileIndex, pair.localID, id, true, &created);
    if (entry == nullptr)
        return nullptr;
    // Copied out now because a dense_hash_map moves its entries when it grows; the object itself
    // stays where it is.
    Object* object = entry->object;
    // FileReferenceToInstanceID resolves the references in the data against this file. The reset
    // to -1 afterwards matters as much: LoadObject takes another value as a sign that a read is
    // under way.
    m_ActiveReadingFileIndex = pair.fileIndex;
    const bool read = file->ReadObject(pair.localID, kLoadObjectMode, true, nullptr, nullptr, *object);
    m_ActiveReadingFileIndex = -1;
    // An object whose bytes could not be read is not loaded, unless objects
    // read before it already point at it (then it has to stay).
    if (!read && created)
    {
        DiscardQueuedObject(id);
        return nullptr;
    }
    // Also reached after a failed read if the entry existed before, so that it counts as finished
    // and can be integrated.
    MarkQueuedObjectComplete(id);
    return object;
}

Object* PersistentManager::LoadObject(InstanceID id)
{
    // Tried before the loading mutex is taken, so an object that is already read need not wait for
    // a long load on another thread.
    if (Object* completed = TakeCompletedQueuedObject(id))
        return completed;
    Mutex::AutoLock lock(m_LoadingMutex);
    // The mutex lets its own thread in again, so a load started from within a read gets this far
    // and is stopped here.
    if (m_ActiveReadingFileIndex != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load objects "
                    "either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadObjectData(id);
    // Reads what the object refers to, then registers and awakens the whole batch, so the returned
    // object is live along with its references.
    if (object != nullptr)
        FinishPendingLoads();
    return object;
}

// Gives a reference something to point at before its data is there. The result may be live, queued
// or newly produced; a new one waits unread for LoadPendingQueuedObjects.
Object* PersistentManager::PreallocateObject(InstanceID id)
{
    if (Object* live = FindObjectByInstanceID(id, true))
        return live;
    if (Object* queued = GetQueuedObject(id))
        return queued;
    Mutex::AutoLock lock(m_LoadingMutex);
    SerializedFileLocalID pair;
    if (!m_Remapper->GetFileAndLocalID(id, pair))
        return nullptr;
    SerializedFile* file = GetFileHoldingObject(pair.fileIndex, pair.localID);
    if (file == nullptr)
        return nullptr;
    // The false leaves loadStarted unset, which is how the pending loop recognizes the entry.
    QueuedObject* entry = ProduceObject(*file, pair.fileIndex, pair.localID, id, false);
    if (entry != nullptr)
        return entry->object;
    // Taken over by the main thread since the look above.
    return FindObjectByInstanceID(id, true);
}

void PersistentManager::LoadPendingQueuedObjects()
{
    // Reading an object can queue further ones, so the queue is scanned again until a pass finds
    // nothing unread.
    for (;;)
    {
        // IDs are collected first because reading may insert into the map, which would invalidate
        // an iterator over it.
        std::vector<InstanceID> pending;
        pending.reserve(100);
        {
            Mutex::AutoLock lock(m_QueueMutex);
            for (const auto& entry : m_Queue->map)
                if (!entry.second.loadStarted)
                    pending.push_back(entry.first);
        }
        if (pending.empty())
            return;
        for (InstanceID id : pending)
        {
            // A pending object whose file went away can never be read: keep
            // it from being collected again and again.
            if (LoadObjectData(id) == nullptr)
            {
                Mutex::AutoLock lock(m_QueueMutex);
                const auto it = m_Queue->map.find(id);
                if (it != m_Queue->map.end())
                    it->second.loadStarted = true;
            }
        }
    }
}

// Alternates between reading and integrating, since awakening objects can queue new ones. Callers
// hold the loading mutex, which LoadObjectData relies on.
void PersistentManager::FinishPendingLoads()
{
    Mutex::AutoLock lock(m_QueueMutex);
    while (!m_Queue->map.empty())
    {
        LoadPendingQueuedObjects();
        IntegrateAllQueuedObjects();
    }
}

// Moves the whole queue over to the caller. The reset forgets the entries without deleting the
// objects, which from then on are the caller's to register and awaken.
void PersistentManager::TakeAllQueuedObjects(AwakeAfterLoadQueue& queue)
{
    Mutex::AutoLock lock(m_QueueMutex);
    AddQueuedObjectsToAwakeQueue(queue);
    m_Queue->Reset();
}

// Copies the objects over and leaves the entries in place, so GetQueuedInstanceIDs can use it just
// to sort.
void PersistentManager::AddQueuedObjectsToAwakeQueue(AwakeAfterLoadQueue& queue)
{
    Mutex::AutoLock lock(m_QueueMutex);
    for (const auto& entry : m_Queue->map)
        if (entry.second.object != nullptr)
            queue.Add(*entry.second.object);
}

void PersistentManager::IntegrateAllQueuedObjects()
{
    AwakeAfterLoadQueue queue(kMemDynamicArray);
    // Entries are taken whether completed or not, so pending objects should be read first or they
    // go live without their data.
    TakeAllQueuedObjects(queue);
    // The whole batch is registered before the first object awakens, so objects can find each
    // other by ID.
    queue.RegisterObjectInstanceIDs();
    // Loaded data may be damaged: it is repaired before it is awakened.
    queue.AwakeAll(3, true);
}

void PersistentManager::TakeQueuedObjects(const InstanceID* ids, int count, AwakeAfterLoadQueue& queue)
{
    Mutex::AutoLock lock(m_QueueMutex);
    // Clamped because a negative count turned into size_t would ask for a huge reserve.
    queue.Reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
    {
        const auto it = m_Queue->map.find(ids[i]);
        // IDs not queued are skipped. One listed twice is added once, since its entry is gone the
        // second time.
        if (it == m_Queue->map.end())
            continue;
        if (it->second.object != nullptr)
            queue.Add(*it->second.object);
        m_Queue->map.erase(it);
    }
}

void PersistentManager::GetQueuedInstanceIDs(std::vector<InstanceID>& out)
{
    Mutex::AutoLock lock(m_QueueMutex);
    // The hash map has no useful order; passing the objects through a temporary awake queue gives
    // the IDs in bucket order. The entries stay queued.
    AwakeAfterLoadQueue sorted(kMemTempAlloc);
    AddQueuedObjectsToAwakeQueue(sorted);
    for (int b = 0; b < AwakeAfterLoadQueue::kBucketCount; ++b)
        for (const AwakeItem& item : sorted.GetBucketItems(b))
            out.push_back(item.instanceID);
}

// Zeroes the IDs that need no loading and keeps the positions, so arrays running parallel to ids
// still match. If 6 is live, {4, 6, 8} becomes {4, 0, 8}.
void PersistentManager::ClearLoadedOrQueuedIDs(InstanceID* ids, int count)
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        std::vector<InstanceID> queued;
        queued.reserve(m_Queue->map.size());
        for (const auto& entry : m_Queue->map)
            queued.push_back(entry.first);
        std::sort(queued.begin(), queued.end());
        for (int i = 0; i < count; ++i)
            if (std::binary_search(queued.begin(), queued.end(), ids[i]))
                ids[i] = kInstanceIDNone;
    }
    // The registry is asked after the queue on purpose: an object that goes live between the two
    // checks is still caught here, while in the reverse order it could slip past both.
    ObjectCreationLock creation;
    ClearLiveInstanceIDs(ids, count);
}

// Reads the given objects and what they refer to, but leaves them in the queue: registering and
// awakening are up to whoever takes them out.
void PersistentManager::LoadObjects(const InstanceID* ids, int count, LoadProgress& progress)
{
    if (count <= 0 || ids == nullptr)
        return;
    Mutex::AutoLock lock(m_LoadingMutex);
    // The caller's array is const, and the filter below overwrites IDs.
    std::vector<InstanceID> copy(ids, ids + count);
    ClearLoadedOrQueuedIDs(copy.data(), count);
    for (InstanceID id : copy)
    {
        // Counted for skipped IDs too, so progress reaches its end when some objects are already
        // loaded or missing.
        progress.Step();
        if (id == kInstanceIDNone)
            continue;
        SerializedFileLocalID pair;
        if (!m_Remapper->GetFileAndLocalID(id, pair))
            continue;
        SerializedFile* file = GetFileHoldingObject(pair.fileIndex, pair.localID);
        if (file == nullptr)
            continue;
        QueuedObject* entry = ProduceObject(*file, pair.fileIndex, pair.localID, id, true);
        if (entry == nullptr)
            continue;
        Object* object = entry->object;
        m_ActiveReadingFileIndex = pair.fileIndex;
        file->ReadObject(pair.localID, kLoadObjectMode, true, nullptr, nullptr, *object);
        MarkQueuedObjectComplete(id);
        m_ActiveReadingFileIndex = -1;
        progress.Call(object);
    }
    LoadPendingQueuedObjects();
}

// Reads the listed objects of a file, or its whole content for count -1, into the queue. Returns 0
// when the file could be opened and the arguments fit, even if single objects failed, and 1
// otherwise. The instance IDs are written to instanceIDs.
int PersistentManager::LoadFileCompletely(const std::string& path, const int64_t* localIDs, InstanceID* instanceIDs, int count, uint32_t flags, LoadProgress& progress)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    const int32_t index = GetFileIndex(path, true);
    if (index == -1)
        return 1;
    SerializedFile* file = GetStream(index).stream;
    if (file == nullptr)
        return 1;

    dynamic_array<int64_t> allLocalIDs(kMemTempAlloc);
    std::vector<InstanceID> allInstanceIDs;
    // Here the arrays passed in are ignored and may be null. The total grows by the objects found,
    // which the caller could not know beforehand.
    if (count == -1)
    {
        GetLocalIDsOfFile(path, allLocalIDs);
        localIDs = allLocalIDs.data();
        count = int(allLocalIDs.size());
        progress.total += float(count);
        allInstanceIDs.assign(size_t(count), kInstanceIDNone);
        instanceIDs = allInstanceIDs.data();
    }
    if (count < 0 || (count > 0 && (localIDs == nullptr || instanceIDs == nullptr)))
        return 1;

    bool sceneRange = false;
    if (flags & kLoadSceneMode)
    {
        // The largest local ID sets the size of the range; starting at 0 leaves negative ones out
        // of it.
        int64_t largest = 0;
        for (int i = 0; i < count; ++i)
            largest = std::max(largest, localIDs[i]);
        InstanceID first = 0;
        // Local IDs too large for the range fall back to mapped IDs.
        sceneRange = m_Remapper->SetPreallocatedRange(index, largest, count, first);
        // With first 102, local IDs 1 and 4 get 104 and 110. Negative local IDs have no place in
        // the range and get mapped IDs.
        for (int i = 0; i < count; ++i)
            instanceIDs[i] = sceneRange && localIDs[i] >= 0 ? InstanceID(int64_t(first) + 2 * localIDs[i])
                                                            : m_Remapper->GetOrCreateInstanceID(SerializedFileLocalID{index, localIDs[i]});
        // IDs of a new range lie above those handed out before, so none of them can be loaded or
        // queued yet; mapped ones can.
        if (!sceneRange)
            ClearLoadedOrQueuedIDs(instanceIDs, count);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            instanceIDs[i] = m_Remapper->GetOrCreateInstanceID(SerializedFileLocalID{index, localIDs[i]});
        // Objects already loaded or queued get 0, which the caller sees in its array and the loop
        // below skips.
        ClearLoadedOrQueuedIDs(instanceIDs, count);
    }

    // Objects of a scene are read as not persistent, those of other files as persistent.
    const bool persistent = (flags & kLoadSceneMode) == 0;
    m_ActiveReadingFileIndex = index;
    for (int i = 0; i < count; ++i)
    {
        progress.Step();
        if (instanceIDs[i] == kInstanceIDNone)
            continue;
        QueuedObject* entry = ProduceObject(*file, index, localIDs[i], instanceIDs[i], true);
        if (entry == nullptr)
            continue;
        Object* object = entry->object;
        file->ReadObject(localIDs[i], kLoadObjectMode, persistent, nullptr, nullptr, *object);
        MarkQueuedObjectComplete(instanceIDs[i]);
        progress.Call(object);
    }
    // Reset before the pending objects are read, since LoadObjectData sets the index anew for the
    // file of each one.
    m_ActiveReadingFileIndex = -1;
    // Must come before the range is cleared: pending objects of the scene are known through the
    // range alone, and their IDs could no longer be traced to the file.
    LoadPendingQueuedObjects();
    if (flags != 0)
        m_Remapper->ClearPreallocatedRange();
    return 0;
}

int PersistentManager::LoadFileAndIntegrate(const std::string& path)
{
    LoadProgress progress;
    const int result = LoadFileCompletely(path, nullptr, nullptr, -1, 0, progress);
    // Runs whatever the result, and integrates the entire queue, including objects queued by
    // earlier loads.
    IntegrateAllQueuedObjects();
    return result;
}

// Reads the stored data over an existing object, so pointers to it stay valid. It does not pass
// through the queue, so the steps done there for a new object follow here by hand, without
// registration.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock lock(m_LoadingMutex);
    SerializedFileLocalID pair;
    if (!m_Remapper->GetFileAndLocalID(object.GetInstanceID(), pair))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object.GetInstanceID());
        return false;
    }
    SerializedFile* file = GetFileHoldingObject(pair.fileIndex, pair.localID);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object.GetInstanceID());
        return false;
    }
    m_ActiveReadingFileIndex = pair.fileIndex;
    file->ReadObject(pair.localID, kLoadObjectMode, true, nullptr, nullptr, object);
    // Done while the file still counts as active, so references resolved in this step belong to
    // the right file.
    object.AwakeAfterLoadThreaded();
    m_ActiveReadingFileIndex = -1;
    object.CheckConsistency();
    object.AwakeAfterLoad(3);
    // The fresh data may refer to objects not loaded before, and these are still queued.
    FinishPendingLoads();
    return true;
}

// --- the path-name manager ---

PathNamePersistentManager::~PathNamePersistentManager()
{
    m_PathToIndex.clear();
    m_Paths.clear();
}

int32_t PathNamePersistentManager::GetFileIndex(const FileIdentifier& identifier, bool create)
{
    // The path alone identifies a file here; other fields of the identifier make no difference.
    return GetFileIndex(identifier.path, create);
}

int32_t PathNamePersistentManager::GetFileIndex(const std::string& path, bool create)
{
    const auto found = m_PathToIndex.find(path);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The index is the position in m_Paths: the first path gets 0, the second 1. Paths stay listed
    // until the manager ends, so an index keeps its meaning when the stream is closed.
    const int32_t index = int32_t(m_Paths.size());
    m_PathToIndex.emplace(path, index);
    m_Paths.push_back(path);
    // Adds the stream record and tables under the same index, which keeps them in step with
    // m_Paths.
    AddStreamForNewFileIndex();
    return index;
}

std::string PathNamePersistentManager::GetPathName(int32_t fileIndex)
{
    // The empty string for an unknown index tells GetStream that there is nothing to open.
    return fileIndex >= 0 && size_t(fileIndex) < m_Paths.size() ? m_Paths[size_t(fileIndex)] : std::string();
}

FileIdentifier PathNamePersistentManager::GetFileIdentifier(int32_t fileIndex)
{
    FileIdentifier identifier;
    identifier.path = GetPathName(fileIndex);
    return identifier;
}

// --- the global instance ---

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

PersistentManager& GetPersistentManager()
{
    // Requires an existing manager; where there may be none, GetPersistentManagerPtr returns null
    // instead.
    return *s_PersistentManager;
}

void SetPersistentManager(PersistentManager* manager)
{
    // The object registry reaches the manager through its own slot.
    s_PersistentManager = manager;
    SetIPersistentObjects(manager);
}

void CreatePersistentManager()
{
    // The result of new is not kept because the base constructor installs the manager. A second
    // call finds it and does nothing.
    if (s_PersistentManager == nullptr)
        NORVA_NEW(PathNamePersistentManager, kMemManager)();
}

void CleanupPersistentManager()
{
    // Copied first, since the destructor clears the global slot while the delete is running.
    PersistentManager* manager = s_PersistentManager;
    if (manager != nullptr)
        NORVA_DELETE(manager, kMemManager);
    SetPersistentManager(nullptr);
    // Comes last, after the manager's destructor has closed its streams.
    DestroyAsyncReadManager();
}
