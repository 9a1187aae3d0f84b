#pragma once
// The engine-wide runner of playing playable graphs. A DirectorPlayer that
// plays a graph hands its PlayRecord to the manager; the manager advances the
// record's time once per frame (or per fixed step), walks its graph in one of
// seven phases hooked into the player loop, and then calls the per-phase
// callbacks the players asked for. It also owns what every Playable leans
// on: pooled port storage, the handle nodes and the queues that defer adds,
// removals and destructions while a phase runs. Nothing here takes a lock:
// queues and pools live on lock-free stacks.
#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/animation/director/Playable.h"
#include "Runtime/core/scripting/ScriptingTypes.h"
#include "Runtime/core/threads/AtomicNode.h"
#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/utility/DynamicArray.h"

class AtomicStack;
class DirectorPlayer;
struct PlayRecord;

enum FrameDataFlag : uint32_t
{
    kFrameTopologyChanged = 1,
};

struct FrameData
{
    int32_t frameId;
    double time;
    double previousTime;
    float timeScale;
    uint32_t flags;
    ScriptingObjectPtr playerData;
};

// Port blocks of 4, 8, 16, 32 and 64 entries, recycled and never freed
// before shutdown. A class that had to allocate on the spot doubles its
// stock at the next frame begin.
class PlayablePortPool
{
public:
    static constexpr uint32_t kClassCount = 5;

    void Initialize();
    void Shutdown();

    PlayablePorts* Acquire(uint32_t sizeClass);
    void Release(PlayablePorts* block);
    // A block with room for more inputs: the next class's block with the
    // ports copied, or for the largest class the same block grown in place.
    PlayablePorts* Grow(PlayablePorts* block);
    void Refill();

    uint32_t GetCreatedCount(uint32_t sizeClass) const { return m_Created[sizeClass].load(); }
    int32_t GetInUseCount(uint32_t sizeClass) const { return m_InUse[sizeClass].load(); }
    bool IsExhausted() const { return m_Exhausted.load() != 0; }
    static uint32_t GetClassCapacity(uint32_t sizeClass) { return 4u << sizeClass; }

private:
    PlayablePorts* CreateBlock(uint32_t sizeClass);
    void MarkExhausted();

    float m_GrowthFactor = 1.0f;
    std::atomic<uint32_t> m_Exhausted{0};
    std::atomic<uint32_t> m_Created[kClassCount] = {};
    std::atomic<int32_t> m_InUse[kClassCount] = {};
    AtomicStack* m_FreeLists[kClassCount] = {};
};

struct PhaseEntry
{
    PlayRecord* record;
    DirectorPlayer* player;
    int32_t outputIndex;
    Playable* root;
    uint64_t topologyHash;
};

// Independent per-item work in a few jobs (one for at least minItemsPerJob
// items), the calling thread working beside them: the result is the one
// per-item jobs would give, without a job's scheduling cost for every item.
// Every thread takes the next few consecutive items until none are left, so
// a thread that starts late or is held up leaves no range undone behind it.
// Sync the fence before ranged goes.
struct RangedJob
{
    void (*perItem)(void* context, unsigned index);
    void* context;
    unsigned itemCount;
    // Items a thread takes at a time; set by RunRanged.
    unsigned itemsPerTake;
    // The first item not taken yet, on a line of its own: the threads write
    // it, and read the fields above at every take.
    alignas(64) std::atomic<unsigned> next{0};
};
void RunRanged(JobFence& fence, RangedJob& ranged, int minItemsPerJob);

typedef void (*PostPhaseCallback)(dynamic_array<PhaseEntry>* entries);

struct PostPhaseRequest
{
    PostPhaseCallback callback;
    uint32_t phase;
};

struct PostPhaseCallbackGroup
{
    PostPhaseCallback callback;
    dynamic_array<PhaseEntry> entries;
};

enum PlayableCallbackSlot
{
    kCallbackPrepareFrame = 0,
    kCallbackProcessFrame = 1,
    kCallbackOnSetTime = 2,
    kCallbackOnSetPlayState = 3,
    kCallbackOnDestroy = 4,
    kCallbackSlotCount = 5,
};

struct PlayableCallbackTable
{
    ScriptingMethodPtr methods[kCallbackSlotCount];
};

enum TimeMode : uint32_t
{
    kTimeModeScaled = 0,
    kTimeModeScaledAlternate = 1,
    kTimeModeUnscaled = 2,
    kTimeModeManual = 3,
};

// The state of one playing graph. Its four arrays run in parallel, one
// element per binding of a root to a player.
struct PlayRecord
{
    uint32_t timeMode = kTimeModeScaled;
    dynamic_array<DirectorPlayer*> players;
    dynamic_array<Playable*> roots;
    dynamic_array<uint64_t> topologyHashes;
    dynamic_array<int32_t> outputIndices;
    FrameData frame = {};
    uint8_t canRunInJob = 1;
    uint32_t phase = 2;
    uint8_t registered = 0;
    uint8_t destroyed = 0;
    ScriptingGCHandle playerDataHandle = kScriptingGCHandleNone;

    static PlayRecord* Create();
    static void Bind(PlayRecord& record, Playable* root, DirectorPlayer* player, int32_t outputIndex, ScriptingObjectPtr playerData);
    static void Register(PlayRecord& record);
    static void Release(PlayRecord& record);
    static void SetPhase(PlayRecord& record, uint32_t phase);
};

