// The controller asset: its stored form through every reader, the table of
// names, a constant that fails its checks, and the change messages that go
// from its clips through it to the Animators that use it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"
#include "Tests/common/LogCapture.h"

// Stands in for an Animator: records each controller change it hears.
class ControllerChangeRecorder : public Norva::Component
{
    NORVA_DECLARE_OBJECT(ControllerChangeRecorder, Norva::Component)
public:
    ControllerChangeRecorder(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    static void InitializeClass()
    {
        // The registry runs InitializeClass when the type is registered, so the handler is in
        // place before a test adds the component.
        RegisterMessageHandler<ControllerChangeRecorder, &OnChanged>(Messages::kOnDidModifyAnimatorController, nullptr);
    }
    // Noting the name of the recorder's GameObject lets a test check both who was told and in
    // which order.
    static void OnChanged(ControllerChangeRecorder& recorder, MessageData&) { s_Heard.push_back(recorder.GetGameObjectPtr()->GetName()); }
    // Static, so all recorders write to one list. It has to be cleared in SetUp, and again within
    // a test wherever earlier messages would mix with the ones to be checked.
    static std::vector<std::string> s_Heard;
};
NORVA_IMPLEMENT_OBJECT(ControllerChangeRecorder)
NORVA_IMPLEMENT_OBJECT_FACTORY(ControllerChangeRecorder)
std::vector<std::string> ControllerChangeRecorder::s_Heard;

namespace
{
// Runs at static initialization, which lets User add the component by its name. The class ID 2910
// differs from the 2911 to 2913 that the test components of the Animator tests take.
NativeClassRegistrar s_ControllerChangeRecorderRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<ControllerChangeRecorder>(2910, "ControllerChangeRecorder", "", &ControllerChangeRecorder::InitializeClass));
});

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
}

class AnimatorControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { ControllerChangeRecorder::s_Heard.clear(); }
    void TearDown() override
    {
        // Goes from the last object made to the first, and looks up every ID again because a test
        // may have destroyed the object already. Decrementing inside the condition also keeps the
        // unsigned index right for an empty list.
        for (size_t i = m_IDs.size(); i-- > 0;)
            if (Object* object = FindObjectByInstanceID(m_IDs[i]))
                DestroyObjectChecked(object);
    }
    template<class T>
    T* Keep(T* object)
    {
        // The ID is stored and not the pointer, as a pointer could not tell whether the object is
        // still alive at TearDown.
        m_IDs.push_back(object->GetInstanceID());
        return object;
    }
    AnimationClip* Clip(const char* name)
    {
        AnimationClip* clip = Keep(Produce<AnimationClip>());
        clip->SetName(name);
        return clip;
    }
    // Three clips, the test constant, two names and one behaviour range.
    AnimatorController* Controller(const char* name = "Craft")
    {
        AnimatorController* controller = Keep(Produce<AnimatorController>());
        controller->SetName(name);
        // The builder works in the controller's own blob allocator, so the constant lives in the
        // blob that the controller lets go of when it is read again or destroyed.
        TestController builder(&controller->GetBlobAllocator());
        builder.Build(controller->CreateControllerConstant());
        controller->m_ControllerSize = 4096;
        // The order matters: the constant's blend trees refer to clips by their index in this
        // list, and the playable test expects Idle at 0.
        for (const char* clip : {"Idle", "Thrust", "Boost"})
            controller->m_AnimationClips.push_back(PPtr<AnimationClip>(Clip(clip)));
        controller->m_TOS[TestNameHash("Idle")] = "Idle";
        controller->m_TOS[TestNameHash("Thrust")] = "Thrust";
        // The range covers the single index pushed below. The list of behaviours itself stays
        // empty, so for the playable nothing listens until a test adds an entry to it.
        controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.insert_or_assign(StateKey{TestNameHash("Idle"), 0},
                                                                                                          StateRange{0, 1});
        controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(0);
        return controller;
    }
    GameObject* User(const char* name, RuntimeAnimatorController& controller)
    {
        GameObject* object = Keep(CreateGameObject(name, "Transform", nullptr));
        // The recorder is registered as a user directly, which stands for the link an Animator
        // makes to its controller.
        controller.AddUser(*AddComponent(*object, "ControllerChangeRecorder", nullptr));
        return object;
    }

    std::vector<InstanceID> m_IDs;
};
} // namespace

