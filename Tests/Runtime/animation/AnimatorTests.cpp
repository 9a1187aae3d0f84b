// The Animator: its stored form through every reader, the parameter codes,
// and runs of the player loop in which it evaluates its controller after
// the Director's third phase and writes a child's position after the
// fourth, including culling and objects that go away while it plays.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sched.h>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/SkinMatricesJob.h"
#include "Runtime/animation/VantimAnimation.h"
#include "Runtime/animation/vantim/MuscleClipAttributes.h"
#include "Runtime/animation/vantim/VantimMath.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/Runtime/animation/AvatarTestSupport.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"
#include "Tests/Runtime/animation/HumanoidTestSupport.h"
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
        // Counted before the attempt, so the number stands for messages delivered, whether or not
        // the destruction is refused.
        ++s_Heard;
        DestroyObjectChecked(self.GetGameObject().QueryComponent<Animator>());
    }
    static int s_Heard;
};
NORVA_IMPLEMENT_OBJECT(AnimatorMoveDestroyer)
NORVA_IMPLEMENT_OBJECT_FACTORY(AnimatorMoveDestroyer)
int AnimatorMoveDestroyer::s_Heard = 0;

// Handles "OnAnimatorIK": notes the layer and tries to destroy the Animator at once.
class AnimatorIKListener : public Norva::Component
{
    NORVA_DECLARE_OBJECT(AnimatorIKListener, Norva::Component)
public:
    AnimatorIKListener(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    // The message carries a value, so its parameter type goes with the registration; OnIK then
    // reads the layer index from the data as an integer.
    static void InitializeClass() { RegisterMessageHandler<AnimatorIKListener, &OnIK>(Messages::kOnAnimatorIK, Messages::kOnAnimatorIK.parameterType); }
    static void OnIK(AnimatorIKListener& self, MessageData& data)
    {
        s_Layers.push_back(data.GetInt());
        DestroyObjectChecked(self.GetGameObject().QueryComponent<Animator>());
    }
    static std::vector<int32_t> s_Layers;
};
NORVA_IMPLEMENT_OBJECT(AnimatorIKListener)
NORVA_IMPLEMENT_OBJECT_FACTORY(AnimatorIKListener)
std::vector<int32_t> AnimatorIKListener::s_Layers;

// Handles "OnAnimatorIK" and changes nothing: its IK passes are heard.
class AnimatorIKCounter : public Norva::Component
{
    NORVA_DECLARE_OBJECT(AnimatorIKCounter, Norva::Component)
public:
    AnimatorIKCounter(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    static void InitializeClass() { RegisterMessageHandler<AnimatorIKCounter, &OnIK>(Messages::kOnAnimatorIK, Messages::kOnAnimatorIK.parameterType); }
    // Merely being registered makes the Animator send the message, which is the one difference
    // between the two runs that are compared bit by bit later.
    static void OnIK(AnimatorIKCounter&, MessageData&) { ++s_Heard; }
    static int s_Heard;
};
NORVA_IMPLEMENT_OBJECT(AnimatorIKCounter)
NORVA_IMPLEMENT_OBJECT_FACTORY(AnimatorIKCounter)
int AnimatorIKCounter::s_Heard = 0;

namespace
{
// Registers the three listeners under IDs of their own at static initialization, so that
// AddComponent can find them by name in the tests.
NativeClassRegistrar s_AnimatorMoveDestroyerRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<AnimatorMoveDestroyer>(2911, "AnimatorMoveDestroyer", "", &AnimatorMoveDestroyer::InitializeClass));
    TypeRegistry::RegisterType(MakeTypeDescriptor<AnimatorIKListener>(2912, "AnimatorIKListener", "", &AnimatorIKListener::InitializeClass));
    TypeRegistry::RegisterType(MakeTypeDescriptor<AnimatorIKCounter>(2913, "AnimatorIKCounter", "", &AnimatorIKCounter::InitializeClass));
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
        // Whatever manager exists is replaced by a fresh one, so that nothing left by an earlier
        // test takes part in the phases. TearDown makes one again if there was one before.
        DestroyDirectorManager();
        CreateDirectorManager();
        // The evaluation runs on workers, as in the player.
        m_OwnsJobSystem = GetJobSystem() == nullptr;
        if (m_OwnsJobSystem)
            CreateJobSystem();
    }
    void TearDown() override
    {
        // Objects go before the Director manager and the job system, from the last made to the
        // first, since Animators hold on to both while they live. IDs that a test already
        // destroyed are skipped.
        for (size_t i = m_IDs.size(); i-- > 0;)
            if (Object* object = FindObjectByInstanceID(m_IDs[i]))
                DestroyObjectChecked(object);
        GetDirectorManager().ProcessPhase(3);
        DestroyDirectorManager();
        if (m_HadManager)
            CreateDirectorManager();
        // The job system goes after the manager, and only if SetUp made it; the base fixture is
        // torn down last, as it was set up first.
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
    // With scale, the body also grows from 1 to 2.
    // With moveRoot, the craft itself also rises from 0 to 3 along y.
    // With gear, a Gear child holds still at (0, 1, 0).
    AnimationClip* Clip(const char* name, float endX, bool scale = false, bool moveRoot = false, bool gear = false)
    {
        AnimationClip* clip = BodyClip(name, 0.0f, endX);
        if (scale)
        {
            AnimationClip::Vector3Curve grow;
            grow.path = "Body";
            grow.curve = Line(0.0f, Vector3f(1, 1, 1), 1.0f, Vector3f(2, 2, 2));
            clip->m_ScaleCurves.push_back(grow);
        }
        if (moveRoot)
        {
            AnimationClip::Vector3Curve rise;
            // An empty path names the Animator's own object, so this curve moves the craft and not
            // a child.
            rise.path = "";
            rise.curve = Line(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(0, 3, 0));
            clip->m_PositionCurves.push_back(rise);
        }
        if (gear)
        {
            AnimationClip::Vector3Curve still;
            still.path = "Gear";
            still.curve = Line(0.0f, Vector3f(0, 1, 0), 1.0f, Vector3f(0, 1, 0));
            clip->m_PositionCurves.push_back(still);
        }
        std::string field, error;
        // Authoring comes after all curves are in the lists, because it builds from them the data
        // that is played. A curve added afterwards would not be part of the clip.
        EXPECT_TRUE(AuthorAnimationClip(*clip, field, error)) << field << ": " << error;
        return clip;
    }
    // A clip not yet authored whose Body x runs from startX to endX over one second.
    AnimationClip* BodyClip(const char* name, float startX, float endX)
    {
        AnimationClip* clip = Keep(ProduceObject<AnimationClip>());
        clip->SetName(name);
        clip->m_Legacy = false;
        clip->m_SampleRate = 50.0f;
        AnimationClip::Vector3Curve position;
        position.path = "Body";
        position.curve = Line(0.0f, Vector3f(startX, 0, 0), 1.0f, Vector3f(endX, 0, 0));
        clip->m_PositionCurves.push_back(position);
        return clip;
    }
    // Idle plays clip 0 and moves to Thrust (clip 1) in 0.25 s while the bool holds.
    AnimatorController* Controller(bool scale = false, bool moveRoot = false, bool gear = false)
    {
        AnimatorController* controller = Keep(ProduceObject<AnimatorController>());
        controller->SetName("Craft");
        TestController builder(&controller->GetBlobAllocator());
        builder.Build(controller->CreateControllerConstant());
        // Without this the default would start the move to Thrust in the first step; the tests
        // want the craft to stay in Idle until they set the bool.
        builder.constant->m_DefaultValues->m_BoolValues[0] = false;
        // The second state gets a single leaf in place of its blend tree, so Thrust plays clip 1
        // alone and the expected positions are easy to work out.
        builder.Machine().m_StateConstantArray[1]->m_BlendTreeConstantArray[0] = builder.Leaf(1);
        controller->m_ControllerSize = 4096;
        // Idle has to be clip 0 and Thrust clip 1, as the leaves refer to clips by their place in
        // this list.
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(Clip("Idle", 1.0f, scale, moveRoot, gear)));
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(Clip("Thrust", -2.0f, scale, moveRoot, gear)));
        // Waking links the controller to its clips and makes it ready to bind, so it comes after
        // the clips are in place.
        controller->AwakeAfterLoad(0);
        return controller;
    }
    // A craft with a Body child and an Animator playing the controller.
    Animator* Craft(AnimatorController* controller, int32_t cullingMode = kCullNothing, int32_t updateMode = kUpdateNormal)
    {
        GameObject* craft = Keep(CreateGameObject("Craft", "Transform", nullptr));
        GameObject* body = Keep(CreateGameObject("Body", "Transform", nullptr));
        body->GetTransform()->SetParent(craft->GetTransform());
        // No clip that Controller makes reaches x = 5, so a test that still reads 5 knows the body
        // was not written.
        body->GetTransform()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        // Holds the body of the craft made last. A test with more than one craft has to copy it
        // after each call.
        m_Body = body->GetTransform();
        auto* animator = static_cast<Animator*>(AddComponent(*craft, "Animator", nullptr));
        EXPECT_NE(nullptr, animator);
        // The fields are set before the Animator wakes, because waking is what binds it to its
        // controller.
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
            // The fake clock and the frame counter move together: 0.02 s is one frame at 50 a
            // second. Ten frames are thus 0.2 s of play, the unit most expected values below are
            // worked out in.
            FakeClock::s_Now += 0.02;
            AdvanceFrames(1, 50);
            PlayerLoop();
        }
    }
    float BodyX() const { return m_Body->GetLocalPosition().x; }
    int32_t CurrentState(Animator& animator) const
    {
        AnimatorStateInfo info;
        // Answers 0 when there is no controller playable or no state to describe, so a comparison
        // with a name hash fails and nothing is dereferenced.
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
    // The two modes are stored as 4-byte values at offsets 40 and 44, and both are 2 in this
    // object.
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
    // Before version 3 the physics switch decides: on gives the physics rate and off the normal
    // mode, over the stored unscaled mode. At version 3 the switch is ignored and the stored mode
    // stands.
    for (const Case& c : {Case{true, 2, kUpdatePhysicsRate}, Case{false, 2, kUpdateNormal}, Case{true, 3, kUpdateUnscaledTime}})
    {
        // The stored root-motion byte stands in for the old switch.
        source->m_ApplyRootMotion = c.animatePhysics;
        const Bytes bytes = WriteObjectBytes(*source);
        TypeTree tree = ObjectTypeTree(*source, sizeof(Animator));
        // Renaming fields in the tree makes new bytes look like old data: the root-motion byte is
        // now found under the old switch's name, and nothing is found under m_ApplyRootMotion or
        // m_HasTransformHierarchy.
        RenameStoredField(tree, "m_ApplyRootMotion", "m_AnimatePhysics");
        RenameStoredField(tree, "m_HasTransformHierarchy", "m_Gone1");
        // The version of the root node is what the conversion goes by, so the same bytes can be
        // read as older or newer data.
        tree.GetNode(0).version = int16_t(c.version);
        GameObject* other = Keep(CreateGameObject("Other", "Transform", nullptr));
        auto* read = static_cast<Animator*>(AddComponent(*other, "Animator", nullptr));
        // Set before the read, so that it can be seen to survive when the data holds no field of
        // that name.
        read->m_HasTransformHierarchy = true;
        ConvertObjectBytes(bytes, tree, *read);
        EXPECT_EQ(c.expected, read->m_UpdateMode) << c.animatePhysics << " v" << c.version;
        EXPECT_FALSE(read->m_ApplyRootMotion) << "not stored under its own name";
        EXPECT_TRUE(read->m_HasTransformHierarchy) << "a missing field keeps its value";
    }
}

