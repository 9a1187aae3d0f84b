// Script events: persistent listeners resolved by name and called before
// runtime ones, their modes and stored arguments, the generic events and
// their listeners' argument checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Platform/Trevix/corlib/Reflection.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::CachedArgumentListener;
using NorvaEngine::DelegateListener;
using NorvaEngine::DelegateListenerOf;
using NorvaEngine::InvokableListener;
using NorvaEngine::PersistentListener;
using NorvaEngine::ScriptAction;
using NorvaEngine::ScriptActionOf;
using NorvaEngine::ScriptEvent;
using NorvaEngine::ScriptEventBase;
using NorvaEngine::ScriptEventDefinition;
using NorvaEngine::ScriptEventOf;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;
using namespace NorvaEngine; // the listener modes
using GameObject = NorvaEngine::GameObject;
using ManagedBehaviour = NorvaEngine::ManagedBehaviour;

namespace EventScripts
{
// The log that the Listener methods and the tests' own closures write to. As a function-local
// static it outlives each test, so ScriptEventTest::SetUp empties it; whatever a test finds in it
// was called in that test.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Each method appends one line with its own name and the argument it received, so comparing
// Calls() with a list checks which methods ran, in what order and with what values. Floats go
// through std::to_string and get six decimals: 0.5f is logged as "0.500000".
class Listener : public ManagedBehaviour
{
public:
    void Ping() { Calls().push_back("Ping"); }
    void Pong() { Calls().push_back("Pong"); }
    void TakeInt(int32_t value) { Calls().push_back("TakeInt " + std::to_string(value)); }
    void TakeFloat(float value) { Calls().push_back("TakeFloat " + std::to_string(value)); }
    void TakeBool(bool value) { Calls().push_back(value ? "TakeBool true" : "TakeBool false"); }
    void TakeString(trx::String* value) { Calls().push_back("TakeString " + (value != nullptr ? value->ToUtf8() : std::string("null"))); }
    void TakeObject(NorvaEngine::Object* value) { Calls().push_back(value != nullptr ? "TakeObject " + trx::ToUtf8(value->get_name()) : "TakeObject null"); }
    void TakeGameObject(GameObject* value) { Calls().push_back(value != nullptr ? "TakeGameObject " + trx::ToUtf8(value->get_name()) : "TakeGameObject null"); }
    void Move(Vector2 value) { Calls().push_back("Move " + std::to_string(value.x)); }
    void Lift(Vector3 value) { Calls().push_back("Lift " + std::to_string(value.x)); }
    // Reads all four strings without a null check, unlike TakeString, so an event that calls it
    // has to pass four real strings.
    void Join(trx::String* a, trx::String* b, trx::String* c, trx::String* d)
    {
        Calls().push_back("Join " + a->ToUtf8() + b->ToUtf8() + c->ToUtf8() + d->ToUtf8());
    }
};

// Inherits every method of Listener and declares none.
class DerivedListener : public Listener
{
};

// A key whose press goes to a router on another object, through a stored
// listener and through a plain reference field.
class KeyRouter : public ManagedBehaviour
{
public:
    // Records the instance along with the key, because the cloning test has to tell a press on the
    // copied router from one on the original.
    void Press(trx::String* key) { Presses().push_back({this, key != nullptr ? key->ToUtf8() : std::string("null")}); }
    // A log separate from Calls(). SetUp does not empty it, so a test that reads it has to clear
    // it first.
    static std::vector<std::pair<KeyRouter*, std::string>>& Presses()
    {
        static std::vector<std::pair<KeyRouter*, std::string>> s_Presses;
        return s_Presses;
    }
};

// A listener of its own class that keeps the elements it is called with.
class KeepingListener : public InvokableListener
{
public:
    // The test has to assign a list before the listener is first invoked, since Invoke uses it
    // unchecked.
    trx::List<trx::Object*>* kept = nullptr;
    // Stores the reference to the box and not the number in it, so if the event wrote a later
    // argument into the same box, the kept element would change too.
    void Invoke(trx::Array<trx::Object*>* args) override { kept->Add((*args)[0]); }
    // Matches no target and method, so a search by those two does not find this listener.
    bool Find(trx::Object*, const trx::Method*) override { return false; }
};

class EraseKey : public ManagedBehaviour
{
public:
    // Both members lead to the same router, one through a stored listener's target and one
    // directly, so a clone has two separate references to redirect.
    ScriptEvent* onPress = nullptr;
    KeyRouter* router = nullptr;
};

// Describes the script classes to the runtime. Stored listeners name their methods by string, so
// the names given here have to agree with those passed to AddPersistent.
void Register()
{
    const char* image = TestScripts::kTestScriptsImage;
    // Pong is public in C++ but registered as private, which lets the tests show that a stored
    // listener may call a private method.
    trx::RegisterClass<Listener>(image, "Events", "Listener")
        .Parent<ManagedBehaviour>()
        .Method("Ping", &Listener::Ping)
        .Method("Pong", &Listener::Pong, trx::kMethodPrivate)
        .Method("TakeInt", &Listener::TakeInt)
        .Method("TakeFloat", &Listener::TakeFloat)
        .Method("TakeBool", &Listener::TakeBool)
        .Method("TakeString", &Listener::TakeString)
        .Method("TakeObject", &Listener::TakeObject)
        .Method("TakeGameObject", &Listener::TakeGameObject)
        .Method("Move", &Listener::Move)
        .Method("Lift", &Listener::Lift)
        .Method("Join", &Listener::Join);
    // Gives only the parent, so a method looked up on this class can be found only by going on to
    // Listener.
    trx::RegisterClass<DerivedListener>(image, "Events", "DerivedListener").Parent<Listener>();
    trx::RegisterClass<KeepingListener>(image, "Events", "KeepingListener")
        .Parent<InvokableListener>()
        .Field("kept", &KeepingListener::kept)
        .Method("Invoke", &KeepingListener::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    trx::RegisterClass<KeyRouter>(image, "Events", "KeyRouter").Parent<ManagedBehaviour>().Method("Press", &KeyRouter::Press);
    // The cloning test expects the copy's onPress and router to be filled in, so both have to be
    // known to the runtime as fields.
    trx::RegisterClass<EraseKey>(image, "Events", "EraseKey")
        .Parent<ManagedBehaviour>()
        .Field("onPress", &EraseKey::onPress)
        .Field("router", &EraseKey::router);
}
// Initialising this constant hands Register over before main starts, so no test has to register
// the classes itself.
const bool kRegistered = trx::AddImageRegistration(&Register);
} // namespace EventScripts

namespace
{
using EventScripts::Calls;
using EventScripts::Listener;

trx::String* Text(const char* text)
{
    return trx::String::FromUtf8(text);
}

// Adds an empty call log and helpers for building listeners to the engine fixture. Tests fill an
// event inside ExpectNothingRaised and then compare Calls() with the full expected list, so an
// extra call fails a test just as a lacking one does.
class ScriptEventTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        Calls().clear();
    }

