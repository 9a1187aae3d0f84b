// Legacy animation: wrapping and time steps of states, events crossed by a
// step, the component's play, queue and stop rules, blending of states into
// the hierarchy, the binding of curve addresses, the stored form and the
// network state records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/animation/legacy/AnimationSampling.h"
#include "Runtime/animation/legacy/AnimationStateNetworkProvider.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Names of the fired events in firing order. It outlives a single test, so SetUp clears it; tests
// that check two steps clear it between them to see each step's events alone.
std::vector<std::string> s_Fired;
// While set, RecordEvent stops this component from inside the event, in the middle of the state's
// time step. SetUp resets it, because the component it points to is destroyed with its test.
Animation* s_StopOnEvent = nullptr;

// Installed as the global event firer by the fixture, so events are recorded instead of being sent
// to a receiver. The name is stored before the stop, which is why the event that causes the stop
// is still listed.
bool RecordEvent(AnimationEvent& event, Norva::Component&, AnimationState*, const AnimatorStateInfo*, const AnimatorClipInfo*)
{
    s_Fired.push_back(event.functionName.c_str());
    if (s_StopOnEvent != nullptr)
        s_StopOnEvent->StopAll();
    return true;
}

// Builds a two-key curve that is a straight line between its keys. SetLinear comes last because it
// works on the keys already added. From 0 at time 0 to 1 at time 1, the curve gives 0.25 at 0.25.
AnimationCurveTpl<Vector3f> LinearVector(float t0, Vector3f v0, float t1, Vector3f v1)
{
    AnimationCurveTpl<Vector3f> curve;
    curve.AddKey(KeyframeTpl<Vector3f>(t0, v0));
    curve.AddKey(KeyframeTpl<Vector3f>(t1, v1));
    curve.SetLinear();
    return curve;
}

// Sets up an Animation on Root whose clips move Child. There is no player loop here: tests set
// lastGlobalTime by hand and pass absolute times to UpdateTime or UpdateAnimation, so a step is
// the passed time minus the last one. Tests of the blend skip time altogether, writing weight and
// wrappedTime and calling Sample.
class LegacyAnimation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Fired.clear();
        s_StopOnEvent = nullptr;
        // The firer is global to the process, so the previous one is kept and put back in
        // TearDown; otherwise later tests would go on recording here.
        m_PreviousFirer = SetAnimationEventFirer(&RecordEvent);
        m_Root = CreateGameObject("Root", "Transform", nullptr);
        m_Child = CreateGameObject("Child", "Transform", nullptr);
        m_Child->GetTransform()->SetParent(m_Root->GetTransform(), false);
        m_Animation = static_cast<Animation*>(AddComponent(*m_Root, "Animation", nullptr));
        ASSERT_NE(nullptr, m_Animation);
        // With automatic play off, a state runs only when the test starts it.
        m_Animation->m_PlayAutomatically = false;
    }
    void TearDown() override
    {
        SetAnimationEventFirer(m_PreviousFirer);
        // The hierarchy goes before the clips, so the component that refers to the clips is gone
        // when they are destroyed. Child hangs below Root and is not destroyed separately.
        if (m_Root != nullptr)
            DestroyObjectChecked(m_Root);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectChecked(clip);
    }

    // Makes a clip that moves Child along x from 0 to length in length seconds, so the child's x
    // reads directly as the sampled clip time. The clip goes into m_Clips, which has TearDown
    // destroy it. Passing false for legacy gives a clip that the component refuses to build a
    // state for.
    AnimationClip* MakeClip(const char* name, float length, int32_t wrapMode = 0, bool legacy = true)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        clip->SetName(name);
        clip->m_Legacy = legacy;
        clip->m_WrapMode = wrapMode;
        AnimationClip::Vector3Curve position;
        position.path = "Child";
        position.curve = LinearVector(0.0f, Vector3f(0, 0, 0), length, Vector3f(length, 0, 0));
        clip->m_PositionCurves.push_back(position);
        m_Clips.push_back(clip);
        return clip;
    }
    // Appends without sorting, so callers add events in ascending time.
    void AddEvent(AnimationClip& clip, float time, const char* function)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        clip.m_Events.push_back(event);
    }
    // Appends to the component's clip list, null entries included, and overwrites the default
    // clip, with null when none is given. A default clip is not added to the list by this call,
    // which lets a test name one that the list lacks.
    void Use(std::initializer_list<AnimationClip*> clips, AnimationClip* defaultClip = nullptr)
    {
        for (AnimationClip* clip : clips)
            m_Animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
        m_Animation->m_Animation = PPtr<AnimationClip>(defaultClip);
    }
    Vector3f ChildPosition() const { return m_Child->GetTransform()->GetLocalPosition(); }

    AnimationEventFirer m_PreviousFirer = nullptr;
    GameObject* m_Root = nullptr;
    // Set to null by a test that destroys the child itself; ChildPosition must not be called after
    // that.
    GameObject* m_Child = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<AnimationClip*> m_Clips;
};
} // namespace

