/*
 * Steps a state machine through evaluations and checks its memory, its output and the calls it
 * makes on a fake graph and callback. MachineFixture builds the test controller, makes the values,
 * memory and workspace from it and passes them to EvaluateStateMachine. The memory carries the
 * state from one step to the next, so the number of Evaluate calls in a test matters, and some
 * effects show only one call later. The fake graph plays nothing: it stores what it is told and
 * maps ports to mixers, which makes port swaps visible. Transition and condition rules are also
 * tested directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "Runtime/animation/vantim/RuntimeMemory.h"
#include "Runtime/animation/vantim/StateMachineEvaluation.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"

using namespace vantim;

namespace
{
// Motion-set mixers of plain records: each port names a state mixer, the
// spare port a pose playable without inputs.
class FakeStateGraph : public StateMachineGraph
{
public:
    // What the evaluator last set on one input. The defaults mean no clip and no event, so an
    // input that was never touched can be recognised.
    struct Input
    {
        float weight = 0.0f;
        uint32_t clip = kNoClip;
        uint32_t code = kStateNoEvent;
        StateClipSettings settings;
        StateClipTime time;
    };
    struct Mixer
    {
        std::vector<Input> inputs;
        // Counts the poses captured into this mixer, through either of the two capture calls.
        int captures = 0;
    };

    // Makes three mixers for each motion set, with port p of set i starting at mixer i * 3 + p.
    // With one set and four inputs, mixers 0 and 1 get four inputs each and mixer 2 stays empty as
    // the pose playable.
    FakeStateGraph(uint32_t motionSets, uint32_t inputsPerState) : mixers(motionSets * 3), ports(motionSets), portWeights(motionSets)
    {
        for (uint32_t i = 0; i < motionSets; ++i)
        {
            for (uint32_t p = 0; p < 3; ++p)
                ports[i][p] = i * 3 + p;
            // Stops at 2 so that the third mixer has no inputs. Reads from it then give the
            // fallback values, and writes do nothing.
            for (uint32_t p = 0; p < 2; ++p)
                mixers[i * 3 + p].inputs.resize(inputsPerState);
        }
    }

    // Goes through the port table, so the same port can lead to another mixer after a swap. Set
    // and port are not range checked; only input indices are.
    Mixer& At(uint32_t set, uint32_t port) { return mixers[ports[set][port]]; }
    const Mixer& At(uint32_t set, uint32_t port) const { return mixers[ports[set][port]]; }
    // Null for an input the mixer does not have, which the setters below ignore. The pointer
    // belongs to the mixer and not to the port, so look it up again after a step that may swap
    // ports.
    Input* In(uint32_t set, uint32_t port, uint32_t input)
    {
        Mixer& m = At(set, port);
        return input < m.inputs.size() ? &m.inputs[input] : nullptr;
    }

    void SetPortWeight(uint32_t set, uint32_t port, float weight) override { portWeights[set][port] = weight; }
    // Exchanges only the table entries. Clips, times and capture counts travel with their mixers,
    // while port weights stay with the port number.
    void SwapPorts(uint32_t set, uint32_t a, uint32_t b) override { std::swap(ports[set][a], ports[set][b]); }
    // The count goes to the mixer behind the port at this moment and stays with it through later
    // swaps.
    void CapturePortPose(uint32_t set, uint32_t port) override { ++At(set, port).captures; }
    uint32_t GetStateInputCount(uint32_t set, uint32_t port) const override { return uint32_t(At(set, port).inputs.size()); }
    float GetStateInputWeight(uint32_t set, uint32_t port, uint32_t input) const override
    {
        const Mixer& m = At(set, port);
        return input < m.inputs.size() ? m.inputs[input].weight : 0.0f;
    }
    void SetStateInputWeight(uint32_t set, uint32_t port, uint32_t input, float weight) override
    {
        if (Input* in = In(set, port, input))
            in->weight = weight;
    }
    // Changes the clip alone. Weight, event code, settings and time keep their values until they
    // are set themselves.
    void SetStateClip(uint32_t set, uint32_t port, uint32_t input, uint32_t clip) override
    {
        if (Input* in = In(set, port, input))
            in->clip = clip;
    }
    // Each bound clip is 2 seconds long. Without a clip the result is false and length is left as
    // it was.
    bool GetStateClipLength(uint32_t set, uint32_t port, uint32_t input, float& length) const override
    {
        const Mixer& m = At(set, port);
        if (input >= m.inputs.size() || m.inputs[input].clip == kNoClip)
            return false;
        length = 2.0f;
        return true;
    }
    uint32_t GetStateClipEventCode(uint32_t set, uint32_t port, uint32_t input) const override
    {
        const Mixer& m = At(set, port);
        return input < m.inputs.size() ? m.inputs[input].code : kStateNoEvent;
    }
    void SetStateClipEventCode(uint32_t set, uint32_t port, uint32_t input, uint32_t code) override
    {
        if (Input* in = In(set, port, input))
            in->code = code;
    }
    void SetStateClipSettings(uint32_t set, uint32_t port, uint32_t input, const StateClipSettings& settings) override
    {
        if (Input* in = In(set, port, input))
            in->settings = settings;
    }
    void SetStateClipTime(uint32_t set, uint32_t port, uint32_t input, const StateClipTime& time) override
    {
        if (Input* in = In(set, port, input))
            in->time = time;
    }
    void CaptureStatePose(uint32_t set, uint32_t port) override { ++At(set, port).captures; }

    // Kept in creation order for the whole test, so mixers[2] finds the pose playable of set 0
    // whichever port it is on.
    std::vector<Mixer> mixers;
    // Indexed by set, then port; the value is an index into mixers.
    std::vector<std::array<uint32_t, 3>> ports;
    std::vector<std::array<float, 3>> portWeights;
};

class RecordingCallback : public StateMachineCallback
{
public:
    bool IsGraphValid() const override { return valid; }
    bool WantsStateMachineMessages() const override { return true; }
    // The message is stored before the graph turns invalid, so the one that caused it is still in
    // the list. The layer is cast to unsigned only so that the three numbers fit one array.
    void SendStateMachineMessage(uint32_t fullPathID, int32_t layer, uint32_t code) override
    {
        messages.push_back({fullPathID, uint32_t(layer), code});
        if (invalidateOnMessage)
            valid = false;
    }
    bool valid = true;
    // When set, the first message ends the validity of the graph, as user code could do from
    // inside a callback.
    bool invalidateOnMessage = false;
    std::vector<std::array<uint32_t, 3>> messages;
};

// The test controller with its memory, values, workspace and a fake graph.
struct MachineFixture
{
    // The controller must be built first, because everything else takes its shape from the
    // constant. The defaults are copied into separate values, so a test can change a parameter
    // without changing the constant.
    MachineFixture()
    {
        controller.Build();
        values = CreateValueArray(*controller.constant->m_Values, allocator);
        CopyValueArray(*controller.constant->m_DefaultValues, *values);
        memory = CreateStateMachineMemory(Machine(), allocator);
        scratch = CreateControllerScratch(*controller.constant, allocator);
        // Borrowed from the scratch, so only the scratch is destroyed.
        workspace = scratch->workspaces[0];
        output.graph = &graph;
        input.values = values;
        input.request = &request;
        input.callback = &callback;
        input.deltaTime = 0.1f;
    }
    // This body runs before the members are destroyed, so the allocator is still there to take the
    // records back.
    ~MachineFixture()
    {
        DestroyControllerScratch(scratch, allocator);
        DestroyStateMachineMemory(memory, allocator);
        DestroyValueArray(values, allocator);
    }
    StateMachineConstant& Machine() { return controller.Machine(); }
    // Input, output and memory are kept between calls, so one call is one step of 0.1 seconds and
    // the output is that of the latest step.
    void Evaluate() { EvaluateStateMachine(Machine(), input, output, *memory, *workspace); }

    TestController controller;
    memory::ChainedAllocator allocator;
    ValueArray* values = nullptr;
    StateMachineMemory* memory = nullptr;
    ControllerScratch* scratch = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    // One motion set with four inputs on each state mixer, so the set index is 0 throughout these
    // tests.
    FakeStateGraph graph{1, 4};
    RecordingCallback callback;
    StateRequest request;
    StateMachineInput input;
    StateMachineOutput output;
};

} // namespace

TEST(StateMachineEvaluation, ExitTimeWindows)
{
    struct Case
    {
        float exitTime;
        float previous;
        float current;
        bool fires;
        float overshoot;
    };
    // Below 1 the exit time comes round in each loop: from 1.9 to 2.8 the time passes 2.75 and
    // overshoots by 0.05. From 1 up it is a single moment: 2.5 fires between 2.4 and 2.6 but not
    // between 3.4 and 3.6. The start of the window is excluded, so a step beginning at exactly 2.5
    // does not fire. An exit time of 0 fires as the loop wraps at 1.
    const Case cases[] = {
        {0.75f, 0.5f, 0.8f, true, 0.05f},  {0.75f, 1.9f, 2.8f, true, 0.05f}, {0.75f, 0.8f, 0.9f, false, 0.0f},
        {0.75f, 0.7f, 1.5f, true, 0.75f},  {2.5f, 2.4f, 2.6f, true, 0.1f},   {2.5f, 3.4f, 3.6f, false, 0.0f},
        {2.5f, 2.5f, 2.7f, false, 0.0f},   {0.0f, 0.9f, 1.1f, true, 0.1f},
    };
    for (const Case& c : cases)
    {
        TransitionConstant transition;
        transition.m_HasExitTime = true;
        transition.m_ExitTime = c.exitTime;
        TransitionResult result;
        // The window takes the current time first, the reverse of the order in the cases. The
        // context can stay empty because the transition has no conditions to look up.
        EvaluateTransition(transition, TransitionWindow{c.current, c.previous}, result, ConditionContext{});
        EXPECT_EQ(c.fires, result.fires != 0) << c.exitTime << " " << c.previous << " -> " << c.current;
        EXPECT_NEAR(c.overshoot, result.overshoot, 1e-5f);
    }
}

TEST(StateMachineEvaluation, TransitionWithoutExitTimeOrConditionsNeverFires)
{
    TransitionConstant transition;
    TransitionResult result;
    // An empty condition list does not count as fulfilled. Otherwise such a transition would leave
    // its state at once.
    EvaluateTransition(transition, TransitionWindow{0.5f, 0.0f}, result, ConditionContext{});
    EXPECT_EQ(0, result.fires);
}

TEST(StateMachineEvaluation, ConditionsByParameterType)
{
    memory::ChainedAllocator allocator;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, 3, allocator);
    // Each value is the first of its kind, so all three have index 0 in different arrays. A
    // trigger shares the array of the bools.
    constant->m_ValueArray[0] = ValueConstant{11, kIntType, 0};
    constant->m_ValueArray[1] = ValueConstant{12, kFloatType, 0};
    constant->m_ValueArray[2] = ValueConstant{13, kTriggerType, 0};
    ValueArray* values = CreateValueArray(*constant, allocator);
    values->m_IntValues[0] = 3;
    values->m_FloatValues[0] = 0.5f;
    values->m_BoolValues[0] = true;
    struct Case
    {
        uint32_t mode;
        uint32_t id;
        float threshold;
        bool holds;
    };
    // Equality is never true for a float, even at exactly 0.5, and a bool test on a float fails as
    // well. The integer 3 is greater than the threshold 2.5. An unknown mode and an identifier
    // that is not in the constant both give false.
    const Case cases[] = {
        {kConditionEquals, 11, 3.0f, true},    {kConditionNotEqual, 11, 3.0f, false}, {kConditionGreater, 11, 2.5f, true},
        {kConditionLess, 11, 2.5f, false},     {kConditionEquals, 12, 0.5f, false},   {kConditionGreater, 12, 0.25f, true},
        {kConditionIf, 13, 0.0f, true},        {kConditionIfNot, 13, 0.0f, false},    {kConditionIf, 12, 0.0f, false},
        {5, 11, 3.0f, false},                  {kConditionEquals, 99, 3.0f, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = c.id;
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(c.holds, EvaluateCondition(condition, constant, values)) << c.mode << " on " << c.id;
    }
    DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

TEST(StateMachineEvaluation, FirstEvaluationEntersTheDefaultStateAndBindsItsClip)
{
    MachineFixture f;
    // The parameter is true by default and would start the transition to state 1. Clearing it
    // keeps the machine in its default state.
    f.values->m_BoolValues[0] = false;
    // Marks the first evaluation, which enters the default state and does not update it.
    f.input.firstEval = 1;
    f.Evaluate();
    EXPECT_EQ(0u, f.memory->m_CurrentStateIndex);
    EXPECT_EQ(uint32_t(kStateEntered), f.output.currentStateCode);
    EXPECT_EQ(1, f.output.clipsRebound);
    const FakeStateGraph::Input& clip = *f.graph.In(0, kCurrentStatePort, 0);
    EXPECT_EQ(0u, clip.clip);
    EXPECT_FLOAT_EQ(1.0f, clip.weight);
    EXPECT_EQ(uint32_t(kStateEntered), clip.code);
    EXPECT_FLOAT_EQ(1.0f, f.memory->m_MotionSetAutoWeightArray[0]);

    // The controller counts its first evaluation on to 2: an update then.
    f.input.firstEval = 2;
    f.Evaluate();
    EXPECT_EQ(uint32_t(kStateUpdated), f.output.currentStateCode);
    EXPECT_EQ(0, f.output.clipsRebound);
    // The leaf's duration is 1 with no clip constants: 0.1 of it per step.
    EXPECT_NEAR(0.2f, f.memory->m_CurrentStatePreviousTime, 1e-6f);
    // The clip gets seconds and not the normalised time: 0.2 of the graph's fixed 2 second length
    // is 0.4.
    EXPECT_NEAR(0.4f, f.graph.In(0, kCurrentStatePort, 0)->time.time, 1e-6f);
}

TEST(StateMachineEvaluation, TransitionBlendsThenCompletes)
{
    MachineFixture f;
    // Gives state 1 a leaf of its own with clip 2, so its mixer can be told from that of state 0,
    // which plays clip 0.
    f.Machine().m_StateConstantArray[1]->m_BlendTreeConstantArray[0] = f.controller.Leaf(2);
    f.Evaluate();
    ASSERT_TRUE(f.memory->m_InTransition);
    EXPECT_EQ(1u, f.memory->m_NextStateIndex);
    EXPECT_EQ(0, f.memory->m_TransitionIndex);
    EXPECT_EQ(0, f.memory->m_TransitionSourceStateIndex);
    EXPECT_EQ(uint32_t(kStateEntered), f.output.nextStateCode);
    EXPECT_EQ(2u, f.graph.In(0, kNextStatePort, 0)->clip);
    EXPECT_FLOAT_EQ(1.0f, f.graph.In(0, kNextStatePort, 0)->weight);
    // The step that starts the transition does not advance it; that begins with the next one.
    EXPECT_FLOAT_EQ(0.0f, f.memory->m_TransitionTime);

    f.Evaluate();
    // 0.1 s of a 1 s state over a 0.25 transition.
    EXPECT_NEAR(0.4f, f.memory->m_TransitionTime, 1e-5f);
    EXPECT_NEAR(0.6f, f.graph.portWeights[0][kCurrentStatePort], 1e-5f);
    EXPECT_NEAR(0.4f, f.graph.portWeights[0][kNextStatePort], 1e-5f);

    // The time goes from 0.4 to 0.8 and then to 1.2, so the second of these steps passes the end
    // and completes the transition.
    f.Evaluate();
    f.Evaluate();
    EXPECT_FALSE(f.memory->m_InTransition);
    EXPECT_EQ(1u, f.memory->m_CurrentStateIndex);
    EXPECT_EQ(0u, f.memory->m_ExitStateIndex);
    // The index already names the new state, while the code still reports the one that was left in
    // this step.
    EXPECT_EQ(uint32_t(kStateLeft), f.output.currentStateCode);
    // Completion changes the memory only and leaves this flag. The graph keeps its ports until the
    // next evaluation acts on the flag and clears it.
    EXPECT_TRUE(f.memory->m_CleanAfterTransition);

    // The next evaluation moves the thrust mixer to port 0.
    f.Evaluate();
    EXPECT_FALSE(f.memory->m_CleanAfterTransition);
    EXPECT_EQ(2u, f.graph.In(0, kCurrentStatePort, 0)->clip);
    EXPECT_EQ(kNoClip, f.graph.In(0, kNextStatePort, 0)->clip);
    EXPECT_FLOAT_EQ(1.0f, f.graph.portWeights[0][kCurrentStatePort]);
}

TEST(StateMachineEvaluation, ZeroDurationTransitionCompletesInOneEvaluation)
{
    MachineFixture f;
    f.Machine().m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_TransitionDuration = 0.0f;
    // The transition starts and ends in the same call, so it is never seen as running between two
    // steps.
    f.Evaluate();
    EXPECT_FALSE(f.memory->m_InTransition);
    EXPECT_EQ(1u, f.memory->m_CurrentStateIndex);
    EXPECT_EQ(uint32_t(kStateLeft), f.output.currentStateCode);
}

TEST(StateMachineEvaluation, NoCallbackStopsBeforeTransitions)
{
    MachineFixture f;
    // The parameter is still true, so with a callback this step would start the transition.
    f.input.callback = nullptr;
    f.Evaluate();
    EXPECT_FALSE(f.memory->m_InTransition);
}

TEST(StateMachineEvaluation, SelectorsSendMessagesAndCyclesEnd)
{
    MachineFixture f;
    f.controller.AddSelectorLoop();
    StateMachineConstant& machine = f.Machine();
    machine.m_SelectorStateConstantArray[0]->m_IsEntry = true;
    machine.m_SelectorStateConstantArray[0]->m_FullPathID = 7;
    machine.m_SelectorStateConstantArray[1]->m_FullPathID = 9;
    // Conditions are read from the fixture's own values and not from the constant's defaults.
    const ConditionContext context{f.controller.constant->m_Values.Get(), f.values};
    // The destination leads to selector 0, as the path 7 of the first message shows, and that one
    // leads on to selector 1 and back. A chain without an end gives state 0.
    EXPECT_EQ(0u, ResolveSelectorDestination(machine, context, 30000, f.input, *f.memory, *f.workspace));
    // Two selectors: at most three crossings before the chain is given up.
    ASSERT_EQ(3u, f.callback.messages.size());
    EXPECT_EQ((std::array<uint32_t, 3>{7, 0, kEntrySelectorCrossed}), f.callback.messages[0]);
    EXPECT_EQ((std::array<uint32_t, 3>{9, 0, kExitSelectorCrossed}), f.callback.messages[1]);

    // Breaks the loop: the chain now goes from selector 0 to selector 1 and ends in state 1.
    machine.m_SelectorStateConstantArray[1]->m_TransitionConstantArray[0]->m_Destination = 1;
    f.callback.messages.clear();
    f.memory->m_TransitionType = 1;
    EXPECT_EQ(1u, ResolveSelectorDestination(machine, context, 30000, f.input, *f.memory, *f.workspace));
    // The type started as 1. Crossing the entry and the exit selector adds 2 and 4 and keeps the
    // bit that was there.
    EXPECT_EQ(1u + 2u + 4u, f.memory->m_TransitionType);

    // The first message now makes the graph invalid, and the chain stops there with 0 although it
    // would have led to state 1.
    f.callback.invalidateOnMessage = true;
    EXPECT_EQ(0u, ResolveSelectorDestination(machine, context, 30000, f.input, *f.memory, *f.workspace));
    EXPECT_EQ(0u, ResolveSelectorDestination(machine, context, 30005, f.input, *f.memory, *f.workspace));
}

TEST(StateMachineEvaluation, ConsumedTriggerIsMarked)
{
    MachineFixture f;
    // The values were created while this was still a bool. That works because triggers are stored
    // in the same array, and the type alone decides whether a use is marked.
    f.controller.constant->m_Values->m_ValueArray[0].m_Type = kTriggerType;
    f.Evaluate();
    ASSERT_TRUE(f.memory->m_InTransition);
    ASSERT_EQ(1u, f.workspace->triggerResetCount);
    // The mark stands at the entry's position in the value constant, here 0.
    EXPECT_EQ(1, f.workspace->triggerResets[0]);
}

TEST(StateMachineEvaluation, RequestStartsADynamicTransition)
{
    MachineFixture f;
    // With the parameter false no transition of the controller can fire, so only the request can
    // start one.
    f.values->m_BoolValues[0] = false;
    f.Evaluate();
    f.request = StateRequest{TestNameHash("Thrust"), 0.25f, 0.5f, 0.0f, 0.0f, false};
    // A filled request alone does nothing. This flag makes the next evaluation take it up, and the
    // evaluation clears it so that the request is used once.
    f.memory->m_ActiveGotoState = true;
    f.Evaluate();
    EXPECT_TRUE(f.memory->m_InTransition);
    EXPECT_TRUE(f.memory->m_InDynamicTransition);
    EXPECT_EQ(1u, f.memory->m_NextStateIndex);
    // A requested transition has no constant behind it, so there is no index to store.
    EXPECT_EQ(-1, f.memory->m_TransitionIndex);
    EXPECT_FALSE(f.memory->m_ActiveGotoState);
    // The next state begins at the 0.25 given in the request, without this step's time added.
    EXPECT_NEAR(0.25f, f.memory->m_NextStatePreviousTime, 1e-6f);
}

TEST(StateMachineEvaluation, IndicesOutsideTheConstantAreNotFollowed)
{
    MachineFixture f;
    // All three indices lie past the ends of the arrays they point into. The lookup must give
    // null, and the evaluation must fall back to state 0 without reading them.
    f.memory->m_CurrentStateIndex = 40;
    f.memory->m_TransitionIndex = 12;
    f.memory->m_TransitionSourceStateIndex = 30;
    EXPECT_EQ(nullptr, GetActiveTransition(f.Machine(), *f.memory));
    f.Evaluate();
    EXPECT_EQ(0u, f.memory->m_CurrentStateIndex);

    // A second fixture, because the bad next index is only of use while a transition is running.
    // Here the transition is dropped.
    MachineFixture g;
    g.Evaluate();
    ASSERT_TRUE(g.memory->m_InTransition);
    g.memory->m_NextStateIndex = 77;
    g.Evaluate();
    EXPECT_FALSE(g.memory->m_InTransition);
}

TEST(StateMachineEvaluation, StateWithoutSpeedHasInfiniteDurationAndStays)
{
    MachineFixture f;
    f.values->m_BoolValues[0] = false;
    // The duration is divided by the speed, so it becomes infinite. A step then adds 0.1 /
    // infinity = 0, and the time stays at 0 instead of turning into a number that is not finite.
    f.Machine().m_StateConstantArray[0]->m_Speed = 0.0f;
    f.Evaluate();
    f.Evaluate();
    EXPECT_TRUE(std::isinf(f.memory->m_CurrentStateDuration));
    EXPECT_FLOAT_EQ(0.0f, f.memory->m_CurrentStatePreviousTime);
}

TEST(StateMachineEvaluation, InterruptedTransitionKeepsItsPoseAndHoldsTheCurrentTime)
{
    MachineFixture f;
    StateMachineConstant& machine = f.Machine();
    // With this source a transition of the next state may cut in, here the one from state 1 back
    // to state 0 that is built below.
    machine.m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_InterruptionSource = 2;
    StateConstant& thrust = *machine.m_StateConstantArray[1];
    thrust.m_BlendTreeConstantArray[0] = f.controller.Leaf(2);
    thrust.m_TransitionConstantArray.Allocate(f.controller.allocator, 1);
    TransitionConstant* back = f.controller.Transition(0);
    thrust.m_TransitionConstantArray[0] = back;
    // Each step of 0.1 seconds covers 0.2 of this transition, so it is over well within the eight
    // steps allowed below.
    back->m_TransitionDuration = 0.5f;
    back->m_ConditionConstantArray.Allocate(f.controller.allocator, 1);
    back->m_ConditionConstantArray[0] = f.controller.New<ConditionConstant>();
    // The opposite of the first transition's condition: it cannot hold while the parameter is
    // true, and holds as soon as the test clears it.
    back->m_ConditionConstantArray[0]->m_ConditionMode = kConditionIfNot;
    back->m_ConditionConstantArray[0]->m_EventID = TestNameHash("Thrust");

    // The first step starts the transition and the second brings it to 0.4, so there is a real
    // blend to hold when it is interrupted.
    f.Evaluate();
    f.Evaluate();
    ASSERT_TRUE(f.memory->m_InTransition);
    f.values->m_BoolValues[0] = false;
    f.Evaluate();
    EXPECT_EQ(1, f.output.interruptedNow);
    EXPECT_TRUE(f.memory->m_InInterruptedTransition);
    EXPECT_EQ(0u, f.memory->m_NextStateIndex);
    // The spare pose playable took port 0 and holds the interrupted blend.
    EXPECT_EQ(2u, f.graph.ports[0][kCurrentStatePort]);
    // The mixer is addressed directly, because it has just moved from the spare port to port 0.
    EXPECT_EQ(1, f.graph.mixers[2].captures);
    EXPECT_EQ(0u, f.graph.In(0, kNextStatePort, 0)->clip);

    // During an interrupted transition port 0 shows a captured pose, so the time of the current
    // state must not move on.
    const float heldTime = f.memory->m_CurrentStatePreviousTime;
    f.Evaluate();
    EXPECT_FLOAT_EQ(heldTime, f.memory->m_CurrentStatePreviousTime);
    // The limit turns a transition that never ends into a failed check and not an endless loop.
    for (int i = 0; i < 8 && f.memory->m_InTransition; ++i)
        f.Evaluate();
    ASSERT_FALSE(f.memory->m_InTransition);
    EXPECT_EQ(0u, f.memory->m_CurrentStateIndex);
    // As after a plain transition, the ports are put in order one evaluation after the end.
    f.Evaluate();
    // Ports rotate: the mixer that played the interrupting state's clips is current, the pose is spare again.
    EXPECT_EQ(1u, f.graph.ports[0][kCurrentStatePort]);
    EXPECT_EQ(2u, f.graph.ports[0][kSparePosePort]);
    EXPECT_FALSE(f.memory->m_InInterruptedTransition);
}

TEST(StateMachineEvaluation, RequestDuringATransitionInterruptsIt)
{
    MachineFixture f;
    f.Evaluate();
    ASSERT_TRUE(f.memory->m_InTransition);
    // Asks for the state the running transition came from, so the next state index changes from 1
    // to 0.
    f.request = StateRequest{TestNameHash("Idle"), 0.0f, 0.5f, 0.0f, 0.0f, false};
    f.memory->m_ActiveGotoState = true;
    f.Evaluate();
    EXPECT_EQ(1, f.output.interruptedNow);
    EXPECT_TRUE(f.memory->m_InInterruptedTransition);
    EXPECT_EQ(0u, f.memory->m_NextStateIndex);
    // A request takes the same path as an interrupting transition: the spare mixer moves to port 0
    // in place of the current state.
    EXPECT_EQ(2u, f.graph.ports[0][kCurrentStatePort]);
}
