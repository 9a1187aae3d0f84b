// RPCs at a server: which players a call goes on to by its mode, the buffer
// that later players receive with the time of sending, and its removal.
#include <algorithm>
#include <functional>
#include <string>

#include "Runtime/core/transform/Transform.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/network/StateSyncPacker.h"
#include "Tests/Runtime/network/NetworkTestSupport.h"
#include "Tests/common/LogCapture.h"

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
// A script call of "Hello" for the view, stamped 1500 ms.
std::vector<uint8_t> HelloCall(const NetworkViewID& view, uint8_t mode, int32_t target = -1)
{
    // Layout of the parameters, in the order they are written: the view ID, three bits of mode,
    // for mode 3 a relay bit and perhaps a 32-bit target, then the int 42 as the script's
    // argument. Mode 3 with target 2 writes a set bit and the 2; with the default target of -1 it
    // writes a clear bit and no number.
    BitStream parameters;
    view.Write(parameters);
    parameters.WriteBits(&mode, 3, true);
    // The test looks at the low two bits, since the third bit asks for buffering: 4, 5 and 6
    // reduce to 0, 1 and 2 and get no relay bit. Writing one for them would shift the argument by
    // a bit.
    if ((mode & 3) == 3)
    {
        parameters.WriteBit(target >= 0);
        if (target >= 0)
            parameters.Write(target);
    }
    parameters.Write(int32_t(42));
    BitStream packet;
    // A stamp well apart from the current time lets a test tell a call that kept its sender's time
    // from one stamped anew.
    const RakNet::RakNetTime stamp = 1500;
    RakNet::WriteRPCPacket(packet, "Hello", &parameters, &stamp);
    return PacketBytes(packet);
}

// A buffered call of "Hello" (mode 4) carrying the number of bytes.
std::vector<uint8_t> LargeBufferedCall(const NetworkViewID& view, size_t bytes)
{
    // Mode 4 has its low two bits clear, so no relay bit follows the mode and the filler starts
    // right after the three bits. The null stamp leaves the call without a time, unlike HelloCall.
    BitStream parameters;
    view.Write(parameters);
    const uint8_t mode = 4;
    parameters.WriteBits(&mode, 3, true);
    const std::vector<uint8_t> filler(bytes, 0x5A);
    parameters.WriteBytes(filler.data(), uint32_t(filler.size()));
    BitStream packet;
    RakNet::WriteRPCPacket(packet, "Hello", &parameters, nullptr);
    return PacketBytes(packet);
}

// Name and time of a sent RPC packet; empty name for anything else.
struct SentCall
{
    std::string name;
    RakNet::RakNetTime time = 0;
    uint16_t port = 0;
};

SentCall ReadCall(const FakePeer::Sent& sent)
{
    // Reads the head of the packet in wire order: the ID byte, the length of the name, the name,
    // and a mark that says whether a time follows. The port is set before any parsing, so a packet
    // that is no RPC still comes back with its port but with an empty name, which Calls() uses to
    // skip it.
    SentCall call;
    call.port = sent.target.port;
    BitStream in(sent.data.data(), uint32_t(sent.data.size()), false);
    uint8_t id = 0, length = 0, mark = 0;
    // The length is a single byte, at most 255, so any name fits in the buffer.
    char name[256] = {};
    // The order of the conditions matters: the length must have been read before ReadBytes uses
    // it, and a packet that ends early returns at the first read that fails.
    if (!in.Read(id) || id != RakNet::ID_RPC || !in.Read(length) || !in.ReadBytes(name, length) || !in.Read(mark))
        return call;
    call.name.assign(name, length);
    // A call without a stamp keeps the time of 0.
    if (mark == RakNet::ID_TIMESTAMP)
        in.Read(call.time);
    return call;
}

// Destroys every clone (a game object named so) but the fixture's and the prefab.
void DestroyClones(const GameObject* keep, const GameObject* prefab)
{
    // The objects are collected first and destroyed afterwards, so the search is not running while
    // objects go away.
    dynamic_array<Object*> objects;
    FindObjectsOfType(TypeOf<GameObject>(), objects);
    for (Object* found : objects)
    {
        auto* object = static_cast<GameObject*>(found);
        const std::string name = object->GetName();
        // "(Clone)" is seven characters long. "Spark(Clone)" has 12, so the comparison starts at
        // 5; the size test comes first because a shorter name would make the subtraction wrap
        // round.
        if (object != keep && object != prefab && name.size() > 7 && name.compare(name.size() - 7, 7, "(Clone)") == 0)
            DestroyObjectChecked(object);
    }
}

// Fixture with a running server, two joined players and one scene view without a script. Packets
// are injected into the fake peer and take effect at the next FrameUpdate; what the server sends
// in answer piles up in the peer's sent list, which Calls() reads.
class NetworkRPCTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        NetworkManager::RegisterScriptRPCName("Hello");
        m_Server = MakeManager(true);
        SetGameManager(kNetworkManagerIndex, m_Server);
        ASSERT_TRUE(m_Server->StartServer(0, 8, ""));
        // The order of joining fixes the numbers the tests rely on: port 5001 becomes player 1 and
        // port 5002 player 2. Expected ports, targets and log lines below all build on this.
        Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(5001));
        Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(5002));
        m_Server->FrameUpdate();
        m_Object = CreateGameObject("Caller", "Transform", "NetworkView", nullptr);
        m_View = m_Object->QueryComponent<NetworkView>();
        // This is the view that log lines name as 'SceneID: 1 Level Prefix: 0'. As a scene ID it
        // belongs to neither player's range of allocated IDs.
        m_View->SetViewID(NetworkViewID::Scene(1, 0));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the object goes while the server is still the registered
        // manager, then the slot is cleared before the base fixture cleans up.
        DestroyObjectChecked(m_Object);
        SetGameManager(kNetworkManagerIndex, nullptr);
        NetworkTest::TearDown();
    }
    std::vector<SentCall> Calls()
    {
        // Reads the sent list without emptying it, so the result covers everything since the list
        // was last cleared. A test that counts the calls of one step has to clear the list before
        // that step.
        std::vector<SentCall> calls;
        for (const FakePeer::Sent& sent : Fake(m_Server).sent)
            if (SentCall call = ReadCall(sent); !call.name.empty())
                calls.push_back(call);
        return calls;
    }
    NetworkManager* m_Server = nullptr;
    GameObject* m_Object = nullptr;
    NetworkView* m_View = nullptr;
};
} // namespace