// The clip runs from 0 to 2. Looping takes 5 to 5 - 2 x 2 = 1, sends the end itself back to 0 and
// wraps -0.5 up to 1.5. Ping-pong has a period of 4: 3 is on the way back at 2 - 1 = 1, and 4.5 is
// 0.5 into the next round. Once clamps at both ends, while the default mode leaves 3 as it is,
// past the end.
TEST(LegacyWrapTime, MapsEachModeOntoTheClip)
{
    struct Case
    {
        int32_t mode;
        float t;
        float expected;
    };
    const Case cases[] = {
        {kWrapLoop, 2.0f, 0.0f},   {kWrapLoop, 5.0f, 1.0f},  {kWrapPingPong, 3.0f, 1.0f}, {kWrapPingPong, 4.5f, 0.5f},
        {kWrapOnce, -1.0f, 0.0f},  {kWrapOnce, 3.0f, 2.0f},  {kWrapDefault, 3.0f, 3.0f},  {kWrapClampForever, 9.0f, 2.0f},
        {kWrapLoop, -0.5f, 1.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, WrapTime(0.0f, 2.0f, c.mode, c.t)) << "mode " << c.mode << " at " << c.t;
}

// The step from 0.9 to 1.1 passes the end at 1.0. That same step disables the state and rewinds
// its time to 0, so the end has to survive in stopSampleTime for the last sample to use.
TEST_F(LegacyAnimation, OnceClipStopsInTheStepThatPassesItsEndAndIsSampledThere)
{
    AnimationClip* clip = MakeClip("Once", 1.0f, kWrapOnce);
    Use({clip}, clip);
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(kStopSameLayer));
    AnimationState& state = *m_Animation->GetStateAtIndex(0);
    // Makes the first step exactly 0.9 long, counted from time 0.
    state.lastGlobalTime = 0.0;
    m_Animation->UpdateAnimation(0.9);
    EXPECT_NEAR(0.9f, ChildPosition().x, 1e-5f);
    // Stepping the state directly, not through the component, exposes the return value: true means
    // that the state stopped in this step.
    EXPECT_TRUE(state.UpdateTime(1.1, *m_Animation));
    EXPECT_FLOAT_EQ(1.0f, state.stopSampleTime);
    EXPECT_EQ(0.0, state.time);
    EXPECT_FALSE(state.IsEnabled());
}

// The second update jumps from 0.5 to 1.25, past the end at 1.0. The child must end at x = 1, not
// at 1.25 and not back at 0, although the state is already disabled and rewound when the update
// returns. Without the sample at stopSampleTime the child would stay at 0.5.
TEST_F(LegacyAnimation, FinalPoseOfAStoppingStateStaysOnTheTransforms)
{
    AnimationClip* clip = MakeClip("Once", 1.0f, kWrapOnce);
    Use({clip}, clip);
    m_Animation->PlayDefaultAnimation(kStopSameLayer);
    m_Animation->GetStateAtIndex(0)->lastGlobalTime = 0.0;
    m_Animation->UpdateAnimation(0.5);
    m_Animation->UpdateAnimation(1.25);
    EXPECT_FLOAT_EQ(1.0f, ChildPosition().x);
    EXPECT_FALSE(m_Animation->GetStateAtIndex(0)->IsEnabled());
}

// With a length of 1 and a fade of 0.25, the fade begins at 0.75 and runs at -1 / 0.25 = -4 per
// second. At 0.7 the weight is still whole.
TEST_F(LegacyAnimation, AutomaticFadeOutStartsFadeLengthBeforeTheEnd)
{
    AnimationClip* clip = MakeClip("Once", 1.0f, kWrapOnce);
    Use({clip});
    AnimationState& state = *m_Animation->GetStateAtIndex(0);
    m_Animation->PlayState(state, kStopSameLayer, true, 0.0f);
    state.fadeLength = 0.25f;
    state.lastGlobalTime = 0.0;
    EXPECT_FALSE(state.UpdateTime(0.7, *m_Animation));
    EXPECT_FLOAT_EQ(1.0f, state.weight);
    EXPECT_FALSE(state.UpdateTime(0.8, *m_Animation));
    EXPECT_FLOAT_EQ(-4.0f, state.fadeSpeed);
    // 4 x the 0.05 past 0.75, then 4 x the whole 0.1 step.
    EXPECT_NEAR(1.0f - 0.2f - 0.4f, state.weight, 1e-4f);
    // The weight goes from 0.4 to 0.4 - 4 x 0.05 = 0.2, so the state still runs.
    EXPECT_FALSE(state.UpdateTime(0.85, *m_Animation));
    // Another 4 x 0.1 = 0.4 exceeds the 0.2 that is left, so the fade ends and the state stops at
    // 0.95, before the clip's own end at 1.0.
    EXPECT_TRUE(state.UpdateTime(0.95, *m_Animation));
}

// Fades run on global time and not on the state's own time. Half a second of a one-second fade
// from 0 to 1 gives a weight of 0.5, while the time stays at 0 and the event at 0.1 is never
// reached.
TEST_F(LegacyAnimation, SpeedZeroHoldsTimeButAdvancesFades)
{
    AnimationClip* clip = MakeClip("Hold", 1.0f, kWrapLoop);
    AddEvent(*clip, 0.1f, "Never");
    Use({clip});
    AnimationState& state = *m_Animation->GetStateAtIndex(0);
    m_Animation->PlayState(state, kStopSameLayer, true, 0.0f);
    state.effectiveSpeed = 0.0f;
    // Set after PlayState, so that the fade starts from 0 whatever weight playing gave the state.
    state.weight = 0.0f;
    state.SetupFade(false, 1.0f, 1.0f);
    state.lastGlobalTime = 0.0;
    state.UpdateTime(0.5, *m_Animation);
    EXPECT_EQ(0.0, state.time);
    EXPECT_NEAR(0.5f, state.weight, 1e-6f);
    EXPECT_TRUE(s_Fired.empty());
}

// The step from 0 to 0.6 passes 0.1 and 0.5. The step from 0.6 to 1.2 crosses the loop point:
// first the rest of the old lap, with the event at 0.9, then the new lap up to 0.2, with the event
// at 0.1. The event at 0.5 is not reached again.
TEST_F(LegacyAnimation, LoopCrossingFiresTailEventsThenHeadEvents)
{
    AnimationClip* clip = MakeClip("Loop", 1.0f, kWrapLoop);
    AddEvent(*clip, 0.1f, "Head");
    AddEvent(*clip, 0.5f, "Middle");
    AddEvent(*clip, 0.9f, "Tail");
    Use({clip});
    AnimationState& state = *m_Animation->GetStateAtIndex(0);
    m_Animation->PlayState(state, kStopSameLayer, true, 0.0f);
    state.lastGlobalTime = 0.0;
    state.UpdateTime(0.6, *m_Animation);
    EXPECT_EQ((std::vector<std::string>{"Head", "Middle"}), s_Fired);
    s_Fired.clear();
    state.UpdateTime(1.2, *m_Animation);
    EXPECT_EQ((std::vector<std::string>{"Tail", "Head"}), s_Fired);
    EXPECT_NEAR(0.2f, state.wrappedTime, 1e-5f);
}