TEST_F(AnimatorControllerTest, StoredFormRoundTripsThroughEveryReader)
{
    AnimatorController* source = Controller();
    const Bytes bytes = WriteObjectBytes(*source);
    // The switch and three bytes of padding end the stream.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(Bytes({1, 0, 0, 0}), Bytes(bytes.end() - 4, bytes.end()));
    // The type tree describes the stored layout for the readers that go by field names and not by
    // the fixed order.
    const TypeTree tree = ObjectTypeTree(*source, sizeof(AnimatorController));
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        AnimatorController* read = Keep(Produce<AnimatorController>());
        ReadStoredForm(reader, bytes, tree, *read);
        read->AwakeAfterLoad(0);
        // Writing the object again and comparing all bytes catches a field that a reader dropped
        // or changed, including those without a check of their own below.
        EXPECT_EQ(bytes, WriteObjectBytes(*read)) << int(reader);
        ASSERT_NE(nullptr, read->GetControllerConstant(1)) << int(reader);
        EXPECT_EQ(1u, read->GetControllerConstant(1)->GetLayerCount());
        EXPECT_EQ("Thrust", read->StringFromID(TestNameHash("Thrust")));
        EXPECT_EQ("", read->StringFromID(12345));
        ASSERT_EQ(3u, read->GetAnimationClips().size());
        EXPECT_EQ(source->m_AnimationClips[2], read->GetAnimationClips()[2]);
        ASSERT_EQ(1u, read->GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges.size());
        EXPECT_EQ(0, read->GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges[0].first.m_LayerIndex);
        EXPECT_TRUE(read->GetMultiThreadedStateMachine());
    }
}

TEST_F(AnimatorControllerTest, ARepeatedNameHashKeepsTheFirstTextAndNoRootWritesAnEmptyConstant)
{
    AnimatorController* source = Keep(Produce<AnimatorController>());
    source->m_TOS[5] = "Idle";
    source->m_TOS[6] = "Run";
    Bytes bytes = WriteObjectBytes(*source);
    // name (4) + size (4) + empty constant (36), then the table.
    ASSERT_EQ(Bytes(40, 0), Bytes(bytes.begin() + 4, bytes.begin() + 44));
    ASSERT_EQ(2u, ReadU32(bytes, 44));
    ASSERT_EQ(6u, ReadU32(bytes, 60));
    // Changes the low byte of the second entry's key from 6 to 5, so the stored table holds the
    // key 5 twice. The first entry takes 12 bytes after the count: the key at 48, the length at 52
    // and the four letters of "Idle" at 56, which puts the second key at 60.
    bytes[60] = 5;
    AnimatorController* read = Keep(Produce<AnimatorController>());
    ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
    ASSERT_EQ(1u, read->m_TOS.size());
    EXPECT_EQ("Idle", read->StringFromID(5));
    EXPECT_EQ("", read->StringFromID(6));
}

TEST_F(AnimatorControllerTest, ConvertedDataWithoutTheSwitchKeepsItOn)
{
    AnimatorController* source = Controller();
    source->m_MultiThreadedStateMachine = false;
    const Bytes bytes = WriteObjectBytes(*source);
    TypeTree tree = ObjectTypeTree(*source, sizeof(AnimatorController));
    // With the field renamed in the tree, the converter finds nothing under the switch's own name.
    // The stored value is false, so a result of true can only be the default of the new object.
    RenameStoredField(tree, "m_MultiThreadedStateMachine", "m_Unknown");
    AnimatorController* read = Keep(Produce<AnimatorController>());
    ConvertObjectBytes(bytes, tree, *read);
    EXPECT_TRUE(read->GetMultiThreadedStateMachine());
    EXPECT_EQ(3u, read->m_AnimationClips.size());
}