TEST_F(NetworkRPCTest, AServerPassesCallsOnAndBuffersThemByTheirMode)
{
    // The rows run against one server, so the buffered column is a running total: modes 4, 5 and 6
    // add one each and take it from 0 to 3, and the mode-3 rows leave it there. The sender, port
    // 5001, is in no passedTo list. The row with target 2 is the one that is not run at the
    // server; mode 3 without a target is run there and goes no further.
    const struct
    {
        uint8_t mode;
        int32_t target;
        std::vector<uint16_t> passedTo;
        size_t buffered;
        bool invokedHere;
    } cases[] = {
        {0, -1, {}, 0, true},     {1, -1, {5002}, 0, true}, {2, -1, {5002}, 0, true}, {4, -1, {}, 1, true},
        {5, -1, {5002}, 2, true}, {6, -1, {5002}, 3, true}, {3, 2, {5002}, 3, false}, {3, -1, {}, 3, true},
    };
    // The caller has no script: a call made here says so.
    const std::string notInvoked = "RPC call failed because the function 'Hello' does not exist in any script attached to'Caller'";
    for (const auto& c : cases)
    {
        // Cleared for each row, so the ports gathered below belong to this row's call alone.
        Fake(m_Server).sent.clear();
        LogCapture log;
        Fake(m_Server).Inject(HelloCall(m_View->GetViewID(), c.mode, c.target), LoopbackAddress(5001));
        m_Server->FrameUpdate();
        std::vector<uint16_t> ports;
        for (const SentCall& call : Calls())
        {
            ports.push_back(call.port);
            EXPECT_EQ(call.name, "Hello");
            // A passed-on call keeps its sender's time; a targeted one is sent now.
            if (c.target < 0)
                EXPECT_EQ(call.time, 1500u) << int(c.mode);
        }
        EXPECT_EQ(ports, c.passedTo) << int(c.mode);
        EXPECT_EQ(m_Server->GetRPCBuffer().size(), c.buffered) << int(c.mode);
        EXPECT_EQ(log.Contains(notInvoked), c.invokedHere) << int(c.mode);
    }
    // A targeted call goes on with its relay bit cleared, as a plain mode-3 call.
    Fake(m_Server).sent.clear();
    // The same relay as in the table, now compared byte by byte with a call built without a
    // target.
    Fake(m_Server).Inject(HelloCall(m_View->GetViewID(), 3, 2), LoopbackAddress(5001));
    m_Server->FrameUpdate();
    // Fatal on a mismatch, because the first element is read just below.
    ASSERT_EQ(Fake(m_Server).sent.size(), 1u);
    // The injected call carried a 32-bit target behind its relay bit and this one does not. Equal
    // sizes therefore show that the target was taken out as well, not just the bit cleared.
    const std::vector<uint8_t> plain = HelloCall(m_View->GetViewID(), 3);
    const std::vector<uint8_t>& passed = Fake(m_Server).sent[0].data;
    // Same name and payload; only the time differs.
    ASSERT_EQ(passed.size(), plain.size());
    // The last eight bytes lie behind the time and include the whole argument 42 and the bits just
    // before it, so a relay that shifted the payload by even one bit would fail here.
    EXPECT_TRUE(std::equal(passed.end() - 8, passed.end(), plain.end() - 8));

    // A player joining later gets every buffered call, stamped when sent.
    const RakNet::RakNetTime before = RakNet::GetTime();
    // Emptied before the join, so that Calls() returns just what the new player's arrival caused.
    Fake(m_Server).sent.clear();
    Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(5003));
    m_Server->FrameUpdate();
    const std::vector<SentCall> buffered = Calls();
    // The three are the calls of modes 4, 5 and 6 from the table; the calls of the other modes
    // left nothing to replay.
    ASSERT_EQ(buffered.size(), 3u);
    for (const SentCall& call : buffered)
    {
        EXPECT_EQ(call.port, 5003);
        // Calls of the table came in stamped 1500; the replay must carry the time of this sending
        // instead.
        EXPECT_GE(call.time, before);
    }
}

TEST_F(NetworkRPCTest, RemovingBufferedCallsMatchesGroupViewAndPlayer)
{
    // Three calls from player 1 and one from player 2, all for the same view, so that a removal by
    // player can be told from a removal by view.
    for (uint8_t mode : {4, 4, 4})
        Fake(m_Server).Inject(HelloCall(m_View->GetViewID(), mode), LoopbackAddress(5001));
    Fake(m_Server).Inject(HelloCall(m_View->GetViewID(), 4), LoopbackAddress(5002));
    {
        // The caller has no script, so running these calls writes lines that do not matter here.
        // The braces end the capture right after the frame.
        LogCapture quiet;
        m_Server->FrameUpdate();
    }
    ASSERT_EQ(m_Server->GetRPCBuffer().size(), 4u);
    // The rows act one after another on the same buffer. A player of -1 and a default view ID
    // match anything, while the mask selects groups by bit. The first row removes nothing although
    // both wildcards are set, because a mask of 0 names no group. The third, with bit 0 for group
    // 0, takes player 2's single call and leaves 3, and the last clears those.
    const struct
    {
        int32_t player;
        NetworkViewID view;
        uint32_t mask;
        size_t left;
    } cases[] = {
        {-1, NetworkViewID(), 0u, 4},                       // no group
        {-1, NetworkViewID::Scene(2, 0), ~0u, 4},           // another view
        {2, m_View->GetViewID(), 1u, 3},                    // player 2's call
        {-1, NetworkViewID(), ~0u, 0},                      // everything
    };
    for (const auto& c : cases)
    {
        m_Server->RemoveRPCs(c.player, c.view, c.mask);
        EXPECT_EQ(m_Server->GetRPCBuffer().size(), c.left) << c.player << " " << c.mask;
    }
}

