// The order in which objects that came into being together are awakened.
#include <gtest/gtest.h>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Tests/Runtime/serialize/LoadingTestClasses.h"
#include "Tests/Runtime/serialize/SerializeTestClasses.h"

namespace
{
// Runs small sets of objects through AwakeAfterLoadQueue and compares the order in which they
// awake with an expected list of instance IDs. The order is read from the static log
// LoadTestValue::s_AwakeLog, so a test that uses the queue twice clears the log between runs.
// Objects come from Make, which notes their IDs for TearDown. AwakeAll and AwakeAfterLoad are
// covered separately because they order the same content differently, and the order hooks set by
// one test are taken back in TearDown.
class AwakeQueueTest : public testing::Test
{
protected:
    void SetUp() override { LoadTestValue::s_AwakeLog.clear(); }
    void TearDown() override
    {
        SetAwakeOrderHooks(nullptr);
        for (InstanceID id : m_Made)
            DestroyObject(FindObjectByInstanceID(id, true));
    }
    // The fixture keeps the ID of what it hands out and destroys the object in TearDown; a test
    // does not delete it itself.
    template<class T>
    T* Make()
    {
        T* object = ProduceTestObject<T>();
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // IDs instead of pointers, because an awake may destroy another object of the test and a kept
    // pointer would then dangle.
    std::vector<InstanceID> m_Made;
};

// Moves LoadTestValue into bucket 13, the one the bucket table below expects for ManagedBehaviour;
// other types keep their own bucket.
int s_BehaviourBucket(const TypeRecord* type)
{
    return type == TypeOf<LoadTestValue>() ? 13 : AwakeAfterLoadQueue::kNoBucketOverride;
}

// The cast is unchecked, so this hook fits only tests that queue nothing but LoadTestValue
// objects.
int s_OrderByValue(Object* object, const TypeRecord*)
{
    return object != nullptr ? static_cast<LoadTestValue*>(object)->m_Value : 0;
}
}

TEST_F(AwakeQueueTest, ClassesGoToTheirBuckets)
{
    struct Case
    {
        int32_t classID;
        int bucket;
    };
    const Case cases[] = {
        {ClassID::GameObject, 1}, {ClassID::Transform, 2},     {ClassID::RectTransform, 2}, {ClassID::Material, 5},
        {ClassID::ManagedBehaviour, 13}, {ClassID::Canvas, 8}, {ClassID::Animator, 12},     {ClassID::Rigidbody2D, 9},
        {ClassID::BoxCollider2D, 10}, {ClassID::MeshRenderer, 11}, {ClassID::InputManager, 0}, {ClassID::Shader, 4},
        {ClassID::Texture2D, 3},       {ClassID::Mesh, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        const TypeRecord* type = FindTypeByClassIDAny(c.classID);
        // Stops before GetBucket is handed a null record for a class that is not registered.
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(AwakeAfterLoadQueue::GetBucket(type), c.bucket);
    }
}

TEST_F(AwakeQueueTest, AwakeAllGoesByBucketThenAscendingID)
{
    LoadTestValue* a = Make<LoadTestValue>();
    LoadTestValue* b = Make<LoadTestValue>();
    LoadTestManager* manager = Make<LoadTestManager>();
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // Run-time IDs descend, so b < a; the manager's bucket comes first.
    queue.Add(*a);
    queue.Add(*b);
    queue.Add(*manager);
    queue.AwakeAll(3);
    // The exact reverse of the adding order a, b, manager, so a queue that merely kept the adding
    // order would fail.
    const std::vector<InstanceID> expected = {manager->GetInstanceID(), b->GetInstanceID(), a->GetInstanceID()};
    EXPECT_EQ(LoadTestValue::s_AwakeLog, expected);
}

TEST_F(AwakeQueueTest, AwakeAfterLoadKeepsAddingOrderAndSortsScriptsByExecutionOrderThenDescendingID)
{
    LoadTestValue* x = Make<LoadTestValue>();
    LoadTestValue* y = Make<LoadTestValue>();
    LoadTestValue* z = Make<LoadTestValue>();
    {
        // The inner scope ends this queue before the hooks are set, so the first run shows the
        // order without them.
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        queue.Add(*x);
        queue.Add(*y);
        queue.Add(*z);
        queue.AwakeAfterLoad(4, false);
        const std::vector<InstanceID> addingOrder = {x->GetInstanceID(), y->GetInstanceID(), z->GetInstanceID()};
        EXPECT_EQ(LoadTestValue::s_AwakeLog, addingOrder);
    }

    const AwakeOrderHooks hooks = {&s_BehaviourBucket, &s_OrderByValue};
    SetAwakeOrderHooks(&hooks);
    LoadTestValue::s_AwakeLog.clear();
    // s_OrderByValue returns m_Value, so x, though added first, has order 5 and must come last,
    // after y and z with 0.
    x->m_Value = 5;
    y->m_Value = 0;
    z->m_Value = 0;
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(*x);
    queue.Add(*y);
    queue.Add(*z);
    queue.AwakeAfterLoad(4, false);
    // y and z share order 0 and go higher ID first; x has the larger order.
    const InstanceID first = std::max(y->GetInstanceID(), z->GetInstanceID());
    const InstanceID second = std::min(y->GetInstanceID(), z->GetInstanceID());
    const std::vector<InstanceID> expected = {first, second, x->GetInstanceID()};
    EXPECT_EQ(LoadTestValue::s_AwakeLog, expected);
}

TEST_F(AwakeQueueTest, ObjectsDestroyedByAnEarlierAwakeAreSkipped)
{
    for (bool sorted : {false, true})
    {
        SCOPED_TRACE(sorted);
        LoadTestValue::s_AwakeLog.clear();
        // Run-time IDs descend: the newer object comes first in ID order.
        LoadTestValue* older = Make<LoadTestValue>();
        LoadTestValue* newer = Make<LoadTestValue>();
        // The killer has to awake first in both modes. AwakeAll goes by ascending ID, which puts
        // the newer object first; AwakeAfterLoad goes by adding order, where the older one is
        // queued first.
        LoadTestValue* killer = sorted ? newer : older;
        LoadTestValue* victim = sorted ? older : newer;
        killer->m_DestroyOnAwake = victim->GetInstanceID();
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        queue.Add(*killer);
        queue.Add(*victim);
        if (sorted)
            queue.AwakeAll(3);
        else
            queue.AwakeAfterLoad(4, false);
        const std::vector<InstanceID> expected = {killer->GetInstanceID()};
        EXPECT_EQ(LoadTestValue::s_AwakeLog, expected);
        // The killer lives on until TearDown, so the ID of the destroyed victim is not left in it.
        killer->m_DestroyOnAwake = 0;
    }
}
