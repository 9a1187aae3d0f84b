#pragma once
// What the player tests share: a behaviour and a message receiver that record
// what reaches them, a fake clock, and a fixture that installs a fresh time
// manager and delayed call manager and puts the player-loop table back after
// each test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"

class DelayedCallManager;
class GameObject;
class TimeManager;

namespace PlayerTestClassID
{
enum : int32_t
{
    RecordingBehaviour = 2100,
    PauseReceiver = 2101,
};
}

// Joins all three update managers under its execution order and records
// "<name>.<operation>" for every call it gets.
class RecordingBehaviour : public Behaviour
{
    NORVA_DECLARE_OBJECT(RecordingBehaviour, Behaviour)
public:
    RecordingBehaviour(MemoryLabel label, ObjectCreationMode mode);

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string name;
    int32_t executionOrder = 0;
    int addCount = 0;
    std::function<void()> onUpdate;

    static std::vector<std::string> s_Calls;

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};

// Records the value of every "OnApplicationPause" it receives.
class PauseReceiver : public Norva::Component
{
    NORVA_DECLARE_OBJECT(PauseReceiver, Norva::Component)
public:
    PauseReceiver(MemoryLabel label, ObjectCreationMode mode);

    static std::vector<bool> s_Received;
};

// Absolute seconds the time functions read while installed.
struct FakeClock
{
    static double s_Now;
    static double Read() { return s_Now; }
};

class PlayerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a Transform, destroyed at tear-down.
    GameObject* AddGameObject(const char* name);
    RecordingBehaviour* AddBehaviour(const char* name, int32_t executionOrder, GameObject* gameObject = nullptr);
    // Advances the frame clock by exactly step seconds per update.
    void AdvanceFrames(int count, int32_t captureFrameRate);

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;

private:
    PlayerLoopCallbacks m_SavedTable = {};
    std::vector<InstanceID> m_Objects;
};
