// The master-server script API: its address, a host list as scripts read it,
// and a project without the manager; and a script's Ping.
#include <string>

#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/MasterServer.h"
#include "Libraries/NorvaEngine/Network.h"
#include "Libraries/NorvaEngine/Ping.h"
#include "Platform/NetworkKit/LightweightDatabase.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/network/MasterServerInterface.h"
#include "Runtime/network/NetworkManager.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Platform/NetworkKit/FakePeer.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Drives the static script calls against a real MasterServerInterface that each test builds on a
// fake peer and installs in the manager table, where those calls look it up. A host list gets in
// by the parsing path: a one-row database table is serialised behind its message id, wrapped in a
// packet and given to HandlePacket, after which PollHostList returns it as managed objects.
// Refusals show up either as log lines, which a LogCapture counts, or as managed exceptions, which
// RaisedBy turns into a class name and message. The ping test uses the plain engine fixture and
// installs its own network manager.
trx::String* HostText(const char* text)
{
    return trx::String::FromUtf8(text);
}

// Elements are references, so ElementAddress gives the address of a slot that holds a pointer, and
// the stride is the size of a pointer rather than of T. The cast is unchecked: T has to match what
// the array holds, and callers assert the length first.
template<class T>
T* HostElementAt(trx::ArrayBase* array, int64_t index)
{
    return *static_cast<T**>(array->ElementAddress(index, sizeof(T*)));
}

class MasterServerApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The fake creator is in place only while the object is produced, so a peer asked for
        // during construction is a FakePeer, and nothing created later gets one by accident.
        RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
        m_Master = static_cast<MasterServerInterface*>(Object::Produce(TypeOf<MasterServerInterface>(), 0, kMemManager, kCreateOnMainThread));
        RakNet::RakNetworkFactory::SetCreator(nullptr);
        SetGameManager(kMasterServerInterfaceIndex, m_Master);
    }
    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so the table never points at a dead
        // manager. The base fixture goes last because destroying the object still needs the
        // engine.
        SetGameManager(kMasterServerInterfaceIndex, nullptr);
        DestroyObjectChecked(m_Master);
        EngineApiTest::TearDown();
    }
    // A reply of one host whose row holds the given addresses.
    void ReplyWithHost(const std::string& addresses)
    {
        RakNet::DatabaseTable table;
        table.columns.resize(13);
        // Column 9 is binary because its text holds zero bytes as padding. Columns 5, 11 and 12
        // are text, and the others keep their default type and are filled through number.
        table.columns[9].type = RakNet::kBinaryCell;
        for (size_t column : {5u, 11u, 12u})
            table.columns[column].type = RakNet::kStringCell;
        RakNet::DatabaseRow row;
        row.cells.resize(13);
        // Every cell is marked as filled, including 0 to 3, whose contents stay at their defaults.
        for (RakNet::DatabaseCell& cell : row.cells)
            cell.isEmpty = false;
        // Cells 4 and 8 carry the two flags, 6 and 7 the 3 connected players and the limit of 9,
        // and 10 the port.
        row.cells[4].number = 1;
        row.cells[5].text = "room";
        row.cells[6].number = 3;
        row.cells[7].number = 9;
        row.cells[8].number = 1;
        row.cells[9].text = addresses;
        row.cells[10].number = 25000;
        row.cells[11].text = "hello";
        row.cells[12].text = "guid-1";
        table.rows = {row};
        RakNet::BitStream reply;
        // The message id has to be the first byte, with the table straight after it.
        reply.Write(uint8_t(RakNet::ID_DATABASE_QUERY_REPLY));
        RakNet::SerializeDatabaseTable(reply, table);
        // The packet bears the interface's current master server address, so it reads as an answer
        // from that server. It is allocated here and therefore freed here once HandlePacket
        // returns.
        RakNet::Packet* packet = RakNet::AllocatePacket(reply.GetData(), reply.GetNumberOfBytesUsed(), m_Master->GetMasterServerAddress(), RakNet::RakNetGUID{});
        m_Master->HandlePacket(*packet);
        RakNet::FreePacket(packet);
    }
    MasterServerInterface* m_Master = nullptr;
};
} // namespace

TEST_F(MasterServerApiTest, TheAddressTakesAnIPv4AddressAndAPortInRange)
{
    // Valid values go in first, so that the refused ones below have something to leave unchanged.
    NorvaEngine::MasterServer::set_ipAddress(HostText("127.0.0.2"));
    NorvaEngine::MasterServer::set_port(23467);
    {
        LogCapture log;
        // A host name is refused rather than resolved. The ports 0 and 65536 lie just outside the
        // range on either side, and 65536 would become 0 if it were cut to 16 bits before the
        // check.
        NorvaEngine::MasterServer::set_ipAddress(HostText("master.example"));
        NorvaEngine::MasterServer::set_port(0);
        NorvaEngine::MasterServer::set_port(65536);
        EXPECT_EQ(log.Count("The master server address must be an IPv4 address, not 'master.example'"), 1u);
        EXPECT_EQ(log.Count("The master server port must be from 1 to 65535, not 0"), 1u);
        EXPECT_EQ(log.Count("The master server port must be from 1 to 65535, not 65536"), 1u);
    }
    EXPECT_EQ(trx::ToUtf8(NorvaEngine::MasterServer::get_ipAddress()), "127.0.0.2");
    EXPECT_EQ(NorvaEngine::MasterServer::get_port(), 23467);
    // The native address joins both settings, which shows that the setters reached the manager
    // itself.
    EXPECT_EQ(m_Master->GetMasterServerAddress().ToString(), "127.0.0.2:23467");
}