TEST_F(AnimatorTest, ParameterCodesSpeedAndNameHashes)
{
    // Null and empty text both give 0 and need no check by the caller.
    EXPECT_EQ(0, Animator::StringToHash(nullptr));
    EXPECT_EQ(0, Animator::StringToHash(""));
    EXPECT_EQ(int32_t(TestNameHash("Thrust")), Animator::StringToHash("Thrust"));

    Animator* bare = Craft(nullptr);
    // The codes are single bits, which lets answers of several playables be combined: 1 is
    // success, 2 a wrong type, 4 a missing parameter, 8 no valid controller, 16 a parameter driven
    // by a curve and 64 no playable at all.
    EXPECT_EQ(64u, bare->SetBoolID(Animator::StringToHash("Thrust"), true)) << "no output playable";
    EXPECT_EQ(64u, bare->SetTriggerID(1));
    EXPECT_EQ(64u, bare->ResetTriggerID(1));
    EXPECT_FALSE(bare->IsBound());

    Animator* animator = Craft(Controller());
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(1u, animator->SetBoolID(Animator::StringToHash("Thrust"), true));
    // Resetting a trigger is accepted on a bool parameter, while the float setter further down
    // answers 2 for the same one.
    EXPECT_EQ(1u, animator->ResetTriggerID(Animator::StringToHash("Thrust")));
    {
        LogCapture log;
        // The setter that takes a name logs a line for an unknown parameter, as it still has the
        // text to show.
        EXPECT_EQ(4u, animator->SetBoolString("Missing", true));
        EXPECT_TRUE(log.Contains("Parameter 'Missing' does not exist."));
        EXPECT_EQ(2u, animator->SetFloatID(Animator::StringToHash("Thrust"), 1.0f));
    }

    struct SpeedCase
    {
        float given;
        float stored;
    };
    // Negative speeds and NaN are stored as 0, so the playable never gets a speed that runs time
    // backwards or spoils it; the value kept by the Animator and the one of its playable have to
    // agree.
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
    // Normal and unscaled modes use the same phases and differ in the time they read. The physics
    // rate moves both passes to the earlier phases 0 and 1.
    for (const Case& c : {Case{kUpdateNormal, 3, 4, kTimeModeScaledAlternate}, Case{kUpdatePhysicsRate, 0, 1, kTimeModeScaledAlternate},
                          Case{kUpdateUnscaledTime, 3, 4, kTimeModeUnscaled}})
    {
        animator->m_UpdateMode = c.mode;
        dynamic_array<PostPhaseRequest> requests;
        animator->CollectPostPhaseCallbacks(requests);
        ASSERT_EQ(2u, requests.size());
        // The state machine pass is listed before the write pass and belongs to an earlier phase:
        // the write pass needs the pose that the first one evaluates.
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
    // Ten frames are 0.2 s, so the line from 0 to 1 puts the body near 0.2. The bounds leave room
    // for a frame more or less at the start.
    Frames(10);
    EXPECT_EQ(int32_t(TestNameHash("Idle")), CurrentState(*animator));
    const float idleX = BodyX();
    EXPECT_GT(idleX, 0.1f);
    EXPECT_LT(idleX, 0.25f);

    EXPECT_EQ(1u, animator->SetBoolString("Thrust", true));
    // 30 frames are 0.6 s: 0.25 s of blending, after which Thrust plays alone. Its line falls by 2
    // a second, so the body is well below -0.2 by then.
    Frames(30);
    EXPECT_EQ(int32_t(TestNameHash("Thrust")), CurrentState(*animator));
    EXPECT_LT(BodyX(), -0.2f) << "the thrust clip drives the body now";
    // The text after << is evaluated only when the check fails, so reading the first message is
    // fine even though the list is empty when the test passes.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, TheWrittenPoseReachesTheChangeDispatchAndClearsThePendingFlags)
{
    Animator* animator = Craft(Controller());
    ASSERT_TRUE(animator->IsBound());
    // One frame runs first, so the hierarchy is bound and written once before its dispatch state
    // is changed by hand.
    Frames(1);
    TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    ASSERT_NE(nullptr, dispatch);
    TransformHierarchy& h = *m_Body->GetHierarchyInternal();
    // Pretend a second system follows the craft's positions, as one listed
    // nothing yet.
    const uint32_t other = 1u << 30;
    // The interest has to be set both for the hierarchy as a whole and for its nodes, to look like
    // a system that follows positions.
    h.interestKind0 |= other;
    for (uint32_t n = 0; n < h.UsedNodeCount(); ++n)
        h.systemInterested[n] |= other;
    // Taken off the list so that an index other than -1 after the next frame must come from that
    // frame's write.
    dispatch->RemoveChangedHierarchy(h);

    Frames(1);
    EXPECT_NE(-1, h.changedListIndex) << "the write pass queues the hierarchy it wrote";
    EXPECT_EQ(0, h.pendingChangeFlags[m_Body->GetNodeIndexInternal()]) << "and marks the written transform changed";
    // The hierarchy leaves the list and the made-up interest bit is cleared again, so later frames
    // and the teardown meet no system that does not exist.
    dispatch->RemoveChangedHierarchy(h);
    h.interestKind0 &= ~other;
    for (uint32_t n = 0; n < h.UsedNodeCount(); ++n)
        h.systemInterested[n] &= ~other;
}

TEST_F(AnimatorTest, CullingWriteBackAdvancesUnseenAndCullingEverythingFreezesThenCatchesUp)
{
    AnimatorController* controller = Controller();
    // No renderer in the hierarchy: never seen.
    Animator* writeBack = Craft(controller, kCullWriteBack);
    // Both crafts share the controller but have playables and bodies of their own. The body is
    // copied here because the next Craft call replaces m_Body.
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
    // The first Animator has played for ten frames while the second stood still, although neither
    // wrote a Transform: write-back culling skips just the write, the other mode the evaluation
    // too.
    EXPECT_GT(advanced.normalizedTime, still.normalizedTime);

    // Seen again, the frozen one is updated and written at once, its
    // frame moved on as the Director's advance moves it.
    PlayRecord& record = *frozen->GetCurrentRecord();
    const int32_t frameId = record.frame.frameId;
    const double before = record.frame.time;
    // Odd values are put into the flags and the time scale so that the checks can see both set
    // back to 0 and 1 when the frame is moved on.
    record.frame.flags = 1;
    record.frame.timeScale = 0.5f;
    // No frame runs in this test after the call, so the new frame ID, the times and the position
    // below all come from SetVisible itself.
    frozen->SetVisible(true);
    EXPECT_EQ(frameId + 1, record.frame.frameId);
    EXPECT_EQ(0u, uint32_t(record.frame.flags));
    EXPECT_EQ(1.0f, record.frame.timeScale);
    EXPECT_DOUBLE_EQ(before, record.frame.previousTime);
    EXPECT_NEAR(before + 0.02, record.frame.time, 1e-6);
    EXPECT_NE(5.0f, frozenBody->GetLocalPosition().x);
    // The catch-up is a single step of about 0.02 s and does not make up for the ten frames
    // missed, so x lands near 0.02 and not near 0.2.
    EXPECT_LT(frozenBody->GetLocalPosition().x, 0.1f);
}

TEST_F(AnimatorTest, DestroyedTargetsAndControllersUnbindWithoutAnErrorLine)
{
    AnimatorController* controller = Controller();
    Animator* animator = Craft(controller);
    LogCapture log;
    Frames(3);
    // From here on m_Body points to a destroyed Transform, so the rest of the test must not use it
    // or BodyX.
    DestroyObjectChecked(m_Body->GetGameObjectPtr());
    Frames(3);
    EXPECT_TRUE(animator->IsBound()) << "bound again without the body";

    DestroyObjectChecked(controller->m_AnimationClips[1].operator AnimationClip*());
    Frames(2);
    DestroyObjectChecked(controller);
    Frames(3);
    EXPECT_FALSE(animator->IsBound());
    // The answer is 8 and not 64: the Animator still has its playable, which has merely lost its
    // controller. An Animator without any playable would answer 64.
    EXPECT_EQ(8u, animator->SetBoolID(Animator::StringToHash("Thrust"), true)) << "the playable stays, without a controller";
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, DestroyingTheAnimatorFromOnAnimatorMoveIsRefusedDuringThePass)
{
    Animator* animator = Craft(Controller());
    // The ID is taken first, because looking it up is the way to learn whether the Animator lives
    // without touching a pointer that could be stale.
    const InstanceID id = animator->GetInstanceID();
    ASSERT_NE(nullptr, AddComponent(animator->GetGameObject(), "AnimatorMoveDestroyer", nullptr));
    AnimatorMoveDestroyer::s_Heard = 0;
    LogCapture log;
    Frames(2);
    // One message a frame for two frames. A second one proves that the Animator outlived the
    // attempt made in the first.
    EXPECT_EQ(2, AnimatorMoveDestroyer::s_Heard);
    EXPECT_EQ(animator, FindObjectByInstanceID(id)) << "still there after the pass";
    EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted"));
    EXPECT_GT(BodyX(), 0.0f) << "and it went on writing its pose";
}

TEST_F(AnimatorTest, TwoObjectsAtOnePathBindTheFirst)
{
    Animator* animator = Craft(Controller());
    Transform* first = m_Body;
    // The same name under the same parent gives the same path, and the binding of a curve goes by
    // the path alone.
    GameObject* second = Keep(CreateGameObject("Body", "Transform", nullptr));
    second->GetTransform()->SetParent(animator->GetGameObject().GetTransform());
    second->GetTransform()->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
    // The second body came after Craft had bound the Animator, so a rebind is needed for it to be
    // considered at all.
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
    // Reparenting moves the inner craft into the outer one's hierarchy, which the check below
    // confirms. All Animators are then bound again, as the old bindings were made for separate
    // hierarchies.
    inner->GetGameObject().GetTransform()->SetParent(outer->GetGameObject().GetTransform());
    ASSERT_EQ(outerBody->GetHierarchyInternal(), innerBody->GetHierarchyInternal());
    for (Animator* animator : {alone, outer, inner})
        animator->RebindAll(false);
    LogCapture log;
    Frames(10);
    EXPECT_GT(aloneBody->GetLocalPosition().x, 0.1f);
    // Compared exactly, without a tolerance: whether the pose is written from a job or on the main
    // thread, the arithmetic has to be the same.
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
    // Idle runs the body from 0 to 1 in one second, so x equals the normalized time. The tolerance
    // of 0.021 allows for one fixed step between the two.
    EXPECT_NEAR(info.normalizedTime, BodyX(), 0.021f) << "written after the physics steps";
}

namespace
{
struct HeardEvent
{
    std::string function;
    // Holds -1 when the event came without a state, which is not the hash of a state used here.
    int32_t stateHash;
    bool destructionRefused;
    const Norva::Component* source;
};
std::vector<HeardEvent> s_HeardEvents;

bool RecordAnimatorEvent(AnimationEvent& event, Norva::Component& component, AnimationState*, const AnimatorStateInfo* state, const AnimatorClipInfo*)
{
    // The name is copied into the record so that it stays readable after the event is gone.
    // Whether destruction is refused has to be asked here, as it holds only while the event is
    // being delivered.
    s_HeardEvents.push_back(HeardEvent{event.functionName.c_str(), state != nullptr ? state->nameHash : -1, IsImmediateDestructionDisabled() != 0, &component});
    return true;
}

// Hands the events to the recorder above for one scope.
struct RecordedEvents
{
    // Keeps the firer it replaces and the destructor puts that one back, so scopes can be nested.
    // The shared list is cleared so that a test sees its own events.
    RecordedEvents() : previous(SetAnimationEventFirer(&RecordAnimatorEvent)) { s_HeardEvents.clear(); }
    ~RecordedEvents() { SetAnimationEventFirer(previous); }
    AnimationEventFirer previous;
};

// Events go into the clip's list after it was authored; the tests add them before they make the
// Animator that plays the clip.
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
    // An event at time 0 is the edge case: the window of the first moving frame has to include its
    // own start, or the event would be lost.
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
    // 5 and 25 frames make 0.6 s in all, so the playback has passed 0.5 once and has not yet
    // reached the end of the one-second clip.
    Frames(25);
    ASSERT_EQ(2u, s_HeardEvents.size());
    EXPECT_EQ("IdleHalf", s_HeardEvents[1].function) << "once, at 0.5 s";
    EXPECT_EQ(1u, animator->SetBoolString("Thrust", true));
    // 20 frames are 0.4 s, enough for the 0.25 s transition and for Thrust to pass its event at
    // 0.1 s.
    Frames(20);
    bool kicked = false;
    for (const HeardEvent& heard : s_HeardEvents)
    {
        kicked |= heard.function == "ThrustKick" && heard.stateHash == int32_t(TestNameHash("Thrust"));
        // The source must be the first Animator in all records, which shows that the silent one
        // playing the same clips fired nothing.
        EXPECT_EQ(animator, heard.source);
    }
    EXPECT_TRUE(kicked);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, LayersCarryRootMotionByTheirMaskOfTheRootElseByLayerAndClips)
{
    // Two layers over the one state machine. A layer whose skeleton mask
    // names the root (path hash 0 without a root-motion bone) carries its
    // motion when the root's weight is above 0; otherwise layer 0 does, and
    // another layer when a clip it plays has motion curves.
    enum Mask
    {
        kNoMask,
        kRootWeighted,
        kRootUnweighted,
        kOtherNode
    };
    auto twoLayers = [this](bool motionCurves, Mask mask) {
        AnimatorController* controller = Keep(ProduceObject<AnimatorController>());
        TestController builder(&controller->GetBlobAllocator());
        builder.Build(controller->CreateControllerConstant());
        builder.Machine().m_StateConstantArray[1]->m_BlendTreeConstantArray[0] = builder.Leaf(1);
        // The old layer is remembered before the array is allocated anew, because the new array
        // starts without it; it is put back as layer 0 below.
        vantim::LayerConstant* base = builder.constant->m_LayerArray[0].Get();
        builder.constant->m_LayerArray.Allocate(builder.allocator, 2);
        builder.constant->m_LayerArray[0] = base;
        builder.constant->m_LayerArray[1] = builder.New<vantim::LayerConstant>();
        builder.constant->m_LayerArray[1]->m_DefaultWeight = 1.0f;
        if (mask != kNoMask)
            for (vantim::LayerConstant* layer : {base, builder.constant->m_LayerArray[1].Get()})
            {
                vantim::SkeletonMask* skeletonMask = builder.New<vantim::SkeletonMask>();
                skeletonMask->m_Data.Allocate(builder.allocator, 1);
                // A mask with one element: either the root under the hash 0, or Body, which says
                // nothing about the root and so leaves the decision to the layer and its clips.
                skeletonMask->m_Data[0].m_PathHash = mask == kOtherNode ? TestNameHash("Body") : 0u;
                skeletonMask->m_Data[0].m_Weight = mask == kRootUnweighted ? 0.0f : 1.0f;
                layer->m_SkeletonMask = skeletonMask;
            }
        controller->m_ControllerSize = 4096;
        AnimationClip* idle = Clip("Idle", 1.0f);
        // The motion index is set in the authored constant to make the clip count as one with
        // motion curves. It has to follow Clip, which creates that constant.
        if (motionCurves)
            idle->GetMuscleClipConstantForEditing()->m_IndexArray[0] = 0;
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(idle));
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(Clip("Thrust", -2.0f)));
        controller->AwakeAfterLoad(0);
        return controller;
    };
    struct Row
    {
        bool motionCurves;
        Mask mask;
        int32_t first, second;
    };
    // Three rows show what decides. A weighted root gives 1 and 1 even without motion curves, an
    // unweighted root gives 0 and 0 even with them, and a mask naming another node gives the same
    // results as no mask: 1 and 0 without curves, 1 and 1 with them.
    const Row rows[] = {{false, kNoMask, 1, 0},        {true, kNoMask, 1, 1},         {false, kRootWeighted, 1, 1},
                        {true, kRootUnweighted, 0, 0}, {false, kOtherNode, 1, 0},     {true, kOtherNode, 1, 1}};
    for (const Row& row : rows)
    {
        Animator* animator = Craft(twoLayers(row.motionCurves, row.mask));
        ASSERT_TRUE(animator->IsBound());
        auto* layers = static_cast<AnimationLayerMixerPlayable*>(animator->GetControllerPlayable()->GetInput(0));
        ASSERT_NE(nullptr, layers);
        ASSERT_NE(nullptr, layers->GetLayerSettings(1));
        EXPECT_EQ(row.first, layers->GetLayerSettings(0)->rootMotion) << "motion curves " << row.motionCurves << ", mask " << row.mask;
        EXPECT_EQ(row.second, layers->GetLayerSettings(1)->rootMotion) << "motion curves " << row.motionCurves << ", mask " << row.mask;
    }
}

