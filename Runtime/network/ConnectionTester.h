#pragma once
// The system's side of a connection test against an outside tester: it
// connects its own peer to the tester, asks either for the NAT type or for
// a connection back to this system's public address, and reads the answer
// into a status (-2 error, -1 not determined yet, 2 reachable from outside,
// 3 the tester's 254, 5-8 the NAT types).
#include <cstdint>

#include "Platform/NetworkKit/NatPunchthroughClient.h"
#include "Platform/NetworkKit/NetworkTypes.h"

namespace RakNet
{
class RakPeerInterface;
}

class ConnectionTester
{
public:
    enum TestKind : int32_t
    {
        kTestFinished = 0,
        kNATTypeTest = 1,
        kPublicAddressTest = 2,
    };
    typedef double (*Clock)();

    // The peer is made through the kit's factory; clock null reads the real time.
    ConnectionTester(const RakNet::SystemAddress& tester, int32_t kind, uint16_t localPort, Clock seconds = nullptr);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Reads the tester's answers; the status.
    int32_t Update();
    void StartTest();
    RakNet::RakPeerInterface* GetPeer() const { return m_Peer; }
    int32_t GetStatus() const { return m_Status; }
    int32_t GetTestKind() const { return m_TestKind; }
    // The tester connected back: reachable from outside, and the test ends
    // (a finished test never times out).
    void NoteConnectedBack()
    {
        m_Status = 2;
        m_TestKind = kTestFinished;
    }
    // A test lasting this long or more is ended.
    static constexpr double kTimeoutSeconds = 61.0;

private:
    double Now() const;
    void ShutDownPeer();

    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::NatTypeDetectionClient m_NatTypeDetection;
    RakNet::SystemAddress m_Tester;
    int32_t m_TestKind = kTestFinished;
    int32_t m_Status = -1;
    uint16_t m_LocalPort = 0;
    double m_StartTime = 0.0;
    Clock m_Clock = nullptr;
};
