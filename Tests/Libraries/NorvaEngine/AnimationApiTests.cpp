// NorvaEngine.Animation over a legacy component: playing without a default
// clip, walking the states in clip order, the range check of the state
// index, stopping, and the animation class cache the engine fills from the
// image.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Animation.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationScriptingClasses.h"
#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Builds a game object with a Transform and a legacy Animation component, then drives that
// component through its script wrapper and compares the answers with the native side. SetUp leaves
// the component without clips or a default; a test adds clips with AddClip in the order it expects
// the states, and sets m_Animation itself when Play needs a clip. TearDown destroys the object
// before the clips its component refers to. The later tests need no clips: they work on the class
// cache, a script-made event, and state and transition structs filled by hand.
class AnimationApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_Object = CreateGameObject("Animated", "Transform", nullptr);
        m_Native = static_cast<Animation*>(AddComponent(*m_Object, "Animation", nullptr));
        // Turned off so that a state found enabled was started by the test's own Play call.
        m_Native->m_PlayAutomatically = false;
        // The wrapper belongs to the component, so the fixture only borrows the pointer and does
        // not free it.
        m_Script = static_cast<NorvaEngine::Animation*>(GetManagedWrapper(m_Native));
    }
    void TearDown() override
    {
        // The component goes before the clips, so its list does not outlive what it points to. The
        // states test destroys the object itself and leaves null here.
        DestroyObjectChecked(m_Object);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectChecked(clip);
        EngineApiTest::TearDown();
    }
    // Appends a legacy clip to the end of the component's list and records it for TearDown. The
    // order of calls becomes the state order: "Walk", "Run", "Idle" give indices 0, 1 and 2. The
    // default clip is left alone, so a test that wants one has to set m_Animation.
    AnimationClip* AddClip(const char* name)
    {
        auto* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        clip->SetName(name);
        clip->m_Legacy = true;
        m_Clips.push_back(clip);
        // The list is filled directly rather than through a call on the component, so the tests
        // add their clips before they ask for states.
        m_Native->m_Animations.push_back(PPtr<AnimationClip>(clip));
        return clip;
    }

    GameObject* m_Object = nullptr;
    Animation* m_Native = nullptr;
    NorvaEngine::Animation* m_Script = nullptr;
    std::vector<AnimationClip*> m_Clips;
};
} // namespace

TEST_F(AnimationApiTest, PlayWithoutADefaultClipAnswersFalseAndLogsNothing)
{
    ASSERT_NE(nullptr, m_Script);
    // A clip in the list is not a default clip: m_Animation stays unset, so Play() has nothing to
    // choose and answers false.
    AddClip("Walk");
    LogCapture log;
    EXPECT_FALSE(m_Script->Play());
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(AnimationApiTest, StatesEnumerateInClipOrderAndTheIndexIsChecked)
{
    AddClip("Walk");
    AddClip("Run");
    AnimationClip* idle = AddClip("Idle");
    // The default is the last clip, not the first, so the Play below can be told apart from one
    // that simply starts state 0.
    m_Native->m_Animation = PPtr<AnimationClip>(idle);
    NorvaEngine::AnimationEnumerator* states = m_Script->GetEnumerator();
    std::vector<NorvaEngine::AnimationState*> seen;
    while (states->MoveNext())
        seen.push_back(states->get_Current());
    // The loop below indexes seen[0] to seen[2], so a wrong count has to end the test here.
    ASSERT_EQ(3u, seen.size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Native->GetStates()[size_t(i)], seen[size_t(i)]->m_Ptr);
        // One wrapper per state.
        EXPECT_EQ(seen[size_t(i)], m_Script->GetStateAtIndex(i));
    }
    // Three clips make 0 to 2 valid; -1 and 3 are the nearest indices outside either end.
    for (int32_t index : {-1, 3})
    {
        const Raised raised = RaisedBy([&] { m_Script->GetStateAtIndex(index); });
        EXPECT_EQ(raised.className, "NorvaEngine.NorvaException") << index;
        EXPECT_EQ(raised.message, "Animation State out of bounds!") << index;
    }

    // No clip is named, so the default one plays: Idle, whose state is at index 2. Stop then has
    // to disable that same state.
    EXPECT_TRUE(m_Script->Play(NorvaEngine::PlayMode::StopAll));
    EXPECT_TRUE(m_Native->GetStates()[2]->IsEnabled());
    m_Script->Stop();
    EXPECT_FALSE(m_Native->GetStates()[2]->IsEnabled());

    // A state that goes away leaves its wrapper unlinked.
    NorvaEngine::AnimationState* kept = seen[0];
    DestroyObjectChecked(m_Object);
    // Cleared so that TearDown does not destroy the object a second time.
    m_Object = nullptr;
    EXPECT_EQ(nullptr, kept->m_Ptr);
}