TEST_F(AnimatorTest, StateMachineBehavioursHearTheSelectorsCrossedOnceInOrder)
{
    ASSERT_TRUE(ScriptingStartedForTests());
    // Held by pointer so that it can be made inside the block below, where the start-up lines are
    // captured, and still live until the test ends.
    std::unique_ptr<ScopedManagedManager> manager;
    {
        LogCapture quiet;
        manager = std::make_unique<ScopedManagedManager>(std::vector<std::string>{"NorvaEngine.dll", "TestScripts.dll"});
    }
    TestScripts::MachineListener::s_Heard.clear();
    AnimatorController* controller = Controller();
    TestController builder(&controller->GetBlobAllocator());
    builder.constant = const_cast<vantim::ControllerConstant*>(controller->GetControllerConstant(1));
    // Has to come before Craft, so that the Animator's playable is set up from the constant with
    // the selectors in it.
    builder.RouteThroughSelectors();
    ManagedScript* script = Keep(static_cast<ManagedScript*>(Object::Produce(TypeOf<ManagedScript>(), 0, kMemBaseObject, kCreateOnMainThread)));
    script->Init("", "MachineListener", "", "TestScripts.dll", false);
    script->AwakeAfterLoad(4);
    // A state's behaviour stands alone, as the controller's sub-asset.
    ManagedBehaviour* listener = Keep(static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), 0, kMemBaseObject, kCreateOnMainThread)));
    listener->SetScript(PPtr<ManagedScript>(script), nullptr);
    controller->m_StateMachineBehaviours.push_back(PPtr<ManagedBehaviour>(listener));
    // The hashes 7 and 9 belong to the two selectors of the rerouted machine. Both ranges cover
    // index 0, so one behaviour hears the enter of the one and the exit of the other.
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
    // Two frames in Idle cross no selector, so nothing may be heard before the bool is set.
    EXPECT_TRUE(TestScripts::MachineListener::s_Heard.empty());
    EXPECT_EQ(uint32_t(kParameterOk), animator->SetBoolID(int32_t(TestNameHash("Thrust")), 1));
    Frames(3);
    // Three frames ran after the bool was set, yet each message appears once: the crossings are
    // cleared after delivery and not sent again in later frames.
    EXPECT_EQ(TestScripts::MachineListener::s_Heard, (std::vector<std::string>{"enter 7 animator", "exit 9 animator"}));
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
    // The managed side is a local of this test and goes at its end, before TearDown runs. Objects
    // with a managed part are therefore destroyed here, while it is still up, and the list is
    // emptied because nothing is left for TearDown.
    for (size_t i = m_IDs.size(); i-- > 0;)
        if (Object* object = FindObjectByInstanceID(m_IDs[i]))
            DestroyObjectChecked(object);
    m_IDs.clear();
}

// --- avatars ---

namespace
{
// The test source hands out its avatars under this ID, and an Animator refers to one by storing
// the same ID in m_Avatar.
constexpr InstanceID kTestAvatarID = 0x7F000011;

// A generic avatar over the craft: its root and the named children.
struct CraftAvatar
{
    explicit CraftAvatar(const std::vector<std::string>& children)
    {
        std::vector<int32_t> parents{-1};
        std::vector<std::string> paths{""};
        for (const std::string& child : children)
        {
            // Each child hangs directly under the root, node 0, and takes the next index in the
            // order given: {"Body", "Wing"} makes Body node 1 and Wing node 2.
            parents.push_back(0);
            paths.push_back(child);
        }
        vantim::Skeleton* skeleton = builder.Skeleton(parents, paths);
        vantim::SkeletonPose* pose = builder.Pose(*skeleton);
        // One pose serves for both pose arguments, and the null arguments leave out the human
        // part, which makes this a generic avatar.
        constant = vantim::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, vantim::IdentityXform(), allocator);
    }
    ~CraftAvatar() { vantim::DestroyAvatarConstant(constant, allocator); }
    // Copying is ruled out because the destructor frees the constant: two copies would free it
    // twice.
    CraftAvatar(const CraftAvatar&) = delete;
    CraftAvatar& operator=(const CraftAvatar&) = delete;

    TestSkeletonBuilder builder;
    vantim::memory::VantimAllocator allocator{kMemAnimation};
    vantim::AvatarConstant* constant = nullptr;
};

void Rebind(Animator& animator, bool hierarchy, InstanceID avatar)
{
    // The fields are written directly, which by itself does not bind anything; the rebind at the
    // end makes the Animator take them up.
    animator.m_HasTransformHierarchy = hierarchy;
    animator.m_Avatar.instanceID = avatar;
    animator.RebindAll(false);
}
} // namespace

TEST_F(AnimatorTest, WithoutAHierarchyOnlyTheExposedTransformsOfTheAvatarAreWritten)
{
    LogCapture log;
    TestAvatarSource source;
    CraftAvatar withBody({"Body"});
    CraftAvatar withoutBody({"Wing"});
    source.Add(kTestAvatarID, withBody.constant, "CraftAvatar");

    Animator* animator = Craft(Controller());
    Rebind(*animator, false, kInstanceIDNone);
    // The controller is fine, but the Animator has neither Transforms to look up by path nor a
    // skeleton to pose, so it stays unbound and the frames below change nothing.
    EXPECT_FALSE(animator->IsBound()) << "no avatar, no hierarchy: nothing to animate";
    Frames(10);
    EXPECT_EQ(5.0f, BodyX());

    Rebind(*animator, false, kTestAvatarID);
    ASSERT_TRUE(animator->IsBound());
    // The Animator registers itself with its avatar, which is how the change made further down
    // reaches it.
    EXPECT_EQ(1u, source.UserCount(kTestAvatarID));
    Frames(10);
    const float exposedX = BodyX();
    EXPECT_GT(exposedX, 0.1f) << "the body is a node of the avatar, written from the skeleton pose";
    EXPECT_LT(exposedX, 0.25f);

    // The avatar changes under the Animator: it rebinds to the new skeleton, which lacks the body.
    m_Body->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // No rebind is called here: the avatar tells its user of the change and the Animator binds
    // again by itself. The body was set back to 5 so that a single write would show.
    source.Modify(kTestAvatarID, withoutBody.constant);
    Frames(10);
    EXPECT_EQ(5.0f, BodyX()) << "a child that is no node of the avatar is not written";
    // Still one user after the second binding, so the old link was replaced and not added to.
    EXPECT_EQ(1u, source.UserCount(kTestAvatarID));
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;

    DestroyObjectChecked(animator);
    EXPECT_EQ(0u, source.UserCount(kTestAvatarID));
}

// The code-built avatar (a root and its Body and Body/Wing) under an extra
// parent: of the Animator's hierarchy the Transform from which most of the
// skeleton is reached by path is the avatar's root, so the controller's
// "Body" curve drives Holder/Body. A decoy that reaches fewer nodes, met
// first, loses; of two equal holders the first met wins; with nothing
// reached the own Transform stays the root.
TEST_F(AnimatorTest, TheAvatarRootIsWhereMostOfTheSkeletonIsFound)
{
    TestAvatarSource source;
    TestSkeletonBuilder builder;
    vantim::memory::VantimAllocator allocator{kMemAnimation};
    // The wing's path contains its parent's name, so it is found only under a Transform that has
    // both the Body and a Wing below it.
    vantim::Skeleton* skeleton = builder.Skeleton({-1, 0, 1}, {"", "Body", "Body/Wing"});
    vantim::SkeletonPose* pose = builder.Pose(*skeleton);
    vantim::AvatarConstant* avatar = vantim::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, vantim::IdentityXform(), allocator);
    source.Add(kTestAvatarID, avatar, "CraftAvatar");
    const auto child = [&](Transform& parent, const char* name) {
        GameObject* object = Keep(CreateGameObject(name, "Transform", nullptr));
        object->GetTransform()->SetParent(&parent);
        return object->GetTransform();
    };
    GameObject* rig = Keep(CreateGameObject("Rig", "Transform", nullptr));
    Transform* decoy = child(*rig->GetTransform(), "Decoy");
    // The decoy has a Body without a Wing and reaches one skeleton node, against two for each of
    // the holders.
    Transform* decoyBody = child(*decoy, "Body");
    Transform* holder = child(*rig->GetTransform(), "Holder");
    Transform* body = child(*holder, "Body");
    child(*body, "Wing");
    // Built like the first holder and met after it, so it reaches two nodes as well and loses the
    // tie.
    Transform* second = child(*rig->GetTransform(), "Second");
    child(*child(*second, "Body"), "Wing");
    decoyBody->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    body->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    auto* animator = static_cast<Animator*>(AddComponent(*rig, "Animator", nullptr));
    animator->m_Controller = Controller();
    animator->m_Avatar.instanceID = kTestAvatarID;
    animator->AwakeAfterLoad(0);
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(holder, animator->FindAvatarRoot()) << "two nodes found below the holder, one below the decoy; the second holder ties";
    Frames(10);
    EXPECT_GT(body->GetLocalPosition().x, 0.1f) << "the idle clip's Body curve drives Holder/Body";
    EXPECT_LT(body->GetLocalPosition().x, 0.25f);
    EXPECT_EQ(5.0f, decoyBody->GetLocalPosition().x);

    // Without the holders' bodies the decoy's one node wins; without that
    // too nothing is reached and the own Transform is the root.
    body->GetGameObject().SetName("Gone");
    // The first holder's body was renamed just before; renaming the second one's leaves neither
    // with a path of the skeleton. The decoy, with one node found, is now the best.
    for (size_t i = 0; i < second->GetChildrenCount(); ++i)
        second->GetChild(i).GetGameObject().SetName("Gone");
    // The names are looked up when binding, so a rename takes effect with the next rebind.
    animator->RebindAll(false);
    EXPECT_EQ(decoy, animator->FindAvatarRoot());
    decoyBody->GetGameObject().SetName("Gone");
    animator->RebindAll(false);
    EXPECT_EQ(rig->GetTransform(), animator->FindAvatarRoot());
    animator->m_Avatar.instanceID = kInstanceIDNone;
    animator->RebindAll(false);
    EXPECT_EQ(rig->GetTransform(), animator->FindAvatarRoot());
    // The Animator goes first, because it is bound to the avatar constant freed on the next line.
    DestroyObjectChecked(animator);
    vantim::DestroyAvatarConstant(avatar, allocator);
}

