// NorvaEngine.GameObject and NorvaEngine.Component: creation, adding and
// finding components, activity, layer, tags and finding game objects.
#include <gtest/gtest.h>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

using ManagedComponent = NorvaEngine::Component;
using ManagedGameObject = NorvaEngine::GameObject;
using ManagedObject = NorvaEngine::Object;

namespace
{
::GameObject& GameObjectNative(ManagedGameObject* gameObject)
{
    // The lookup goes by instance ID and its result is dereferenced without a check, so pass only
    // a managed object whose engine object is still alive. The cast is static too: nothing here
    // would notice an ID that belongs to another kind of object.
    return *static_cast<::GameObject*>(FindObjectByInstanceID(gameObject->GetInstanceID()));
}

// Parents through the engine's transforms and not through the managed property, so hierarchy tests
// depend only on GameObjectNative. Both game objects must be alive.
void SetParent(ManagedGameObject* child, ManagedGameObject* parent)
{
    GameObjectNative(child).GetTransform()->SetParent(GameObjectNative(parent).GetTransform());
}

trx::String* Text(const char* text)
{
    return trx::String::FromUtf8(text);
}
} // namespace

TEST_F(EngineApiTest, ANewGameObjectIsNamedAndHasExactlyItsTransform)
{
    // New only allocates the managed object. The engine game object exists after Construct, which
    // is why the checks start with the conversion to bool.
    auto* created = trx::New<ManagedGameObject>();
    created->Construct();
    ASSERT_TRUE(ManagedObject::op_Implicit(created));
    ::GameObject& native = GameObjectNative(created);
    EXPECT_STREQ(native.GetName(), "New Game Object");
    // The count is asserted rather than expected, because index 0 is read right after it.
    ASSERT_EQ(native.GetComponentCount(), 1u);
    EXPECT_TRUE(native.GetComponentAtIndex(0).Is<Transform>());
    trx::Array<ManagedComponent*>* components = created->GetComponents(TypeOfClass("Component"));
    ASSERT_EQ(components->LongLength(), 1);
    // Managed objects are compared by address here: the array entry, the transform property and
    // the way back from transform to game object must lead to the same mirrors, not to equal
    // copies.
    EXPECT_EQ(components->Data()[0], created->get_transform());
    EXPECT_EQ(created->get_transform()->get_gameObject(), created);
    EXPECT_TRUE(created->get_activeSelf());
    // This object was made with New and not with NewGameObject, so the test destroys it itself.
    DestroyObjectChecked(&native);

    // Linking twice would leave the first engine object without its mirror.
    ManagedGameObject* named = NewGameObject("Named");
    // RaisedBy runs the call and hands back the class name and message of the managed exception it
    // raised. NewGameObject has already linked this object to an engine object, so a second
    // construct is refused.
    EXPECT_EQ(RaisedBy([&] { named->ConstructWithName(Text("Again")); }).className, "System.InvalidOperationException");
    EXPECT_EQ(RaisedBy([] { trx::New<ManagedGameObject>()->ConstructWithComponents(Text("NoTypes"), nullptr); }).className,
              "System.NullReferenceException");
    // The game object was made before the array was read.
    ManagedGameObject* withoutTypes = ManagedGameObject::Find(Text("NoTypes"));
    // A null type array raises only after the engine object has been made and named, so the failed
    // call leaves a game object behind. Find recovers it by name, and the assertion guards the
    // lookup inside the destroy call below.
    ASSERT_NE(withoutTypes, nullptr);
    DestroyObjectChecked(&GameObjectNative(withoutTypes));
}