TEST_F(NetworkRPCTest, ACallersBufferedCallsAreCapped)
{
    // With only four bytes of payload, 1024 calls come to about 4 KB, so it is the number of calls
    // and not their size that reaches its limit.
    BitStream payload;
    payload.Write(int32_t(1));
    LogCapture log;
    // The loop runs one past the limit on purpose: 1025 calls, of which the last is refused.
    for (size_t i = 0; i <= NetworkManager::kMaxBufferedRPCsPerPlayer; ++i)
        m_Server->AddRPCToBuffer("Hello", 1, m_View->GetViewID(), 0, payload);
    // Another player's call still fits although player 1 is full. The expected total is thus
    // player 1's 1024 plus this one, 1025.
    m_Server->AddRPCToBuffer("Hello", 2, m_View->GetViewID(), 0, payload);
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), NetworkManager::kMaxBufferedRPCsPerPlayer + 1);
    EXPECT_EQ(log.Count("Dropped buffering of RPC 'Hello' from player 1: it has 1024 calls buffered already"), 1u);
}

TEST_F(NetworkRPCTest, BufferedCallsHaveAByteBudgetAndLeaveWithTheirPlayer)
{
    // Players in turn buffer four 100 KB calls and leave; each reconnect is
    // a new player ID, and the buffer must end where one connection left it.
    LogCapture log;
    for (uint16_t round = 0; round < 3; ++round)
    {
        // A fresh port each round makes each round a separate connection, with its own budget and
        // its own log throttle.
        const SystemAddress address = LoopbackAddress(uint16_t(6000 + round));
        Fake(m_Server).Inject(PlayerJoinRequest(), address);
        for (int i = 0; i < 4; ++i)
            Fake(m_Server).Inject(LargeBufferedCall(m_View->GetViewID(), 100 * 1024), address, true);
        m_Server->FrameUpdate();
        size_t bytes = 0;
        // Adds up what is really held, so the byte limit is checked apart from the number of
        // entries.
        for (const BufferedRPC& entry : m_Server->GetRPCBuffer())
            bytes += entry.payload.size();
        // Two calls of 100 KB fit and the third and fourth are refused. The same 2 in the later
        // rounds shows that nothing of an earlier player still takes up room.
        EXPECT_EQ(m_Server->GetRPCBuffer().size(), 2u) << round;
        EXPECT_LE(bytes, NetworkManager::kMaxBufferedRPCBytesPerPlayer);
        // The player's calls leave the buffer with it, in the same frame in which the notice is
        // handled.
        Fake(m_Server).Inject({RakNet::ID_DISCONNECTION_NOTIFICATION}, address);
        m_Server->FrameUpdate();
        EXPECT_TRUE(m_Server->GetRPCBuffer().empty()) << round;
    }
    // Lines are throttled per connection: each says once what it was refused.
    EXPECT_EQ(log.Count("Dropped buffering of RPC 'Hello' from player 3: its 1024"), 1u);
    // Two calls are refused in each of the three rounds, but one line is written per connection: 3
    // lines for 6 refusals.
    EXPECT_EQ(log.Count("would pass the buffer's budget"), 3u);
}

namespace
{
// Packs the parameters under a name the engine handles itself, without a stamp. Unlike HelloCall
// it adds neither view ID nor mode; the callers write whatever their call needs.
std::vector<uint8_t> EngineCall(const char* name, const BitStream& parameters)
{
    BitStream packet;
    RakNet::WriteRPCPacket(packet, name, &parameters, nullptr);
    return PacketBytes(packet);
}

std::vector<uint8_t> DestroyCall(const NetworkViewID& view)
{
    BitStream parameters;
    view.Write(parameters);
    return EngineCall("__RPCNetworkDestroy", parameters);
}

// The count is passed apart from the list of IDs so that a test can make the two disagree, such as
// a count of 2147483647 with one ID behind it. The fields have to be packed in the order used
// here, since the packet carries nothing that marks where one ends.
std::vector<uint8_t> InstantiateCall(const NorvaGUID& asset, int32_t count, const std::vector<NetworkViewID>& ids)
{
    BitStream parameters;
    StateSyncPacker packer(&parameters, false);
    int32_t group = 0;
    packer.Serialize(group);
    for (uint32_t word : asset.data)
    {
        int32_t value = int32_t(word);
        packer.Serialize(value);
    }
    char wholeObject = char(255);
    packer.Serialize(wholeObject);
    // A position other than the origin, so that a test can check that it reached the clone.
    Vector3f position(4, 5, 6);
    Quaternionf rotation;
    packer.Serialize(position);
    packer.Serialize(rotation);
    packer.Serialize(count);
    for (NetworkViewID id : ids)
        packer.Serialize(id);
    return EngineCall("__RPCNetworkInstantiate", parameters);
}
} // namespace

