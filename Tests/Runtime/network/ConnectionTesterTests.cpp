// The connection test's answers and its timeout, over the fake kit peer and
// a test clock; pings measured on the manager's ping thread; the Vorlink
// transport's shutdown without an instance.
#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/network/ConnectionTester.h"
#include "Runtime/network/PingTime.h"
#include "Runtime/network/VorlinkTransport.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/Runtime/network/NetworkTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{

// Sets up a connection tester on a fake peer and a clock that the test moves by hand. Port 7777 is
// the local port handed to the tester, which shows up again in the message it sends.
struct FakeTester
{
    explicit FakeTester(int32_t kind)
    {
        FakeWallSeconds() = 100.0;
        // The creator is replaced just while the tester is built, so the tester gets a FakePeer.
        // It is reset right after, so that peers made later are not affected.
        RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
        tester = std::make_unique<ConnectionTester>(LoopbackAddress(10737), kind, 7777, &ReadFakeWallSeconds);
        RakNet::RakNetworkFactory::SetCreator(nullptr);
        peer().Startup(1, 0, nullptr);
    }
    // The cast holds because the creator set in the constructor makes a FakePeer. The tester hands
    // out the pointer, so the reference must not be used once the tester is gone.
    FakePeer& peer() { return *static_cast<FakePeer*>(tester->GetPeer()); }
    std::unique_ptr<ConnectionTester> tester;
};
} // namespace

using ConnectionTesterTest = NetworkTest;

TEST_F(ConnectionTesterTest, EachAnswerOfTheTesterGivesItsStatus)
{
    // Results 0 to 4 each have a status of their own. A result of 5, or a result message without
    // its second byte, counts as an error, -2. An unknown message such as 99 leaves the test
    // undecided at -1 with the peer still running.
    const struct
    {
        std::vector<uint8_t> answer;
        int32_t status;
        bool peerActive;
    } cases[] = {
        {{RakNet::ID_NAT_TYPE_DETECTION_RESULT, 0}, 2, false}, {{RakNet::ID_NAT_TYPE_DETECTION_RESULT, 1}, 7, false},
        {{RakNet::ID_NAT_TYPE_DETECTION_RESULT, 2}, 8, false}, {{RakNet::ID_NAT_TYPE_DETECTION_RESULT, 3}, 5, false},
        {{RakNet::ID_NAT_TYPE_DETECTION_RESULT, 4}, 6, false}, {{RakNet::ID_NAT_TYPE_DETECTION_RESULT, 5}, -2, false},
        {{RakNet::ID_NAT_TYPE_DETECTION_RESULT}, -2, false},   {{254}, 3, false},
        {{RakNet::ID_CONNECTION_ATTEMPT_FAILED}, -2, false},   {{RakNet::ID_CONNECTION_BANNED}, -2, false},
        {{RakNet::ID_CONNECTION_LOST}, -2, false},             {{RakNet::ID_NO_FREE_INCOMING_CONNECTIONS}, -2, false},
        {{99}, -1, true},
    };
    for (const auto& c : cases)
    {
        // Each case needs a fresh tester, because a deciding answer shuts the peer down and would
        // spoil the next case.
        FakeTester fake(ConnectionTester::kNATTypeTest);
        LogCapture log;
        fake.peer().Inject(c.answer, LoopbackAddress(10737));
        EXPECT_EQ(fake.tester->Update(), c.status) << int(c.answer[0]);
        EXPECT_EQ(fake.peer().IsActive(), c.peerActive) << int(c.answer[0]);
    }
}

