/*
 * Exercises the object registry from creation to destruction: instance IDs, lookup and PPtr
 * resolution, searches by type, event callbacks and scripting wrappers. Apart from the two death
 * tests, the tests use the ObjectRegistry fixture, which destroys the objects made through Make or
 * Keep and then checks that the live count is back where it began. An object that a test destroys
 * itself must stay out of that list. Objects from files have positive IDs and objects created at
 * run time negative ones. Calls whose names end in Unlocked are made between LockObjectCreation
 * and UnlockObjectCreation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Tests/Runtime/core/object/ObjectTestClasses.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Stands in for the loading system: records what the registry asks of it.
class FakePersistentManager : public PersistentManager
{
public:
    // Declaring one as a local gives a test a loader; leaving the scope takes it away again.
    FakePersistentManager() { SetPersistentManager(this); }
    ~FakePersistentManager() override { SetPersistentManager(nullptr); }

    Object* LoadObject(InstanceID id) override
    {
        // Recorded even when the answer is null, so an empty list proves that the loader was not
        // asked to load.
        loadRequests.push_back(id);
        return id == loadableID ? loadableObject : nullptr;
    }
    // Gives the same answer as LoadObject but is not recorded, which tells a lookup that took a
    // finished object from one that started a load.
    Object* GetCompletedQueuedObject(InstanceID id) override { return id == loadableID ? loadableObject : nullptr; }
    bool IsObjectAvailable(InstanceID id) override { return id == loadableID; }
    void MakeObjectUnpersistent(InstanceID id, int mode) override
    {
        // Looked up at the moment of the call, so wasRegistered shows whether the object was still
        // in the map when the detach came.
        Object* live = FindObjectByInstanceID(id, true);
        unpersistCalls.push_back({id, mode, live != nullptr});
        if (live != nullptr)
            live->SetIsPersistent(false);
    }
    InstanceID FileReferenceToInstanceID(const SerializedObjectReference& reference) override
    {
        // Gives a number a test can predict: file 2 and path 3 become 2 * 1000 + 3 = 2003.
        return static_cast<InstanceID>(reference.fileID * 1000 + reference.pathID);
    }
    void InstanceIDToFileReference(InstanceID id, SerializedObjectReference& out) override
    {
        // Not the inverse of FileReferenceToInstanceID: 77 becomes file 1, path 77, which would
        // map back to 1077.
        out.fileID = 1;
        out.pathID = id;
    }

    struct UnpersistCall
    {
        InstanceID id;
        int mode;
        bool wasRegistered;
    };
    std::vector<InstanceID> loadRequests;
    std::vector<UnpersistCall> unpersistCalls;
    // While this is 0, no real ID matches, so a manager that was not set up can load nothing.
    InstanceID loadableID = 0;
    Object* loadableObject = nullptr;
};

class ObjectRegistry : public testing::Test
{
protected:
    void SetUp() override { m_LiveBefore = GetLiveObjectCount(); }
    void TearDown() override
    {
        for (Object* object : m_Owned)
            DestroyObject(object);
        // The count covers registered objects only. One that a test registered and neither kept
        // nor destroyed leaves it too high, so each test also checks for leftovers.
        EXPECT_EQ(GetLiveObjectCount(), m_LiveBefore);
    }

    // For objects that live until the end of the test. Destroying one by hand would leave its
    // pointer in m_Owned, and TearDown would destroy it again.
    template<class T>
    T* Make()
    {
        T* object = NewTestObject<T>();
        m_Owned.push_back(object);
        return object;
    }
    // Returns its argument so that it can wrap a call to Object::Produce.
    Object* Keep(Object* object)
    {
        m_Owned.push_back(object);
        return object;
    }

    std::vector<Object*> m_Owned;
    size_t m_LiveBefore = 0;
};
} // namespace

TEST(ObjectDeathTest, FirstRunTimeIDsAreMinus12Minus14Minus16)
{
    // Needs a process in which no object has been created yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary afresh for this statement, so IDs used by earlier
    // tests do not shift the result. IDs count down in steps of 2. The comparison comes back as
    // the exit code because the child's variables are not visible here.
    EXPECT_EXIT(
        {
            Object* a = NewTestObject<TestObject>();
            Object* b = NewTestObject<TestObject>();
            Object* c = NewTestObject<TestObject>();
            bool ok = a->GetInstanceID() == -12 && b->GetInstanceID() == -14 && c->GetInstanceID() == -16;
            DestroyObject(a);
            DestroyObject(b);
            DestroyObject(c);
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ObjectDeathTest, RunTimeIDsEndWithAFatalErrorInsteadOfWrappingIntoFileIDs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The counter starts at -2147483646, so the next ID, 2 lower, is -2147483648, the smallest a
    // 32-bit integer holds. One more step would wrap to 2147483646, a positive number, so the
    // second creation must end the process. The printed ID proves that the first one still
    // succeeded, and the middle of the pattern lets other output stand between the two messages.
    EXPECT_DEATH(
        {
            SetRuntimeInstanceIDCounterForTesting(std::numeric_limits<InstanceID>::min() + 2);
            Object* last = NewTestObject<TestObject>();
            std::fprintf(stderr, "last ID %d\n", last->GetInstanceID());
            NewTestObject<TestObject>();
        },
        "last ID -2147483648\n(.|\n)*The run-time instance IDs are used up");
}

TEST_F(ObjectRegistry, ProduceRegistersByModeAndID)
{
    struct Case
    {
        InstanceID id;
        ObjectCreationMode mode;
        bool expectRegistered;
    };
    const Case cases[] = {
        {0, kCreateOnMainThread, true},
        {0, kCreateForLoadingThread, true},  // no ID given: always registered with a new one
        {0, kCreateWithLockHeld, true},
        {40, kCreateOnMainThread, true},
        {42, kCreateForLoadingThread, false},  // waits for the awake-after-load queue
        {44, kCreateWithLockHeld, true},
    };
    for (const Case& c : cases)
    {
        // In this mode the caller holds the creation lock across Produce; in the other modes
        // Produce is called without it.
        if (c.mode == kCreateWithLockHeld)
            LockObjectCreation();
        Object* object = Object::Produce(TypeOf<TestDerivedObject>(), c.id, kMemBaseObject, c.mode);
        if (c.mode == kCreateWithLockHeld)
            UnlockObjectCreation();
        ASSERT_NE(object, nullptr);
        // A given ID is taken as it is, while 0 asks for a new run-time ID, which is negative.
        if (c.id != 0)
            EXPECT_EQ(object->GetInstanceID(), c.id);
        else
            EXPECT_LT(object->GetInstanceID(), 0);
        // Holds for the unregistered case 42 too: the type index is set by Produce and does not
        // wait for registration.
        EXPECT_EQ(object->GetRuntimeTypeIndex(), TypeOf<TestDerivedObject>()->runtimeTypeIndex);
        EXPECT_EQ(FindObjectByInstanceID(object->GetInstanceID(), true) == object, c.expectRegistered) << c.id << " mode " << c.mode;
        if (c.expectRegistered)
        {
            Keep(object);
        }
        else
        {
            // Case 42 ends the way a loaded object does: registered later, under the lock, with
            // the ID it was produced with. Until then it is alive but cannot be found by that ID.
            LockObjectCreation();
            Object::RegisterLoadedObjectUnlocked(object);
            UnlockObjectCreation();
            EXPECT_EQ(FindObjectByInstanceID(c.id, true), object);
            Keep(object);
        }
    }
}

TEST_F(ObjectRegistry, ProduceRefusesMissingAndAbstractTypes)
{
    EXPECT_EQ(Object::Produce(nullptr, 0, kMemBaseObject, kCreateOnMainThread), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<EditorExtension>(), 0, kMemBaseObject, kCreateOnMainThread), nullptr);
    // None of the test classes uses 99999. Whatever record the lookup gives for it, Produce must
    // answer null.
    EXPECT_EQ(Object::Produce(FindTypeByClassIDOrUnregistered(99999), 0, kMemBaseObject, kCreateOnMainThread), nullptr);
}

TEST_F(ObjectRegistry, ObjectLayoutAndPackedWord)
{
    Object* object = Make<TestObject>();
    // Offset 8 leaves room for the vtable pointer of a 64-bit build. The raw read below shows that
    // the number agrees with the real layout.
    EXPECT_EQ(GetInstanceIDOffsetInObject(), 8);
    InstanceID stored;
    std::memcpy(&stored, reinterpret_cast<const char*>(object) + 8, sizeof(stored));
    EXPECT_EQ(stored, object->GetInstanceID());

    EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
    // Sixteen bits are offered and the low seven are kept, giving 0x7F. Bits beyond them would
    // spill into the neighbouring fields, so the label and the persistent flag are read again
    // afterwards.
    object->SetHideFlags(0xFFFF);
    EXPECT_EQ(object->GetHideFlags(), 0x7Fu);
    EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
    EXPECT_FALSE(object->IsPersistent());
    object->SetIsPersistent(true);
    EXPECT_TRUE(object->IsPersistent());
    // Cleared again so that TearDown meets an ordinary, non-persistent object.
    object->SetIsPersistent(false);
    EXPECT_STREQ(object->GetClassName(), "TestObject");
    EXPECT_EQ(object->GetClassID(), TestClassID::TestObject);

    // Not registered yet: the type index is all ones.
    TestObject unregistered(kMemBaseObject, kCreateOnMainThread);
    EXPECT_EQ(unregistered.GetRuntimeTypeIndex(), Object::kTypeIndexUnset);
    EXPECT_EQ(unregistered.GetInstanceID(), kInstanceIDNone);
}

TEST_F(ObjectRegistry, TypeTestsAreRangeTests)
{
    Object* base = Make<TestObject>();
    Object* derived = Make<TestDerivedObject>();
    EXPECT_TRUE(derived->Is<TestObject>());
    EXPECT_TRUE(derived->Is<EditorExtension>());
    EXPECT_TRUE(derived->Is<Object>());
    // The test works in one direction only: an object of the base class is not one of the derived
    // class. NamedObject is not among the bases of TestObject, so a true answer there would mean
    // that its range is too wide.
    EXPECT_FALSE(base->Is<TestDerivedObject>());
    EXPECT_FALSE(base->Is<NamedObject>());
}

TEST_F(ObjectRegistry, PPtrResolvesWithoutAskingTheLoaderForRunTimeIDs)
{
    FakePersistentManager manager;
    TestObject* live = Make<TestObject>();

    EXPECT_EQ(static_cast<Object*>(PPtr<Object>()), nullptr);
    EXPECT_EQ(static_cast<TestObject*>(PPtr<TestObject>(live)), live);
    InstanceID gone = live->GetInstanceID() - 1000;  // negative, never registered
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(gone)), nullptr);
    EXPECT_EQ(FindObjectByInstanceID(gone), nullptr);
    // Objects with negative IDs were created at run time and have no file to be loaded from, so
    // none of the lookups above may reach the loader.
    EXPECT_TRUE(manager.loadRequests.empty());

    // A file object that is not alive is loaded on demand, once per dereference.
    TestObject* loaded = Make<TestObject>();
    // The object is alive under its own negative ID, but 1234 is not in the map, so only the
    // loader can answer for it.
    manager.loadableID = 1234;
    manager.loadableObject = loaded;
    EXPECT_EQ(static_cast<TestObject*>(PPtr<TestObject>(1234)), loaded);
    EXPECT_EQ(manager.loadRequests, std::vector<InstanceID>{1234});
}

// The loading thread resolves references while the main thread registers
// and destroys objects, growing and shrinking the table: the reader never
// meets a table being freed and always finds its object.
TEST_F(ObjectRegistry, PPtrResolvedOffTheMainThreadWhileObjectsComeAndGo)
{
    TestObject* target = Make<TestObject>();
    const InstanceID id = target->GetInstanceID();
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> misses{0};
    // The target lives for the whole test, so any other result is a fault of the lookup and counts
    // as a miss.
    std::thread reader([&] {
        while (!stop.load(std::memory_order_acquire))
        {
            if (static_cast<TestObject*>(PPtr<TestObject>(id)) != target)
                misses.fetch_add(1, std::memory_order_relaxed);
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::vector<Object*> batch;
    // Each round adds 1500 objects and removes them again, 12000 in all, so the table changes size
    // under the reader many times.
    for (int round = 0; round < 8; ++round)
    {
        for (int i = 0; i < 1500; ++i)
            batch.push_back(NewTestObject<TestObject>());
        for (Object* object : batch)
            DestroyObject(object);
        batch.clear();
    }
    // However the threads were scheduled, the reader gets some reads in
    // while the table still changes.
    while (reads.load(std::memory_order_relaxed) < 1000)
        DestroyObject(NewTestObject<TestObject>());
    stop.store(true, std::memory_order_release);
    // The join must come before misses is checked and before TearDown destroys the target, which
    // the reader would otherwise still be resolving. It also orders the reader's relaxed writes
    // before the final check.
    reader.join();
    EXPECT_EQ(misses.load(), 0);
}

TEST_F(ObjectRegistry, PPtrOfTheWrongTypeReadsAsNull)
{
    // A reference from damaged data may name an object of another class.
    TestObject* base = Make<TestObject>();
    // The ID itself resolves, as the next line shows. Only the type test turns the result into
    // null, so that no base object is handed out behind a derived pointer.
    EXPECT_EQ(static_cast<TestDerivedObject*>(PPtr<TestDerivedObject>(base->GetInstanceID())), nullptr);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(base->GetInstanceID())), base);
}

TEST_F(ObjectRegistry, LookupHelpersConsultTheLoaderOnlyForFileObjects)
{
    FakePersistentManager manager;
    TestObject* queued = Make<TestObject>();
    manager.loadableID = 2000;
    manager.loadableObject = queued;

    // The map has no entry for 2000. The object comes from the loader's queue of finished ones and
    // carries a different ID of its own.
    EXPECT_EQ(FindObjectByInstanceID(2000, true), queued);
    EXPECT_TRUE(manager.loadRequests.empty());  // the locked lookup never loads
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(2000));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(queued->GetInstanceID()));
    // Neither the map nor the loader knows 2002, and 0 is the ID of the null reference.
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(2002));
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(0));

    InstanceID ids[] = {queued->GetInstanceID(), 2000, -99990};
    // Only an ID found in the map is zeroed: 2000 stays although the loader could supply it, and
    // -99990 stays because no object holds it.
    ClearLiveInstanceIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 2000);
    EXPECT_EQ(ids[2], -99990);

    // Starts with nonzero fields so that the zeros prove both were written. The fake loader would
    // have set fileID to 1, so it was not asked about ID 0.
    SerializedObjectReference reference = {5, 5};
    InstanceIDToSerializedReference(0, reference);
    EXPECT_EQ(reference.fileID, 0);
    EXPECT_EQ(reference.pathID, 0);
    InstanceIDToSerializedReference(77, reference);
    EXPECT_EQ(reference.fileID, 1);
    EXPECT_EQ(reference.pathID, 77);
    InstanceID id = 9;
    SerializedReferenceToInstanceID(SerializedObjectReference{0, 0}, id);
    EXPECT_EQ(id, 0);
    SerializedReferenceToInstanceID(SerializedObjectReference{2, 3}, id);
    EXPECT_EQ(id, 2003);
}

TEST_F(ObjectRegistry, WithoutALoaderFileReferencesResolveToNull)
{
    // A manager left installed by another test would change the answers below.
    ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(1234)), nullptr);
    EXPECT_EQ(ResolveInstanceIDForRead(1234, true), nullptr);
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(1234));
    InstanceID id = 9;
    SerializedReferenceToInstanceID(SerializedObjectReference{2, 3}, id);
    // The old 9 must be overwritten: a stale ID could name an unrelated object.
    EXPECT_EQ(id, 0);
}

TEST_F(ObjectRegistry, SortedSearchListsRunTimeObjectsFirst)
{
    Object* fileA = Keep(Object::Produce(TypeOf<TestObject>(), 20, kMemBaseObject, kCreateOnMainThread));
    Object* older = Make<TestObject>();
    Object* fileB = Keep(Object::Produce(TypeOf<TestDerivedObject>(), 4, kMemBaseObject, kCreateOnMainThread));
    Object* newer = Make<TestDerivedObject>();
    Object* other = Make<TestNamedObject>();

    dynamic_array<Object*> objects;
    FindObjectsOfType(TypeOf<TestObject>(), objects, true);
    // Ascending ID order: run-time IDs count down, so the newer object comes before the older, and
    // both come before the file IDs 4 and 20. Objects of derived classes are included, while the
    // TestNamedObject is not a TestObject and stays out.
    EXPECT_EQ(std::vector<Object*>(objects.begin(), objects.end()), (std::vector<Object*>{newer, older, fileB, fileA}));

    dynamic_array<InstanceID> ids;
    FindObjectIDsOfType(TypeOf<TestDerivedObject>(), ids, true);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{newer->GetInstanceID(), 4}));

    objects.clear();
    // A null type finds nothing, not everything.
    FindObjectsOfType(nullptr, objects, true);
    EXPECT_TRUE(objects.empty());
    FindObjectsOfType(TypeOf<NamedObject>(), objects, false);
    // Relies on no other NamedObject being alive in the process.
    EXPECT_EQ(std::vector<Object*>(objects.begin(), objects.end()), std::vector<Object*>{other});
}

// The searches by type keep their own lists of each type's objects: they
// must follow every registration and destruction, whatever the order.
TEST_F(ObjectRegistry, SearchesByTypeFollowRegistrationAndDestruction)
{
    std::vector<Object*> made;
    for (int i = 0; i < 12; ++i)
    {
        // Every third object is derived: indices 2, 5, 8 and 11.
        if (i % 3 == 2)
            made.push_back(NewTestObject<TestDerivedObject>());
        else
            made.push_back(NewTestObject<TestObject>());
    }
    auto found = [](const TypeRecord* type, bool sorted) {
        dynamic_array<Object*> objects;
        FindObjectsOfType(type, objects, sorted);
        return std::vector<Object*>(objects.begin(), objects.end());
    };
    auto sortedByID = [](std::vector<Object*> objects) {
        std::sort(objects.begin(), objects.end(), [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        return objects;
    };
    // The first, the last and ones in between, and then objects that a
    // removal moved into its hole.
    for (int i : {0, 10, 5, 8, 11, 1})
    {
        // The base objects are 0, 1, 3, 4, 6, 7, 9 and 10. When 0 goes and the last entry fills
        // its hole, 10 moves to the front and is then removed from its new place. Among the
        // derived objects 2, 5, 8 and 11, removing 5 moves 11 in the same way.
        DestroyObject(made[i]);
        made[i] = nullptr;
    }
    std::vector<Object*> all, derived;
    for (Object* object : made)
    {
        if (object == nullptr)
            continue;
        all.push_back(object);
        if (object->Is<TestDerivedObject>())
            derived.push_back(object);
    }
    // The survivors are 2, 3, 4, 6, 7 and 9. Only 2 is derived, and the search for TestObject must
    // return it as well.
    EXPECT_EQ(found(TypeOf<TestObject>(), true), sortedByID(all));
    // An unsorted search promises no particular order, so its result is sorted before the
    // comparison.
    EXPECT_EQ(sortedByID(found(TypeOf<TestObject>(), false)), sortedByID(all));
    EXPECT_EQ(found(TypeOf<TestDerivedObject>(), true), sortedByID(derived));

    // The unsorted order is the same from one search to the next, for objects
    // and for IDs.
    const std::vector<Object*> first = found(TypeOf<TestObject>(), false);
    EXPECT_EQ(found(TypeOf<TestObject>(), false), first);
    dynamic_array<InstanceID> ids;
    FindObjectIDsOfType(TypeOf<TestObject>(), ids, false);
    // Stops the test here on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(ids.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(ids[i], first[i]->GetInstanceID());

    // A second object under a taken ID stays out of the map and the searches;
    // destroying it leaves the first in place.
    Object* holder = made[2];
    // The loading-thread mode leaves an object with a given ID unregistered, so the clash with the
    // holder happens in the registration call below.
    TestObject* twin = static_cast<TestObject*>(Object::Produce(TypeOf<TestObject>(), holder->GetInstanceID(), kMemBaseObject, kCreateForLoadingThread));
    ASSERT_NE(twin, nullptr);
    LockObjectCreation();
    Object::RegisterLoadedObjectUnlocked(twin);
    UnlockObjectCreation();
    EXPECT_EQ(found(TypeOf<TestObject>(), true), sortedByID(all));
    // The twin carries the holder's ID, so removing the map entry by ID alone would take the
    // holder out.
    DestroyObject(twin);
    EXPECT_EQ(FindObjectByInstanceID(holder->GetInstanceID(), true), holder);
    EXPECT_EQ(found(TypeOf<TestObject>(), true), sortedByID(all));

    // These objects never entered m_Owned, so the test destroys them itself.
    for (Object* object : all)
        DestroyObject(object);
    EXPECT_TRUE(found(TypeOf<TestObject>(), false).empty());
}

TEST_F(ObjectRegistry, ReservedMapKeysCannotBeRegistered)
{
    // Produced in the mode that does not register, so the refusal comes from the explicit call
    // below.
    TestObject* object = static_cast<TestObject*>(Object::Produce(TypeOf<TestObject>(), -1, kMemBaseObject, kCreateForLoadingThread));
    ASSERT_NE(object, nullptr);
    {
        LogCapture capture;
        LockObjectCreation();
        Object::RegisterInstanceIDUnlocked(object);
        UnlockObjectCreation();
        EXPECT_TRUE(capture.Contains("reserved instance ID -1"));
    }
    EXPECT_EQ(GetLiveObjectCount(), m_LiveBefore);
    // The refused object never entered the map, so it is deleted without the unregister step.
    DeleteObjectWithoutUnregister(object);
}

TEST_F(ObjectRegistry, DestroyUnregistersCleansUpAndFrees)
{
    int cleanups = TestObject::s_CleanupCount;
    int destructors = TestObject::s_DestructorCount;
    TestObject* object = NewTestObject<TestObject>();
    // Saved beforehand because the pointer must not be read once the object is destroyed.
    InstanceID id = object->GetInstanceID();
    DestroyObject(object);
    EXPECT_EQ(FindObjectByInstanceID(id, true), nullptr);
    EXPECT_EQ(TestObject::s_CleanupCount, cleanups + 1);
    EXPECT_EQ(TestObject::s_DestructorCount, destructors + 1);
    // Both ways of destroying must accept null.
    DestroyObject(nullptr);
    DestroyObjectInternal(nullptr);
}

TEST_F(ObjectRegistry, DestroyingAPersistentObjectDetachesItFirst)
{
    FakePersistentManager manager;
    Object* persistent = Object::Produce(TypeOf<TestObject>(), 30, kMemBaseObject, kCreateOnMainThread);
    persistent->SetIsPersistent(true);
    DestroyObjectInternal(persistent);
    ASSERT_EQ(manager.unpersistCalls.size(), 1u);
    EXPECT_EQ(manager.unpersistCalls[0].id, 30);
    EXPECT_EQ(manager.unpersistCalls[0].mode, 1);  // onto the file's removed list
    // The order matters: the loader finds the object by its ID to clear the persistent flag, so
    // the detach has to come before the map entry goes.
    EXPECT_TRUE(manager.unpersistCalls[0].wasRegistered);
    EXPECT_EQ(FindObjectByInstanceID(30, true), nullptr);

    // By ID: only the mapping is dropped; an ID nobody holds only detaches.
    Object* byID = Object::Produce(TypeOf<TestObject>(), 32, kMemBaseObject, kCreateOnMainThread);
    DestroyObjectByInstanceID(32);
    DestroyObjectByInstanceID(34);
    ASSERT_EQ(manager.unpersistCalls.size(), 3u);
    // Dropping by ID detaches with mode 0, unlike the 1 passed when the object itself is
    // destroyed.
    EXPECT_EQ(manager.unpersistCalls[1].mode, 0);
    EXPECT_EQ(manager.unpersistCalls[2].id, 34);
    EXPECT_EQ(FindObjectByInstanceID(32, true), nullptr);
    (void)byID;
}

namespace
{
// Holds a letter and the event kind for each call, such as B0 for RecordB on kind 0. A test that
// reads it clears it first, since callbacks of earlier objects may have written to it.
std::string g_EventCalls;

void RecordA(void*, Object*, int kind) { g_EventCalls += "A" + std::to_string(kind); }
void RecordB(void*, Object*, int kind) { g_EventCalls += "B" + std::to_string(kind); }
// Removes the entry that is running, so the walk must still be able to go on after the callback
// returns. The same user data is passed because removal matches on it.
void RemoveSelf(void* userData, Object* object, int kind)
{
    g_EventCalls += "S" + std::to_string(kind);
    object->RemoveEvent(&RemoveSelf, userData);
}
// Removes an entry that was added earlier and so is still to come in the walk. On a later event
// there is nothing left to remove, and RemoveEvent must cope with finding no match.
void RemoveA(void*, Object* object, int kind)
{
    g_EventCalls += "X" + std::to_string(kind);
    object->RemoveEvent(&RecordA, nullptr);
}
} // namespace

TEST_F(ObjectRegistry, EventCallbacksRunNewestFirstAndSurviveRemovalDuringTheWalk)
{
    Object* object = Make<TestObject>();
    g_EventCalls.clear();
    // Other live objects may hold nodes too, so the counts below are relative to this one.
    const size_t baseline = GetLiveObjectEventNodeCount();
    object->AddEvent(&RecordA, nullptr);
    object->AddEvent(&RemoveA, nullptr);   // removes A before the walk reaches it
    object->AddEvent(&RemoveSelf, nullptr);
    object->AddEvent(&RecordB, nullptr);
    EXPECT_TRUE(object->HasEvent(&RemoveSelf, nullptr));
    EXPECT_EQ(GetLiveObjectEventNodeCount(), baseline + 4);

    object->InvokeEvent(0);
    // Added as A, X, S, B and walked backwards: B runs, S runs and drops itself, X runs and drops
    // A before its turn, so there is no A0.
    EXPECT_EQ(g_EventCalls, "B0S0X0");
    EXPECT_FALSE(object->HasEvent(&RemoveSelf, nullptr));
    EXPECT_FALSE(object->HasEvent(&RecordA, nullptr));
    // Both removed nodes went back to the pool when the walk passed them.
    EXPECT_EQ(GetLiveObjectEventNodeCount(), baseline + 2);

    g_EventCalls.clear();
    object->InvokeEvent(1);
    EXPECT_EQ(g_EventCalls, "B1X1");

    // Outside a walk, removed nodes go back to the pool at once.
    object->RemoveEvent(&RecordB, nullptr);
    object->RemoveEvent(&RemoveA, nullptr);
    EXPECT_EQ(GetLiveObjectEventNodeCount(), baseline);
}

TEST_F(ObjectRegistry, RemoveEventMatchesCallbackAndUserData)
{
    Object* object = Make<TestObject>();
    int first = 0, second = 0;
    // Two entries with the same callback, told apart only by their user data.
    object->AddEvent(&RecordA, &first);
    object->AddEvent(&RecordA, &second);
    object->RemoveEvent(&RecordA, &first);
    EXPECT_FALSE(object->HasEvent(&RecordA, &first));
    EXPECT_TRUE(object->HasEvent(&RecordA, &second));
    object->RemoveEvent(&RecordB, &second);  // different callback: nothing removed
    EXPECT_TRUE(object->HasEvent(&RecordA, &second));
}

TEST_F(ObjectRegistry, DestroyRaisesTheDestroyEventOnce)
{
    TestObject* object = NewTestObject<TestObject>();
    g_EventCalls.clear();
    object->AddEvent(&RecordA, nullptr);
    object->AddEvent(&RecordB, nullptr);
    DestroyObject(object);
    // Destruction raises kind 2, newest callback first. Raising it a second time would lengthen
    // the text and fail the match.
    EXPECT_EQ(g_EventCalls, "B2A2");
}

namespace
{
// Reduces a wrapper to the one field the seam writes, so the test can see in plain memory when the
// link to the object is cut.
struct FakeWrapper
{
    Object* nativeObject;
};
void FakeSetNative(ScriptingObjectPtr wrapper, Object* object) { reinterpret_cast<FakeWrapper*>(wrapper)->nativeObject = object; }
const ScriptingHostSeam kFakeSeam = {&FakeSetNative};
} // namespace

TEST_F(ObjectRegistry, ScriptingWrapperIsCutLooseOnDestroyAndOnReplacement)
{
    // Wrapper handles are the runtime's own, held in collector memory.
    trx::InitializeCollector();
    SetScriptingHostSeam(&kFakeSeam);
    // Read before the object gets a wrapper, so that the later counts show only its handles.
    const size_t handlesBefore = trx::GetLiveHandleCount();
    TestObject* object = NewTestObject<TestObject>();
    EXPECT_EQ(object->GetScriptingHandle(), kScriptingGCHandleNone);
    FakeWrapper first = {object};
    FakeWrapper second = {object};
    ScriptingObjectPtr firstPtr = reinterpret_cast<ScriptingObjectPtr>(&first);
    ScriptingObjectPtr secondPtr = reinterpret_cast<ScriptingObjectPtr>(&second);

    object->SetScriptingObject(firstPtr);
    EXPECT_EQ(object->GetScriptingObject(), firstPtr);
    EXPECT_EQ(GetManagedGCHandleTarget(object->GetScriptingHandle()), firstPtr);

    // A replaced wrapper no longer points at the object and its handle is freed.
    object->SetScriptingObject(secondPtr);
    EXPECT_EQ(first.nativeObject, nullptr);
    EXPECT_EQ(GetManagedGCHandleTarget(object->GetScriptingHandle()), secondPtr);
    // One handle more than at the start, not two: the replacement did not leave the first one
    // behind.
    EXPECT_EQ(trx::GetLiveHandleCount(), handlesBefore + 1);

    DestroyObject(object);
    EXPECT_EQ(second.nativeObject, nullptr);
    EXPECT_EQ(trx::GetLiveHandleCount(), handlesBefore);
    // The seam is shared by the whole process, so the fake must not stay installed for later
    // tests.
    SetScriptingHostSeam(nullptr);
}

TEST_F(ObjectRegistry, DestructionRestrictionReturnsThePreviousValue)
{
    EXPECT_EQ(SetDisableImmediateDestruction(1), 0u);
    EXPECT_EQ(IsImmediateDestructionDisabled(), 1u);
    // Returns the 1 set above and also restores the setting for other tests.
    EXPECT_EQ(SetDisableImmediateDestruction(0), 1u);
}

TEST_F(ObjectRegistry, NamedObjectKeepsItsStringWhenRenamedToTheSameText)
{
    TestNamedObject* named = Make<TestNamedObject>();
    EXPECT_STREQ(named->GetName(), "");
    named->SetName("Hero Sprite Sheet");
    const char* stored = named->GetName();
    EXPECT_STREQ(stored, "Hero Sprite Sheet");
    // Equal text in a different buffer. The pointer comparison below then shows that the stored
    // string was left alone and not replaced by a new copy.
    std::string sameText = "Hero Sprite Sheet";
    named->SetName(sameText.c_str());
    EXPECT_EQ(named->GetName(), stored);
    named->SetName("Other");
    EXPECT_STREQ(named->GetName(), "Other");
    // A null name is accepted and reads back as an empty string, the same as for an object that
    // was never named.
    named->SetName(nullptr);
    EXPECT_STREQ(named->GetName(), "");
}