TEST_F(NetworkRPCTest, OnlyAViewsOwnerDestroysItAndTheServerPassesItOn)
{
    // Player 1 holds view IDs 0-99, player 2 the next hundred.
    GameObject* owned = CreateGameObject("Owned", "Transform", "NetworkView", nullptr);
    // ID 10 lies in player 1's hundred, which makes port 5001 the owner.
    owned->QueryComponent<NetworkView>()->SetViewID(NetworkViewID::Allocated(10));
    // The first row is refused because ID 10 is not in player 2's range. The second is refused
    // even for player 1, since a scene view belongs to no player. The owner's own call comes last,
    // after the view has withstood the other attempt.
    const struct
    {
        NetworkViewID view;
        uint16_t sender;
        std::string drop;  // empty: passed on to the other player
    } cases[] = {
        {NetworkViewID::Allocated(10), 5002,
         "Dropped Network.Destroy of view 'AllocatedID: 10' from 127.0.0.1:5002: only its owner or the server may destroy it"},
        {NetworkViewID::Scene(1, 0), 5001,
         "Dropped Network.Destroy of view 'SceneID: 1 Level Prefix: 0' from 127.0.0.1:5001: only its owner or the server may destroy it"},
        {NetworkViewID::Allocated(10), 5001, ""},
    };
    for (const auto& c : cases)
    {
        Fake(m_Server).sent.clear();
        LogCapture log;
        Fake(m_Server).Inject(DestroyCall(c.view), LoopbackAddress(c.sender));
        m_Server->FrameUpdate();
        const std::vector<SentCall> calls = Calls();
        if (c.drop.empty())
        {
            // The call goes to port 5002 and not back to its sender.
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].name, "__RPCNetworkDestroy");
            EXPECT_EQ(calls[0].port, 5002);
        }
        else
        {
            EXPECT_TRUE(calls.empty()) << c.drop;
            EXPECT_EQ(log.Count(c.drop), 1u) << c.drop;
        }
    }
    DestroyObjectChecked(owned);
}

TEST_F(NetworkRPCTest, NetworkInstantiateTakesOnlyTheCallersIDsAndAKnownPrefab)
{
    NorvaGUID known;
    known.data[0] = 7;
    // Differs from the known ID in its first word and is not entered in the map of prefabs.
    NorvaGUID unknown;
    unknown.data[0] = 8;
    GameObject* prefab = CreateGameObject("Prefab", "Transform", "NetworkView", nullptr);
    m_Server->GetAssetToPrefab()[known] = PPtr<GameObject>(prefab);
    const NetworkViewID mine = NetworkViewID::Allocated(10);
    // Each refused row breaks one rule. ID 150 is in player 2's hundred and a scene ID is nobody's
    // to use. Counts of -1 and 2147483647 are measured against the IDs the packet can still hold,
    // 0 and 1. The rows with counts of 0 and 2 are honest about their IDs, and both 10 and 11 are
    // player 1's, so they fail just on the prefab's one view. The row that succeeds comes last, so
    // the buffer must be empty until then.
    const struct
    {
        NorvaGUID asset;
        int32_t count;
        std::vector<NetworkViewID> ids;
        std::string drop;  // empty: made, passed on and buffered
    } cases[] = {
        {known, 1, {NetworkViewID::Allocated(150)}, "Dropped Network.Instantiate from 127.0.0.1:5001: view ID AllocatedID: 150 is not one it may use"},
        {known, 1, {NetworkViewID::Scene(3, 0)}, "Dropped Network.Instantiate from 127.0.0.1:5001: view ID SceneID: 3 Level Prefix: 0 is not one it may use"},
        {known, -1, {}, "Dropped Network.Instantiate from 127.0.0.1:5001: it names -1 view IDs but holds at most 0"},
        {known, 2147483647, {mine}, "Dropped Network.Instantiate from 127.0.0.1:5001: it names 2147483647 view IDs but holds at most 1"},
        {unknown, 1, {mine}, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"},
        {known, 0, {}, "Dropped Network.Instantiate from 127.0.0.1:5001: it names 0 view IDs but the prefab holds 1 views"},
        {known, 2, {mine, NetworkViewID::Allocated(11)}, "Dropped Network.Instantiate from 127.0.0.1:5001: it names 2 view IDs but the prefab holds 1 views"},
        {known, 1, {mine}, ""},
    };
    for (const auto& c : cases)
    {
        Fake(m_Server).sent.clear();
        LogCapture log;
        Fake(m_Server).Inject(InstantiateCall(c.asset, c.count, c.ids), LoopbackAddress(5001));
        m_Server->FrameUpdate();
        const std::vector<SentCall> calls = Calls();
        // A refused call must leave no trace but its one line: nothing sent and nothing buffered
        // that a later player would receive.
        if (!c.drop.empty())
        {
            EXPECT_EQ(log.Count(c.drop), 1u) << c.drop;
            EXPECT_TRUE(calls.empty()) << c.drop;
            EXPECT_TRUE(m_Server->GetRPCBuffer().empty()) << c.drop;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].port, 5002);
        EXPECT_EQ(m_Server->GetRPCBuffer().size(), 1u);
        NetworkView* made = nullptr;
        {
            LogCapture quiet;
            made = m_Server->FindView(mine);
        }
        ASSERT_NE(made, nullptr);
        // The ID has to lead to a new object; finding the prefab here would mean that the asset
        // itself had been given the ID.
        EXPECT_NE(made->GetGameObjectPtr(), prefab);
        EXPECT_EQ(made->GetGameObject().GetTransform()->GetPosition(), Vector3f(4, 5, 6));
        DestroyObjectChecked(made->GetGameObjectPtr());
    }
    DestroyObjectChecked(prefab);
}

