// The Director and its playable graphs: pooled ports, handle nodes, the
// topology hash, the phases of the player loop, time modes, deferred queues
// and the player's record life cycle.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/director/DirectorPlayer.h"
#include "Runtime/animation/director/Playable.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Counts what the Director does to it.
class CountingPlayable : public Playable
{
public:
    // Both overrides below count first and then hand the call on to Playable, so a counted node
    // still takes part in the walk as the base class has it. Both counts start at 0 and nothing
    // resets them, which is why tests compare totals such as 1 + 3.
    CountingPlayable() : Playable(kPlayableKindGenericMixer) {}
    void PrepareFrame(const FrameData& frame, Playable* parent) override
    {
        ++prepared;
        lastFrameId = frame.frameId;
        s_Order.push_back(this);
        Playable::PrepareFrame(frame, parent);
    }
    void ProcessFrame(int32_t outputIndex, const FrameData& frame, DirectorPlayer* player, void* extra) override
    {
        ++processed;
        Playable::ProcessFrame(outputIndex, frame, player, extra);
    }
    int prepared = 0;
    int processed = 0;
    int32_t lastFrameId = -1;
    static std::vector<Playable*> s_Order;
};
std::vector<Playable*> CountingPlayable::s_Order;

// One element per call, holding the size of the entry list at that moment, so {0} means one call
// that saw an empty list. It is static because the callback is a plain function pointer with no
// user data, and SetUp clears it so that no test sees another's calls.
std::vector<int> s_PostPhaseCalls;
void RecordPostPhase(dynamic_array<PhaseEntry>* entries)
{
    s_PostPhaseCalls.push_back(int(entries->size()));
}
} // namespace

// A player whose time mode and phase the test chooses.
class TestDirectorPlayer : public DirectorPlayer
{
    NORVA_DECLARE_OBJECT(TestDirectorPlayer, DirectorPlayer)
public:
    TestDirectorPlayer(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    uint32_t GetTimeMode() const override { return timeMode; }
    // The phase is stored on the play record and not on the player, so without a current record
    // there is nothing to set. A test must therefore choose the phase before it calls Play.
    void ApplyDefaultPhase() override
    {
        if (m_CurrentRecord != nullptr)
            PlayRecord::SetPhase(*m_CurrentRecord, phase);
    }
    // The base class puts its requests in first and the extra one follows. It carries the player's
    // own phase, so the callback is heard when that phase is processed.
    void CollectPostPhaseCallbacks(dynamic_array<PostPhaseRequest>& requests) override
    {
        DirectorPlayer::CollectPostPhaseCallbacks(requests);
        if (extraCallback != nullptr)
            requests.push_back(PostPhaseRequest{extraCallback, phase});
    }
    void OnGraphTopologyChanged(FrameData&, Playable*, int32_t) override { ++topologyChanges; }

    uint32_t timeMode = kTimeModeScaledAlternate;
    // Phase 2 is walked in slot 51, which is why tests that keep this default drive their players
    // with Slot(51).
    uint32_t phase = 2;
    PostPhaseCallback extraCallback = nullptr;
    int topologyChanges = 0;
};

NORVA_IMPLEMENT_OBJECT(TestDirectorPlayer)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestDirectorPlayer)

namespace
{
void RegisterDirectorTestClasses()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestDirectorPlayer>(2110, "TestDirectorPlayer", ""));
}
// Constructed during static initialisation, so the registration function is handed over before any
// test asks Object::Produce for the type.
NativeClassRegistrar s_DirectorTestClassRegistrar(&RegisterDirectorTestClasses);

class DirectorTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Must be read before the manager is destroyed on the next line, since TearDown uses it to
        // put back what was there. Each test then starts on a new manager, and checks on exact
        // pool and list counts depend on that.
        m_HadManager = GetDirectorManagerPtr() != nullptr;
        DestroyDirectorManager();
        CreateDirectorManager();
        CountingPlayable::s_Order.clear();
        s_PostPhaseCalls.clear();
    }
    void TearDown() override
    {
        // The order matters: players go first, then a phase is run so that deferred work is
        // carried out while the listed playables still exist, then the playables, and the manager
        // last because their port blocks come from its pool.
        for (TestDirectorPlayer* player : m_Players)
            DestroyObjectChecked(player);
        m_Players.clear();
        GetDirectorManager().ProcessPhase(2);
        for (Playable* playable : m_Playables)
            NORVA_DELETE(playable, kMemDirector);
        m_Playables.clear();
        DestroyDirectorManager();
        if (m_HadManager)
            CreateDirectorManager();
        PlayerTest::TearDown();
    }
    // The fixture owns what this returns and deletes it in TearDown. A test that destroys such a
    // playable itself must also take it out of m_Playables, or it would be freed twice.
    CountingPlayable* Make()
    {
        CountingPlayable* playable = NORVA_NEW(CountingPlayable, kMemDirector)();
        m_Playables.push_back(playable);
        return playable;
    }
    // The mode and phase are set before the player is returned, because Play relies on them
    // through GetTimeMode and ApplyDefaultPhase. The fixture keeps the player and destroys it in
    // TearDown.
    TestDirectorPlayer* MakePlayer(uint32_t timeMode = kTimeModeScaledAlternate, uint32_t phase = 2)
    {
        auto* player = static_cast<TestDirectorPlayer*>(Object::Produce(TypeOf<TestDirectorPlayer>(), 0, kMemBaseObject, kCreateOnMainThread));
        player->timeMode = timeMode;
        player->phase = phase;
        m_Players.push_back(player);
        return player;
    }
    // Runs a single player loop slot on its own: the clock does not move and no other slot is
    // called. The entry is called without a null check, so the index must name a filled slot.
    static void Slot(int index) { GetPlayerLoopCallbacks().slots[index](); }
    // One 0.02 s frame through the whole player loop.
    void Frame()
    {
        // The clock gets the same step as the frame: one frame at 50 Hz lasts 1 / 50 = 0.02 s.
        FakeClock::s_Now += 0.02;
        AdvanceFrames(1, 50);
        PlayerLoop();
    }

    std::vector<Playable*> m_Playables;
    std::vector<TestDirectorPlayer*> m_Players;
    bool m_HadManager = false;
};

uint64_t Rotl(uint64_t value, unsigned r)
{
    // Without the case for 0 the right shift would be by 64, which is undefined for a 64-bit
    // value. Contribution does reach it: port 63 gives (63 + 1) % 64 = 0.
    return r == 0 ? value : (value << r) | (value >> (64 - r));
}

// The share of one input in the expected topology hash: its address times a constant, wrapping at
// 64 bits, then rotated by the port index plus one. Port 0 rotates by 1 and port 1 by 2, so the
// same input counts differently at another port. Tests XOR the shares together.
uint64_t Contribution(const Playable* input, unsigned k)
{
    return Rotl(uint64_t(reinterpret_cast<uintptr_t>(input)) * 0x106689D45497FDB5ull, unsigned((k + 1) % 64));
}

// Walks the graph with no player at full weight and returns the hash gathered on the way. The walk
// is a real prepare pass, so each call also raises the prepared count of the nodes it prepares.
uint64_t WalkHash(Playable* root)
{
    PlayableTraversal traversal = {&PrepareFrameVisitor, 1, 0, 1};
    FrameData frame = {};
    TraversePlayableGraph(traversal, frame, root, nullptr, nullptr, nullptr, nullptr, 1.0f);
    return traversal.topologyHash;
}
} // namespace

TEST_F(DirectorTest, FreshPlayableHasNoInputsAndOneEmptyOutput)
{
    CountingPlayable* playable = Make();
    EXPECT_EQ(0, playable->GetInputCount());
    // The output port exists before anything is wired, so Connect can use output 0 of a new
    // playable at once. Inputs are different: they appear as they are appended with index -1.
    EXPECT_EQ(1, playable->GetOutputCount());
    EXPECT_EQ(nullptr, playable->GetOutput(0));
    EXPECT_EQ(kPlayStatePlaying, playable->GetPlayState());
    EXPECT_EQ(0u, playable->GetPorts()->sizeClass);
}