typedef void (*PlayableVisitor)(const FrameData& frame, Playable* node, Playable* parent, void* a1, void* a2, void* a3);

struct PlayableTraversal
{
    PlayableVisitor visitor;
    uint8_t allCanRunInJob;
    uint64_t topologyHash;
    uint8_t followPlayingInputs;
    // The playables in a row above the one being walked, and whether the
    // walk stopped at the deepest one.
    int32_t depth = 0;
    uint8_t depthExceeded = 0;
};

// Walks the graph below node depth first, visiting each node reached with a
// positive weight before its inputs, and hashes the shape it saw. A walk
// follows at most kMaxPlayableGraphDepth playables in a row.
void TraversePlayableGraph(PlayableTraversal& traversal, const FrameData& frame, Playable* node, Playable* parent, void* a1, void* a2, void* a3, float weight);
// Logs that a played graph was walked only to the depth bound.
void ReportPlayableGraphTooDeep();
// The visitor that calls PrepareFrame.
void PrepareFrameVisitor(const FrameData& frame, Playable* node, Playable* parent, void* a1, void* a2, void* a3);

class DirectorManager
{
public:
    static constexpr int kPhaseCount = 7;
    static constexpr int kPremadeHandleNodes = 128;

    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    void AddRecord(PlayRecord* record);
    void InsertRecord(PlayRecord* record);
    void RemoveRecord(PlayRecord* record);
    void QueueRecordRemoval(PlayRecord* record);
    void RemovePlayer(DirectorPlayer* player);
    void DestroyPlayable(Playable* playable);
    int16_t ResolveScriptCallbacks(ScriptingClassPtr klass);
    const PlayableCallbackTable* GetCallbackTable(int16_t index) const;
    void ProcessPhase(int phase);
    void AdvanceFrameTime();
    void AdvanceFixedTime();
    void Reset();

    PlayableHandleNode* TakeHandleNode();
    PlayablePortPool& GetPortPool() { return m_PortPool; }

    const dynamic_array<PhaseEntry>& GetJobEntries(int phase) const { return m_JobEntries[phase]; }
    const dynamic_array<PhaseEntry>& GetMainThreadEntries(int phase) const { return m_MainThreadEntries[phase]; }
    const dynamic_array<PlayRecord*>& GetFrameTimeRecords() const { return m_FrameTimeRecords; }
    const dynamic_array<PlayRecord*>& GetFixedTimeRecords() const { return m_FixedTimeRecords; }
    bool IsProcessing() const { return m_Processing != 0; }

private:
    // What the time-advance jobs read: the records and the deltas the main
    // thread published right before scheduling them (modes 0 and 1, mode 2).
    struct AdvanceJob
    {
        PlayRecord* const* records;
        float scaledDelta;
        float unscaledDelta;
        float timeScale;
    };
    static void AdvanceRecordJob(void* userData, unsigned index);

public:
    // One frame's time advance of a record: a new frame id, no flags, the
    // time scale, and time moved on by delta.
    static void AdvanceRecord(PlayRecord& record, float delta, float timeScale);

private:
    static void WalkEntryJob(void* userData, unsigned index);
    static void WalkEntry(PhaseEntry& entry);
    void AdvanceRecords(const dynamic_array<PlayRecord*>& records, float scaledDelta, float unscaledDelta);
    void Push(AtomicStack* stack, void* payload);
    PlayableHandleNode* NewHandleNode(uint32_t version);
    void CarryOutAdds();
    void CarryOutRemoves();
    void CarryOutDestroys();

    dynamic_array<PhaseEntry> m_JobEntries[kPhaseCount];
    dynamic_array<PhaseEntry> m_MainThreadEntries[kPhaseCount];
    dynamic_array<PostPhaseCallbackGroup*> m_PostPhaseCallbacks[kPhaseCount];
    dynamic_array<PlayRecord*> m_FrameTimeRecords;
    dynamic_array<PlayRecord*> m_FixedTimeRecords;
    std::map<ScriptingClassPtr, int16_t> m_ScriptCallbackIndex;
    dynamic_array<PlayableCallbackTable> m_CallbackTables;
    uint8_t m_Processing = 0;

    AtomicStack* m_PendingRemoves = nullptr;
    AtomicStack* m_PendingAdds = nullptr;
    AtomicStack* m_PendingDestroys = nullptr;
    AtomicStack* m_HandleNodes = nullptr;
    // Every node made, so that shutdown frees those playables still hold.
    dynamic_array<PlayableHandleNode*> m_AllHandleNodes;
    PlayablePortPool m_PortPool;
};

// Null until the manager is created.
DirectorManager* GetDirectorManagerPtr();
DirectorManager& GetDirectorManager();
// Creation fills the Director's player-loop slots and registers its reset;
// destruction empties them again. Both may be called again safely.
void CreateDirectorManager();
void DestroyDirectorManager();

// The Director's player-loop slots.
enum DirectorPlayerLoopSlot
{
    kDirectorFrameTimeSlot = 30,
    kDirectorFixedTimeSlot = 33,
    kDirectorPhase0Slot = 36,
    kDirectorPhase1Slot = 41,
    kDirectorPhase2Slot = 51,
    kDirectorPhase3Slot = 54,
    kDirectorPhase4Slot = 56,
    kDirectorPhase5Slot = 67,
    kDirectorPhase6Slot = 78,
};
