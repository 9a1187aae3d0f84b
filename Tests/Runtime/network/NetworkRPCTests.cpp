// RPCs at a server: which players a call goes on to by its mode, the buffer
// that later players receive with the time of sending, and its removal.
#include <algorithm>
#include <string>

#include "Runtime/network/NetworkView.h"
#include "Tests/Runtime/network/NetworkTestSupport.h"
#include "Tests/common/LogCapture.h"

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
std::vector<uint8_t> RPCBytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

std::vector<uint8_t> JoinRPCServer()
{
    BitStream request;
    request.Write(uint8_t(kClientInitializationRequestMessage));
    request.Write(int32_t(1));
    return RPCBytes(request);
}

// A script call of "Hello" for the view, stamped 1500 ms.
std::vector<uint8_t> HelloCall(const NetworkViewID& view, uint8_t mode, int32_t target = -1)
{
    BitStream parameters;
    view.Write(parameters);
    parameters.WriteBits(&mode, 3, true);
    if ((mode & 3) == 3)
    {
        parameters.WriteBit(target >= 0);
        if (target >= 0)
            parameters.Write(target);
    }
    parameters.Write(int32_t(42));
    BitStream packet;
    const RakNet::RakNetTime stamp = 1500;
    RakNet::WriteRPCPacket(packet, "Hello", &parameters, &stamp);
    return RPCBytes(packet);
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
    SentCall call;
    call.port = sent.target.port;
    BitStream in(sent.data.data(), uint32_t(sent.data.size()), false);
    uint8_t id = 0, length = 0, mark = 0;
    char name[256] = {};
    if (!in.Read(id) || id != RakNet::ID_RPC || !in.Read(length) || !in.ReadBytes(name, length) || !in.Read(mark))
        return call;
    call.name.assign(name, length);
    if (mark == RakNet::ID_TIMESTAMP)
        in.Read(call.time);
    return call;
}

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
        Fake(m_Server).Inject(JoinRPCServer(), LoopbackAddress(5001));
        Fake(m_Server).Inject(JoinRPCServer(), LoopbackAddress(5002));
        m_Server->FrameUpdate();
        m_Object = CreateGameObject("Caller", "Transform", "NetworkView", nullptr);
        m_View = m_Object->QueryComponent<NetworkView>();
        m_View->SetViewID(NetworkViewID::Scene(1, 0));
    }
    void TearDown() override
    {
        DestroyObjectChecked(m_Object);
        SetGameManager(kNetworkManagerIndex, nullptr);
        NetworkTest::TearDown();
    }
    std::vector<SentCall> Calls()
    {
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
    Fake(m_Server).Inject(HelloCall(m_View->GetViewID(), 3, 2), LoopbackAddress(5001));
    m_Server->FrameUpdate();
    ASSERT_EQ(Fake(m_Server).sent.size(), 1u);
    const std::vector<uint8_t> plain = HelloCall(m_View->GetViewID(), 3);
    const std::vector<uint8_t>& passed = Fake(m_Server).sent[0].data;
    // Same name and payload; only the time differs.
    ASSERT_EQ(passed.size(), plain.size());
    EXPECT_TRUE(std::equal(passed.end() - 8, passed.end(), plain.end() - 8));

    // A player joining later gets every buffered call, stamped when sent.
    const RakNet::RakNetTime before = RakNet::GetTime();
    Fake(m_Server).sent.clear();
    Fake(m_Server).Inject(JoinRPCServer(), LoopbackAddress(5003));
    m_Server->FrameUpdate();
    const std::vector<SentCall> buffered = Calls();
    ASSERT_EQ(buffered.size(), 3u);
    for (const SentCall& call : buffered)
    {
        EXPECT_EQ(call.port, 5003);
        EXPECT_GE(call.time, before);
    }
}

TEST_F(NetworkRPCTest, RemovingBufferedCallsMatchesGroupViewAndPlayer)
{
    for (uint8_t mode : {4, 4, 4})
        Fake(m_Server).Inject(HelloCall(m_View->GetViewID(), mode), LoopbackAddress(5001));
    Fake(m_Server).Inject(HelloCall(m_View->GetViewID(), 4), LoopbackAddress(5002));
    {
        LogCapture quiet;
        m_Server->FrameUpdate();
    }
    ASSERT_EQ(m_Server->GetRPCBuffer().size(), 4u);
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
    BitStream payload;
    payload.Write(int32_t(1));
    LogCapture log;
    for (size_t i = 0; i <= NetworkManager::kMaxBufferedRPCsPerPlayer; ++i)
        m_Server->AddRPCToBuffer("Hello", 1, m_View->GetViewID(), 0, payload);
    m_Server->AddRPCToBuffer("Hello", 2, m_View->GetViewID(), 0, payload);
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), NetworkManager::kMaxBufferedRPCsPerPlayer + 1);
    EXPECT_EQ(log.Count("Dropped buffering of RPC 'Hello' from player 1: it has 1024 calls buffered already"), 1u);
}
