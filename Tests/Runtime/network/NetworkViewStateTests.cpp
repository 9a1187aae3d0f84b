// Network views' state on the wire: who gets a full state and who a change,
// what is not sent, and which received states reach the observed Transform.
#include <cmath>
#include <limits>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/network/StateSyncPacker.h"
#include "Tests/Runtime/network/NetworkTestSupport.h"
#include "Tests/common/LogCapture.h"

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
// The message id of a state message: after the 27 prefix and its time.
int StateID(const FakePeer::Sent& sent)
{
    // The prefix is one byte of ID and eight of time, so the message ID is at index 9 and a packet
    // needs at least ten bytes. Anything else, such as an answer to a join, gives -1 and can be
    // filtered out.
    return sent.data.size() > 9 && sent.data[0] == RakNet::ID_TIMESTAMP ? sent.data[9] : -1;
}

// A state message for a Transform, written as a peer would.
std::vector<uint8_t> TransformState(uint8_t id, const NetworkViewID& view, Vector3f position, bool timestamp = true)
{
    BitStream stream;
    if (timestamp)
    {
        stream.Write(uint8_t(RakNet::ID_TIMESTAMP));
        stream.Write(uint64_t(1500));
    }
    stream.Write(id);
    view.Write(stream);
    // A reliable view's states carry a change bit per value, the full one
    // against nothing.
    std::vector<uint8_t> recorded;
    // Passing a record to fill turns the change bits on, even though there is no previous state.
    // Without it the values would go out bare and the receiver would read them at the wrong bits.
    StateSyncPacker packer(&stream, false, nullptr, 0, &recorded);
    Quaternionf rotation = Quaternionf::Identity();
    Vector3f scale(1, 1, 1);
    // Position, rotation and scale have no tags on the wire, so their order alone tells the
    // receiver which is which.
    packer.Serialize(position);
    packer.Serialize(rotation);
    packer.Serialize(scale);
    return PacketBytes(stream);
}

