// NetworkManager: dispatch of every kind of message with its log line, the
// sender checks, the frame step's timing, and sessions of real peers on
// 127.0.0.1 (player IDs, slots, batches, refused connections).
#include <cstring>

#include "Runtime/core/utility/Format.h"
#include "Runtime/network/NetworkView.h"
#include "Tests/Runtime/network/NetworkTestSupport.h"
#include "Tests/common/LogCapture.h"

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
// Copies the written bytes, so the result may outlive the stream it came from.
std::vector<uint8_t> StreamBytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A server manager over the fake peer.
NetworkManager* StartFakeServer(NetworkManager* manager)
{
    // A failed start is reported but the manager is still returned, which lets the call wrap
    // MakeManager in one expression.
    EXPECT_TRUE(manager->StartServer(0, 8, ""));
    return manager;
}

// The same bytes a real client sends once its connection is accepted: the id, then protocol
// version 1. The forged-message test compares a client's own request with them.
std::vector<uint8_t> ClientRequest()
{
    BitStream request;
    request.Write(uint8_t(kClientInitializationRequestMessage));
    request.Write(int32_t(1));
    return StreamBytes(request);
}

// The id takes one byte, the address four and the port two, so the inner message starts at byte 7.
// Byte positions checked in the proxy test follow from this.
std::vector<uint8_t> Envelope(uint8_t id, const SystemAddress& address, const std::vector<uint8_t>& inner)
{
    BitStream stream;
    stream.Write(id);
    stream.Write(RakNet::EnvelopeIPv4(address));
    stream.Write(address.port);
    stream.WriteBytes(inner.data(), uint32_t(inner.size()));
    return StreamBytes(stream);
}
} // namespace

using NetworkManagerTest = NetworkTest;

TEST_F(NetworkManagerTest, UnhandledIdsAreLoggedWithTheirSender)
{
    NetworkManager* manager = StartFakeServer(MakeManager(true));
    FakePeer& peer = Fake(manager);
    const SystemAddress sender = LoopbackAddress(5000);
    // A message that starts with 27 carries eight time bytes, and its real id sits at byte 9. The
    // nine-byte case ends before that and is reported as 27, while the ten-byte one is reported as
    // 70.
    const struct
    {
        std::vector<uint8_t> packet;
        int id;
    } cases[] = {
        {{27, 0, 0, 0, 0, 0, 0, 0, 0}, 27},  // a timestamp prefix too short to name an id
        {{132, 0}, 132}, {{133}, 133}, {{134, 1, 2}, 134}, {{70}, 70}, {{72}, 72}, {{27, 0, 0, 0, 0, 0, 0, 0, 1, 70}, 70},
    };
    for (const auto& c : cases)
    {
        // A new capture per case keeps each count to one packet.
        LogCapture log;
        peer.Inject(c.packet, sender);
        manager->FrameUpdate();
        EXPECT_EQ(log.Count("Unhandled message " + std::to_string(c.id) + " from 127.0.0.1:5000"), 1u) << c.id;
        EXPECT_EQ(log.Messages().size(), 1u) << c.id;
    }
    // Sending something, even over a connection, does not make a system a player. That takes an
    // initialisation request.
    EXPECT_TRUE(manager->GetPlayers().empty());
}

