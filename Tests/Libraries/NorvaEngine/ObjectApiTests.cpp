// NorvaEngine.Object: identity of engine objects in managed code, names,
// destruction, cloning, searches by type and the text form.
#include <gtest/gtest.h>

#include <thread>

#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

using ManagedGameObject = NorvaEngine::GameObject;
using ManagedObject = NorvaEngine::Object;

namespace
{
// Maps a null string to "(null)", so a missing text shows up as a failed comparison. It differs on
// purpose from "null", which is the text form of a destroyed object.
std::string Utf8(trx::String* text)
{
    return text != nullptr ? text->ToUtf8() : "(null)";
}

::GameObject& Native(ManagedGameObject* gameObject)
{
    // Goes from the wrapper to the engine object by instance ID. The wrapper must still be linked:
    // a destroyed or unlinked one reports ID 0, which finds no object to refer to.
    return *static_cast<::GameObject*>(FindObjectByInstanceID(gameObject->GetInstanceID()));
}
} // namespace

TEST_F(EngineApiTest, ADestroyedOrUnlinkedObjectEqualsNullAndRaisesOnEveryInternalCall)
{
    ManagedGameObject* destroyed = NewGameObject("Enemy");
    DestroyObjectChecked(&Native(destroyed));
    // Allocated without an engine object ever being attached, so it reaches the same state as the
    // destroyed one by another way.
    auto* unlinked = trx::New<ManagedGameObject>();
    for (ManagedGameObject* gone : {destroyed, unlinked})
    {
        EXPECT_TRUE(ManagedObject::op_Equality(gone, nullptr));
        EXPECT_TRUE(ManagedObject::op_Equality(nullptr, gone));
        EXPECT_FALSE(ManagedObject::op_Inequality(gone, nullptr));
        EXPECT_FALSE(ManagedObject::op_Implicit(gone));
        EXPECT_TRUE(gone->Equals(nullptr));
        EXPECT_FALSE(gone->HasNativeObject());
        EXPECT_EQ(gone->GetInstanceID(), 0);
        EXPECT_EQ(Utf8(gone->ToString()), "null");
        // Equal to itself, unequal to any other object.
        EXPECT_TRUE(ManagedObject::op_Equality(gone, gone));
        // Compares each of the two with the other. Both equal null, yet they are not equal to each
        // other, so this equality is not transitive and null checks cannot stand in for identity.
        EXPECT_FALSE(ManagedObject::op_Equality(gone, destroyed == gone ? unlinked : destroyed));
        // Internal calls need the engine object, so a setter raises here, while the comparisons,
        // GetInstanceID and ToString above answer without raising.
        const Raised raised = RaisedBy([&] { gone->set_name(trx::String::FromUtf8("x")); });
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "");
    }
    // The typed reference must follow the same rule: it compares equal to null although it holds a
    // non-null wrapper pointer.
    EXPECT_TRUE(trx::Ref<ManagedGameObject>(destroyed) == nullptr);
}

TEST_F(EngineApiTest, LiveObjectsAreEqualOnlyToThemselvesAndReadTheirInstanceIDFromEngineMemory)
{
    ManagedGameObject* first = NewGameObject("First");
    ManagedGameObject* second = NewGameObject("Second");
    EXPECT_FALSE(ManagedObject::op_Equality(first, second));
    EXPECT_TRUE(ManagedObject::op_Equality(first, first));
    EXPECT_TRUE(ManagedObject::op_Implicit(first));
    // An argument that is no engine object is simply unequal, even a string with the same text as
    // the name.
    EXPECT_FALSE(first->Equals(trx::String::FromUtf8("First")));
    EXPECT_TRUE(first->Equals(first));
    EXPECT_EQ(first->GetHashCode(), first->GetHashCode());
    EXPECT_EQ(first->GetInstanceID(), Native(first).GetInstanceID());
    EXPECT_NE(first->GetInstanceID(), second->GetInstanceID());
    // Managed code reads the ID straight out of the engine object at this offset. If the engine's
    // layout moves the field and the two values part, each ID read this way is garbage.
    EXPECT_EQ(ManagedObject::s_OffsetOfInstanceIDInCPlusPlusObject, GetInstanceIDOffsetInObject());
    EXPECT_EQ(Utf8(first->get_name()), "First");
    first->set_name(trx::String::FromUtf8("Renamed"));
    EXPECT_STREQ(Native(first).GetName(), "Renamed");
    // Nine bits go in and seven come out: 0x1FF & 0x7F is 0x7F, so the two highest bits are
    // dropped.
    first->set_hideFlags(0x1FF);
    EXPECT_EQ(first->get_hideFlags(), 0x7F);
    first->set_hideFlags(0);
}

