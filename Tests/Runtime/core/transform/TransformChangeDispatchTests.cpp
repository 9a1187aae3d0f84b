/*
 * Checks the two ways a transform change becomes known: systems that own a bit find changed
 * hierarchies in the dispatch's list, and components get messages carrying the kinds of change as
 * flags. The message tests build a small tree, clear the shared static log, change a pose and
 * compare the log with the exact expected text. The number in that text is hexadecimal: 1 is
 * position, 2 rotation, 8 scale, and 10 marks a change that came only from an ancestor. Whatever
 * setup writes to the log has to be cleared before the change under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/core/transform/TransformTestScene.h"
#include "Tests/common/LogCapture.h"

namespace
{
TEST(TransformChangeDispatch, The33rdRegistrationIsRefused)
{
    TransformChangeDispatch dispatch;  // the built-in system holds bit 0
    EXPECT_EQ(dispatch.GetBuiltinSystemMask(), 1u);
    EXPECT_EQ(dispatch.RegisterSystem(0), 1);  // no kinds, still a bit
    for (int i = 2; i < 32; ++i)
        ASSERT_EQ(dispatch.RegisterSystem(1u << 4), i);
    // Systems 2 to 31 asked for this kind, so every bit but the lowest two is set: bit 0 does not
    // want it and bit 1 registered for no kinds.
    EXPECT_EQ(dispatch.GetInterest(kTransformChangeChildren), 0xFFFFFFFCu);

    LogCapture log;
    EXPECT_EQ(dispatch.RegisterSystem(1), -1);
    EXPECT_EQ(log.Count("Only up to 32 subystems are supported in TransformChangeDispatch"), 1u);
    // The refused call asked for position too, yet only the built-in bit is here, so a refusal
    // leaves the interest masks as they were.
    EXPECT_EQ(dispatch.GetInterest(kTransformChangePosition), 1u);
}

TEST(TransformChangeDispatch, ListsOnlyHierarchiesWithOtherSystemsChanged)
{
    TransformChangeDispatch dispatch;
    const int32_t system = dispatch.RegisterSystem(1u << kTransformChangePosition);
    TransformHierarchy* hierarchies[3];
    for (TransformHierarchy*& h : hierarchies)
    {
        h = TransformHierarchy::Create(2);
        h->combinedSystemChanged = dispatch.GetBuiltinSystemMask();
        dispatch.QueueChangedHierarchy(*h);
    }
    EXPECT_TRUE(dispatch.GetChangedHierarchies().empty());

    for (TransformHierarchy* h : hierarchies)
    {
        h->combinedSystemChanged |= 1u << system;
        dispatch.QueueChangedHierarchy(*h);
        // Queueing again adds no second entry: three hierarchies queued twice still give a size of
        // 3.
        dispatch.QueueChangedHierarchy(*h);
    }
    ASSERT_EQ(dispatch.GetChangedHierarchies().size(), 3u);

    // Taking out one that is not last moves the last into its place.
    dispatch.RemoveChangedHierarchy(*hierarchies[0]);
    ASSERT_EQ(dispatch.GetChangedHierarchies().size(), 2u);
    EXPECT_EQ(dispatch.GetChangedHierarchies()[0], hierarchies[2]);
    EXPECT_EQ(hierarchies[2]->changedListIndex, 0);
    EXPECT_EQ(hierarchies[0]->changedListIndex, -1);
    // The first hierarchy already has index -1, so this also covers removing one that is not
    // listed. Removal comes before Destroy because the list holds plain pointers.
    for (TransformHierarchy* h : hierarchies)
    {
        dispatch.RemoveChangedHierarchy(*h);
        TransformHierarchy::Destroy(h);
    }
}

class TransformChangeMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root = scene.Add("Root");
        child = scene.Add("Child", root);
        grandchild = scene.Add("Grandchild", child);
        for (GameObject* g : {root, child, grandchild})
            TransformTestScene::Record(*g);
        TransformMessageRecorder::s_Log.clear();
    }

    TransformTestScene scene;
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    GameObject* grandchild = nullptr;
};

TEST_F(TransformChangeMessageTest, PositionChangeReachesDescendantsAsInherited)
{
    child->GetTransform()->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // Setting the same value again sends nothing, which is why the log holds one pair of messages
    // and not two.
    child->GetTransform()->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(TransformMessageRecorder::s_Log, (std::vector<std::string>{"Changed:Child:1", "Changed:Grandchild:11"}));
}

TEST_F(TransformChangeMessageTest, AReceiverDestroyedByAnEarlierOneGetsNoMessage)
{
    // The grandchild's message was collected with the child's; the child's
    // handler destroys it before it is delivered.
    GameObject* doomed = grandchild;
    TransformMessageRecorder::s_AfterChanged = [&doomed](TransformMessageRecorder& recorder) {
        if (doomed != nullptr && std::string(recorder.GetName()) == "Child")
        {
            DestroyObjectChecked(doomed);
            doomed = nullptr;
        }
    };
    child->GetTransform()->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // The handler is static and captures a local by reference, so it has to be gone before the
    // test returns.
    TransformMessageRecorder::s_AfterChanged = nullptr;
    grandchild = nullptr;
    // The second entry comes from the destroy itself, as the child loses its only child.
    EXPECT_EQ(TransformMessageRecorder::s_Log, (std::vector<std::string>{"Changed:Child:1", "Children:Child"}));
}

TEST_F(TransformChangeMessageTest, PendingFlagsMergeWithInheritedOnes)
{
    grandchild->GetTransform()->SetLocalRotationWithoutNotification(Quaternionf(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(TransformMessageRecorder::s_Log.empty());
    child->GetTransform()->SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
    // The pending rotation, 2, joins the 1 from the child's move to give 3. The inherited bit is
    // absent because the grandchild has a change of its own.
    EXPECT_EQ(TransformMessageRecorder::s_Log, (std::vector<std::string>{"Changed:Child:1", "Changed:Grandchild:3"}));

    TransformMessageRecorder::s_Log.clear();
    child->GetTransform()->SetLocalScaleWithoutNotification(Vector3f(2.0f, 2.0f, 2.0f));
    root->GetTransform()->FlushPendingChangeMessages();
    // The first flush used up the pending flags, so this one adds no lines.
    root->GetTransform()->FlushPendingChangeMessages();
    // Scaling a parent also moves what lies below it: the grandchild gets 10 inherited, 8 scale
    // and 1 position, which makes 19.
    EXPECT_EQ(TransformMessageRecorder::s_Log, (std::vector<std::string>{"Changed:Child:8", "Changed:Grandchild:19"}));
}

TEST_F(TransformChangeMessageTest, SettersMarkInterestedSystemsOnTheSubtree)
{
    TransformHierarchy& h = *root->GetTransform()->GetHierarchyInternal();
    const int32_t childNode = int32_t(child->GetTransform()->GetNodeIndexInternal());
    const int32_t grandNode = int32_t(grandchild->GetTransform()->GetNodeIndexInternal());
    // Pretend a second system wants rotations only.
    const uint32_t other = 1u << 30;
    h.interestKind1 |= other;
    for (int32_t n = 0; n < 3; ++n)
    {
        h.systemInterested[n] |= other;
        h.systemChanged[n] = 0;
    }
    h.combinedSystemChanged = 0;

    child->GetTransform()->SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(h.systemChanged[grandNode] & other, 0u);
    child->GetTransform()->SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(h.systemChanged[childNode] & other, other);
    EXPECT_EQ(h.systemChanged[grandNode] & other, other);
    // Marks go down from the changed node and not up, so the root stays clear, while
    // combinedSystemChanged gathers the bits of the whole hierarchy.
    EXPECT_EQ(h.systemChanged[0] & other, 0u);
    EXPECT_EQ(h.combinedSystemChanged & other, other);
}

TEST(TransformChangeUnobserved, AJobMarksOnlySubtreesWhereNoNodeWantsTheMessage)
{
    TransformTestScene scene;
    GameObject* root = scene.Add("Root");
    GameObject* quiet = scene.Add("Quiet", root);
    GameObject* leaf = scene.Add("Leaf", quiet);
    GameObject* watched = scene.Add("Watched", root);
    GameObject* watcher = scene.Add("Watcher", watched);
    TransformTestScene::Record(*watcher);
    TransformMessageRecorder::s_Log.clear();
    TransformHierarchy& h = *root->GetTransform()->GetHierarchyInternal();
    auto pending = [&h](GameObject* g) { return h.pendingChangeFlags[g->GetTransform()->GetNodeIndexInternal()]; };

    leaf->GetTransform()->SetLocalPositionWithoutNotification(Vector3f(1.0f, 0.0f, 0.0f));
    watcher->GetTransform()->SetLocalPositionWithoutNotification(Vector3f(2.0f, 0.0f, 0.0f));
    // With no recorder in this subtree, the leaf's pending flag can be dropped without a message.
    EXPECT_TRUE(quiet->GetTransform()->MarkHierarchyChangedUnobserved());
    EXPECT_EQ(0, pending(leaf));
    // One recorder below is enough to refuse the whole subtree, so the caller still has to mark it
    // with MarkHierarchyChanged.
    EXPECT_FALSE(watched->GetTransform()->MarkHierarchyChangedUnobserved()) << "a node below wants the message";
    EXPECT_EQ(kPositionChanged, pending(watcher)) << "nothing was done there";
    EXPECT_TRUE(TransformMessageRecorder::s_Log.empty());

    // The main thread marks both: the message goes out with the pending
    // flags, and marking the quiet subtree again changes nothing.
    watched->GetTransform()->MarkHierarchyChanged(kPositionChanged);
    quiet->GetTransform()->MarkHierarchyChanged(kPositionChanged);
    // The watcher had its own position change pending, so it gets 1 and not 11.
    EXPECT_EQ(TransformMessageRecorder::s_Log, (std::vector<std::string>{"Changed:Watcher:1"}));
    EXPECT_EQ(0, pending(watcher));
    EXPECT_EQ(0, pending(leaf));
}
}
