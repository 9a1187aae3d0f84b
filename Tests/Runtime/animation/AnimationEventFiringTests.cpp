// Animation events reaching scripts: the argument each parameter type takes,
// the message for a method no event can call (the next script still hears
// it), scripts that change the game object's components while they hear it,
// and an inactive game object that hears nothing.
#include <gtest/gtest.h>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/TextAsset.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

using TestScripts::AnimationEventListener;

namespace
{
// Holds one game object with two scripts, an AnimationEventListener in front of an
// AnimationEventEcho. Calls from both end up in the static list s_Heard, so a test fires an event
// through Fire and compares the whole list, which checks what was heard and in which order.
class AnimationEventFiring : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // The list and the hook are static and outlive a test, so both are reset before the
        // scripts exist.
        AnimationEventListener::s_Heard.clear();
        AnimationEventListener::s_OnHeard = nullptr;
        m_Object = CreateGameObject("Walker", "Transform", nullptr);
        // The order matters: the tests expect the listener's entry before the echo's, and the
        // failure message to carry the ID of m_First.
        m_First = AddScript("AnimationEventListener");
        m_Second = AddScript("AnimationEventEcho");
    }
    void TearDown() override
    {
        AnimationEventListener::s_OnHeard = nullptr;
        // The game object goes first, since its behaviours refer to the scripts deleted next; the
        // base class is torn down last because it was set up first.
        DestroyObjectChecked(m_Object);
        for (ManagedScript* script : m_Scripts)
            DestroyObjectChecked(script);
        ScriptingTest::TearDown();
    }
    // Makes a script asset for a class of TestScripts.dll, keeps it for TearDown, and puts a
    // behaviour on the game object that is given the script afterwards. The behaviour belongs to
    // the game object; the asset does not and has to be destroyed separately.
    ManagedBehaviour* AddScript(const char* className)
    {
        ManagedScript* script = static_cast<ManagedScript*>(Object::Produce(TypeOf<ManagedScript>(), 0, kMemBaseObject, kCreateOnMainThread));
        script->Init("", className, "", "TestScripts.dll", false);
        script->AwakeAfterLoad(4);
        m_Scripts.push_back(script);
        LogCapture quiet;
        ManagedBehaviour* behaviour = static_cast<ManagedBehaviour*>(AddComponent(*m_Object, "ManagedBehaviour", nullptr));
        behaviour->SetScript(PPtr<ManagedScript>(script), nullptr);
        return behaviour;
    }
    // Takes the event by value, so setting the name leaves the caller's event alone and one event
    // can be fired under many names. The result is true even where a script's method could not be
    // called, and false for an inactive game object.
    bool Fire(const char* method, AnimationEvent event = AnimationEvent())
    {
        event.functionName = method;
        return FireAnimationEvent(event, *m_Object->GetTransform(), nullptr, nullptr, nullptr);
    }

    GameObject* m_Object = nullptr;
    ManagedBehaviour* m_First = nullptr;
    ManagedBehaviour* m_Second = nullptr;
    std::vector<ManagedScript*> m_Scripts;
};
} // namespace

// One event carries all the arguments at once, and the parameter of the method named decides which
// one is passed on. Only Step is heard by both scripts.
TEST_F(AnimationEventFiring, EachParameterTypeTakesItsArgument)
{
    AnimationEvent event;
    event.floatParameter = 0.5f;
    event.intParameter = 7;
    event.data = "left";
    TextAsset* text = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateOnMainThread));
    event.objectReferenceParameter = PPtr<Object>(text);
    EXPECT_TRUE(Fire("Step", event));
    EXPECT_TRUE(Fire("TakeFloat", event));
    EXPECT_TRUE(Fire("TakeInt", event));
    EXPECT_TRUE(Fire("TakeString", event));
    EXPECT_TRUE(Fire("TakeObject", event));
    // The text asset is no GameObject, so the reference is emptied first; an empty reference is
    // accepted and arrives as null.
    event.objectReferenceParameter = PPtr<Object>();
    EXPECT_TRUE(Fire("TakeGameObject", event));
    EXPECT_EQ(AnimationEventListener::s_Heard, std::vector<std::string>({"Step()", "Echo Step()", "TakeFloat(0.500000)", "TakeInt(7)",
                                                                         "TakeString(left)", "TakeObject(object)", "TakeGameObject(null)"}));

    // An object that is not of the parameter's class fits no rule.
    AnimationEventListener::s_Heard.clear();
    event.objectReferenceParameter = PPtr<Object>(text);
    LogCapture log;
    EXPECT_TRUE(Fire("TakeGameObject", event));
    EXPECT_TRUE(AnimationEventListener::s_Heard.empty());
    EXPECT_TRUE(log.Contains("Failed to call AnimationEvent TakeGameObject of class AnimationEventListener."));
    // Made by the test itself, so the fixture's TearDown knows nothing of it.
    DestroyObjectChecked(text);
}