namespace
{
int g_AnimationEvents = 0;
void CountAnimationEvent(void*, Object*, int kind)
{
    // Listeners are called for other kinds of object events too; those add 0, so the counter
    // stands for animation events alone.
    g_AnimationEvents += kind == kObjectEventAnimation ? 1 : 0;
}
} // namespace

// Clearing the bindings tells the Animator's listeners (a skinned renderer
// reading its pose would drop it); global callback list 1 makes every
// Animator let go of its bindings, and the next frame binds and plays again.
TEST_F(AnimatorTest, ClearingTheBindingsTellsTheListenersAndListOneClearsEveryAnimator)
{
    Animator* animator = Craft(Controller());
    ASSERT_TRUE(animator->IsBound());
    g_AnimationEvents = 0;
    animator->AddEvent(&CountAnimationEvent, nullptr);
    animator->ClearBindings();
    EXPECT_EQ(1, g_AnimationEvents);
    Frames(5);
    ASSERT_NE(nullptr, animator->GetEvaluationBuffers()) << "bound again by the next pass";
    // The frames may have raised further events, so the check below compares with the count taken
    // here and not with a fixed number.
    const int before = g_AnimationEvents;
    GetGlobalCallbacks().registeredNeverInvoked1.Invoke();
    EXPECT_EQ(before + 1, g_AnimationEvents);
    EXPECT_EQ(nullptr, animator->GetEvaluationBuffers()) << "the hook let go of the bindings";
    // Put back to 5 so that a value below 1 can only come from a write made after the bindings
    // were cleared.
    m_Body->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Frames(5);
    EXPECT_NE(nullptr, animator->GetEvaluationBuffers());
    EXPECT_LT(BodyX(), 1.0f) << "and the Animator plays on, writing the body again";
    // Taken off with the same function and user pointer it was added with, so that the teardown no
    // longer calls it.
    animator->RemoveEvent(&CountAnimationEvent, nullptr);
}

TEST_F(AnimatorTest, BonesMapToTheAvatarSkeletonOnlyWithoutAHierarchy)
{
    TestAvatarSource source;
    CraftAvatar avatar({"Body", "Wing"});
    source.Add(kTestAvatarID, avatar.constant, "CraftAvatar");
    VantimAnimation module;
    Animator* animator = Craft(Controller());
    // The order differs from the skeleton's: Wing is node 2 and Body node 1. The missing bone
    // stands between them, so the third entry shows that the mapping stops at the miss.
    const uint32_t bones[3] = {AvatarPathHash("Wing"), AvatarPathHash("Missing"), AvatarPathHash("Body")};
    // 77 is no node of the small skeleton and marks entries that were not written.
    int16_t nodes[3] = {77, 77, 77};
    EXPECT_FALSE(module.GetSkeletonIndicesForBones(*animator, bones, 3, nodes)) << "a hierarchy's bones are its Transforms";
    EXPECT_EQ(77, nodes[0]);

    Rebind(*animator, false, kTestAvatarID);
    // No bones to map counts as success, even though the same Animator fails with the list that
    // has an unknown bone.
    EXPECT_TRUE(module.GetSkeletonIndicesForBones(*animator, bones, 0, nodes));
    LogCapture log;
    EXPECT_FALSE(module.GetSkeletonIndicesForBones(*animator, bones, 3, nodes));
    EXPECT_EQ(2, nodes[0]);
    EXPECT_EQ(-1, nodes[1]);
    EXPECT_EQ(77, nodes[2]) << "nothing is written past the first miss";
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("The input bones do not match the skeleton of the Avatar(CraftAvatar).\nPlease check if the Avatar is generated in optimized mode, "
              "or if the Avatar is valid for the attached SkinnedMeshRenderer.",
              log.Messages()[0].message);
    EXPECT_EQ(&animator->GetSkinningFence(), module.GetSkinningFence(*animator));
}

TEST_F(AnimatorTest, SkinningMatricesComeFromTheSkeletonPoseOrAreIdentityWithoutOne)
{
    TestAvatarSource source;
    CraftAvatar avatar({"Body"});
    source.Add(kTestAvatarID, avatar.constant, "CraftAvatar");
    Animator* animator = Craft(Controller());
    // The craft is raised to y = 2, so that global matrices show a 2 in the y translation and
    // matrices relative to the root node a 0.
    animator->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 2.0f, 0.0f));

    auto run = [&](int32_t rootNode, bool global, bool chained) {
        // Output 0 is the body (node 1) and output 1 the root (node 0), so the indices in the
        // checks below are those of the bones and not of the nodes.
        static const uint16_t kNodes[2] = {1, 0};
        // One static array is returned by all runs, so a later run overwrites the results of an
        // earlier one; each result has to be checked before the next call.
        static Matrix4x4f s_Output[2];
        SkinMatricesJobData* data = NORVA_NEW(SkinMatricesJobData, kMemTempJobAlloc)();
        data->animator = animator;
        data->boneNodes = kNodes;
        data->rootNode = rootNode;
        data->boneCount = 2;
        data->useGlobalMatrices = global ? 1 : 0;
        data->output = s_Output;
        // Zeroed so that a matrix the job leaves unwritten cannot pass for an identity or for the
        // result of the run before.
        for (Matrix4x4f& m : s_Output)
            m.SetZero();
        if (chained)
        {
            // As skinned rendering does: behind the fence, then the fence is the job's.
            JobFence& fence = animator->GetSkinningFence();
            JobFence job;
            // The job depends on the Animator's fence and then becomes that fence, so whoever
            // waits for the Animator next also waits for this job. The wait here makes the output
            // ready to read.
            ScheduleJobDepends(job, &ComputeSkinMatricesJob, data, fence);
            fence = job;
            SyncJobFence(fence);
        }
        else
            ComputeSkinMatricesJob(data);
        return s_Output;
    };

    LogCapture log;
    const Matrix4x4f* identity = run(0, false, false);
    EXPECT_EQ(1u, log.Count("no animated pose. thread failure.")) << "a hierarchy holds no skeleton matrices";
    EXPECT_EQ(1.0f, identity[0].Get(0, 0));
    EXPECT_EQ(0.0f, identity[0].Get(0, 3));

    Rebind(*animator, false, kTestAvatarID);
    ASSERT_TRUE(animator->IsBound());
    const Matrix4x4f* rest = run(0, true, false);
    // Output 1 is the root node, so the 2 is the height of the craft itself; no frame has run
    // since the rebind.
    EXPECT_EQ(2.0f, rest[1].Get(1, 3)) << "before any evaluation: the default pose at the avatar";
    Frames(10);
    // Relative to node 0 the craft's own height drops out, leaving the body's animated x and a y
    // of 0.
    const Matrix4x4f* local = run(0, false, true);
    EXPECT_NEAR(BodyX(), local[0].Get(0, 3), 1e-5f) << "relative to the root node";
    EXPECT_NEAR(0.0f, local[0].Get(1, 3), 1e-5f);
    EXPECT_EQ(1.0f, local[0].Get(3, 3));
    const Matrix4x4f* global = run(0, true, true);
    EXPECT_NEAR(2.0f, global[0].Get(1, 3), 1e-5f);
    // Still the single line from the first run: the later ones found a skeleton pose and had
    // nothing to report.
    EXPECT_EQ(1u, log.Messages().size()) << log.Messages().back().message;
}

namespace
{
// A straight float curve from (0, a) to (1, b).
AnimationCurve FloatLine(float a, float b)
{
    AnimationCurve curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, a));
    curve.AddKey(KeyframeTpl<float>(1.0f, b));
    // Linear tangents make the value between the keys a + (b - a) * t. With other tangents the
    // curve would ease, and the tests could not tell the value from the time.
    curve.SetLinear();
    return curve;
}

// An Animator curve of the clip's root object running from 0 to end over one second.
void AddAnimatorCurve(AnimationClip& clip, const char* attribute, float end)
{
    AnimationClip::FloatCurve curve;
    curve.attribute = attribute;
    curve.classID = 95;
    curve.curve = FloatLine(0.0f, end);
    clip.m_FloatCurves.push_back(curve);
}

// Muscle slots follow the root and goal slots.
const char* MuscleAttribute(int32_t muscle)
{
    // Muscle 0 is attribute 42 and muscle 18 is attribute 60.
    return vantim::GetMuscleClipAttributeName(42 + muscle);
}

// The walker: the humanoid under "Root" (nodes from the first), its
// Animator playing a controller whose first state holds a walk clip of root
// height and four muscles.
template<class Keep>
Animator* Walker(HumanoidRig& rig, std::vector<Transform*>& nodes, Keep keep, bool positionCurves = false, bool feetIK = false, bool leftFootGoal = false,
                 const vantim::HumanPoseMask& bodyMask = vantim::FullHumanPoseMask())
{
    AnimatorController* controller = keep(ProduceObject<AnimatorController>());
    controller->SetName("Walker");
    TestController builder(&controller->GetBlobAllocator());
    builder.Build(controller->CreateControllerConstant());
    // The bool starts false, so the walker stays in its first state and plays the Walk clip
    // throughout.
    builder.constant->m_DefaultValues->m_BoolValues[0] = false;
    builder.constant->m_LayerArray[0]->m_BodyMask = bodyMask;
    const vantim::HumanPoseMask full = vantim::FullHumanPoseMask();
    // A full mask keeps the plain controller with one layer. A mask that differs in one of its
    // words takes the branch with two layers.
    if (bodyMask.word0 != full.word0 || bodyMask.word1 != full.word1 || bodyMask.word2 != full.word2)
    {
        // A masked walk goes through the layer blend: a second layer at
        // weight 0 over a second state machine of the same states.
        vantim::LayerConstant* base = builder.constant->m_LayerArray[0].Get();
        // The layer and the machine are remembered before both arrays are allocated anew, and put
        // back afterwards. The same machine goes into both slots, so the two layers have the same
        // states.
        vantim::StateMachineConstant* machine = &builder.Machine();
        builder.constant->m_LayerArray.Allocate(builder.allocator, 2);
        builder.constant->m_StateMachineArray.Allocate(builder.allocator, 2);
        builder.constant->m_LayerArray[0] = base;
        builder.constant->m_LayerArray[1] = builder.New<vantim::LayerConstant>();
        builder.constant->m_LayerArray[1]->m_StateMachineIndex = 1;
        builder.constant->m_LayerArray[1]->m_BodyMask = vantim::FullHumanPoseMask();
        for (uint32_t i = 0; i < 2; ++i)
            builder.constant->m_StateMachineArray[i] = machine;
    }
    // The walk carries no goal curves: unless asked, its feet follow the muscles, not IK.
    builder.Machine().m_StateConstantArray[0]->m_IKOnFeet = feetIK;
    controller->m_ControllerSize = 4096;
    for (const char* name : {"Walk", "Stand"})
    {
        AnimationClip* clip = keep(ProduceObject<AnimationClip>());
        clip->SetName(name);
        clip->m_Legacy = false;
        clip->m_SampleRate = 30.0f;
        // The first entry holds the root height at 1. The others bend the left leg and further
        // muscles from 0 to the given value over one second, which keeps the pose easy to follow:
        // half-way through, muscle 18 stands at 0.4.
        const std::pair<const char*, AnimationCurve> curves[] = {
            {vantim::GetMuscleClipAttributeName(8), FloatLine(1.0f, 1.0f)},
            {MuscleAttribute(18), FloatLine(0.0f, 0.8f)},
            {MuscleAttribute(21), FloatLine(0.0f, -0.5f)},
            {MuscleAttribute(26), FloatLine(0.0f, -0.6f)},
            {MuscleAttribute(0), FloatLine(0.0f, 0.3f)},
        };
        // A human bone and a prop beside the humanoid, both moved to (0, 5, 0).
        for (const char* path : {"Root/Hips/Spine", "Prop"})
            if (positionCurves)
            {
                AnimationClip::Vector3Curve position;
                position.path = path;
                position.curve = Line(0.0f, Vector3f(0, 5, 0), 1.0f, Vector3f(0, 5, 0));
                clip->m_PositionCurves.push_back(position);
            }
        // Both clips get these same curves; the tests play the first one.
        for (const auto& [attribute, curve] : curves)
        {
            AnimationClip::FloatCurve c;
            c.path = "";
            c.attribute = attribute;
            c.classID = 95;
            c.curve = curve;
            clip->m_FloatCurves.push_back(c);
        }
        // When asked, the left foot goal runs 1 along x over the second.
        if (leftFootGoal)
            AddAnimatorCurve(*clip, vantim::GetMuscleClipAttributeName(14), 1.0f);
        std::string field, error;
        EXPECT_TRUE(AuthorAnimationClip(*clip, field, error)) << field << ": " << error;
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    }
    controller->AwakeAfterLoad(0);

    GameObject* walker = keep(CreateGameObject("Walker", "Transform", nullptr));
    // Fills nodes with the created Transforms by node index, so that a test finds a bone's
    // Transform with TestHumanoid::NodeOf.
    AddHumanoidNodes(rig.humanoid, *walker->GetTransform(), nodes, keep);
    keep(CreateGameObject("Prop", "Transform", nullptr))->GetTransform()->SetParent(walker->GetTransform());
    // Added after the bones and the prop exist, so that binding finds them all.
    auto* animator = static_cast<Animator*>(AddComponent(*walker, "Animator", nullptr));
    animator->m_Controller = controller;
    animator->m_Avatar.instanceID = kTestAvatarID;
    animator->AwakeAfterLoad(0);
    // The caller has to put the rig's avatar into a TestAvatarSource under kTestAvatarID before
    // calling, or these two checks fail.
    EXPECT_TRUE(animator->IsBound());
    EXPECT_TRUE(animator->IsHumanAvatar());
    return animator;
}
} // namespace

