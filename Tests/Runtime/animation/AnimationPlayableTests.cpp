// The animation playables over clips the content builder authors: the clip
// playable's time, the mixer's weighted blend and in-place path, and a run
// of the player loop in which the Director advances and walks a graph of
// clip and mixer playables that a player evaluates after phase 2.
#include <cmath>
#include "Runtime/animation/playables/StateMachineGraph.h"
#include "Runtime/animation/vantim/RuntimeMemory.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Playables.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationScriptingClasses.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/director/DirectorPlayer.h"
#include "Runtime/animation/playables/AnimationPlayable.h"
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"
#include "Runtime/animation/vantim/MuscleClipAttributes.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/animation/vantim/VantimMath.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/animation/AvatarTestSupport.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"
#include "Tests/common/LogCapture.h"
#include "Tools/content/ContentAnimationClip.h"

namespace
{
// Gets one entry for each graph evaluated in EvaluatePass, or -999 where x was left unwritten. It
// is global because that callback is static, and SetUp empties it for the next test.
std::vector<float> s_EvaluatedX;
} // namespace

// Evaluates its graph after phase 2 and records the first position's x.
class EvaluatingPlayer : public DirectorPlayer
{
    NORVA_DECLARE_OBJECT(EvaluatingPlayer, DirectorPlayer)
public:
    EvaluatingPlayer(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    // Asks for EvaluatePass after phase 2, by which time the Director has advanced the clips'
    // times for the frame.
    void CollectPostPhaseCallbacks(dynamic_array<PostPhaseRequest>& requests) override { requests.push_back(PostPhaseRequest{&EvaluatePass, 2}); }
    // Receives the entries in one batch instead of one call per player, so it takes the player and
    // its root from each entry. Both casts are unchecked: a root has to be an AnimationPlayable,
    // and constant and buffers have to be set before the player runs.
    static void EvaluatePass(dynamic_array<PhaseEntry>* entries)
    {
        for (PhaseEntry& entry : *entries)
        {
            auto* player = static_cast<EvaluatingPlayer*>(entry.player);
            AnimationEvaluationOutput output;
            // Copies the struct of pointers, not the arrays behind them, so what Evaluate writes
            // can be read through player->buffers below.
            output.buffers = *player->buffers;
            static_cast<AnimationPlayable*>(entry.root)->Evaluate(*player->constant, AnimationEvaluationInput(), output);
            s_EvaluatedX.push_back(player->buffers->written->m_PositionValues[0] ? player->buffers->values->m_PositionValues[0].x : -999.0f);
        }
    }

    // Both pointers are borrowed from the test, which must keep their targets alive for as long as
    // the player runs.
    const AnimationEvaluationConstant* constant = nullptr;
    EvaluationBuffers* buffers = nullptr;
};

NORVA_IMPLEMENT_OBJECT(EvaluatingPlayer)
NORVA_IMPLEMENT_OBJECT_FACTORY(EvaluatingPlayer)

namespace
{
void RegisterPlayableTestClasses()
{
    // Object::Produce makes the player from its type, so the type has to be registered before a
    // test asks for one.
    TypeRegistry::RegisterType(MakeTypeDescriptor<EvaluatingPlayer>(2111, "EvaluatingPlayer", ""));
}
NativeClassRegistrar s_PlayableTestClassRegistrar(&RegisterPlayableTestClasses);

// Sets up what the tests share: clips A and B on the same Body position, the bindings built from
// them, an evaluation constant whose default x is 10, and one set of buffers. Playables made
// through Make belong to the fixture; a test builds a tree from them and reads the resulting x
// with EvaluateX.
class AnimationPlayables : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // The test runs on a Director manager of its own. Whether there was one before is
        // remembered, so that TearDown puts one back only in that case.
        m_HadManager = GetDirectorManagerPtr() != nullptr;
        DestroyDirectorManager();
        CreateDirectorManager();
        s_EvaluatedX.clear();
        // Body x runs 0 -> 1 in A and 0 -> -2 in B over one second.
        m_Clips[0] = MakeClip(1.0f);
        m_Clips[1] = MakeClip(-2.0f);
        m_Set = BuildAnimationSetBindings(m_Clips, 2, 1, nullptr, m_Heap);
        ASSERT_NE(nullptr, m_Set);
        const ControllerClipSet& set = *m_Set->clipBindingSet;
        m_Defaults = vantim::CreateValueArray(*set.values, m_Heap);
        // Both clips animate the same position of Body, so the set holds a single position value
        // and index 0 is the x that the tests read.
        ASSERT_EQ(1u, m_Defaults->m_PositionValues.size());
        // Lies well outside what the clips produce (0 to 1 and 0 to -2), so a share of the default
        // shows in a result: a missing weight of 0.4 adds 4.
        m_Defaults->m_PositionValues[0].x = 10.0f;
        // The constant only points into the binding set and the defaults; both have to live until
        // the last evaluation.
        m_Constant.valueConstant = set.values;
        m_Constant.defaultValues = m_Defaults;
        m_Constant.clipEntries = set.clips;
        m_Constant.clipCount = set.clipCount;
        m_Buffers = CreateEvaluationBuffers(*set.values, false, m_Heap);
    }
    void TearDown() override
    {
        // Players go before the playables they play. Phase 2 is then processed once more while the
        // playables still exist, and only after that are they deleted.
        for (EvaluatingPlayer* player : m_Players)
            DestroyObjectChecked(player);
        GetDirectorManager().ProcessPhase(2);
        for (Playable* playable : m_Playables)
        {
            // The script instance is let go while the playable is still there to do it.
            playable->ReleaseScriptInstance();
            NORVA_DELETE(playable, kMemDirector);
        }
        // Undone in the reverse of the order of creation: the buffers and the defaults were laid
        // out from the value layout in m_Set, and m_Set was built from the clips.
        DestroyEvaluationBuffers(m_Buffers, m_Heap);
        vantim::DestroyValueArray(m_Defaults, m_Heap);
        DestroyAnimationSetBindings(m_Set, m_Heap);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectChecked(clip);
        DestroyDirectorManager();
        if (m_HadManager)
            CreateDirectorManager();
        PlayerTest::TearDown();
    }
    // Makes a clip whose Body x is endX times the time in seconds, so at 0.5 s clip A gives 0.5
    // and clip B gives -1. The curve is added first and then authored into the form that the
    // bindings and playables use.
    AnimationClip* MakeClip(float endX)
    {
        auto* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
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
    // The fixture deletes what is made here. A playable that a test frees itself, for instance
    // through DestroyTree, must not come from Make, or it would be deleted twice.
    template<class T, class... Arguments>
    T* Make(Arguments... arguments)
    {
        T* playable = NORVA_NEW(T, kMemDirector)(arguments...);
        m_Playables.push_back(playable);
        return playable;
    }
    // Takes the index of the clip, 0 for A and 1 for B, and the local time to start from in
    // seconds.
    AnimationClipPlayable* ClipPlayable(int clip, float time)
    {
        AnimationClipPlayable* playable = Make<AnimationClipPlayable>();
        playable->SetClip(m_Clips[clip]);
        playable->SetTime(time);
        return playable;
    }
    // Puts the constant on the whole tree before evaluating, so a test may reconnect inputs or
    // change weights between calls. The result -999 stands for a position not marked as written;
    // no blend in these tests comes near that value.
    float EvaluateX(AnimationPlayable& root)
    {
        SetEvaluationConstantOnTree(&root, m_Constant);
        AnimationEvaluationOutput output;
        output.buffers = *m_Buffers;
        root.Evaluate(m_Constant, AnimationEvaluationInput(), output);
        return m_Buffers->written->m_PositionValues[0] ? m_Buffers->values->m_PositionValues[0].x : -999.0f;
    }

    // Bindings, defaults and buffers are allocated from here and have to be returned to the same
    // heap.
    vantim::memory::VantimAllocator m_Heap{kMemAnimation};
    AnimationClip* m_Clips[2] = {};
    AnimationSetBindings* m_Set = nullptr;
    vantim::ValueArray* m_Defaults = nullptr;
    AnimationEvaluationConstant m_Constant;
    EvaluationBuffers* m_Buffers = nullptr;
    std::vector<Playable*> m_Playables;
    std::vector<EvaluatingPlayer*> m_Players;
    bool m_HadManager = false;
};
} // namespace

