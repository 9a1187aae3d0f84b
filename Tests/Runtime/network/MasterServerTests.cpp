// The master server's client: registration and its updates over the
// networking manager's peer, host-list replies, identifiers, redirects and
// texts, over fake kit peers standing in for a master server.
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/network/MasterServerInterface.h"
#include "Tests/Runtime/network/NetworkTestSupport.h"
#include "Tests/common/LogCapture.h"

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{

// The loopback address stands first on purpose. GetLocalIP answers with it when no public address
// is set, while CollectLocalIPv4 leaves it out of a host row.
std::vector<std::string> TwoInterfaces()
{
    return {"127.0.0.1", "10.0.0.5"};
}

// Replies and texts in these tests count as the master server's because they come from exactly
// this address, port included.
const SystemAddress kMaster = LoopbackAddress(23466);

// The row identifier of a row update, or -1 for another message.
int64_t UpdatedRow(const FakePeer::Sent& sent, const char* table)
{
    // The expected start of the message is built with the kit's own writer and compared byte for
    // byte, so the test does not repeat the layout of a database request.
    BitStream header;
    RakNet::WriteDatabaseRequest(header, RakNet::ID_DATABASE_UPDATE_ROW, table, "");
    const size_t size = header.GetNumberOfBytesUsed();
    // The four extra bytes are the row identifier that follows the header. The length is tested
    // first, so neither the comparison nor the read below runs past a shorter message.
    if (sent.data.size() < size + 4 || !std::equal(header.GetData(), header.GetData() + size, sent.data.begin()))
        return -1;
    BitStream in(sent.data.data() + size, uint32_t(sent.data.size() - size), false);
    uint32_t row = 0;
    in.Read(row);
    // A 32-bit row widened to int64_t cannot be negative, so -1 stays free to mean "another
    // message" even for the largest row number.
    return row;
}

// Two fake peers are in play. Registration and row updates travel over the network manager's peer,
// host-list queries over the master interface's own peer, and a test has to look at the right one.
class MasterServerTest : public NetworkTest
{
protected:
    // The clock starts at 1000 s and moves when a test moves it, which makes the two-second limit
    // on registrations exact.
    void SetUp() override
    {
        NetworkTest::SetUp();
        FakeWallSeconds() = 1000.0;
        MasterServerInterface::SetInterfaceLister(&TwoInterfaces);
        m_Network = MakeManager(true, 1);
        SetGameManager(kNetworkManagerIndex, m_Network);
        // The factory hands out fake peers just while the master interface is produced.
        // QueryPeer() casts without a check and relies on this.
        RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
        m_Master = static_cast<MasterServerInterface*>(Object::Produce(TypeOf<MasterServerInterface>(), 0, kMemManager, kCreateOnMainThread));
        // Taking the creator out again keeps later peers from silently becoming fakes.
        RakNet::RakNetworkFactory::SetCreator(nullptr);
        m_Master->SetClock(&ReadFakeWallSeconds);
        m_Master->SetMasterServerAddress(kMaster);
        SetGameManager(kMasterServerInterfaceIndex, m_Master);
    }
    // Each manager slot is emptied before its object can go away, so no slot points at a destroyed
    // object. The base fixture is torn down last because SetUp started with it.
    void TearDown() override
    {
        SetGameManager(kMasterServerInterfaceIndex, nullptr);
        DestroyObjectChecked(m_Master);
        SetGameManager(kNetworkManagerIndex, nullptr);
        MasterServerInterface::SetInterfaceLister(nullptr);
        NetworkTest::TearDown();
    }
    FakePeer& NetworkPeer() { return Fake(m_Network); }
    FakePeer& QueryPeer() { return *static_cast<FakePeer*>(m_Master->GetQueryPeer()); }
    // A server that the master server accepted.
    void ServeConnected()
    {
        // A fatal assertion in a helper returns from the helper and not from the test, so after a
        // failed start the calling test still runs on.
        ASSERT_TRUE(m_Network->StartServer(0, 8, ""));
        // Listing the master server as connected lets a registration go out at once instead of
        // waiting for a connection.
        NetworkPeer().connected.push_back(kMaster);
    }
    // Collects row numbers in sending order from everything sent since the list was last cleared.
    // Tests clear it first when they want to see one step alone.
    std::vector<int64_t> RowUpdates(const char* table)
    {
        std::vector<int64_t> rows;
        for (const FakePeer::Sent& sent : NetworkPeer().sent)
            if (int64_t row = UpdatedRow(sent, table); row >= 0)
                rows.push_back(row);
        return rows;
    }
    NetworkManager* m_Network = nullptr;
    MasterServerInterface* m_Master = nullptr;
};
} // namespace