TEST_F(AnimatorControllerTest, ADamagedConstantIsReportedOnceAndPlaysNothing)
{
    AnimatorController* source = Controller("Broken");
    // The good bytes have to be written before the next line damages the constant in place; they
    // serve for the first load and for the recovery at the end.
    const Bytes good = WriteObjectBytes(*source);
    // The test constant has a single state machine, so index 7 points past the array and the
    // constant fails its check when it is read.
    const_cast<vantim::ControllerConstant*>(source->GetControllerConstant(1))->m_LayerArray[0]->m_StateMachineIndex = 7;
    const Bytes bytes = WriteObjectBytes(*source);
    AnimatorController* read = Keep(Produce<AnimatorController>());
    ReadObjectBytes<BinaryReadTransfer>(good, *read);
    read->AwakeAfterLoad(0);
    ASSERT_NE(nullptr, read->GetControllerConstant(1));
    User("Bound", *read);
    // Cleared after the good load and after the user was added, so the three entries expected
    // below come from the three damaged reads.
    ControllerChangeRecorder::s_Heard.clear();
    LogCapture log;
    // Each damaged read lets go of its blob: the users were told first, and
    // nothing is left to bind.
    for (int i = 0; i < 3; ++i)
    {
        ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
        read->AwakeAfterLoad(0);
        EXPECT_TRUE(read->GetBlobAllocator().IsEmpty()) << "read " << i;
        EXPECT_EQ(nullptr, read->GetAnimationSetBindings()) << "read " << i;
    }
    // Three damaged reads leave one line in the log, while the users are told on all three;
    // reporting and telling the users are separate.
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_TRUE(log.Contains("The Animator Controller (Broken) you have used is not valid. Animations will not play"));
    EXPECT_EQ(std::vector<std::string>(3, "Bound"), ControllerChangeRecorder::s_Heard);
    EXPECT_EQ(nullptr, read->GetControllerConstant(1));
    EXPECT_FALSE(read->IsValid());
    // Reading good data into the same object makes it valid again, so a failed check is not
    // remembered for good.
    ReadObjectBytes<BinaryReadTransfer>(good, *read);
    read->AwakeAfterLoad(0);
    EXPECT_TRUE(read->IsValid());
    EXPECT_NE(nullptr, read->GetControllerConstant(1));
}

TEST_F(AnimatorControllerTest, ClipChangesReachTheAnimatorsThroughTheController)
{
    AnimatorController* controller = Controller();
    controller->AwakeAfterLoad(0);
    const AnimationSetBindings* set = controller->GetAnimationSetBindings();
    ASSERT_NE(nullptr, set);
    // Waking again must neither build a second set nor add a second link to the clips: a doubled
    // link would tell the users twice for one change.
    controller->AwakeAfterLoad(0);
    EXPECT_EQ(set, controller->GetAnimationSetBindings()) << "one set, however often it wakes";
    AnimationClip* idle = controller->m_AnimationClips[0];
    EXPECT_EQ(1u, idle->GetUserCount()) << "linked once, however often it wakes";
    User("First", *controller);
    User("Second", *controller);

    idle->SetName("Idle");
    EXPECT_TRUE(ControllerChangeRecorder::s_Heard.empty()) << "the same name is no change";
    idle->SetName("Hover");
    // The users are told from the last added to the first, so Second comes before First in this
    // and the later checks.
    EXPECT_EQ(std::vector<std::string>({"Second", "First"}), ControllerChangeRecorder::s_Heard);

    ControllerChangeRecorder::s_Heard.clear();
    DestroyObjectChecked(controller->m_AnimationClips[1].operator AnimationClip*());
    EXPECT_EQ(std::vector<std::string>({"Second", "First"}), ControllerChangeRecorder::s_Heard);

    // The controller going away tells its users too.
    ControllerChangeRecorder::s_Heard.clear();
    // Going away also unlinks the controller from its clips, which is why idle has no users left
    // below. TearDown then finds nothing under the controller's ID and skips it.
    DestroyObjectChecked(controller);
    EXPECT_EQ(std::vector<std::string>({"Second", "First"}), ControllerChangeRecorder::s_Heard);
    EXPECT_EQ(0u, idle->GetUserCount());
}

namespace
{
// A controller playable over a controller of the fixture, with a Director
// for its ports.
struct ControllerPlayableScope
{
    ControllerPlayableScope()
    {
        // A manager is made only where none exists, and the flag makes the destructor remove just
        // that one; a manager set up by others is left alone.
        if (GetDirectorManagerPtr() == nullptr)
        {
            CreateDirectorManager();
            ownsManager = true;
        }
        playable = NORVA_NEW(AnimatorControllerPlayable, kMemDirector)();
    }
    ~ControllerPlayableScope()
    {
        // The playable goes before the manager, since it was made while that manager was up.
        NORVA_DELETE(playable, kMemDirector);
        if (ownsManager)
            DestroyDirectorManager();
    }
    AnimatorControllerPlayable* playable = nullptr;
    bool ownsManager = false;
};
} // namespace