// Frames 10, 20, ... 60 of a humanoid walk: the left upper leg's and left
// lower leg's local rotations and the hips' local position.
TEST_F(AnimatorTest, AHumanoidClipPlaysOntoTheAvatarsBonesAlikeWithOneAndFourWorkers)
{
    HumanoidRig rig;
    TestAvatarSource source;
    source.Add(kTestAvatarID, rig.constant, "Humanoid");

    auto run = [&](int processors) {
        // The job system takes its workers from the cores this process may use.
        cpu_set_t all, some;
        // Keeps the full set of allowed cores, to be restored below once the job system has been
        // made.
        sched_getaffinity(0, sizeof(all), &all);
        CPU_ZERO(&some);
        // Picks the first cores the process is allowed to use, up to the number wanted. On a
        // machine with fewer cores it takes those there are.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu)
            if (CPU_ISSET(cpu, &all))
            {
                CPU_SET(cpu, &some);
                ++taken;
            }
        const bool hadJobs = GetJobSystem() != nullptr;
        if (hadJobs)
            DestroyJobSystem();
        // The narrowed set must be in force while CreateJobSystem runs and is lifted right after,
        // so it limits the worker count and not the rest of the test.
        sched_setaffinity(0, sizeof(some), &some);
        CreateJobSystem();
        sched_setaffinity(0, sizeof(all), &all);

        std::vector<Transform*> nodes;
        Animator* animator = Walker(rig, nodes, [&](auto* object) { return Keep(object); });
        GameObject* walker = animator->GetGameObjectPtr();
        std::vector<float> table;
        for (int frame = 1; frame <= 60; ++frame)
        {
            Frames(1);
            // One sample every ten frames gives six. Each adds two quaternions and a position, 11
            // floats, so the table has 66 entries.
            if (frame % 10 != 0)
                continue;
            for (int32_t bone : {vantim::kLeftUpperLeg, vantim::kLeftLowerLeg})
            {
                const Quaternionf q = nodes[size_t(TestHumanoid::NodeOf(bone))]->GetLocalRotation();
                table.insert(table.end(), {q.x, q.y, q.z, q.w});
            }
            const Vector3f hips = nodes[size_t(TestHumanoid::NodeOf(vantim::kHips))]->GetLocalPosition();
            table.insert(table.end(), {hips.x, hips.y, hips.z});
        }
        // The walker is destroyed before the job system its evaluation uses, and the next run
        // starts with a new one.
        DestroyObjectChecked(walker);
        DestroyJobSystem();
        if (hadJobs)
            CreateJobSystem();
        return table;
    };

    LogCapture log;
    // 2 cores stand for one worker and 5 for four, as one core is left to the main thread.
    const std::vector<float> one = run(2);
    const std::vector<float> four = run(5);
    // The two runs have to agree exactly, since splitting the work must not change the arithmetic.
    // The stored table is compared with a tolerance instead.
    EXPECT_EQ(one, four) << "the same pose whatever the worker count";
    static const float kGolden[] = {
        0.000000f, 0.000000f, -0.111766f, 0.993735f,  0.000000f, 0.000000f, 0.119712f, 0.992809f,  0.020861f, 0.994413f, -0.014436f,  // frame 10
        0.000000f, 0.000000f, -0.222132f, 0.975017f,  0.000000f, 0.000000f, 0.237703f, 0.971338f,  0.040981f, 0.988005f, -0.023954f,  // frame 20
        0.000000f, 0.000000f, -0.329713f, 0.944081f,  0.000000f, 0.000000f, 0.352274f, 0.935897f,  0.059653f, 0.977909f, -0.032158f,  // frame 30
        0.000000f, 0.000000f, -0.433164f, 0.901315f,  0.000000f, 0.000000f, 0.461779f, 0.886995f,  0.076230f, 0.964657f, -0.038517f,  // frame 40
        0.000000f, 0.000000f, -0.531186f, 0.847255f,  0.000000f, 0.000000f, 0.564642f, 0.825336f,  0.090161f, 0.948944f, -0.042629f,  // frame 50
        0.000000f, 0.000000f, -0.531186f, 0.847255f,  0.000000f, 0.000000f, 0.564642f, 0.825336f,  0.090161f, 0.948944f, -0.042629f,  // frame 60
    };
    ASSERT_EQ(sizeof(kGolden) / sizeof(float), one.size());
    // The rows for frames 50 and 60 are the same: the clip ends after one second, which is frame
    // 50, and does not loop, so the pose stays at its end.
    for (size_t i = 0; i < one.size(); ++i)
        EXPECT_NEAR(kGolden[i], one[i], 1e-4f) << "entry " << i;
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

// The walk's layer (of two; the other at weight 0) masked to everything but
// the left leg's muscles: the left upper and lower leg keep their rest
// rotations while the right upper leg turns as it does with the whole body
// in the mask.
TEST_F(AnimatorTest, AMaskedHumanoidLayerMovesOnlyTheBodyPartsOfItsMask)
{
    HumanoidRig rig;
    TestAvatarSource source;
    source.Add(kTestAvatarID, rig.constant, "Humanoid");
    vantim::HumanPoseMask withoutLeftLeg = vantim::FullHumanPoseMask();
    for (int32_t bone : {vantim::kLeftUpperLeg, vantim::kLeftLowerLeg, vantim::kLeftFoot, vantim::kLeftToes})
    {
        int32_t muscles[3];
        vantim::GetBoneMuscleIndices(bone, muscles[0], muscles[1], muscles[2]);
        // A bone has up to three muscles. A negative index marks an axis without one and is
        // skipped, as it would otherwise clear a bit that belongs to something else.
        for (const int32_t muscle : muscles)
            if (muscle >= 0)
            {
                const uint32_t bit = vantim::kMaskFirstMuscleBit + uint32_t(muscle);
                // The mask is spread over three words of 32 bits. Bit 40, for example, is bit 8 of
                // word1.
                uint32_t& word = bit < 32 ? withoutLeftLeg.word0 : bit < 64 ? withoutLeftLeg.word1 : withoutLeftLeg.word2;
                word &= ~(1u << (bit % 32));
            }
    }
    // Builds a walker of its own for each mask and plays it for 20 frames, 0.4 s, so both results
    // are taken at the same point of the clip.
    const auto rotations = [&](const vantim::HumanPoseMask& mask) {
        std::vector<Transform*> nodes;
        Walker(rig, nodes, [&](auto* object) { return Keep(object); }, false, false, false, mask);
        Frames(20);
        std::vector<Quaternionf> result;
        for (int32_t bone : {vantim::kLeftUpperLeg, vantim::kLeftLowerLeg, vantim::kRightUpperLeg})
            result.push_back(nodes[size_t(TestHumanoid::NodeOf(bone))]->GetLocalRotation());
        return result;
    };
    // A rotation at rest has w = 1 or -1, both meaning no turn, hence the absolute value. The
    // threshold leaves room for rounding.
    const auto turned = [](const Quaternionf& q) { return std::fabs(q.w) < 0.9999f; };
    const std::vector<Quaternionf> whole = rotations(vantim::FullHumanPoseMask());
    const std::vector<Quaternionf> masked = rotations(withoutLeftLeg);
    // Checked first, because legs that do not turn even with the full mask would make the masked
    // result say nothing.
    EXPECT_TRUE(turned(whole[0]) && turned(whole[1]) && turned(whole[2])) << "with the whole body every leg turns";
    EXPECT_FALSE(turned(masked[0])) << "left upper leg";
    EXPECT_FALSE(turned(masked[1])) << "left lower leg";
    EXPECT_NEAR(whole[2].x, masked[2].x, 1e-4f) << "the right upper leg turns as before";
    EXPECT_NEAR(whole[2].w, masked[2].w, 1e-4f);
}

TEST_F(AnimatorTest, AHumanoidClipsFootGoalMovesItsFootInTheAnimatorsRootMotion)
{
    // Through the Animator's avatar: the left foot goal moves 1 a second
    // beside a body root that stays; the right foot has no curve.
    HumanoidRig rig;
    TestAvatarSource source;
    source.Add(kTestAvatarID, rig.constant, "Humanoid");
    std::vector<Transform*> nodes;
    // The last argument adds the left foot's goal curve; IK stays off, so the foot's movement is
    // read from the root motion record and not from the legs.
    Animator* animator = Walker(rig, nodes, [&](auto* object) { return Keep(object); }, false, false, true);
    Frames(10);
    const EvaluationBuffers* buffers = animator->GetEvaluationBuffers();
    ASSERT_NE(nullptr, buffers);
    ASSERT_NE(nullptr, buffers->rootMotion);
    const vantim::RootMotionRecord& record = *buffers->rootMotion;
    // The goal runs from 0 to 1 in one second, a speed of 1, while the right foot without a curve
    // stays at 0.
    EXPECT_NEAR(1.0f, record.leftFootTranslationSpeed, 0.05f);
    EXPECT_NEAR(0.0f, record.rightFootTranslationSpeed, 1e-4f);
    EXPECT_NEAR(0.02f, std::sqrt(record.leftFoot.t.x * record.leftFoot.t.x + record.leftFoot.t.y * record.leftFoot.t.y + record.leftFoot.t.z * record.leftFoot.t.z),
                0.002f)
        << "a frame's movement of the foot";
}

TEST_F(AnimatorTest, HumanoidIKPassesHearOnAnimatorIKPerLayerWithImmediateDestructionRefused)
{
    HumanoidRig rig;
    TestAvatarSource source;
    source.Add(kTestAvatarID, rig.constant, "Humanoid");
    std::vector<Transform*> nodes;
    // The feet's IK is switched on here, although the clip has no goal curves.
    Animator* animator = Walker(rig, nodes, [&](auto* object) { return Keep(object); }, false, true);
    const InstanceID id = animator->GetInstanceID();
    ASSERT_NE(nullptr, AddComponent(animator->GetGameObject(), "AnimatorIKListener", nullptr));
    AnimatorIKListener::s_Layers.clear();
    LogCapture log;
    Frames(2);
    // Both entries are layer 0, one from each frame. The listener tries to destroy the Animator
    // each time, so a second entry also shows that the first attempt did nothing.
    EXPECT_EQ((std::vector<int32_t>{0, 0}), AnimatorIKListener::s_Layers) << "one IK pass a frame for the controller's one layer";
    EXPECT_EQ(animator, FindObjectByInstanceID(id)) << "still there after the pass";
    EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted"));
    // The feet reach for goals at the body root (the clip has none): the legs fold, finitely.
    Frames(20);
    for (const Transform* node : nodes)
    {
        const Quaternionf q = node->GetLocalRotation();
        const Vector3f t = node->GetLocalPosition();
        // Adding the seven values up is enough: a NaN or an infinity in one of them leaves the sum
        // not finite.
        EXPECT_TRUE(std::isfinite(q.x + q.y + q.z + q.w + t.x + t.y + t.z));
    }

    // A generic avatar runs no IK pass.
    AnimatorIKListener::s_Layers.clear();
    // The listener stays on the object, so an empty list afterwards shows that the avatar decides
    // whether an IK pass runs, not the presence of a handler.
    animator->m_Avatar.instanceID = kInstanceIDNone;
    animator->RebindAll(false);
    Frames(2);
    EXPECT_TRUE(AnimatorIKListener::s_Layers.empty());
}

TEST_F(AnimatorTest, AnIKPassWithoutCallbacksLeavesTheSamePoseAsOneWithACallbackThatChangesNothing)
{
    // Without a callback the IK pass's goals and rig are written by its own
    // pass alone; a handler that sets nothing must see bones of the same bits.
    HumanoidRig rig;
    TestAvatarSource source;
    source.Add(kTestAvatarID, rig.constant, "Humanoid");
    // Plays twelve frames of a new walker, with or without the counter, and returns the local
    // rotation and position of all its bones for each frame.
    auto run = [&](bool feetIK, bool listener) {
        std::vector<Transform*> nodes;
        Animator* animator = Walker(rig, nodes, [&](auto* object) { return Keep(object); }, false, feetIK, true);
        GameObject* walker = animator->GetGameObjectPtr();
        if (listener)
            EXPECT_NE(nullptr, AddComponent(*walker, "AnimatorIKCounter", nullptr));
        // Reset for each run, so that the expected count is 12 with the counter, one for each
        // frame, and 0 without it.
        AnimatorIKCounter::s_Heard = 0;
        std::vector<float> table;
        for (int frame = 0; frame < 12; ++frame)
        {
            Frames(1);
            for (const Transform* node : nodes)
            {
                const Quaternionf q = node->GetLocalRotation();
                const Vector3f t = node->GetLocalPosition();
                table.insert(table.end(), {q.x, q.y, q.z, q.w, t.x, t.y, t.z});
            }
        }
        EXPECT_EQ(listener ? 12 : 0, AnimatorIKCounter::s_Heard);
        // Removed at the end so that the next run has one walker in the scene and starts from the
        // same state.
        DestroyObjectChecked(walker);
        return table;
    };
    LogCapture log;
    for (bool feetIK : {false, true})
    {
        const std::vector<float> quiet = run(feetIK, false);
        const std::vector<float> heard = run(feetIK, true);
        ASSERT_EQ(quiet.size(), heard.size());
        // The bit patterns are compared and not the values, so even 0 against -0 counts as a
        // difference. The sizes are asserted first because both tables are read with one index.
        for (size_t i = 0; i < quiet.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(quiet[i]), std::bit_cast<uint32_t>(heard[i])) << "entry " << i << ", feet IK " << feetIK;
    }
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, CurvesOnAHumanBoneAreLeftToTheSkeletonPoseAndOthersStillWrite)
{
    HumanoidRig rig;
    TestAvatarSource source;
    source.Add(kTestAvatarID, rig.constant, "Humanoid");
    std::vector<Transform*> nodes;
    // Both clips now also hold position curves at (0, 5, 0), one for the spine, which is a human
    // bone, and one for the prop, which is not.
    Animator* animator = Walker(rig, nodes, [&](auto* object) { return Keep(object); }, true);
    LogCapture log;
    Frames(3);
    const Transform* spine = nodes[size_t(TestHumanoid::NodeOf(vantim::kSpine))];
    // The spine stays at the height of the avatar's default pose: the skeleton pose writes human
    // bones, and the curve's 5 must not reach it.
    EXPECT_NEAR(rig.humanoid.DefaultPose().m_X[size_t(TestHumanoid::NodeOf(vantim::kSpine))].t.y, spine->GetLocalPosition().y, 1e-5f);
    Transform* prop = nullptr;
    Transform* walker = animator->GetGameObject().GetTransform();
    // The prop is not part of the humanoid, so it is not in nodes and has to be found by name
    // among the walker's children.
    for (size_t i = 0; i < walker->GetChildrenCount(); ++i)
        if (std::string(walker->GetChild(i).GetGameObject().GetName()) == "Prop")
            prop = &walker->GetChild(i);
    ASSERT_NE(nullptr, prop);
    EXPECT_EQ(5.0f, prop->GetLocalPosition().y);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, WithoutAHierarchyBonesRestAtTheAvatarsDefaultPoseAndExposedScalesAreWritten)
{
    LogCapture log;
    TestAvatarSource source;
    CraftAvatar avatar({"Body"});
    // The avatar holds the body at y = 7 while the scene holds it at x = 5, so a default value
    // tells at once which of the two it was taken from.
    avatar.constant->m_DefaultPose->m_X[1].t = {0.0f, 7.0f, 0.0f, 0.0f};
    source.Add(kTestAvatarID, avatar.constant, "CraftAvatar");
    Animator* animator = Craft(Controller(true));
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(5.0f, animator->GetGenericBindings()->defaultValues->m_PositionValues[0].x) << "with a hierarchy: the Transform's own";
    Rebind(*animator, false, kTestAvatarID);
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(7.0f, animator->GetGenericBindings()->defaultValues->m_PositionValues[0].y) << "without: the avatar's default pose";
    Frames(25);
    // 25 frames are 0.5 s, and the scale runs from 1 to 2 in a second, so 1.5 is due; the
    // tolerance covers one frame of 0.02.
    EXPECT_NEAR(1.5f, m_Body->GetLocalScale().x, 0.03f) << "half-way through the clip's growth";
    EXPECT_NEAR(m_Body->GetLocalScale().x, m_Body->GetLocalScale().z, 1e-5f);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, WithoutAHierarchyNoCurveWritesATransformAndTheRootHasNoChannels)
{
    LogCapture log;
    TestAvatarSource source;
    CraftAvatar avatar({"Body"});
    source.Add(kTestAvatarID, avatar.constant, "CraftAvatar");
    Animator* animator = Craft(Controller(false, true));
    ASSERT_TRUE(animator->IsBound());
    EXPECT_NE(-1, animator->GetGenericBindings()->rootPositionIndex) << "with a hierarchy the craft's own curve is its channel";
    Frames(10);
    const Transform& craft = *animator->GetGameObject().GetTransform();
    // After 0.2 s the rise of 3 a second has reached about 0.6, clear of the bound. This also
    // proves that the curve works before the hierarchy is switched off.
    EXPECT_GT(craft.GetLocalPosition().y, 0.3f);

    // Back to 0, so that the exact comparison at the end shows whether the craft was written
    // again.
    animator->GetGameObject().GetTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    Rebind(*animator, false, kTestAvatarID);
    ASSERT_TRUE(animator->IsBound());
    const AnimatorGenericBindingConstant& bindings = *animator->GetGenericBindings();
    EXPECT_EQ(0u, bindings.transformCurves.size());
    EXPECT_EQ(-1, bindings.rootPositionIndex);
    EXPECT_EQ(-1, bindings.rootRotationIndex);
    EXPECT_EQ(-1, bindings.rootScaleIndex);
    EXPECT_FALSE(HasRootTransformBindings(bindings, false));
    Frames(10);
    EXPECT_EQ(0.0f, craft.GetLocalPosition().y) << "the root's curve lives in the skeleton pose, not on the craft";
    // Checked so that the craft staying at 0 is not just the result of an Animator that stopped
    // playing.
    EXPECT_GT(BodyX(), 0.1f) << "the exposed body still follows the pose";
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, DefaultValuesPutTheHumanBonesBackWhereTheSceneHeldThemAtBinding)
{
    HumanoidRig rig;
    TestAvatarSource source;
    source.Add(kTestAvatarID, rig.constant, "Humanoid");
    std::vector<Transform*> nodes;
    Animator* animator = Walker(rig, nodes, [&](auto* object) { return Keep(object); });
    Transform* leg = nodes[size_t(TestHumanoid::NodeOf(vantim::kLeftUpperLeg))];
    Transform* hips = nodes[size_t(TestHumanoid::NodeOf(vantim::kHips))];
    // Taken after binding and before the first frame, so these are the values the Animator keeps
    // as its defaults.
    const Quaternionf legAtBinding = leg->GetLocalRotation();
    const Vector3f hipsAtBinding = hips->GetLocalPosition();
    LogCapture log;
    Frames(20);
    // Makes sure the walk has moved the leg, without which finding it at its old rotation would
    // prove nothing.
    ASSERT_GT(std::fabs(leg->GetLocalRotation().z - legAtBinding.z), 0.1f) << "the walk turns the leg";
    // Rebinding with defaults first writes the defaults, then binds to what they left.
    animator->RebindAll(true);
    EXPECT_NEAR(legAtBinding.z, leg->GetLocalRotation().z, 1e-6f);
    EXPECT_NEAR(legAtBinding.w, leg->GetLocalRotation().w, 1e-6f);
    EXPECT_NEAR(hipsAtBinding.y, hips->GetLocalPosition().y, 1e-6f);
    EXPECT_NEAR(hipsAtBinding.x, hips->GetLocalPosition().x, 1e-6f);

    // A bone destroyed after binding is skipped, the others still go back.
    Frames(20);
    // The destroyed hand leaves a bone without a Transform. Writing the defaults has to pass over
    // it and still reach the leg.
    DestroyObjectChecked(&nodes[size_t(TestHumanoid::NodeOf(vantim::kRightHand))]->GetGameObject());
    animator->RebindAll(true);
    EXPECT_NEAR(legAtBinding.z, leg->GetLocalRotation().z, 1e-6f);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

TEST_F(AnimatorTest, EachAnimatorHearsItsStatesInItsOwnCopyOfABehaviour)
{
    ASSERT_TRUE(ScriptingStartedForTests());
    std::unique_ptr<ScopedManagedManager> manager;
    {
        LogCapture quiet;
        manager = std::make_unique<ScopedManagedManager>(std::vector<std::string>{"NorvaEngine.dll", "TestScripts.dll"});
    }
    AnimatorController* controller = Controller();
    // Makes a script asset and a behaviour of that class and appends it to the controller's list.
    // The order of calls sets the indices used below: the counter is 0, the shared one 1 and the
    // one without a class 2.
    auto behaviourOf = [&](const char* className) {
        ManagedScript* script = Keep(static_cast<ManagedScript*>(Object::Produce(TypeOf<ManagedScript>(), 0, kMemBaseObject, kCreateOnMainThread)));
        script->Init("", className, "", "TestScripts.dll", false);
        script->AwakeAfterLoad(4);
        ManagedBehaviour* behaviour = Keep(static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), 0, kMemBaseObject, kCreateOnMainThread)));
        behaviour->SetName(className);
        behaviour->SetScript(PPtr<ManagedScript>(script), nullptr);
        controller->m_StateMachineBehaviours.push_back(PPtr<ManagedBehaviour>(behaviour));
        return behaviour;
    };
    ManagedBehaviour* counter = behaviourOf("StateCounter");
    ManagedBehaviour* shared = behaviourOf("SharedState");
    // Without a script class: kept as it is too.
    ManagedBehaviour* bare = Keep(static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), 0, kMemBaseObject, kCreateOnMainThread)));
    controller->m_StateMachineBehaviours.push_back(PPtr<ManagedBehaviour>(bare));
    // Both states (their full paths are 0 here) carry the counter.
    controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.insert_or_assign(StateKey{0, 0}, StateRange{0, 1});
    controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(0);
    // The Animators are made after the behaviours and ranges are in the controller, since their
    // playables set up their instances from those lists.
    Animator* first = Craft(controller);
    Animator* second = Craft(controller);

    LogCapture log;
    Frames(2);
    ASSERT_TRUE(first->IsBound() && second->IsBound());
    // References into the playables' own lists, so they may be read only while both Animators are
    // alive.
    const dynamic_array<InstanceID>& mine = first->GetControllerPlayable()->GetBehaviourInstances();
    const dynamic_array<InstanceID>& theirs = second->GetControllerPlayable()->GetBehaviourInstances();
    ASSERT_EQ(3u, mine.size());
    ASSERT_EQ(3u, theirs.size());
    // Shared between animators: one instance for all.
    EXPECT_EQ(shared->GetInstanceID(), mine[1]);
    EXPECT_EQ(shared->GetInstanceID(), theirs[1]);
    EXPECT_EQ(bare->GetInstanceID(), mine[2]);
    // The IDs are copied out because they are looked up again after the Animators, and the lists
    // with them, are gone.
    const InstanceID copies[] = {mine[0], theirs[0]};
    EXPECT_NE(copies[0], copies[1]);
    // Answers -1 when the behaviour no longer exists, which differs from the 0 of one that has
    // heard nothing.
    auto enteredOf = [](InstanceID id) {
        ManagedBehaviour* behaviour = PPtr<ManagedBehaviour>(id);
        return behaviour != nullptr ? static_cast<TestScripts::StateCounter*>(behaviour->GetInstance())->entered : -1;
    };
    for (InstanceID id : copies)
    {
        ManagedBehaviour* copy = PPtr<ManagedBehaviour>(id);
        ASSERT_NE(nullptr, copy);
        EXPECT_NE(counter, copy);
        EXPECT_STREQ("StateCounter(Clone)", copy->GetName());
        EXPECT_EQ(61u, copy->GetHideFlags());
        EXPECT_EQ(1, enteredOf(id)) << "Idle entered";
    }

    // Only the first Animator's craft thrusts: only its copy hears Thrust entered.
    EXPECT_EQ(uint32_t(kParameterOk), first->SetBoolID(int32_t(TestNameHash("Thrust")), 1));
    // Three frames are shorter than the 0.25 s transition: a state counts as entered when the move
    // to it begins, not when it ends.
    Frames(3);
    EXPECT_EQ(2, enteredOf(copies[0]));
    // The second craft stays in Idle, so its copy keeps the count of 1 from its own start.
    EXPECT_EQ(1, enteredOf(copies[1]));
    EXPECT_EQ(0, enteredOf(counter->GetInstanceID())) << "the controller's own behaviour plays no state";
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;

    // The copies go with the Animators' bindings; the behaviours used as they are stay.
    DestroyObjectChecked(first);
    DestroyObjectChecked(second);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(copies[0]));
    EXPECT_EQ(nullptr, FindObjectByInstanceID(copies[1]));
    EXPECT_NE(nullptr, FindObjectByInstanceID(shared->GetInstanceID()));
    EXPECT_NE(nullptr, FindObjectByInstanceID(counter->GetInstanceID()));
    EXPECT_NE(nullptr, FindObjectByInstanceID(bare->GetInstanceID()));
    // As with the selectors test, objects with a managed part have to go before the managed side,
    // which is a local of this test and ends before TearDown.
    for (size_t i = m_IDs.size(); i-- > 0;)
        if (Object* object = FindObjectByInstanceID(m_IDs[i]))
            DestroyObjectChecked(object);
    m_IDs.clear();
}