// One step from 0 to 0.5 covers both events. The first one stops the component from within the
// callback, so the state must look again after each event whether it still runs, and drop the
// second.
TEST_F(LegacyAnimation, AReceiverThatStopsAllEndsTheStepsEvents)
{
    AnimationClip* clip = MakeClip("Loop", 1.0f, kWrapLoop);
    AddEvent(*clip, 0.1f, "First");
    AddEvent(*clip, 0.2f, "Second");
    Use({clip});
    AnimationState& state = *m_Animation->GetStateAtIndex(0);
    m_Animation->PlayState(state, kStopSameLayer, true, 0.0f);
    state.lastGlobalTime = 0.0;
    s_StopOnEvent = m_Animation;
    state.UpdateTime(0.5, *m_Animation);
    EXPECT_EQ((std::vector<std::string>{"First"}), s_Fired);
}

// Mode 3 is not a known wrap mode. The time then passes through unwrapped, as in the default mode,
// so 0.3 stays 0.3, and three updates give a single message: the report must not repeat every
// frame.
TEST_F(LegacyAnimation, UnknownWrapModeIsReportedOnceForTheState)
{
    AnimationClip* clip = MakeClip("Odd", 1.0f, 3);
    Use({clip});
    AnimationState& state = *m_Animation->GetStateAtIndex(0);
    m_Animation->PlayState(state, kStopSameLayer, true, 0.0f);
    state.lastGlobalTime = 0.0;
    LogCapture log;
    state.UpdateTime(0.1, *m_Animation);
    state.UpdateTime(0.2, *m_Animation);
    state.UpdateTime(0.3, *m_Animation);
    EXPECT_EQ(1u, log.Count("Unknown wrapMode"));
    EXPECT_NEAR(0.3f, state.wrappedTime, 1e-6f);
}