TEST_F(AnimatorControllerTest, ControllerPlayableStepsItsMachineAndResetsAConsumedTrigger)
{
    AnimatorController* controller = Controller();
    // The parameter's type has to change before SetController, because the playable sets up its
    // state from the constant. As a trigger it is put back to 0 by the transition that uses it,
    // which the check of the flag shows.
    const_cast<vantim::ControllerConstant*>(controller->GetControllerConstant(1))->m_Values->m_ValueArray[0].m_Type = vantim::kTriggerType;
    ControllerPlayableScope scope;
    AnimatorControllerPlayable& playable = *scope.playable;
    playable.SetController(controller);
    ASSERT_TRUE(playable.IsValid());
    EXPECT_EQ(1u, playable.GetLayerCount());
    // The layer mixer, one state-machine mixer, its two state mixers and pose.
    Playable* layers = playable.GetInput(0);
    ASSERT_NE(nullptr, layers);
    ASSERT_EQ(1, layers->GetInputCount());
    Playable* machine = layers->GetInput(0);
    ASSERT_EQ(3, machine->GetInputCount());
    // The thrust tree has four nodes: four clip slots and the pose.
    EXPECT_EQ(5, machine->GetInput(0)->GetInputCount());

    uint8_t flag = 0;
    EXPECT_EQ(uint32_t(kParameterOk), playable.SetTrigger(TestNameHash("Thrust")));
    playable.StepStateMachines(0.1f);
    // Layer 0 plays at full weight whatever its stored weight (0.5).
    EXPECT_FLOAT_EQ(1.0f, layers->GetInputWeight(0));
    EXPECT_TRUE(playable.IsInTransition(0));
    EXPECT_EQ(uint32_t(kParameterOk), playable.GetBool(TestNameHash("Thrust"), flag));
    EXPECT_EQ(0, flag);
    AnimatorStateInfo next;
    // The second argument picks the state: 1 is the one being entered and 0 the one being left.
    // During the transition both can be asked for.
    ASSERT_TRUE(playable.GetStateInfo(0, 1, next));
    EXPECT_EQ(int32_t(TestNameHash("Thrust")), next.nameHash);
    AnimatorStateInfo current;
    ASSERT_TRUE(playable.GetStateInfo(0, 0, current));
    EXPECT_EQ(int32_t(TestNameHash("Idle")), current.nameHash);
    // The Idle clip is the controller's first.
    auto* idleClip = dynamic_cast<AnimationClipPlayable*>(machine->GetInput(0)->GetInput(0));
    ASSERT_NE(nullptr, idleClip);
    EXPECT_EQ(controller->m_AnimationClips[0].GetInstanceID(), idleClip->GetClip()->GetInstanceID());
}

TEST_F(AnimatorControllerTest, ControllerPlayableParameterCodesAndLayerChecks)
{
    AnimatorController* controller = Controller();
    ControllerPlayableScope scope;
    AnimatorControllerPlayable& playable = *scope.playable;
    playable.SetController(controller);
    // Starts at 1 so that the 0 checked below proves that a failed read still writes its output.
    float value = 1.0f;
    EXPECT_EQ(uint32_t(kParameterDoesNotExist), playable.SetFloat(TestNameHash("Missing"), 1.0f));
    EXPECT_EQ(uint32_t(kParameterDoesNotExist), playable.GetFloat(TestNameHash("Missing"), value));
    EXPECT_EQ(0.0f, value);
    EXPECT_EQ(uint32_t(kParameterTypeMismatch), playable.SetFloat(TestNameHash("Thrust"), 1.0f));
    EXPECT_EQ(uint32_t(kParameterTypeMismatch), playable.SetInteger(TestNameHash("Thrust"), 1));
    EXPECT_EQ(uint32_t(kParameterOk), playable.SetBool(TestNameHash("Thrust"), 0));

    AnimatorStateInfo info;
    // No step has run, so there is no transition and no next state to describe.
    EXPECT_FALSE(playable.GetStateInfo(0, 1, info));
    LogCapture log;
    // The controller has one layer, so 3 is too high and -1 too low; either one logs a line that
    // names the index.
    EXPECT_FALSE(playable.ValidateLayerIndex(3));
    EXPECT_FALSE(playable.ValidateLayerIndex(-1));
    EXPECT_TRUE(log.Contains("Invalid Layer Index '3'"));
    EXPECT_TRUE(log.Contains("Invalid Layer Index '-1'"));
    EXPECT_TRUE(playable.ValidateLayerIndex(0));
}

