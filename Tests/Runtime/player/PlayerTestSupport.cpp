/*
 * Gives each player test a known starting state and puts the shared state back afterwards. SetUp
 * saves the loop's callback table, installs a fake clock at zero and produces fresh time and
 * delayed call managers; TearDown undoes this after destroying the tracked objects. The recording
 * components write to static lists, so calls from several objects end up in one sequence whose
 * order a test can compare.
 */
#include "Tests/Runtime/player/PlayerTestSupport.h"

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/player/objects/GameObjectUtility.h"

NORVA_IMPLEMENT_OBJECT(RecordingBehaviour)
NORVA_IMPLEMENT_OBJECT_FACTORY(RecordingBehaviour)
NORVA_IMPLEMENT_OBJECT(PauseReceiver)
NORVA_IMPLEMENT_OBJECT_FACTORY(PauseReceiver)

std::vector<std::string> RecordingBehaviour::s_Calls;
std::vector<bool> PauseReceiver::s_Received;
// Changes only when a test assigns it, so time stands still between assignments.
double FakeClock::s_Now = 0.0;

RecordingBehaviour::RecordingBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

// The call is recorded before the hook runs, so anything the hook triggers appears after this
// entry in s_Calls.
void RecordingBehaviour::Update()
{
    s_Calls.push_back(name + ".Update");
    if (onUpdate)
        onUpdate();
}

void RecordingBehaviour::FixedUpdate()
{
    s_Calls.push_back(name + ".FixedUpdate");
}

void RecordingBehaviour::LateUpdate()
{
    s_Calls.push_back(name + ".LateUpdate");
}

// Joins the three lists under the same order. The counter goes up with each join and is not
// lowered on removal, so it tells how often the behaviour was registered, not whether it is now.
void RecordingBehaviour::AddToManager()
{
    ++addCount;
    GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
}

// Takes the member nodes out of their lists, which must happen before the behaviour is destroyed.
void RecordingBehaviour::RemoveFromManager()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
}

PauseReceiver::PauseReceiver(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

namespace
{
void OnApplicationPause(PauseReceiver&, MessageData& data)
{
    PauseReceiver::s_Received.push_back(data.GetBool());
}

// Given to the PauseReceiver descriptor, which binds the handler to that class; RecordingBehaviour
// has none, as its calls arrive through virtual methods.
void InitializePauseReceiver()
{
    RegisterMessageHandler<PauseReceiver, &OnApplicationPause>(Messages::kOnApplicationPause, nullptr);
}

void RegisterPlayerTestClasses()
{
    namespace ID = PlayerTestClassID;
    TypeRegistry::RegisterType(MakeTypeDescriptor<RecordingBehaviour>(ID::RecordingBehaviour, "RecordingBehaviour", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<PauseReceiver>(ID::PauseReceiver, "PauseReceiver", "", &InitializePauseReceiver));
}

NativeClassRegistrar s_PlayerTestClassRegistrar(&RegisterPlayerTestClasses);

// Puts the manager in the table as produced, without a reset. SetUp does the further steps for the
// time manager itself.
template<class T>
T* ProduceManager(int index)
{
    T* manager = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemManager, kCreateOnMainThread));
    SetGameManager(index, manager);
    return manager;
}
}

void PlayerTest::SetUp()
{
    // The copy has to be taken before the table is cleared, since TearDown restores from it.
    m_SavedTable = GetPlayerLoopCallbacks();
    ClearPlayerLoopCallbacks();
    SetPlayerLoopServices(nullptr);
    // The clock is set to zero and installed before the time manager is reset below, so that the
    // real clock plays no part in the test's start time.
    FakeClock::s_Now = 0.0;
    SetTimeSinceStartupSource(&FakeClock::Read);
    RecordingBehaviour::s_Calls.clear();
    PauseReceiver::s_Received.clear();

    m_Time = ProduceManager<TimeManager>(kTimeManagerIndex);
    m_Time->Reset();
    m_Time->ResetTime(true);
    m_DelayedCalls = ProduceManager<DelayedCallManager>(kDelayedCallManagerIndex);
}

void PlayerTest::TearDown()
{
    // Objects go while the managers still exist, since behaviours have nodes in the update lists.
    // The order is the reverse of creation, and IDs of objects a test destroyed itself find
    // nothing and are skipped.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        if (Object* object = FindObjectByInstanceID(*it))
            DestroyObjectChecked(object);
    }
    DestroyObject(m_DelayedCalls);
    DestroyObject(m_Time);
    // The getter returns a reference, so this assignment overwrites the live table with the saved
    // one.
    GetPlayerLoopCallbacks() = m_SavedTable;
    SetPlayerLoopServices(nullptr);
    SetTimeSinceStartupSource(nullptr);
    // Rendering, batch mode and pause state are global and not saved by SetUp, so they are set to
    // fixed values here in case a test changed them.
    SetRenderingThisFrame(true);
    SetBatchMode(false);
    SetPlayerPauseState(0);
}

GameObject* PlayerTest::AddGameObject(const char* name)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    return gameObject;
}

// Without a game object the behaviour gets a new one of the same name, which is tracked for
// tear-down. A game object passed in stays the caller's responsibility, and several behaviours can
// share it.
RecordingBehaviour* PlayerTest::AddBehaviour(const char* name, int32_t executionOrder, GameObject* gameObject)
{
    if (gameObject == nullptr)
        gameObject = AddGameObject(name);
    // Named and ordered before it joins the game object, which registers it.
    auto* behaviour = static_cast<RecordingBehaviour*>(Object::Produce(TypeOf<RecordingBehaviour>(), 0, kMemBaseObject, kCreateOnMainThread));
    behaviour->name = name;
    behaviour->executionOrder = executionOrder;
    gameObject->AddComponentInternal(behaviour);
    return behaviour;
}

void PlayerTest::AdvanceFrames(int count, int32_t captureFrameRate)
{
    // The rate is set before the first update so that it applies to all of them, and it stays set
    // after the return. A count of 0 changes the rate but advances nothing.
    m_Time->SetCaptureFrameRate(captureFrameRate);
    for (int i = 0; i < count; ++i)
        m_Time->Update();
}