TEST_F(DirectorTest, FourthAppendedInputMovesThePortsToTheNextClassAndTheLargestGrowsInPlace)
{
    CountingPlayable* mixer = Make();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mixer->SetInput(nullptr, -1));
    EXPECT_EQ(0u, mixer->GetPorts()->sizeClass);
    // A null input still takes up a port. A class 0 block has room for four inputs, yet the move
    // already happens as the fourth is appended and not when a fifth no longer fits.
    ASSERT_TRUE(mixer->SetInput(nullptr, -1));
    EXPECT_EQ(1u, mixer->GetPorts()->sizeClass);
    EXPECT_EQ(4, mixer->GetInputCount());
    EXPECT_EQ(1, mixer->GetOutputCount());
    for (int i = 4; i < 70; ++i)
        ASSERT_TRUE(mixer->SetInput(nullptr, -1));
    EXPECT_EQ(4u, mixer->GetPorts()->sizeClass);
    EXPECT_EQ(70, mixer->GetInputCount());
    // The bound is the 70 inputs plus one spare place. The class stays at 4 because there is no
    // larger one to move to, so only the arrays grow.
    EXPECT_GE(mixer->GetPorts()->inputs.capacity(), 71u);
    EXPECT_FLOAT_EQ(1.0f, mixer->GetInputWeight(69));
}

TEST_F(DirectorTest, PortsLieInTheirOwnBlockUntilTheLargestClassGrows)
{
    CountingPlayable* mixer = Make();
    // Tells whether an array lies in the same allocation as its header. The size allowed is the
    // header, two arrays of the class's capacity, both counted at the size of an input port, and
    // 16 bytes of slack. For class 0 that is the header + 2 * 4 ports + 16.
    auto inBlock = [](const PlayablePorts* block, const void* port) {
        const char* start = reinterpret_cast<const char*>(block);
        const size_t bytes = sizeof(PlayablePorts) + 2 * PlayablePortPool::GetClassCapacity(block->sizeClass) * sizeof(PlayableInputPort) + 16;
        return port > static_cast<const void*>(start) && port < static_cast<const void*>(start + bytes);
    };
    CountingPlayable* input = Make();
    ASSERT_TRUE(Playable::Connect(input, 0, mixer, -1));
    EXPECT_TRUE(inBlock(mixer->GetPorts(), mixer->GetPorts()->inputs.data()));
    EXPECT_TRUE(inBlock(mixer->GetPorts(), mixer->GetPorts()->outputs.data()));
    // These 59 empty ports and the connected one make 60. After the move the array pointers must
    // lead into the new block, as pointers copied from the old header would still lead into the
    // old one.
    for (int i = 1; i < 60; ++i)
        ASSERT_TRUE(mixer->SetInput(nullptr, -1));
    // Moved to the largest class, ports and connections come along.
    EXPECT_EQ(4u, mixer->GetPorts()->sizeClass);
    EXPECT_TRUE(inBlock(mixer->GetPorts(), mixer->GetPorts()->inputs.data()));
    EXPECT_EQ(input, mixer->GetInput(0));
    EXPECT_EQ(mixer, input->GetOutput(0));
    for (int i = 60; i < 70; ++i)
        ASSERT_TRUE(mixer->SetInput(nullptr, -1));
    // Past the largest class the block's arrays grow on the heap.
    EXPECT_TRUE(mixer->GetPorts()->inputs.owns_data());
    EXPECT_EQ(input, mixer->GetInput(0));
    EXPECT_EQ(70, mixer->GetInputCount());
}

TEST_F(DirectorTest, ARecycledPortBlockStartsEmptyOverTheStorageItHad)
{
    PlayablePortPool& pool = GetDirectorManager().GetPortPool();
    PlayablePorts* small = pool.Acquire(0);
    small->inputs.push_back(PlayableInputPort{0.5f, nullptr});
    pool.Release(small);
    PlayablePorts* again = pool.Acquire(0);
    // The checks below are about reuse, so they mean something only if the pool gives the same
    // block back. The one input pushed before the release must be gone, with the full capacity of
    // four available again.
    ASSERT_EQ(small, again);
    EXPECT_TRUE(again->inputs.empty());
    EXPECT_TRUE(again->outputs.empty());
    EXPECT_EQ(4u, again->inputs.capacity());
    const char* start = reinterpret_cast<const char*>(again);
    EXPECT_GT(static_cast<const void*>(again->inputs.data()), static_cast<const void*>(start));
    EXPECT_LT(static_cast<const void*>(again->outputs.data()), static_cast<const void*>(start + sizeof(PlayablePorts) + 8 * sizeof(PlayableInputPort) + 16));
    pool.Release(again);

    // A largest-class block grown on the heap keeps that storage.
    PlayablePorts* large = pool.Grow(pool.Acquire(4));
    ASSERT_TRUE(large->inputs.owns_data());
    large->inputs.push_back(PlayableInputPort{1.0f, nullptr});
    pool.Release(large);
    PlayablePorts* reused = pool.Acquire(4);
    ASSERT_EQ(large, reused);
    EXPECT_TRUE(reused->inputs.empty());
    EXPECT_GE(reused->inputs.capacity(), 128u);
    EXPECT_TRUE(reused->inputs.owns_data());
    pool.Release(reused);
}