// Having no default clip is a normal setup, so the call fails without a message. A default clip
// that is set but missing from the list, as in the next test, fails with one.
TEST_F(LegacyAnimation, PlayingWithoutADefaultClipAnswersFalseQuietly)
{
    Use({MakeClip("A", 1.0f)});
    LogCapture log;
    EXPECT_FALSE(m_Animation->PlayDefaultAnimation(kStopSameLayer));
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(LegacyAnimation, DefaultClipOutsideTheListIsReported)
{
    AnimationClip* listed = MakeClip("Listed", 1.0f);
    AnimationClip* other = MakeClip("Other", 1.0f);
    Use({listed}, other);
    LogCapture log;
    EXPECT_FALSE(m_Animation->PlayDefaultAnimation(kStopSameLayer));
    EXPECT_TRUE(log.Contains("Default clip could not be found in attached animations list."));
}

// Of the four list entries only the two legacy clips get a state. States are numbered without
// gaps, so B is entry 3 of the list but state 1. The null entry is passed over, and an index
// outside 0 to 1 gives null.
TEST_F(LegacyAnimation, NonLegacyClipsGetNoStateAndAWarningEach)
{
    AnimationClip* a = MakeClip("A", 1.0f);
    AnimationClip* modern = MakeClip("Modern", 1.0f, 0, false);
    AnimationClip* b = MakeClip("B", 1.0f);
    Use({a, modern, nullptr, b});
    // The capture has to begin before GetStateCount, since the states are built, and the warning
    // is logged, during that call.
    LogCapture log;
    ASSERT_EQ(2, m_Animation->GetStateCount());
    EXPECT_TRUE(log.Contains("The AnimationClip 'Modern' used by the Animation component 'Root' must be marked as Legacy."));
    EXPECT_EQ(std::string("A"), m_Animation->GetStateAtIndex(0)->name.c_str());
    EXPECT_EQ(std::string("B"), m_Animation->GetStateAtIndex(1)->name.c_str());
    EXPECT_EQ(nullptr, m_Animation->GetStateAtIndex(-1));
    EXPECT_EQ(nullptr, m_Animation->GetStateAtIndex(2));
}

// No update runs between the two plays, so the change happens inside PlayState itself: the first
// state is disabled with weight 0 and the second already has its full weight of 1.
TEST_F(LegacyAnimation, StopSameLayerStopsTheOtherStateAtOnce)
{
    AnimationClip* a = MakeClip("A", 1.0f, kWrapLoop);
    AnimationClip* b = MakeClip("B", 1.0f, kWrapLoop);
    Use({a, b});
    AnimationState& first = *m_Animation->GetStateAtIndex(0);
    AnimationState& second = *m_Animation->GetStateAtIndex(1);
    m_Animation->PlayState(first, kStopSameLayer, true, 0.0f);
    m_Animation->PlayState(second, kStopSameLayer, true, 0.0f);
    EXPECT_FALSE(first.IsEnabled());
    EXPECT_EQ(0.0f, first.weight);
    EXPECT_TRUE(second.IsEnabled());
    EXPECT_EQ(1.0f, second.weight);
}

// Queueing a clip makes a second state, a clone that names its source in parentName and waits
// disabled. The update to 1.1 passes the end of the first state and enables the clone. Once the
// clone has stopped, the component deletes it, while the state of the listed clip stays.
TEST_F(LegacyAnimation, QueuedCloneStartsAtTheEndAndIsDeletedAfterItStops)
{
    AnimationClip* clip = MakeClip("Walk", 1.0f, kWrapOnce);
    Use({clip}, clip);
    m_Animation->PlayDefaultAnimation(kStopSameLayer);
    m_Animation->GetStateAtIndex(0)->lastGlobalTime = 0.0;
    m_Animation->PlayDefaultAnimation(kQueueAfterOthers);
    ASSERT_EQ(2, m_Animation->GetStateCount());
    AnimationState* clone = m_Animation->GetStates()[1];
    EXPECT_EQ(std::string("Walk - Queued Clone"), clone->name.c_str());
    EXPECT_EQ(std::string("Walk"), clone->parentName.c_str());
    EXPECT_FALSE(clone->IsEnabled());
    m_Animation->UpdateAnimation(0.5);
    EXPECT_FALSE(clone->IsEnabled());
    m_Animation->UpdateAnimation(1.1);
    ASSERT_EQ(2u, m_Animation->GetStates().size());
    EXPECT_TRUE(clone->IsEnabled());
    // Fixes the start of the clone's first step, so that the update to 2.2 moves it by 1.1 and
    // past its length of 1.
    clone->lastGlobalTime = 1.1;
    m_Animation->UpdateAnimation(2.2);
    // The clone is deleted by now, so its pointer must not be used from here on.
    EXPECT_EQ(1u, m_Animation->GetStates().size());
}

// A queued clone waits for the playing states to end, and a looping one does not end, so five
// updates over five laps leave the entry in the queue.
TEST_F(LegacyAnimation, QueuedCloneNeverStartsBehindALoop)
{
    AnimationClip* loop = MakeClip("Loop", 1.0f, kWrapLoop);
    Use({loop}, loop);
    m_Animation->PlayDefaultAnimation(kStopSameLayer);
    m_Animation->PlayDefaultAnimation(kQueueAfterOthers);
    for (int i = 1; i <= 5; ++i)
        m_Animation->UpdateAnimation(i);
    ASSERT_EQ(1u, m_Animation->GetQueue().size());
    // Stopping all empties the queue; the next update deletes the clone.
    m_Animation->StopAll();
    EXPECT_TRUE(m_Animation->GetQueue().empty());
    m_Animation->UpdateAnimation(6.0);
    EXPECT_EQ(1u, m_Animation->GetStates().size());
}

// Within a layer the weights are divided by their sum when it exceeds 1: 1 and 3 give 1/4 and 3/4.
TEST_F(LegacyAnimation, WeightsOfOneLayerNormaliseAndHigherLayersTakeTheirShareFirst)
{
    AnimationClip* a = MakeClip("A", 1.0f);
    AnimationClip* b = MakeClip("B", 1.0f);
    Use({a, b});
    AnimationState* states[2] = {m_Animation->GetStateAtIndex(0), m_Animation->GetStateAtIndex(1)};
    const bool included[2] = {true, true};
    float weights[2];
    states[0]->weight = 1.0f;
    states[1]->weight = 3.0f;
    CalculateBlendWeights(states, 2, included, weights);
    EXPECT_FLOAT_EQ(0.25f, weights[0]);
    EXPECT_FLOAT_EQ(0.75f, weights[1]);

    // Layer 1 takes its 0.6 first, and layer 0 gets what remains: 1 x (1 - 0.6) = 0.4. The 0.6 is
    // not raised to 1, or nothing would be left for the layer below.
    states[0]->layer = 1;
    states[0]->weight = 0.6f;
    states[1]->weight = 1.0f;
    CalculateBlendWeights(states, 2, included, weights);
    EXPECT_FLOAT_EQ(0.6f, weights[0]);
    EXPECT_FLOAT_EQ(0.4f, weights[1]);
    // A higher layer at full weight leaves nothing for the lower one, even though that state's own
    // weight is 1.
    states[0]->weight = 1.0f;
    CalculateBlendWeights(states, 2, included, weights);
    EXPECT_FLOAT_EQ(0.0f, weights[1]);
}

// The first clip gives x = 0 at its start and the second holds x = 4 throughout. Weighted 1 to 3
// that is (1 x 0 + 3 x 4) / 4 = 3. The states are enabled directly, without PlayState, so only the
// sampling is under test.
TEST_F(LegacyAnimation, TwoStatesBlendTheirPositionsByWeight)
{
    AnimationClip* a = MakeClip("A", 1.0f);
    AnimationClip* b = MakeClip("B", 1.0f);
    b->m_PositionCurves[0].curve = LinearVector(0.0f, Vector3f(4, 0, 0), 1.0f, Vector3f(4, 0, 0));
    Use({a, b});
    AnimationState& first = *m_Animation->GetStateAtIndex(0);
    AnimationState& second = *m_Animation->GetStateAtIndex(1);
    first.SetEnabled(true);
    second.SetEnabled(true);
    first.weight = 1.0f;
    second.weight = 3.0f;
    first.wrappedTime = 0.0f;
    m_Animation->Sample();
    EXPECT_TRUE(m_Animation->LastSampleWasMasked());
    EXPECT_FLOAT_EQ(3.0f, ChildPosition().x);
    // A single state at a small weight still gives its full pose.
    second.SetEnabled(false);
    // Position at 0.5 is x = 0.5. If the weight of 0.2 scaled the pose, the child would end at
    // 0.1.
    first.weight = 0.2f;
    first.wrappedTime = 0.5f;
    m_Animation->Sample();
    EXPECT_FLOAT_EQ(0.5f, ChildPosition().x);
}

// q and -q are the same rotation, but added with equal weights they cancel to zero. The blend has
// to flip one to the side of the other before summing.
TEST_F(LegacyAnimation, OppositeQuaternionsBlendToTheFirst)
{
    AnimationClip* a = MakeClip("A", 1.0f);
    AnimationClip* b = MakeClip("B", 1.0f);
    // A turn of 45 degrees about Y: the parts are the sine and cosine of 22.5 degrees.
    const Quaternionf q = Normalize(Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f));
    for (AnimationClip* clip : {a, b})
    {
        AnimationClip::QuaternionCurve rotation;
        rotation.path = "Child";
        const Quaternionf value = clip == a ? q : -q;
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, value));
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, value));
        clip->m_RotationCurves.push_back(rotation);
    }
    Use({a, b});
    for (int i = 0; i < 2; ++i)
    {
        m_Animation->GetStateAtIndex(i)->SetEnabled(true);
        m_Animation->GetStateAtIndex(i)->weight = 1.0f;
    }
    m_Animation->Sample();
    const Quaternionf r = m_Child->GetTransform()->GetLocalRotation();
    // The absolute value accepts either sign of the result, as both describe the same rotation.
    EXPECT_NEAR(1.0f, std::fabs(Dot(r, q)), 1e-5f);
}