TEST_F(NetworkManagerTest, AServerAcceptsClientsWithPlayerIDsSlotsAndBatches)
{
    NetworkManager* manager = StartFakeServer(MakeManager(true));
    // A batch holds 50 IDs. Two batches would give 100, one short of 101, so each client gets
    // three.
    manager->SetMinimumAllocatableViewIDs(101);
    FakePeer& peer = Fake(manager);
    LogCapture log;
    // Both requests wait in the queue and are handled in one frame, in order, so port 5001 becomes
    // player 1.
    peer.Inject(ClientRequest(), LoopbackAddress(5001));
    peer.Inject(ClientRequest(), LoopbackAddress(5002));
    manager->FrameUpdate();
    ASSERT_EQ(manager->GetPlayers().size(), 2u);
    EXPECT_EQ(manager->GetPlayers()[0].playerID, 1);
    EXPECT_EQ(manager->GetPlayers()[1].playerID, 2);
    EXPECT_EQ(manager->GetPlayers()[1].slotIndex, 1);
    EXPECT_TRUE(log.Contains("Sent initalization to player 2"));
    EXPECT_TRUE(WasSent("OnPlayerConnected", 1));
    // 129 to the first client: 1, server 0, player 1, batch size 50, 3
    // batches (minimum 101) numbered 0, 1, 2.
    ASSERT_EQ(peer.sent.size(), 2u);
    BitStream reply(peer.sent[0].data.data(), uint32_t(peer.sent[0].data.size()), false);
    uint8_t id = 0;
    int32_t one = 0, server = -1, player = 0;
    uint32_t size = 0, count = 0;
    // The reads run from left to right and stop at the first that fails, so their order must match
    // the order of the fields in the message.
    ASSERT_TRUE(reply.Read(id) && reply.Read(one) && reply.Read(server) && reply.Read(player) && reply.Read(size) && reply.Read(count));
    EXPECT_EQ(id, kClientInitializationMessage);
    EXPECT_EQ(server, 0);
    EXPECT_EQ(player, 1);
    EXPECT_EQ(size, 50u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(peer.sent[0].target, LoopbackAddress(5001));
    // The owner follows from the batch number, the ID divided by 50. ID 149 lies in batch 2, the
    // last of player 1, and ID 150 opens batch 3, the first of player 2.
    EXPECT_EQ(manager->GetViewIDOwner(NetworkViewID::Allocated(149)), 1);
    EXPECT_EQ(manager->GetViewIDOwner(NetworkViewID::Allocated(150)), 2);

    // A disconnect frees the slot; after Disconnect numbering restarts.
    peer.Inject({RakNet::ID_DISCONNECTION_NOTIFICATION}, LoopbackAddress(5001));
    manager->FrameUpdate();
    EXPECT_TRUE(WasSent("OnPlayerDisconnected", 1));
    ASSERT_EQ(manager->GetPlayers().size(), 1u);
    // Player 2 is still in the list at this point. The next session must forget that player as
    // well, or the newcomer would not get number 1 and slot 0.
    manager->Disconnect(0, true);
    EXPECT_TRUE(WasSent("OnDisconnectedFromServer", 19));
    StartFakeServer(manager);
    peer.Inject(ClientRequest(), LoopbackAddress(5003));
    manager->FrameUpdate();
    ASSERT_EQ(manager->GetPlayers().size(), 1u);
    EXPECT_EQ(manager->GetPlayers()[0].playerID, 1);
    EXPECT_EQ(manager->GetPlayers()[0].slotIndex, 0);
}

TEST_F(NetworkManagerTest, ForgedMessagesAreDroppedWithOneLogLine)
{
    const SystemAddress server = LoopbackAddress(6000);
    const SystemAddress stranger = LoopbackAddress(6666);
    // A client that connected to the server at 6000.
    NetworkManager* client = MakeManager(true);
    FakePeer& clientPeer = Fake(client);
    ASSERT_EQ(client->ConnectToServer("127.0.0.1", 6000, ""), 0);
    // Injected without the third argument, so it counts as an event of the kit itself. The same id
    // sent as peer data is refused.
    clientPeer.Inject({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
    client->FrameUpdate();
    ASSERT_EQ(clientPeer.sent.size(), 1u);
    // The client asks for its initialisation by itself as soon as the connection is accepted.
    EXPECT_EQ(clientPeer.sent[0].data, ClientRequest());

    BitStream init;
    init.Write(uint8_t(kClientInitializationMessage));
    // Protocol version 1, server 0, player 4, batch size 50, then two batches, numbered 0 and 1.
    for (int32_t v : {1, 0, 4, 50, 2, 0, 1})
        init.Write(v);
    // Each case pairs a message with a sender or a role that does not fit it. The initialisation
    // is the genuine one used further down, so here its sender alone is what gets it refused.
    const struct
    {
        std::vector<uint8_t> packet;
        SystemAddress sender;
        std::string line;
    } clientCases[] = {
        {StreamBytes(init), stranger, "Dropped client initialisation from 127.0.0.1:6666: it is not the server we connected to"},
        {ClientRequest(), server, "Dropped client initialisation request from 127.0.0.1:6000: this system is not a server"},
        {Envelope(135, stranger, {27}), stranger, "Dropped relayed message from 127.0.0.1:6666: it is not the proxy server"},
        {{136, 0, 0, 0, 1, 0, 0}, stranger, "Dropped proxy answer from 127.0.0.1:6666: it is not the proxy server"},
        {{RakNet::ID_PONG}, stranger, "Ignored pong from 127.0.0.1:6666: no connection attempt named that system"},
    };
    for (const auto& c : clientCases)
    {
        LogCapture log;
        clientPeer.Inject(c.packet, c.sender);
        client->FrameUpdate();
        EXPECT_EQ(log.Count(c.line), 1u) << c.line;
        // The expected line must also be the sole line, so a refusal cannot go on to a second
        // handler that logs as well.
        EXPECT_EQ(log.Messages().size(), 1u) << c.line;
        // An accepted connection is not enough to be a client. The peer type stays at disconnected
        // until the initialisation is taken.
        EXPECT_EQ(client->GetPeerType(), NetworkManager::kDisconnected);
    }
    // The real server's initialisation is taken once.
    clientPeer.Inject(StreamBytes(init), server);
    client->FrameUpdate();
    EXPECT_EQ(client->GetPlayerID(), 4);
    EXPECT_EQ(client->GetPeerType(), NetworkManager::kClient);
    EXPECT_TRUE(WasSent("OnConnectedToServer", 0) || !SentScriptMessages().empty());
    {
        LogCapture log;
        BitStream again;
        again.Write(uint8_t(kClientInitializationMessage));
        // A second initialisation would rename the player to 9 and replace the batches. Both must
        // stay as the first one set them.
        for (int32_t v : {1, 0, 9, 50, 0})
            again.Write(v);
        clientPeer.Inject(StreamBytes(again), server);
        client->FrameUpdate();
        EXPECT_EQ(log.Count("Dropped client initialisation from 127.0.0.1:6000: this connection is already initialised"), 1u);
        EXPECT_EQ(client->GetPlayerID(), 4);
    }
    // On a client an allocated ID outside its batches is the server's.
    EXPECT_EQ(client->GetViewIDOwner(NetworkViewID::Allocated(49)), 4);
    // ID 100 is in batch 2, which this client did not receive, so it counts as the server's. ID 49
    // above is in batch 0, its own.
    EXPECT_EQ(client->GetViewIDOwner(NetworkViewID::Allocated(100)), 0);

    // A server: the second request from one address is refused.
    NetworkManager* host = StartFakeServer(MakeManager(true));
    FakePeer& hostPeer = Fake(host);
    hostPeer.Inject(ClientRequest(), LoopbackAddress(7001));
    // The first request is handled before the capture opens, so what is logged below belongs to
    // the second.
    host->FrameUpdate();
    LogCapture log;
    hostPeer.Inject(ClientRequest(), LoopbackAddress(7001));
    host->FrameUpdate();
    EXPECT_EQ(log.Count("Dropped client initialisation request from 127.0.0.1:7001: that address is already a player"), 1u);
    EXPECT_EQ(host->GetPlayers().size(), 1u);
}

// The count comes from the network. It has to be checked against the bytes that are left before
// anything is reserved or read for it.
TEST_F(NetworkManagerTest, AClientInitialisationCountMustFitItsBytes)
{
    NetworkManager* client = MakeManager(true);
    FakePeer& peer = Fake(client);
    client->ConnectToServer("127.0.0.1", 6000, "");
    peer.Inject({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, LoopbackAddress(6000));
    client->FrameUpdate();
    BitStream init;
    init.Write(uint8_t(kClientInitializationMessage));
    for (int32_t v : {1, 0, 1, 50})
        init.Write(v);
    // Claims 2147483647 batches, followed by four bytes, enough for one batch number.
    init.Write(uint32_t(0x7FFFFFFF));
    init.Write(uint32_t(3));
    LogCapture log;
    peer.Inject(StreamBytes(init), LoopbackAddress(6000));
    client->FrameUpdate();
    EXPECT_EQ(log.Count("Dropped client initialisation from 127.0.0.1:6000: it names 2147483647 batches but holds 1"), 1u);
    // The message is dropped whole: the fields before the count were valid, yet none of them takes
    // effect.
    EXPECT_EQ(client->GetPeerType(), NetworkManager::kDisconnected);
}

// Messages 135 and 136 count when they come from the proxy's own address. A stranger sending the
// same ids is refused in the forged-message test.
TEST_F(NetworkManagerTest, TheProxyAloneSpeaksInEnvelopes)
{
    NetworkManager* manager = StartFakeServer(MakeManager(true));
    FakePeer& peer = Fake(manager);
    const SystemAddress proxy = LoopbackAddress(10746);
    manager->SetProxy(proxy, true, "");
    const SystemAddress relayed = LoopbackAddress(8123);
    {
        // An inner 27 puts the real id at byte 16.
        LogCapture log;
        // The seven envelope bytes, the 27 and eight time bytes come before the id, which is how
        // it lands at byte 16. The log names the relayed sender and not the proxy.
        peer.Inject(Envelope(135, relayed, {27, 0, 0, 0, 0, 0, 0, 0, 5, 70}), proxy);
        manager->FrameUpdate();
        EXPECT_EQ(log.Count("Unhandled relayed message 70 from 127.0.0.1:8123"), 1u);
    }
    {
        // A relayed client: proxy version, then protocol version.
        LogCapture log;
        BitStream inner;
        inner.Write(uint8_t(kClientInitializationRequestMessage));
        // A relayed request has one number more than a direct one. Reading it like a direct
        // request would take the proxy version for the protocol version.
        inner.Write(int32_t(3));
        inner.Write(int32_t(1));
        peer.Inject(Envelope(135, relayed, StreamBytes(inner)), proxy);
        manager->FrameUpdate();
        ASSERT_EQ(manager->GetPlayers().size(), 1u);
        EXPECT_TRUE(manager->GetPlayers()[0].relayed);
        // The player is listed under the address behind the proxy, so clients that share one proxy
        // can be told apart.
        EXPECT_EQ(manager->GetPlayers()[0].address, relayed);
        EXPECT_TRUE(log.Contains("Proxy version 3"));
        ASSERT_FALSE(peer.sent.empty());
        // The answer goes to the proxy, wrapped for one receiver. Byte 0 is the relay id and,
        // after six address and port bytes, byte 7 is the inner message's id.
        EXPECT_EQ(peer.sent.back().target, proxy);
        EXPECT_EQ(peer.sent.back().data[0], kRelayToOneMessage);
        EXPECT_EQ(peer.sent.back().data[7], kClientInitializationMessage);
    }
    // The proxy's answer without a relay port.
    peer.Inject({136, 0, 0, 0, 1, 0, 0}, proxy);
    manager->FrameUpdate();
    EXPECT_TRUE(WasSent("OnServerInitialized", -1));
    // The last two bytes are the relay port, high byte first: 0x1F40 is 8000. A port of 0, as in
    // the answer before, reports -1, and any real port reports -2 and can then be read with
    // GetPort(-2).
    peer.Inject({136, 0, 0, 0, 1, 0x1F, 0x40}, proxy);
    manager->FrameUpdate();
    EXPECT_TRUE(WasSent("OnServerInitialized", -2));
    EXPECT_EQ(manager->GetPort(-2), 8000);
}

// Time is counted in whole seconds. From 2000.4 to 2005.9 the whole part grows by 5 and the
// attempt goes on; at 2006.0 it grows by 6 and the attempt ends, although just 5.6 s have passed.
TEST_F(NetworkManagerTest, TheInternalConnectAttemptTimesOutOnTheSixthSecond)
{
    NetworkManager* manager = MakeManager(true);
    FakePeer& peer = Fake(manager);
    // No server start or connect call precedes the attempt, so the test has to start the peer
    // itself.
    peer.Startup(1, 0, nullptr);
    FakeWallSeconds() = 2000.4;
    manager->StartInternalConnectAttempt({LoopbackAddress(9000)}, "pw");
    FakeWallSeconds() = 2005.9;
    manager->FrameUpdate();
    EXPECT_FALSE(WasSent("OnFailedToConnect", -5));
    LogCapture log;
    FakeWallSeconds() = 2006.0;
    manager->FrameUpdate();
    EXPECT_TRUE(WasSent("OnFailedToConnect", -5));
    EXPECT_TRUE(log.Contains("Unable to connect internally to NAT target(s), no response."));

    // A pong from the named address connects to it with the password.
    manager->StartInternalConnectAttempt({LoopbackAddress(9000)}, "pw");
    // The pong shows which of the named targets can be reached, and the connection goes to that
    // one. A pong from a system that no attempt named is ignored.
    peer.Inject({RakNet::ID_PONG}, LoopbackAddress(9000));
    manager->FrameUpdate();
    // One connection in total, so the attempt that timed out did not connect anywhere.
    ASSERT_EQ(peer.connects.size(), 1u);
    EXPECT_EQ(peer.connects[0], LoopbackAddress(9000));
    EXPECT_EQ(peer.lastPasswordLength, 2);
}

TEST_F(NetworkManagerTest, TheSendPassRunsOnlyWithPlayersAndAtTheSendRate)
{
    NetworkManager* manager = StartFakeServer(MakeManager(true));
    FakePeer& peer = Fake(manager);
    // Ten frames cover a whole second, long enough for many passes, so a count of 0 is due to the
    // missing players.
    for (int i = 0; i < 10; ++i)
    {
        FakeRealtime() += 0.1;
        manager->FrameUpdate();
    }
    EXPECT_EQ(manager->GetSendPassCount(), 0);
    // The request is handled in the first frame of the loop below, so nearly the whole second has
    // a player.
    peer.Inject(ClientRequest(), LoopbackAddress(5001));
    // One second in 100 frames: at most 15 passes.
    for (int i = 0; i < 100; ++i)
    {
        FakeRealtime() += 0.01;
        manager->FrameUpdate();
    }
    // A pass can run just on a frame. At 15 passes a second the interval is about 0.067 s, which
    // ends between two frames of 0.01 s. Waiting for the seventh frame each time gives 14 passes
    // in 100 frames, so the range leaves one on either side.
    EXPECT_GE(manager->GetSendPassCount(), 13);
    EXPECT_LE(manager->GetSendPassCount(), 15);
}

TEST_F(NetworkManagerTest, ViewIDBatchRequestsComeFromPlayersAndAreCapped)
{
    NetworkManager* manager = StartFakeServer(MakeManager(true));
    FakePeer& peer = Fake(manager);
    peer.Inject(ClientRequest(), LoopbackAddress(5001));
    manager->FrameUpdate();
    BitStream request;
    RakNet::WriteRPCPacket(request, "__RPCRequestViewIDBatch", nullptr, nullptr);
    {
        LogCapture log;
        // A system that never sent an initialisation request gets no batch and one refusal line.
        peer.Inject(StreamBytes(request), LoopbackAddress(5999));
        manager->FrameUpdate();
        EXPECT_TRUE(log.Contains("Failed to send RPC batch to because he is not in the player list!"));
    }
    // Drops the reply to the player's initialisation, so the messages counted below are the
    // batches given.
    peer.sent.clear();
    LogCapture log;
    // Three requests more than the limit allows, each of which must be refused with a line of its
    // own.
    for (uint32_t i = 0; i < NetworkManager::kMaxRequestedBatchesPerPlayer + 3; ++i)
        peer.Inject(StreamBytes(request), LoopbackAddress(5001));
    manager->FrameUpdate();
    EXPECT_EQ(peer.sent.size(), size_t(NetworkManager::kMaxRequestedBatchesPerPlayer));
    EXPECT_EQ(log.Count("Refused a view ID batch to player 1"), 3u);
    // The two batches from the initialisation come on top of the limit, which covers requested
    // ones alone.
    EXPECT_EQ(manager->GetAllocator().CountBatchesOf(1), 2 + NetworkManager::kMaxRequestedBatchesPerPlayer);
}

TEST_F(NetworkManagerTest, TheCommandLineNamesTheProxyAndTheFacilitatorBeforeAnythingConnects)
{
    struct Case
    {
        const char* proxy;
        const char* facilitator;
        const char* connectsTo;   // the proxy when one was named, else the server
        const char* facilitatorAddress;
        std::vector<const char*> errors;
    };
    const Case cases[] = {
        {"127.0.0.2:7000", "127.0.0.3:7001", "127.0.0.2:7000", "127.0.0.3:7001", {}},
        {"proxy.example:7000", "127.0.0.3:0", "127.0.0.1:6000", "0.0.0.0:50005",
         {"-networkProxy needs IPV4:PORT, not 'proxy.example:7000'", "-natFacilitator needs IPV4:PORT, not '127.0.0.3:0'"}},
        {"127.0.0.2:7000\x1b[2J", "0.0.0.0:7001", "127.0.0.1:6000", "0.0.0.0:50005",
         {"-networkProxy needs IPV4:PORT, not '127.0.0.2:7000[2J'", "-natFacilitator needs IPV4:PORT, not '0.0.0.0:7001'"}},
    };
    CommandLineRestore restore;
    for (const Case& c : cases)
    {
        const char* args[] = {"test", "-networkProxy", c.proxy, "-natFacilitator", c.facilitator, "-networkConnect", "127.0.0.1:6000"};
        ParseCommandLine(7, args);
        NetworkManager* manager = MakeManager(true);
        LogCapture log;
        // The switches are read in the first frame, before -networkConnect is carried out. In the
        // other order the connection would bypass the proxy.
        manager->FrameUpdate();
        // In this table a case is either wholly valid or wrong in both switches, so an empty error
        // list also means that the proxy is used. A case with just one wrong switch would need a
        // field of its own.
        const bool proxied = c.errors.empty();
        EXPECT_EQ(manager->GetUseProxy(), proxied) << c.proxy;
        ASSERT_EQ(Fake(manager).connects.size(), 1u) << c.proxy;
        EXPECT_EQ(Fake(manager).connects[0].ToString(), c.connectsTo) << c.proxy;
        EXPECT_EQ(manager->GetFacilitatorAddress().ToString(), c.facilitatorAddress) << c.proxy;
        EXPECT_EQ(log.Count("Sent connect request to proxy at 127.0.0.2:7000"), proxied ? 1u : 0u) << c.proxy;
        for (const char* error : c.errors)
            EXPECT_EQ(log.Count(error), 1u) << error;
    }
}

TEST_F(NetworkManagerTest, AnUnsetProxyAddressComesFromTheDefaultProxyHost)
{
    NetworkManager* manager = MakeManager(true);
    SystemAddress unset;
    // An address of 0 stands for "not set". The port is kept and used later together with the
    // default host.
    unset.binaryAddress = 0;
    unset.port = 10746;
    manager->SetProxy(unset, true, "");
    {
        LogCapture log;
        // The failure shows before any connection attempt, as the single connect counted below
        // confirms.
        EXPECT_EQ(manager->ConnectToServer("127.0.0.1", 6000, ""), -2) << "no default host is set";
        EXPECT_EQ(log.Count("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server."), 1u);
    }
    manager->SetDefaultProxyHost("127.0.0.4");
    EXPECT_EQ(manager->ConnectToServer("127.0.0.1", 6000, ""), 0);
    ASSERT_EQ(Fake(manager).connects.size(), 1u);
    EXPECT_EQ(Fake(manager).connects[0].ToString(), "127.0.0.4:10746");
    // The resolved address replaces the unset one.
    EXPECT_EQ(manager->GetProxyAddress().ToString(), "127.0.0.4:10746");
}

namespace
{
// What a peer's bytes must not change at a manager.
struct ManagerState
{
    int32_t peerType;
    int32_t playerID;
    std::string serverAddress;
    std::vector<std::string> players;
    size_t buffered;
    size_t connects;
    // Each field has to be listed here. A field added to the struct but not to this comparison
    // could change without a test noticing.
    bool operator==(const ManagerState& o) const
    {
        return peerType == o.peerType && playerID == o.playerID && serverAddress == o.serverAddress && players == o.players &&
               buffered == o.buffered && connects == o.connects;
    }
};

// Takes copies of the values, so a snapshot does not change along with the manager.
ManagerState StateOf(NetworkManager* manager, FakePeer& peer)
{
    // The braces fill the fields in the order they are declared. The player list starts empty and
    // is filled below.
    ManagerState state{manager->GetPeerType(), manager->GetPlayerID(), manager->GetServerAddress().ToString(), {},
                       manager->GetRPCBuffer().size(), peer.connects.size()};
    for (const NetworkPlayerRecord& record : manager->GetPlayers())
        state.players.push_back(std::to_string(record.playerID) + "@" + record.address.ToString());
    return state;
}
} // namespace

TEST_F(NetworkManagerTest, KitEventsSentAsPeerDataAreDroppedWithALine)
{
    // The bytes of the kit's own events, sent by a connected system: none
    // may fail a connection, punch a NAT, connect, or disconnect anybody.
    const std::vector<std::vector<uint8_t>> forged = {
        {23}, {69, 1, 2, 3, 4, 5, 6, 7, 8}, {18}, {74, 1}, {14}, {19}, {20}, {15}, {16}, {17}, {21}, {22}, {26}, {71}, {73, 1},
        {27, 0, 0, 0, 0, 0, 0, 0, 1, 14},
    };
    const SystemAddress player = LoopbackAddress(5001);
    const SystemAddress server = LoopbackAddress(6000);
    // Both roles are tried because the same id can lead to different handling on a server and on a
    // client.
    for (bool asServer : {true, false})
    {
        NetworkManager* manager = MakeManager(true, 0);
        FakePeer& peer = Fake(manager);
        if (asServer)
        {
            StartFakeServer(manager);
            // A client's request really is data from a remote system, so it is marked as such and
            // still accepted. The client's branch instead injects an event of the kit.
            peer.Inject(ClientRequest(), player, true);
        }
        else
        {
            ASSERT_EQ(manager->ConnectToServer("127.0.0.1", 6000, "secret"), 0);
            peer.Inject({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
        }
        // The join or the accepted connection must be handled before the snapshot, or it would
        // look like a change made by the forged messages.
        manager->FrameUpdate();
        const ManagerState before = StateOf(manager, peer);
        const size_t sentBefore = peer.sent.size();
        SentScriptMessages().clear();
        LogCapture log;
        const SystemAddress from = asServer ? player : server;
        // Three rounds of 16 messages make 48 packets, all waiting for the single frame below.
        for (int round = 0; round < 3; ++round)
            for (const std::vector<uint8_t>& bytes : forged)
                peer.Inject(bytes, from, true);
        manager->FrameUpdate();
        EXPECT_EQ(StateOf(manager, peer), before) << asServer;
        // A refusal is silent on the network: the sender gets no answer.
        EXPECT_EQ(peer.sent.size(), sentBefore) << asServer;
        EXPECT_TRUE(SentScriptMessages().empty()) << asServer;
        // One refusal, whichever id: the first is written, the rest counted.
        EXPECT_EQ(log.Count(Format("Dropped message 23 from %s: only the network kit makes it", from.ToString().c_str())), 1u);
        // Searching without the number covers the other ids too, so a second line for any of them
        // would be found.
        EXPECT_EQ(log.Count("only the network kit makes it"), 1u);
        EXPECT_LE(log.Messages().size(), 2u) << "the first line, then at most one summary";
    }
}

TEST_F(NetworkManagerTest, FuzzedBytesOfEveryIdChangeNothingUnsafely)
{
    // Short and garbled payloads of every id from a connected system reach
    // the manager as server and as client: none is a whole valid message,
    // so players, addresses, buffered calls and connections stay as they
    // were and no script hears of it.
    for (bool server : {true, false})
    {
        NetworkManager* manager = MakeManager(true, 0);
        FakePeer& peer = Fake(manager);
        if (server)
        {
            StartFakeServer(manager);
            peer.Inject(ClientRequest(), LoopbackAddress(6000), true);
        }
        else
        {
            manager->ConnectToServer("127.0.0.1", 6000, "");
            peer.Inject({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, LoopbackAddress(6000));
        }
        manager->FrameUpdate();
        const ManagerState before = StateOf(manager, peer);
        SentScriptMessages().clear();
        LogCapture log;
        // The lengths are 1, 7, 13 and 19, from a bare id to more than an envelope or a time
        // prefix needs, so handlers meet their fields missing, cut short and present.
        for (int id = 0; id < 256; ++id)
            for (size_t length = 1; length < 20; length += 6)
            {
                // A join from a new address, the server's initialisation
                // of its client: these are whole messages when long enough.
                if (id == (server ? kClientInitializationRequestMessage : kClientInitializationMessage))
                    continue;
                // The filler depends on id and length and is cut to one byte: id 200 at length 7
                // gives 1407, which leaves 127. A failing case therefore comes back the same in
                // every run. The first byte is then set to the id itself.
                std::vector<uint8_t> packet(length, uint8_t(id * 7 + length));
                packet[0] = uint8_t(id);
                // Each packet comes once from an address the manager has no dealings with and once
                // from its player or server, since the sender checks would stop many ids from the
                // first before their bytes are read.
                peer.Inject(packet, LoopbackAddress(10746), true);
                peer.Inject(packet, LoopbackAddress(6000), true);
            }
        manager->FrameUpdate();
        // An empty queue shows that the frame took every packet and did not stop at a bad one.
        EXPECT_TRUE(peer.queue.empty());
        EXPECT_EQ(StateOf(manager, peer), before) << server;
        EXPECT_TRUE(SentScriptMessages().empty()) << server;
    }
}

TEST_F(NetworkManagerTest, AFloodOfJunkFromOnePeerWritesAFewLines)
{
    NetworkManager* manager = StartFakeServer(MakeManager(true, 0));
    FakePeer& peer = Fake(manager);
    LogCapture log;
    for (int i = 0; i < 10000; ++i)
    {
        peer.Inject({200}, LoopbackAddress(5000), true);
        // A frame runs once per hundred packets, so most frames meet a full hundred, and the clock
        // moves on after each.
        if (i % 100 == 0)
        {
            manager->FrameUpdate();
            FakeRealtime() += 0.12; // 12 s in all: a summary comes after 10 s
        }
    }
    // Handles the 99 packets queued since the last frame in the loop, with the clock now at 12 s.
    manager->FrameUpdate();
    EXPECT_EQ(log.Count("Unhandled message 200 from 127.0.0.1:5000"), 1u);
    // At most the first line and two summaries for 10000 packets. The lower limit below makes sure
    // that at least one summary was written.
    EXPECT_LE(log.Messages().size(), 3u);
    EXPECT_GE(log.Messages().size(), 2u) << "the left-out lines are counted";
}

// Real peers are used here, so results arrive after some time and each step waits for its
// condition while all the managers involved run their frames.
TEST_F(NetworkManagerTest, PeersOnLoopbackGetPlayerIDsAndAreRefusedWithReasons)
{
    NetworkManager* server = MakeManager(false, 1);
    ASSERT_TRUE(server->StartServer(0, 2, "sesame"));
    // The server was started with port 0, which leaves the choice to the system, so the port has
    // to be asked for.
    const uint16_t port = server->GetLocalPort();
    NetworkManager* first = MakeManager(false, 1);
    NetworkManager* second = MakeManager(false, 1);
    ASSERT_EQ(first->ConnectToServer("127.0.0.1", port, "sesame"), 0);
    // The first client is fully initialised before the second connects. Otherwise the order of the
    // player numbers would depend on timing.
    ASSERT_TRUE(PumpUntil({server, first}, [&] { return first->GetPeerType() == NetworkManager::kClient; }));
    ASSERT_EQ(second->ConnectToServer("127.0.0.1", port, "sesame"), 0);
    ASSERT_TRUE(PumpUntil({server, second}, [&] { return second->GetPeerType() == NetworkManager::kClient; }));
    EXPECT_EQ(first->GetPlayerID(), 1);
    EXPECT_EQ(second->GetPlayerID(), 2);
    EXPECT_EQ(server->GetPlayers().size(), 2u);
    EXPECT_EQ(first->GetViewIDOwner(NetworkViewID::Allocated(0)), 1);
    // Batches 0 and 1 cover the IDs 0 to 99, which is why ID 0 belongs to player 1.
    EXPECT_EQ(first->GetAllocator().GetReceivedBatches(), (std::vector<uint32_t>{0, 1}));

    // The server is full now, and a wrong password is told as such.
    NetworkManager* third = MakeManager(false, 1);
    NetworkManager* wrong = MakeManager(false, 1);
    {
        LogCapture log;
        ASSERT_EQ(third->ConnectToServer("127.0.0.1", port, "sesame"), 0);
        ASSERT_EQ(wrong->ConnectToServer("127.0.0.1", port, "open"), 0);
        // Both refusals are awaited together: 18 for the full server, 23 for the wrong password.
        // The second client gets the password reason although the server is full as well.
        ASSERT_TRUE(PumpUntil({server, third, wrong}, [&] { return WasSent("OnFailedToConnect", 18) && WasSent("OnFailedToConnect", 23); }));
        EXPECT_TRUE(log.Contains("The system we attempted to connect to is not accepting new connections."));
        EXPECT_TRUE(log.Contains("The remote system is using a password and has refused our connection because we did not set the correct password."));
    }

    // The server shuts down: its clients hear it.
    {
        LogCapture log;
        server->Disconnect(200, true);
        // No more server frames run here, so the clients must learn of the shutdown from what
        // Disconnect itself sent.
        ASSERT_TRUE(PumpUntil({first, second}, [&] {
            return first->GetPeerType() == NetworkManager::kDisconnected && second->GetPeerType() == NetworkManager::kDisconnected;
        }));
        // One line from each of the two clients.
        EXPECT_EQ(log.Count("The server has disconnected from the client. Most likely the server has shut down."), 2u);
        EXPECT_TRUE(WasSent("OnDisconnectedFromServer", 19));
    }
    // A new session numbers its players from 1 and slot 0 again.
    ASSERT_TRUE(server->StartServer(0, 2, ""));
    // The port is asked for again, since the new start with port 0 may have been given another
    // one.
    ASSERT_EQ(first->ConnectToServer("127.0.0.1", server->GetLocalPort(), ""), 0);
    ASSERT_TRUE(PumpUntil({server, first}, [&] { return first->GetPeerType() == NetworkManager::kClient; }));
    EXPECT_EQ(first->GetPlayerID(), 1);
    ASSERT_EQ(server->GetPlayers().size(), 1u);
    EXPECT_EQ(server->GetPlayers()[0].slotIndex, 0);
}

TEST_F(NetworkManagerTest, ALeavingPlayersBatchesAreGivenAgainUnlessAViewHoldsThem)
{
    NetworkManager* manager = StartFakeServer(MakeManager(true, 0));
    // The slot is emptied again at the end of the test, after the view has been destroyed.
    SetGameManager(kNetworkManagerIndex, manager);
    FakePeer& peer = Fake(manager);
    BitStream request;
    RakNet::WriteRPCPacket(request, "__RPCRequestViewIDBatch", nullptr, nullptr);
    // A hundred players in turn take their batches and a few more, and leave.
    for (uint16_t port = 6000; port < 6100; ++port)
    {
        // Join, three requests and departure are queued together and handled in that order within
        // one frame, so the batches are free again before the next player comes.
        peer.Inject(ClientRequest(), LoopbackAddress(port));
        for (int i = 0; i < 3; ++i)
            peer.Inject(StreamBytes(request), LoopbackAddress(port));
        peer.Inject({RakNet::ID_DISCONNECTION_NOTIFICATION}, LoopbackAddress(port));
        manager->FrameUpdate();
    }
    // Two batches from the initialisation and three requested make five. Without reuse, a hundred
    // players would have left 500.
    EXPECT_EQ(manager->GetAllocator().GetBatchOwners().size(), 5u);
    // A view left behind with an ID of batch 0 keeps that batch from the next player.
    peer.Inject(ClientRequest(), LoopbackAddress(7000));
    manager->FrameUpdate();
    const int32_t holder = manager->GetPlayerIndex(LoopbackAddress(7000));
    // Batch 0 must belong to this player first, or the view below would not be holding back
    // anything the player leaves behind.
    ASSERT_EQ(manager->GetViewIDOwner(NetworkViewID::Allocated(0)), holder);
    GameObject* left = CreateGameObject("Left", "Transform", "NetworkView", nullptr);
    left->QueryComponent<NetworkView>()->SetViewID(NetworkViewID::Allocated(0));
    // Departure and arrival fall into one frame, so the freed batches are on offer at once and the
    // held one has to be recognised by then.
    peer.Inject({RakNet::ID_DISCONNECTION_NOTIFICATION}, LoopbackAddress(7000));
    peer.Inject(ClientRequest(), LoopbackAddress(7001));
    manager->FrameUpdate();
    const int32_t next = manager->GetPlayerIndex(LoopbackAddress(7001));
    // No owner at all: the batch is taken from the player who left but not given to the next,
    // whose new objects could otherwise get an ID the remaining view still uses.
    EXPECT_EQ(manager->GetViewIDOwner(NetworkViewID::Allocated(0)), -1);
    EXPECT_EQ(manager->GetAllocator().CountBatchesOf(next), 2u);
    // The table did not grow, so the next player's two batches came from the four that were free.
    EXPECT_EQ(manager->GetAllocator().GetBatchOwners().size(), 5u);
    DestroyObjectChecked(left);
    SetGameManager(kNetworkManagerIndex, nullptr);
}

// A destroyed view's object is deleted later, on the batch-delete thread,
// while the main thread goes on walking the manager's lists: the view leaves
// them while it is unregistered, on the main thread.
TEST_F(NetworkManagerTest, AViewLeavesTheManagerWhenItIsUnregisteredNotWhenItIsDeleted)
{
    NetworkManager* manager = StartFakeServer(MakeManager(true, 0));
    SetGameManager(kNetworkManagerIndex, manager);
    GameObject* object = CreateGameObject("Held", "Transform", "NetworkView", nullptr);
    NetworkView* view = object->QueryComponent<NetworkView>();
    view->SetViewID(NetworkViewID::Allocated(0));
    // ID 0 lies in batch 0, so one view is enough to hold that batch, and the lookup below finds
    // the view by the same ID.
    ASSERT_EQ(manager->BatchesHeldByViews(), std::vector<uint32_t>{0u});
    ASSERT_EQ(manager->FindView(NetworkViewID::Allocated(0)), view);
    // What unregistering runs, before any deletion.
    view->CleanupBeforeDestroy();
    // The view object still exists at this point. An empty list therefore shows that unregistering
    // took it out, and not the deletion.
    EXPECT_TRUE(manager->BatchesHeldByViews().empty());
    DestroyObjectChecked(object);
    // Deleting the object afterwards must not bring the view back or depend on its still being
    // listed.
    EXPECT_TRUE(manager->BatchesHeldByViews().empty());
    SetGameManager(kNetworkManagerIndex, nullptr);
}