TEST_F(AnimatorTest, ConstantCurvesMatchingTheSceneAtTheEndArePrunedAndDifferingOnesKept)
{
    // Both clips hold the gear still at (0, 1, 0): a constant binding sorted
    // behind the body's varying one.
    AnimatorController* controller = Controller(false, false, true);
    const AnimationSetBindings* set = controller->GetAnimationSetBindings();
    ASSERT_NE(nullptr, set);
    // The body varies, the gear is constant in both clips. Pruning can drop the gear alone, so the
    // count of kept transforms is either 1 or 2.
    ASSERT_EQ(1u, set->nonConstantTransformCount);
    ASSERT_EQ(2u, set->transformBindingCount);

    struct Case
    {
        Vector3f gearPosition;
        bool pruning;
        uint64_t kept;
        bool matchDefaults;
    };
    // The first gear is off by 0.000005, close enough to count as equal, so it is pruned. The
    // second differs by 0.5 and is kept. The third matches exactly but is kept because pruning is
    // switched off.
    const Case cases[] = {
        {Vector3f(0.0f, 1.0f + 5e-6f, 0.0f), true, 1, true},
        {Vector3f(0.0f, 1.5f, 0.0f), true, 2, false},
        {Vector3f(0.0f, 1.0f, 0.0f), false, 2, false},
    };
    for (const Case& c : cases)
    {
        Animator* animator = Craft(controller);
        GameObject* gear = Keep(CreateGameObject("Gear", "Transform", nullptr));
        gear->GetTransform()->SetParent(animator->GetGameObject().GetTransform());
        gear->GetTransform()->SetLocalPosition(c.gearPosition);
        animator->m_AllowConstantClipSamplingOptimization = c.pruning;
        // The gear was added and the switch set after Craft had bound the Animator, so both count
        // from this rebind on.
        animator->RebindAll(false);
        ASSERT_TRUE(animator->IsBound());
        const AnimatorGenericBindingConstant* bindings = animator->GetGenericBindings();
        ASSERT_NE(nullptr, bindings);
        EXPECT_EQ(c.kept, bindings->keptTransformCount) << c.gearPosition.y;
        EXPECT_EQ(c.kept, uint64_t(bindings->transformCurves.size()));
        EXPECT_EQ(c.matchDefaults, bindings->constantsMatchDefaults);
        // One 64-byte aligned block: the header, then the kept transform
        // curves and the float curves, each run on from the last.
        const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
        EXPECT_EQ(0u, at(bindings) % 64);
        // The header's size is rounded up to a multiple of 8 before the first array starts: adding
        // 7 and clearing the low three bits turns 100 into 104 and leaves 104 as it is.
        EXPECT_EQ(at(bindings) + ((sizeof(AnimatorGenericBindingConstant) + 7) & ~size_t(7)), at(bindings->transformCurves.data()));
        EXPECT_EQ(at(bindings->transformCurves.data() + c.kept), at(bindings->genericCurves.data()));
        Frames(10);
        // The body still plays with the pruned curves left unsampled; a kept
        // gear takes the clips' constant, a pruned one keeps its own.
        EXPECT_GT(BodyX(), 0.1f);
        EXPECT_LT(BodyX(), 0.25f);
        // The tolerance is smaller than the first case's offset of 0.000005, so the check can tell
        // a gear left alone from one written with the clips' 1.
        EXPECT_NEAR(c.kept == 2 ? 1.0f : c.gearPosition.y, gear->GetTransform()->GetLocalPosition().y, 1e-6f);
        DestroyObjectChecked(&animator->GetGameObject());
    }
}