    // className has to name Listener or a class derived from it, as the result is cast without a
    // check. The script sits on a new game object of its own, so destroying that object removes
    // just this listener.
    Listener* AddListenerScript(const char* className = "Listener")
    {
        GameObject* holder = NewGameObject(className);
        return static_cast<Listener*>(holder->AddComponent(trx::GetTypeObject(TestClass("Events", className))));
    }

    // A stored listener as the scene's data holds it.
    static PersistentListener* AddPersistent(ScriptEventBase* event, NorvaEngine::Object* target, const char* method, int32_t mode)
    {
        PersistentListener* listener = trx::New<PersistentListener>();
        // Callers write through listener->arguments as soon as they get the listener back, and
        // nothing here assigns that member, so it has to exist once construction is done.
        listener->Construct();
        listener->instance = target;
        listener->methodName = Text(method);
        listener->mode = mode;
        // The entry goes straight into the stored list, past the event's own methods. The event
        // has to be marked dirty afterwards, or an event already invoked would go on using the
        // listeners it resolved before.
        event->PersistentCalls()->Listeners()->Add(listener);
        event->MarkPersistentListenersDirty();
        // Returned so that the caller can set the stored argument or call state. That still takes
        // effect because names and arguments are resolved at the next Invoke, not here.
        return listener;
    }