TEST_F(DirectorTest, AnExhaustedClassDoublesAtFrameBegin)
{
    PlayablePortPool& pool = GetDirectorManager().GetPortPool();
    Make();
    Make();
    // The new pool has no stock, so the two playables caused one block each to be created and both
    // are in use. That is what IsExhausted reports.
    EXPECT_EQ(2u, pool.GetCreatedCount(0));
    EXPECT_TRUE(pool.IsExhausted());
    Slot(kDirectorFrameTimeSlot);
    EXPECT_FALSE(pool.IsExhausted());
    EXPECT_EQ(4u, pool.GetCreatedCount(0));
    // Doubling adds stock only: four blocks exist, two are still in use and two are free.
    EXPECT_EQ(2, pool.GetInUseCount(0));
    // Two more come from the stock without allocating.
    Make();
    Make();
    EXPECT_EQ(4u, pool.GetCreatedCount(0));
    EXPECT_FALSE(pool.IsExhausted());
}

TEST_F(DirectorTest, The129thHandleNodeIsAllocatedWithVersion10)
{
    std::vector<PlayableHandle> handles;
    // The first 128 nodes, indices 0 to 127, are premade, and index 128 is the first one allocated
    // on demand.
    for (int i = 0; i < 129; ++i)
        handles.push_back(Make()->GetHandle());
    EXPECT_EQ(kPremadeHandleNodeVersion, handles[127].version);
    EXPECT_EQ(kNullPlayableHandleVersion, handles[128].version);
    // The allocated node carries kNullPlayableHandleVersion and is valid all the same, so that
    // version in a handle does not by itself mean the handle is invalid.
    EXPECT_TRUE(handles[128].IsValid());
    // Asking again gives the same node.
    EXPECT_EQ(handles[0], m_Playables[0]->GetHandle());
}

TEST_F(DirectorTest, DestroyedPlayableLeavesEveryHandleCopyInvalid)
{
    CountingPlayable* root = Make();
    CountingPlayable* input = Make();
    ASSERT_TRUE(Playable::Connect(input, 0, root, -1));
    const PlayableHandle handle = root->GetHandle();
    const PlayableHandle copy = handle;
    const PlayableHandle inputHandle = input->GetHandle();
    // The manager takes over the root and also the input connected to it, as the check on
    // inputHandle shows. Both must leave the list first, or TearDown would delete them again.
    m_Playables.clear();
    GetDirectorManager().DestroyPlayable(root);
    // Usable until the next phase begins; the input was disconnected first.
    EXPECT_EQ(nullptr, root->GetInput(0));
    EXPECT_TRUE(copy.IsValid());
    GetDirectorManager().ProcessPhase(2);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(inputHandle.IsValid());
    EXPECT_EQ(nullptr, copy.GetPlayable());
}

TEST_F(DirectorTest, DestroyedInputLeavesItsOutputsPortEmpty)
{
    CountingPlayable* parent = Make();
    // Allocated directly and not through Make, because DestroyPlayable will free it and the
    // fixture must not.
    CountingPlayable* input = NORVA_NEW(CountingPlayable, kMemDirector)();
    ASSERT_TRUE(Playable::Connect(input, 0, parent, -1));
    GetDirectorManager().DestroyPlayable(input);
    EXPECT_EQ(nullptr, parent->GetInput(0));
    GetDirectorManager().ProcessPhase(2);
    // A new playable may land at the freed address: the port never names it.
    CountingPlayable* next = Make();
    EXPECT_EQ(nullptr, parent->GetInput(0));
    EXPECT_EQ(nullptr, next->GetOutput(0));
    Playable::Disconnect(parent, 0);
    // Emptying a port does not remove it, so index 0 can be wired again without appending.
    ASSERT_TRUE(Playable::Connect(next, 0, parent, 0));
    EXPECT_EQ(next, parent->GetInput(0));

    // Freeing a connected node directly empties both sides as well.
    CountingPlayable* child = NORVA_NEW(CountingPlayable, kMemDirector)();
    ASSERT_TRUE(Playable::Connect(child, 0, next, -1));
    NORVA_DELETE(next, kMemDirector);
    // next was the last playable made through Make, so pop_back removes exactly that entry.
    // Deleting a node directly leaves its inputs alive, unlike DestroyPlayable, so child still has
    // to be deleted by hand below.
    m_Playables.pop_back();
    EXPECT_EQ(nullptr, parent->GetInput(0));
    EXPECT_EQ(nullptr, child->GetOutput(0));
    NORVA_DELETE(child, kMemDirector);
}

