#pragma once
// The one registry of serialized files: a small file index per path, the
// open file of each index, and the mapping between a loaded object's
// instance ID and its place on disk {file index, local ID}. It loads objects
// on demand when a reference is resolved, and whole files or object lists
// for load operations on the loading thread, leaving registration and
// awakening to the main thread.
//
// The operations the object registry calls are virtual so that tests can
// stand in a fake manager.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/object/IPersistentObjects.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/persistent/InstanceIDRemapper.h"

class AwakeAfterLoadQueue;
class Object;
class SerializedFile;
struct FileIdentifier;
struct SerializedObjectReference;
struct TypeRecord;

struct StreamRecord
{
    SerializedFile* stream = nullptr;
    int64_t highestLocalID = 0;
    // Local IDs that must never be loaded from this file again.
    dynamic_array<int64_t>* removed = nullptr;
    int32_t openResult = 0;
};

struct QueuedObject
{
    InstanceID instanceID;
    Object* object;
    bool completed;    // read, and AwakeAfterLoadThreaded has run
    bool loadStarted;  // false while only preallocated
};

struct LoadProgress
{
    typedef void Callback(Object* object, void* userData);
    struct PostReadCallback
    {
        Callback* function;
        void* userData;
    };

    float* output = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    dynamic_array<PostReadCallback> callbacks{kMemSerialization};

    void Step();
    void Call(Object* object) const;
};

class PersistentManager : public IPersistentObjects
{
public:
    PersistentManager();
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // --- path table (the path-name manager owns it) ---
    virtual int32_t GetFileIndex(const FileIdentifier& identifier, bool create);
    virtual int32_t GetFileIndex(const std::string& path, bool create);
    virtual std::string GetPathName(int32_t fileIndex);
    virtual FileIdentifier GetFileIdentifier(int32_t fileIndex);

    // --- what the object registry calls (IPersistentObjects) ---
    Object* LoadObject(InstanceID id) override;
    Object* PreallocateObject(InstanceID id) override;
    Object* GetCompletedQueuedObject(InstanceID id) override;
    bool IsObjectAvailable(InstanceID id) override;
    void MakeObjectUnpersistent(InstanceID id, int mode) override;
    InstanceID FileReferenceToInstanceID(const SerializedObjectReference& reference) override;
    void InstanceIDToFileReference(InstanceID id, SerializedObjectReference& out) override;

    // --- identifiers ---
    bool InstanceIDToFileAndLocalID(InstanceID id, SerializedFileLocalID& out);
    InstanceID GetInstanceIDFromPathAndLocalID(const std::string& path, int64_t localID);
    bool ForgetFileInstanceIDs(const std::string& path);
    void GetLoadedInstanceIDsOfFile(const std::string& path, std::set<InstanceID>& out);
    InstanceID LocalFileReferenceToInstanceID(int32_t fileIndex, const SerializedObjectReference& reference);
    InstanceIDRemapper& GetRemapper() { return *m_Remapper; }

    // --- streams (GetStream and GetFileHoldingObject: caller holds the loading mutex) ---
    StreamRecord& GetStream(int32_t fileIndex);
    SerializedFile* GetFileHoldingObject(int32_t fileIndex, int64_t localID);
    SerializedFile* GetSerializedFile(const std::string& path);
    bool IsStreamLoaded(const std::string& path);
    bool LoadExternalStream(const std::string& path, const std::string& absolutePath, uint32_t readFlags, uint32_t offset, int64_t size);
    void UnloadStream(const std::string& path, bool freeRemovedList);
    void UnloadUnusedStreams();
    bool IsExternalStream(const std::string& path);
    void SetPathRemap(const std::string& path, const std::string& replacement);
    std::string GetLoadErrorMessage(const std::string& path);
    // The folder that relative paths from data are confined to (empty: the
    // process's working folder).
    void SetDataFolder(const std::string& folder) { m_DataFolder = folder; }
    // The absolute path of a data file named by stored data (a streamed
    // resource); empty for a path outside the data folder.
    std::string ResolveDataFilePath(const std::string& path) const { return IsAcceptablePath(path) ? ResolveAbsolutePath(path) : std::string(); }