namespace
{
// The sink is a plain function pointer and cannot capture the server, so it finds it here. While
// this is null, the sink just records messages.
NetworkManager* s_LeavingServer = nullptr;

// While the scripts hear that a player left, they send to everyone and to
// that player in particular.
void CallEveryoneOnLeave(const MessageRecord& message, bool hasArgument, int32_t argument)
{
    // Recorded first, so that WasSent can still find the message after this sink has replaced the
    // usual one.
    RecordScriptMessage(message, hasArgument, argument);
    if (std::string(message.name) != "OnPlayerDisconnected" || s_LeavingServer == nullptr)
        return;
    BitStream payload;
    payload.Write(int32_t(7));
    s_LeavingServer->SendRPCToPlayers("Hello", payload, RakNet::HIGH_PRIORITY, RakNet::UNASSIGNED_SYSTEM_ADDRESS, nullptr, 0);
    // The argument of OnPlayerDisconnected is the number of the player who left, so this aims a
    // call at exactly that player. It runs inside the server's FrameUpdate, while the departure is
    // being handled.
    s_LeavingServer->RelayRPCToPlayer("Hello", payload, argument);
}
} // namespace

TEST_F(NetworkRPCTest, APrefabAssetsOwnViewHoldsNoIDAndNoBatch)
{
    // A prefab asset, loaded with its view linked, whose view holds ID 0:
    // the first player's first ID, which it may instantiate with.
    NorvaGUID known;
    known.data[0] = 7;
    GameObject* prefab = CreateGameObject("Prefab", "Transform", "NetworkView", nullptr);
    // The object and each of its components are marked, as the view is a component of its own and
    // would otherwise still look like one of the live scene.
    prefab->SetIsPersistent(true);
    for (size_t i = 0; i < prefab->GetComponentCount(); ++i)
        prefab->GetComponentAtIndex(i).SetIsPersistent(true);
    // The premise of the test: a view that was given no ID reports allocated ID 0, the same value
    // player 1 uses below.
    ASSERT_EQ(prefab->QueryComponent<NetworkView>()->GetViewID(), NetworkViewID::Allocated(0));
    m_Server->GetAssetToPrefab()[known] = PPtr<GameObject>(prefab);
    // Stays open to the end, so the checks for missing lines cover the instantiation and the later
    // join alike.
    LogCapture log;
    Fake(m_Server).sent.clear();
    Fake(m_Server).Inject(InstantiateCall(known, 1, {NetworkViewID::Allocated(0)}), LoopbackAddress(5001), true);
    m_Server->FrameUpdate();
    EXPECT_FALSE(log.Contains("is held by a live view"));
    EXPECT_EQ(Calls().size(), 1u);
    // Batch 0 holds IDs 0 to 99 and is held through the clone's ID 0. The scene view of the
    // fixture adds no batch.
    EXPECT_EQ(m_Server->BatchesHeldByViews(), std::vector<uint32_t>{0u});
    // Once the clone is gone the batch is held by nothing, and a new player
    // is put in scope of the live views only.
    DestroyClones(m_Object, prefab);
    // The prefab still exists with ID 0 at this point, so an empty result shows that it is not
    // counted.
    EXPECT_TRUE(m_Server->BatchesHeldByViews().empty());
    Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(5003));
    m_Server->FrameUpdate();
    EXPECT_FALSE(log.Contains("scope for AllocatedID: 0"));
    EXPECT_TRUE(log.Contains("scope for SceneID: 1"));
    DestroyObjectChecked(prefab);
}

TEST_F(NetworkRPCTest, APlayerWhoLeftIsSentNothingWhileTheScriptsHearOfIt)
{
    // A player that says goodbye and one whose connection is lost must be treated alike, so the
    // whole sequence runs once for each notice.
    for (const uint8_t notice : {uint8_t(RakNet::ID_DISCONNECTION_NOTIFICATION), uint8_t(RakNet::ID_CONNECTION_LOST)})
    {
        Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(5003));
        m_Server->FrameUpdate();
        // Taken before the notice is handled, because afterwards the address no longer leads to a
        // player and the look-up gives -1. The player joins anew in each round, so the number has
        // to be read each time.
        const int32_t leaving = m_Server->GetPlayerIndex(LoopbackAddress(5003));
        ASSERT_GT(leaving, 0);
        Fake(m_Server).sent.clear();
        // Set after the join has been handled, so the sink acts on nothing but the departure.
        s_LeavingServer = m_Server;
        NetworkManager::SetScriptMessageSink(&CallEveryoneOnLeave);
        LogCapture log;
        Fake(m_Server).Inject({notice}, LoopbackAddress(5003));
        m_Server->FrameUpdate();
        // The usual sink is put back before the checks, so a failing check cannot leave this one
        // in place for another test.
        NetworkManager::SetScriptMessageSink(&RecordScriptMessage);
        s_LeavingServer = nullptr;

        EXPECT_TRUE(WasSent("OnPlayerDisconnected", leaving)) << int(notice);
        std::vector<uint16_t> ports;
        for (const SentCall& call : Calls())
            ports.push_back(call.port);
        // The order in which the players are served is not part of what is tested.
        std::sort(ports.begin(), ports.end());
        // The call to everyone reaches both remaining players once and does not go to port 5003;
        // the call aimed at the leaver ends in the log line checked next.
        EXPECT_EQ(ports, (std::vector<uint16_t>{5001, 5002})) << int(notice);
        EXPECT_TRUE(log.Contains("Couldn't relay RPC call 'Hello' because the player " + std::to_string(leaving) + " is not connected")) << int(notice);
        EXPECT_EQ(m_Server->GetPlayerIndex(LoopbackAddress(5003)), -1) << int(notice);
    }
}

namespace
{
// Lines about calls and what was left out of them: not the scripting
// layer's look-up of its classes (the first call makes it), nor the send
// pass's.

size_t PeerLines(const LogCapture& log)
{
    size_t lines = 0;
    // The comparison gives 1 for a line that holds neither text and 0 otherwise, so the sum is the
    // number of lines left over.
    for (const CapturedLog& line : log.Messages())
        lines += line.message.find("Unable to find") == std::string::npos && line.message.find("Initial state being sent") == std::string::npos;
    return lines;
}
} // namespace

