// View-ID batches: owners on a server and a client, and the repair of scene
// view IDs that are invalid or taken.
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/network/ViewIDAllocator.h"
#include "Tests/Runtime/network/NetworkTestSupport.h"
#include "Tests/common/LogCapture.h"

// Owners are looked up by batch: with a batch size of 50, ID 149 is in batch 149 / 50 = 2 and
// belongs to 2, while 99 is in batch 1 and belongs to 1. AllocateBatch returns the new batch's
// number, counting from 0, and its argument becomes the owner of that batch.
TEST(ViewIDAllocatorTest, OwnersFollowFromTheBatchNumbers)
{
    ViewIDAllocator server;
    server.Initialize(50, 100, 0, -1);
    EXPECT_EQ(server.AllocateBatch(1), 0u);
    EXPECT_EQ(server.AllocateBatch(1), 1u);
    EXPECT_EQ(server.AllocateBatch(2), 2u);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(149)), 2);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(99)), 1);
    // 150 starts batch 3, never handed out.
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(150)), -1);
    // The kind of ID counts before the number: scene ID 150 has owner 0 although allocated ID 150
    // has none.
    EXPECT_EQ(server.FindOwner(NetworkViewID::Scene(150, 0)), 0);

    ViewIDAllocator client;
    client.Initialize(50, 100, 0, 3);
    client.FeedAvailableBatch(4);
    // Batch 4 covers 200 to 249 and belongs to the client's own number, 3. For 250, in a batch it
    // was not fed, the client answers 0 where the server answers -1.
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(200)), 3);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(250)), 0);
    ASSERT_EQ(client.GetAvailableRanges().size(), 1u);
    EXPECT_EQ(client.GetAvailableRanges()[0].first, 200u);

    ViewIDAllocator empty;
    empty.Initialize(0, 0, 0, -1);
    // A batch size of 0 leaves nothing to divide by, so the lookup must give -1 without computing
    // ID / 0.
    EXPECT_EQ(empty.FindOwner(NetworkViewID::Allocated(7)), -1);
}

using SceneViewIDTest = NetworkTest;

TEST_F(SceneViewIDTest, InvalidAndTakenSceneIDsAreReplaced)
{
    NetworkManager* manager = MakeManager(true);
    SetGameManager(kNetworkManagerIndex, manager);
    auto* first = static_cast<NetworkView*>(Object::Produce(TypeOf<NetworkView>(), 0, kMemBaseObject, kCreateOnMainThread));
    first->SetViewID(NetworkViewID::Scene(4, 0));
    manager->AddView(first);
    {
        LogCapture log;
        // The replacement is one above the highest ID in use, 4 + 1. It is not reserved, so the
        // calls below are given 5 again.
        EXPECT_EQ(manager->ValidateSceneViewID(nullptr, NetworkViewID::Scene(0, 0)), NetworkViewID::Scene(5, 0));
        EXPECT_EQ(log.Count("Fixing invalid scene view ID SceneID: 0 Level Prefix: 0"), 1u);
    }
    {
        LogCapture log;
        EXPECT_EQ(manager->ValidateSceneViewID(nullptr, NetworkViewID::Scene(4, 0)), NetworkViewID::Scene(5, 0));
        // The view asks for the ID it holds itself, which is no clash; the two repairs counted
        // below are the calls around this one.
        EXPECT_EQ(manager->ValidateSceneViewID(first, NetworkViewID::Scene(4, 0)), NetworkViewID::Scene(4, 0));
        EXPECT_EQ(manager->ValidateSceneViewID(nullptr, NetworkViewID::Allocated(9)), NetworkViewID::Scene(5, 0));
        EXPECT_EQ(log.Count("Fixing invalid scene view ID"), 2u);
    }
    // A disabled view keeps its ID; a destroyed one gives it up.
    manager->RemoveView(first);
    // The view has left the manager here, yet its 4 still counts as used, so it can come back
    // without a clash.
    EXPECT_EQ(manager->NextSceneViewID(), NetworkViewID::Scene(5, 0));
    DestroyObjectChecked(first);
    EXPECT_EQ(manager->NextSceneViewID(), NetworkViewID::Scene(1, 0));
    SetGameManager(kNetworkManagerIndex, nullptr);
}

// Views are checked one by one as they awake, so load order decides who keeps an ID: the first
// view of 3 keeps it, the second moves to 4, and the view with 0 then gets 5.
TEST_F(SceneViewIDTest, ViewsLoadedWithASceneGetIDsNoOtherViewHolds)
{
    NetworkManager* manager = MakeManager(true);
    SetGameManager(kNetworkManagerIndex, manager);
    const struct
    {
        NetworkViewID stored;
        NetworkViewID given;
    } loaded[] = {
        {NetworkViewID::Scene(3, 0), NetworkViewID::Scene(3, 0)},
        {NetworkViewID::Scene(3, 0), NetworkViewID::Scene(4, 0)},  // a second view of ID 3
        {NetworkViewID::Scene(0, 0), NetworkViewID::Scene(5, 0)},
        {NetworkViewID::Scene(9, 0), NetworkViewID::Scene(9, 0)},
    };
    std::vector<NetworkView*> views;
    LogCapture log;
    for (const auto& entry : loaded)
    {
        auto* view = static_cast<NetworkView*>(Object::Produce(TypeOf<NetworkView>(), 0, kMemBaseObject, kCreateOnMainThread));
        view->SetViewID(entry.stored);
        view->AwakeAfterLoad(3);  // loaded from a file: never enabled here
        views.push_back(view);
        EXPECT_EQ(view->GetViewID(), entry.given) << entry.stored.ToString();
    }
    EXPECT_EQ(log.Count("Fixing invalid scene view ID SceneID: 3 Level Prefix: 0"), 1u);
    EXPECT_EQ(log.Count("Fixing invalid scene view ID SceneID: 0 Level Prefix: 0"), 1u);
    EXPECT_EQ(log.Count("Fixing invalid scene view ID"), 2u);
    for (NetworkView* view : views)
        DestroyObjectChecked(view);
    SetGameManager(kNetworkManagerIndex, nullptr);
}