// The three bad calls each fail a different check. One log line of each kind shows that a call
// stops at its first failed check: the call without a type does not also complain that no server
// runs.
TEST_F(MasterServerTest, ARegistrationNeedsAGameTypeANameAndARunningPeerAndComesAtMostEveryTwoSeconds)
{
    {
        LogCapture log;
        m_Master->RegisterHost("", "name", "");
        m_Master->RegisterHost("type", "", "");
        m_Master->RegisterHost("type", "name", "");
        EXPECT_EQ(log.Count("Empty game type given during host registration, aborting"), 1u);
        EXPECT_EQ(log.Count("Empty game name given during host registration, aborting"), 1u);
        EXPECT_EQ(log.Count("It's not possible to register a host until it is running."), 1u);
    }
    EXPECT_TRUE(WasSent("OnMasterServerEvent", 0));
    EXPECT_TRUE(WasSent("OnMasterServerEvent", 1));
    EXPECT_TRUE(WasSent("OnMasterServerEvent", 2));
    ServeConnected();
    // Whatever starting the server sent is dropped here, so the rows counted below come from
    // RegisterHost.
    NetworkPeer().sent.clear();
    m_Master->RegisterHost("type", "name", "hi");
    // No identifier has been given yet, so the row goes out under the marker for a new row.
    EXPECT_EQ(RowUpdates("type"), std::vector<int64_t>{RakNet::kNewDatabaseRow});
    EXPECT_TRUE(m_Master->IsRegistered());
    // The clock now reads 1001.9, which is 1.9 s after the accepted registration and still inside
    // the limit. The sent list was not cleared, so a size of 1 means the second call added
    // nothing.
    FakeWallSeconds() += 1.9;
    m_Master->RegisterHost("type", "name", "hi");
    EXPECT_EQ(RowUpdates("type").size(), 1u) << "a second registration within 2 s";
}

TEST_F(MasterServerTest, UpdatesGoOutOnlyWhenTheRowChangedAndCarryTheGivenIdentifier)
{
    ServeConnected();
    m_Master->RegisterHost("type", "name", "");
    // Without this the registration's own row would be counted as an update.
    NetworkPeer().sent.clear();
    m_Master->SendHostUpdate();
    EXPECT_TRUE(RowUpdates("type").empty()) << "an unchanged row";
    // The master server names the host 7; a player joins.
    NetworkPeer().Inject({200, 0, 0, 0, 7}, kMaster);
    NetworkPeer().Inject(PlayerJoinRequest(), LoopbackAddress(5001));
    m_Network->FrameUpdate();
    EXPECT_TRUE(WasSent("OnMasterServerEvent", 3));
    NetworkPeer().sent.clear();
    m_Master->SendHostUpdate();
    // The bytes after 200 are read high byte first, so 0, 0, 0, 7 gives 7. The update now names
    // that row instead of asking for a new one.
    EXPECT_EQ(RowUpdates("type"), std::vector<int64_t>{7});
}