TEST_F(NetworkRPCTest, AFloodOfOneCallWritesAFewLinesWhateverTheLine)
{
    // Each call makes the server write a line (or several) a peer caused:
    // a buffered call to a view without the method, a call to no view, a
    // call from a group the peer may not use, refused instantiations.
    NorvaGUID known;
    known.data[0] = 7;
    GameObject* prefab = CreateGameObject("Prefab", "Transform", "NetworkView", nullptr);
    m_Server->GetAssetToPrefab()[known] = PPtr<GameObject>(prefab);
    // ~2u clears bit 1 and keeps the others, which shuts player 1 out of group 1 and leaves group
    // 0 open. The grouped view is put in group 1 below to meet this.
    m_Server->FindPlayer(LoopbackAddress(5001))->receiveGroupMask = ~2u;
    GameObject* grouped = CreateGameObject("Grouped", "Transform", "NetworkView", nullptr);
    grouped->QueryComponent<NetworkView>()->SetViewID(NetworkViewID::Scene(2, 0));
    grouped->QueryComponent<NetworkView>()->SetGroup(1);
    const struct
    {
        const char* what;
        std::vector<uint8_t> call;
        std::string line;
    } cases[] = {
        {"buffered, no script", HelloCall(m_View->GetViewID(), 4), "does not exist in any script attached to'Caller'"},
        {"no view", HelloCall(NetworkViewID::Scene(9, 0), 1), "Could't invoke RPC function 'Hello'"},
        {"disabled group", HelloCall(NetworkViewID::Scene(2, 0), 1), "RPC Hello is ignored since the group of the network view is disabled."},
        {"not its ID", InstantiateCall(known, 1, {NetworkViewID::Allocated(150)}), "is not one it may use"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        // All 2000 calls are handled in one frame with the clock standing still, so no limit that
        // refills with time can let more lines through.
        for (int i = 0; i < 2000; ++i)
            Fake(m_Server).Inject(c.call, LoopbackAddress(5001), true);
        m_Server->FrameUpdate();
        EXPECT_EQ(log.Count(c.line), 1u) << c.what;
        // The total is bounded too, because a call may cause lines other than the expected one,
        // such as those about calls being refused.
        EXPECT_LE(PeerLines(log), 8u) << c.what;
        // Makes the rows independent: the buffer is emptied of the first row's calls, and the
        // clock moves on far enough for the log throttle to forget the player.
        m_Server->RemoveRPCs(-1, NetworkViewID(), ~0u);
        FakeRealtime() += PeerLogThrottle::kForgetSeconds;
    }
    DestroyObjectChecked(grouped);
    DestroyObjectChecked(prefab);
}

TEST_F(NetworkRPCTest, AViewIDNamesOneCloneAndPlayersClonesAreBudgetedAloneAndInAll)
{
    NorvaGUID known;
    known.data[0] = 7;
    GameObject* prefab = CreateGameObject("Prefab", "Transform", "NetworkView", nullptr);
    m_Server->GetAssetToPrefab()[known] = PPtr<GameObject>(prefab);
    // A prefab without views: its clones take no view ID.
    NorvaGUID plain;
    plain.data[0] = 9;
    GameObject* spark = CreateGameObject("Spark", "Transform", nullptr);
    m_Server->GetAssetToPrefab()[plain] = PPtr<GameObject>(spark);
    // Counts the instantiations passed on since the last time and clears the list, so each use
    // starts from zero. It counts packets, which equals the number of clones only while there is
    // exactly one other player to receive them.
    const auto passedOn = [&] {
        size_t count = 0;
        for (const SentCall& call : Calls())
            count += call.name == "__RPCNetworkInstantiate" ? 1 : 0;
        Fake(m_Server).sent.clear();
        return count;
    };
    // One view ID, ten thousand times: one clone, one line.
    {
        LogCapture log;
        for (int i = 0; i < 10000; ++i)
            Fake(m_Server).Inject(InstantiateCall(known, 1, {NetworkViewID::Allocated(10)}), LoopbackAddress(5001), true);
        // The prefab has one view, so this call is wrong in its count as well; the expected line
        // shows that the repeated ID is what gets reported.
        Fake(m_Server).Inject(InstantiateCall(known, 2, {NetworkViewID::Allocated(11), NetworkViewID::Allocated(11)}), LoopbackAddress(5001), true);
        m_Server->FrameUpdate();
        EXPECT_EQ(passedOn(), 1u);
        EXPECT_EQ(log.Count("Dropped Network.Instantiate from 127.0.0.1:5001: view ID AllocatedID: 10 is held by a live view"), 1u);
        EXPECT_EQ(log.Count("Dropped Network.Instantiate from 127.0.0.1:5001: it names view ID AllocatedID: 11 twice"), 1u);
    }
    // Sends 20 calls more than a player may have clones, 276 with a limit of 256, all in one
    // frame, and returns how many were passed on.
    const auto flood = [&](const SystemAddress& from) {
        for (size_t i = 0; i < NetworkManager::kMaxClonesPerPlayer + 20; ++i)
            Fake(m_Server).Inject(InstantiateCall(plain, 0, {}), from, true);
        m_Server->FrameUpdate();
        return passedOn();
    };
    // A player's clones past its budget; players from its address after it
    // left have budgets of their own: what it left counts against nobody,
    // and only the newest departed share of them stays.
    LogCapture log;
    // One less than the limit, because the clone with view ID 10 from the block above is still
    // alive and counts: 255 new ones make 256.
    EXPECT_EQ(flood(LoopbackAddress(5001)), NetworkManager::kMaxClonesPerPlayer - 1);
    EXPECT_EQ(log.Count("Dropped Network.Instantiate from 127.0.0.1:5001: player 1 has 256 objects it instantiated alive already"), 1u);
    uint16_t leaving = 5001;
    for (uint16_t port : {6001, 6002, 6003})
    {
        // The old player leaves and the new one joins in the same frame, so there is still just
        // one other player, port 5002, and passedOn() keeps counting clones.
        Fake(m_Server).Inject({RakNet::ID_DISCONNECTION_NOTIFICATION}, LoopbackAddress(leaving));
        Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(port));
        m_Server->FrameUpdate();
        // Drops what the join itself caused to be sent, which would otherwise be counted with the
        // flood.
        Fake(m_Server).sent.clear();
        EXPECT_EQ(flood(LoopbackAddress(port)), NetworkManager::kMaxClonesPerPlayer) << port;
        // The live player's 256 are joined by the leftovers of those who went. Without trimming,
        // the total would grow with each round.
        EXPECT_LE(m_Server->GetLedger().CountAllClones(), NetworkManager::kMaxClonesPerPlayer + PeerLedger::kMaxDepartedClones) << port;
        leaving = port;
    }
    EXPECT_GE(log.Count("oldest objects that players who left had instantiated"), 1u);
    // Clones destroyed give their places back, as fast as the rate refills.
    DestroyClones(m_Object, prefab);
    // At 32 a second, 256 clones take 8 seconds of the clock to be allowed again. Destroying the
    // clones alone frees their places but not the rate.
    FakeRealtime() += double(NetworkManager::kMaxClonesPerPlayer) / PeerLedger::kClonesMadePerSecond;
    EXPECT_EQ(flood(LoopbackAddress(6003)), NetworkManager::kMaxClonesPerPlayer);
    // Places and rate are both used up, so nothing goes through until clones are destroyed and
    // time passes.
    EXPECT_EQ(flood(LoopbackAddress(6003)), 0u);
    FakeRealtime() += 1.0;
    DestroyClones(m_Object, prefab);
    // All places are free again, but one second refills just 32, so now the rate sets the limit.
    EXPECT_EQ(flood(LoopbackAddress(6003)), size_t(PeerLedger::kClonesMadePerSecond));
    EXPECT_EQ(log.Count("Dropped Network.Instantiate from 127.0.0.1:6003: past its budget of 32 Network.Instantiate calls a second"), 1u);
    // All players' clones together are bounded by every slot's share and
    // the departed players': on a server of one player slot, a second
    // player (past what the kit would let in) makes none.
    DestroyClones(m_Object, prefab);
    // Starting again with one slot brings the common limit down to 512, within reach of two
    // players who may make 256 each.
    ASSERT_TRUE(m_Server->StartServer(0, 1, ""));
    Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(7001));
    Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(7002));
    Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(7003));
    m_Server->FrameUpdate();
    Fake(m_Server).sent.clear();
    // The results of these two floods are ignored: with three players each clone is sent to two
    // others, so the packets no longer match the clones. The ledger is asked for the number
    // instead.
    flood(LoopbackAddress(7001));
    flood(LoopbackAddress(7002));
    EXPECT_EQ(m_Server->GetLedger().CountAllClones(), m_Server->GetMaxClonesInAll());
    // This player has made nothing yet and has its whole budget, so a result of 0 can come only
    // from the limit for all players together.
    EXPECT_EQ(flood(LoopbackAddress(7003)), 0u);
    EXPECT_EQ(log.Count("players' Network.Instantiate made 512 objects alive already"), 1u);
    DestroyClones(m_Object, prefab);
    DestroyObjectChecked(spark);
    DestroyObjectChecked(prefab);
}