// All 33 states exist from the start, and only 32 are enabled for the first sample, so a state
// that is merely present does not force the general pass. The clips are alike and sampled at the
// same time, so both passes must give x = 0.5 however the weights are divided.
TEST_F(LegacyAnimation, ThirtyTwoStatesUseTheMaskedPassAndThirtyThreeTheGeneral)
{
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 33; ++i)
        clips.push_back(MakeClip(("S" + std::to_string(i)).c_str(), 1.0f));
    for (AnimationClip* clip : clips)
        m_Animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
    ASSERT_EQ(33, m_Animation->GetStateCount());
    for (int i = 0; i < 32; ++i)
    {
        m_Animation->GetStateAtIndex(i)->SetEnabled(true);
        m_Animation->GetStateAtIndex(i)->weight = 1.0f;
        m_Animation->GetStateAtIndex(i)->wrappedTime = 0.5f;
    }
    m_Animation->Sample();
    EXPECT_TRUE(m_Animation->LastSampleWasMasked());
    EXPECT_NEAR(0.5f, ChildPosition().x, 1e-5f);
    m_Animation->GetStates()[32]->SetEnabled(true);
    m_Animation->GetStates()[32]->weight = 1.0f;
    m_Animation->GetStates()[32]->wrappedTime = 0.5f;
    m_Animation->Sample();
    EXPECT_FALSE(m_Animation->LastSampleWasMasked());
    EXPECT_NEAR(0.5f, ChildPosition().x, 1e-5f);
}

// The clip yields two bound curves: the position of Child, and a scale for a path that does not
// exist. The missing target leaves only its own curve unbound, and the position is still written.
TEST_F(LegacyAnimation, MissingPathsStayUnboundAndDestroyedTargetsRebind)
{
    AnimationClip* clip = MakeClip("A", 1.0f);
    AnimationClip::Vector3Curve nowhere;
    nowhere.path = "Child/Missing";
    nowhere.curve = LinearVector(0.0f, Vector3f(1, 1, 1), 1.0f, Vector3f(1, 1, 1));
    clip->m_ScaleCurves.push_back(nowhere);
    Use({clip});
    AnimationState& state = *m_Animation->GetStateAtIndex(0);
    state.SetEnabled(true);
    state.weight = 1.0f;
    state.wrappedTime = 0.25f;
    m_Animation->Sample();
    ASSERT_EQ(2u, m_Animation->GetBoundCurves().size());
    int bound = 0;
    for (const AnimationBoundCurve& curve : m_Animation->GetBoundCurves())
        bound += curve.bindType != kUnbound ? 1 : 0;
    EXPECT_EQ(1, bound);
    EXPECT_FLOAT_EQ(0.25f, ChildPosition().x);

    DestroyObjectChecked(m_Child);
    m_Child = nullptr;
    // The position curve was bound to the destroyed child. Sampling must notice this and bind
    // again rather than write through the old address; the path then finds nothing, and both
    // curves end up unbound.
    m_Animation->Sample();
    for (const AnimationBoundCurve& curve : m_Animation->GetBoundCurves())
        EXPECT_EQ(kUnbound, curve.bindType);
}

// A material binding packs three values into its 32-bit type: the kind in the low 4 bits, the
// property name's index in the next 24 and the component in the top 4. Texture components count
// scale x and y as 0 and 1, then offset x and y as 2 and 3, so _MainTex.offset.x is component 2.
TEST(LegacyBinding, MaterialAttributesNameTheirPropertyAndComponent)
{
    GameObject* object = CreateGameObject("Quad", "Transform", nullptr);
    struct Case
    {
        const char* attribute;
        int kind;
        int component;
        intptr_t material;
        const char* property;
    };
    // A null property marks an attribute that must be refused with bind type 0: a suffix with an
    // extra letter, an unknown component letter, or an index with no dot after it.
    const Case cases[] = {
        {"[1].color.a", 11, 3, 1, "color"},   {"_MainTex.offset.x", 12, 2, 0, "_MainTex"}, {"_MainTex.scale.y", 12, 1, 0, "_MainTex"},
        {"_Glossiness", 10, 0, 0, "_Glossiness"}, {"_Color.r", 11, 0, 0, "_Color"},        {"_Color.rx", 0, 0, 0, nullptr},
        {"_Color.q", 0, 0, 0, nullptr},       {"[2]noDot", 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        const LegacyPropertyBinding binding = ClassifyLegacyProperty(ClassID::Material, *object, c.attribute);
        if (c.property == nullptr)
        {
            EXPECT_EQ(0, binding.bindType) << c.attribute;
            continue;
        }
        const uint32_t type = uint32_t(binding.bindType);
        // The type is read as unsigned, so that the shift by 28 below brings in zeros and a
        // component of 8 or more would not turn negative.
        EXPECT_EQ(uint32_t(c.kind), type & 0xF) << c.attribute;
        EXPECT_EQ(uint32_t(c.component), type >> 28) << c.attribute;
        EXPECT_EQ(uint32_t(MakeFastPropertyName(c.property).index) & 0xFFFFFFu, (type >> 4) & 0xFFFFFFu) << c.attribute;
        // For materials valueAddress holds no address but the index of the material, taken from
        // the leading brackets: 1 for [1].color.a, and 0 when there are none.
        EXPECT_EQ(c.material, reinterpret_cast<intptr_t>(binding.valueAddress)) << c.attribute;
    }
    DestroyObjectChecked(object);
}

TEST(LegacyBinding, CurveIDHashesReserveTheSetsMarkers)
{
    EXPECT_EQ(ComputeElfHash("") ^ 4u ^ ComputeElfHash("m_LocalPosition"), ComputeCurveIDHash("", "m_LocalPosition"));
    // The values 0 and 1 are kept free for the hash set's own markers, so even empty names must
    // hash to 2 or more.
    EXPECT_GE(ComputeCurveIDHash("", ""), 2u);
}

namespace
{
// Sets up a root without an Animation and a child with one. The child belongs to the root's
// hierarchy, so destroying the root is enough.
class BindingCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = CreateGameObject("Root", "Transform", nullptr);
        m_Child = CreateGameObject("Child", "Transform", nullptr);
        m_Child->GetTransform()->SetParent(m_Root->GetTransform(), false);
        m_Behaviour = static_cast<Animation*>(AddComponent(*m_Child, "Animation", nullptr));
    }
    void TearDown() override { DestroyObjectChecked(m_Root); }

    // Describes the curve and then binds it straight to the given object. The path only goes into
    // the description and no lookup follows it, so the caller passes the object that belongs to
    // the path. The result is the kind of value bound, or -1 when nothing fits.
    int32_t Bind(GameObject& target, const char* path, int32_t classID, const char* attribute, BoundCurve& out)
    {
        GenericBinding binding;
        m_Cache.CreateGenericBinding(path, classID, kInstanceIDNone, attribute, false, binding);
        return m_Cache.BindCurve(binding, *target.GetTransform(), out);
    }

    GenericAnimationBindingCache m_Cache;
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    Animation* m_Behaviour = nullptr;
};
} // namespace

