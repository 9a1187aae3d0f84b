// The Animator: its stored form through every reader, the parameter codes,
// and runs of the player loop in which it evaluates its controller after
// the Director's third phase and writes a child's position after the
// fourth, including culling and objects that go away while it plays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"
#include "Tests/common/LogCapture.h"
#include "Tools/content/ContentAnimationClip.h"

// Handles "OnAnimatorMove" by trying to destroy the Animator at once.
class AnimatorMoveDestroyer : public Norva::Component
{
    NORVA_DECLARE_OBJECT(AnimatorMoveDestroyer, Norva::Component)
public:
    AnimatorMoveDestroyer(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    static void InitializeClass() { RegisterMessageHandler<AnimatorMoveDestroyer, &OnMove>(Messages::kOnAnimatorMove, nullptr); }
    static void OnMove(AnimatorMoveDestroyer& self, MessageData&)
    {
        ++s_Heard;
        DestroyObjectChecked(self.GetGameObject().QueryComponent<Animator>());
    }
    static int s_Heard;
};
NORVA_IMPLEMENT_OBJECT(AnimatorMoveDestroyer)
NORVA_IMPLEMENT_OBJECT_FACTORY(AnimatorMoveDestroyer)
int AnimatorMoveDestroyer::s_Heard = 0;

namespace
{
NativeClassRegistrar s_AnimatorMoveDestroyerRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<AnimatorMoveDestroyer>(2911, "AnimatorMoveDestroyer", "", &AnimatorMoveDestroyer::InitializeClass));
});

template<class T>
T* ProduceObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
}

class AnimatorTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        m_HadManager = GetDirectorManagerPtr() != nullptr;
        DestroyDirectorManager();
        CreateDirectorManager();
        // The evaluation runs on workers, as in the player.
        m_OwnsJobSystem = GetJobSystem() == nullptr;
        if (m_OwnsJobSystem)
            CreateJobSystem();
    }
    void TearDown() override
    {
        for (size_t i = m_IDs.size(); i-- > 0;)
            if (Object* object = FindObjectByInstanceID(m_IDs[i]))
                DestroyObjectChecked(object);
        GetDirectorManager().ProcessPhase(3);
        DestroyDirectorManager();
        if (m_HadManager)
            CreateDirectorManager();
        if (m_OwnsJobSystem)
            DestroyJobSystem();
        PlayerTest::TearDown();
    }
    template<class T>
    T* Keep(T* object)
    {
        m_IDs.push_back(object->GetInstanceID());
        return object;
    }
    // Body x runs 0 -> 1 in Idle and 0 -> -2 in Thrust over one second.
    AnimationClip* Clip(const char* name, float endX)
    {
        AnimationClip* clip = Keep(ProduceObject<AnimationClip>());
        clip->SetName(name);
        clip->m_Legacy = false;
        clip->m_SampleRate = 50.0f;
        AnimationClip::Vector3Curve position;
        position.path = "Body";
        position.curve = Line(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(endX, 0, 0));
        clip->m_PositionCurves.push_back(position);
        std::string field, error;
        EXPECT_TRUE(AuthorAnimationClip(*clip, field, error)) << field << ": " << error;
        return clip;
    }
    // Idle plays clip 0 and moves to Thrust (clip 1) in 0.25 s while the bool holds.
    AnimatorController* Controller()
    {
        AnimatorController* controller = Keep(ProduceObject<AnimatorController>());
        controller->SetName("Craft");
        TestController builder(&controller->GetBlobAllocator());
        builder.Build(controller->CreateControllerConstant());
        builder.constant->m_DefaultValues->m_BoolValues[0] = false;
        builder.Machine().m_StateConstantArray[1]->m_BlendTreeConstantArray[0] = builder.Leaf(1);
        controller->m_ControllerSize = 4096;
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(Clip("Idle", 1.0f)));
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(Clip("Thrust", -2.0f)));
        controller->AwakeAfterLoad(0);
        return controller;
    }
    // A craft with a Body child and an Animator playing the controller.
    Animator* Craft(AnimatorController* controller, int32_t cullingMode = kCullNothing, int32_t updateMode = kUpdateNormal)
    {
        GameObject* craft = Keep(CreateGameObject("Craft", "Transform", nullptr));
        GameObject* body = Keep(CreateGameObject("Body", "Transform", nullptr));
        body->GetTransform()->SetParent(craft->GetTransform());
        body->GetTransform()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        m_Body = body->GetTransform();
        auto* animator = static_cast<Animator*>(AddComponent(*craft, "Animator", nullptr));
        EXPECT_NE(nullptr, animator);
        animator->m_Controller = controller;
        animator->m_CullingMode = cullingMode;
        animator->m_UpdateMode = updateMode;
        animator->AwakeAfterLoad(0);
        return animator;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            FakeClock::s_Now += 0.02;
            AdvanceFrames(1, 50);
            PlayerLoop();
        }
    }
    float BodyX() const { return m_Body->GetLocalPosition().x; }
    int32_t CurrentState(Animator& animator) const
    {
        AnimatorStateInfo info;
        return animator.GetControllerPlayable() != nullptr && animator.GetControllerPlayable()->GetStateInfo(0, 0, info) ? info.nameHash : 0;
    }

    std::vector<InstanceID> m_IDs;
    Transform* m_Body = nullptr;
    bool m_HadManager = false;
    bool m_OwnsJobSystem = false;
};
} // namespace