TEST_F(AnimationApiTest, TheClassCacheFindsEveryRequiredClass)
{
    LogCapture log;
    // Filled while the capture is active, so a type the image lacks would show up in the log
    // checked below.
    FillAnimationScriptingClasses();
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    EXPECT_FALSE(log.Contains("Unable to find type"));
    EXPECT_NE(nullptr, classes.animationEvent);
    EXPECT_NE(nullptr, classes.animationState);
    EXPECT_NE(nullptr, classes.customAnimationPlayable);
    EXPECT_NE(nullptr, classes.humanBone);
    EXPECT_NE(nullptr, classes.skeletonBone);
    // Comparing addresses shows that the getter hands out one shared cache and not a copy.
    EXPECT_EQ(&classes, &GetAnimationScriptingClasses());
}

TEST_F(AnimationApiTest, AScriptMadeEventStartsEmptyAndNamesItsSenderMistakes)
{
    ScriptingClassPtr eventClass = GetAnimationScriptingClasses().animationEvent;
    ASSERT_NE(nullptr, eventClass);
    auto* event = static_cast<NorvaEngine::AnimationEvent*>(NewManagedObject(eventClass));
    // Allocation and construction are separate steps here; the values checked next are those an
    // event has after its constructor has run.
    RunObjectConstructor(event);
    EXPECT_EQ("", trx::ToUtf8(event->get_functionName()));
    EXPECT_EQ("", trx::ToUtf8(event->get_data()));
    // data and stringParameter are two names for one value: what set_data writes,
    // get_stringParameter reads.
    event->set_data(trx::String::FromUtf8("left"));
    EXPECT_EQ("left", trx::ToUtf8(event->get_stringParameter()));
    EXPECT_FALSE(event->get_isFiredByLegacy());
    EXPECT_FALSE(event->get_isFiredByAnimator());

    // Asking for the sender of the other component is an error, each time.
    {
        LogCapture log;
        EXPECT_EQ(nullptr, event->get_animationState());
        event->m_Source = 1;
        EXPECT_EQ(0, event->get_animatorClipInfo().m_ClipInstanceID);
        EXPECT_EQ(2u, log.Messages().size());
        EXPECT_TRUE(log.Contains("it has no AnimationState"));
        EXPECT_TRUE(log.Contains("it has no AnimatorClipInfo"));
    }
    {
        // m_Source is still 1 from the block above, so asking for the animation state is now
        // allowed. The answer is null because no state was stored, and nothing is logged.
        LogCapture log;
        EXPECT_EQ(nullptr, event->get_animationState());
        EXPECT_TRUE(log.Messages().empty());
    }

    // time bits + 33 x hash of the name; no name is a null reference.
    event->set_time(1.0f);
    event->set_functionName(trx::String::FromUtf8("Step"));
    // The sum is made in uint32_t so that it wraps modulo 2^32 instead of overflowing a signed
    // integer. 0x3F800000 is the bit pattern of 1.0f.
    EXPECT_EQ(int32_t(0x3F800000u + 33u * uint32_t(trx::ManagedStringHash(trx::String::FromUtf8("Step")))), event->GetHashCode());
    event->set_functionName(nullptr);
    EXPECT_NE(nullptr, trx::CatchAsManaged([&] { event->GetHashCode(); }));

    // Its state reference cannot cross to native code, either way.
    char record[96] = {};
    for (const Raised& marshalled : {RaisedBy([&] { NorvaEngine::AnimationEvent::MarshalToNative(event, record); }),
                                     RaisedBy([&] { NorvaEngine::AnimationEvent::MarshalFromNative(record, event); })})
    {
        EXPECT_EQ("System.NotSupportedException", marshalled.className);
        EXPECT_EQ("Cannot marshal field 'm_StateSender' of type 'AnimationEvent': Reference type field marshaling is not supported.", marshalled.message);
    }
    // Called outside RaisedBy: unlike the two conversions, the cleanup has to accept the record
    // without raising.
    NorvaEngine::AnimationEvent::MarshalCleanup(record);
}