TEST_F(NetworkRPCTest, EveryKindOfWorkAPlayerCausesIsHeldToItsLedgerAndGivenBackWhenItLeaves)
{
    NorvaGUID plain;
    plain.data[0] = 9;
    GameObject* spark = CreateGameObject("Spark", "Transform", nullptr);
    m_Server->GetAssetToPrefab()[plain] = PPtr<GameObject>(spark);
    BitStream none;
    // Each row sends more than its budget allows and gives the range in which the result must lie.
    // The 1100 buffered calls are spread over 110 seconds, which is 10 a second, the rate allowed
    // for script calls; so the number of buffered calls stops them and not the rate. In rows with
    // 0 seconds the clock stands still and nothing refills.
    const struct
    {
        const char* what;
        std::vector<uint8_t> call;
        int times;
        // How often the calls are spread over a second of the clock.
        int seconds;
        // What the player made the server keep or pass on, after the calls.
        std::function<size_t()> made;
        size_t least;
        size_t most;
        std::string line;
    } cases[] = {
        {"script calls run and passed on", HelloCall(m_View->GetViewID(), 1), 500, 1,
         [this] {
             size_t n = 0;
             for (const SentCall& call : Calls())
                 n += call.name == "Hello" ? 1 : 0;
             return n;
         },
         size_t(PeerLedger::kScriptCallBurst), size_t(PeerLedger::kScriptCallBurst + PeerLedger::kScriptCallsPerSecond),
         "past its budget of 10 script calls a second"},
        {"script calls passed on to one player", HelloCall(m_View->GetViewID(), 3, 2), 500, 0,
         [this] { return Calls().size(); }, size_t(PeerLedger::kScriptCallBurst), size_t(PeerLedger::kScriptCallBurst),
         "past its budget of 10 script calls a second"},
        {"calls buffered", HelloCall(m_View->GetViewID(), 4), 1100, 110, [this] { return m_Server->GetRPCBuffer().size(); },
         PeerLedger::kMaxBufferedCalls, PeerLedger::kMaxBufferedCalls, "calls buffered already"},
        {"clones", InstantiateCall(plain, 0, {}), 300, 0, [this] { return m_Server->GetLedger().CountAllClones(); },
         PeerLedger::kMaxClones, PeerLedger::kMaxClones, "objects it instantiated alive already"},
        {"view ID batches", EngineCall("__RPCRequestViewIDBatch", none), 100, 0,
         [this] { return size_t(m_Server->GetAllocator().CountBatchesOf(m_Server->GetPlayerIndex(LoopbackAddress(5001)))); },
         2 + PeerLedger::kMaxViewIDBatches, 2 + PeerLedger::kMaxViewIDBatches, "Refused a view ID batch"},
    };
    for (const auto& c : cases)
    {
        // Twice: what the player held goes with it, and a player who joins
        // from its address after it left has the whole budget again.
        for (int round = 0; round < 2; ++round)
        {
            Fake(m_Server).sent.clear();
            LogCapture log;
            // With 1100 calls over 110 seconds a step is 10 calls; with 0 seconds it is all of
            // them. A row needs at least as many calls as seconds, as a step of 0 would keep the
            // loop below from ending.
            const int perStep = c.seconds > 0 ? c.times / c.seconds : c.times;
            for (int sent = 0; sent < c.times; sent += perStep)
            {
                for (int i = 0; i < perStep; ++i)
                    Fake(m_Server).Inject(c.call, LoopbackAddress(5001), true);
                m_Server->FrameUpdate();
                // The clock moves after the frame, so the calls of one step share one moment.
                FakeRealtime() += c.seconds > 0 ? 1.0 : 0.0;
            }
            // Read before the player leaves, because its departure takes away what is being
            // counted.
            const size_t made = c.made();
            EXPECT_LE(made, c.most) << c.what;
            EXPECT_GE(made, c.least) << c.what;
            EXPECT_GE(log.Count(c.line), 1u) << c.what;
            EXPECT_LE(log.Count(c.line), 2u) << c.what;
            // The second round comes from the same address but as a new player, so a budget
            // remembered by address would show up as too low a result.
            Fake(m_Server).Inject({RakNet::ID_DISCONNECTION_NOTIFICATION}, LoopbackAddress(5001));
            Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(5001));
            m_Server->FrameUpdate();
            // Lets the throttle forget, so the second round can write its line again.
            FakeRealtime() += PeerLogThrottle::kForgetSeconds;
            // Clones can outlive the player who made them, so they are cleared by hand before the
            // next round.
            DestroyClones(m_Object, spark);
        }
        EXPECT_TRUE(m_Server->GetRPCBuffer().empty()) << c.what;
    }
    DestroyObjectChecked(spark);
}

