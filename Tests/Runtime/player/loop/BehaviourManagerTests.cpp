#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"

namespace
{
using BehaviourManagerTest = PlayerTest;
typedef std::vector<std::string> Calls;

void RunUpdatePass()
{
    RecordingBehaviour::s_Calls.clear();
    GetBehaviourManager().Update();
}
}

TEST_F(BehaviourManagerTest, RunsByExecutionOrderThenRegistrationOrder)
{
    AddBehaviour("late", 100);
    AddBehaviour("first", -100);
    AddBehaviour("zeroA", 0);
    AddBehaviour("zeroB", 0);
    RunUpdatePass();
    EXPECT_EQ(RecordingBehaviour::s_Calls, (Calls{"first.Update", "zeroA.Update", "zeroB.Update", "late.Update"}));

    RecordingBehaviour::s_Calls.clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ(RecordingBehaviour::s_Calls, (Calls{"first.FixedUpdate", "zeroA.FixedUpdate", "zeroB.FixedUpdate", "late.FixedUpdate",
                                                  "first.LateUpdate", "zeroA.LateUpdate", "zeroB.LateUpdate", "late.LateUpdate"}));
}

TEST_F(BehaviourManagerTest, ChangesDuringAPassFollowTheListRules)
{
    RecordingBehaviour* a = AddBehaviour("a", 0);
    RecordingBehaviour* b = AddBehaviour("b", 0);
    RecordingBehaviour* c = AddBehaviour("c", 0);
    RecordingBehaviour* added = AddBehaviour("added", -5);
    added->SetEnabled(false);

    // a disables c before c's turn and enables one of a lower order.
    a->onUpdate = [&] {
        c->SetEnabled(false);
        added->SetEnabled(true);
    };
    // b leaves and rejoins: it waits for the next pass.
    b->onUpdate = [&] {
        b->SetEnabled(false);
        b->SetEnabled(true);
    };
    RunUpdatePass();
    EXPECT_EQ(RecordingBehaviour::s_Calls, (Calls{"a.Update", "b.Update"}));

    a->onUpdate = nullptr;
    b->onUpdate = nullptr;
    RunUpdatePass();
    EXPECT_EQ(RecordingBehaviour::s_Calls, (Calls{"added.Update", "a.Update", "b.Update"}));
}

TEST_F(BehaviourManagerTest, ABehaviourRemovingTheOneAfterItLetsThePassGoOnPastIt)
{
    RecordingBehaviour* a = AddBehaviour("a", 0);
    RecordingBehaviour* b = AddBehaviour("b", 0);
    AddBehaviour("c", 0);
    // The pass already stands on b when a runs: a nested pass over the same
    // list must move both cursors past it.
    bool nested = false;
    a->onUpdate = [&] {
        if (nested)
            return;
        nested = true;
        GetBehaviourManager().Update();
    };
    b->onUpdate = [&] { b->SetEnabled(false); };
    RunUpdatePass();
    EXPECT_EQ(RecordingBehaviour::s_Calls, (Calls{"a.Update", "a.Update", "b.Update", "c.Update", "c.Update"}));
}

TEST_F(BehaviourManagerTest, AnUpdateThatThrowsEndsOnlyThatPass)
{
    RecordingBehaviour* a = AddBehaviour("a", 0);
    AddBehaviour("b", 0);
    AddBehaviour("c", 0);
    AddBehaviour("later", 10);
    bool thrown = false;
    a->onUpdate = [&thrown] {
        if (!thrown)
        {
            thrown = true;
            throw std::runtime_error("update failed");
        }
    };
    RecordingBehaviour::s_Calls.clear();
    EXPECT_THROW(GetBehaviourManager().Update(), std::runtime_error);
    EXPECT_EQ(RecordingBehaviour::s_Calls, (Calls{"a.Update"}));

    RunUpdatePass();
    EXPECT_EQ(RecordingBehaviour::s_Calls, (Calls{"a.Update", "b.Update", "c.Update", "later.Update"}));
}

