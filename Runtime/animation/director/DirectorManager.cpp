/*
 * Advances the clocks of registered play records and walks their playable graphs at set points of
 * the player loop. The loop slots call the single DirectorManager: time slots move the records'
 * FrameData, and phase slots run ProcessPhase, which applies queued adds, removes and destroys,
 * walks the phase's entries in jobs and on the calling thread, then runs the post-phase callbacks.
 * Requests that would disturb a walk wait on atomic stacks until a later phase starts. A port pool
 * supplies blocks of inputs and outputs in size classes, and a cache maps script classes to their
 * callback methods.
 */
#include "Runtime/animation/director/DirectorManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/animation/director/DirectorPlayer.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/threads/AtomicStack.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"

namespace
{
DirectorManager* s_DirectorManager = nullptr;

constexpr const char* kCallbackNames[kCallbackSlotCount] = {"PrepareFrame", "ProcessFrame", "OnSetTime", "OnSetPlayState", "OnDestroy"};

// Request nodes carry their payload in the node's first data word.
AtomicNode* NewRequestNode(void* payload)
{
    AtomicNode* node = NORVA_NEW(AtomicNode, kMemDirector)();
    node->next = nullptr;
    node->data[0] = payload;
    node->data[1] = nullptr;
    node->data[2] = nullptr;
    return node;
}

template<class T>
bool SwapRemoveFirst(dynamic_array<T>& array, const T& value)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i] == value)
        {
            array[i] = array.back();
            array.pop_back();
            return true;
        }
    return false;
}

void SwapRemoveRecordEntries(dynamic_array<PhaseEntry>& entries, const PlayRecord* record)
{
    // The index stays put after a removal because the entry moved in from the end is still
    // unchecked. Removing A from [A, B, A] gives [A, B], then [B], and only then moves on.
    for (size_t i = 0; i < entries.size();)
        if (entries[i].record == record)
        {
            entries[i] = entries.back();
            entries.pop_back();
        }
        else
            ++i;
}

const TimeManager* Time()
{
    return GetTimeManager();
}

void FrameTimeSlot()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
    {
        manager->GetPortPool().Refill();
        manager->AdvanceFrameTime();
    }
}

void FixedTimeSlot()
{
    if (DirectorManager* manager = GetDirectorManagerPtr(); manager != nullptr && IsPlayingThisFrame())
        manager->AdvanceFixedTime();
}

// kPhase is a template argument because a loop slot holds a plain function pointer, with no
// argument to carry the phase number. Phases 2 and 5 are set up to run even when the game is not
// playing.
template<int kPhase, bool kOnlyWhilePlaying>
void PhaseSlot()
{
    DirectorManager* manager = GetDirectorManagerPtr();
    if (manager == nullptr || (kOnlyWhilePlaying && !IsPlayingThisFrame()))
        return;
    manager->ProcessPhase(kPhase);
}

void LatePhaseSlot()
{
    DirectorManager* manager = GetDirectorManagerPtr();
    if (manager == nullptr || !IsRenderingThisFrame() || !IsGfxDeviceCreated() || !GetGfxDevice().IsValidState())
        return;
    manager->ProcessPhase(6);
}

void ResetDirector()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->Reset();
}

// Per-record work runs in a few jobs: the records are independent, so the
// result is the one per-record jobs would give, without a job's scheduling
// cost for every record.
constexpr int kRecordsPerJob = 32;

// A take is small next to a job's share (an eighth of it, at most the
// job's minimum), so the threads finish close together; it is large enough
// that the shared counter is touched once in several items.
constexpr unsigned kTakesPerJob = 8;

void RunTakes(RangedJob& ranged)
{
    for (;;)
    {
        // Each fetch_add claims a range no other thread gets, and the order of claims is
        // irrelevant, so relaxed is enough. The counter may run past itemCount: with 100 items in
        // takes of 3, the take at 99 is cut to one item and the next, at 102, ends the loop.
        const unsigned first = ranged.next.fetch_add(ranged.itemsPerTake, std::memory_order_relaxed);
        if (first >= ranged.itemCount)
            return;
        const unsigned last = std::min(ranged.itemCount, first + ranged.itemsPerTake);
        for (unsigned i = first; i < last; ++i)
            ranged.perItem(ranged.context, i);
    }
}

void RunTakesJob(void* userData, unsigned)
{
    RunTakes(*static_cast<RangedJob*>(userData));
}