TEST_F(NetworkRPCTest, RelayedCallsLeaveAShareOfAPlayersQueueForTheServersOwnSends)
{
    // Player 2's queue is filled to the relays' share: the call is run but
    // not passed on to it, while the server's own state still goes.
    m_View->Reset();
    // Makes the fake peer report a backlog for player 2 that is exactly the relays' share, so the
    // next relayed call finds no room.
    Fake(m_Server).queued.push_back({LoopbackAddress(5002), NetworkManager::kRelayQueueShare});
    LogCapture log;
    Fake(m_Server).Inject(HelloCall(m_View->GetViewID(), 1), LoopbackAddress(5001), true);
    m_Server->FrameUpdate();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(log.Count("Couldn't send RPC function 'Hello'"), 1u);
    Fake(m_Server).sent.clear();
    // Moves the clock on so that the server's own state is due in the next frame.
    FakeRealtime() += 1.0;
    m_Server->FrameUpdate();
    bool stateSent = false;
    // The kind of message is read from the tenth byte; the size is tested first, so that index 9
    // exists in each packet looked at.
    for (const FakePeer::Sent& sent : Fake(m_Server).sent)
        stateSent = stateSent || (sent.target.port == 5002 && sent.data.size() > 10 && (sent.data[9] == kInitialStateMessage || sent.data[9] == kStateUpdateMessage));
    EXPECT_TRUE(stateSent);
    // With room again, the call goes on.
    Fake(m_Server).queued.clear();
    Fake(m_Server).sent.clear();
    Fake(m_Server).Inject(HelloCall(m_View->GetViewID(), 1), LoopbackAddress(5001), true);
    m_Server->FrameUpdate();
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(NetworkRPCTest, EveryPlayerSlotKeepsItsShareOfTheBuffer)
{
    // Twenty players of a 32-player server each fill their share: none
    // takes another's, the last one's calls are kept as the first's.
    ASSERT_TRUE(m_Server->StartServer(0, 32, ""));
    for (uint16_t port = 5001; port <= 5020; ++port)
        Fake(m_Server).Inject(PlayerJoinRequest(), LoopbackAddress(port));
    m_Server->FrameUpdate();
    BitStream payload;
    const std::vector<uint8_t> filler(60 * 1024, 0x5A);
    payload.WriteBytes(filler.data(), uint32_t(filler.size()));
    LogCapture log;
    // The calls go straight into the buffer and not through packets, so no rate of script calls
    // plays a part. Four times 60 KB is 240 KB for each player, and 20 players with 4 calls each
    // make the 80 entries expected.
    for (int32_t player = 1; player <= 20; ++player)
        for (int i = 0; i < 4; ++i)
            m_Server->AddRPCToBuffer("Hello", player, m_View->GetViewID(), 0, payload);
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), 80u);
    EXPECT_FALSE(log.Contains("Dropped buffering"));
    // A fifth call would bring player 20 to 300 KB and is refused. This shows that the four before
    // it had nearly filled its share, so the 80 entries were a real test of the limit.
    m_Server->AddRPCToBuffer("Hello", 20, m_View->GetViewID(), 0, payload);
    EXPECT_EQ(log.Count("Dropped buffering of RPC 'Hello' from player 20"), 1u);
}