TEST_F(ConnectionTesterTest, OnlyTheTestersOwnAnswersCount)
{
    FakeTester fake(ConnectionTester::kNATTypeTest);
    // A result from another system, and the tester's bytes of a kit event.
    fake.peer().Inject({RakNet::ID_NAT_TYPE_DETECTION_RESULT, 0}, LoopbackAddress(10738), true);
    // Without the last argument this same message ends a test with -2, as in the test above. With
    // it, the message counts as bytes sent by the other side and must not pass for an event of the
    // kit.
    fake.peer().Inject({RakNet::ID_CONNECTION_ATTEMPT_FAILED}, LoopbackAddress(10737), true);
    EXPECT_EQ(fake.tester->Update(), -1);
    EXPECT_TRUE(fake.peer().IsActive());
    fake.peer().Inject({RakNet::ID_NAT_TYPE_DETECTION_RESULT, 0}, LoopbackAddress(10737), true);
    EXPECT_EQ(fake.tester->Update(), 2);
}

TEST_F(ConnectionTesterTest, AnAlreadyConnectedAnswerStartsTheTestAgainAndTheTestEndsAtSixtyOneSeconds)
{
    FakeTester fake(ConnectionTester::kPublicAddressTest);
    fake.peer().Inject({RakNet::ID_ALREADY_CONNECTED}, LoopbackAddress(10737));
    EXPECT_EQ(fake.tester->Update(), -1);
    // The public address test asks for a connection back to the local port.
    ASSERT_EQ(fake.peer().sent.size(), 1u);
    // After the message byte 253 comes the port in four bytes, high byte first: 0x1e61 is 7777.
    EXPECT_EQ(fake.peer().sent[0].data, (std::vector<uint8_t>{253, 0, 0, 0x1e, 0x61}));
    // The clock started at 100, so this is 160.9 and the test still runs. The next step reaches
    // 161.0, where it ends with -2.
    FakeWallSeconds() += 60.9;
    EXPECT_EQ(fake.tester->Update(), -1);
    LogCapture log;
    FakeWallSeconds() += 0.1;
    EXPECT_EQ(fake.tester->Update(), -2);
    EXPECT_EQ(log.Count("Timeout during connection test"), 1u);
    EXPECT_EQ(fake.tester->GetTestKind(), ConnectionTester::kTestFinished);
}

TEST_F(ConnectionTesterTest, TheManagerRunsOneTestAtATimeAndReadsItsAnswersEachFrame)
{
    NetworkManager* manager = MakeManager(true);
    {
        LogCapture log;
        ASSERT_TRUE(manager->StartServer(0, 8, ""));
        // Both calls fail with -2 as no address is set yet, but the message is logged once, so
        // polling each frame does not flood the log.
        EXPECT_EQ(manager->TestConnection(false, false), -2);
        EXPECT_EQ(manager->TestConnection(false, false), -2);
        EXPECT_EQ(log.Count("No connection tester address is set, the connection test cannot start."), 1u);
    }
    manager->SetConnectionTesterAddress(LoopbackAddress(10737));
    // Starts a test by force, with the fake creator in place just for that call. The manager's own
    // peer already exists by then and is not replaced.
    auto startTest = [&](bool natTest) {
        RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
        const int32_t status = manager->TestConnection(true, natTest);
        RakNet::RakNetworkFactory::SetCreator(nullptr);
        return status;
    };
    EXPECT_EQ(startTest(false), -1);
    ASSERT_NE(manager->GetConnectionTester(), nullptr);
    FakePeer& first = *static_cast<FakePeer*>(manager->GetConnectionTester()->GetPeer());
    ASSERT_EQ(first.connects.size(), 1u);
    EXPECT_EQ(first.connects[0], LoopbackAddress(10737));
    first.Inject({254}, LoopbackAddress(10737));
    manager->FrameUpdate();
    EXPECT_EQ(manager->TestConnection(false, false), 3) << "a test that ran answers until one is forced";

    // The tester connecting back to the manager's own peer ends a new test.
    EXPECT_EQ(startTest(false), -1);
    // This goes to the manager's own peer, not to the tester's. An incoming connection from the
    // tester's address shows that the local port can be reached, which gives status 2.
    Fake(manager).Inject({RakNet::ID_NEW_INCOMING_CONNECTION}, LoopbackAddress(10737));
    manager->FrameUpdate();
    EXPECT_EQ(manager->GetConnectionTestStatus(), 2);
    EXPECT_FALSE(manager->GetConnectionTester()->GetPeer()->IsActive());
    // Ended, so its timeout never turns the answer into an error.
    EXPECT_EQ(manager->GetConnectionTester()->GetTestKind(), ConnectionTester::kTestFinished);
}