TEST_F(AnimatorTest, StoredFormHoldsFortyBytesAfterTheBaseAndRoundTrips)
{
    GameObject* owner = Keep(CreateGameObject("Owner", "Transform", nullptr));
    auto* source = static_cast<Animator*>(AddComponent(*owner, "Animator", nullptr));
    source->m_Avatar.instanceID = 0;
    source->m_CullingMode = kCullEverything;
    source->m_UpdateMode = kUpdateUnscaledTime;
    source->m_ApplyRootMotion = true;
    source->m_LinearVelocityBlending = false;
    source->m_HasTransformHierarchy = true;
    source->m_AllowConstantClipSamplingOptimization = false;
    const Bytes bytes = WriteObjectBytes(*source);
    // The base (game object reference, enabled byte, padding) is 16 bytes.
    ASSERT_EQ(16u + 40u, bytes.size());
    EXPECT_EQ(2u, ReadU32(bytes, 16 + 24));
    EXPECT_EQ(2u, ReadU32(bytes, 16 + 28));
    EXPECT_EQ(Bytes({1, 0, 0, 0, 1, 0, 0, 0}), Bytes(bytes.end() - 8, bytes.end())) << "switches, then zero padding";
    const TypeTree tree = ObjectTypeTree(*source, sizeof(Animator));
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        GameObject* other = Keep(CreateGameObject("Other", "Transform", nullptr));
        auto* read = static_cast<Animator*>(AddComponent(*other, "Animator", nullptr));
        ReadStoredForm(reader, bytes, tree, *read);
        EXPECT_EQ(kCullEverything, read->m_CullingMode) << int(reader);
        EXPECT_EQ(kUpdateUnscaledTime, read->m_UpdateMode) << int(reader);
        EXPECT_TRUE(read->m_ApplyRootMotion) << int(reader);
        EXPECT_FALSE(read->m_AllowConstantClipSamplingOptimization) << int(reader);
    }
}

TEST_F(AnimatorTest, OlderDataTakesItsUpdateModeFromThePhysicsSwitch)
{
    GameObject* owner = Keep(CreateGameObject("Owner", "Transform", nullptr));
    auto* source = static_cast<Animator*>(AddComponent(*owner, "Animator", nullptr));
    source->m_UpdateMode = kUpdateUnscaledTime;
    struct Case
    {
        bool animatePhysics;
        int version;
        int32_t expected;
    };
    for (const Case& c : {Case{true, 2, kUpdatePhysicsRate}, Case{false, 2, kUpdateNormal}, Case{true, 3, kUpdateUnscaledTime}})
    {
        // The stored root-motion byte stands in for the old switch.
        source->m_ApplyRootMotion = c.animatePhysics;
        const Bytes bytes = WriteObjectBytes(*source);
        TypeTree tree = ObjectTypeTree(*source, sizeof(Animator));
        RenameStoredField(tree, "m_ApplyRootMotion", "m_AnimatePhysics");
        RenameStoredField(tree, "m_HasTransformHierarchy", "m_Gone1");
        tree.GetNode(0).version = int16_t(c.version);
        GameObject* other = Keep(CreateGameObject("Other", "Transform", nullptr));
        auto* read = static_cast<Animator*>(AddComponent(*other, "Animator", nullptr));
        read->m_HasTransformHierarchy = true;
        ConvertObjectBytes(bytes, tree, *read);
        EXPECT_EQ(c.expected, read->m_UpdateMode) << c.animatePhysics << " v" << c.version;
        EXPECT_FALSE(read->m_ApplyRootMotion) << "not stored under its own name";
        EXPECT_TRUE(read->m_HasTransformHierarchy) << "a missing field keeps its value";
    }
}