// Three rows go in and two come out. The row with the 20-byte address stays but loses its address,
// and the row with port 0 is dropped whole.
TEST_F(MasterServerTest, AHostListReplyKeepsTheWellFormedRows)
{
    // With the peer started and the master server already connected, the query needs no connection
    // attempt first.
    QueryPeer().Startup(1, 0, nullptr);
    QueryPeer().connected.push_back(kMaster);
    m_Master->QueryHostList("type");
    RakNet::DatabaseTable table;
    // The cell types set here must agree with the fields the row builder fills: text for 5 and 12,
    // binary for 9, a number for 10.
    table.columns.resize(13);
    table.columns[9].type = RakNet::kBinaryCell;
    for (size_t column : {5u, 11u, 12u})
        table.columns[column].type = RakNet::kStringCell;
    auto row = [](const std::string& name, const std::string& ip, double port) {
        RakNet::DatabaseRow result;
        result.cells.resize(13);
        // A cell marked empty would travel without its value, so every cell is marked as filled,
        // also those that keep their defaults.
        for (RakNet::DatabaseCell& cell : result.cells)
            cell.isEmpty = false;
        result.cells[5].text = name;
        result.cells[9].text = ip;
        result.cells[10].number = port;
        result.cells[12].text = "guid";
        return result;
    };
    std::string slot(16, '\0');
    slot.replace(0, 8, "10.0.0.5");
    table.rows = {row("good", slot, 25000), row("wide", std::string(20, 'x'), 25001), row("portless", slot, 0)};
    BitStream reply;
    reply.Write(uint8_t(RakNet::ID_DATABASE_QUERY_REPLY));
    RakNet::SerializeDatabaseTable(reply, table);
    LogCapture log;
    QueryPeer().Inject(PacketBytes(reply), kMaster);
    m_Master->NetworkUpdate();
    EXPECT_EQ(log.Count("Malformed data inside IP information packet. Size was 20.000000"), 1u);
    EXPECT_EQ(log.Count("Received malformed data in the host list from the master server"), 1u);
    ASSERT_EQ(m_Master->GetHostList().size(), 2u);
    EXPECT_EQ(m_Master->GetHostList()[0].IP, std::vector<std::string>{"10.0.0.5"});
    EXPECT_EQ(m_Master->GetHostList()[0].port, 25000);
    EXPECT_EQ(m_Master->GetHostList()[0].gameType, "type");
    EXPECT_TRUE(m_Master->GetHostList()[1].IP.empty());
    EXPECT_TRUE(WasSent("OnMasterServerEvent", 4));
}