TEST_F(AnimationEventFiring, AMethodNoEventCanCallIsReportedAndTheNextScriptStillHears)
{
    LogCapture log;
    EXPECT_TRUE(Fire("TakeTwo"));
    // An ASSERT, because the lines below index the first message.
    ASSERT_EQ(log.Messages().size(), 1u);
    // Compares the text in front of " (Filename". Without that part, find returns npos and substr
    // keeps the whole message.
    EXPECT_EQ(log.Messages()[0].message.substr(0, log.Messages()[0].message.find(" (Filename")),
              "Failed to call AnimationEvent TakeTwo of class AnimationEventListener.\nThe function must have either 0 or 1 parameters and the "
              "parameter can only be: string, float, int, enum, Object and AnimationEvent.");
    EXPECT_EQ(log.Messages()[0].instanceID, m_First->GetInstanceID());
    EXPECT_EQ(AnimationEventListener::s_Heard, std::vector<std::string>({"Echo TakeTwo()"}));
}

namespace
{
// The hook takes no arguments, so the game object reaches it through this global.
GameObject* g_Changed = nullptr;
void AddAndRemoveComponents()
{
    // A new script goes on the end; the echo script is taken off.
    AddComponent(*g_Changed, "ManagedBehaviour", nullptr);
    // The count is read again on each pass, and the loop stops right after the destruction, when
    // the index and the reference can no longer be relied on.
    for (size_t i = 0; i < g_Changed->GetComponentCount(); ++i)
    {
        Norva::Component& component = g_Changed->GetComponentAtIndex(i);
        if (component.Is<ManagedBehaviour>() && std::string(static_cast<ManagedBehaviour&>(component).GetScriptClassName()) == "AnimationEventEcho")
        {
            DestroyObjectChecked(&component);
            break;
        }
    }
}
} // namespace

TEST_F(AnimationEventFiring, ScriptsChangingTheComponentsWhileTheyHearDoNotBreakTheWalk)
{
    g_Changed = m_Object;
    AnimationEventListener::s_OnHeard = &AddAndRemoveComponents;
    LogCapture quiet;
    EXPECT_TRUE(Fire("Step"));
    AnimationEventListener::s_OnHeard = nullptr;
    // The walk covers the scripts that were there when the event fired; the
    // removal waits until the call is over, the new script is not walked.
    EXPECT_EQ(AnimationEventListener::s_Heard, std::vector<std::string>({"Step()", "Echo Step()"}));

    // The two entries from the first call stay in the list, so a size of 2 shows that nothing was
    // added.
    m_Object->SetActive(false);
    EXPECT_FALSE(Fire("Step"));
    EXPECT_EQ(AnimationEventListener::s_Heard.size(), 2u);
}

TEST_F(AnimationEventFiring, AnAnimationEventParameterGetsTheEventAndItsSender)
{
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "TakeEvent";
    event.data = "left";
    event.floatParameter = 1.5f;
    event.intParameter = 4;
    event.messageOptions = 1;
    TextAsset* clip = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateOnMainThread));
    AnimatorStateInfo stateInfo;
    stateInfo.fullPathHash = 77;
    AnimatorClipInfo live{clip->GetInstanceID(), 0.75f};
    // An ID far from the text asset's, used as one that resolves to no object.
    AnimatorClipInfo gone{clip->GetInstanceID() + 1000000, 0.5f};

    struct Case
    {
        const AnimatorStateInfo* stateInfo;
        const AnimatorClipInfo* clipInfo;
        std::string heard;
    };
    // The fields come in the order time, function name, string, object, float, int and message
    // options; the cases differ in what follows "source", which is 0 without a state info and 2
    // with one.
    const std::string common = "TakeEvent(0.250000 TakeEvent left null 1.500000 4 1 source ";
    const Case cases[] = {
        {nullptr, nullptr, common + "0 state null hash 0 clip 0 weight 0.000000)"},
        {&stateInfo, &live, common + "2 state null hash 77 clip " + std::to_string(clip->GetInstanceID()) + " weight 0.750000)"},
        // A clip that no longer resolves is handed on as 0.
        {&stateInfo, &gone, common + "2 state null hash 77 clip 0 weight 0.500000)"},
    };
    for (const Case& c : cases)
    {
        AnimationEventListener::s_Heard.clear();
        EXPECT_TRUE(FireAnimationEvent(event, *m_Object->GetTransform(), nullptr, c.stateInfo, c.clipInfo));
        EXPECT_EQ(AnimationEventListener::s_Heard, std::vector<std::string>({c.heard}));
    }
    DestroyObjectChecked(clip);
}