struct SlotFunction
{
    int slot;
    PlayerLoopFunction function;
};

constexpr SlotFunction kDirectorSlots[] = {
    {kDirectorFrameTimeSlot, &FrameTimeSlot},
    {kDirectorFixedTimeSlot, &FixedTimeSlot},
    {kDirectorPhase0Slot, &PhaseSlot<0, true>},
    {kDirectorPhase1Slot, &PhaseSlot<1, true>},
    {kDirectorPhase2Slot, &PhaseSlot<2, false>},
    {kDirectorPhase3Slot, &PhaseSlot<3, true>},
    {kDirectorPhase4Slot, &PhaseSlot<4, true>},
    {kDirectorPhase5Slot, &PhaseSlot<5, false>},
    {kDirectorPhase6Slot, &LatePhaseSlot},
};
} // namespace

// The calling thread would only wait for the jobs, so it takes items
// beside them: a frame of a few records schedules no job at all. The fence
// must be synced before ranged goes.
void RunRanged(JobFence& fence, RangedJob& ranged, int minItemsPerJob)
{
    if (ranged.itemCount == 0)
        return;
    // Every thread takes items until none are left, so a job beyond one per
    // worker (the calling thread being the other) finds nothing to do: it
    // only costs its scheduling and, on a sleeping worker, a wake-up.
    const int jobs = std::clamp(ComputeJobCount(int(ranged.itemCount), minItemsPerJob), 1, int(GetJobWorkerCount()) + 1);
    if (jobs == 1)
    {
        // Nobody to share the items with.
        for (unsigned i = 0; i < ranged.itemCount; ++i)
            ranged.perItem(ranged.context, i);
        return;
    }
    // With 100 items, 4 jobs and a minimum of 32, perJob is 25 and a take is 25 / 8 = 3 items. The
    // lower bound of 1 matters for small shares: a take of 0 would never move the counter.
    const unsigned perJob = (ranged.itemCount + unsigned(jobs) - 1) / unsigned(jobs);
    ranged.itemsPerTake = std::clamp(perJob / kTakesPerJob, 1u, unsigned(std::max(1, minItemsPerJob)));
    ranged.next.store(0, std::memory_order_relaxed);
    ScheduleJobForEach(fence, &RunTakesJob, &ranged, unsigned(jobs - 1), nullptr);
    RunTakes(ranged);
}

// --- ports ---

namespace
{
// A block's ports follow it in the same allocation, its inputs first: a walk
// reads a playable's block and its ports together, with no further block to
// fetch.
constexpr size_t kPortStorageOffset = (sizeof(PlayablePorts) + alignof(PlayableInputPort) - 1) & ~(alignof(PlayableInputPort) - 1);

// Both arrays emptied. An array of a largest-class block that grew keeps the
// larger storage it moved to; the others (and those of a new block) start
// again over the block's own.
void EmptyPorts(PlayablePorts& block)
{
    // Inputs and outputs get equal halves of the storage: the outputs start capacity elements
    // after the inputs, which works because CreateBlock asserts that both port types match in size
    // and alignment.
    const size_t capacity = PlayablePortPool::GetClassCapacity(block.sizeClass);
    auto* inputs = reinterpret_cast<PlayableInputPort*>(reinterpret_cast<char*>(&block) + kPortStorageOffset);
    if (block.inputs.owns_data() && block.inputs.capacity() != 0)
        block.inputs.clear();
    else
        block.inputs.assign_external_storage(inputs, capacity);
    if (block.outputs.owns_data() && block.outputs.capacity() != 0)
        block.outputs.clear();
    else
        block.outputs.assign_external_storage(reinterpret_cast<PlayableOutputPort*>(inputs + capacity), capacity);
}

void FreePortBlock(PlayablePorts* block)
{
    block->~PlayablePorts();
    FreeMemory(block, kMemDirector);
}
} // namespace

void PlayablePortPool::Initialize()
{
    for (uint32_t c = 0; c < kClassCount; ++c)
    {
        m_FreeLists[c] = AtomicStack::Create();
        m_Created[c].store(0);
        m_InUse[c].store(0);
    }
    m_Exhausted.store(0);
    m_GrowthFactor = 1.0f;
}