TEST_F(MasterServerApiTest, AScriptReadsTheHostsOfTheLastReply)
{
    NorvaEngine::MasterServer::set_ipAddress(HostText("127.0.0.1"));
    // The row built by ReplyWithHost has no text "type", so the game type read back further down
    // comes from this request.
    NorvaEngine::MasterServer::RequestHostList(HostText("type"));
    // Before a reply arrives the result is an empty array, not null, so a script can loop over it
    // without a check.
    trx::ArrayBase* none = NorvaEngine::MasterServer::PollHostList();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->LongLength(), 0);

    std::string addresses(32, '\0');
    addresses.replace(0, 8, "10.0.0.5");
    addresses.replace(16, 9, "10.0.0.66");
    ReplyWithHost(addresses);
    trx::ArrayBase* hosts = NorvaEngine::MasterServer::PollHostList();
    ASSERT_NE(hosts, nullptr);
    ASSERT_EQ(hosts->LongLength(), 1);
    NorvaEngine::HostData* host = HostElementAt<NorvaEngine::HostData>(hosts, 0);
    EXPECT_TRUE(host->get_useNat());
    EXPECT_EQ(trx::ToUtf8(host->get_gameType()), "type");
    EXPECT_EQ(trx::ToUtf8(host->get_gameName()), "room");
    EXPECT_EQ(host->get_connectedPlayers(), 3);
    EXPECT_EQ(host->get_playerLimit(), 9);
    EXPECT_TRUE(host->get_passwordProtected());
    EXPECT_EQ(host->get_port(), 25000);
    EXPECT_EQ(trx::ToUtf8(host->get_comment()), "hello");
    EXPECT_EQ(trx::ToUtf8(host->get_guid()), "guid-1");
    auto* ip = reinterpret_cast<trx::ArrayBase*>(host->get_ip());
    ASSERT_NE(ip, nullptr);
    ASSERT_EQ(ip->LongLength(), 2);
    EXPECT_EQ(trx::ToUtf8(HostElementAt<trx::String>(ip, 0)), "10.0.0.5");
    EXPECT_EQ(trx::ToUtf8(HostElementAt<trx::String>(ip, 1)), "10.0.0.66");

    NorvaEngine::MasterServer::ClearHostList();
    EXPECT_EQ(NorvaEngine::MasterServer::PollHostList()->LongLength(), 0);
}

TEST_F(MasterServerApiTest, WithoutTheManagerEveryCallIsANullReference)
{
    // Only the table slot is emptied. The object stays alive, and it is put back at the end.
    SetGameManager(kMasterServerInterfaceIndex, nullptr);
    for (const Raised& raised : {RaisedBy([] { NorvaEngine::MasterServer::RegisterHost(HostText("type"), HostText("name")); }),
                                 RaisedBy([] { NorvaEngine::MasterServer::PollHostList(); })})
    {
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "The master server interface is missing from this project");
    }
    SetGameManager(kMasterServerInterfaceIndex, m_Master);
}

TEST_F(EngineApiTest, APingIsQueuedWithTheNetworkManagerAndDestroyedOnce)
{
    // No network manager is installed yet, so creating a ping raises at once instead of returning
    // one that never finishes.
    const Raised missing = RaisedBy([] { NorvaEngine::Ping::New(HostText("127.0.0.1")); });
    EXPECT_EQ(missing.className, "System.NullReferenceException");
    EXPECT_EQ(missing.message, "The network manager is missing from this project");

    RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
    auto* manager = static_cast<NetworkManager*>(Object::Produce(TypeOf<NetworkManager>(), 0, kMemManager, kCreateOnMainThread));
    RakNet::RakNetworkFactory::SetCreator(nullptr);
    SetGameManager(kNetworkManagerIndex, manager);
    // No frame runs: the ping waits in the manager's queue.
    NorvaEngine::Ping* ping = NorvaEngine::Ping::New(HostText("10.0.0.1"));
    // Until an answer comes the time is -1, which can't be mistaken for a measured one.
    EXPECT_FALSE(ping->get_isDone());
    EXPECT_EQ(ping->get_time(), -1);
    EXPECT_EQ(trx::ToUtf8(ping->get_ip()), "10.0.0.1");
    // The second call has to pass without raising, although reading the ping afterwards does
    // raise.
    ping->DestroyPing();
    ping->DestroyPing();
    const Raised destroyed = RaisedBy([&] { ping->get_isDone(); });
    EXPECT_EQ(destroyed.className, "System.NullReferenceException");
    EXPECT_EQ(destroyed.message, "This Ping has been destroyed");
    SetGameManager(kNetworkManagerIndex, nullptr);
    DestroyObjectChecked(manager);
}