TEST_F(AnimationApiTest, StateAndTransitionInfoGettersAndNameTests)
{
    // Expected values come from the same StringToHash that scripts use, so the test does not
    // depend on particular hash numbers.
    auto hash = [](const char* name) { return NorvaEngine::Animator::StringToHash(trx::String::FromUtf8(name)); };
    NorvaEngine::AnimatorStateInfo state;
    state.m_Name = hash("Idle");
    state.m_Path = hash("Base.Idle");
    state.m_FullPath = hash("Base Layer.Idle");
    state.m_NormalizedTime = 1.25f;
    state.m_Length = 2.0f;
    state.m_Speed = 0.5f;
    state.m_SpeedMultiplier = 3.0f;
    state.m_Tag = hash("Calm");
    // A value other than 1 shows that the getter turns a nonzero field into true.
    state.m_Loop = 7;
    EXPECT_EQ(hash("Base Layer.Idle"), state.get_fullPathHash());
    EXPECT_EQ(hash("Base.Idle"), state.get_nameHash());
    EXPECT_EQ(hash("Idle"), state.get_shortNameHash());
    EXPECT_EQ(1.25f, state.get_normalizedTime());
    EXPECT_EQ(2.0f, state.get_length());
    EXPECT_EQ(0.5f, state.get_speed());
    EXPECT_EQ(3.0f, state.get_speedMultiplier());
    EXPECT_EQ(hash("Calm"), state.get_tagHash());
    EXPECT_TRUE(state.get_loop());
    // IsName matches the short name, the path without the layer's full name, or the full path;
    // each is compared by hash.
    for (const char* name : {"Idle", "Base.Idle", "Base Layer.Idle"})
        EXPECT_TRUE(state.IsName(trx::String::FromUtf8(name))) << name;
    EXPECT_FALSE(state.IsName(trx::String::FromUtf8("Thrust")));
    EXPECT_TRUE(state.IsTag(trx::String::FromUtf8("Calm")));
    // "Idle" is one of the state's names but not its tag, so the two tests must not share fields.
    EXPECT_FALSE(state.IsTag(trx::String::FromUtf8("Idle")));

    NorvaEngine::AnimatorTransitionInfo transition;
    transition.m_FullPath = hash("Base Layer.Idle -> Base Layer.Thrust");
    transition.m_UserName = hash("Launch");
    transition.m_Name = hash("Idle -> Thrust");
    transition.m_NormalizedTime = 0.25f;
    transition.m_AnyState = true;
    // With the value 4 the transition reads as an exit and not as an entry.
    transition.m_TransitionType = 4;
    EXPECT_EQ(transition.m_FullPath, transition.get_fullPathHash());
    EXPECT_EQ(hash("Launch"), transition.get_userNameHash());
    EXPECT_EQ(hash("Idle -> Thrust"), transition.get_nameHash());
    EXPECT_EQ(0.25f, transition.get_normalizedTime());
    EXPECT_TRUE(transition.get_anyState());
    EXPECT_FALSE(transition.get_entry());
    EXPECT_TRUE(transition.get_exit());
    EXPECT_TRUE(transition.IsName(trx::String::FromUtf8("Idle -> Thrust")));
    EXPECT_TRUE(transition.IsName(trx::String::FromUtf8("Base Layer.Idle -> Base Layer.Thrust")));
    // The user name is matched by IsUserName alone; IsName looks at the short name and the full
    // path.
    EXPECT_FALSE(transition.IsName(trx::String::FromUtf8("Launch")));
    EXPECT_TRUE(transition.IsUserName(trx::String::FromUtf8("Launch")));
}
