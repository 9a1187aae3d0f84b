/*
 * Plays one graph at a time by keeping a PlayRecord for it and handing that record to the
 * DirectorManager. Play builds the record in a fixed order: time mode and phase first, then the
 * root binding, then registration, after which SetPhase no longer has an effect. The frame data
 * inside the record is what SetTime, GetTime and the ProcessFrame pass share. Stop and destruction
 * give the record up through Release, and the player must not touch it afterwards.
 */
#include "Runtime/animation/director/DirectorPlayer.h"

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

NORVA_IMPLEMENT_OBJECT(DirectorPlayer)

namespace
{
void ProcessFrameVisitor(const FrameData& frame, Playable* node, Playable*, void* player, void* outputIndex, void*)
{
    // The output index travels in the pointer argument itself, so it is cast back to a number and
    // never dereferenced.
    node->ProcessFrame(int32_t(reinterpret_cast<intptr_t>(outputIndex)), frame, static_cast<DirectorPlayer*>(player), nullptr);
}
} // namespace

DirectorPlayer::DirectorPlayer(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

DirectorPlayer::~DirectorPlayer() = default;

void DirectorPlayer::InitializeClass()
{
    CreateDirectorManager();
}

void DirectorPlayer::CleanupClass()
{
    DestroyDirectorManager();
}

void DirectorPlayer::CleanupBeforeDestroy()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->RemovePlayer(this);
    if (m_CurrentRecord != nullptr)
    {
        PlayRecord::Release(*m_CurrentRecord);
        m_CurrentRecord = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void DirectorPlayer::CollectPostPhaseCallbacks(dynamic_array<PostPhaseRequest>& requests)
{
    // The same phase that ApplyDefaultPhase gives the record.
    requests.push_back(PostPhaseRequest{&ProcessFramePass, 2});
}

void DirectorPlayer::OnGraphTopologyChanged(FrameData&, Playable*, int32_t) {}

void DirectorPlayer::SetTime(double time)
{
    // The time lives only in the record, so a time set before Play or after Stop is dropped and
    // GetTime answers 0.
    if (m_CurrentRecord != nullptr)
        m_CurrentRecord->frame.time = time;
}

double DirectorPlayer::GetTime() const
{
    return m_CurrentRecord != nullptr ? m_CurrentRecord->frame.time : 0.0;
}

void DirectorPlayer::Play(const PlayableHandle& handle, ScriptingObjectPtr playerData)
{
    Stop();
    m_CurrentRecord = PlayRecord::Create();
    if (m_CurrentRecord == nullptr)
        return;
    // Has to be set before Register, which reads the mode to decide whether the manager gets the
    // record.
    m_CurrentRecord->timeMode = GetTimeMode();
    if (m_CurrentRecord->timeMode == kTimeModeManual)
        GetDirectorManager().RemoveRecord(m_CurrentRecord);
    ApplyDefaultPhase();
    // The -1 lets Bind pick the root's last output. A stale handle yields a null root, for which
    // Bind logs an error and adds no binding.
    PlayRecord::Bind(*m_CurrentRecord, handle.GetPlayable(), this, -1, playerData);
    PlayRecord::Register(*m_CurrentRecord);
}

void DirectorPlayer::Stop()
{
    if (m_CurrentRecord == nullptr)
        return;
    PlayRecord::Release(*m_CurrentRecord);
    m_CurrentRecord = nullptr;
}

void DirectorPlayer::ApplyDefaultPhase()
{
    if (m_CurrentRecord != nullptr)
        PlayRecord::SetPhase(*m_CurrentRecord, 2);
}

void DirectorPlayer::ProcessFramePass(dynamic_array<PhaseEntry>* entries)
{
    for (size_t i = 0; i < entries->size(); ++i)
    {
        PhaseEntry& entry = (*entries)[i];
        PlayableTraversal traversal = {&ProcessFrameVisitor, 1, 0, 0};
        TraversePlayableGraph(traversal, entry.record->frame, entry.root, nullptr, entry.player,
                              reinterpret_cast<void*>(intptr_t(entry.outputIndex)), nullptr, 1.0f);
    }
}

// --- play records ---

PlayRecord* PlayRecord::Create()
{
    PlayRecord* record = NORVA_NEW(PlayRecord, kMemDirector)();
    return record;
}

void PlayRecord::Bind(PlayRecord& record, Playable* root, DirectorPlayer* player, int32_t outputIndex, ScriptingObjectPtr playerData)
{
    if (root == nullptr)
    {
        ErrorString("The playable you are trying to bind is null.");
        return;
    }
    if (player == nullptr)
    {
        ErrorString("The player you are trying to bind is null.");
        return;
    }
    record.players.push_back(player);
    // A root with one output turns -1 into 1 - 1 = 0.
    record.outputIndices.push_back(outputIndex < 0 ? root->GetOutputCount() - 1 : outputIndex);
    record.roots.push_back(root);
    record.frame.frameId = 0;
    // One handle serves the whole record, so a later binding replaces the player data of an
    // earlier one.
    if (record.playerDataHandle != kScriptingGCHandleNone)
        FreeManagedGCHandle(record.playerDataHandle);
    record.playerDataHandle = playerData != nullptr ? NewManagedGCHandle(playerData) : kScriptingGCHandleNone;
    // This first walk already calls PrepareFrame on the nodes, while the frame's player data is
    // still unset: Register fills it in. The hash it yields is pushed afterwards to keep the four
    // arrays equally long.
    PlayableTraversal traversal = {&PrepareFrameVisitor, 1, 0, 1};
    TraversePlayableGraph(traversal, record.frame, root, nullptr, nullptr, nullptr, nullptr, 1.0f);
    record.canRunInJob = traversal.allCanRunInJob;
    record.topologyHashes.push_back(traversal.topologyHash);
    if (traversal.depthExceeded != 0)
        ReportPlayableGraphTooDeep();
}

void PlayRecord::Register(PlayRecord& record)
{
    if (record.registered != 0)
        return;
    record.frame.playerData = record.playerDataHandle != kScriptingGCHandleNone ? GetManagedGCHandleTarget(record.playerDataHandle) : nullptr;
    if (record.timeMode != kTimeModeManual)
        GetDirectorManager().AddRecord(&record);
    record.registered = 1;
}

void PlayRecord::Release(PlayRecord& record)
{
    record.destroyed = 1;
    if (record.playerDataHandle != kScriptingGCHandleNone)
    {
        FreeManagedGCHandle(record.playerDataHandle);
        record.playerDataHandle = kScriptingGCHandleNone;
    }
    // A raw managed pointer must not stay behind once the handle that kept its object alive is
    // freed.
    record.frame.playerData = nullptr;
    if (record.registered != 0)
        GetDirectorManager().QueueRecordRemoval(&record);
    else
        // Never handed over, or manual: nobody else will free it.
        NORVA_DELETE(&record, kMemDirector);
}

void PlayRecord::SetPhase(PlayRecord& record, uint32_t phase)
{
    // Phases 0 to 6 are accepted; 7 and above are ignored without a message, as is a change after
    // Register.
    if (record.registered == 0 && phase < uint32_t(DirectorManager::kPhaseCount))
        record.phase = phase;
}