TEST_F(AnimatorTest, AnotherGraphPlayedOnTheAnimatorReplacesItsControllerAndDrivesTheTransforms)
{
    LogCapture log;
    Animator* animator = Craft(Controller());
    Frames(3);
    ASSERT_NE(nullptr, animator->GetControllerPlayable());
    // A handle can still be asked after its playable is destroyed and then answers null, where a
    // plain pointer would be stale.
    PlayableHandle own = animator->GetControllerPlayable()->GetHandle();

    // Body x runs 0 -> 3 over one second in the other graph's clip.
    auto* swing = NORVA_NEW(AnimationClipPlayable, kMemDirector)();
    // The playable belongs to the test: playing it on the Animator does not hand it over, so it is
    // deleted at the end.
    swing->SetClip(Clip("Swing", 3.0f));
    animator->Play(swing->GetHandle(), nullptr);
    EXPECT_EQ(nullptr, animator->GetControllerPlayable());
    EXPECT_EQ(nullptr, own.GetPlayable()) << "the own controller playable is destroyed";
    EXPECT_EQ(kInstanceIDNone, animator->m_Controller.GetInstanceID());
    EXPECT_EQ(swing, animator->GetOutputHandle().GetPlayable());

    Frames(10);
    ASSERT_TRUE(animator->IsBound());
    const AnimatorGenericBindingConstant* bindings = animator->GetGenericBindings();
    ASSERT_NE(nullptr, bindings);
    // After 0.2 s the clip's line of 3 a second stands at about 0.6, more than Idle's clip would
    // have reached in that time.
    const float swingX = BodyX();
    EXPECT_GT(swingX, 0.4f) << "the clip's values reach the body";
    EXPECT_LT(swingX, 0.7f);

    // The same graph again changes nothing: the bindings stay and the clip plays on.
    animator->Play(swing->GetHandle(), nullptr);
    EXPECT_EQ(swing, animator->GetOutputHandle().GetPlayable());
    // The bindings have the same address as before, so playing the same graph again did not make
    // the Animator bind anew or start the clip over.
    EXPECT_EQ(bindings, animator->GetGenericBindings());
    Frames(5);
    EXPECT_GT(BodyX(), swingX + 0.2f);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;

    // The Animator goes before the playable it is playing, so it is not left with a graph that was
    // deleted under it.
    DestroyObjectChecked(&animator->GetGameObject());
    NORVA_DELETE(swing, kMemDirector);
}

TEST_F(AnimatorTest, ParameterSettersReachEveryControllerPlayableOfTheGraphPlayedOnTheAnimator)
{
    Animator* animator = Craft(Controller());
    Frames(1);
    // A script's mixer over two controller playables of the same controller.
    auto* mixer = NORVA_NEW(AnimationMixerPlayable, kMemDirector)();
    AnimatorControllerPlayable* parts[2];
    // Taken by reference, so that the loop fills the array with the new playables, both of which
    // are connected to the mixer.
    for (AnimatorControllerPlayable*& part : parts)
    {
        part = NORVA_NEW(AnimatorControllerPlayable, kMemDirector)();
        part->SetController(animator->GetRuntimeAnimatorController());
        ASSERT_TRUE(Playable::Connect(part, 0, mixer, -1));
    }
    animator->Play(mixer->GetHandle(), nullptr);
    ASSERT_EQ(mixer, animator->GetOutputHandle().GetPlayable());
    // The answer stays 1 with two playables, as equal codes are combined bit by bit and not added.
    EXPECT_EQ(1u, animator->SetBoolID(int32_t(TestNameHash("Thrust")), true));
    for (AnimatorControllerPlayable* part : parts)
    {
        uint8_t thrust = 0;
        ASSERT_EQ(1u, part->GetBool(TestNameHash("Thrust"), thrust));
        EXPECT_EQ(1, thrust);
    }
    // A step that rewires clips tells the graph's root, which the Animator evaluates.
    mixer->needsRebind = 0;
    FrameData frame = {1, 0.04, 0.02, 1.0f, 0, nullptr};
    // Thrust was set above, so this step starts the transition and connects new clips. The flag
    // has to travel up to the mixer, because the Animator looks at the root of the graph it plays.
    parts[0]->PrepareFrame(frame, mixer);
    EXPECT_EQ(1, parts[0]->needsRebind);
    EXPECT_EQ(1, mixer->needsRebind);

    // One of them without a controller answers 8 beside the other's 1.
    parts[1]->SetController(nullptr);
    // The answers of both playables are joined: 1 from the part that has the parameter and 8 from
    // the one without a controller make 9. The missing parameter below makes 4 and 8, which is 12.
    EXPECT_EQ(1u | 8u, animator->ResetTriggerID(int32_t(TestNameHash("Thrust"))));
    EXPECT_EQ(4u | 8u, animator->SetBoolID(int32_t(TestNameHash("Nothing")), true));

    // Taken apart from the top: the Animator, then the mixer it played, then the playables
    // connected to that.
    DestroyObjectChecked(&animator->GetGameObject());
    NORVA_DELETE(mixer, kMemDirector);
    for (AnimatorControllerPlayable* part : parts)
        NORVA_DELETE(part, kMemDirector);
}

TEST_F(AnimatorTest, RootMotionMovesTheClipsDistanceAtEveryFrameRate)
{
    // Idle's clip moves its motion 1 along x over its looping second; the
    // Animator applies it to the craft, with and without per-second blending.
    struct Row
    {
        int32_t fps;
        bool linearVelocityBlending;
    };
    for (const Row row : {Row{50, false}, Row{30, false}, Row{50, true}})
    {
        AnimatorController* controller = Keep(ProduceObject<AnimatorController>());
        TestController builder(&controller->GetBlobAllocator());
        builder.Build(controller->CreateControllerConstant());
        // The bool is off, so the craft stays in Idle and plays clip 0, the Mover.
        builder.constant->m_DefaultValues->m_BoolValues[0] = false;
        controller->m_ControllerSize = 4096;
        for (const char* name : {"Mover", "Still"})
        {
            AnimationClip* clip = BodyClip(name, 0.0f, 0.0f);
            AddAnimatorCurve(*clip, "MotionT.x", name[0] == 'M' ? 1.0f : 0.0f);
            std::string field, error;
            ASSERT_TRUE(AuthorAnimationClip(*clip, field, error)) << field << ": " << error;
            // The test plays longer than the clip's one second, so the clip has to loop. Set on
            // the authored constant, which exists only after the step above.
            clip->GetMuscleClipConstantForEditing()->m_LoopTime = true;
            controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
        }
        controller->AwakeAfterLoad(0);
        Animator* animator = Craft(controller);
        // Set after the Animator has bound and without a rebind, as is the blending switch below.
        animator->m_ApplyRootMotion = true;
        animator->m_LinearVelocityBlending = row.linearVelocityBlending;
        Transform& craft = *animator->GetGameObject().GetTransform();
        // A version of Frames with a rate of its own: clock and frame counter both use the row's
        // frames per second.
        auto frames = [&](int count) {
            for (int i = 0; i < count; ++i)
            {
                FakeClock::s_Now += 1.0 / row.fps;
                AdvanceFrames(1, row.fps);
                PlayerLoop();
            }
        };
        frames(3);
        const float before = craft.GetPosition().x;
        // As many frames as the rate make one second, in which the clip moves 1. The span includes
        // the loop's end, so the jump from the last value back to the first must not show as
        // movement.
        frames(row.fps);
        EXPECT_NEAR(1.0f, craft.GetPosition().x - before, 0.02f) << row.fps << " fps, per-second blending " << row.linearVelocityBlending;
        frames(1);
        const float last = craft.GetPosition().x;
        frames(1);
        // A single frame moves 1 divided by the rate: 0.02 at 50 frames a second and about 0.033
        // at 30.
        EXPECT_NEAR(1.0f / float(row.fps), craft.GetPosition().x - last, 0.002f) << row.fps << " fps";
        DestroyObjectChecked(&animator->GetGameObject());
    }
}