void PlayablePortPool::Shutdown()
{
    for (uint32_t c = 0; c < kClassCount; ++c)
    {
        if (m_FreeLists[c] == nullptr)
            continue;
        // Blocks sit on the free list through their link, which must stay the first member of
        // PlayablePorts for this cast to hold. Release pushes onto these lists, so no block may be
        // released after Shutdown.
        while (AtomicNode* node = m_FreeLists[c]->Pop())
            FreePortBlock(reinterpret_cast<PlayablePorts*>(node));
        AtomicStack::Destroy(m_FreeLists[c]);
        m_FreeLists[c] = nullptr;
    }
}

PlayablePorts* PlayablePortPool::CreateBlock(uint32_t sizeClass)
{
    static_assert(sizeof(PlayableInputPort) == sizeof(PlayableOutputPort) && alignof(PlayableInputPort) == alignof(PlayableOutputPort));
    const size_t bytes = kPortStorageOffset + 2 * size_t(GetClassCapacity(sizeClass)) * sizeof(PlayableInputPort);
    PlayablePorts* block = new (NORVA_MALLOC_ALIGNED(kMemDirector, bytes, alignof(PlayablePorts))) PlayablePorts();
    block->link.next = nullptr;
    block->inputs.set_memory_label(kMemDirector);
    block->outputs.set_memory_label(kMemDirector);
    block->sizeClass = sizeClass;
    EmptyPorts(*block);
    // A new block counts as in use from the start, so Refill, which puts it straight on the free
    // list, has to take that back.
    m_Created[sizeClass].fetch_add(1, std::memory_order_seq_cst);
    m_InUse[sizeClass].fetch_add(1, std::memory_order_seq_cst);
    return block;
}

void PlayablePortPool::MarkExhausted()
{
    uint32_t expected = m_Exhausted.load();
    while (!m_Exhausted.compare_exchange_weak(expected, 1u))
    {
    }
}

// Makes a block on the spot when the free list is empty and marks the pool exhausted, so the next
// Refill restocks it. A reused block still holds its last owner's ports until EmptyPorts clears
// them.
PlayablePorts* PlayablePortPool::Acquire(uint32_t sizeClass)
{
    PlayablePorts* block = reinterpret_cast<PlayablePorts*>(m_FreeLists[sizeClass]->Pop());
    if (block != nullptr)
        m_InUse[sizeClass].fetch_add(1, std::memory_order_seq_cst);
    else
    {
        block = CreateBlock(sizeClass);
        MarkExhausted();
    }
    EmptyPorts(*block);
    return block;
}

void PlayablePortPool::Release(PlayablePorts* block)
{
    if (block == nullptr)
        return;
    m_InUse[block->sizeClass].fetch_sub(1, std::memory_order_seq_cst);
    m_FreeLists[block->sizeClass]->Push(&block->link);
}

// Gives back a block with room for more ports, and the caller must replace its pointer: below the
// largest class, the ports are copied to a block of the next class and the old one is released. A
// largest-class block stays where it is, and its arrays move to storage of their own with twice
// the capacity.
PlayablePorts* PlayablePortPool::Grow(PlayablePorts* block)
{
    if (block->sizeClass + 1 >= kClassCount)
    {
        block->inputs.reserve(block->inputs.capacity() * 2);
        block->outputs.reserve(block->outputs.capacity() * 2);
        return block;
    }
    PlayablePorts* grown = Acquire(block->sizeClass + 1);
    if (grown != block)
    {
        // The next class has room for them all in its own storage.
        for (const PlayableInputPort& port : block->inputs)
            grown->inputs.push_back(port);
        for (const PlayableOutputPort& port : block->outputs)
            grown->outputs.push_back(port);
        Release(block);
    }
    return grown;
}

void PlayablePortPool::Refill()
{
    if (m_Exhausted.load() == 0)
        return;
    for (uint32_t c = 0; c < kClassCount; ++c)
    {
        const uint32_t created = m_Created[c].load();
        // Only classes that have been used and have run dry are restocked. With the growth factor
        // of 1.0 the stock doubles: 4 blocks created means 4 more here, and 8 more the next time
        // the list is empty.
        if (created < 1 || !m_FreeLists[c]->IsEmpty())
            continue;
        const uint32_t count = uint32_t(float(created) * m_GrowthFactor);
        for (uint32_t i = 0; i < count; ++i)
        {
            PlayablePorts* block = CreateBlock(c);
            m_InUse[c].fetch_sub(1, std::memory_order_seq_cst);
            m_FreeLists[c]->Push(&block->link);
        }
    }
    m_Exhausted.store(0);
}