TEST_F(AnimatorTest, ParameterCodesSpeedAndNameHashes)
{
    EXPECT_EQ(0, Animator::StringToHash(nullptr));
    EXPECT_EQ(0, Animator::StringToHash(""));
    EXPECT_EQ(int32_t(TestNameHash("Thrust")), Animator::StringToHash("Thrust"));

    Animator* bare = Craft(nullptr);
    EXPECT_EQ(64u, bare->SetBoolID(Animator::StringToHash("Thrust"), true)) << "no output playable";
    EXPECT_EQ(64u, bare->SetTriggerID(1));
    EXPECT_EQ(64u, bare->ResetTriggerID(1));
    EXPECT_FALSE(bare->IsBound());

    Animator* animator = Craft(Controller());
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(1u, animator->SetBoolID(Animator::StringToHash("Thrust"), true));
    EXPECT_EQ(1u, animator->ResetTriggerID(Animator::StringToHash("Thrust")));
    {
        LogCapture log;
        EXPECT_EQ(4u, animator->SetBoolString("Missing", true));
        EXPECT_TRUE(log.Contains("Parameter 'Missing' does not exist."));
        EXPECT_EQ(2u, animator->SetFloatID(Animator::StringToHash("Thrust"), 1.0f));
    }

    struct SpeedCase
    {
        float given;
        float stored;
    };
    for (const SpeedCase& c : {SpeedCase{-1.0f, 0.0f}, SpeedCase{std::numeric_limits<float>::quiet_NaN(), 0.0f}, SpeedCase{2.5f, 2.5f}})
    {
        animator->SetSpeed(c.given);
        EXPECT_EQ(c.stored, animator->GetSpeed());
        EXPECT_EQ(c.stored, animator->GetControllerPlayable()->GetSpeed());
    }
}

TEST_F(AnimatorTest, PassesRunAfterTheDirectorPhasesOfTheUpdateMode)
{
    struct Case
    {
        int32_t mode;
        uint32_t stateMachinePhase;
        uint32_t writePhase;
        uint32_t timeMode;
    };
    GameObject* owner = Keep(CreateGameObject("Owner", "Transform", nullptr));
    auto* animator = static_cast<Animator*>(AddComponent(*owner, "Animator", nullptr));
    for (const Case& c : {Case{kUpdateNormal, 3, 4, kTimeModeScaledAlternate}, Case{kUpdatePhysicsRate, 0, 1, kTimeModeScaledAlternate},
                          Case{kUpdateUnscaledTime, 3, 4, kTimeModeUnscaled}})
    {
        animator->m_UpdateMode = c.mode;
        dynamic_array<PostPhaseRequest> requests;
        animator->CollectPostPhaseCallbacks(requests);
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ(&Animator::StateMachinePass, requests[0].callback);
        EXPECT_EQ(c.stateMachinePhase, requests[0].phase);
        EXPECT_EQ(&Animator::WritePass, requests[1].callback);
        EXPECT_EQ(c.writePhase, requests[1].phase);
        EXPECT_EQ(c.timeMode, animator->GetTimeMode());
    }
}