// The size of the value decides, not its sign: 0.0005 counts as false, while -0.002 counts as
// true. The setter answers whether the stored value changed, so writing 1 over true gives false.
TEST_F(BindingCache, BoolFieldsTreatSmallValuesAsFalse)
{
    // A bool field, and the one-byte enabled flag stored as a bool.
    for (const char* field : {"m_PlayAutomatically", "m_Enabled"})
    {
        BoundCurve bound;
        ASSERT_EQ(kBindingResultBool, Bind(*m_Child, "Child", ClassID::Animation, field, bound)) << field;
        EXPECT_EQ(kBindBool, bound.bindType);
        EXPECT_EQ(m_Behaviour, bound.targetObject);
        // The answer is not checked, because it depends on what the field held before; the call
        // only makes sure that it is true.
        SetBoundCurveFloatValue(bound, 1.0f);
        EXPECT_TRUE(SetBoundCurveFloatValue(bound, 0.0005f));
        EXPECT_EQ(0.0f, GetBoundCurveFloatValue(bound));
        EXPECT_TRUE(SetBoundCurveFloatValue(bound, -0.002f));
        EXPECT_EQ(1.0f, GetBoundCurveFloatValue(bound));
        EXPECT_FALSE(SetBoundCurveFloatValue(bound, 1.0f));
    }
    // The writes went into the component itself, and the last value left there is true.
    EXPECT_TRUE(m_Behaviour->m_PlayAutomatically);
}

TEST_F(BindingCache, ActivityOfAChildIsAnimatedButNotTheRoots)
{
    BoundCurve root;
    // The object that holds the animation would switch itself off, so its own activity is refused.
    EXPECT_EQ(-1, Bind(*m_Root, "", ClassID::GameObject, "m_IsActive", root));
    BoundCurve child;
    ASSERT_EQ(kBindingResultBool, Bind(*m_Child, "Child", ClassID::GameObject, "m_IsActive", child));
    // The object does become inactive, yet the answer is false: for activity, unlike the bool
    // fields above, the result does not report the change.
    EXPECT_FALSE(SetBoundCurveFloatValue(child, 0.0f));
    EXPECT_FALSE(m_Child->IsSelfActive());
    SetBoundCurveFloatValue(child, 1.0f);
    EXPECT_TRUE(m_Child->IsSelfActive());
}

// An unbound type alone does not mean failure. Animator curves give a valid float result with no
// target to write to, whereas a missing field gives -1; callers have to look at the result to tell
// them apart.
TEST_F(BindingCache, AnimatorCurvesAreFloatsBoundToNothingAndMissingFieldsAreUnbound)
{
    BoundCurve animator;
    EXPECT_EQ(kBindingResultFloat, Bind(*m_Child, "Child", ClassID::Animator, "Speed", animator));
    EXPECT_EQ(kUnbound, animator.bindType);
    BoundCurve missing;
    EXPECT_EQ(-1, Bind(*m_Child, "Child", ClassID::Animation, "m_NoSuchField", missing));
    EXPECT_EQ(kUnbound, missing.bindType);
    BoundCurve noComponent;
    // Root has no MeshRenderer, so there is no component to find the field on.
    EXPECT_EQ(-1, Bind(*m_Root, "", ClassID::MeshRenderer, "m_Enabled", noComponent));
}

TEST_F(BindingCache, CustomTypesOutsideTheTableAreRefused)
{
    LogCapture log;
    // The pointer does not lead to a real binding, so the refusal must come before any use of it.
    EXPECT_FALSE(m_Cache.RegisterIAnimationBinding(ClassID::Renderer, 31, reinterpret_cast<IAnimationBinding*>(this)));
    EXPECT_EQ(1u, log.Messages().size());
    EXPECT_GT(m_Cache.GetNativeTableSlots(), size_t(363));
}