// --- the graph walk ---

void PrepareFrameVisitor(const FrameData& frame, Playable* node, Playable* parent, void*, void*, void*)
{
    node->PrepareFrame(frame, parent);
}

void ReportPlayableGraphTooDeep()
{
    ErrorString(Format("A playing graph reaches more than %d playables in a row, or has inputs that form a loop: its walk stops at that depth.",
                       kMaxPlayableGraphDepth));
}

// Walks a graph depth first, visiting a parent before its inputs and hashing the connections on
// the way. Weights multiply along the path: an input of 0.5 under one of 0.5 is reached with 0.25.
// A null parent marks the root and resets the results in traversal, so the recursive calls must
// pass a real parent to keep them.
void TraversePlayableGraph(PlayableTraversal& traversal, const FrameData& frame, Playable* node, Playable* parent, void* a1, void* a2, void* a3, float weight)
{
    if (node == nullptr)
        return;
    if (parent == nullptr)
    {
        traversal.topologyHash = 0;
        traversal.allCanRunInJob = 1;
        traversal.depth = 0;
        traversal.depthExceeded = 0;
        if (!node->CanProcessInJob())
            traversal.allCanRunInJob = 0;
    }
    else if (traversal.allCanRunInJob != 0 && !node->CanProcessInJob())
        traversal.allCanRunInJob = 0;

    // An input followed because it is playing can have weight 0; it and everything below it is
    // then walked and hashed but not visited.
    if (weight > 0.0f)
        traversal.visitor(frame, node, parent, a1, a2, a3);

    PlayablePorts* ports = node->GetPorts();
    if (ports == nullptr)
        return;
    // A walk reads the port array afresh at each step: a visitor may not
    // rewire, but it must never read a block the node has let go of.
    for (size_t k = 0; k < ports->inputs.size(); ++k)
    {
        const PlayableInputPort input = ports->inputs[k];
        // Rotating by the port number makes the hash depend on where an input sits: XOR alone
        // would miss two inputs trading places. Port 0 rotates by 1 and port 63 by 0, which has
        // its own branch because shifting 64 bits by 64 is undefined. A null input contributes 0,
        // and one that is not followed still counts, since this comes before that test.
        const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(input.playable)) * 0x106689D45497FDB5ull;
        const unsigned r = unsigned((k + 1) % 64);
        traversal.topologyHash ^= r == 0 ? h : (h << r) | (h >> (64 - r));
        if (input.playable == nullptr)
            continue;
        const bool follow = (traversal.followPlayingInputs != 0 && input.playable->GetPlayState() == kPlayStatePlaying) || input.weight > 0.0f;
        if (!follow)
            continue;
        // The root is at depth 0, so a chain holds at most kMaxPlayableGraphDepth playables. This
        // limit is also what ends the walk of a graph that loops.
        if (traversal.depth + 1 >= kMaxPlayableGraphDepth)
        {
            traversal.depthExceeded = 1;
            continue;
        }
        ++traversal.depth;
        TraversePlayableGraph(traversal, frame, input.playable, node, a1, a2, a3, weight * input.weight);
        --traversal.depth;
    }
}

// --- the manager ---

DirectorManager::DirectorManager()
{
    for (int p = 0; p < kPhaseCount; ++p)
    {
        m_JobEntries[p].set_memory_label(kMemDynamicArray);
        m_MainThreadEntries[p].set_memory_label(kMemDynamicArray);
        m_PostPhaseCallbacks[p].set_memory_label(kMemDirector);
    }
    m_FrameTimeRecords.set_memory_label(kMemDirector);
    m_FixedTimeRecords.set_memory_label(kMemDirector);
    m_CallbackTables.set_memory_label(kMemDynamicArray);
    m_PortPool.Initialize();
    m_PendingRemoves = AtomicStack::Create();
    m_PendingAdds = AtomicStack::Create();
    m_PendingDestroys = AtomicStack::Create();
    m_HandleNodes = AtomicStack::Create();
    m_AllHandleNodes.set_memory_label(kMemDirector);
    for (int i = 0; i < kPremadeHandleNodes; ++i)
        m_HandleNodes->Push(&NewHandleNode(kPremadeHandleNodeVersion)->link);
}