class NetworkViewStateTest : public NetworkTest
{
protected:
    void TearDown() override
    {
        // Views are destroyed while their manager is still the registered one. The registration is
        // then cleared before the base fixture destroys the manager, so it does not point to a
        // destroyed object in between.
        for (GameObject* object : m_Objects)
            DestroyObjectChecked(object);
        m_Objects.clear();
        SetGameManager(kNetworkManagerIndex, nullptr);
        NetworkTest::TearDown();
    }
    NetworkManager* Use(NetworkManager* manager)
    {
        // Tests call this before MakeView, so a view finds the manager under test as the process's
        // network manager from its creation on.
        SetGameManager(kNetworkManagerIndex, manager);
        return manager;
    }
    // An active object with a Transform and a view observing it.
    NetworkView* MakeView(const char* name, const NetworkViewID& id)
    {
        // The component names are a variable list, which the nullptr ends.
        GameObject* object = CreateGameObject(name, "Transform", "NetworkView", nullptr);
        m_Objects.push_back(object);
        auto* view = object->QueryComponent<NetworkView>();
        view->Reset();
        view->SetViewID(id);
        return view;
    }
    static Transform& TransformOf(NetworkView& view) { return *view.GetGameObject().GetTransform(); }
    // One frame past the send period.
    static void Frame(NetworkManager* manager)
    {
        // Only the realtime clock moves, by one second; the wall clock stays where it is.
        FakeRealtime() += 1.0;
        manager->FrameUpdate();
    }
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(NetworkViewStateTest, ANewPlayerGetsTheFullStateThenOnlyChangesAndUnchangedStatesAreNotSent)
{
    NetworkManager* server = Use(MakeManager(true));
    ASSERT_TRUE(server->StartServer(0, 8, ""));
    FakePeer& peer = Fake(server);
    NetworkView* view = MakeView("Mover", NetworkViewID::Scene(1, 0));
    ASSERT_EQ(view->GetOwnerAddress(), peer.internal) << "the server owns scene views";
    struct Step
    {
        float moveTo;  // NaN: the transform stays
        uint16_t joins;  // the port of a player joining in this frame, or 0
        std::vector<std::pair<uint16_t, int>> expected;  // port and message id
    };
    // NaN can mark "no move" because no real position equals it. It does not equal itself either,
    // hence the isnan test below.
    const float stay = std::numeric_limits<float>::quiet_NaN();
    // Each row builds on the one before. The first player gets a full state, then a change when x
    // becomes 2, then nothing. When 5002 joins, it alone gets a full state, as nothing changed for
    // 5001. The move to 3 reaches both as a change.
    const Step steps[] = {
        {stay, 5001, {{5001, kInitialStateMessage}}},
        {2.0f, 0, {{5001, kStateUpdateMessage}}},
        {stay, 0, {}},
        {stay, 5002, {{5002, kInitialStateMessage}}},
        {3.0f, 0, {{5001, kStateUpdateMessage}, {5002, kStateUpdateMessage}}},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        if (!std::isnan(step.moveTo))
            TransformOf(*view).SetLocalPosition(Vector3f(step.moveTo, 0, 0));
        if (step.joins != 0)
            peer.Inject(PlayerJoinRequest(), LoopbackAddress(step.joins));
        // Cleared just before the frame, so that the list holds what this frame sent and no more.
        peer.sent.clear();
        Frame(server);
        std::vector<std::pair<uint16_t, int>> got;
        for (const FakePeer::Sent& sent : peer.sent)
            if (StateID(sent) != -1)
                got.emplace_back(sent.target.port, StateID(sent));
        // Comparing vectors checks the order as well: in the last step 5001 is served before 5002.
        EXPECT_EQ(got, step.expected) << "step " << index;
        ++index;
    }
    // A full state that could not be sent goes out again on the next pass.
    peer.sendsSucceed = false;
    // The player joins while sends fail, so its first full state is lost.
    peer.Inject(PlayerJoinRequest(), LoopbackAddress(5003));
    Frame(server);
    const int32_t slot = server->GetPlayers().back().slotIndex;
    // The flag records a successful send, not an attempt. If it were set here, 5003 would later
    // get changes against a state it never received.
    EXPECT_FALSE(view->GetInitialStateSent(slot));
    peer.sendsSucceed = true;
    peer.sent.clear();
    Frame(server);
    // Exactly one packet: 5001 and 5002 already hold the current state and get nothing.
    ASSERT_EQ(peer.sent.size(), 1u);
    EXPECT_EQ(peer.sent[0].target.port, 5003);
    EXPECT_EQ(StateID(peer.sent[0]), kInitialStateMessage);
}

TEST_F(NetworkViewStateTest, AViewObservingWhatHasNoPackedFormSendsNothingAndSaysSo)
{
    NetworkManager* server = Use(MakeManager(true));
    ASSERT_TRUE(server->StartServer(0, 8, ""));
    FakePeer& peer = Fake(server);
    NetworkView* view = MakeView("Odd", NetworkViewID::Scene(1, 0));
    // The view observes itself, a component type that the packer has no form for.
    view->SetObserved(PPtr<Norva::Component>(view));
    peer.Inject(PlayerJoinRequest(), LoopbackAddress(5001));
    // Takes in the join first, so that its answers are cleared before the frame that is checked.
    server->FrameUpdate();
    peer.sent.clear();
    LogCapture log;
    Frame(server);
    EXPECT_TRUE(peer.sent.empty());
    EXPECT_EQ(log.Count("Network View synchronization of  NetworkView is not supported. Pack the state manually from a script."), 1u);
}

TEST_F(NetworkViewStateTest, AViewWhoseIDCannotBeEncodedSendsNothingAndSaysSoOnce)
{
    NetworkManager* server = Use(MakeManager(true));
    ASSERT_TRUE(server->StartServer(0, 8, ""));
    FakePeer& peer = Fake(server);
    // A scene ID has at most 14 bits on the wire, so 16383 is the largest that fits and 20000 does
    // not.
    MakeView("Sweeper", NetworkViewID::Scene(20000, 0));
    // Capturing starts before the join, so a line written in that frame counts towards the single
    // one expected.
    LogCapture log;
    peer.Inject(PlayerJoinRequest(), LoopbackAddress(5001));
    server->FrameUpdate();
    peer.sent.clear();
    // Three send passes with one line in the log show that the refusal is not repeated on each
    // pass.
    for (int frame = 0; frame < 3; ++frame)
        Frame(server);
    EXPECT_TRUE(peer.sent.empty()) << "no state without its view ID";
    EXPECT_EQ(log.Count("Network view SceneID: 20000 Level Prefix: 0 is not synchronized: its view ID cannot be encoded"), 1u);
}

TEST_F(NetworkViewStateTest, AChangeThatCouldNotBeSentIsFollowedByAFullState)
{
    NetworkManager* server = Use(MakeManager(true));
    ASSERT_TRUE(server->StartServer(0, 8, ""));
    FakePeer& peer = Fake(server);
    NetworkView* view = MakeView("Mover", NetworkViewID::Scene(1, 0));
    peer.Inject(PlayerJoinRequest(), LoopbackAddress(5001));
    // The join frame delivers the full state with x at 0, which gives the player its base.
    Frame(server);
    TransformOf(*view).SetLocalPosition(Vector3f(2, 0, 0));
    peer.sendsSucceed = false;
    // The change to x = 2 is lost here. The sender can no longer tell what the player holds, so a
    // later change against 2 would be read against the wrong base.
    Frame(server);
    peer.sendsSucceed = true;
    peer.sent.clear();
    TransformOf(*view).SetLocalPosition(Vector3f(3, 0, 0));
    Frame(server);
    ASSERT_EQ(peer.sent.size(), 1u);
    EXPECT_EQ(StateID(peer.sent[0]), kInitialStateMessage) << "the player has no base for a change";
}

// State kept per slot must not pass from a player who left to the next one in the same slot.
TEST_F(NetworkViewStateTest, AReusedPlayerSlotIsInScopeAndGetsTheFullState)
{
    NetworkManager* server = Use(MakeManager(true));
    ASSERT_TRUE(server->StartServer(0, 8, ""));
    FakePeer& peer = Fake(server);
    NetworkView* view = MakeView("Mover", NetworkViewID::Scene(1, 0));
    peer.Inject(PlayerJoinRequest(), LoopbackAddress(5001));
    Frame(server);
    ASSERT_EQ(server->GetPlayers().back().slotIndex, 0);
    EXPECT_TRUE(view->GetInitialStateSent(0));
    // Leaves a mark on slot 0 that the next player must not inherit, beside the sent flag that is
    // already set.
    view->SetScope(0, false);
    // The departure and the new join are handled in the same frame step, in this order, so slot 0
    // is free again when 5002 needs it.
    peer.Inject({RakNet::ID_DISCONNECTION_NOTIFICATION}, LoopbackAddress(5001));
    peer.Inject(PlayerJoinRequest(), LoopbackAddress(5002));
    server->FrameUpdate();
    ASSERT_EQ(server->GetPlayers().back().slotIndex, 0);
    EXPECT_TRUE(view->IsInScope(0));
    // With the old flag still set, the new player would get only changes and never a full state.
    EXPECT_FALSE(view->GetInitialStateSent(0));
    peer.sent.clear();
    Frame(server);
    ASSERT_EQ(peer.sent.size(), 1u);
    EXPECT_EQ(StateID(peer.sent[0]), kInitialStateMessage);
}

TEST_F(NetworkViewStateTest, AClientTakesStatesOnlyFromItsServerAndOnlyFiniteOnes)
{
    const SystemAddress server = LoopbackAddress(6000);
    NetworkManager* client = Use(MakeManager(true, 1));
    FakePeer& peer = Fake(client);
    ASSERT_EQ(client->ConnectToServer("127.0.0.1", 6000, ""), 0);
    // The client reaches kClient in two steps: the accepted connection, then the server's
    // initialization message. Each is pumped on its own, and the server address must match the one
    // connected to.
    peer.Inject({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
    client->FrameUpdate();
    BitStream init;
    init.Write(uint8_t(kClientInitializationMessage));
    for (int32_t v : {1, 0, 4, 50, 1, 2})
        init.Write(v);
    peer.Inject(PacketBytes(init), server);
    client->FrameUpdate();
    ASSERT_EQ(client->GetPeerType(), NetworkManager::kClient);
    const NetworkViewID scene = NetworkViewID::Scene(1, 0);
    NetworkView* view = MakeView("Mover", scene);
    // Batches hold 50 IDs, so batch 2 begins at 100 and this view belongs to the client itself.
    NetworkView* own = MakeView("Mine", NetworkViewID::Allocated(100));
    ASSERT_NE(own->GetOwnerAddress().binaryAddress, 0u) << "batch 2 is this client's";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows run in order on one client. The first update is refused because no full state came
    // before it; the second row supplies that state, without a time prefix, and so lets the update
    // to x = 4 through later. Refused rows expect the x that the last accepted one left.
    const struct
    {
        std::vector<uint8_t> packet;
        SystemAddress sender;
        std::string line;  // empty: taken
        float x;           // the transform's x afterwards
    } cases[] = {
        {TransformState(kStateUpdateMessage, scene, Vector3f(1, 0, 0)), server,
         "Received state update for view ID SceneID: 1 Level Prefix: 0 but no initial state has ever been sent. Ignoring message.", 0.0f},
        {TransformState(kInitialStateMessage, scene, Vector3f(2, 0, 0), false), server, "", 2.0f},
        {TransformState(kStateUpdateMessage, scene, Vector3f(3, 0, 0)), LoopbackAddress(6666),
         "Received state update for view 'SceneID: 1 Level Prefix: 0' and ignored it because the channel 0 is disabled.", 2.0f},
        {TransformState(kStateUpdateMessage, scene, Vector3f(nan, 0, 0)), server,
         "Refused a state for view SceneID: 1 Level Prefix: 0 holding a value that is not a finite number", 2.0f},
        {TransformState(kStateUpdateMessage, scene, Vector3f(4, 0, 0)), server, "", 4.0f},
        {TransformState(kStateUpdateMessage, NetworkViewID::Allocated(100), Vector3f(5, 0, 0)), server,
         "State update for an object this players owns has been received. Packet was ignored.", 0.0f},
        {TransformState(kStateUpdateMessage, NetworkViewID::Scene(9, 0), Vector3f(6, 0, 0)), server,
         "Received state update for view id' SceneID: 9 Level Prefix: 0' but the NetworkView doesn't exist", 4.0f},
    };
    for (const auto& c : cases)
    {
        // A new capture for each row, so a line counts only for the packet that caused it.
        LogCapture log;
        peer.Inject(c.packet, c.sender);
        client->FrameUpdate();
        if (c.line.empty())
            EXPECT_TRUE(log.Messages().empty()) << c.x;
        else
            EXPECT_EQ(log.Count(c.line), 1u) << c.line;
        // Only the row about the client's own view expects a line with "owns". The others look at
        // the scene view, including the row for the unknown ID 9, which must leave it at 4.
        const NetworkView& target = c.line.find("owns") != std::string::npos ? *own : *view;
        EXPECT_EQ(TransformOf(const_cast<NetworkView&>(target)).GetLocalPosition().x, c.x) << c.line;
    }
}

TEST_F(NetworkViewStateTest, AServerTakesAStateOnlyFromTheViewsOwner)
{
    NetworkManager* server = Use(MakeManager(true, 0));
    ASSERT_TRUE(server->StartServer(0, 8, ""));
    FakePeer& peer = Fake(server);
    // The join order decides the ID batches: 5001 becomes player 1 and 5002 player 2.
    peer.Inject(PlayerJoinRequest(), LoopbackAddress(5001));
    peer.Inject(PlayerJoinRequest(), LoopbackAddress(5002));
    server->FrameUpdate();
    // Player 1 holds batches 0 and 1 (IDs 0-99), player 2 the next ones.
    NetworkView* scene = MakeView("Scene", NetworkViewID::Scene(1, 0));
    NetworkView* first = MakeView("First", NetworkViewID::Allocated(10));
    const struct
    {
        NetworkView* view;
        uint16_t sender;
        float x;
    } cases[] = {{scene, 5001, 0.0f}, {first, 5002, 0.0f}, {first, 5001, 7.0f}};
    // Scene views belong to the server, so even a joined player's state for one is refused. ID 10
    // lies in player 1's range: 5002 is refused and 5001 accepted.
    for (const auto& c : cases)
    {
        LogCapture log;
        // Every packet carries x = 7, so an x still at 0 afterwards means that the state was
        // refused.
        peer.Inject(TransformState(kInitialStateMessage, c.view->GetViewID(), Vector3f(7, 0, 0)), LoopbackAddress(c.sender));
        server->FrameUpdate();
        EXPECT_EQ(TransformOf(*c.view).GetLocalPosition().x, c.x) << c.sender;
        // The expected x also tells the outcome: a refusal writes exactly one line, an accepted
        // state none.
        EXPECT_EQ(log.Messages().size(), c.x == 0.0f ? 1u : 0u) << c.sender;
    }
}