TEST_F(AnimatorTest, AnInterruptedTransitionBlendsFromTheFrozenPoseWithoutAJump)
{
    // Idle holds Body x at -1 and moves to Go (x -2) in 0.5 s while Thrust
    // holds; Go's own transitions may interrupt that one, and Go moves to
    // Stop (x 1) in 0.1 s once Thrust is cleared.
    AnimatorController* controller = Keep(ProduceObject<AnimatorController>());
    controller->SetName("Interrupted");
    TestController builder(&controller->GetBlobAllocator());
    builder.Build(controller->CreateControllerConstant());
    builder.constant->m_DefaultValues->m_BoolValues[0] = false;
    vantim::StateMachineConstant& machine = builder.Machine();
    // Takes away the transitions from any state, so that only the two described above can fire.
    machine.m_AnyStateTransitionConstantArray.count = 0;
    vantim::StateConstant* idle = machine.m_StateConstantArray[0].Get();
    vantim::StateConstant* go = machine.m_StateConstantArray[1].Get();
    // Idle and Go were remembered before this, because the new array starts without them and they
    // have to be put back at their indices.
    machine.m_StateConstantArray.Allocate(builder.allocator, 3);
    machine.m_StateConstantArray[0] = idle;
    machine.m_StateConstantArray[1] = go;
    vantim::StateConstant* stop = builder.New<vantim::StateConstant>();
    machine.m_StateConstantArray[2] = stop;
    stop->m_NameID = TestNameHash("Stop");
    stop->m_BlendTreeConstantIndexArray.Allocate(builder.allocator, 1);
    stop->m_BlendTreeConstantArray.Allocate(builder.allocator, 1);
    // State 2 plays clip 2, so the clips have to be added in the order Idle, Go, Stop further
    // down.
    stop->m_BlendTreeConstantArray[0] = builder.Leaf(2);
    idle->m_TransitionConstantArray[0]->m_TransitionDuration = 0.5f;
    idle->m_TransitionConstantArray[0]->m_InterruptionSource = 2;
    go->m_BlendTreeConstantArray[0] = builder.Leaf(1);
    go->m_TransitionConstantArray.Allocate(builder.allocator, 1);
    vantim::TransitionConstant* toStop = builder.Transition(2);
    go->m_TransitionConstantArray[0] = toStop;
    toStop->m_TransitionDuration = 0.1f;
    toStop->m_ConditionConstantArray.Allocate(builder.allocator, 1);
    toStop->m_ConditionConstantArray[0] = builder.New<vantim::ConditionConstant>();
    // Holds while Thrust is false. The bool is set before Go is entered, so Go does not move on to
    // Stop until it is cleared.
    toStop->m_ConditionConstantArray[0]->m_ConditionMode = vantim::kConditionIfNot;
    toStop->m_ConditionConstantArray[0]->m_EventID = TestNameHash("Thrust");
    controller->m_ControllerSize = 4096;
    // The clips start and end at the same x, so whatever movement the body shows comes from
    // blending between states.
    for (const auto& [name, x] : {std::pair<const char*, float>{"Idle", -1.0f}, {"Go", -2.0f}, {"Stop", 1.0f}})
    {
        AnimationClip* clip = BodyClip(name, x, x);
        std::string field, error;
        ASSERT_TRUE(AuthorAnimationClip(*clip, field, error)) << field << ": " << error;
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    }
    controller->AwakeAfterLoad(0);

    Animator* animator = Craft(controller);
    Frames(3);
    EXPECT_FLOAT_EQ(-1.0f, BodyX());
    animator->SetBoolID(int32_t(TestNameHash("Thrust")), true);
    std::vector<float> xs;
    for (int i = 0; i < 20; ++i)
    {
        // Cleared before the ninth frame, at which the first blend has come seven steps of 0.04
        // far, to a weight of 0.28 and x = -1.28.
        if (i == 8)
            animator->SetBoolID(int32_t(TestNameHash("Thrust")), false);
        Frames(1);
        xs.push_back(BodyX());
    }
    // The 0.5 s blend moves 0.04 a frame; the 0.1 s one a fifth of the way
    // from the frozen pose (-1.28) to Stop a frame.
    EXPECT_NEAR(-1.28f, xs[7], 1e-4f);
    // The frame of the interruption shows the same x: the new blend starts at weight 0 from the
    // frozen pose.
    EXPECT_NEAR(-1.28f, xs[8], 1e-4f);
    // The fast blend covers 2.28, from -1.28 to 1, in five frames, at most 0.456 a frame. Starting
    // from Idle or Go instead of the frozen pose would show as a larger step or a jump.
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_LT(std::fabs(xs[i] - xs[i - 1]), 0.46f) << "frame " << i << ": " << xs[i - 1] << " -> " << xs[i];
    EXPECT_FLOAT_EQ(1.0f, xs.back());
}

TEST_F(AnimatorTest, AParameterACurveDrivesFollowsItAndItsConditionFires)
{
    // Idle's clip drives the float "Speed" from 0 to 1 over its second;
    // Idle moves to Thrust once Speed is greater than 0.5.
    AnimatorController* controller = Keep(ProduceObject<AnimatorController>());
    controller->SetName("Curved");
    TestController builder(&controller->GetBlobAllocator());
    builder.Build(controller->CreateControllerConstant());
    // The array is allocated anew for two parameters, so Thrust has to be written again along with
    // Speed.
    builder.constant->m_Values->m_ValueArray.Allocate(builder.allocator, 2);
    builder.constant->m_Values->m_ValueArray[0] = vantim::ValueConstant{TestNameHash("Thrust"), vantim::kBoolType, 0};
    // The last number counts within one type: Speed is the first float and Thrust the first bool,
    // so both have 0.
    builder.constant->m_Values->m_ValueArray[1] = vantim::ValueConstant{TestNameHash("Speed"), vantim::kFloatType, 0};
    builder.constant->m_DefaultValues->m_BoolValues[0] = false;
    builder.constant->m_DefaultValues->m_FloatValues.Allocate(builder.allocator, 1);
    // 0.25 lies between the curve's ends and below the condition's 0.5, so it is easy to tell from
    // the curve's end value and does not fire the condition.
    builder.constant->m_DefaultValues->m_FloatValues[0] = 0.25f;
    builder.Machine().m_AnyStateTransitionConstantArray.count = 0;
    // Idle's existing condition is changed in place; its transition still leads to Thrust.
    vantim::ConditionConstant& condition = *builder.Machine().m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_ConditionConstantArray[0];
    condition.m_ConditionMode = vantim::kConditionGreater;
    condition.m_EventID = TestNameHash("Speed");
    condition.m_EventThreshold = 0.5f;
    builder.Machine().m_StateConstantArray[1]->m_BlendTreeConstantArray[0] = builder.Leaf(1);
    controller->m_ControllerSize = 4096;
    for (const char* name : {"Idle", "Thrust"})
    {
        // Thrust's clip leaves Speed to the controller's default.
        AnimationClip* clip = BodyClip(name, 0.0f, name[0] == 'I' ? 1.0f : -2.0f);
        if (name[0] == 'I')
            AddAnimatorCurve(*clip, "Speed", 1.0f);
        std::string field, error;
        ASSERT_TRUE(AuthorAnimationClip(*clip, field, error)) << field << ": " << error;
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    }
    controller->AwakeAfterLoad(0);

    Animator* animator = Craft(controller);
    AnimatorControllerPlayable& playable = *animator->GetControllerPlayable();
    // The code 16 tells the caller that the set was refused: the next evaluation would replace the
    // value with the curve's anyway.
    EXPECT_EQ(16u, playable.SetFloat(TestNameHash("Speed"), 0.9f)) << "a curve drives it";
    Frames(11);
    float speed = -1.0f;
    ASSERT_EQ(1u, playable.GetFloat(TestNameHash("Speed"), speed));
    // The body's x and Speed both run from 0 to 1 over the same second, so at any time in Idle
    // they have the same value, about 0.2 here.
    EXPECT_NEAR(BodyX(), speed, 1e-4f) << "the parameter is where the clip's curves are";
    EXPECT_GT(speed, 0.15f);
    EXPECT_EQ(TestNameHash("Idle"), uint32_t(CurrentState(*animator)));
    EXPECT_FALSE(playable.IsInTransition(0));
    Frames(20);
    // 31 frames are 0.62 s. The condition fired soon after 0.5 s and the transition takes 0.25 s,
    // so it is still under way.
    EXPECT_TRUE(playable.IsInTransition(0)) << "Speed passed 0.5";
    // 15 frames are 0.3 s, longer than the whole transition, so Thrust plays alone afterwards.
    Frames(15);
    ASSERT_FALSE(playable.IsInTransition(0));
    EXPECT_EQ(TestNameHash("Thrust"), uint32_t(CurrentState(*animator)));
    ASSERT_EQ(1u, playable.GetFloat(TestNameHash("Speed"), speed));
    EXPECT_EQ(0.25f, speed) << "without its curve the parameter rests at its default";
}

TEST_F(AnimatorTest, ADeactivatedOrDestroyedAnimatorGivesTheRenderersTheirMaterialValuesBack)
{
    // The renderer bindings register as the player registers them, once the
    // animation module is up.
    IAnimation* before = GetIAnimation();
    // The module is made only if the process has none, and the end of the test removes just the
    // one made here.
    if (before == nullptr)
        CreateAnimationModule();
    Renderer::PostInitializeClass();
    const FastPropertyName color = MakeFastPropertyName("_Color");
    Material* material = Material::CreateMaterial(nullptr, 0);
    m_IDs.push_back(material->GetInstanceID());
    // A red of 0.5 differs from the 0.2 that the clip shows after ten frames, so the checks can
    // tell the material's own value from the animated one.
    material->SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    // Idle's clip runs the body's red from 0 to 1 over its second.
    AnimatorController* controller = Keep(ProduceObject<AnimatorController>());
    TestController builder(&controller->GetBlobAllocator());
    builder.Build(controller->CreateControllerConstant());
    builder.constant->m_DefaultValues->m_BoolValues[0] = false;
    controller->m_ControllerSize = 4096;
    for (const char* name : {"Idle", "Thrust"})
    {
        AnimationClip* clip = BodyClip(name, 0.0f, 0.0f);
        AnimationClip::FloatCurve red;
        red.path = "Body";
        // Names a material property and one of its components; the values go to the property sheet
        // of the renderer and not to the material.
        red.attribute = "material._Color.r";
        red.classID = ClassID::MeshRenderer;
        red.curve = FloatLine(0.0f, 1.0f);
        clip->m_FloatCurves.push_back(red);
        std::string field, error;
        ASSERT_TRUE(AuthorAnimationClip(*clip, field, error)) << field << ": " << error;
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    }
    controller->AwakeAfterLoad(0);
    // Answers -1 when the renderer has no sheet or the sheet has no such property, a value the
    // curve cannot give.
    const auto animatedRed = [&](const Renderer& renderer) {
        const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
        const int32_t index = sheet != nullptr ? sheet->FindPropertyIndex(color, kShaderPropVector) : -1;
        return index >= 0 ? sheet->GetVector(index).x : -1.0f;
    };
    for (const bool destroy : {false, true})
    {
        LogCapture log;
        Animator* animator = Craft(controller);
        auto* renderer = static_cast<Renderer*>(AddComponent(*m_Body->GetGameObjectPtr(), "MeshRenderer", nullptr));
        ASSERT_NE(nullptr, renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material->GetInstanceID()), 0);
        // The renderer was added after Craft had bound the Animator, and a curve for it can be
        // bound only once it exists.
        animator->RebindAll(false);
        Frames(10);
        EXPECT_NEAR(0.2f, animatedRed(*renderer), 0.03f) << "the clip writes the renderer's own red";
        GameObject& craft = animator->GetGameObject();
        if (destroy)
            DestroyObjectChecked(animator);
        else
            craft.SetActive(false);
        EXPECT_EQ(nullptr, renderer->GetCustomProperties()) << (destroy ? "destroyed" : "deactivated") << ": the material's own values show again";
        // The material is shared, so its own red has to stay at 0.5 all along, while the renderer
        // showed the animated one.
        EXPECT_EQ(0.5f, material->GetColor(color).r);
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
        DestroyObjectChecked(&craft);
    }
    // Undone in the reverse order of the start: the renderer bindings go first, then the module
    // they were registered with.
    Renderer::CleanupClass();
    if (before == nullptr)
        DestroyAnimationModule();
}