DirectorManager::~DirectorManager()
{
    CarryOutRemoves();
    CarryOutDestroys();
    // Generic mixers belong to the scripts that made them, and nothing else
    // frees those the scripts left alive.
    for (PlayableHandleNode* node : m_AllHandleNodes)
        if (node->playable != nullptr && node->playable->GetKind() == kPlayableKindGenericMixer)
        {
            Playable* playable = node->playable;
            playable->ReleaseScriptInstance();
            NORVA_DELETE(playable, kMemDirector);
        }
    m_PortPool.Shutdown();
    // Adds queued after the last phase are dropped with their nodes; the
    // records belong to their players.
    for (AtomicStack* stack : {m_PendingRemoves, m_PendingAdds, m_PendingDestroys})
    {
        while (AtomicNode* node = stack->Pop())
            NORVA_DELETE(node, kMemDirector);
        AtomicStack::Destroy(stack);
    }
    // The stack does not own the handle nodes, used or free; m_AllHandleNodes lists them all and
    // the loop below deletes them.
    AtomicStack::Destroy(m_HandleNodes);
    for (PlayableHandleNode* node : m_AllHandleNodes)
    {
        // A playable that outlives the manager must not reach a freed node.
        if (node->playable != nullptr)
            node->playable->DetachHandleNode();
        NORVA_DELETE(node, kMemDirector);
    }
    for (int p = 0; p < kPhaseCount; ++p)
        for (PostPhaseCallbackGroup* group : m_PostPhaseCallbacks[p])
            NORVA_DELETE(group, kMemDirector);
}

PlayableHandleNode* DirectorManager::TakeHandleNode()
{
    if (AtomicNode* node = m_HandleNodes->Pop())
        return reinterpret_cast<PlayableHandleNode*>(node);
    return NewHandleNode(kNullPlayableHandleVersion);
}

PlayableHandleNode* DirectorManager::NewHandleNode(uint32_t version)
{
    PlayableHandleNode* node = NORVA_NEW(PlayableHandleNode, kMemDirector)();
    node->link.next = nullptr;
    node->version = version;
    node->playable = nullptr;
    m_AllHandleNodes.push_back(node);
    return node;
}

void DirectorManager::Push(AtomicStack* stack, void* payload)
{
    stack->Push(NewRequestNode(payload));
}

void DirectorManager::AddRecord(PlayRecord* record)
{
    // An insert during a phase could move an entry array that a job is reading, so it waits for
    // the CarryOutAdds of the next phase.
    if (m_Processing != 0)
        Push(m_PendingAdds, record);
    else
        InsertRecord(record);
}

void DirectorManager::InsertRecord(PlayRecord* record)
{
    if (record->phase != 0)
        m_FrameTimeRecords.push_back(record);
    else
        m_FixedTimeRecords.push_back(record);
    // An out-of-range phase is treated as 2. RemoveRecord repeats this mapping and must stay in
    // step, or it would search the wrong lists.
    const uint32_t phase = record->phase < kPhaseCount ? record->phase : 2;
    for (size_t j = 0; j < record->roots.size(); ++j)
    {
        const PhaseEntry entry = {record, record->players[j], record->outputIndices[j], record->roots[j], record->topologyHashes[j]};
        (record->canRunInJob != 0 ? m_JobEntries[phase] : m_MainThreadEntries[phase]).push_back(entry);
        dynamic_array<PostPhaseRequest> requests(kMemTempAlloc);
        if (record->players[j] != nullptr)
            record->players[j]->CollectPostPhaseCallbacks(requests);
        for (const PostPhaseRequest& request : requests)
        {
            if (request.phase >= uint32_t(kPhaseCount) || request.callback == nullptr)
                continue;
            // Roots that ask for the same callback in the same phase share one group, so
            // ProcessPhase calls it once with all their entries. The group gets a copy of the
            // entry: the hash that WalkEntry updates is the one in the phase list.
            dynamic_array<PostPhaseCallbackGroup*>& groups = m_PostPhaseCallbacks[request.phase];
            PostPhaseCallbackGroup* group = nullptr;
            for (PostPhaseCallbackGroup* candidate : groups)
                if (candidate->callback == request.callback)
                {
                    group = candidate;
                    break;
                }
            if (group == nullptr)
            {
                group = NORVA_NEW(PostPhaseCallbackGroup, kMemDirector)();
                group->callback = request.callback;
                groups.push_back(group);
            }
            group->entries.push_back(entry);
        }
    }
}

