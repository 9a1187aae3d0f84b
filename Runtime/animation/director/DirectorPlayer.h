#pragma once
// DirectorPlayer: the behaviour that plays a playable graph on a game
// object. It binds the graph's root to a PlayRecord, hands the record to the
// DirectorManager and answers the manager's questions about time mode, phase
// and the work to run after a phase. It never joins the behaviour update
// managers; only the Director's phases drive its graph.
#include <cstdint>

#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/core/object/Behaviour.h"

class DirectorPlayer : public Behaviour
{
    NORVA_DECLARE_ABSTRACT_OBJECT(DirectorPlayer, Behaviour)

public:
    DirectorPlayer(MemoryLabel label, ObjectCreationMode mode);
    ~DirectorPlayer() override;

    // Creates the Director with the class; it lives until engine cleanup.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    virtual void CollectPostPhaseCallbacks(dynamic_array<PostPhaseRequest>& requests);
    virtual void OnGraphTopologyChanged(FrameData& frame, Playable* root, int32_t outputIndex);
    virtual void OnGraphHook() {}
    virtual uint32_t GetTimeMode() const { return kTimeModeScaledAlternate; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void Play(const PlayableHandle& handle, ScriptingObjectPtr playerData);
    virtual void Stop();
    virtual void ApplyDefaultPhase();

    PlayRecord* GetCurrentRecord() const { return m_CurrentRecord; }

    // The pass run after phase 2 for the base player: ProcessFrame on every
    // node reached with a positive weight.
    static void ProcessFramePass(dynamic_array<PhaseEntry>* entries);

protected:
    PlayRecord* m_CurrentRecord = nullptr;
};