    // Runs the body and fails with the message of whatever managed exception it raised. An
    // exception ends the body early, so later steps inside it are skipped while the checks after
    // this call still run.
    template<class Body>
    void ExpectNothingRaised(Body&& body)
    {
        const Raised raised = RaisedBy(body);
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    }
};

// Makes a new delegate at each call. Two calls with the same target and function give different
// objects that agree only in target and method, which the removal test depends on.
template<class D, class Fn>
D* Action(Listener* target, Fn function)
{
    return trx::CreateDelegateFor<D>(target, function);
}

TEST_F(ScriptEventTest, PersistentListenersRunInStoredOrderBeforeRuntimeListenersAddedEarlier)
{
    Listener* target = AddListenerScript();
    ExpectNothingRaised([&] {
        ScriptEvent* event = ScriptEvent::New();
        // Added before the stored listeners on purpose: Ping still comes last in the result, so
        // the order cannot simply be that of adding.
        event->AddListener(Action<ScriptAction>(target, &Listener::Ping));
        AddPersistent(event, target, "Pong", kListenerVoid);
        // The event itself has no arguments; the 7 comes from the stored listener and is logged as
        // "TakeInt 7".
        AddPersistent(event, target, "TakeInt", kListenerInt)->arguments->intArgument = 7;
        event->Invoke();
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Pong", "TakeInt 7", "Ping"}));
}

TEST_F(ScriptEventTest, AnEventWithoutListenersCallsNothing)
{
    ExpectNothingRaised([&] { ScriptEvent::New()->Invoke(); });
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ScriptEventTest, AListenerAddedDuringAnInvocationIsCalledFromTheNextOne)
{
    Listener* target = AddListenerScript();
    ScriptEvent* event = nullptr;
    ExpectNothingRaised([&] {
        event = ScriptEvent::New();
        ScriptAction* ping = Action<ScriptAction>(target, &Listener::Ping);
        // The closure below keeps a pointer to this local, so the event may be invoked only while
        // this body is running. The flag makes the closure add Ping once, not at every invocation.
        bool added = false;
        // event is captured by value here, so it has to be assigned before the closure is made.
        event->AddListener(trx::MakeClosureDelegate<ScriptAction>([event, ping, once = &added]() {
            Calls().push_back("adder");
            if (!*once)
                event->AddListener(ping);
            *once = true;
        }));
        event->Invoke();
        // Ping was added while this invocation was running and is not in it. The second one calls
        // both, which gives "adder", "adder", "Ping" in total.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"adder"}));
        event->Invoke();
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"adder", "adder", "Ping"}));
}

TEST_F(ScriptEventTest, RemovingATargetAndMethodRemovesEveryRuntimeListenerOfThemButNoPersistentOne)
{
    Listener* target = AddListenerScript();
    ExpectNothingRaised([&] {
        ScriptEvent* event = ScriptEvent::New();
        AddPersistent(event, target, "Ping", kListenerVoid);
        event->AddListener(Action<ScriptAction>(target, &Listener::Ping));
        event->AddListener(Action<ScriptAction>(target, &Listener::Ping));
        event->AddListener(Action<ScriptAction>(target, &Listener::Pong));
        // This delegate was never added itself; it matches by target and method and takes out both
        // runtime Pings. The single Ping in the result comes from the stored listener, and Pong
        // shows that another method on the same target stays.
        event->RemoveListener(Action<ScriptAction>(target, &Listener::Ping));
        event->Invoke();
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Ping", "Pong"}));
}

TEST_F(ScriptEventTest, AListenerWhoseTargetWasDestroyedAfterTheFirstInvocationIsSkipped)
{
    Listener* target = AddListenerScript();
    ScriptEvent* event = nullptr;
    ExpectNothingRaised([&] {
        event = ScriptEvent::New();
        AddPersistent(event, target, "Ping", kListenerVoid);
        event->AddListener(Action<ScriptAction>(target, &Listener::Pong));
        // Resolves the stored listener and calls both while the target is alive, so the second
        // invocation meets listeners that are already built.
        event->Invoke();
        // Destroys the script along with its game object. Both listeners still refer to it, so
        // they have to notice that the object is destroyed; checking for a null reference alone
        // would not do. The result stays at one Ping and one Pong.
        NorvaEngine::Object::DestroyImmediate(target->get_gameObject());
        event->Invoke();
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Ping", "Pong"}));
}

TEST_F(ScriptEventTest, StoredArgumentsReachTheirMethodsWhateverTheEventPasses)
{
    Listener* target = AddListenerScript();
    GameObject* other = NewGameObject("Other");
    ExpectNothingRaised([&] {
        auto* event = ScriptEventOf<float>::New();
        // The stored 2.0 is passed although the event is invoked with 0.5. The same method is
        // added again below in the event-defined mode, where it receives the 0.5.
        AddPersistent(event, target, "TakeFloat", kListenerFloat)->arguments->floatArgument = 2.0f;
        AddPersistent(event, target, "TakeBool", kListenerBool)->arguments->boolArgument = true;
        AddPersistent(event, target, "TakeString", kListenerString)->arguments->stringArgument = Text("stored");
        PersistentListener* objectListener = AddPersistent(event, target, "TakeGameObject", kListenerObject);
        objectListener->arguments->objectArgument = other;
        objectListener->arguments->objectArgumentAssemblyTypeName = Text("NorvaEngine.GameObject, NorvaEngine, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null");
        // Called by hand, since nothing here is loaded from data. It cuts the version, culture and
        // key token from the type name and leaves "NorvaEngine.GameObject, NorvaEngine", as
        // checked after the invocation.
        objectListener->arguments->OnAfterDeserialize();
        AddPersistent(event, target, "TakeFloat", kListenerEventDefined);
        event->AddListener(trx::MakeClosureDelegate<ScriptActionOf<float>>([](float value) { Calls().push_back("runtime " + std::to_string(value)); }));
        event->Invoke(0.5f);
        EXPECT_EQ(trx::ToUtf8(objectListener->arguments->objectArgumentAssemblyTypeName), "NorvaEngine.GameObject, NorvaEngine");
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TakeFloat 2.000000", "TakeBool true", "TakeString stored", "TakeGameObject Other", "TakeFloat 0.500000",
                                                 "runtime 0.500000"}));
}

TEST_F(ScriptEventTest, AFloatEventReusesItsBoxWhereNoListenerCanKeepItAndAKeptBoxHoldsItsValue)
{
    Listener* target = AddListenerScript();
    ExpectNothingRaised([&] {
        auto* event = ScriptEventOf<float>::New();
        AddPersistent(event, target, "TakeFloat", kListenerEventDefined);
        AddPersistent(event, target, "TakeFloat", kListenerFloat)->arguments->floatArgument = 2.0f;
        event->Invoke(0.25f);
        // The element that carried 0.25 to the listeners. Finding the same object in the array
        // after the invocation with 0.5 shows that the box was written anew and not replaced.
        trx::Object* box = (*event->m_InvokeArray)[0];
        event->Invoke(0.5f);
        EXPECT_EQ(box, (*event->m_InvokeArray)[0]);

        // A listener that may keep what it is given, and one that invokes the
        // event again from inside: the rest of the outer call receives the
        // inner argument, and every box kept holds the value it was given.
        auto* keeper = trx::New<EventScripts::KeepingListener>();
        keeper->kept = trx::New<trx::List<trx::Object*>>();
        event->AddListener(trx::MakeClosureDelegate<ScriptActionOf<float>>([event](float value) {
            Calls().push_back("again " + std::to_string(value));
            // Only the value 1 invokes the event again. The inner call passes 3, so the recursion
            // ends after one level.
            if (value == 1.0f)
                event->Invoke(3.0f);
        }));
        // Adds the listener object itself, with no delegate around it. Its place between the two
        // closures matters: it runs after the inner invocation has returned, so in the outer call
        // it already sees the inner argument.
        event->AddRuntimeListener(keeper);
        event->AddListener(trx::MakeClosureDelegate<ScriptActionOf<float>>([](float value) { Calls().push_back("last " + std::to_string(value)); }));
        // Drops the lines of the two invocations above, so that the final list begins with the
        // nested call.
        Calls().clear();
        // The outer call logs 1 up to "again", then the inner call runs every listener with 3.
        // Back in the outer call, the keeper and the last closure receive 3 as well, which is why
        // the keeper holds 3 twice and "last 3.000000" appears twice in a row.
        event->Invoke(1.0f);
        // Comes after two boxes have been kept. Had the event put 4 into one of those boxes, the
        // kept values would no longer read 3, 3, 4.
        event->Invoke(4.0f);
        // The boxes are read only now, after all invocations, so that a box overwritten later
        // would show.
        std::vector<float> kept;
        for (int32_t i = 0; i < keeper->kept->get_Count(); ++i)
            kept.push_back(*static_cast<float*>(trx::UnboxValue(keeper->kept->get_Item(i))));
        EXPECT_EQ(kept, (std::vector<float>{3.0f, 3.0f, 4.0f}));
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TakeFloat 1.000000", "TakeFloat 2.000000", "again 1.000000", "TakeFloat 3.000000",
                                                 "TakeFloat 2.000000", "again 3.000000", "last 3.000000", "last 3.000000", "TakeFloat 4.000000",
                                                 "TakeFloat 2.000000", "again 4.000000", "last 4.000000"}));
}

TEST_F(ScriptEventTest, AnObjectArgumentOfAnUnresolvedTypeLooksForAMethodTakingAnEngineObject)
{
    Listener* target = AddListenerScript();
    GameObject* other = NewGameObject("Other");
    ExpectNothingRaised([&] {
        ScriptEvent* event = ScriptEvent::New();
        // The type name set below matches no type, so the parameter type falls back to the
        // engine's Object. TakeObject fits that and receives the stored object itself.
        PersistentListener* unresolved = AddPersistent(event, target, "TakeObject", kListenerObject);
        unresolved->arguments->objectArgument = other;
        unresolved->arguments->objectArgumentAssemblyTypeName = Text("Nowhere.Nothing");
        // A stored object that is not of the named type arrives as null.
        PersistentListener* mismatched = AddPersistent(event, target, "TakeObject", kListenerObject);
        mismatched->arguments->objectArgument = other;
        // This type does exist, but the stored GameObject is not a Transform. TakeObject is still
        // found and called, only with null.
        mismatched->arguments->objectArgumentAssemblyTypeName = Text("NorvaEngine.Transform");
        event->Invoke();
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TakeObject Other", "TakeObject null"}));
}

// A copy's stored listener and reference field reach the copy of their
// target, whichever of the two script components is older (cloning copies
// them in the order of their instance IDs).
TEST_F(ScriptEventTest, AnInstantiatedPanelsKeyCallsTheCopyOfItsRouterOnAnotherObject)
{
    using EventScripts::EraseKey;
    using EventScripts::KeyRouter;
    // Notes for each round whether the router has the lower instance ID, so that the end of the
    // test can prove that the two rounds really differed.
    std::vector<bool> orders;
    for (const bool routerFirst : {true, false})
    {
        SCOPED_TRACE(routerFirst ? "router made first" : "key made first");
        // Needed in each round, because the log still holds the press from the round before.
        KeyRouter::Presses().clear();
        GameObject* panel = NewGameObject("Panel");
        GameObject* keys = NewGameObject("Keys");
        GameObject* erase = NewGameObject("Erase");
        KeyRouter* router = nullptr;
        EraseKey* key = nullptr;
        ExpectNothingRaised([&] {
            // Router and key sit on two sibling objects under the panel, so instantiating the
            // panel copies both, and the reference between them crosses from one object to
            // another.
            keys->get_transform()->SetParent(panel->get_transform());
            erase->get_transform()->SetParent(panel->get_transform());
            auto addRouter = [&] { router = static_cast<KeyRouter*>(keys->AddComponent(trx::GetTypeObject(TestClass("Events", "KeyRouter")))); };
            auto addKey = [&] { key = static_cast<EraseKey*>(erase->AddComponent(trx::GetTypeObject(TestClass("Events", "EraseKey")))); };
            // The order in which the components are added decides which gets the lower instance
            // ID, and that is all that differs between the rounds.
            routerFirst ? (addRouter(), addKey()) : (addKey(), addRouter());
            // Set up once both components exist, since the stored listener and the field both need
            // the router whichever was made first.
            key->onPress = ScriptEvent::New();
            AddPersistent(key->onPress, router, "Press", kListenerString)->arguments->stringArgument = Text("<");
            key->router = router;
        });
        ASSERT_NE(key, nullptr);
        ASSERT_NE(router, nullptr);
        // Compares the real IDs instead of relying on routerFirst, so the check at the end does
        // not rest on how IDs are handed out.
        orders.push_back(router->GetInstanceID() < key->GetInstanceID());
        const LogCapture log;
        GameObject* copy = nullptr;
        ExpectNothingRaised([&] { copy = static_cast<GameObject*>(NorvaEngine::Object::Instantiate(panel)); });
        ASSERT_NE(copy, nullptr);
        EraseKey* copiedKey = NorvaEngine::GetComponentInChildren<EraseKey>(copy);
        KeyRouter* copiedRouter = NorvaEngine::GetComponentInChildren<KeyRouter>(copy);
        ASSERT_NE(copiedKey, nullptr);
        ASSERT_NE(copiedRouter, nullptr);
        ASSERT_NE(copiedRouter, router);
        // Covers the plain field; the press below covers the target inside the stored listener.
        // Either could be redirected without the other.
        EXPECT_EQ(copiedKey->router, copiedRouter);
        ExpectNothingRaised([&] { copiedKey->onPress->Invoke(); });
        // Only the copied key's event was invoked, so there has to be exactly one press, on the
        // copied router. A target left on the original would show up here as router.
        EXPECT_EQ(KeyRouter::Presses(), (std::vector<std::pair<KeyRouter*, std::string>>{{copiedRouter, "<"}}));
        // front() is evaluated only when the check fails, and then the list has at least one
        // message.
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front().message;
        NorvaEngine::Object::DestroyImmediate(copy);
    }
    // Both orders of the two components' instance IDs were cloned.
    EXPECT_EQ(orders.size(), 2u);
    // Fails if both rounds gave the same ID order, in which case one of the two cloning orders
    // would have gone untested.
    EXPECT_NE(orders.front(), orders.back());
}

TEST_F(ScriptEventTest, AMethodOfABaseClassIsFoundPrivateOnesIncluded)
{
    Listener* target = AddListenerScript("DerivedListener");
    ExpectNothingRaised([&] {
        ScriptEvent* event = ScriptEvent::New();
        // Pong is declared on the parent and registered there as private, so this passes only if
        // the search climbs to the base class and accepts private methods.
        AddPersistent(event, target, "Pong", kListenerVoid);
        event->Invoke();
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Pong"}));
}

TEST_F(ScriptEventTest, ListenersThatCannotBeCalledAreSkippedAndAMissingMethodIsReportedOncePerLoad)
{
    Listener* target = AddListenerScript();
    LogCapture log;
    ExpectNothingRaised([&] {
        ScriptEvent* event = ScriptEvent::New();
        // A complete and valid listener apart from its call state, so the state alone keeps it
        // from running.
        AddPersistent(event, target, "Ping", kListenerVoid)->m_CallState = kListenerCallStateOff;
        AddPersistent(event, target, "", kListenerVoid);
        AddPersistent(event, nullptr, "Ping", kListenerVoid);
        AddPersistent(event, target, "Ping", 9);
        // TakeInt exists, but the float mode looks for a method taking a float. The parameter type
        // is part of the search, so this is reported as a missing method just like the misspelt
        // name below.
        AddPersistent(event, target, "TakeInt", kListenerFloat);
        AddPersistent(event, target, "Pnig", kListenerVoid);
        // Comes last in the list to show that the entries before it are skipped one by one and do
        // not end the invocation.
        AddPersistent(event, target, "Pong", kListenerVoid);
        event->Invoke();
        // Calls Pong a second time but must not repeat the messages: each count below is 1 after
        // two invocations.
        event->Invoke();
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Pong", "Pong"}));
    EXPECT_EQ(log.Count("calls the method 'Pnig', which Events.Listener does not have"), 1u);
    EXPECT_EQ(log.Count("calls the method 'TakeInt', which Events.Listener does not have"), 1u);
    // The two messages counted above are all there are, so the other skipped entries are passed
    // over without a message.
    EXPECT_EQ(log.Messages().size(), 2u);
}

TEST_F(ScriptEventTest, AfterDeserializationTheNextInvocationRebuildsThePersistentListeners)
{
    Listener* target = AddListenerScript();
    ExpectNothingRaised([&] {
        ScriptEvent* event = ScriptEvent::New();
        PersistentListener* listener = AddPersistent(event, target, "Ping", kListenerVoid);
        event->Invoke();
        // Changes the stored name without marking the event dirty. The next invocation still calls
        // Ping, since it uses the listener resolved at the first one; only after
        // OnAfterDeserialize is the name read again and Pong called.
        listener->methodName = Text("Pong");
        event->Invoke();
        event->OnAfterDeserialize();
        event->Invoke();
        // The event's own type name is the full one with version, culture and key token, unlike
        // the shortened name of a stored object argument.
        EXPECT_EQ(trx::ToUtf8(event->m_TypeName), "NorvaEngine.Events.ScriptEvent, NorvaEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Ping", "Ping", "Pong"}));
}

TEST_F(ScriptEventTest, AnEventDefinedListenerOfAVector2EventTakesAVector2AndNotAVector3)
{
    Listener* target = AddListenerScript();
    ExpectNothingRaised([&] {
        auto* event = ScriptEventOf<Vector2>::New();
        AddPersistent(event, target, "Move", kListenerEventDefined);
        // Lift takes a Vector3, and the event's Vector2 is not converted to fit, so this listener
        // is skipped while Move runs.
        AddPersistent(event, target, "Lift", kListenerEventDefined);
        // Takes in what the failed search for Lift logs; this test makes no check on it.
        LogCapture quiet;
        event->Invoke(Vector2{3.0f, 4.0f});
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Move 3.000000"}));
}

TEST_F(ScriptEventTest, ABoolListenerRemovedWithItsOwnDelegateIsNoLongerCalled)
{
    Listener* target = AddListenerScript();
    ExpectNothingRaised([&] {
        auto* event = ScriptEventOf<bool>::New();
        auto* action = Action<ScriptActionOf<bool>>(target, &Listener::TakeBool);
        event->AddListener(action);
        event->Invoke(true);
        event->RemoveListener(action);
        // If the listener were still attached, this would add "TakeBool false" to the log.
        event->Invoke(false);
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TakeBool true"}));
}

TEST_F(ScriptEventTest, AFourArgumentEventCallsItsEventDefinedListenerWithTheReferenceArguments)
{
    Listener* target = AddListenerScript();
    ExpectNothingRaised([&] {
        using Text4 = ScriptEventOf<trx::String*, trx::String*, trx::String*, trx::String*>;
        auto* event = Text4::New();
        AddPersistent(event, target, "Join", kListenerEventDefined);
        // Four different letters, so "abcd" shows that each argument arrived in its own position.
        event->Invoke(Text("a"), Text("b"), Text("c"), Text("d"));
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Join abcd"}));
}

TEST_F(ScriptEventTest, AReferenceEventPassesNullToItsListeners)
{
    Listener* target = AddListenerScript();
    ExpectNothingRaised([&] {
        auto* event = ScriptEventOf<trx::String*>::New();
        AddPersistent(event, target, "TakeString", kListenerEventDefined);
        // Null is a valid value for a reference argument: the listener still runs and logs
        // "TakeString null", where a listener taking an int raises an exception for null, as the
        // next test shows.
        event->Invoke(nullptr);
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TakeString null"}));
}

TEST_F(ScriptEventTest, ListenersCalledDirectlyCheckTheirArguments)
{
    Listener* target = AddListenerScript();
    const trx::Method* takeInt = trx::FindMethod(target->GetClass(), "TakeInt", 1);
    const trx::Method* takeString = trx::FindMethod(target->GetClass(), "TakeString", 1);
    const trx::Method* takeGameObject = trx::FindMethod(target->GetClass(), "TakeGameObject", 1);
    // Builds the one-element argument array by hand, so that the listeners can be invoked without
    // an event and given elements that a typed event would not pass.
    auto withOne = [](trx::Object* element) {
        auto* args = trx::Array<trx::Object*>::New(1);
        (*args)[0] = element;
        return args;
    };
    const int32_t seven = 7;
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    };
    // The first four cases create a valid listener and fail in Invoke; the last three already fail
    // in Create. The string for a game object gets past the listener's own check, since that one
    // is declared for any object, and fails only on the cast to the method's parameter type, hence
    // a different exception from the int for a string.
    const std::vector<Case> cases = {
        {"null for a value", [&] { DelegateListenerOf<int32_t>::Create(target, takeInt)->Invoke(withOne(nullptr)); }, "System.NullReferenceException"},
        {"an int for a string", [&] { DelegateListenerOf<trx::String*>::Create(target, takeString)->Invoke(withOne(trx::BoxValue(trx::ClassOf<int32_t>(), &seven))); },
         "System.ArgumentException"},
        {"two arguments for one", [&] { DelegateListenerOf<int32_t>::Create(target, takeInt)->Invoke(trx::Array<trx::Object*>::New(2)); }, "System.ArgumentException"},
        {"a string for a game object", [&] { DelegateListenerOf<trx::Object*>::Create(target, takeGameObject)->Invoke(withOne(Text("x"))); },
         "System.InvalidCastException"},
        {"a float method for an int listener", [&] { DelegateListenerOf<float>::Create(target, takeInt); }, "System.ArgumentException"},
        {"no target", [&] { DelegateListenerOf<int32_t>::Create(nullptr, takeInt); }, "System.ArgumentNullException"},
        {"no method", [&] { DelegateListener::Create(target, nullptr); }, "System.ArgumentNullException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy(c.call).className, c.raised) << c.what;
    // The same kind of listener with a properly boxed int goes through. That "TakeInt 7" is the
    // only line in the log also shows that none of the failing cases got as far as calling its
    // method.
    ExpectNothingRaised([&] { DelegateListenerOf<int32_t>::Create(target, takeInt)->Invoke(withOne(trx::BoxValue(trx::ClassOf<int32_t>(), &seven))); });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TakeInt 7"}));
}

TEST_F(ScriptEventTest, TheGenericInstancesAreNamedByTheirDefinitionsAndArguments)
{
    const std::string name = trx::AssemblyQualifiedName(trx::ClassOf<ScriptEventOf<float>>());
    // The first 40 characters end right after System.Single, so the comparison leaves out the
    // assembly details that follow. The 1 after the backtick is the number of type arguments.
    EXPECT_EQ(name.substr(0, 40), "NorvaEngine.ScriptEvent`1[[System.Single") << name;
    // Looking up the instance by its definition and the argument bool has to give the very class
    // object that ClassOf gives for the C++ type, not a second class of the same name.
    const trx::Class* cached = trx::FindGenericInstance(trx::ClassOf<ScriptEventDefinition<kFamilyCachedArgumentListener, 1>>(), {trx::ClassOf<bool>()});
    EXPECT_EQ(cached, trx::ClassOf<CachedArgumentListener<bool>>());
    EXPECT_TRUE(trx::IsSubclassOf(trx::ClassOf<CachedArgumentListener<trx::Object*>>(), trx::ClassOf<InvokableListener>()));
}
} // namespace