void DirectorManager::RemoveRecord(PlayRecord* record)
{
    const bool inFrame = SwapRemoveFirst<PlayRecord*>(m_FrameTimeRecords, record);
    const bool inFixed = SwapRemoveFirst<PlayRecord*>(m_FixedTimeRecords, record);
    if (!inFrame && !inFixed)
        return;
    const uint32_t phase = record->phase < kPhaseCount ? record->phase : 2;
    SwapRemoveRecordEntries(m_JobEntries[phase], record);
    SwapRemoveRecordEntries(m_MainThreadEntries[phase], record);
    // Post-phase callbacks can be asked for in phases other than the record's own, so the groups
    // of all phases are searched. Emptied groups stay, and their callbacks then get an empty list.
    for (int p = 0; p < kPhaseCount; ++p)
        for (PostPhaseCallbackGroup* group : m_PostPhaseCallbacks[p])
            SwapRemoveRecordEntries(group->entries, record);
}

// Clearing registered makes a second call do nothing. That matters because CarryOutRemoves deletes
// a destroyed record, and a second request would reach freed memory.
void DirectorManager::QueueRecordRemoval(PlayRecord* record)
{
    if (record->registered == 0)
        return;
    Push(m_PendingRemoves, record);
    record->registered = 0;
}

void DirectorManager::RemovePlayer(DirectorPlayer* player)
{
    // Collected first because RemoveRecord reorders m_FrameTimeRecords, which would upset a loop
    // over it. The removal is immediate, so this must not run during a phase.
    dynamic_array<PlayRecord*> lone(kMemTempAlloc);
    for (PlayRecord* record : m_FrameTimeRecords)
        if (record->players.size() == 1 && record->players[0] == player)
            lone.push_back(record);
    for (PlayRecord* record : lone)
        RemoveRecord(record);
}

// Queues a playable and everything reachable through its inputs; the memory is freed later, in
// CarryOutDestroys. The flag is set before a playable is pushed, so one shared by two parents is
// queued, and later deleted, only once.
void DirectorManager::DestroyPlayable(Playable* playable)
{
    if (playable == nullptr || (playable->GetLifecycleFlags() & kPlayableQueuedForDestruction) != 0)
        return;
    playable->SetLifecycleFlags(playable->GetLifecycleFlags() | kPlayableQueuedForDestruction);
    // Depth first through an explicit stack, so a deep chain of inputs
    // cannot exhaust the thread's stack.
    dynamic_array<Playable*> pending(kMemTempAlloc);
    pending.push_back(playable);
    while (!pending.empty())
    {
        Playable* current = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < current->GetInputCount(); ++i)
        {
            Playable* input = current->GetInput(i);
            if (input == nullptr)
                continue;
            Playable::Disconnect(current, i);
            if ((input->GetLifecycleFlags() & kPlayableQueuedForDestruction) != 0)
                continue;
            input->SetLifecycleFlags(input->GetLifecycleFlags() | kPlayableQueuedForDestruction);
            pending.push_back(input);
        }
        // A parent outside the destroyed tree loses its port now, not when
        // the node is freed, so no script reads a dying input through it.
        current->DetachFromNeighbours();
        Push(m_PendingDestroys, current);
    }
}

int16_t DirectorManager::ResolveScriptCallbacks(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return -1;
    if (auto found = m_ScriptCallbackIndex.find(klass); found != m_ScriptCallbackIndex.end())
        return found->second;
    ScriptingClassPtr root = klass;
    while (GetManagedClassParent(root) != nullptr)
        root = GetManagedClassParent(root);
    ScriptingClassPtr lookup = klass;
    // A generic instance is looked up as its first base that is not one, so all instances over
    // that base share one table and one index.
    while (lookup != root && IsManagedGenericInstance(lookup) && GetManagedClassParent(lookup) != nullptr)
        lookup = GetManagedClassParent(lookup);
    if (auto found = m_ScriptCallbackIndex.find(lookup); found != m_ScriptCallbackIndex.end())
        return found->second;

    PlayableCallbackTable table = {};
    bool any = false;
    // The search starts at the most derived class and the first match wins for each slot, so an
    // override hides the base method while other slots may still come from the base. The topmost
    // class is left out.
    for (int slot = 0; slot < kCallbackSlotCount; ++slot)
        for (ScriptingClassPtr at = lookup; at != nullptr && at != root; at = GetManagedClassParent(at))
            if (ScriptingMethodPtr method = FindManagedMethod(at, kCallbackNames[slot], -1))
            {
                table.methods[slot] = method;
                any = true;
                break;
            }
    if (!any)
    {
        m_ScriptCallbackIndex[lookup] = -1;
        return -1;
    }
    m_CallbackTables.push_back(table);
    // The size after the push is the index, so numbering starts at 1: the first table gets 1, and
    // GetCallbackTable subtracts 1 to read element 0. A result of -1 means no callbacks, and 0 is
    // not given out.
    const int16_t index = int16_t(m_CallbackTables.size());
    m_ScriptCallbackIndex[lookup] = index;
    return index;
}