TEST_F(EngineApiTest, DestroyKeepsTheObjectUntilTheNextDelayedCallPass)
{
    ManagedGameObject* enemy = NewGameObject("Enemy");
    const int32_t id = enemy->GetInstanceID();
    ManagedObject::Destroy(enemy);
    // Destroy has only queued the object here; it stays alive and findable by ID until the pass
    // below runs.
    EXPECT_TRUE(ManagedObject::op_Inequality(enemy, nullptr));
    EXPECT_TRUE(ManagedObject::DoesObjectWithInstanceIDExist(id));
    RunDelayedCalls();
    EXPECT_TRUE(ManagedObject::op_Equality(enemy, nullptr));
    EXPECT_FALSE(ManagedObject::DoesObjectWithInstanceIDExist(id));
    EXPECT_FALSE(ManagedObject::DoesObjectWithInstanceIDExist(0));

    // A delay keeps it past passes that come earlier.
    ManagedGameObject* later = NewGameObject("Later");
    ManagedObject::DestroyAfter(later, 2.5f);
    RunDelayedCalls();
    EXPECT_TRUE(ManagedObject::op_Inequality(later, nullptr));

    // Nothing to destroy: no exception, nothing happens.
    EXPECT_EQ(RaisedBy([] { ManagedObject::Destroy(nullptr); }).className, "(nothing)");
    EXPECT_EQ(RaisedBy([] { ManagedObject::DestroyImmediate(nullptr); }).className, "(nothing)");
    // enemy was destroyed in the first half, so this covers a wrapper whose engine object is gone,
    // next to the plain nulls above.
    EXPECT_EQ(RaisedBy([&] { ManagedObject::DestroyImmediateAllowingAssets(enemy, true); }).className, "(nothing)");
    ManagedGameObject* now = NewGameObject("Now");
    ManagedObject::DestroyImmediateAllowingAssets(now, true);
    // No delayed call pass has run since the call, so the object must already be gone.
    EXPECT_TRUE(ManagedObject::op_Equality(now, nullptr));
}

TEST_F(EngineApiTest, TheTextFormNamesTheObjectAndItsEngineClass)
{
    ManagedGameObject* enemy = NewGameObject("Enemy");
    EXPECT_EQ(Utf8(enemy->ToString()), "Enemy (NorvaEngine.GameObject)");
    // A component has no name of its own and prints that of its game object; only the class in
    // brackets differs.
    EXPECT_EQ(Utf8(enemy->get_transform()->ToString()), "Enemy (NorvaEngine.Transform)");
    ManagedObject::Destroy(enemy);
    RunDelayedCalls();
    EXPECT_EQ(Utf8(enemy->ToString()), "null");
}

TEST_F(EngineApiTest, InstantiateClonesAndRefusesANullSource)
{
    ManagedGameObject* enemy = NewGameObject("Enemy");
    auto* clone = static_cast<ManagedGameObject*>(ManagedObject::Instantiate(enemy));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Utf8(clone->get_name()), "Enemy(Clone)");
    EXPECT_NE(clone->GetInstanceID(), enemy->GetInstanceID());
    ManagedGameObject* parent = NewGameObject("Parent");
    auto* child = static_cast<ManagedGameObject*>(ManagedObject::InstantiateUnderKeeping(enemy, parent->get_transform(), false));
    ASSERT_NE(child, nullptr);
    // Checked on the engine's transforms, so the parent link must exist in the engine and not just
    // in the managed answer.
    EXPECT_EQ(Native(child).GetTransform()->GetParent(), Native(parent).GetTransform());

    // Instantiate checks its source and raises an argument error, whereas the form below ends in a
    // null reference. Callers can tell the two apart, so both classes are pinned.
    EXPECT_EQ(RaisedBy([] { ManagedObject::Instantiate(nullptr); }).className, "System.ArgumentException");
    // Without a parent the null source reaches the engine, which refuses it.
    EXPECT_EQ(RaisedBy([] { ManagedObject::InstantiateUnder(nullptr, nullptr); }).className, "System.NullReferenceException");
    // The clones did not come from NewGameObject, so the test destroys them itself.
    DestroyObjectChecked(&Native(clone));
    DestroyObjectChecked(&Native(child));
}