// The same kind of reply that fills the list in the test above has no effect when it comes from
// another address, and the master server itself may not send an event that belongs to the kit.
TEST_F(MasterServerTest, OnlyTheMasterServerMayAnswerTheQueryPeer)
{
    QueryPeer().Startup(1, 0, nullptr);
    QueryPeer().connected.push_back(kMaster);
    m_Master->QueryHostList("type");
    RakNet::DatabaseTable table;
    table.columns.resize(13);
    table.rows.resize(1);
    table.rows[0].cells.resize(13);
    BitStream reply;
    reply.Write(uint8_t(RakNet::ID_DATABASE_QUERY_REPLY));
    RakNet::SerializeDatabaseTable(reply, table);
    const SystemAddress stranger = LoopbackAddress(23999);
    LogCapture log;
    // The third argument marks the packet as bytes that a remote system sent, as opposed to an
    // event the kit raised itself.
    for (int i = 0; i < 100; ++i)
        QueryPeer().Inject(PacketBytes(reply), stranger, true);
    QueryPeer().Inject({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, kMaster, true);
    m_Master->NetworkUpdate();
    EXPECT_TRUE(m_Master->GetHostList().empty());
    // A reply that is taken sends event 4, so its absence shows that the reply was refused and not
    // merely found empty.
    EXPECT_FALSE(WasSent("OnMasterServerEvent", 4));
    EXPECT_EQ(log.Count("Dropped message 78 from 127.0.0.1:23999: only the master server answers here"), 1u);
    EXPECT_EQ(log.Count("Dropped message 14 from master server 127.0.0.1:23466: only the network kit makes it"), 1u);
    // A hundred refusals share one line. The limit of 3 allows that line, the master server's line
    // and one summary.
    EXPECT_LE(log.Messages().size(), 3u);
    // The stranger is closed once per packet, which makes 100 entries. The master server is not
    // among them, although a message of its own was dropped too.
    EXPECT_EQ(QueryPeer().closed, std::vector<SystemAddress>(100, stranger));
}

TEST_F(MasterServerTest, ARedirectOnAClientQueriesTheNewMasterServer)
{
    m_Master->QueryHostList("type");
    // The query peer has no connection here, so the query first makes a connection attempt, and
    // that attempt is still open when the redirect arrives.
    ASSERT_EQ(QueryPeer().connects.size(), 1u);
    // The new master at 127.0.0.2:23467, the facilitator at 127.0.0.3:50005.
    SystemAddress newMaster;
    newMaster.SetIPv4(127, 0, 0, 2);
    newMaster.port = 23467;
    SystemAddress facilitator;
    facilitator.SetIPv4(127, 0, 0, 3);
    facilitator.port = 50005;
    BitStream redirect;
    // Layout of a redirect: the id 201, four address bytes and two port bytes for the master
    // server, then the same six for the facilitator, 13 bytes in all.
    redirect.Write(uint8_t(201));
    redirect.Write(RakNet::EnvelopeIPv4(newMaster));
    redirect.Write(newMaster.port);
    redirect.Write(RakNet::EnvelopeIPv4(facilitator));
    redirect.Write(facilitator.port);
    RakNet::Packet* packet = RakNet::AllocatePacket(redirect.GetData(), redirect.GetNumberOfBytesUsed(), kMaster, RakNet::RakNetGUID{});
    m_Master->HandlePacket(*packet);
    // HandlePacket borrows the packet, so the test that allocated it also frees it.
    RakNet::FreePacket(packet);
    EXPECT_EQ(m_Master->GetMasterServerAddress(), newMaster);
    // The second attempt goes to the new address without another call to QueryHostList: the
    // redirect carries the query over.
    ASSERT_EQ(QueryPeer().connects.size(), 2u);
    EXPECT_EQ(QueryPeer().connects[1], newMaster);
}

TEST_F(MasterServerTest, ARedirectOnAServerMovesTheFacilitatorAndLeavesTheOldSystemsUnheard)
{
    ServeConnected();
    // Read before the redirect, which overwrites it.
    const SystemAddress oldFacilitator = m_Network->GetFacilitatorAddress();
    SystemAddress newMaster;
    newMaster.SetIPv4(127, 0, 0, 2);
    newMaster.port = 23467;
    SystemAddress facilitator;
    facilitator.SetIPv4(127, 0, 0, 3);
    facilitator.port = 50005;
    BitStream redirect;
    redirect.Write(uint8_t(201));
    redirect.Write(RakNet::EnvelopeIPv4(newMaster));
    redirect.Write(newMaster.port);
    redirect.Write(RakNet::EnvelopeIPv4(facilitator));
    redirect.Write(facilitator.port);
    // On a server the redirect arrives over the network manager's peer, and FrameUpdate passes it
    // on to the master interface.
    NetworkPeer().Inject(PacketBytes(redirect), kMaster, true);
    m_Network->FrameUpdate();
    EXPECT_EQ(m_Master->GetMasterServerAddress(), newMaster);
    EXPECT_EQ(m_Network->GetFacilitatorAddress(), facilitator);
    EXPECT_EQ(m_Network->GetPreviousFacilitatorAddress(), oldFacilitator);
    EXPECT_EQ(NetworkPeer().closed, std::vector<SystemAddress>{kMaster});
    // The old master server's goodbye is not a player leaving.
    LogCapture log;
    NetworkPeer().Inject({RakNet::ID_DISCONNECTION_NOTIFICATION}, kMaster);
    NetworkPeer().Inject({RakNet::ID_CONNECTION_LOST}, oldFacilitator);
    m_Network->FrameUpdate();
    EXPECT_EQ(log.Count("disconnected"), 0u);
    const std::vector<SystemAddress>& connects = NetworkPeer().connects;
    // Losing the old facilitator must not start a new attempt to reach it, which would undo the
    // move.
    EXPECT_EQ(std::count(connects.begin(), connects.end(), oldFacilitator), 0) << "nothing reconnects to the old facilitator";
}

namespace
{
// A text message of the length, all 'm'.
std::vector<uint8_t> LongText(uint32_t length)
{
    // The length follows the id high byte first: 1000 is 0, 0, 3, 232. The casts cut each part to
    // its low byte, and without them the braces would refuse the narrowing.
    std::vector<uint8_t> packet{202, uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    packet.resize(packet.size() + length, 'm');
    return packet;
}
} // namespace

TEST_F(MasterServerTest, AMastersTextIsReadOnlyAsFarAsItGoesAndPrintedClean)
{
    // The cases are a text with an escape byte, which is left out when printed; one cut at 256
    // bytes; one whose stated length exceeds the single byte it holds; and an id the master
    // interface does not know.
    const struct
    {
        std::vector<uint8_t> packet;
        std::string line;
    } cases[] = {
        {{202, 0, 0, 0, 4, 'h', 'i', 0x1b, '!'}, "Message from master server: hi!"},
        {LongText(1000), "Message from master server (1000 bytes, the first 256 shown): " + std::string(256, 'm')},
        {{202, 0x7f, 0xff, 0xff, 0xff, 'h'}, "Dropped message from master server 127.0.0.1:23466: it names 2147483647 bytes but holds 1"},
        {{99}, "Unknown message from master server (127.0.0.1:23466) 99"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        RakNet::Packet* packet = RakNet::AllocatePacket(c.packet.data(), uint32_t(c.packet.size()), kMaster, RakNet::RakNetGUID{});
        m_Master->HandlePacket(*packet);
        RakNet::FreePacket(packet);
        EXPECT_EQ(log.Count(c.line), 1u) << c.line;
        // The count above would also match a line that goes on longer. A run of 257 letters would
        // give away a text that was not cut.
        EXPECT_FALSE(log.Contains(std::string(257, 'm')));
    }
}

TEST(MasterServerAddressesTest, TheHostRowNamesUpToTenAddressesButNotTheLoopbackOne)
{
    EXPECT_TRUE(MasterServerInterface::CollectLocalIPv4({"127.0.0.1"}).empty());
    std::vector<std::string> eleven;
    for (int i = 1; i <= 11; ++i)
        eleven.push_back("10.0.0." + std::to_string(i));
    const std::string slots = MasterServerInterface::CollectLocalIPv4(eleven);
    // Ten slots of 16 bytes make 160, so the eleventh address is left out.
    ASSERT_EQ(slots.size(), 160u);
    // Slot 9 starts at byte 144. Reading it as a C string needs a zero inside the slot, and the
    // longest dotted address, 15 characters, still leaves room for one.
    EXPECT_EQ(std::string(slots.c_str() + 9 * 16), "10.0.0.10");
    EXPECT_EQ(std::string(slots.c_str()), "10.0.0.1");
}

TEST_F(MasterServerTest, TheCommandLineNamesTheMasterServerUnlessAScriptDid)
{
    struct Case
    {
        const char* value;
        const char* address;  // what a query goes to
        const char* error;    // or nullptr
    };
    const Case cases[] = {
        {"127.0.0.2:23470", "127.0.0.2:23470", nullptr},
        {"127.0.0.2", "0.0.0.0:23466", "-masterServer needs IPV4:PORT, not '127.0.0.2'"},
        {"master.example:23466", "0.0.0.0:23466", "-masterServer needs IPV4:PORT, not 'master.example:23466'"},
        {"127.0.0.2:0", "0.0.0.0:23466", "-masterServer needs IPV4:PORT, not '127.0.0.2:0'"},
        {"0.0.0.0:23466", "0.0.0.0:23466", "-masterServer needs IPV4:PORT, not '0.0.0.0:23466'"},
    };
    CommandLineRestore restore;
    for (const Case& c : cases)
    {
        const char* args[] = {"test", "-masterServer", c.value};
        ParseCommandLine(3, args);
        RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
        // Each case needs a fresh object, since an address taken from one command line would stay
        // for the next.
        auto* master = static_cast<MasterServerInterface*>(Object::Produce(TypeOf<MasterServerInterface>(), 0, kMemManager, kCreateOnMainThread));
        RakNet::RakNetworkFactory::SetCreator(nullptr);
        {
            LogCapture log;
            // The capture opens after the object was made, so the error it counts is written
            // during the query: that is when the switch is read.
            master->QueryHostList("type");
            if (c.error != nullptr)
                EXPECT_EQ(log.Count(c.error), 1u) << c.value;
        }
        EXPECT_EQ(master->GetMasterServerAddress().ToString(), c.address) << c.value;
        DestroyObjectChecked(master);
    }
    // The fixture's master was given its address, as a script gives it.
    const char* args[] = {"test", "-masterServer", "127.0.0.2:23470"};
    ParseCommandLine(3, args);
    m_Master->QueryHostList("type");
    EXPECT_EQ(m_Master->GetMasterServerAddress(), kMaster);
}

TEST_F(MasterServerTest, TheLocalAddressIsTheOneAUDPSocketTakesTowardsThePublicAddress)
{
    // Without a public address the interface list answers, quietly.
    {
        LogCapture log;
        EXPECT_EQ(m_Network->GetLocalIP(), "127.0.0.1");
        EXPECT_TRUE(log.Messages().empty());
    }
    // An empty interface list gives 0.0.0.0. The list stays empty for the rest of the test, so the
    // loopback answer at the end cannot come from it.
    MasterServerInterface::SetInterfaceLister([] { return std::vector<std::string>{}; });
    EXPECT_EQ(m_Network->GetLocalIP(), "0.0.0.0");
    // Aimed at 127.0.0.2:80, the socket takes a loopback address.
    SystemAddress publicAddress;
    publicAddress.SetIPv4(127, 0, 0, 2);
    publicAddress.port = 80;
    m_Network->SetPublicAddress(publicAddress);
    const std::string local = m_Network->GetLocalIP();
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix.
    // The rest of the address is left to the system's choice.
    EXPECT_EQ(local.rfind("127.", 0), 0u) << local;
}