TEST_F(AnimationPlayables, MixerBlendsByWeightAndFillsTheRestFromTheDefaults)
{
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    // With -1 as the last argument the mixer takes the input on its next port, so the clips land
    // on ports 0 and 1 in the order they are connected.
    ASSERT_TRUE(Playable::Connect(ClipPlayable(0, 0.5f), 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(ClipPlayable(1, 0.5f), 0, mixer, -1));
    mixer->SetInputWeight(0, 0.3f);
    mixer->SetInputWeight(1, 0.3f);
    // 0.3 x 0.5 + 0.3 x -1 + 0.4 x 10.
    EXPECT_NEAR(0.15f - 0.3f + 4.0f, EvaluateX(*mixer), 1e-4f);
    // One input just below 1 still blends with the default.
    mixer->SetInputWeight(1, 0.0f);
    mixer->SetInputWeight(0, 0.999f);
    // Gives 0.4995 + 0.01 = 0.5095. Taking the input as if its weight were 1 would give 0.5, which
    // is far outside the tolerance.
    EXPECT_NEAR(0.999f * 0.5f + 0.001f * 10.0f, EvaluateX(*mixer), 1e-4f);
    // At exactly 1 the input evaluates in place.
    mixer->SetInputWeight(0, 1.0f);
    EXPECT_NEAR(0.5f, EvaluateX(*mixer), 1e-5f);
    // No active input writes nothing.
    mixer->SetInputWeight(0, 0.0f);
    // The buffers still hold the 0.5 of the call before, so this also shows that an evaluation
    // does not leave an old written mark standing.
    EXPECT_EQ(-999.0f, EvaluateX(*mixer));
}

namespace
{
// Writes every float value of the buffers it is handed.
class FloatFillPlayable : public AnimationPlayable
{
public:
    // Every float gets this one value, so a mixer's result can be worked out without a clip.
    explicit FloatFillPlayable(float fill) : value(fill) {}
    // Takes the size from the buffers and not from a layout of its own, so one instance serves
    // layouts of different sizes. A value counts only together with its written mark, so both are
    // set.
    void Evaluate(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput& output) override
    {
        for (uint32_t i = 0; i < output.buffers.values->m_FloatValues.size(); ++i)
        {
            output.buffers.values->m_FloatValues[i] = value;
            output.buffers.written->m_FloatValues[i] = true;
        }
    }
    float value;
};
} // namespace

TEST_F(AnimationPlayables, MixerBlendsEveryValueOfEachLayoutItIsEvaluatedWith)
{
    // The mixer keeps its blend buffers between evaluations: a layout of
    // another size, with or without a new binding, gets buffers of its own.
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    ASSERT_TRUE(Playable::Connect(Make<FloatFillPlayable>(1.0f), 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(Make<FloatFillPlayable>(3.0f), 0, mixer, -1));
    mixer->SetInputWeight(0, 0.5f);
    // The weights add up to 0.75, which leaves 0.25 for the default: 0.5 + 0.75 + 2 = 3.25 for
    // each value.
    mixer->SetInputWeight(1, 0.25f);
    // The sizes grow, shrink and grow again, so blend buffers kept from the round before never fit
    // the next layout.
    for (uint32_t count : {2u, 64u, 1u, 64u})
    {
        vantim::ValueArrayConstant* layout = vantim::CreateValueArrayConstant(vantim::kFloatType, count, m_Heap);
        vantim::ValueArray* defaults = vantim::CreateValueArray(*layout, m_Heap);
        for (float& value : defaults->m_FloatValues)
            value = 8.0f;
        EvaluationBuffers* buffers = CreateEvaluationBuffers(*layout, false, m_Heap);
        AnimationEvaluationConstant constant;
        constant.valueConstant = layout;
        constant.defaultValues = defaults;
        // Only the round with one value puts its constant on the tree. In the others the mixer
        // meets the new layout in Evaluate alone.
        if (count == 1u)
            SetEvaluationConstantOnTree(mixer, constant);
        AnimationEvaluationOutput output;
        output.buffers = *buffers;
        // Called directly and not through EvaluateX, which would use the fixture's own constant
        // and buffers.
        mixer->Evaluate(constant, AnimationEvaluationInput(), output);
        for (uint32_t i = 0; i < count; ++i)
        {
            ASSERT_TRUE(buffers->written->m_FloatValues[i]) << count << " values, value " << i;
            EXPECT_FLOAT_EQ(0.5f * 1.0f + 0.25f * 3.0f + 0.25f * 8.0f, buffers->values->m_FloatValues[i]) << count << " values, value " << i;
        }
        // The layout goes last, as the buffers and the defaults were created from it.
        DestroyEvaluationBuffers(buffers, m_Heap);
        vantim::DestroyValueArray(defaults, m_Heap);
        vantim::DestroyValueArrayConstant(layout, m_Heap);
    }
}

TEST_F(AnimationPlayables, ClipPlayableWithoutAClipLeavesValuesUnwritten)
{
    AnimationClipPlayable* empty = Make<AnimationClipPlayable>();
    // By default a clip playable with nothing to play leaves the value unwritten. With
    // leaveUnwritten at 0 it writes 0, and not the default of 10.
    EXPECT_EQ(-999.0f, EvaluateX(*empty));
    empty->leaveUnwritten = 0;
    EXPECT_EQ(0.0f, EvaluateX(*empty));
    EXPECT_EQ(kLockInputs, empty->GetCapabilityLocks());
    LogCapture log;
    empty->SetDuration(4.0);
    // The attempt is refused with a message; the duration comes from the clip, which is 1 s for
    // the clips made here.
    EXPECT_TRUE(log.Contains("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip"));
    AnimationClipPlayable* timed = ClipPlayable(0, 0.25f);
    EXPECT_DOUBLE_EQ(1.0, timed->GetDuration());
    EXPECT_NEAR(0.25f, EvaluateX(*timed), 1e-5f);

    // Reached twice in one frame it advances once; the first moving frame
    // flags the event window's start, the next one runs on.
    FrameData frame = {1, 0.5, 0.4, 1.0f, 0, nullptr};
    // The frame runs from 0.4 to 0.5, so the clip moves from 0.25 to 0.35. The second call carries
    // the same frame ID and adds nothing; counted twice, the time would be 0.45.
    timed->PrepareFrame(frame, nullptr);
    timed->PrepareFrame(frame, nullptr);
    EXPECT_NEAR(0.35f, timed->GetTime(), 1e-6);
    EXPECT_EQ(1u, timed->GetStartState());
    EXPECT_EQ(1u, timed->GetEvaluationFlags());
    // A new ID is needed for the clip to move again, this time from 0.35 to 0.45.
    frame = {2, 0.6, 0.5, 1.0f, 0, nullptr};
    timed->PrepareFrame(frame, nullptr);
    EXPECT_EQ(2u, timed->GetStartState());
    EXPECT_EQ(128u, timed->GetEvaluationFlags());
    // Paused, the clip stays at 0.45 although the next frame is new and 0.1 s long.
    timed->SetPlayState(kPlayStatePaused);
    frame = {3, 0.7, 0.6, 1.0f, 0, nullptr};
    timed->PrepareFrame(frame, nullptr);
    EXPECT_NEAR(0.45f, timed->GetTime(), 1e-6);
}

// CastTo hands back a managed object of the class asked for, holding the playable's handle, or
// null if the playable is not of that class.
TEST_F(AnimationPlayables, ClipPlayableCastsToItsOwnClassAndAnimationPlayableButNotPlayable)
{
    // Loads the assembly that declares the managed playable classes and keeps it for the length of
    // this test, so the class pointers below are valid only here.
    ScopedManagedManager manager({"NorvaEngine.dll"});
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    ASSERT_NE(nullptr, classes.animationClipPlayable);
    ASSERT_NE(nullptr, classes.animationPlayable);
    AnimationClipPlayable* clip = ClipPlayable(0, 0.0f);
    const PlayableHandle handle = clip->GetHandle();
    for (ScriptingClassPtr klass : {classes.animationClipPlayable, classes.animationPlayable})
    {
        ScriptingObjectPtr cast = clip->CastTo(klass);
        ASSERT_NE(nullptr, cast) << GetManagedClassName(klass);
        EXPECT_EQ(klass, GetManagedObjectClass(cast));
        // Reads the object's fields through the layout of AnimationPlayable for both classes,
        // which works because both begin with the handle.
        const auto* value = static_cast<const NorvaEngine::AnimationPlayable*>(static_cast<trx::Object*>(cast));
        EXPECT_EQ(static_cast<void*>(handle.node), value->handle.m_Handle);
        // The managed field is signed, so the native version is converted before the comparison.
        EXPECT_EQ(int32_t(handle.version), value->handle.m_Version);
    }
    ASSERT_NE(nullptr, GetCoreScriptingClasses().playable);
    // The C++ class derives from Playable, but that is not enough here: the cast to the managed
    // base class gives null, and so does a null class.
    EXPECT_EQ(nullptr, clip->CastTo(GetCoreScriptingClasses().playable));
    EXPECT_EQ(nullptr, clip->CastTo(nullptr));
    // A mixer is an animation playable, never a clip playable.
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    EXPECT_NE(nullptr, mixer->CastTo(classes.animationPlayable));
    EXPECT_EQ(nullptr, mixer->CastTo(classes.animationClipPlayable));
    // The controller playable has its own class and is an animation playable too.
    ASSERT_NE(nullptr, classes.animatorControllerPlayable);
    AnimatorControllerPlayable* controller = Make<AnimatorControllerPlayable>();
    EXPECT_NE(nullptr, controller->CastTo(classes.animatorControllerPlayable));
    EXPECT_NE(nullptr, controller->CastTo(classes.animationPlayable));
    EXPECT_EQ(nullptr, controller->CastTo(classes.animationClipPlayable));
    EXPECT_EQ(nullptr, mixer->CastTo(classes.animatorControllerPlayable));
}

TEST_F(AnimationPlayables, PlayerLoopAdvancesSharedAndPausedClipsAndThePlayerEvaluatesAfterPhaseTwo)
{
    // A mixer of A and B at 0.3 each and, at weight 0, a second mixer that
    // also holds A and a paused clip: walked, never visited.
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    AnimationMixerPlayable* side = Make<AnimationMixerPlayable>();
    AnimationClipPlayable* a = ClipPlayable(0, 0.0f);
    AnimationClipPlayable* b = ClipPlayable(1, 0.0f);
    AnimationClipPlayable* paused = ClipPlayable(1, 0.5f);
    // Placed at 0.5 s and paused, so even a single step forward would show in its time.
    paused->SetPlayState(kPlayStatePaused);
    ASSERT_TRUE(Playable::Connect(a, 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(side, 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(paused, 0, side, -1));
    // The shared input: the port is filled without taking a's one output.
    ASSERT_TRUE(side->SetInput(a, -1));
    mixer->SetInputWeight(0, 0.3f);
    mixer->SetInputWeight(1, 0.3f);
    mixer->SetInputWeight(2, 0.0f);
    // EvaluatePass does not put the constant on the tree as EvaluateX does, so it has to be there
    // before the player starts.
    SetEvaluationConstantOnTree(mixer, m_Constant);

    auto* player = static_cast<EvaluatingPlayer*>(Object::Produce(TypeOf<EvaluatingPlayer>(), 0, kMemBaseObject, kCreateOnMainThread));
    m_Players.push_back(player);
    player->constant = &m_Constant;
    player->buffers = m_Buffers;
    player->Play(mixer->GetHandle(), nullptr);
    // Each round moves the fake clock by 0.02 s and runs the player loop once, which makes 0.2 s
    // in ten rounds.
    for (int frame = 0; frame < 10; ++frame)
    {
        FakeClock::s_Now += 0.02;
        AdvanceFrames(1, 50);
        PlayerLoop();
    }
    // Exactly one evaluation a frame; the loop below indexes all ten entries.
    ASSERT_EQ(10u, s_EvaluatedX.size());
    // Clip a hangs under both mixers and still stands at 0.2 s, not at 0.4 s.
    EXPECT_NEAR(0.2f, a->GetTime(), 1e-5f);
    EXPECT_NEAR(0.2f, b->GetTime(), 1e-5f);
    EXPECT_NEAR(0.5f, paused->GetTime(), 0.0f);
    EXPECT_EQ(2u, a->GetStartState());
    for (int frame = 0; frame < 10; ++frame)
    {
        // The first recorded value belongs to 0.02 s and not to 0, which shows that the time
        // advances before the player evaluates.
        const float t = 0.02f * float(frame + 1);
        // Comes to 4 - 0.3t: 3.994 in the first frame and 3.94 in the last, with the weight left
        // over going to the default of 10.
        EXPECT_NEAR(0.3f * t + 0.3f * (-2.0f * t) + 0.4f * 10.0f, s_EvaluatedX[size_t(frame)], 1e-4f) << "frame " << frame + 1;
    }
}

// The ports are the layers from the bottom up, port 0 being the base. Weights are not set at
// first: a connected layer starts with weight 1.
TEST_F(AnimationPlayables, LayerMixerOverridesWhatALayerWritesUnderItsMask)
{
    AnimationLayerMixerPlayable* layers = Make<AnimationLayerMixerPlayable>();
    ASSERT_TRUE(Playable::Connect(ClipPlayable(0, 0.5f), 0, layers, -1));
    ASSERT_TRUE(Playable::Connect(ClipPlayable(1, 0.5f), 0, layers, -1));
    ASSERT_NE(nullptr, layers->GetLayerSettings(1));
    // The override layer of weight 1 replaces the base layer's value.
    EXPECT_NEAR(-1.0f, EvaluateX(*layers), 1e-5f);
    layers->SetInputWeight(1, 0.5f);
    // Half of the base layer's 0.5 and half of the upper layer's -1, so -0.25; the defaults take
    // no part here.
    EXPECT_NEAR(0.5f * 0.5f + 0.5f * -1.0f, EvaluateX(*layers), 1e-5f);
    // A layer of weight 0 is not evaluated: the base layer's value stands.
    layers->SetInputWeight(1, 0.0f);
    EXPECT_NEAR(0.5f, EvaluateX(*layers), 1e-5f);

    // Masked out, the layer leaves the value to the layers below.
    vantim::ValueArrayMask* none = vantim::CreateValueArrayMask(*m_Constant.valueConstant, m_Heap);
    // Cleared, the mask lets no value through.
    vantim::ClearValueArrayMask(*none);
    layers->SetInputWeight(1, 1.0f);
    layers->GetLayerSettings(1)->valueMask = none;
    EXPECT_NEAR(0.5f, EvaluateX(*layers), 1e-5f);
    // A lone layer keeps its mask too.
    AnimationLayerMixerPlayable* lone = Make<AnimationLayerMixerPlayable>();
    ASSERT_TRUE(Playable::Connect(ClipPlayable(0, 0.5f), 0, lone, -1));
    lone->GetLayerSettings(0)->valueMask = none;
    // Nothing lies below a lone layer, so a masked value is not filled in but stays unwritten.
    EXPECT_EQ(-999.0f, EvaluateX(*lone));
    // The layer settings point to a mask that the test owns, so both trees give up their bindings
    // before the mask is destroyed.
    ReleaseBindingsOnTree(layers);
    ReleaseBindingsOnTree(lone);
    vantim::DestroyValueArrayMask(none, m_Heap);
}

TEST_F(AnimationPlayables, StateMachineBlendsItsStatesThroughTheMotionSetMixer)
{
    TestController controller;
    controller.Build();
    vantim::StateMachineConstant& machine = controller.Machine();
    // Gives the second state a blend tree with a single leaf for clip 1, so that this state plays
    // B while the first one plays A.
    machine.m_StateConstantArray[1]->m_BlendTreeConstantArray[0] = controller.Leaf(1);

    // Stands for one motion set: ports 0 and 1 hold a mixer for each state of a transition, port 2
    // a pose. The state machine sets the weights through the graph.
    AnimationMixerPlayable* motionSet = Make<AnimationMixerPlayable>();
    for (int port = 0; port < 2; ++port)
    {
        AnimationMixerPlayable* state = Make<AnimationMixerPlayable>();
        // The clip playables start empty. The graph gets the clips below and hands them out as the
        // states need them.
        ASSERT_TRUE(Playable::Connect(Make<AnimationClipPlayable>(), 0, state, -1));
        ASSERT_TRUE(Playable::Connect(Make<AnimationPosePlayable>(), 0, state, -1));
        ASSERT_TRUE(Playable::Connect(state, 0, motionSet, -1));
        // Built as the controller builds them: nothing weighted until the state machine says so.
        state->SetInputWeight(0, 0.0f);
        state->SetInputWeight(1, 0.0f);
    }
    ASSERT_TRUE(Playable::Connect(Make<AnimationPosePlayable>(), 0, motionSet, -1));
    motionSet->SetInputWeight(2, 0.0f);
    Playable* mixers[] = {motionSet};
    PlayableStateMachineGraph graph;
    graph.SetMotionSetMixers(mixers, 1);
    graph.SetClips(m_Clips, 2);

    vantim::memory::ChainedAllocator allocator;
    vantim::ValueArray* values = vantim::CreateValueArray(*controller.constant->m_Values, allocator);
    // The state machine works on a copy of the default values, so the controller's constant stays
    // as it was built.
    vantim::CopyValueArray(*controller.constant->m_DefaultValues, *values);
    vantim::StateMachineMemory* memory = vantim::CreateStateMachineMemory(machine, allocator);
    vantim::ControllerScratch* scratch = vantim::CreateControllerScratch(*controller.constant, allocator);
    // Belongs to the scratch and is freed with it.
    vantim::StateMachineWorkspace* workspace = scratch->workspaces[0];
    // The least the evaluation needs from its host: the graph counts as valid, and no state
    // messages are wanted.
    struct : vantim::StateMachineCallback
    {
        bool IsGraphValid() const override { return true; }
        bool WantsStateMachineMessages() const override { return false; }
        void SendStateMachineMessage(uint32_t, int32_t, uint32_t) override {}
    } callback;
    vantim::StateRequest request;
    vantim::StateMachineInput input;
    // Each evaluation below advances the machine by 0.1 s, so the states' times follow from the
    // number of calls.
    input.deltaTime = 0.1f;
    input.values = values;
    input.request = &request;
    input.callback = &callback;
    vantim::StateMachineOutput output;
    output.graph = &graph;

    vantim::EvaluateStateMachine(machine, input, output, *memory, *workspace);
    vantim::EvaluateStateMachine(machine, input, output, *memory, *workspace);
    // Idle at 0.2 s of A (x 0.2) weighted 0.6, thrust at 0.1 s of B (x -0.2) weighted 0.4.
    EXPECT_NEAR(0.6f, motionSet->GetInputWeight(0), 1e-5f);
    // 0.6 x 0.2 + 0.4 x -0.2 = 0.04.
    EXPECT_NEAR(0.04f, EvaluateX(*motionSet), 1e-4f);
    // Three more steps take the second state from 0.1 s to 0.4 s and finish the transition, so it
    // becomes the current state.
    for (int i = 0; i < 3; ++i)
        vantim::EvaluateStateMachine(machine, input, output, *memory, *workspace);
    ASSERT_EQ(1u, memory->m_CurrentStateIndex);
    // The thrust mixer moved to port 0: B alone at 0.4 s.
    EXPECT_NEAR(-0.8f, EvaluateX(*motionSet), 1e-4f);

    vantim::DestroyControllerScratch(scratch, allocator);
    vantim::DestroyStateMachineMemory(memory, allocator);
    vantim::DestroyValueArray(values, allocator);
}

namespace
{
// Copies of what a fired event was handed, kept because the tests look at them after the call has
// returned.
struct FiredEvent
{
    float time;
    int32_t stateHash;
    float weight;
};
std::vector<FiredEvent> s_WindowEvents;

// Takes the place of the function that calls scripts, so no scripts are needed. A hash or weight
// of -1 means that no state or no clip info came with the event.
bool RecordPlayableEvent(AnimationEvent& event, Norva::Component&, AnimationState*, const AnimatorStateInfo* state, const AnimatorClipInfo* clip)
{
    s_WindowEvents.push_back(FiredEvent{event.time, state != nullptr ? state->nameHash : -1, clip != nullptr ? clip->weight : -1.0f});
    return true;
}

// Adds events at 0 s and 0.5 s to both clips and records what fires. A test moves the clips with
// Step, asks the tree for its windows with Collect and plays them with Fire; no player or Director
// is involved.
class ClipEventWindows : public AnimationPlayables
{
protected:
    void SetUp() override
    {
        AnimationPlayables::SetUp();
        // The firer is shared by the whole program, so the one found here is put back in TearDown.
        m_PreviousFirer = SetAnimationEventFirer(&RecordPlayableEvent);
        s_WindowEvents.clear();
        for (AnimationClip* clip : m_Clips)
            for (float t : {0.0f, 0.5f})
            {
                AnimationEvent event;
                event.time = t;
                clip->m_Events.push_back(event);
            }
        // Firing needs a component as the receiver; the recorder ignores it, so a bare one will
        // do.
        m_Owner = static_cast<Norva::Component*>(Object::Produce(TypeOf<Norva::Component>(), 0, kMemBaseObject, kCreateOnMainThread));
    }
    void TearDown() override
    {
        SetAnimationEventFirer(m_PreviousFirer);
        DestroyObjectChecked(m_Owner);
        AnimationPlayables::TearDown();
    }
    // Changes the authored data of the clip itself and so affects every playable on that clip. The
    // clips are made anew for each test.
    void Loop(int clip) { m_Clips[clip]->GetMuscleClipConstantForEditing()->m_LoopTime = true; }
    // Moves the playables' time by step in the frame of the given id.
    static void Step(std::initializer_list<AnimationClipPlayable*> playables, int32_t frameId, double from, double step)
    {
        // The frame covers from up to from + step. Successive calls need different IDs, since a
        // playable ignores a frame it has already been through.
        const FrameData frame = {frameId, from + step, from, 1.0f, 0, nullptr};
        for (AnimationClipPlayable* playable : playables)
            playable->PrepareFrame(frame, nullptr);
    }
    // Starts with weight 1 at the root; mixers and layers multiply their own weights into it on
    // the way down.
    dynamic_array<AnimationClipEventRange> Collect(AnimationPlayable& root)
    {
        dynamic_array<AnimationClipEventRange> ranges(kMemTempAlloc);
        root.CollectClipEventRanges(ranges, 1.0f);
        return ranges;
    }
    // Plays the windows in order and returns the times of the events fired. State hash and weight
    // stay in s_WindowEvents until the next call clears them.
    std::vector<float> Fire(const dynamic_array<AnimationClipEventRange>& ranges)
    {
        s_WindowEvents.clear();
        for (const AnimationClipEventRange& range : ranges)
            FireClipEventRange(range, *m_Owner);
        std::vector<float> times;
        for (const FiredEvent& fired : s_WindowEvents)
            times.push_back(fired.time);
        return times;
    }

    AnimationEventFirer m_PreviousFirer = nullptr;
    Norva::Component* m_Owner = nullptr;
};
} // namespace

TEST_F(ClipEventWindows, TheFirstMovingFrameIncludesItsStartAndALoopCrossingLengthensTheWindow)
{
    AnimationClipPlayable* clip = ClipPlayable(0, 0.0f);
    clip->eventContext.nameHash = 77;
    SetEvaluationConstantOnTree(clip, m_Constant);
    // Time has not moved: no window.
    EXPECT_EQ(0u, Collect(*clip).size());

    Step({clip}, 1, 0.0, 0.25);
    dynamic_array<AnimationClipEventRange> ranges = Collect(*clip);
    ASSERT_EQ(1u, ranges.size());
    EXPECT_EQ(m_Clips[0], ranges[0].clip);
    EXPECT_EQ(m_Clips[0]->GetInstanceID(), ranges[0].clipInstanceID);
    EXPECT_FLOAT_EQ(1.0f, ranges[0].speed);
    // The start of a window is not part of it, so on the first moving frame it is set just below
    // 0; otherwise an event at 0 would be missed.
    EXPECT_FLOAT_EQ(-0.000001f, ranges[0].previousTime);
    EXPECT_FLOAT_EQ(0.25f, ranges[0].time);
    // The event at the very start fires, with the state's context and the weight.
    EXPECT_EQ(Fire(ranges), std::vector<float>({0.0f}));
    // The hash comes from eventContext, set at the top of the test; the weight is the 1 that
    // Collect starts with.
    EXPECT_EQ(77, s_WindowEvents[0].stateHash);
    EXPECT_FLOAT_EQ(1.0f, s_WindowEvents[0].weight);

    Step({clip}, 2, 0.25, 0.5);
    ranges = Collect(*clip);
    ASSERT_EQ(1u, ranges.size());
    EXPECT_FLOAT_EQ(0.25f, ranges[0].previousTime);
    EXPECT_FLOAT_EQ(0.75f, ranges[0].time);
    // The window from 0.25 to 0.75 holds the event at 0.5, and the one at 0 does not fire a second
    // time.
    EXPECT_EQ(Fire(ranges), std::vector<float>({0.5f}));
    // Weight 0 outside the first frame asks for no window.
    dynamic_array<AnimationClipEventRange> none(kMemTempAlloc);
    clip->CollectClipEventRanges(none, 0.0f);
    EXPECT_EQ(0u, none.size());

    // Looping, 0.75 -> 1.05 crosses the loop point: the window runs to 1.05.
    Loop(0);
    Step({clip}, 3, 0.75, 0.3);
    ranges = Collect(*clip);
    ASSERT_EQ(1u, ranges.size());
    EXPECT_NEAR(0.75f, ranges[0].previousTime, 1e-5f);
    EXPECT_NEAR(1.05f, ranges[0].time, 1e-5f);
    // Past the loop point, the event at 0 falls at 1.0 and lies inside the window. The one at 0.5
    // would next come at 1.5.
    EXPECT_EQ(Fire(ranges), std::vector<float>({0.0f}));

    // A window whose clip is not the one it names fires nothing.
    ranges[0].clip = m_Clips[1];
    // Only the pointer was swapped: the window still carries the instance ID of A, and the two no
    // longer agree.
    EXPECT_EQ(Fire(ranges), std::vector<float>());
}

TEST_F(ClipEventWindows, BackwardsAndExitTimeClampedWindows)
{
    AnimationClipPlayable* clip = ClipPlayable(0, 0.25f);
    SetEvaluationConstantOnTree(clip, m_Constant);
    // A frame of length 0 is not a moving frame, so the start state stays at 0.
    Step({clip}, 1, 0.0, 0.0);
    EXPECT_EQ(0u, clip->GetStartState());
    // Goes from 0.25 to 0.375 and uses up the first moving frame, so the window of the next step
    // begins exactly at its start time.
    Step({clip}, 2, 0.0, 0.125);
    Step({clip}, 3, 0.125, 0.125);
    // Backwards, 0.375 -> 0.5 of local time is 0.625 -> 0.5 of clip time.
    clip->speed = -1.0f;
    clip->eventContext.speedMultiplier = 2.0f;
    dynamic_array<AnimationClipEventRange> ranges = Collect(*clip);
    ASSERT_EQ(1u, ranges.size());
    // The clip's speed times the state's multiplier, -1 x 2. The multiplier leaves the times of
    // the window as they are.
    EXPECT_FLOAT_EQ(-2.0f, ranges[0].speed);
    EXPECT_FLOAT_EQ(0.625f, ranges[0].previousTime);
    EXPECT_FLOAT_EQ(0.5f, ranges[0].time);
    // The end of a window belongs to it, also when it runs backwards: the event lies exactly on
    // 0.5.
    EXPECT_EQ(Fire(ranges), std::vector<float>({0.5f}));

    // Clamped at an exit time of 0.4 plus 0.05 s, a looping clip's window
    // 0.375 -> 0.5 ends there.
    clip->speed = 1.0f;
    clip->eventContext.speedMultiplier = 1.0f;
    Loop(0);
    ClipExitTimeSource exit;
    // 0.4 of a clip 1 s long is 0.4 s, and the offset, taken in seconds, moves the exit to 0.45 s.
    exit.normalizedExitTime = 0.4f;
    exit.offset = 0.05f;
    exit.offsetInSeconds = 1;
    clip->exitTimeSource = &exit;
    // There is no further step: the same movement from 0.375 to 0.5 is asked for again, now with
    // the clamp switched on.
    clip->SetEvaluationFlags(kClipClampAtExitTime);
    ranges = Collect(*clip);
    ASSERT_EQ(1u, ranges.size());
    EXPECT_FLOAT_EQ(0.375f, ranges[0].previousTime);
    EXPECT_NEAR(0.45f, ranges[0].time, 1e-6f);
    // Cut off at 0.45, the window ends before the event at 0.5.
    EXPECT_EQ(Fire(ranges), std::vector<float>());
}

TEST_F(ClipEventWindows, MixersPassTheirWeightsOnAndLayersOfWeightZeroAreNotAsked)
{
    AnimationLayerMixerPlayable* layers = Make<AnimationLayerMixerPlayable>();
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    AnimationClipPlayable* a = ClipPlayable(0, 0.0f);
    AnimationClipPlayable* b = ClipPlayable(1, 0.0f);
    AnimationClipPlayable* upper = ClipPlayable(1, 0.0f);
    ASSERT_TRUE(Playable::Connect(a, 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(mixer, 0, layers, -1));
    ASSERT_TRUE(Playable::Connect(upper, 0, layers, -1));
    // Clip a ends up with 0.5 x 0.25 = 0.125 of the root's weight, and b with 0.
    mixer->SetInputWeight(0, 0.25f);
    mixer->SetInputWeight(1, 0.0f);
    layers->SetInputWeight(0, 0.5f);
    layers->SetInputWeight(1, 0.0f);
    SetEvaluationConstantOnTree(layers, m_Constant);

    // In their first moving frame b (weight 0 in the mixer) still has a
    // window; upper, on a layer of weight 0, is not asked.
    Step({a, b, upper}, 1, 0.0, 0.1);
    dynamic_array<AnimationClipEventRange> ranges = Collect(*layers);
    ASSERT_EQ(2u, ranges.size());
    EXPECT_EQ(m_Clips[0], ranges[0].clip);
    EXPECT_FLOAT_EQ(0.125f, ranges[0].weight);
    EXPECT_EQ(m_Clips[1], ranges[1].clip);
    EXPECT_FLOAT_EQ(0.0f, ranges[1].weight);
    // The upper clip did move and is in its first moving frame, just like b. It has no window
    // because its layer was passed over.
    EXPECT_EQ(1u, upper->GetStartState());

    // From then on only weighted clips have windows.
    Step({a, b, upper}, 2, 0.1, 0.1);
    ranges = Collect(*layers);
    ASSERT_EQ(1u, ranges.size());
    EXPECT_EQ(m_Clips[0], ranges[0].clip);
    // Only the weight changes and no time passes: the movement of the last step is still there to
    // be asked for.
    layers->SetInputWeight(1, 1.0f);
    ranges = Collect(*layers);
    ASSERT_EQ(2u, ranges.size());
    EXPECT_EQ(m_Clips[1], ranges[1].clip);
    EXPECT_FLOAT_EQ(1.0f, ranges[1].weight);
}

TEST_F(AnimationPlayables, PassOnOperationsReachTheInputsAndDestroyTreeFreesEveryPlayableOnce)
{
    // Built outside the fixture's list: the tree frees itself. A script's
    // generic mixer stands between the mixer and one clip.
    auto* layers = NORVA_NEW(AnimationLayerMixerPlayable, kMemDirector)();
    auto* mixer = NORVA_NEW(AnimationMixerPlayable, kMemDirector)();
    auto* a = NORVA_NEW(AnimationClipPlayable, kMemDirector)();
    auto* b = NORVA_NEW(AnimationClipPlayable, kMemDirector)();
    // Made through the fixture, unlike the others, because DestroyTree leaves it alone and
    // something has to delete it afterwards.
    Playable* generic = Make<Playable>(kPlayableKindGenericMixer);
    a->SetClip(m_Clips[0]);
    b->SetClip(m_Clips[1]);
    ASSERT_TRUE(Playable::Connect(a, 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, generic, -1));
    ASSERT_TRUE(Playable::Connect(generic, 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(mixer, 0, layers, -1));
    // a is shared: reached through the layer mixer's second port too.
    ASSERT_TRUE(layers->SetInput(a, -1));
    SetEvaluationConstantOnTree(layers, m_Constant);

    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    layers->CollectClips(clips);
    // Clip a is listed once for each way that leads to it, so the order is A, B, A. That B is
    // there shows that the call passes through the generic mixer.
    ASSERT_EQ(3u, clips.size());
    EXPECT_EQ(m_Clips[1], clips[1]);
    dynamic_array<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    layers->CollectControllerPlayables(controllers);
    EXPECT_TRUE(controllers.empty());
    // None of the playables in this tree has an input query or state machine behaviours to offer,
    // so these calls run through it and find nothing.
    EXPECT_FALSE(layers->AnyInputQuery(nullptr));
    EXPECT_FALSE(layers->HasStateMachineBehaviours(nullptr));
    layers->DestroyStateMachineBehaviours();
    layers->RegisterUsers(*m_Clips[0]);

    // Taken before the destruction, as the pointers may not be used afterwards; a handle can still
    // be asked whether its playable exists.
    const PlayableHandle handles[] = {layers->GetHandle(), mixer->GetHandle(), a->GetHandle(), b->GetHandle()};
    ReleaseBindingsOnTree(layers);
    // Frees a once although two ports lead to it, and reaches b through the generic mixer.
    layers->DestroyTree(kMemDirector);
    for (const PlayableHandle& handle : handles)
        EXPECT_FALSE(handle.IsValid());
    // The script's mixer survives, its port emptied.
    EXPECT_EQ(1, generic->GetInputCount());
    // b was freed and the mixer above is gone, so neither side may still point to a freed
    // playable.
    EXPECT_EQ(nullptr, generic->GetInput(0));
    EXPECT_EQ(nullptr, generic->GetOutput(0));
}

namespace
{
// One clip playable at 0.5 s over a clip whose Animator slot runs 0 -> end
// over one second (and whose Body position runs 0 -> 1 along x when asked),
// evaluated with generic root motion.
struct RootMotionClip
{
    // slot is the index of a muscle clip attribute, and end the value its curve reaches after one
    // second, so at the 0.5 s set below the slot stands at half of end.
    RootMotionClip(vantim::memory::Allocator& heap, int slot, float end, bool body) : heap(heap)
    {
        clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        clip->m_Legacy = false;
        clip->m_SampleRate = 50.0f;
        if (body)
        {
            AnimationClip::Vector3Curve position;
            position.path = "Body";
            position.curve = Line(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(1, 0, 0));
            clip->m_PositionCurves.push_back(position);
        }
        AnimationClip::FloatCurve curve;
        // The curve is bound by name, so the slot's index is turned into the name authoring
        // expects.
        curve.attribute = vantim::GetMuscleClipAttributeName(slot);
        curve.classID = 95;
        curve.curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
        curve.curve.AddKey(KeyframeTpl<float>(1.0f, end));
        curve.curve.SetLinear();
        clip->m_FloatCurves.push_back(curve);
        std::string field, error;
        EXPECT_TRUE(AuthorAnimationClip(*clip, field, error)) << field << ": " << error;
        AnimationClip* clips[1] = {clip};
        set = BuildAnimationSetBindings(clips, 1, 1, nullptr, heap);
        constant.valueConstant = set->clipBindingSet->values;
        constant.clipEntries = set->clipBindingSet->clips;
        constant.clipCount = set->clipBindingSet->clipCount;
        constant.hasGenericRootMotion = 1;
        // With true the buffers include rootMotion, which the tests read after each evaluation.
        buffers = CreateEvaluationBuffers(*set->clipBindingSet->values, true, heap);
        playable = NORVA_NEW(AnimationClipPlayable, kMemDirector)();
        playable->SetClip(clip);
        playable->SetTime(0.5);
        // Hands the constant to the playable. A test that changes a setting such as isHuman
        // afterwards has to do this again.
        SetEvaluationConstantOnTree(playable, constant);
    }
    // The playable goes first, because it uses the bindings and the clip; the clip goes last.
    ~RootMotionClip()
    {
        playable->ReleaseScriptInstance();
        NORVA_DELETE(playable, kMemDirector);
        DestroyEvaluationBuffers(buffers, heap);
        DestroyAnimationSetBindings(set, heap);
        DestroyObjectChecked(clip);
    }
    // The members are raw pointers freed in the destructor, so a copy would free them a second
    // time.
    RootMotionClip(const RootMotionClip&) = delete;
    RootMotionClip& operator=(const RootMotionClip&) = delete;

    void Evaluate(const AnimationEvaluationInput& input)
    {
        AnimationEvaluationOutput output;
        output.buffers = *buffers;
        playable->Evaluate(constant, input, output);
    }

    // Borrowed from the fixture, which outlives a scene made inside a test.
    vantim::memory::Allocator& heap;
    AnimationClip* clip = nullptr;
    AnimationSetBindings* set = nullptr;
    AnimationEvaluationConstant constant;
    EvaluationBuffers* buffers = nullptr;
    AnimationClipPlayable* playable = nullptr;
};
} // namespace

TEST_F(AnimationPlayables, ATargetToMatchIsTheClipsMotionAtTheTargetTimeRelativeToNow)
{
    // The root runs 0 -> 2 along x.
    RootMotionClip scene(m_Heap, 7, 2.0f, false);
    vantim::AvatarStepInput step;
    AnimationEvaluationInput input;
    input.stepInput = &step;
    // Evaluates anew on each call. The input holds a pointer to step, so changes made to step
    // between the calls take effect.
    auto target = [&] {
        scene.Evaluate(input);
        return scene.buffers->rootMotion->target.t.x;
    };
    EXPECT_EQ(0.0f, target()) << "no target body part: nothing to match";
    step.targetBodyPart = 0;
    step.targetNormalizedTime = 1.0f;
    EXPECT_NEAR(1.0f, target(), 1e-4f) << "2 at the end, 1 now";
    step.targetNormalizedTime = 0.25f;
    // At a quarter of the clip the root is at 0.5 and now at 1, so a target that lies in the past
    // gives a negative motion.
    EXPECT_NEAR(-0.5f, target(), 1e-4f);
}

// With root motion a frame samples the clip at its current and at its
// previous time: each has its own cursor, so neither steps back and the
// stream is never walked again from its start.
TEST_F(AnimationPlayables, TheCurrentAndThePreviousSampleKeepTheirOwnCursors)
{
    RootMotionClip scene(m_Heap, 7, 2.0f, false);
    // The constructor left the clip at 0.5 s, so from the first round on the time before lies 0.1
    // s back.
    for (const float time : {0.6f, 0.7f, 0.8f})
    {
        scene.playable->SetTime(time);
        scene.Evaluate(AnimationEvaluationInput());
        // The argument picks the cursor: false for the current sample, true for the previous one.
        // Both are dereferenced below, hence the ASSERT.
        ASSERT_NE(nullptr, scene.playable->GetCursor(false));
        ASSERT_NE(nullptr, scene.playable->GetCursor(true));
        EXPECT_NEAR(time, scene.playable->GetCursor(false)->lastTime, 1e-5f) << "the current cursor stays at the current time";
        EXPECT_NEAR(time - 0.1f, scene.playable->GetCursor(true)->lastTime, 1e-5f);
        EXPECT_NEAR(2.0f * time, scene.buffers->rootMotion->motion.t.x, 1e-4f) << "the motion is sampled as with one cursor";
    }
}

TEST_F(AnimationPlayables, AHumanTargetToMatchIsTheGoalAtTheTargetTimeCarriedByThatTimesMotion)
{
    // The left foot goal runs 0 -> 2 along x; the body root does not move.
    RootMotionClip scene(m_Heap, 14, 2.0f, false);
    // The test depends on what slot 14 means, so a change in the order of the attributes fails
    // here and not in a puzzling value further down.
    ASSERT_STREQ("LeftFootT.x", vantim::GetMuscleClipAttributeName(14));
    // Set after the constructor has handed the constant out, so it is put on the playable once
    // more.
    scene.constant.isHuman = 1;
    SetEvaluationConstantOnTree(scene.playable, scene.constant);
    vantim::AvatarStepInput step;
    AnimationEvaluationInput input;
    input.stepInput = &step;
    auto target = [&] {
        scene.Evaluate(input);
        const vantim::xform& x = scene.buffers->rootMotion->target;
        // One NaN or infinite component makes the whole sum so, which lets a single check cover
        // all four.
        EXPECT_TRUE(std::isfinite(x.q.x + x.q.y + x.q.z + x.q.w)) << "an unanimated goal rotation is the identity";
        return x.t.x;
    };
    step.targetBodyPart = 2;
    step.targetNormalizedTime = 1.0f;
    // A difference from now, as for the generic root, would give 2 - 1 = 1.
    EXPECT_NEAR(2.0f, target(), 1e-4f) << "the goal where it is at the target time, not its change since now";
    step.targetNormalizedTime = 0.25f;
    // A quarter of the way from 0 to 2.
    EXPECT_NEAR(0.5f, target(), 1e-4f);
    step.targetBodyPart = 3;
    EXPECT_NEAR(0.0f, target(), 1e-4f) << "the right foot stays";
    step.targetBodyPart = 0;
    EXPECT_NEAR(0.0f, target(), 1e-4f) << "the root has no motion of its own";
}

TEST_F(AnimationPlayables, AGenericRootMotionNodeGivesItsMotionToTheRootAndKeepsItsPlace)
{
    // Body and the motion both run 0 -> 1 along x.
    RootMotionClip scene(m_Heap, 0, 1.0f, true);
    TestSkeletonBuilder skeletons;
    // Two nodes: a root without a parent, and Body below it as node 1.
    vantim::Skeleton* skeleton = skeletons.Skeleton({-1, 0}, {"", "Body"});
    vantim::SkeletonPose* rest = skeletons.Pose(*skeleton);
    vantim::AvatarConstant* avatar = vantim::CreateAvatarConstant(skeleton, rest, rest, nullptr, nullptr, 1, vantim::IdentityXform(), m_Heap);
    // For each node, where its values lie in the value arrays. Body's position is value 0, the one
    // bodyX reads; -1 means that the node has no such value.
    const AvatarNodeValueIndices indices[2] = {{-1, -1, -1}, {0, -1, -1}};
    auto bodyX = [&] {
        scene.Evaluate(AnimationEvaluationInput());
        return scene.buffers->values->m_PositionValues[0].x;
    };
    // At 0.5 s the curve of Body is at 0.5, and so is the motion: as long as no node is tied to
    // it, both are kept.
    EXPECT_NEAR(0.5f, bodyX(), 1e-5f) << "without a root-motion node the body keeps its curve";
    EXPECT_NEAR(0.5f, scene.buffers->rootMotion->motion.t.x, 1e-5f);
    scene.constant.avatar = avatar;
    scene.constant.nodeValueIndices = indices;
    scene.constant.nodeCount = 2;
    // With the node known, its 0.5 is taken out of the pose and remains in the motion. Kept in
    // both places, the body would travel twice as far.
    EXPECT_NEAR(0.0f, bodyX(), 1e-5f) << "the root carries the body's motion";
    EXPECT_NEAR(0.5f, scene.buffers->rootMotion->motion.t.x, 1e-5f);
    vantim::DestroyAvatarConstant(avatar, m_Heap);
}

namespace
{
// A rotation from Euler degrees in rotation order 0 (qZ qY qX), by the
// half-angle products with that order's sign vectors.
vantim::float4 EulerOrderZero(float x, float y, float z)
{
    // Turns degrees into half angles in radians in one step, pi / 180 / 2.
    const float half = 3.14159265f / 360.0f;
    const float cx = std::cos(x * half), sx = std::sin(x * half);
    const float cy = std::cos(y * half), sy = std::sin(y * half);
    const float cz = std::cos(z * half), sz = std::sin(z * half);
    // With y and z at 0 this shrinks to (sin(x/2), 0, 0, cos(x/2)), so 90 degrees about x gives
    // (0.7071, 0, 0, 0.7071).
    return {sx * cy * cz - cx * sy * sz, sx * cy * sz + cx * sy * cz, cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz};
}

// Equals the inverse only for a quaternion of length 1, as EulerOrderZero returns.
vantim::float4 Conjugate(const vantim::float4& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

// The product a b, in which b is applied first; swapping the arguments gives a different rotation.
vantim::float4 Multiply(const vantim::float4& a, const vantim::float4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The length must not be 0. It is needed after the loop blend, whose sum of components is not of
// length 1.
vantim::float4 Normalized(const vantim::float4& q)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}
} // namespace

TEST_F(AnimationPlayables, ClipValuesOfEachKindFollowTheirFormulasPlainAdditiveAndLoopBlended)
{
    // Over one second Body's position runs x 1 -> 3, its Euler angles
    // (10, 20, 0) -> (30, 100, 0) degrees, a float 0.2 -> 1.2, and an object
    // reference is A until 0.5 s and B from then on.
    constexpr InstanceID kA = 424242, kB = 434343;
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    clip->m_Legacy = false;
    clip->m_SampleRate = 50.0f;
    AnimationClip::Vector3Curve position, euler;
    position.path = euler.path = "Body";
    position.curve = Line(0.0f, Vector3f(1, 0, 0), 1.0f, Vector3f(3, 0, 0));
    euler.curve = Line(0.0f, Vector3f(10, 20, 0), 1.0f, Vector3f(30, 100, 0));
    clip->m_PositionCurves.push_back(position);
    clip->m_EulerCurves.push_back(euler);
    AnimationClip::FloatCurve alpha;
    alpha.path = "Body";
    alpha.attribute = "m_Color.a";
    alpha.classID = 212;
    alpha.curve.AddKey(KeyframeTpl<float>(0.0f, 0.2f));
    alpha.curve.AddKey(KeyframeTpl<float>(1.0f, 1.2f));
    alpha.curve.SetLinear();
    clip->m_FloatCurves.push_back(alpha);
    AnimationClip::PPtrCurve sprite;
    sprite.path = "Body";
    sprite.attribute = "m_Sprite";
    sprite.classID = 212;
    for (const auto& [time, id] : {std::pair<float, InstanceID>{0.0f, kA}, {0.5f, kB}})
    {
        AnimationClip::PPtrKeyframe key;
        key.time = time;
        // The pointer is made from an ID alone. No object with that ID has to exist, since the
        // test compares only the IDs that come out.
        key.value = PPtr<Object>(id);
        sprite.curve.push_back(key);
    }
    clip->m_PPtrCurves.push_back(sprite);
    std::string field, error;
    ASSERT_TRUE(AuthorAnimationClip(*clip, field, error)) << field << ": " << error;
    AnimationClip* clips[1] = {clip};
    AnimationSetBindings* set = BuildAnimationSetBindings(clips, 1, 1, nullptr, m_Heap);
    ASSERT_NE(nullptr, set);
    AnimationEvaluationConstant constant;
    constant.valueConstant = set->clipBindingSet->values;
    constant.clipEntries = set->clipBindingSet->clips;
    constant.clipCount = set->clipBindingSet->clipCount;
    EvaluationBuffers* buffers = CreateEvaluationBuffers(*set->clipBindingSet->values, false, m_Heap);
    ASSERT_NE(nullptr, buffers);
    const vantim::ValueArray& values = *buffers->values;
    // One value of each kind: the Euler curve arrives as a quaternion and the object reference as
    // an int that holds its ID.
    ASSERT_EQ(1u, values.m_PositionValues.size());
    ASSERT_EQ(1u, values.m_QuaternionValues.size());
    ASSERT_EQ(1u, values.m_FloatValues.size());
    ASSERT_EQ(1u, values.m_IntValues.size());
    auto* playable = NORVA_NEW(AnimationClipPlayable, kMemDirector)();
    playable->SetClip(clip);
    SetEvaluationConstantOnTree(playable, constant);
    // A reference into the clip, so the loop flags set for a row apply to the evaluation that
    // follows without authoring the clip again.
    vantim::ClipMuscleConstant& muscle = *clip->GetMuscleClipConstantForEditing();

    // The numbers also index the names in modes below, so both have to keep the same order.
    enum Mode
    {
        kPlain,
        kAdditive,
        kLoopBlend
    };
    struct Row
    {
        Mode mode;
        float time;
        InstanceID reference;
    };
    // The object reference's sample is its key index between frames,
    // truncated: half way into the step at 0.49 s it is still A.
    const Row rows[] = {{kPlain, 0.25f, kA}, {kPlain, 0.49f, kA}, {kPlain, 0.5f, kB}, {kAdditive, 0.5f, kB}, {kAdditive, 0.8f, kB},
                        {kLoopBlend, 0.5f, kB}, {kLoopBlend, 0.75f, kB}};
    const vantim::float4 start = EulerOrderZero(10, 20, 0), stop = EulerOrderZero(30, 100, 0);
    for (const Row& row : rows)
    {
        // Sets both flags in every row, so a loop blend row leaves nothing behind for a row of
        // another kind.
        muscle.m_LoopTime = muscle.m_LoopBlend = row.mode == kLoopBlend;
        playable->SetTime(row.time);
        AnimationEvaluationInput input;
        input.additive = row.mode == kAdditive ? 1 : 0;
        AnimationEvaluationOutput output;
        output.buffers = *buffers;
        playable->Evaluate(constant, input, output);

        const float t = row.time;
        float x = 1.0f + 2.0f * t, a = 0.2f + t;
        // The angles are interpolated first and then turned into a rotation: at 0.25 s they are
        // (15, 40, 0). Interpolating between the two end rotations would give something else.
        vantim::float4 q = EulerOrderZero(10.0f + 20.0f * t, 20.0f + 80.0f * t, 0.0f);
        if (row.mode == kAdditive)
        {
            // Relative to the clip's start: its reference without a reference pose.
            x -= 1.0f;
            a -= 0.2f;
            // The rotation that leads from the start to q, so start times the result is q again.
            // At 0.5 s the other two values are x = 2 - 1 = 1 and a = 0.7 - 0.2 = 0.5.
            q = Normalized(Multiply(Conjugate(start), q));
        }
        else if (row.mode == kLoopBlend)
        {
            // Plus the cycle position times start minus stop.
            x += t * (1.0f - 3.0f);
            // On a straight line this cancels the movement: at 0.75 s x is 2.5 - 1.5 = 1 and a is
            // 0.95 - 0.75 = 0.2, the values at the start.
            a += t * (0.2f - 1.2f);
            // The rotation is blended component by component and brought back to length 1, so
            // unlike x and a it does not fall exactly on the start.
            q = Normalized({q.x + t * (start.x - stop.x), q.y + t * (start.y - stop.y), q.z + t * (start.z - stop.z), q.w + t * (start.w - stop.w)});
        }
        const char* modes[] = {"plain", "additive", "loop blend"};
        SCOPED_TRACE(testing::Message() << modes[row.mode] << " at " << t);
        EXPECT_NEAR(x, values.m_PositionValues[0].x, 1e-4f);
        EXPECT_NEAR(0.0f, values.m_PositionValues[0].y, 1e-6f);
        EXPECT_NEAR(a, values.m_FloatValues[0], 1e-4f);
        const vantim::float4& got = values.m_QuaternionValues[0];
        // Compared by component, so the sign counts too: -q is the same rotation as q but would
        // fail here.
        EXPECT_NEAR(q.x, got.x, 1e-3f);
        EXPECT_NEAR(q.y, got.y, 1e-3f);
        EXPECT_NEAR(q.z, got.z, 1e-3f);
        EXPECT_NEAR(q.w, got.w, 1e-3f);
        EXPECT_EQ(row.reference, values.m_IntValues[0]) << "object references are neither subtracted nor loop blended";
        EXPECT_TRUE(buffers->written->m_IntValues[0] && buffers->written->m_QuaternionValues[0]);
    }
    // The playable, the buffers and the bindings go before the clip they were made for; none of
    // them is in the fixture's lists.
    playable->ReleaseScriptInstance();
    NORVA_DELETE(playable, kMemDirector);
    DestroyEvaluationBuffers(buffers, m_Heap);
    DestroyAnimationSetBindings(set, m_Heap);
    DestroyObjectChecked(clip);
}