// Whether this process may send an echo at all: an unprivileged datagram
// socket where the system allows it, else a raw one.
bool MayOpenAnEchoSocket()
{
    // The unprivileged type is tried first, and the socket is closed at once because just the
    // right to open it matters here.
    for (int type : {SOCK_DGRAM, SOCK_RAW})
    {
        const int handle = socket(AF_INET, type, IPPROTO_ICMP);
        if (handle >= 0)
        {
            close(handle);
            return true;
        }
    }
    return false;
}

TEST_F(ConnectionTesterTest, APingIsMeasuredOnThePingThread)
{
    if (!MayOpenAnEchoSocket())
        GTEST_SKIP() << "this machine lets the process open no echo socket";
    NetworkManager* manager = MakeManager(true);
    const struct
    {
        const char* address;
        bool done;
    } cases[] = {{"127.0.0.1", true}, {"", false}, {"no such host", false}};
    // The two pings that never finish use up their full 1.5 seconds, so this test takes at least
    // three seconds.
    for (const auto& c : cases)
    {
        LogCapture log;
        auto* ping = new PingTime(c.address);
        manager->QueuePing(ping);
        // A ping that is never done is given the second of a ping's timeout and a half.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.done ? 3000 : 1500);
        while (!ping->IsDone() && std::chrono::steady_clock::now() < end)
        {
            // The frame update must keep running while the test waits, as it would in the player
            // loop. The short sleep leaves time for the ping thread.
            manager->FrameUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(ping->IsDone(), c.done) << c.address;
        if (c.done)
            EXPECT_GE(ping->GetTime(), 0) << c.address;
        else
            EXPECT_EQ(ping->GetTime(), -1) << c.address;
        ping->Release();
    }
}

TEST(ICMPChecksumTest, TheOnesComplementSumOfTheEcho)
{
    // The checksum bytes 2 and 3 must be zero while the sum is taken. The fill covers bytes 8 to
    // 62, so the last byte stays zero.
    uint8_t echo[64] = {8};
    std::memset(echo + 8, 'X', 55);
    const uint16_t sum = ICMPChecksum(echo, sizeof(echo));
    echo[2] = uint8_t(sum >> 8);
    echo[3] = uint8_t(sum);
    // A message with its checksum in place sums to zero.
    EXPECT_EQ(ICMPChecksum(echo, sizeof(echo)), 0);
    // The odd last byte counts as the high half of a word: 0x0102 + 0x0300 = 0x0402, and its
    // complement is 0xFBFD.
    const uint8_t odd[3] = {0x01, 0x02, 0x03};
    EXPECT_EQ(ICMPChecksum(odd, 3), uint16_t(~(0x0102 + 0x0300)));
}

TEST(VorlinkTransportTest, ShutdownWithoutAnInstanceChangesNothing)
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    const PlayerLoopFunction before = table.slots[Vorlink::kTransportSlot];
    const PlayerLoopFunction marker = [] {};
    // The marker stands in for a callback that someone else has put in the slot; Shutdown must
    // leave it there when no transport exists. The table is shared, so the old entry is put back
    // at the end.
    table.slots[Vorlink::kTransportSlot] = marker;
    ASSERT_EQ(Vorlink::GetTransport(), nullptr);
    Vorlink::Shutdown(nullptr);
    EXPECT_EQ(table.slots[Vorlink::kTransportSlot], marker);
    table.slots[Vorlink::kTransportSlot] = before;
}
