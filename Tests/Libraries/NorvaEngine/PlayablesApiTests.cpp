// The playables script API: handle checks, the capability locks a node can
// carry, and what a script sees of a destroyed node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Playables.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/director/Playable.h"
#include "Runtime/animation/playables/AnimationPlayable.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
using NorvaEngine::GenericMixerPlayable;
using NorvaEngine::Playables;

// Exercises the playables script API on real native nodes. A script holds a node as a small value,
// a handle record and a version, so copies of it can outlive the node, and several tests check
// what such a copy answers after the destroy. The director manager is needed throughout, and the
// fixture runs its phase 2 before the manager may go away. Tests release their nodes themselves,
// relying on a destroyed parent taking its connected inputs along. The last test works below the
// script API, with a native node bound to a script class.
class PlayablesApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // Notes whether a manager was already there, so that TearDown destroys only one that this
        // fixture brought into being.
        m_MadeManager = GetDirectorManagerPtr() == nullptr;
        CreateDirectorManager();
    }
    void TearDown() override
    {
        // Has to run while the manager still exists, so it comes before the destroy below.
        GetDirectorManager().ProcessPhase(2);
        if (m_MadeManager)
            DestroyDirectorManager();
        EngineApiTest::TearDown();
    }
    // Follows the handle's record to the native node without checking for null or comparing
    // versions, so it may be used only on a handle whose node is alive.
    static ::Playable* Native(NorvaEngine::Playable handle) { return static_cast<PlayableHandleNode*>(handle.m_Handle)->playable; }
    bool m_MadeManager = false;
};

// Returns the message of the managed exception that the step raises, or "nothing raised" when it
// ends normally, so a missing exception shows up as a readable mismatch. Other C++ exceptions pass
// through.
template<class Step>
std::string RaisedText(Step&& step)
{
    try
    {
        step();
    }
    catch (const trx::ManagedThrow& thrown)
    {
        return trx::GetExceptionMessageUtf8(thrown.Get());
    }
    return "nothing raised";
}
} // namespace

TEST_F(PlayablesApiTest, LockedNodesRefuseWithTheirLoggedTexts)
{
    NorvaEngine::Playable target = GenericMixerPlayable::Create().handle;
    NorvaEngine::Playable source = GenericMixerPlayable::Create().handle;
    ASSERT_TRUE(Playables::Connect(source, target, 0, -1));
    // The locks go on after the first connection, so that there is an input whose removal and
    // weight change can be refused.
    Native(target)->SetCapabilityLocks(kLockInputs | kLockWeights | kLockDestroy);
    LogCapture log;
    NorvaEngine::Playable other = GenericMixerPlayable::Create().handle;
    EXPECT_FALSE(Playables::Connect(other, target, 0, -1));
    EXPECT_EQ(1u, log.Count("Cannot change inputs on playables where canChangeInputs is false."));
    Playables::Disconnect(target, 0);
    // The count runs over the whole capture: one text from the refused connect and a second from
    // the refused disconnect.
    EXPECT_EQ(2u, log.Count("Cannot change inputs on playables where canChangeInputs is false."));
    EXPECT_TRUE(NorvaEngine::Playable::op_Equality(target.GetInput(0), source));
    target.SetInputWeight(0, 0.5f);
    EXPECT_TRUE(log.Contains("Cannot change weights on playables where canSetWeights is false."));
    // The weight is still the 1 that the connection gave it, so the refused call changed nothing.
    EXPECT_FLOAT_EQ(1.0f, target.GetInputWeight(0));
    target.Destroy();
    EXPECT_TRUE(log.Contains("Cannot destroy playables where canDestroy is false."));
    EXPECT_TRUE(target.IsValid());
    // The locks are lifted so that the node can be destroyed. It takes the connected source along,
    // while the other mixer never got connected and needs its own call.
    Native(target)->SetCapabilityLocks(0);
    target.Destroy();
    other.Destroy();
}