TEST_F(AnimatorTest, PlayerLoopEvaluatesTheStateMachineIntoTheChildTransform)
{
    LogCapture log;
    Animator* animator = Craft(Controller());
    ASSERT_TRUE(animator->IsBound());
    EXPECT_TRUE(animator->IsVisible()) << "culling mode 0 counts as seen";
    Frames(10);
    EXPECT_EQ(int32_t(TestNameHash("Idle")), CurrentState(*animator));
    const float idleX = BodyX();
    EXPECT_GT(idleX, 0.1f);
    EXPECT_LT(idleX, 0.25f);

    EXPECT_EQ(1u, animator->SetBoolString("Thrust", true));
    Frames(30);
    EXPECT_EQ(int32_t(TestNameHash("Thrust")), CurrentState(*animator));
    EXPECT_LT(BodyX(), -0.2f) << "the thrust clip drives the body now";
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, CullingWriteBackAdvancesUnseenAndCullingEverythingFreezesThenCatchesUp)
{
    AnimatorController* controller = Controller();
    // No renderer in the hierarchy: never seen.
    Animator* writeBack = Craft(controller, kCullWriteBack);
    Transform* writeBackBody = m_Body;
    Animator* frozen = Craft(controller, kCullEverything);
    Transform* frozenBody = m_Body;
    EXPECT_FALSE(writeBack->IsVisible());
    Frames(10);
    EXPECT_EQ(5.0f, writeBackBody->GetLocalPosition().x) << "advanced, never written";
    EXPECT_EQ(5.0f, frozenBody->GetLocalPosition().x);
    AnimatorStateInfo advanced, still;
    ASSERT_TRUE(writeBack->GetControllerPlayable()->GetStateInfo(0, 0, advanced));
    ASSERT_TRUE(frozen->GetControllerPlayable()->GetStateInfo(0, 0, still));
    EXPECT_GT(advanced.normalizedTime, still.normalizedTime);

    // Seen again, the frozen one is updated and written at once.
    frozen->SetVisible(true);
    EXPECT_NE(5.0f, frozenBody->GetLocalPosition().x);
    EXPECT_LT(frozenBody->GetLocalPosition().x, 0.1f);
}

TEST_F(AnimatorTest, DestroyedTargetsAndControllersUnbindWithoutAnErrorLine)
{
    AnimatorController* controller = Controller();
    Animator* animator = Craft(controller);
    LogCapture log;
    Frames(3);
    DestroyObjectChecked(m_Body->GetGameObjectPtr());
    Frames(3);
    EXPECT_TRUE(animator->IsBound()) << "bound again without the body";

    DestroyObjectChecked(controller->m_AnimationClips[1].operator AnimationClip*());
    Frames(2);
    DestroyObjectChecked(controller);
    Frames(3);
    EXPECT_FALSE(animator->IsBound());
    EXPECT_EQ(8u, animator->SetBoolID(Animator::StringToHash("Thrust"), true)) << "the playable stays, without a controller";
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, DestroyingTheAnimatorFromOnAnimatorMoveIsRefusedDuringThePass)
{
    Animator* animator = Craft(Controller());
    const InstanceID id = animator->GetInstanceID();
    ASSERT_NE(nullptr, AddComponent(animator->GetGameObject(), "AnimatorMoveDestroyer", nullptr));
    AnimatorMoveDestroyer::s_Heard = 0;
    LogCapture log;
    Frames(2);
    EXPECT_EQ(2, AnimatorMoveDestroyer::s_Heard);
    EXPECT_EQ(animator, FindObjectByInstanceID(id)) << "still there after the pass";
    EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted"));
    EXPECT_GT(BodyX(), 0.0f) << "and it went on writing its pose";
}

TEST_F(AnimatorTest, TwoObjectsAtOnePathBindTheFirst)
{
    Animator* animator = Craft(Controller());
    Transform* first = m_Body;
    GameObject* second = Keep(CreateGameObject("Body", "Transform", nullptr));
    second->GetTransform()->SetParent(animator->GetGameObject().GetTransform());
    second->GetTransform()->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
    animator->RebindAll(false);
    Frames(10);
    EXPECT_GT(first->GetLocalPosition().x, 0.1f);
    EXPECT_LT(first->GetLocalPosition().x, 0.25f);
    EXPECT_EQ(7.0f, second->GetTransform()->GetLocalPosition().x);
}