TEST_F(DirectorTest, TopologyHashFollowsTheFormulaAndThePortOrder)
{
    CountingPlayable* root = Make();
    CountingPlayable* a = Make();
    CountingPlayable* b = Make();
    ASSERT_TRUE(Playable::Connect(a, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, root, -1));
    // The empty third port counts as an input but adds nothing to the hash, which stays the XOR of
    // the two connected inputs.
    ASSERT_TRUE(Playable::Connect(nullptr, 0, root, -1));
    EXPECT_EQ(3, root->GetInputCount());
    EXPECT_EQ(Contribution(a, 0) ^ Contribution(b, 1), WalkHash(root));
    const uint64_t before = WalkHash(root);
    Playable::Disconnect(root, 0);
    Playable::Disconnect(root, 1);
    // Disconnect kept the ports, so the same two inputs go back in swapped places. Now b is
    // rotated by 1 and a by 2, and the hash changes although the set of nodes does not.
    ASSERT_TRUE(Playable::Connect(b, 0, root, 0));
    ASSERT_TRUE(Playable::Connect(a, 0, root, 1));
    EXPECT_NE(before, WalkHash(root));
}

TEST_F(DirectorTest, ZeroWeightInputIsWalkedWhilePlayingAndSkippedWhilePaused)
{
    CountingPlayable* root = Make();
    CountingPlayable* middle = Make();
    CountingPlayable* leaf = Make();
    ASSERT_TRUE(Playable::Connect(middle, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(leaf, 0, middle, -1));
    root->SetInputWeight(0, 0.0f);
    const uint64_t playing = WalkHash(root);
    // Weight 0 keeps the nodes in the hash but leaves out their PrepareFrame. Both inputs sit at
    // port 0 of their parent, so both shares are rotated by 1: depth plays no part in the formula.
    EXPECT_EQ(Contribution(middle, 0) ^ Contribution(leaf, 0), playing);
    EXPECT_EQ(1, root->prepared);
    EXPECT_EQ(0, middle->prepared);
    EXPECT_EQ(0, leaf->prepared);
    // Pausing the input passes the state down; the leaf no longer counts.
    middle->SetPlayState(kPlayStatePaused);
    EXPECT_EQ(kPlayStatePaused, leaf->GetPlayState());
    // The paused node still counts, since it is seen from the root's port, but the walk does not
    // go on to its inputs.
    EXPECT_EQ(Contribution(middle, 0), WalkHash(root));
}

TEST_F(DirectorTest, EachPhaseWalksInItsOwnSlot)
{
    struct Case
    {
        uint32_t phase;
        int slot;
    };
    const Case cases[] = {{0, 36}, {1, 41}, {2, 51}, {3, 54}, {4, 56}, {5, 67}};
    // Slot 78 belongs to none of the cases, so no player here may react to it.
    const int phaseSlots[] = {36, 41, 51, 54, 56, 67, 78};
    SetRenderingThisFrame(true);
    // The loop samples whether the player plays this frame.
    Frame();
    for (const Case& c : cases)
    {
        CountingPlayable* root = Make();
        TestDirectorPlayer* player = MakePlayer(kTimeModeScaledAlternate, c.phase);
        player->Play(root->GetHandle(), nullptr);
        // Play itself walks the graph once, so counts start at 1 before any slot has run. Later
        // sums of the form 1 + n have this walk as their first term.
        EXPECT_EQ(1, root->prepared) << "bind walk, phase " << c.phase;
        for (int slot : phaseSlots)
        {
            const int before = root->prepared;
            Slot(slot);
            EXPECT_EQ(slot == c.slot ? before + 1 : before, root->prepared) << "phase " << c.phase << " slot " << slot;
        }
        player->Stop();
    }
}

TEST_F(DirectorTest, LatePhaseNeedsARenderingFrameAndAValidDevice)
{
    CountingPlayable* root = Make();
    TestDirectorPlayer* player = MakePlayer(kTimeModeScaledAlternate, 6);
    player->Play(root->GetHandle(), nullptr);
    SetRenderingThisFrame(true);
    ASSERT_FALSE(IsGfxDeviceCreated());
    Slot(kDirectorPhase6Slot);
    // The frame renders but there is no device, so only the walk made by Play is counted. Once the
    // device exists the same slot adds one, and without a rendering frame it adds none.
    EXPECT_EQ(1, root->prepared);
    SetSelectedGraphicsAPIProvider([]() { return 5; });
    SetGfxDeviceFactory(kGfxRendererNull, CreateNullGfxDevice);
    ASSERT_NE(nullptr, InitializeGfxDevice(0));
    Slot(kDirectorPhase6Slot);
    EXPECT_EQ(2, root->prepared);
    SetRenderingThisFrame(false);
    Slot(kDirectorPhase6Slot);
    EXPECT_EQ(2, root->prepared);
    // The device and the provider are global, so they are put back here and do not reach the next
    // test.
    DestroyGfxDevice();
    SetSelectedGraphicsAPIProvider(nullptr);
}

TEST_F(DirectorTest, PhaseZeroAdvancesPerFixedStepAndPhaseOnePerFrame)
{
    CountingPlayable* fixedRoot = Make();
    CountingPlayable* frameRoot = Make();
    TestDirectorPlayer* fixedPlayer = MakePlayer(kTimeModeScaledAlternate, 0);
    TestDirectorPlayer* framePlayer = MakePlayer(kTimeModeScaledAlternate, 1);
    fixedPlayer->Play(fixedRoot->GetHandle(), nullptr);
    framePlayer->Play(frameRoot->GetHandle(), nullptr);
    // A 10 Hz frame holds five 0.02 s fixed steps.
    while (m_Time->StepFixedTime())
    {
    }
    AdvanceFrames(1, 10);
    PlayerLoop();
    EXPECT_EQ(5, fixedPlayer->GetCurrentRecord()->frame.frameId);
    EXPECT_NEAR(0.1, fixedPlayer->GetTime(), 1e-6);
    EXPECT_EQ(1, framePlayer->GetCurrentRecord()->frame.frameId);
    EXPECT_EQ(1 + 5, fixedRoot->prepared);
    // Phase 1 is also walked in every fixed step, so its root is prepared five times, yet its
    // frame data moves on only once and frameId stays at 1.
    EXPECT_EQ(1 + 5, frameRoot->prepared);
}

TEST_F(DirectorTest, TimeScaleZeroStopsScaledModesButNotUnscaledAndManualNeverMoves)
{
    struct Case
    {
        uint32_t mode;
        bool moves;
    };
    const Case cases[] = {{kTimeModeScaled, false}, {kTimeModeScaledAlternate, false}, {kTimeModeUnscaled, true}, {kTimeModeManual, false}};
    std::vector<TestDirectorPlayer*> players;
    for (const Case& c : cases)
    {
        players.push_back(MakePlayer(c.mode, 2));
        players.back()->Play(Make()->GetHandle(), nullptr);
    }
    m_Time->SetTimeScale(0.0f);
    Frame();
    Frame();
    for (size_t i = 0; i < players.size(); ++i)
    {
        if (cases[i].moves)
            EXPECT_GT(players[i]->GetTime(), 0.0) << "mode " << cases[i].mode;
        else
            EXPECT_EQ(0.0, players[i]->GetTime()) << "mode " << cases[i].mode;
    }
    EXPECT_EQ(0.0f, players[0]->GetCurrentRecord()->frame.timeScale);
    // The manual record is in no list; only SetTime moves it.
    EXPECT_EQ(3u, GetDirectorManager().GetFrameTimeRecords().size());
    players[3]->SetTime(1.5);
    EXPECT_EQ(1.5, players[3]->GetTime());
}

TEST_F(DirectorTest, RemovalsAreDeferredAndAddsDuringAPhaseWaitForTheNext)
{
    TestDirectorPlayer* first = MakePlayer();
    first->extraCallback = &RecordPostPhase;
    CountingPlayable* root = Make();
    first->Play(root->GetHandle(), nullptr);
    EXPECT_EQ(1u, GetDirectorManager().GetJobEntries(2).size());
    first->Stop();
    // Stop drops the player's record at once, so its time reads 0, but the entry stays in the
    // phase's list until that phase next runs. It is then removed before the walk, and the root
    // keeps the single count from Play.
    EXPECT_EQ(1u, GetDirectorManager().GetJobEntries(2).size());
    EXPECT_EQ(0.0, first->GetTime());
    Slot(51);
    EXPECT_EQ(0u, GetDirectorManager().GetJobEntries(2).size());
    EXPECT_EQ(1, root->prepared);
    // The group stays and hears its now empty entry list.
    EXPECT_EQ(std::vector<int>{0}, s_PostPhaseCalls);
}

namespace
{
TestDirectorPlayer* s_LatePlayer = nullptr;
CountingPlayable* s_LateRoot = nullptr;
void PlayLateFromCallback(dynamic_array<PhaseEntry>* entries)
{
    // The check for a current record makes the callback play only once. Without it every later
    // phase with entries would start the late player again and replace its record.
    if (!entries->empty() && s_LatePlayer->GetCurrentRecord() == nullptr)
        s_LatePlayer->Play(s_LateRoot->GetHandle(), nullptr);
}
} // namespace

TEST_F(DirectorTest, PlayingFromAPostPhaseCallbackWaitsForTheNextPhase)
{
    s_LatePlayer = MakePlayer();
    s_LateRoot = Make();
    TestDirectorPlayer* trigger = MakePlayer();
    trigger->extraCallback = &PlayLateFromCallback;
    trigger->Play(Make()->GetHandle(), nullptr);
    Slot(51);
    ASSERT_NE(nullptr, s_LatePlayer->GetCurrentRecord());
    // The late player has its record and its walk from Play, but its entry is not yet in the list.
    // The second run of the slot takes it in and walks it, which gives two entries and a count of
    // 2.
    EXPECT_EQ(1u, GetDirectorManager().GetJobEntries(2).size());
    EXPECT_EQ(1, s_LateRoot->prepared);
    Slot(51);
    EXPECT_EQ(2u, GetDirectorManager().GetJobEntries(2).size());
    EXPECT_EQ(2, s_LateRoot->prepared);
}

TEST_F(DirectorTest, PlayingTwiceReleasesTheFirstRecordAndProcessFrameSkipsZeroWeights)
{
    TestDirectorPlayer* player = MakePlayer();
    CountingPlayable* root = Make();
    CountingPlayable* heard = Make();
    CountingPlayable* silent = Make();
    ASSERT_TRUE(Playable::Connect(heard, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(silent, 0, root, -1));
    root->SetInputWeight(1, 0.0f);
    player->Play(root->GetHandle(), nullptr);
    PlayRecord* first = player->GetCurrentRecord();
    player->Play(root->GetHandle(), nullptr);
    // Only the address of the first record is compared. It must not be read any more, because the
    // second Play has released it.
    EXPECT_NE(first, player->GetCurrentRecord());
    Slot(51);
    EXPECT_EQ(1u, GetDirectorManager().GetJobEntries(2).size());
    // Two calls to Play and one phase give a single processed count: the walk made by Play
    // prepares nodes but does not process them, and the replaced record is no longer walked.
    EXPECT_EQ(1, root->processed);
    EXPECT_EQ(1, heard->processed);
    EXPECT_EQ(0, silent->processed);
    EXPECT_EQ(0, silent->prepared);
}

TEST_F(DirectorTest, BindAndWiringFaultsAreLoggedWithTheirTexts)
{
    CountingPlayable* a = Make();
    CountingPlayable* b = Make();
    CountingPlayable* c = Make();
    LogCapture log;
    ASSERT_TRUE(Playable::Connect(a, 0, b, -1));
    EXPECT_FALSE(Playable::Connect(a, 0, c, -1));
    EXPECT_TRUE(log.Contains("Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"));
    // The output is checked before an input is appended, so the refused connection leaves no empty
    // port behind on c.
    EXPECT_EQ(0, c->GetInputCount());
    EXPECT_EQ(b, a->GetOutput(0));
    EXPECT_FALSE(Playable::Connect(a, 3, c, -1));
    EXPECT_TRUE(log.Contains("attempting to explicitely set an output connection to a non-existing port"));
    // A refused input index undoes the output it had taken.
    EXPECT_FALSE(Playable::Connect(c, 0, b, 5));
    EXPECT_EQ(nullptr, c->GetOutput(0));
    Playable::Disconnect(b, -1);
    EXPECT_TRUE(log.Contains("Attempt to disconnect invalid input (-1)"));
    Playable::Disconnect(b, 0);
    EXPECT_EQ(1, b->GetInputCount());
    EXPECT_EQ(nullptr, b->GetInput(0));
    EXPECT_EQ(nullptr, a->GetOutput(0));
    // A negative weight is refused and the port keeps its 1. Reading a port that does not exist,
    // index 1 here, gives -1, which a stored weight set this way can therefore not be mistaken
    // for.
    b->SetInputWeight(0, -1.0f);
    EXPECT_FLOAT_EQ(1.0f, b->GetInputWeight(0));
    EXPECT_FLOAT_EQ(-1.0f, b->GetInputWeight(1));

    // No player owns this record, so the test has to release it itself. Both refused binds must
    // leave it without roots.
    PlayRecord* record = PlayRecord::Create();
    PlayRecord::Bind(*record, nullptr, nullptr, -1, nullptr);
    PlayRecord::Bind(*record, a, nullptr, -1, nullptr);
    EXPECT_TRUE(log.Contains("The playable you are trying to bind is null."));
    EXPECT_TRUE(log.Contains("The player you are trying to bind is null."));
    EXPECT_TRUE(record->roots.empty());
    PlayRecord::Release(*record);
}

TEST_F(DirectorTest, InputsWiredIntoALoopAreFollowedToTheDepthBoundAndToldOnce)
{
    CountingPlayable* a = Make();
    CountingPlayable* b = Make();
    ASSERT_TRUE(Playable::Connect(a, 0, b, -1));
    // Each node has one output and uses it once, so Connect accepts both wirings: it does not look
    // for loops. It is the depth bound that ends the walks.
    ASSERT_TRUE(Playable::Connect(b, 0, a, -1));

    PlayableTraversal traversal = {&PrepareFrameVisitor, 1, 0, 1};
    FrameData frame = {};
    TraversePlayableGraph(traversal, frame, a, nullptr, nullptr, nullptr, nullptr, 1.0f);
    EXPECT_EQ(1, traversal.depthExceeded);
    // The walk alternates between the two nodes, so each gets half of the bound: with 256 levels,
    // 128 each.
    EXPECT_EQ(kMaxPlayableGraphDepth / 2, a->prepared);
    EXPECT_EQ(kMaxPlayableGraphDepth / 2, b->prepared);

    // Passing the time or the state on stops there too, and says so once.
    LogCapture log;
    a->SetTime(2.0);
    a->SetPlayState(kPlayStatePaused);
    a->SetPlayState(kPlayStatePlaying);
    EXPECT_EQ(1u, log.Count("SetTime reached more than 256 playables in a row, or inputs that form a loop: the playables deeper than that are left out."));
    // The message is given once per call, and there were two calls. A playing graph differs: it is
    // reported once over all its frames.
    EXPECT_EQ(2u, log.Count("SetPlayState reached more than 256 playables in a row, or inputs that form a loop"));

    // Played, the loop is walked every frame and told of once.
    TestDirectorPlayer* player = MakePlayer();
    player->Play(a->GetHandle(), nullptr);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(1u, log.Count("A playing graph reaches more than 256 playables in a row, or has inputs that form a loop: its walk stops at that depth."));
    // Once when it began to play, once in each frame.
    EXPECT_EQ(kMaxPlayableGraphDepth / 2 * 5, a->prepared);
}

TEST_F(DirectorTest, RecordsBeyondTheCallersOwnRangeAdvanceAndWalkInJobsAlike)
{
    // 70 records: the calling thread takes the first range, jobs the rest.
    std::vector<CountingPlayable*> roots;
    std::vector<TestDirectorPlayer*> players;
    for (int i = 0; i < 70; ++i)
    {
        roots.push_back(Make());
        players.push_back(MakePlayer());
        players.back()->Play(roots.back()->GetHandle(), nullptr);
    }
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    for (int i = 0; i < 70; ++i)
    {
        // The walk made by Play counts towards prepared but does not advance the record, so three
        // frames give a count of 4, a frameId of 3 and a time of 3 * 0.02 = 0.06 s.
        EXPECT_EQ(1 + 3, roots[size_t(i)]->prepared) << "record " << i;
        EXPECT_EQ(3, players[size_t(i)]->GetCurrentRecord()->frame.frameId) << "record " << i;
        EXPECT_NEAR(0.06, players[size_t(i)]->GetTime(), 1e-6) << "record " << i;
    }
}