// Three requests are refused with a null result and a logged line, never with an exception: the
// script base class itself, a null type and a class from the core library. The game object must
// come out of them unchanged, and a proper script class must then be accepted on the same object.
TEST_F(EngineApiTest, AddComponentRefusesManagedBehaviourItselfAndTypesThatAreNotEngineComponents)
{
    ManagedGameObject* player = NewGameObject("Player");
    LogCapture log;
    EXPECT_EQ(player->AddComponent(TypeOfClass("ManagedBehaviour")), nullptr);
    EXPECT_EQ(log.Count("AddComponent with ManagedBehaviour is not allowed. Create a class that derives from ManagedBehaviour and add it instead."), 1u);
    EXPECT_EQ(player->AddComponent(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("AddComponent asking for invalid type"));
    // String is a real managed type, so this gets past the null check and reaches the test for
    // engine types, whose message carries the class name.
    trx::SystemType* text = trx::GetTypeObject(FindManagedClassInImage(GetCoreLibraryImage(), "System", "String"));
    EXPECT_EQ(player->AddComponent(text), nullptr);
    EXPECT_TRUE(log.Contains("AddComponent asking for \"String\" which is not a Norva engine type."));
    // One component means that only the transform is there: none of the three refusals left a
    // half-made component behind.
    EXPECT_EQ(GameObjectNative(player).GetComponentCount(), 1u);

    // A script class becomes a script component bound to it.
    ManagedComponent* mover = player->AddComponent(trx::GetTypeObject(TestClass("", "Mover")));
    (void)mover;
    ASSERT_EQ(GameObjectNative(player).GetComponentCount(), 2u);
    // Index 0 is the transform, so the first added script sits at index 1. The static cast relies
    // on that and on the count asserted just before.
    auto& script = static_cast<ManagedBehaviour&>(GameObjectNative(player).GetComponentAtIndex(1));
    EXPECT_EQ(script.GetClass(), TestClass("", "Mover"));
}

// The caller's list is filled in place. The test pins what a script holding the list could notice:
// which array backs it, how many entries count, what is left behind them and how far the version
// moves.
TEST_F(EngineApiTest, GetComponentsIntoAListKeepsALargerArrayClearsTheTailAndRaisesTheVersion)
{
    ManagedGameObject* holder = NewGameObject("Holder");
    // Capacity 8 with five entries leaves room to spare, so the single match fits into the
    // existing array and the old entries 1 to 4 have to be cleared.
    auto* list = trx::List<ManagedComponent*>::New(8);
    for (int i = 0; i < 5; ++i)
        list->Add(holder->get_transform());
    // Array and version are taken after the five Add calls, so the checks below measure only what
    // the fill itself does.
    trx::Array<ManagedComponent*>* items = list->_items;
    const int32_t version = list->_version;
    holder->get_transform()->GetComponentsIntoList(TypeOfClass("Transform"), list);
    EXPECT_EQ(list->_items, items);
    EXPECT_EQ(list->_size, 1);
    // The whole fill raises the version by one, not by one for each entry written or cleared.
    EXPECT_EQ(list->_version, version + 1);
    EXPECT_EQ(items->Data()[0], holder->get_transform());
    // The loop covers the full capacity and not just the old size: slots 1 to 4 held the transform
    // and must be null now, while slots 5 to 7 were not filled by the test.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(items->Data()[i], nullptr) << i;

    // Too small: a new array of exactly the match count.
    auto* small = trx::List<ManagedComponent*>::New(0);
    // Asking for Component matches the transform through its base class, so there is one match for
    // a list with no room. The version goes from 0 to 1 here as well, even though the array was
    // replaced.
    holder->get_transform()->GetComponentsIntoList(TypeOfClass("Component"), small);
    ASSERT_NE(small->_items, nullptr);
    EXPECT_EQ(small->_items->LongLength(), 1);
    EXPECT_EQ(small->_size, 1);
    EXPECT_EQ(small->_version, 1);
}

TEST_F(EngineApiTest, SearchesVisitChildrenAndParentsByTheirActivity)
{
    ManagedGameObject* root = NewGameObject("Root");
    ManagedGameObject* hidden = NewGameObject("Hidden");
    ManagedGameObject* grandchild = NewGameObject("Grandchild");
    // The chain is Root, then Hidden, then Grandchild. Hidden alone is switched off, which makes
    // Grandchild inactive in the hierarchy while its own flag stays on.
    SetParent(hidden, root);
    SetParent(grandchild, hidden);
    hidden->SetActive(false);
    trx::SystemType* transform = TypeOfClass("Transform");

    // Downward: the start object always; an inactive child is not entered.
    EXPECT_EQ(root->GetComponentsInChildren(transform)->LongLength(), 1);
    EXPECT_EQ(root->GetComponentsInChildrenIncluding(transform, true)->LongLength(), 3);
    // The search starts on an inactive object and still finds that object's own transform, since
    // the activity test is not applied to the start.
    EXPECT_EQ(hidden->GetComponentInChildren(transform), hidden->get_transform());
    EXPECT_FALSE(hidden->get_activeInHierarchy());
    EXPECT_TRUE(grandchild->get_activeSelf());
    // Upward: only what is active in the hierarchy, the start object apart.
    EXPECT_EQ(grandchild->GetComponentsInParent(transform)->LongLength(), 2);
    EXPECT_EQ(grandchild->GetComponentsInParentIncluding(transform, true)->LongLength(), 3);
    EXPECT_EQ(grandchild->GetComponentInParent(transform), grandchild->get_transform());
    // An engine type found through its base class, the array typed as asked.
    trx::Array<ManagedComponent*>* components = root->GetComponents(TypeOfClass("Component"));
    // The element class follows the type asked for, not the Transform that was found, so a caller
    // can treat the result as an array of the requested class.
    EXPECT_EQ(components->ElementClass(), EngineClass("Component"));
    // A game object is not a component, so its class matches nothing and the answer is null rather
    // than an error.
    EXPECT_EQ(root->GetComponent(TypeOfClass("GameObject")), nullptr);
}

// Bad tag names are handled in two ways, and the test keeps them apart: assigning one logs a line
// and leaves the old tag, while comparing or searching with one raises an exception.
TEST_F(EngineApiTest, TagsAreNamedByTheTagManagerAndUndefinedNamesAreRefused)
{
    ManagedGameObject* player = NewGameObject("Player");
    EXPECT_EQ(player->get_tag()->ToUtf8(), "Untagged");
    player->set_tag(Text("Player"));
    EXPECT_EQ(player->get_tag()->ToUtf8(), "Player");
    EXPECT_TRUE(player->get_transform()->CompareTag(Text("Player")));
    EXPECT_FALSE(player->get_transform()->CompareTag(Text("Untagged")));
    trx::Array<ManagedGameObject*>* tagged = ManagedGameObject::FindGameObjectsWithTag(Text("Player"));
    // The length is asserted first, because the next line reads element 0 directly.
    ASSERT_EQ(tagged->LongLength(), 1);
    EXPECT_EQ(tagged->Data()[0], player);
    // The one game object made here has left the default tag, so the search for it gives an empty
    // array and not null.
    EXPECT_EQ(ManagedGameObject::FindGameObjectsWithTag(Text("Untagged"))->LongLength(), 0);

    LogCapture log;
    player->set_tag(nullptr);
    player->set_tag(Text("Nope"));
    EXPECT_TRUE(log.Contains("Tag: tag name is null."));
    EXPECT_TRUE(log.Contains("Tag: Nope is not defined."));
    // Neither the null nor the undefined name replaced the tag set earlier.
    EXPECT_EQ(player->get_tag()->ToUtf8(), "Player");
    const Raised undefined = RaisedBy([&] { player->get_transform()->CompareTag(Text("Nope")); });
    EXPECT_EQ(undefined.className, "NorvaEngine.NorvaException");
    EXPECT_EQ(undefined.message, "Tag: Nope is not defined.");
    // Null and undefined names raise different classes: null gives a NullReferenceException, an
    // undefined name a NorvaException. The texts are the same ones that the setter logs.
    const Raised null = RaisedBy([&] { ManagedGameObject::FindGameObjectsWithTag(nullptr); });
    EXPECT_EQ(null.className, "System.NullReferenceException");
    EXPECT_EQ(null.message, "Tag: tag name is null.");
}

TEST_F(EngineApiTest, FindResolvesNamesAndPathsAmongActiveGameObjects)
{
    ManagedGameObject* root = NewGameObject("Stage");
    ManagedGameObject* child = NewGameObject("Door");
    ManagedGameObject* hidden = NewGameObject("Hatch");
    SetParent(child, root);
    SetParent(hidden, root);
    // Hatch is switched off after it was parented, so its path exists and only its activity keeps
    // it from being found.
    hidden->SetActive(false);
    // One path and the object it must resolve to; a null object means that Find must answer null.
    struct Case
    {
        const char* path;
        ManagedGameObject* found;
    };
    // A plain name matches at any depth, so Door is found below Stage. A leading slash demands a
    // root object, so /Door fails while /Stage works. In Stage/Door/../Door the two dots step back
    // to Stage before going down again. Hatch fails by name and by path because it is inactive,
    // and a path whose last part is missing does not fall back to Stage.
    const Case cases[] = {
        {"Stage", root}, {"/Stage", root}, {"Stage/Door", child}, {"Door", child}, {"/Door", nullptr},
        {"Stage/Door/../Door", child}, {"Stage/Hatch", nullptr}, {"Hatch", nullptr}, {"/", nullptr},
        {"", nullptr}, {"Stage/Missing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManagedGameObject::Find(Text(c.path)), c.found) << c.path;
    // A null name is answered like an unknown one, with null and no exception.
    EXPECT_EQ(ManagedGameObject::Find(nullptr), nullptr);
}

TEST_F(EngineApiTest, LayerAndActivityGoThroughTheEngineRules)
{
    ManagedGameObject* thing = NewGameObject("Thing");
    thing->set_layer(5);
    EXPECT_EQ(thing->get_layer(), 5);
    LogCapture log;
    thing->set_layer(40);
    // Layer 40 is refused and the old value 5 stays; it is neither clamped nor stored.
    EXPECT_EQ(thing->get_layer(), 5);
    thing->SetActive(false);
    EXPECT_FALSE(thing->get_activeSelf());
    // The engine object is asked as well, so the managed call is shown to have changed the native
    // state.
    EXPECT_FALSE(GameObjectNative(thing).IsActiveInHierarchy());

}

namespace
{
// A script component of the test image's Receiver: adding it makes its
// instance, which is the component's managed object.
TestScripts::Receiver* AddReceiver(ManagedGameObject* gameObject)
{
    ManagedComponent* component = gameObject->AddComponent(trx::GetTypeObject(TestClass("", "Receiver")));
    ::GameObject& native = GameObjectNative(gameObject);
    // The new script is taken to be the last component, so it has to be fetched before anything
    // else is added to the game object.
    auto& behaviour = static_cast<ManagedBehaviour&>(native.GetComponentAtIndex(native.GetComponentCount() - 1));
    // AddComponent must return the very instance that the native script component is bound to. The
    // cast in the return line depends on this.
    EXPECT_EQ(component, behaviour.GetInstance());
    return static_cast<TestScripts::Receiver*>(component);
}
} // namespace

// Root has two children, Hidden and Sibling, and Below hangs under Hidden. Each carries a Receiver
// that counts its calls, so the hit counters show how far broadcast, upward and plain messages
// travel. The counters are never reset, so each expected value includes the earlier sends.
TEST_F(EngineApiTest, MessagesReachActiveReceiversConvertedAndBroadcastSkipsInactiveObjects)
{
    ManagedGameObject* root = NewGameObject("Root");
    ManagedGameObject* hidden = NewGameObject("Hidden");
    ManagedGameObject* below = NewGameObject("Below");
    ManagedGameObject* sibling = NewGameObject("Sibling");
    SetParent(hidden, root);
    SetParent(below, hidden);
    SetParent(sibling, root);
    TestScripts::Receiver* atRoot = AddReceiver(root);
    TestScripts::Receiver* atHidden = AddReceiver(hidden);
    TestScripts::Receiver* atBelow = AddReceiver(below);
    TestScripts::Receiver* atSibling = AddReceiver(sibling);
    // Switched off only after all receivers are in place, so the objects differ in activity and
    // not in their components.
    hidden->SetActive(false);

    // An int value reaches a float parameter converted.
    const int32_t three = 3;
    root->get_transform()->BroadcastMessageWithValue(Text("OnHit"), trx::BoxValue(trx::ClassOf<int32_t>(), &three));
    EXPECT_EQ(atRoot->hits, 1);
    EXPECT_EQ(atRoot->total, 3.0f);
    EXPECT_EQ(atHidden->hits, 0);
    // Below is active by its own flag, yet it gets nothing because its parent is inactive.
    EXPECT_EQ(atBelow->hits, 0);
    EXPECT_EQ(atSibling->hits, 1);

    // Going up from Sibling reaches Sibling and Root, so each counter goes from 1 to 2.
    sibling->get_transform()->SendMessageUpwards(Text("Ping"));
    EXPECT_EQ(atSibling->hits, 2);
    EXPECT_EQ(atRoot->hits, 2);
    // A plain send stays on its own game object: Sibling goes to 3 while Root is still at 2, which
    // is checked further down.
    sibling->SendMessage(Text("Ping"), nullptr, 0);
    EXPECT_EQ(atSibling->hits, 3);

    // No receiver: nothing, whatever the options. A method needing more than
    // the value is refused with its error.
    LogCapture log;
    root->SendMessage(Text("NoSuchMethod"), nullptr, 0);
    // Pair takes two parameters and the send carries no value, so the call is refused with a
    // logged error and the sender carries on.
    root->SendMessage(Text("Pair"), nullptr, 0);
    EXPECT_EQ(atRoot->hits, 2);
    EXPECT_TRUE(log.Contains("Failed to call function Pair of class Receiver\nCalling function Pair with no parameters but the function requires 2."));
    // A null method name raises in the caller, unlike an unknown name, which is passed over.
    const Raised nullName = RaisedBy([&] { root->SendMessage(nullptr, nullptr, 0); });
    EXPECT_EQ(nullName.className, "System.NullReferenceException");
    EXPECT_EQ(nullName.message, "(null)");
}

// Both receivers sit on one game object and get the message in the order they were added. The
// first destroys the game object while handling it, so the delivery loop must stop instead of
// calling on into a destroyed component.
TEST_F(EngineApiTest, AReceiverThatDestroysItsGameObjectEndsTheDeliveries)
{
    ManagedGameObject* target = NewGameObject("Target");
    TestScripts::Receiver* first = AddReceiver(target);
    TestScripts::Receiver* second = AddReceiver(target);
    target->SendMessage(Text("Vanish"), nullptr, 0);
    // The counters are read from managed objects whose game object is already gone.
    EXPECT_EQ(first->hits, 1);
    EXPECT_EQ(second->hits, 0);
    // The pointer itself is not null. The equality operator reports a managed object as equal to
    // null once its engine object has been destroyed.
    EXPECT_TRUE(ManagedObject::op_Equality(target, nullptr));
}

TEST_F(EngineApiTest, GetComponentByNameFindsEngineClassesAndScriptComponentsByTheirNames)
{
    ManagedGameObject* holder = NewGameObject("Holder");
    TestScripts::Receiver* receiver = AddReceiver(holder);
    ManagedComponent* transform = holder->get_transform();
    // The search starts from a component but covers its whole game object, so the transform finds
    // itself and also the script beside it.
    EXPECT_EQ(transform->GetComponentByName(Text("Transform")), transform);
    EXPECT_EQ(transform->GetComponentByName(Text("Receiver")), receiver);
    // A class that is not on this object, an empty name and a class that is no component are all
    // answered with null; only a null name raises.
    EXPECT_EQ(transform->GetComponentByName(Text("Camera")), nullptr);
    EXPECT_EQ(transform->GetComponentByName(Text("")), nullptr);
    EXPECT_EQ(transform->GetComponentByName(Text("GameObject")), nullptr);
    EXPECT_EQ(RaisedBy([&] { transform->GetComponentByName(nullptr); }).message, "(null)");
}
