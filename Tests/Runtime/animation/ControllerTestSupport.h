/*
 * Builds a controller constant record by record in one allocator, for tests to read, store or
 * damage. Build comes first: it sets the constant that Machine, Tree and the two selector helpers
 * work on. Each selector helper replaces the machine's selector array, so a test uses one or the
 * other. Nothing is freed singly, and the records last as long as the allocator that made them.
 * The free functions make name hashes, straight curves and byte-swapped streams.
 */
#pragma once
// A small controller constant the controller tests start from: one bool
// parameter "Thrust" (default true), one layer at weight 0.5 running one
// state machine with states Idle and Thrust. Idle plays clip 0 and moves to
// Thrust while the parameter holds; Thrust plays a 1D tree of clips 0, 1, 2
// by thresholds 0, 0.5, 1; an any-state transition leads back to Idle.
#include <cstring>
#include <string>

#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/animation/vantim/StateMachineEvaluation.h"
#include "Runtime/core/utility/Checksum.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"

// Hashes the characters without the terminating zero. Parameters, conditions and states are all
// named by this value, so the state and the parameter called "Thrust" share one hash.
inline uint32_t TestNameHash(const char* name)
{
    return ComputeCRC32(name, std::strlen(name));
}

struct TestController
{
    // Builds in its own allocator, or in the one given (a controller's).
    explicit TestController(vantim::memory::ChainedAllocator* external = nullptr) : allocator(external != nullptr ? *external : own) {}
    // A copy would bind its allocator reference to the source's allocator and share its records,
    // which would dangle once the source is gone.
    TestController(const TestController&) = delete;
    TestController& operator=(const TestController&) = delete;

    vantim::memory::ChainedAllocator own;
    // Refers to the member above or to the external allocator, which then has to outlive this
    // object and whatever it built.
    vantim::memory::ChainedAllocator& allocator;
    // Null until Build has run. Machine and Tree dereference it without a check.
    vantim::ControllerConstant* constant = nullptr;

    template<class T>
    T* New()
    {
        return vantim::NewBlobRecord<T>(allocator);
    }

    // A tree with a single childless node at index 0, the smallest form that plays a clip.
    vantim::BlendTreeConstant* Leaf(uint32_t clip)
    {
        vantim::BlendTreeConstant* tree = New<vantim::BlendTreeConstant>();
        tree->m_NodeArray.Allocate(allocator, 1);
        tree->m_NodeArray[0] = New<vantim::BlendTreeNodeConstant>();
        tree->m_NodeArray[0]->m_ClipID = clip;
        return tree;
    }

    // Sets the destination only. Conditions stay empty and the timing keeps its initial values
    // unless the caller adds to the result.
    vantim::TransitionConstant* Transition(uint32_t destination)
    {
        vantim::TransitionConstant* transition = New<vantim::TransitionConstant>();
        transition->m_DestinationState = destination;
        return transition;
    }

    void Build(vantim::ControllerConstant* into = nullptr)
    {
        using namespace vantim;
        // Given a record, Build fills that one in place and allocates only what hangs below it.
        constant = into != nullptr ? into : New<ControllerConstant>();
        constant->m_Values = New<ValueArrayConstant>();
        constant->m_Values->m_ValueArray.Allocate(allocator, 1);
        // The last value is the index within the group of the parameter's own type, so 0 here
        // names the first bool and not the first parameter overall.
        constant->m_Values->m_ValueArray[0] = ValueConstant{TestNameHash("Thrust"), kBoolType, 0};
        constant->m_DefaultValues = New<ValueArray>();
        constant->m_DefaultValues->m_BoolValues.Allocate(allocator, 1);
        constant->m_DefaultValues->m_BoolValues[0] = true;

        constant->m_LayerArray.Allocate(allocator, 1);
        constant->m_LayerArray[0] = New<LayerConstant>();
        constant->m_LayerArray[0]->m_DefaultWeight = 0.5f;

        constant->m_StateMachineArray.Allocate(allocator, 1);
        StateMachineConstant* machine = New<StateMachineConstant>();
        constant->m_StateMachineArray[0] = machine;
        // One motion set means one blend tree index per state, which is why both states allocate
        // an index array of length 1.
        machine->m_MotionSetCount = 1;
        machine->m_StateConstantArray.Allocate(allocator, 2);
        machine->m_AnyStateTransitionConstantArray.Allocate(allocator, 1);
        machine->m_AnyStateTransitionConstantArray[0] = Transition(0);

        StateConstant* idle = New<StateConstant>();
        machine->m_StateConstantArray[0] = idle;
        idle->m_NameID = TestNameHash("Idle");
        idle->m_TransitionConstantArray.Allocate(allocator, 1);
        TransitionConstant* toThrust = Transition(1);
        idle->m_TransitionConstantArray[0] = toThrust;
        toThrust->m_TransitionDuration = 0.25f;
        toThrust->m_ConditionConstantArray.Allocate(allocator, 1);
        toThrust->m_ConditionConstantArray[0] = New<ConditionConstant>();
        toThrust->m_ConditionConstantArray[0]->m_EventID = TestNameHash("Thrust");
        // The entry is not written here, so it keeps what Allocate leaves in it. It has to select
        // tree 0, the only one the state has.
        idle->m_BlendTreeConstantIndexArray.Allocate(allocator, 1);
        idle->m_BlendTreeConstantArray.Allocate(allocator, 1);
        idle->m_BlendTreeConstantArray[0] = Leaf(0);

        StateConstant* thrust = New<StateConstant>();
        machine->m_StateConstantArray[1] = thrust;
        thrust->m_NameID = TestNameHash("Thrust");
        thrust->m_BlendTreeConstantIndexArray.Allocate(allocator, 1);
        thrust->m_BlendTreeConstantArray.Allocate(allocator, 1);
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        thrust->m_BlendTreeConstantArray[0] = tree;
        tree->m_NodeArray.Allocate(allocator, 4);
        BlendTreeNodeConstant* root = New<BlendTreeNodeConstant>();
        tree->m_NodeArray[0] = root;
        root->m_BlendEventID = TestNameHash("Thrust");
        root->m_ChildIndices.Allocate(allocator, 3);
        root->m_Blend1dData = New<Blend1dDataConstant>();
        root->m_Blend1dData->m_ChildThresholdArray.Allocate(allocator, 3);
        // Node 0 is the root, so child i sits at node i + 1. For i = 2 that gives node 3,
        // threshold 1.0 and clip 2. Children thus come after their parent, and each has its own
        // threshold.
        for (uint32_t i = 0; i < 3; ++i)
        {
            root->m_ChildIndices[i] = i + 1;
            root->m_Blend1dData->m_ChildThresholdArray[i] = 0.5f * float(i);
            tree->m_NodeArray[i + 1] = New<BlendTreeNodeConstant>();
            tree->m_NodeArray[i + 1]->m_ClipID = i;
        }
    }