const PlayableCallbackTable* DirectorManager::GetCallbackTable(int16_t index) const
{
    // Rejects -1 and 0 as well as indices past the end. The pointer leads into the array, so it
    // should not be kept across ResolveScriptCallbacks or Reset.
    if (index < 1 || size_t(index) > m_CallbackTables.size())
        return nullptr;
    return &m_CallbackTables[size_t(index) - 1];
}

void DirectorManager::AdvanceRecordJob(void* userData, unsigned index)
{
    const AdvanceJob& job = *static_cast<const AdvanceJob*>(userData);
    PlayRecord& record = *job.records[index];
    // Any other mode gets a delta of 0: its time stands still, but AdvanceRecord still counts the
    // frame.
    const float delta = record.timeMode <= kTimeModeScaledAlternate ? job.scaledDelta : record.timeMode == kTimeModeUnscaled ? job.unscaledDelta : 0.0f;
    AdvanceRecord(record, delta, job.timeScale);
}

void DirectorManager::AdvanceRecord(PlayRecord& record, float delta, float timeScale)
{
    record.frame.flags = 0;
    record.frame.timeScale = timeScale;
    record.frame.frameId += 1;
    record.frame.previousTime = record.frame.time;
    record.frame.time = record.frame.time + double(delta);
}

void DirectorManager::AdvanceRecords(const dynamic_array<PlayRecord*>& records, float scaledDelta, float unscaledDelta)
{
    if (records.empty())
        return;
    const TimeManager* time = Time();
    // Both job and ranged live on this stack, so the sync below must come before returning. With
    // little work no job is scheduled and the fence has no group.
    AdvanceJob job = {records.data(), scaledDelta, unscaledDelta, time != nullptr ? time->GetTimeScale() : 1.0f};
    RangedJob ranged = {&AdvanceRecordJob, &job, unsigned(records.size()), 1};
    JobFence fence;
    RunRanged(fence, ranged, kRecordsPerJob);
    if (fence.HasGroup())
        SyncJobFence(fence);
}

void DirectorManager::AdvanceFrameTime()
{
    const TimeManager* time = Time();
    if (time == nullptr)
        return;
    AdvanceRecords(m_FrameTimeRecords, time->GetDeltaTime(), float(time->GetUnscaledDeltaTime()));
}

// The same step goes in as both deltas, so scaled and unscaled records advance alike;
// AdvanceRecordJob still gives 0 to a record in any other mode.
void DirectorManager::AdvanceFixedTime()
{
    const TimeManager* time = Time();
    if (time == nullptr)
        return;
    // Every fixed-time record moves by the fixed step whatever its mode.
    AdvanceRecords(m_FixedTimeRecords, time->GetFixedDeltaTime(), time->GetFixedDeltaTime());
}

void DirectorManager::CarryOutAdds()
{
    AtomicNode* node = m_PendingAdds->PopAll();
    // The stack hands them back most recent first; insert in request order.
    AtomicNode* ordered = nullptr;
    // Requests A, B, C come out as C, B, A; relinking each node in front of the one before turns
    // them back into A, B, C.
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        node->next = ordered;
        ordered = node;
        node = next;
    }
    while (ordered != nullptr)
    {
        AtomicNode* next = ordered->next;
        InsertRecord(static_cast<PlayRecord*>(ordered->data[0]));
        NORVA_DELETE(ordered, kMemDirector);
        ordered = next;
    }
}

void DirectorManager::CarryOutRemoves()
{
    while (AtomicNode* node = m_PendingRemoves->Pop())
    {
        PlayRecord* record = static_cast<PlayRecord*>(node->data[0]);
        RemoveRecord(record);
        if (record->destroyed != 0)
            NORVA_DELETE(record, kMemDirector);
        NORVA_DELETE(node, kMemDirector);
    }
}