TEST_F(PlayablesApiTest, NullAndStaleHandlesRaiseTheirTexts)
{
    NorvaEngine::Playable none;
    EXPECT_EQ("This playable is invalid. To create a valid playable, please use the Create method for your playable type", RaisedText([&] { none.get_time(); }));
    // A null record with a version of 10 raises another text than the default handle above, so the
    // two cases are told apart.
    NorvaEngine::Playable nullRecord{nullptr, 10};
    EXPECT_EQ("This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.",
              RaisedText([&] { nullRecord.get_duration(); }));
    NorvaEngine::Playable mixer = GenericMixerPlayable::Create().handle;
    // A null source is allowed: it appends an empty input of weight 1.
    EXPECT_TRUE(Playables::Connect(nullRecord, mixer, 0, -1));
    EXPECT_EQ(1, mixer.get_inputCount());
    EXPECT_FALSE(mixer.GetInput(0).IsValid());
    EXPECT_EQ(0, mixer.GetInput(0).m_Version);
    // The copy shares record and version with the mixer. Destroying the node through one handle
    // has to make the other invalid as well.
    NorvaEngine::Playable copy = mixer;
    mixer.Destroy();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ("This playable is invalid. It may have been deleted.", RaisedText([&] { copy.get_inputCount(); }));
    // A null type gives null back and raises nothing, even though the handle is stale by now.
    EXPECT_EQ(nullptr, Playables::CastTo(nullptr, copy));
}

// A script casts an engine node to its animation kind: the object answers
// the Playable members through the node's handle, a mixer edits its inputs,
// an unrelated kind is refused, and once the node is destroyed the object
// raises naming its class.
TEST_F(PlayablesApiTest, AScriptCastsAnAnimationNodeToItsKind)
{
    using NorvaEngine::AnimationMixerPlayable;
    using NorvaEngine::AnimationPlayable;
    const auto typeOf = [](const trx::Class* klass) { return GetManagedClassTypeObject(klass); };
    ::AnimationMixerPlayable* native = NORVA_NEW(::AnimationMixerPlayable, kMemDirector)();
    const PlayableHandle engineHandle = native->GetHandle();
    // The node was made natively, so the script's handle is put together by hand from the same
    // record and version.
    const NorvaEngine::Playable handle{engineHandle.node, int32_t(engineHandle.version)};
    trx::Object* cast = Playables::CastTo(typeOf(trx::ClassOf<AnimationMixerPlayable>()), handle);
    ASSERT_NE(nullptr, cast);
    ASSERT_TRUE(trx::IsInstanceOf(cast, trx::ClassOf<AnimationMixerPlayable>()));
    auto* mixer = static_cast<AnimationMixerPlayable*>(cast);
    EXPECT_TRUE(mixer->IsValid());
    // Converting the object back gives a handle equal to the one it was cast from, so the cast
    // keeps the node's identity.
    EXPECT_TRUE(NorvaEngine::Playable::op_Equality(handle, AnimationPlayable::op_Implicit(mixer)));
    NorvaEngine::Playable input = GenericMixerPlayable::Create().handle;
    // The return value is the index of the new input, 0 for the first.
    EXPECT_EQ(0, mixer->AddInput(input));
    EXPECT_EQ(1, mixer->get_inputCount());
    EXPECT_TRUE(NorvaEngine::Playable::op_Equality(input, mixer->GetInput(0)));
    mixer->set_state(NorvaEngine::PlayState::Paused);
    EXPECT_EQ(NorvaEngine::PlayState::Paused, mixer->get_state());
    // A cast to the more general kind also works and looks at the same node, so it sees the input
    // added through the mixer object.
    trx::Object* general = Playables::CastTo(typeOf(trx::ClassOf<AnimationPlayable>()), handle);
    ASSERT_NE(nullptr, general);
    EXPECT_EQ(1, static_cast<AnimationPlayable*>(general)->get_inputCount());
    EXPECT_EQ("Invalid cast between unrelated Playable types",
              RaisedText([&] { Playables::CastTo(typeOf(trx::ClassOf<NorvaEngine::AnimationClipPlayable>()), handle); }));
    mixer->Destroy();
    EXPECT_FALSE(mixer->IsValid());
    EXPECT_EQ("This AnimationMixerPlayable is not valid: its node was never made, or it was destroyed.", RaisedText([&] { mixer->get_time(); }));
    // Only the fact that something is raised is checked here, not the wording.
    EXPECT_NE("nothing raised", RaisedText([] { AnimationPlayable::op_Implicit(nullptr); }));
    input.Destroy();
}