TEST_F(AnimatorControllerTest, ControllerPlayableWithoutAConstantAnswersNotValid)
{
    AnimatorController* controller = Keep(Produce<AnimatorController>());
    controller->SetName("Empty");
    ControllerPlayableScope scope;
    AnimatorControllerPlayable& playable = *scope.playable;
    LogCapture log;
    playable.SetController(controller);
    EXPECT_TRUE(log.Contains("The Animator Controller (Empty) you have used is not valid. Animations will not play"));
    EXPECT_FALSE(playable.IsValid());
    EXPECT_EQ(0, playable.GetInputCount());
    float f = 0.0f;
    int32_t i = 0;
    uint8_t b = 0;
    const uint32_t id = TestNameHash("Thrust");
    // All eight accessors are called once while the list is built, before the loop body runs.
    // Without a constant they have to answer with the same code, whatever the parameter is.
    for (uint32_t code : {playable.GetFloat(id, f), playable.SetFloat(id, 1.0f), playable.GetInteger(id, i), playable.SetInteger(id, 1),
                          playable.GetBool(id, b), playable.SetBool(id, 1), playable.SetTrigger(id), playable.ResetTrigger(id)})
        EXPECT_EQ(uint32_t(kParameterControllerNotValid), code);
    EXPECT_FALSE(playable.ValidateLayerIndex(0));
    EXPECT_EQ(0u, playable.GetLayerCount());
    playable.StepStateMachines(0.1f);
}

TEST_F(AnimatorControllerTest, ControllerPlayableStepsOnlyWhilePlayingAndCountsItsFirstEvaluation)
{
    AnimatorController* controller = Controller();
    ControllerPlayableScope scope;
    AnimatorControllerPlayable& playable = *scope.playable;
    playable.SetController(controller);
    FrameData frame{};
    frame.time = 0.1;
    playable.SetPlayState(kPlayStatePaused);
    playable.PrepareFrame(frame, nullptr);
    EXPECT_FALSE(playable.IsInTransition(0));

    playable.SetPlayState(kPlayStatePlaying);
    // Thrust is true by default in the test constant, so the transition starts even in a step of
    // zero length. The evaluation count stays at 0 until a frame with time in it.
    frame.time = 0.0;
    playable.PrepareFrame(frame, nullptr);
    // A first frame without time passing is not the first evaluation yet.
    EXPECT_EQ(0u, playable.GetControllerMemory()->m_FirstEval);
    EXPECT_TRUE(playable.IsInTransition(0));
    frame.time = 0.1;
    playable.PrepareFrame(frame, nullptr);
    EXPECT_EQ(1u, playable.GetControllerMemory()->m_FirstEval);
    playable.AdvanceFirstEvaluation();
    EXPECT_EQ(2u, playable.GetControllerMemory()->m_FirstEval);

    // The same controller again keeps the state; none releases it.
    EXPECT_EQ(uint32_t(kParameterOk), playable.SetBool(TestNameHash("Thrust"), 0));
    playable.SetController(controller);
    // Starts at 1 so that the 0 read back shows the value set before SetController has survived; a
    // reset would give the constant's default, which is 1.
    uint8_t flag = 1;
    playable.GetBool(TestNameHash("Thrust"), flag);
    EXPECT_EQ(0, flag);
    playable.SetController(nullptr);
    EXPECT_FALSE(playable.IsValid());
    EXPECT_EQ(nullptr, playable.GetInput(0));
}

TEST_F(AnimatorControllerTest, ControllerPlayableLetsGoOfADestroyedController)
{
    AnimatorController* controller = Controller();
    ControllerPlayableScope scope;
    AnimatorControllerPlayable& playable = *scope.playable;
    playable.SetController(controller);
    playable.SetPlayState(kPlayStatePlaying);
    LogCapture log;
    DestroyObjectChecked(controller);
    EXPECT_FALSE(playable.IsValid());
    uint8_t flag = 1;
    EXPECT_EQ(uint32_t(kParameterControllerNotValid), playable.GetBool(TestNameHash("Thrust"), flag));
    FrameData frame{};
    frame.time = 0.1;
    // The playable outlives its controller. By the end of its next frame it has dropped both the
    // state memory and the sub-graph, without a line in the log.
    playable.PrepareFrame(frame, nullptr);
    EXPECT_EQ(nullptr, playable.GetControllerMemory());
    EXPECT_EQ(nullptr, playable.GetInput(0));
    EXPECT_TRUE(log.Messages().empty());
}

