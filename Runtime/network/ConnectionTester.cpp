/*
 * Asks an outside tester server how this machine can be reached and turns the reply into a status
 * number. The constructor creates a peer of its own and starts the timeout; Update, called
 * repeatedly, checks the clock and then reads the waiting packets. An accepted connection makes it
 * call StartTest, and a later packet brings the result, which sets the status and shuts the peer
 * down.
 */
#include "Runtime/network/ConnectionTester.h"

#include <chrono>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/network/NetworkManager.h"

namespace
{
constexpr uint8_t kPublicAddressTestRequest = 253;
constexpr uint8_t kTesterAnswer = 254;

// A steady clock does not jump when the system time is changed, so the timeout measures real
// waiting.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Without a network manager the text is dropped, whereas TesterLogError falls back to the general
// error log.
void TesterLogInfo(const std::string& text)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->LogInfo(text);
}

void TesterLogError(const std::string& text)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->LogError(text);
    else
        ErrorString(text);
}

// The kit's NAT type (0 none, 1 full cone, 2 address-restricted, 3
// port-restricted, 4 symmetric) as a test status.
int32_t StatusOfNATType(uint8_t type)
{
    // Indexed by type, so the order matters: type 3 gives 5. A type of 5 or more lies outside the
    // table and gives -2, the status also used for failures.
    static const int32_t kStatus[] = {2, 7, 8, 5, 6};
    return type < sizeof(kStatus) / sizeof(kStatus[0]) ? kStatus[type] : -2;
}
} // namespace

ConnectionTester::ConnectionTester(const RakNet::SystemAddress& tester, int32_t kind, uint16_t localPort, Clock seconds)
    : m_Tester(tester), m_TestKind(kind), m_LocalPort(localPort), m_Clock(seconds)
{
    m_Peer = RakNet::RakNetworkFactory::GetRakPeerInterface();
    m_Peer->AttachPlugin(&m_NatTypeDetection);
    // Now() reads m_Clock, which the initializer list has already set. The timeout runs from here,
    // not from StartTest, so time spent connecting counts too.
    m_StartTime = Now();
}

ConnectionTester::~ConnectionTester()
{
    // The plugin is a member of this object, so it is detached while both it and the peer still
    // exist.
    m_Peer->DetachPlugin(&m_NatTypeDetection);
    RakNet::RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

double ConnectionTester::Now() const
{
    // A clock passed in must count in seconds, since differences are compared with
    // kTimeoutSeconds; null selects the steady clock.
    return (m_Clock != nullptr ? m_Clock : &SteadySeconds)();
}

void ConnectionTester::ShutDownPeer()
{
    // Waits up to 200 ms for queued messages to go out, so the caller may be held up that long.
    m_Peer->Shutdown(200, 0, RakNet::LOW_PRIORITY);
}

void ConnectionTester::StartTest()
{
    if (m_TestKind == kNATTypeTest)
    {
        TesterLogInfo("Starting NAT connection test.");
        m_NatTypeDetection.DetectNATType(m_Tester);
        return;
    }
    RakNet::BitStream request;
    // The message is this one byte followed by the port; the width of each written type decides
    // how many bits are sent.
    request.Write(kPublicAddressTestRequest);
    // The tester reads the port as a 32-bit integer.
    request.Write(int32_t(m_LocalPort));
    m_Peer->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0, m_Tester, false);
    TesterLogInfo(Format("Connection Tester requesting test on external IP and port %d", int(m_LocalPort)));
}

int32_t ConnectionTester::Update()
{
    // Comes before the check of the peer, so a tester that stays silent still ends the test.
    // Marking it finished makes this branch run once; later calls return the stored status.
    if (m_TestKind != kTestFinished && Now() - m_StartTime >= kTimeoutSeconds)
    {
        LogStringMsg("Timeout during connection test");
        m_TestKind = kTestFinished;
        m_Status = -2;
        return m_Status;
    }
    if (!m_Peer->IsActive() || m_TestKind == kTestFinished)
        return m_Status;
    // Each answer but a new test's start ends the test; a peer that keeps
    // sending is read one frame's worth at a time.
    for (int read = 0; read < 64 && m_Peer->IsActive(); ++read)
    {
        RakNet::Packet* packet = m_Peer->Receive();
        if (packet == nullptr)
            break;
        // An empty packet has no first byte to read; -1 matches no case and ends up in the default
        // branch.
        const int id = packet->length > 0 ? packet->data[0] : -1;
        // Only the tester answers, and the kit's own events come from the
        // kit: anything else would end the test with a made-up result.
        if (packet->systemAddress != m_Tester ||
            (packet->fromPeer && id >= RakNet::ID_CONNECTION_REQUEST_ACCEPTED && id <= RakNet::ID_INVALID_PASSWORD))
        {
            const std::string from = packet->systemAddress.ToString();
            TesterLogInfo(Format("Ignored message %d from %s: it is not the connection tester's answer", id, from.c_str()));
            // A received packet has to be handed back to the peer, so this early exit frees it
            // just as the normal path does.
            m_Peer->DeallocatePacket(packet);
            continue;
        }
        // Cases that leave this true end the test and close the peer below. The two that call
        // StartTest clear it, because the result comes in a later packet.
        bool finished = true;
        switch (id)
        {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
            StartTest();
            finished = false;
            break;
        case RakNet::ID_ALREADY_CONNECTED:
            TesterLogInfo("Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            finished = false;
            break;
        case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
            TesterLogInfo(Format("Failed to connect to connection tester at %s", packet->systemAddress.ToString().c_str()));
            m_Status = -2;
            break;
        case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
            TesterLogError("The connection tester is not accepting new connections, test finished.");
            m_Status = -2;
            break;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
            TesterLogInfo("Disconnected from connection tester.");
            m_Status = -2;
            break;
        case RakNet::ID_CONNECTION_LOST:
            TesterLogError("Lost connection to connection tester.");
            m_Status = -2;
            break;
        case RakNet::ID_CONNECTION_BANNED:
            TesterLogInfo("The connection tester has banned this connection.");
            m_Status = -2;
            break;
        case RakNet::ID_NAT_TYPE_DETECTION_RESULT:
            // The type is the second byte, so a packet of one byte counts as invalid. A type of 1
            // gives status 7.
            m_Status = packet->length > 1 ? StatusOfNATType(packet->data[1]) : -2;
            if (m_Status == -2)
                TesterLogError("Connection Tester returned invalid NAT type.");
            m_TestKind = kTestFinished;
            break;
        case kTesterAnswer:
            // The arrival of this message is the whole answer; its contents are not read.
            m_Status = 3;
            m_TestKind = kTestFinished;
            break;
        default:
            TesterLogInfo(Format("Received invalid message type %d from connection tester at %s", id, packet->systemAddress.ToString().c_str()));
            // An unknown message is logged but leaves the test running until a real answer or the
            // timeout.
            finished = false;
            break;
        }
        // Freed before the shutdown, while the peer that handed it out is still running, and after
        // the log lines that read its address.
        m_Peer->DeallocatePacket(packet);
        if (finished)
            ShutDownPeer();
    }
    return m_Status;
}