    vantim::StateMachineConstant& Machine() { return *constant->m_StateMachineArray[0]; }
    // The tree of state 1, Thrust. Idle's single-node tree is not reachable through this.
    vantim::BlendTreeConstant& Tree() { return *Machine().m_StateConstantArray[1]->m_BlendTreeConstantArray[0]; }

    // Idle -> Thrust through an entry selector (path 7) and then an exit selector (path 9).
    void RouteThroughSelectors()
    {
        using namespace vantim;
        StateMachineConstant& machine = Machine();
        // Destinations from kSelectorStateBase upwards name selectors, so this sends Idle to
        // selector 0 instead of state 1.
        machine.m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = kSelectorStateBase;
        machine.m_SelectorStateConstantArray.Allocate(allocator, 2);
        for (uint32_t i = 0; i < 2; ++i)
        {
            SelectorStateConstant* selector = New<SelectorStateConstant>();
            machine.m_SelectorStateConstantArray[i] = selector;
            selector->m_IsEntry = i == 0;
            selector->m_FullPathID = i == 0 ? 7 : 9;
            selector->m_TransitionConstantArray.Allocate(allocator, 1);
            selector->m_TransitionConstantArray[0] = New<SelectorTransitionConstant>();
            // Selector 0 hands on to selector 1, which leads to state 1, so the route still ends
            // in Thrust.
            selector->m_TransitionConstantArray[0]->m_Destination = i == 0 ? kSelectorStateBase + 1 : 1;
        }
    }
    // Two selectors handing on to each other and never to a state.
    void AddSelectorLoop()
    {
        using namespace vantim;
        StateMachineConstant& machine = Machine();
        machine.m_SelectorStateConstantArray.Allocate(allocator, 2);
        for (uint32_t i = 0; i < 2; ++i)
        {
            SelectorStateConstant* selector = New<SelectorStateConstant>();
            machine.m_SelectorStateConstantArray[i] = selector;
            selector->m_TransitionConstantArray.Allocate(allocator, 1);
            selector->m_TransitionConstantArray[0] = New<SelectorTransitionConstant>();
            // Selector 0 leads to 30001 and selector 1 back to 30000. No state's transition is
            // changed to enter the loop, so a check has to look at the selectors themselves to
            // find it.
            selector->m_TransitionConstantArray[0]->m_Destination = 30000 + (1 - i);
        }
    }
};

// A straight vector curve from (t0, v0) to (t1, v1).
inline AnimationCurveTpl<Vector3f> Line(float t0, Vector3f v0, float t1, Vector3f v1)
{
    AnimationCurveTpl<Vector3f> curve;
    curve.AddKey(KeyframeTpl<Vector3f>(t0, v0));
    curve.AddKey(KeyframeTpl<Vector3f>(t1, v1));
    // Called once both keys are in, since a straight slope depends on both ends.
    curve.SetLinear();
    return curve;
}

// The big-endian form of a record written little-endian; the end position.
inline size_t SwapStoredValuesOf(const TypeTree& tree, Bytes& bytes)
{
    // Starts at byte 0 and changes the bytes in place. Callers compare the returned end with the
    // stream size to see that the tree covered all of it.
    return SwapStoredValues(tree.Root(), bytes, 0);
}