    // --- objects of a file ---
    void GetLocalIDsOfFile(const std::string& path, dynamic_array<int64_t>& out);
    void GetLocalIDsAndClassesOfFile(const std::string& path, dynamic_array<int64_t>& ids, dynamic_array<const TypeRecord*>& classes);
    const TypeRecord* GetObjectClass(const std::string& path, int64_t localID);
    const TypeRecord* GetObjectClassByInstanceID(InstanceID id);
    void AddToRemovedList(InstanceID id);

    void Lock() { m_LoadingMutex.Lock(); }
    void Unlock() { m_LoadingMutex.Unlock(); }

    // --- loading ---
    Object* LoadObjectData(InstanceID id);
    // created: set when the entry was made by this call (no other object
    // read so far can point at it).
    QueuedObject* ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID, InstanceID id, bool markLoadStarted, bool* created = nullptr);
    // script: the instance ID of a script component's script from the
    // file's script types, none otherwise.
    Object* CreateObjectFromFile(SerializedFile& file, int32_t fileIndex, int64_t localID, InstanceID id, InstanceID& script);
    void MarkQueuedObjectComplete(InstanceID id);
    // Takes an object out of the queue and deletes it; it was never
    // registered and nothing points at it.
    void DiscardQueuedObject(InstanceID id);
    Object* GetQueuedObject(InstanceID id);
    Object* TakeCompletedQueuedObject(InstanceID id);
    // The same without waiting for the queue: null with busy set while
    // another thread holds it (the loading thread adding what it read).
    Object* TryTakeCompletedQueuedObject(InstanceID id, bool& busy);
    void LoadObjects(const InstanceID* ids, int count, LoadProgress& progress);
    // 0 loaded; 1 the path has no file index or its file cannot be opened.
    // Flag bit 0: scene mode.
    int LoadFileCompletely(const std::string& path, const int64_t* localIDs, InstanceID* instanceIDs, int count, uint32_t flags, LoadProgress& progress);
    int LoadFileAndIntegrate(const std::string& path);
    void LoadPendingQueuedObjects();
    void FinishPendingLoads();
    void IntegrateAllQueuedObjects();
    void TakeQueuedObjects(const InstanceID* ids, int count, AwakeAfterLoadQueue& queue);
    void TakeAllQueuedObjects(AwakeAfterLoadQueue& queue);
    void AddQueuedObjectsToAwakeQueue(AwakeAfterLoadQueue& queue);
    void GetQueuedInstanceIDs(std::vector<InstanceID>& out);
    void ClearLoadedOrQueuedIDs(InstanceID* ids, int count);
    bool ReloadFromDisk(Object& object);
    size_t GetQueuedObjectCount();

    static constexpr uint32_t kLoadSceneMode = 1;

protected:
    // Adds a file index's tables; the path-name manager calls it for each new path.
    void AddStreamForNewFileIndex();

private:
    struct ActivationQueue;

    Object* TakeCompletedQueuedObject(InstanceID id, bool wait, bool& busy);
    void RegisterFileReferences(int32_t fileIndex);
    void CloseStream(StreamRecord& record, bool freeRemovedList);
    bool IsAcceptablePath(const std::string& path) const;
    std::string ResolveAbsolutePath(const std::string& path) const;

    std::vector<StreamRecord> m_Streams;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> m_GlobalToLocal;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> m_LocalToGlobal;
    InstanceIDRemapper* m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemaps;
    int32_t m_ActiveReadingFileIndex;
    int32_t m_ActiveWritingFileIndex;
    std::set<std::string> m_ExternalStreams;
    Mutex m_LoadingMutex;
    Mutex m_QueueMutex;
    Mutex m_ExternalPathMutex;
    ActivationQueue* m_Queue;
    std::string m_DataFolder;
};

// Paths and file indices for the engine's one manager.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager() = default;
    ~PathNamePersistentManager() override;

    int32_t GetFileIndex(const FileIdentifier& identifier, bool create) override;
    int32_t GetFileIndex(const std::string& path, bool create) override;
    std::string GetPathName(int32_t fileIndex) override;
    FileIdentifier GetFileIdentifier(int32_t fileIndex) override;

private:
    std::map<std::string, int32_t> m_PathToIndex;
    std::vector<std::string> m_Paths;
};

// Null until the manager has been created; every registry call through a
// null manager is skipped and answers null, false or 0.
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();
// Installs the process-wide manager (null removes it).
void SetPersistentManager(PersistentManager* manager);
void CreatePersistentManager();
void CleanupPersistentManager();