TEST_F(PlayablesApiTest, ADestroyedInputLeavesAnEmptyPortAndNewNodesNeverShowThroughIt)
{
    NorvaEngine::Playable parent = GenericMixerPlayable::Create().handle;
    NorvaEngine::Playable input = GenericMixerPlayable::Create().handle;
    ASSERT_TRUE(Playables::Connect(input, parent, 0, -1));
    input.Destroy();
    GetDirectorManager().ProcessPhase(2);
    // New mixers may reuse the freed memory; none is ever the parent's input.
    std::vector<NorvaEngine::Playable> made;
    for (int i = 0; i < 8; ++i)
    {
        made.push_back(GenericMixerPlayable::Create().handle);
        EXPECT_FALSE(parent.GetInput(0).IsValid());
    }
    // Setting the time on a parent whose only port is empty has to work without an input to pass
    // it to.
    parent.set_time(1.0);
    Playables::Disconnect(parent, 0);
    // Disconnecting empties the port but does not remove it, so the count stays at 1 and the
    // connect below can name port 0 again.
    EXPECT_EQ(1, parent.get_inputCount());
    EXPECT_TRUE(Playables::Connect(made[0], parent, 0, 0));
    EXPECT_TRUE(NorvaEngine::Playable::op_Equality(parent.GetInput(0), made[0]));
    // Destroying the parent takes its input along.
    parent.Destroy();
    // Starts at 1 because the first mixer was connected to the parent and went with it.
    for (size_t i = 1; i < made.size(); ++i)
        made[i].Destroy();
}

namespace PlayableScriptTests
{
TRX_MANAGED_IMAGE("TestScripts.dll", "PlayableScriptTests");

// A playable script that only prepares frames.
class PreparingScript : public trx::Object
{
public:
    // The list is static and so outlives a test, which is why the test using it clears it first.
    static std::vector<int32_t>& Frames()
    {
        static std::vector<int32_t> s_Frames;
        return s_Frames;
    }
    void PrepareFrame(NorvaEngine::FrameData frame) { Frames().push_back(frame.frameId); }

    TRX_DECLARE_CLASS(PreparingScript, trx::Object)
    TRX_METHODS(PrepareFrame)
};
} // namespace PlayableScriptTests

TRX_DEFINE_CLASS(PlayableScriptTests::PreparingScript)

namespace
{
// Records the times that reach it.
class TimedPlayable : public ::Playable
{
public:
    TimedPlayable() : ::Playable(kPlayableKindGenericMixer) {}
    // Notes the time and then lets the base class handle it, so the node still passes the time on
    // to its inputs like a plain one.
    void SetTime(double time) override
    {
        times.push_back(time);
        ::Playable::SetTime(time);
    }
    std::vector<double> times;
};
} // namespace

TEST_F(PlayablesApiTest, AScriptWithOnlyPrepareFrameGetsFramesKeepsItsTimeAndStaysOnTheMainThread)
{
    PlayableScriptTests::PreparingScript::Frames().clear();
    ScriptingClassPtr klass = trx::ClassOf<PlayableScriptTests::PreparingScript>();
    ::Playable* scripted = NORVA_NEW(::Playable, kMemDirector)(klass, kPlayableKindGenericMixer);
    TimedPlayable* input = NORVA_NEW(TimedPlayable, kMemDirector)();
    ASSERT_TRUE(::Playable::Connect(input, 0, scripted, -1));
    // A node with a script class gets a callback index of at least 1. Resolving the same class
    // again, two lines below, gives the same index.
    EXPECT_GE(scripted->GetCallbackIndex(), 1);
    EXPECT_FALSE(scripted->CanProcessInJob());
    EXPECT_EQ(scripted->GetCallbackIndex(), GetDirectorManager().ResolveScriptCallbacks(klass));

    // Without "OnSetTime" the time stops here; a plain playable passes it on.
    scripted->SetTime(2.0);
    EXPECT_TRUE(input->times.empty());
    TimedPlayable* plain = NORVA_NEW(TimedPlayable, kMemDirector)();
    ASSERT_TRUE(::Playable::Connect(scripted, 0, plain, -1));
    // The time reaches the plain node, which records 3 and passes it to the scripted one. It stops
    // there, so the input's list is still empty.
    plain->SetTime(3.0);
    ASSERT_EQ(1u, plain->times.size());
    EXPECT_TRUE(input->times.empty());

    // The bind walk prepares the script's frame; its graph may not run as a job.
    PlayRecord* record = PlayRecord::Create();
    record->players.push_back(nullptr);
    PlayableTraversal traversal = {&PrepareFrameVisitor, 1, 0, 1};
    // The script notes this id when its frame is prepared, so finding a single 7 in its list shows
    // that it was called exactly once.
    record->frame.frameId = 7;
    TraversePlayableGraph(traversal, record->frame, plain, nullptr, nullptr, nullptr, nullptr, 1.0f);
    // The traversal starts from the plain node, and the scripted one beneath it is enough to leave
    // the flag at 0 for the graph.
    EXPECT_EQ(0, traversal.allCanRunInJob);
    EXPECT_EQ(std::vector<int32_t>{7}, PlayableScriptTests::PreparingScript::Frames());
    NORVA_DELETE(record, kMemDirector);

    // Destroying the root is enough, as the scripted node and its input hang below it.
    GetDirectorManager().DestroyPlayable(plain);
}