TEST_F(LegacyAnimation, StoredFormHoldsTwelveBytesPerClipAndMapsOldCullingTypes)
{
    // Written as 3 and mapped only on reading, so the stored bytes keep the old value.
    m_Animation->m_CullingType = 3;
    Use({MakeClip("A", 1.0f), MakeClip("B", 1.0f), MakeClip("C", 1.0f)});
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write(0);
    write.GetCachedWriter().InitWrite(memory);
    m_Animation->TransferWrite(write);
    write.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    const Bytes bytes(out.begin(), out.end());
    // Behaviour (12 + 1 + 3 padding), default clip 12, the list 4 + 3 x 12,
    // wrap mode 4, two bools + 2 padding, culling type 4.
    EXPECT_EQ(16u + 12u + 4u + 3u * 12u + 4u + 4u + 4u, bytes.size());
    // The list's count follows the 16 bytes of the Behaviour and the 12 of the default clip.
    EXPECT_EQ(3u, ReadU32(bytes, 16 + 12));

    // The copy sits on the other object, so that nothing in it can come from the component that
    // was written.
    Animation* copy = static_cast<Animation*>(AddComponent(*m_Child, "Animation", nullptr));
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    BinaryReadTransfer read(0, kMemTempAlloc);
    read.GetCachedReader().InitRead(source, 0, bytes.size());
    copy->TransferRead(read);
    read.GetCachedReader().End();
    EXPECT_EQ(kAnimateWhenVisible, copy->m_CullingType);
    EXPECT_EQ(3u, copy->m_Animations.size());
}

// Runs the mapping of culling types through the two other read paths, the byte-swapping one and
// the one driven by a type tree. Each path needs the mapping for itself, and a value changed in
// one alone would show here.
TEST_F(LegacyAnimation, BigEndianAndConvertedReadsMapOldCullingTypesToo)
{
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(0, tree);
        // The tree is built from the live object, whose address range is given first. It describes
        // the layout and not the values, so one tree serves every case below.
        build.SetObjectRange(m_Animation, sizeof(Animation));
        m_Animation->TransferTypeTree(build);
    }
    // Stored 2 and 3 are the older names of culling while invisible.
    const std::pair<int32_t, int32_t> cases[] = {{0, kAnimateAlways}, {1, kAnimateWhenVisible}, {2, kAnimateWhenVisible}, {3, kAnimateWhenVisible}};
    for (const auto& [stored, expected] : cases)
    {
        m_Animation->m_CullingType = stored;
        // A second word that no mapping touches: it shows that the bytes were turned and that the
        // fields are still aligned.
        m_Animation->m_WrapMode = 2;
        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryWriteTransfer write(0);
        write.GetCachedWriter().InitWrite(memory);
        m_Animation->TransferWrite(write);
        write.GetCachedWriter().CompleteWriting();
        dynamic_array<uint8_t> out(kMemTempAlloc);
        memory.CopyTo(out);
        // No references and no clips: the words to turn are the wrap mode and the culling type.
        Bytes bigEndian(out.begin(), out.end());
        ASSERT_EQ(44u, bigEndian.size());
        // With an empty list the wrap mode starts at 16 + 12 + 4 = 32. The two bools and their
        // padding fill 36 to 39, and the culling type starts at 40. The other words are zero and
        // read the same in either order.
        std::reverse(bigEndian.begin() + 32, bigEndian.begin() + 36);
        std::reverse(bigEndian.begin() + 40, bigEndian.begin() + 44);

        GameObject* holder = CreateGameObject("Reader", "Transform", nullptr);
        GameObject* otherHolder = CreateGameObject("Converter", "Transform", nullptr);
        Animation* swapped = static_cast<Animation*>(AddComponent(*holder, "Animation", nullptr));
        ASSERT_NE(nullptr, swapped);
        {
            TestBlockSource source(bigEndian, 256);
            SwappedBinaryReadTransfer read(0, kMemTempAlloc);
            read.GetCachedReader().InitRead(source, 0, bigEndian.size());
            swapped->TransferReadSwapped(read);
            // The reader must stop exactly at the end; a different position would mean that a
            // field was skipped or read with the wrong size.
            EXPECT_EQ(bigEndian.size(), read.GetCachedReader().End());
        }
        EXPECT_EQ(expected, swapped->m_CullingType) << stored;
        EXPECT_EQ(2, swapped->m_WrapMode);

        Animation* converted = static_cast<Animation*>(AddComponent(*otherHolder, "Animation", nullptr));
        ASSERT_NE(nullptr, converted);
        {
            TestBlockSource source(bigEndian, 256);
            ConvertingReadTransfer read;
            // Here the tree describes the stored data, and the flag says that its words are in the
            // other byte order.
            read.Setup(tree.Root(), 0, int64_t(bigEndian.size()), kSwapEndianess, kMemTempAlloc);
            read.GetCachedReader().InitRead(source, 0, bigEndian.size());
            converted->TransferConverting(read);
            read.GetCachedReader().End();
        }
        EXPECT_EQ(expected, converted->m_CullingType) << stored;
        EXPECT_EQ(2, converted->m_WrapMode);
        DestroyObjectChecked(holder);
        DestroyObjectChecked(otherHolder);
    }
}

// Having a state is not enough to be updated. Without renderers the component is never visible, so
// in this mode its node stays out of the update lists; once it animates always, AddToManager links
// it.
TEST_F(LegacyAnimation, AnimateWhenVisibleWithoutRenderersNeverJoinsAList)
{
    m_Animation->m_CullingType = kAnimateWhenVisible;
    Use({MakeClip("A", 1.0f, kWrapLoop)});
    EXPECT_EQ(1, m_Animation->GetStateCount());
    EXPECT_FALSE(m_Animation->IsVisible());
    EXPECT_FALSE(m_Animation->GetUpdateNode().IsLinked());
    m_Animation->m_CullingType = kAnimateAlways;
    m_Animation->AddToManager();
    EXPECT_TRUE(m_Animation->GetUpdateNode().IsLinked());
}