TEST_F(BehaviourManagerTest, RegistrationFollowsEnabledFlagAndActivation)
{
    GameObject* gameObject = AddGameObject("holder");
    gameObject->SetActive(false);
    RecordingBehaviour* behaviour = AddBehaviour("b", 0, gameObject);
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_EQ(behaviour->addCount, 0);
    RunUpdatePass();
    EXPECT_TRUE(RecordingBehaviour::s_Calls.empty());

    gameObject->SetActive(true);
    EXPECT_EQ(behaviour->addCount, 1);
    // Setting the current value again neither re-registers nor reorders.
    behaviour->SetEnabled(true);
    EXPECT_EQ(behaviour->addCount, 1);
    RunUpdatePass();
    EXPECT_EQ(RecordingBehaviour::s_Calls, (Calls{"b.Update"}));

    gameObject->SetActive(false);
    RunUpdatePass();
    EXPECT_TRUE(RecordingBehaviour::s_Calls.empty());
}

TEST_F(BehaviourManagerTest, AddingTwiceWaitsOnceAndDestroyedBehavioursLeaveTheLists)
{
    BehaviourListNode node(nullptr);
    {
        BehaviourManager manager;
        manager.AddBehaviour(node, 3);
        manager.AddBehaviour(node, 3);
        EXPECT_EQ(manager.GetOrderCount(), 1u);
        manager.Update();  // an ownerless node is passed over
        EXPECT_TRUE(node.IsInList());
    }
    // The manager's destruction lets go of the node.
    EXPECT_FALSE(node.IsInList());

    GameObject* goneObject = AddGameObject("gone");
    AddBehaviour("gone", 0, goneObject);
    AddBehaviour("kept", 0);
    DestroyObjectChecked(goneObject);
    RunUpdatePass();
    EXPECT_EQ(RecordingBehaviour::s_Calls, (Calls{"kept.Update"}));
}

TEST_F(BehaviourManagerTest, AListKeepsJoiningOrderThroughLeavesAndRejoinsDuringAndBetweenWalks)
{
    // Enough members that emptied slots cross the point where the list
    // squeezes them out.
    constexpr int kCount = 40;
    std::vector<RecordingBehaviour*> owners;
    std::vector<std::unique_ptr<BehaviourListNode>> nodes;
    BehaviourList list;
    for (int i = 0; i < kCount; ++i)
    {
        owners.push_back(AddBehaviour(std::to_string(i).c_str(), 0));
        nodes.push_back(std::make_unique<BehaviourListNode>(owners.back()));
        list.PushBack(*nodes.back());
    }
    const auto walk = [&list](const std::function<void(Behaviour&)>& each = nullptr) {
        Calls visited;
        list.ForEachOwner([&](Behaviour& owner) {
            visited.push_back(static_cast<RecordingBehaviour&>(owner).name);
            if (each)
                each(owner);
        });
        return visited;
    };
    const auto names = [](std::initializer_list<int> indices) {
        Calls result;
        for (int index : indices)
            result.push_back(std::to_string(index));
        return result;
    };

    // The first visit empties every slot but those of 0, 9, 10 and 39, puts 5
    // back at the end and gives 9 a new owner: the walk goes on past the
    // emptied slots, and the rejoined 5 waits for the next walk.
    bool changed = false;
    const Calls first = walk([&](Behaviour&) {
        if (changed)
            return;
        changed = true;
        for (int i = 1; i < kCount - 1; ++i)
            if (i != 9 && i != 10)
                nodes[size_t(i)]->RemoveFromList();
        list.PushBack(*nodes[5]);
        nodes[9]->SetOwner(owners[20]);
    });
    EXPECT_EQ(first, names({0, 20, 10, 39}));
    EXPECT_EQ(walk(), names({0, 20, 10, 39, 5}));

    // Between walks: leaves, a destroyed node and joins keep the order.
    nodes[10]->RemoveFromList();
    nodes[0].reset();
    list.PushBack(*nodes[2]);
    list.PushBack(*nodes[10]);
    EXPECT_EQ(walk(), names({20, 39, 5, 2, 10}));

    // Spliced members follow, in their own order; the emptied list is empty.
    BehaviourList other;
    other.PushBack(*nodes[30]);
    other.PushBack(*nodes[31]);
    nodes[30]->RemoveFromList();
    other.PushBack(*nodes[30]);
    list.SpliceBack(other);
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_TRUE(list.Contains(*nodes[30]));
    EXPECT_EQ(walk(), names({20, 39, 5, 2, 10, 31, 30}));

    // A list destroyed first lets go of its nodes.
    {
        BehaviourList shortLived;
        shortLived.PushBack(*nodes[12]);
        EXPECT_TRUE(nodes[12]->IsInList());
    }
    EXPECT_FALSE(nodes[12]->IsInList());
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(walk(), Calls{});
}