TEST_F(EngineApiTest, FindObjectsOfTypeSkipsInactiveSceneObjectsAndRefusesOtherTypes)
{
    ManagedGameObject* shown = NewGameObject("Shown");
    ManagedGameObject* hidden = NewGameObject("Hidden");
    hidden->SetActive(false);
    // Searches by wrapper pointer. That is enough because the engine answers with the same wrapper
    // for the same object, and it lets other objects in the scene be present without upsetting the
    // test.
    auto contains = [](trx::ArrayBase* found, ManagedGameObject* object) {
        auto* array = static_cast<trx::Array<ManagedGameObject*>*>(found);
        for (int64_t i = 0; i < array->LongLength(); ++i)
        {
            if (array->Data()[i] == object)
                return true;
        }
        return false;
    };
    trx::ArrayBase* scene = ManagedObject::FindObjectsOfType(TypeOfClass("GameObject"));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->ElementClass(), EngineClass("GameObject"));
    EXPECT_TRUE(contains(scene, shown));
    EXPECT_FALSE(contains(scene, hidden));
    // The wider search also returns inactive scene objects, which shows that hidden exists and
    // that the plain search left it out on purpose.
    EXPECT_TRUE(contains(ManagedObject::FindObjectsOfTypeIncludingAssets(TypeOfClass("GameObject")), hidden));
    trx::ArrayBase* sceneOnly = ManagedObject::FindSceneObjectsOfType(TypeOfClass("GameObject"));
    EXPECT_TRUE(contains(sceneOnly, shown));
    EXPECT_FALSE(contains(sceneOnly, hidden));

    LogCapture log;
    // System.String is a valid type that does not derive from the engine's object class, unlike
    // the null type tried further down.
    trx::SystemType* notEngine = trx::GetTypeObject(FindManagedClassInImage(GetCoreLibraryImage(), "System", "String"));
    // A wrong type is logged and answered with null, not with an empty array, so callers must test
    // the result before using it.
    EXPECT_EQ(ManagedObject::FindObjectsOfType(notEngine), nullptr);
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: The type has to be derived from NorvaEngine.Object. Type is String."));
    EXPECT_EQ(ManagedObject::FindObjectsOfType(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: Invalid Type"));
    // The single-object form does not pass that null on: for the same type it raises.
    EXPECT_EQ(RaisedBy([&] { ManagedObject::FindObjectOfType(notEngine); }).className, "System.NullReferenceException");
}

// The typed form reads the engine's answer element by element into an
// array of the class (the engine's array is not of that array type).
TEST_F(EngineApiTest, TypedFindObjectsOfTypeAnswersTheSceneObjectsOfTheClass)
{
    ManagedGameObject* shown = NewGameObject("Shown");
    ManagedGameObject* hidden = NewGameObject("Hidden");
    hidden->SetActive(false);
    trx::Array<ManagedGameObject*>* found = NorvaEngine::FindObjectsOfType<ManagedGameObject>();
    ASSERT_NE(found, nullptr);
    bool sawShown = false;
    for (int32_t i = 0; i < found->Length(); ++i)
    {
        // Each element is checked instead of the length, because the scene may hold more objects
        // than the two made here.
        EXPECT_NE((*found)[i], hidden);
        sawShown = sawShown || (*found)[i] == shown;
    }
    EXPECT_TRUE(sawShown);
}

TEST_F(EngineApiTest, EnsureRunningOnMainThreadRaisesOnAnotherThread)
{
    EXPECT_EQ(RaisedBy([] { ManagedObject::EnsureRunningOnMainThread(); }).className, "(nothing)");
    Raised raised;
    std::thread worker([&] {
        // The worker must be attached to the runtime before it runs managed code that can raise,
        // and detached before the thread ends.
        trx::AttachCurrentThread();
        raised = RaisedBy([] { ManagedObject::EnsureRunningOnMainThread(); });
        trx::DetachCurrentThread();
    });
    // raised is written by the worker and read only after the join, so it needs no lock.
    worker.join();
    EXPECT_EQ(raised.className, "NorvaEngine.NorvaException");
    EXPECT_EQ(raised.message, "EnsureRunningOnMainThread can only be called from the main thread");
}