TEST_F(AnimatorTest, AnimatorsSharingAHierarchyWriteTheSamePoseAsOneAlone)
{
    // One Animator alone in its hierarchy writes from a job; two nested in
    // one hierarchy write on the main thread: all three show the same pose.
    AnimatorController* controller = Controller();
    Animator* alone = Craft(controller);
    Transform* aloneBody = m_Body;
    Animator* outer = Craft(controller);
    Transform* outerBody = m_Body;
    Animator* inner = Craft(controller);
    Transform* innerBody = m_Body;
    inner->GetGameObject().GetTransform()->SetParent(outer->GetGameObject().GetTransform());
    ASSERT_EQ(outerBody->GetHierarchyInternal(), innerBody->GetHierarchyInternal());
    for (Animator* animator : {alone, outer, inner})
        animator->RebindAll(false);
    LogCapture log;
    Frames(10);
    EXPECT_GT(aloneBody->GetLocalPosition().x, 0.1f);
    EXPECT_EQ(aloneBody->GetLocalPosition().x, outerBody->GetLocalPosition().x);
    EXPECT_EQ(aloneBody->GetLocalPosition().x, innerBody->GetLocalPosition().x);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, PhysicsRateAnimatorsAdvanceInTheFixedSteps)
{
    Animator* animator = Craft(Controller(), kCullNothing, kUpdatePhysicsRate);
    Frames(10);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator->GetControllerPlayable()->GetStateInfo(0, 0, info));
    // One fixed step of 0.02 s a frame.
    EXPECT_NEAR(0.2f, info.normalizedTime, 0.021f);
    EXPECT_NEAR(info.normalizedTime, BodyX(), 0.021f) << "written after the physics steps";
}

namespace
{
struct HeardEvent
{
    std::string function;
    int32_t stateHash;
    bool destructionRefused;
    const Norva::Component* source;
};
std::vector<HeardEvent> s_HeardEvents;

bool RecordAnimatorEvent(AnimationEvent& event, Norva::Component& component, AnimationState*, const AnimatorStateInfo* state, const AnimatorClipInfo*)
{
    s_HeardEvents.push_back(HeardEvent{event.functionName.c_str(), state != nullptr ? state->nameHash : -1, IsImmediateDestructionDisabled() != 0, &component});
    return true;
}

// Hands the events to the recorder above for one scope.
struct RecordedEvents
{
    RecordedEvents() : previous(SetAnimationEventFirer(&RecordAnimatorEvent)) { s_HeardEvents.clear(); }
    ~RecordedEvents() { SetAnimationEventFirer(previous); }
    AnimationEventFirer previous;
};

void AddEvent(AnimationClip& clip, float time, const char* function)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    clip.m_Events.push_back(event);
}
} // namespace

TEST_F(AnimatorTest, ClipEventsFireAfterTheEvaluationWithTheStateTheyPlayIn)
{
    AnimatorController* controller = Controller();
    AnimationClip* idle = controller->m_AnimationClips[0];
    AnimationClip* thrust = controller->m_AnimationClips[1];
    AddEvent(*idle, 0.0f, "IdleStart");
    AddEvent(*idle, 0.5f, "IdleHalf");
    AddEvent(*thrust, 0.1f, "ThrustKick");
    Animator* animator = Craft(controller);
    // Switched off, an Animator collects its windows and drops them.
    Animator* silent = Craft(controller);
    silent->SetFireEvents(false);
    RecordedEvents recorded;
    LogCapture log;

    Frames(5);
    ASSERT_EQ(1u, s_HeardEvents.size()) << "the event at the start fires in the first moving frame";
    EXPECT_EQ("IdleStart", s_HeardEvents[0].function);
    EXPECT_EQ(int32_t(TestNameHash("Idle")), s_HeardEvents[0].stateHash);
    EXPECT_TRUE(s_HeardEvents[0].destructionRefused);
    EXPECT_EQ(animator, s_HeardEvents[0].source);
    Frames(25);
    ASSERT_EQ(2u, s_HeardEvents.size());
    EXPECT_EQ("IdleHalf", s_HeardEvents[1].function) << "once, at 0.5 s";
    EXPECT_EQ(1u, animator->SetBoolString("Thrust", true));
    Frames(20);
    bool kicked = false;
    for (const HeardEvent& heard : s_HeardEvents)
    {
        kicked |= heard.function == "ThrustKick" && heard.stateHash == int32_t(TestNameHash("Thrust"));
        EXPECT_EQ(animator, heard.source);
    }
    EXPECT_TRUE(kicked);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, LayersPastTheFirstCarryRootMotionWhenTheirClipsMoveTheRoot)
{
    // Two layers over the one state machine; the second takes the root's
    // motion only when a clip it plays has motion curves.
    auto twoLayers = [this](bool motionCurves) {
        AnimatorController* controller = Keep(ProduceObject<AnimatorController>());
        TestController builder(&controller->GetBlobAllocator());
        builder.Build(controller->CreateControllerConstant());
        builder.Machine().m_StateConstantArray[1]->m_BlendTreeConstantArray[0] = builder.Leaf(1);
        vantim::LayerConstant* base = builder.constant->m_LayerArray[0].Get();
        builder.constant->m_LayerArray.Allocate(builder.allocator, 2);
        builder.constant->m_LayerArray[0] = base;
        builder.constant->m_LayerArray[1] = builder.New<vantim::LayerConstant>();
        builder.constant->m_LayerArray[1]->m_DefaultWeight = 1.0f;
        controller->m_ControllerSize = 4096;
        AnimationClip* idle = Clip("Idle", 1.0f);
        if (motionCurves)
            idle->GetMuscleClipConstantForEditing()->m_IndexArray[0] = 0;
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(idle));
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(Clip("Thrust", -2.0f)));
        controller->AwakeAfterLoad(0);
        return controller;
    };
    for (bool motionCurves : {false, true})
    {
        Animator* animator = Craft(twoLayers(motionCurves));
        ASSERT_TRUE(animator->IsBound());
        auto* layers = static_cast<AnimationLayerMixerPlayable*>(animator->GetControllerPlayable()->GetInput(0));
        ASSERT_NE(nullptr, layers);
        ASSERT_NE(nullptr, layers->GetLayerSettings(1));
        EXPECT_EQ(1, layers->GetLayerSettings(0)->rootMotion);
        EXPECT_EQ(motionCurves ? 1 : 0, layers->GetLayerSettings(1)->rootMotion) << "motion curves " << motionCurves;
    }
}