// A controller whose constant is rebuilt is picked up when the bindings of
// the playable's tree are released, as at the next frame: the state starts
// again from the new constant's defaults.
TEST_F(AnimatorControllerTest, ControllerPlayablePicksUpARebuiltConstantWhenItsBindingsAreReleased)
{
    AnimatorController* controller = Controller();
    ControllerPlayableScope scope;
    AnimatorControllerPlayable& playable = *scope.playable;
    playable.SetController(controller);
    // Set away from the default of 1, so that reading 1 after the release proves the state was
    // started again.
    ASSERT_EQ(uint32_t(kParameterOk), playable.SetBool(TestNameHash("Thrust"), 0));
    // The new constant beside the old one, as a rebuild leaves them.
    TestController rebuilt(&controller->GetBlobAllocator());
    rebuilt.Build();
    // This changes the constant on the controller; the playable takes it up in the release that
    // follows.
    controller->SetControllerConstant(rebuilt.constant);
    playable.ReleaseBindingsTree();
    EXPECT_EQ(rebuilt.constant, playable.GetConstant());
    uint8_t flag = 0;
    EXPECT_EQ(uint32_t(kParameterOk), playable.GetBool(TestNameHash("Thrust"), flag));
    EXPECT_EQ(1, flag) << "the new constant's default";
    ASSERT_NE(nullptr, playable.GetInput(0)) << "and its sub-graph";
}

TEST_F(AnimatorControllerTest, ControllerPlayableQueuesTheSelectorsAStepCrossesForItsBehaviours)
{
    AnimatorController* controller = Controller();
    TestController builder(&controller->GetBlobAllocator());
    // Takes the controller's existing constant and does not build a new one, so the selectors are
    // added to the very data the playable will read.
    builder.constant = const_cast<vantim::ControllerConstant*>(controller->GetControllerConstant(1));
    builder.RouteThroughSelectors();
    ControllerPlayableScope scope;
    AnimatorControllerPlayable& playable = *scope.playable;

    // Nothing listens: nothing is queued.
    playable.SetController(controller);
    playable.SetBool(TestNameHash("Thrust"), 1);
    playable.StepStateMachines(0.1f);
    ASSERT_TRUE(playable.IsInTransition(0));
    ASSERT_NE(nullptr, playable.GetCrossedSelectors(0));
    EXPECT_TRUE(playable.GetCrossedSelectors(0)->empty());

    // An empty reference is enough: the playable queues crossings as soon as the controller's
    // behaviour list has an entry.
    controller->m_StateMachineBehaviours.push_back(PPtr<ManagedBehaviour>());
    // Setting the same controller again would keep the old state, so it goes through null first to
    // have everything set up anew with the behaviour list now filled.
    playable.SetController(nullptr);
    playable.SetController(controller);
    playable.SetBool(TestNameHash("Thrust"), 1);
    playable.StepStateMachines(0.1f);
    ASSERT_TRUE(playable.IsInTransition(0));
    const dynamic_array<StateMachineMessage>* crossed = playable.GetCrossedSelectors(0);
    ASSERT_NE(nullptr, crossed);
    ASSERT_EQ(2u, crossed->size());
    // The two selectors have the path hashes 7 and 9. The queue keeps the order of crossing: the
    // entry into the machine first, then the exit.
    EXPECT_EQ(7u, (*crossed)[0].pathHash);
    EXPECT_EQ(0, (*crossed)[0].layerIndex);
    EXPECT_EQ(uint32_t(kOnStateMachineEnter), (*crossed)[0].messageID);
    EXPECT_EQ(9u, (*crossed)[1].pathHash);
    EXPECT_EQ(uint32_t(kOnStateMachineExit), (*crossed)[1].messageID);
    // Delivered once: the pass clears them with the state messages.
    playable.ClearStateMachineMessages();
    EXPECT_TRUE(playable.GetCrossedSelectors(0)->empty());
    // The controller has no layer 1, so the answer is null and not an empty list.
    EXPECT_EQ(nullptr, playable.GetCrossedSelectors(1));
}