// Records match states by position. The first disables state 0 and sets weight 0.5 and time 2.25,
// which wraps to 0.25 in the one-second loop. The second has a weight that is not a number, so
// state 1 stays disabled. The third has no state to go to. The whole call logs one message.
TEST_F(LegacyAnimation, NetworkRecordsApplyToTheLocalStatesOnly)
{
    AnimationClip* clip = MakeClip("Loop", 1.0f, kWrapLoop);
    AddEvent(*clip, 0.5f, "Skipped");
    Use({clip, MakeClip("Other", 1.0f)});
    AnimationStateNetworkProvider provider;
    ASSERT_EQ(2, provider.GetNetworkStateCount(*m_Animation));
    AnimationState& state = *m_Animation->GetStateAtIndex(0);
    m_Animation->PlayState(state, kStopSameLayer, true, 0.0f);

    AnimationStateNetworkRecord records[3] = {};
    records[0] = {0, {}, 0.5f, 2.25f};
    records[1] = {1, {}, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    records[2] = {1, {}, 1.0f, 1.0f};
    LogCapture log;
    provider.SetNetworkStates(*m_Animation, records, 3);
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FLOAT_EQ(0.5f, state.weight);
    EXPECT_EQ(2.25, state.time);
    EXPECT_FLOAT_EQ(0.25f, state.wrappedTime);
    EXPECT_FALSE(m_Animation->GetStateAtIndex(1)->IsEnabled());
    EXPECT_EQ(1u, log.Messages().size());

    // The jump from 0 to 2.25 fires nothing; the next step seeks from there.
    records[0] = {1, {}, 1.0f, 0.0f};
    // Starts state 0 again at time 0 with full weight; with a count of 1 the other state is left
    // alone. The step to 0.4 then stays short of the event at 0.5, and the step to 0.6 passes it.
    provider.SetNetworkStates(*m_Animation, records, 1);
    state.lastGlobalTime = 0.0;
    state.UpdateTime(0.4, *m_Animation);
    EXPECT_TRUE(s_Fired.empty());
    state.UpdateTime(0.6, *m_Animation);
    EXPECT_EQ((std::vector<std::string>{"Skipped"}), s_Fired);

    AnimationStateNetworkRecord sent[2] = {};
    // The count of 5 is more than the two states, and the array has room for two, so the provider
    // must fill only as many records as there are states.
    provider.GetNetworkStates(*m_Animation, sent, 5);
    EXPECT_EQ(1, sent[0].enabled);
    EXPECT_FLOAT_EQ(0.6f, sent[0].time);
}

namespace
{
// Pairs of the callback's letter and the child's x at that moment, in call order.
std::vector<std::pair<char, float>> s_Seen;
// The callbacks take no arguments, so the object they read has to be reachable from here. It must
// be set before the loop runs.
GameObject* s_Watched = nullptr;
// The letter is a template argument, which gives each slot a plain function of its own that knows
// where it was called.
template<char kWhere>
void RecordWatchedX()
{
    s_Seen.push_back({kWhere, s_Watched->GetTransform()->GetLocalPosition().x});
}
using PhysicsRateAnimation = PlayerTest;
} // namespace

// The child moves one unit per second, so its x is the animation time. The 10-second clip keeps
// the loop point out of reach, and differences in x are then differences in time.
TEST_F(PhysicsRateAnimation, AnimatePhysicsAdvancesOncePerFixedStepAndNotPerFrame)
{
    RegisterLegacyAnimationUpdate();
    GameObject* root = AddGameObject("Root");
    s_Watched = AddGameObject("Child");
    s_Watched->GetTransform()->SetParent(root->GetTransform(), false);
    Animation* animation = static_cast<Animation*>(AddComponent(*root, "Animation", nullptr));
    ASSERT_NE(nullptr, animation);
    animation->m_PlayAutomatically = false;
    animation->m_AnimatePhysics = true;
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    clip->m_Legacy = true;
    clip->m_WrapMode = kWrapLoop;
    AnimationClip::Vector3Curve position;
    position.path = "Child";
    position.curve = LinearVector(0.0f, Vector3f(0, 0, 0), 10.0f, Vector3f(10.0f, 0, 0));
    clip->m_PositionCurves.push_back(position);
    animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
    animation->PlayState(*animation->GetStateAtIndex(0), kStopSameLayer, true, 0.0f);
    // Comes after the clip and the physics flag are set, so that the component joins the update
    // lists in its final setup.
    animation->AddToManager();
    ASSERT_TRUE(animation->GetUpdateNode().IsLinked());

    // After the fixed step of the animation and after its frame update.
    GetPlayerLoopCallbacks().slots[38] = &RecordWatchedX<'f'>;
    GetPlayerLoopCallbacks().slots[56] = &RecordWatchedX<'u'>;
    // Uses up the fixed steps that are already due, so that the frame below runs only its own.
    while (m_Time->StepFixedTime())
    {
    }
    s_Seen.clear();
    // A 20 Hz frame holds two 0.02 s fixed steps.
    AdvanceFrames(1, 20);
    PlayerLoop();
    // The frame lasts 1 / 20 = 0.05 s and holds two steps of 0.02 s, with 0.01 s left over. That
    // gives two records from the fixed step and one from the frame update, in this order.
    ASSERT_EQ(3u, s_Seen.size());
    EXPECT_EQ('f', s_Seen[0].first);
    EXPECT_EQ('f', s_Seen[1].first);
    EXPECT_EQ('u', s_Seen[2].first);
    // Each fixed step moves the child by one fixed delta, 0.02, and not by the frame's 0.05.
    EXPECT_NEAR(m_Time->GetFixedDeltaTime(), s_Seen[1].second - s_Seen[0].second, 1e-4f);
    // The frame update leaves the pose of the last fixed step.
    EXPECT_EQ(s_Seen[1].second, s_Seen[2].second);
    // The component goes before the clip it refers to.
    DestroyObjectChecked(root);
    DestroyObjectChecked(clip);
}