TEST_F(AnimatorTest, StateMachineBehavioursHearTheSelectorsCrossedOnceInOrder)
{
    ASSERT_TRUE(ScriptingStartedForTests());
    std::unique_ptr<ScopedManagedManager> manager;
    {
        LogCapture quiet;
        manager = std::make_unique<ScopedManagedManager>(std::vector<std::string>{"NorvaEngine.dll", "TestScripts.dll"});
    }
    TestScripts::MachineListener::s_Heard.clear();
    AnimatorController* controller = Controller();
    TestController builder(&controller->GetBlobAllocator());
    builder.constant = const_cast<vantim::ControllerConstant*>(controller->GetControllerConstant(1));
    builder.RouteThroughSelectors();
    ManagedScript* script = Keep(static_cast<ManagedScript*>(Object::Produce(TypeOf<ManagedScript>(), 0, kMemBaseObject, kCreateOnMainThread)));
    script->Init("", "MachineListener", "", "TestScripts.dll", false);
    script->AwakeAfterLoad(4);
    // A state's behaviour stands alone, as the controller's sub-asset.
    ManagedBehaviour* listener = Keep(static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), 0, kMemBaseObject, kCreateOnMainThread)));
    listener->SetScript(PPtr<ManagedScript>(script), nullptr);
    controller->m_StateMachineBehaviours.push_back(PPtr<ManagedBehaviour>(listener));
    for (uint32_t path : {7u, 9u})
        controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.insert_or_assign(StateKey{path, 0}, StateRange{0, 1});
    controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(0);
    Animator* animator = Craft(controller);
    ASSERT_NE(nullptr, listener->GetInstance());
    ASSERT_TRUE(listener->GetEnabled());
    ASSERT_NE(nullptr, listener->GetMethod(27));
    ASSERT_NE(nullptr, listener->GetMethod(28));

    LogCapture log;
    Frames(2);
    EXPECT_TRUE(TestScripts::MachineListener::s_Heard.empty());
    EXPECT_EQ(uint32_t(kParameterOk), animator->SetBoolID(int32_t(TestNameHash("Thrust")), 1));
    Frames(3);
    EXPECT_EQ(TestScripts::MachineListener::s_Heard, (std::vector<std::string>{"enter 7 animator", "exit 9 animator"}));
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
    for (size_t i = m_IDs.size(); i-- > 0;)
        if (Object* object = FindObjectByInstanceID(m_IDs[i]))
            DestroyObjectChecked(object);
    m_IDs.clear();
}