void DirectorManager::CarryOutDestroys()
{
    while (AtomicNode* node = m_PendingDestroys->Pop())
    {
        Playable* playable = static_cast<Playable*>(node->data[0]);
        playable->ReleaseScriptInstance();
        NORVA_DELETE(playable, kMemDirector);
        NORVA_DELETE(node, kMemDirector);
    }
}

// Prepares one root's graph and compares its shape with that of the last walk, or at first with
// the hash the record came with. A difference sets a flag in the frame, which AdvanceRecord clears
// again, and tells the player.
void DirectorManager::WalkEntry(PhaseEntry& entry)
{
    PlayableTraversal traversal = {&PrepareFrameVisitor, 1, 0, 1};
    FrameData& frame = entry.record->frame;
    TraversePlayableGraph(traversal, frame, entry.root, nullptr, nullptr, nullptr, nullptr, 1.0f);
    if (traversal.topologyHash != entry.topologyHash)
    {
        // Told once for each shape the graph takes, not every frame.
        if (traversal.depthExceeded != 0)
            ReportPlayableGraphTooDeep();
        frame.flags |= kFrameTopologyChanged;
        if (entry.player != nullptr)
            entry.player->OnGraphTopologyChanged(frame, entry.root, entry.outputIndex);
        entry.topologyHash = traversal.topologyHash;
    }
}

void DirectorManager::WalkEntryJob(void* userData, unsigned index)
{
    WalkEntry((*static_cast<dynamic_array<PhaseEntry>*>(userData))[index]);
}

void DirectorManager::ProcessPhase(int phase)
{
    if (phase < 0 || phase >= kPhaseCount)
        return;
    // Adds come before removes: a record added and removed between two phases must be in the lists
    // when its removal is carried out. The other way round the removal would find nothing, and the
    // add would then insert a record that may already be deleted. Destroys come last, once the
    // removed entries no longer point at the playables.
    CarryOutAdds();
    CarryOutRemoves();
    CarryOutDestroys();
    m_Processing = 1;
    JobFence fence;
    dynamic_array<PhaseEntry>& jobEntries = m_JobEntries[phase];
    RangedJob ranged = {&WalkEntryJob, &jobEntries, unsigned(jobEntries.size()), 1};
    if (!jobEntries.empty())
        RunRanged(fence, ranged, kRecordsPerJob);
    dynamic_array<PhaseEntry>& mainEntries = m_MainThreadEntries[phase];
    for (size_t i = 0; i < mainEntries.size(); ++i)
        WalkEntry(mainEntries[i]);
    // Jobs must be done before the callbacks, which get entries of the same records, and before
    // m_Processing is cleared and direct inserts may touch the arrays.
    if (fence.HasGroup())
        SyncJobFence(fence);
    dynamic_array<PostPhaseCallbackGroup*>& groups = m_PostPhaseCallbacks[phase];
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i]->callback(&groups[i]->entries);
    m_Processing = 0;
}

void DirectorManager::Reset()
{
    CarryOutRemoves();
    CarryOutDestroys();
    // Numbering starts again at 1 after this, so an index resolved earlier has to be resolved
    // anew.
    m_ScriptCallbackIndex.clear();
    m_CallbackTables.clear_and_free();
}

DirectorManager* GetDirectorManagerPtr()
{
    return s_DirectorManager;
}

DirectorManager& GetDirectorManager()
{
    return *s_DirectorManager;
}

void CreateDirectorManager()
{
    if (s_DirectorManager != nullptr)
        return;
    s_DirectorManager = NORVA_NEW(DirectorManager, kMemDirector)();
    for (const SlotFunction& slot : kDirectorSlots)
        SetPlayerLoopSlot(slot.slot, slot.function);
    GetGlobalCallbacks().registeredNeverInvoked31.Register(&ResetDirector);
}

void DestroyDirectorManager()
{
    if (s_DirectorManager == nullptr)
        return;
    GetGlobalCallbacks().registeredNeverInvoked31.Unregister(&ResetDirector);
    // A slot that has since been given another function is left alone. The slots are emptied
    // before the manager is deleted, so the loop cannot call into it through them.
    for (const SlotFunction& slot : kDirectorSlots)
        if (GetPlayerLoopCallbacks().slots[slot.slot] == slot.function)
            SetPlayerLoopSlot(slot.slot, nullptr);
    NORVA_DELETE(s_DirectorManager, kMemDirector);
    s_DirectorManager = nullptr;
}
