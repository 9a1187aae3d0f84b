/*
 * Builds NetworkManagers for tests, replaces their peer, clocks and script message output, and
 * steps them by hand. SetUp empties the process-wide message list and puts the fake clocks back
 * before it installs the recording sink, so one test's messages and time do not reach the next.
 * MakeManager sets the peer creator just around the object's creation and adds the manager to the
 * list that TearDown destroys. The fake clocks stand still until a test writes through the
 * references they return.
 */
#pragma once
// Networking managers in a test process: managers over the fake kit peer
// (packets injected, sends recorded) or over real ENet peers on 127.0.0.1,
// the script messages they send, and bounded pumping.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Platform/NetworkKit/FakePeer.h"

// A test that gives the process a command line leaves it empty again.
struct CommandLineRestore
{
    ~CommandLineRestore()
    {
        const char* none[] = {"test"};
        ParseCommandLine(1, none);
    }
};

struct ScriptMessage
{
    std::string name;
    bool hasArgument;
    int32_t argument;
    bool operator==(const ScriptMessage& o) const { return name == o.name && hasArgument == o.hasArgument && argument == o.argument; }
};

// A static inside an inline function is one list for the whole test program, whichever source file
// asks for it.
inline std::vector<ScriptMessage>& SentScriptMessages()
{
    static std::vector<ScriptMessage> messages;
    return messages;
}

inline void RecordScriptMessage(const MessageRecord& message, bool hasArgument, int32_t argument)
{
    // A message without an argument is stored with 0, because equality compares the argument in
    // either case.
    SentScriptMessages().push_back(ScriptMessage{message.name, hasArgument, hasArgument ? argument : 0});
}

inline bool WasSent(const std::string& name, int32_t argument)
{
    // hasArgument is checked too: a message recorded without an argument holds 0 and would
    // otherwise match a search for 0.
    for (const ScriptMessage& m : SentScriptMessages())
        if (m.name == name && m.hasArgument && m.argument == argument)
            return true;
    return false;
}

inline double& FakeWallSeconds()
{
    static double seconds = 1000.0;
    return seconds;
}
inline double& FakeRealtime()
{
    static double seconds = 0.0;
    return seconds;
}
// SetClocks takes plain functions, so these readers stand between it and the references that tests
// write to.
inline double ReadFakeWallSeconds()
{
    return FakeWallSeconds();
}
inline double ReadFakeRealtime()
{
    return FakeRealtime();
}

// The bytes a stream holds, as a packet to inject.
inline std::vector<uint8_t> PacketBytes(const RakNet::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A client's request to join a server (protocol version 1).
inline std::vector<uint8_t> PlayerJoinRequest()
{
    RakNet::BitStream request;
    request.Write(uint8_t(kClientInitializationRequestMessage));
    request.Write(int32_t(1));
    return PacketBytes(request);
}

class NetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SentScriptMessages().clear();
        FakeWallSeconds() = 1000.0;
        FakeRealtime() = 0.0;
        NetworkManager::SetScriptMessageSink(&RecordScriptMessage);
    }
    void TearDown() override
    {
        // The sink is still installed here, so a script message sent during destruction goes to
        // the recorder.
        for (NetworkManager* manager : m_Managers)
            DestroyObjectChecked(manager);
        m_Managers.clear();
        NetworkManager::SetScriptMessageSink(nullptr);
        RakNet::RakNetworkFactory::SetCreator(nullptr);
    }

    NetworkManager* MakeManager(bool fakePeer, int debugLevel = 2)
    {
        if (fakePeer)
            RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
        else
            RakNet::RakNetworkFactory::SetCreator(nullptr);
        auto* manager = static_cast<NetworkManager*>(Object::Produce(TypeOf<NetworkManager>(), 0, kMemManager, kCreateOnMainThread));
        // The creator is process-wide. Left in place, it would also give later managers a fake
        // peer.
        RakNet::RakNetworkFactory::SetCreator(nullptr);
        manager->Reset();
        manager->AwakeAfterLoad(0);
        manager->SetDebugLevel(debugLevel);
        manager->SetClocks(&ReadFakeWallSeconds, &ReadFakeRealtime);
        m_Managers.push_back(manager);
        return manager;
    }

    // The cast is unchecked: it holds only for a manager made with fakePeer true.
    static FakePeer& Fake(NetworkManager* manager) { return *static_cast<FakePeer*>(manager->GetPeer()); }

    // Frame steps of every manager until the predicate holds (5 s at most).
    template<class Done>
    static bool PumpUntil(const std::vector<NetworkManager*>& managers, Done done)
    {
        // The limit runs on the real clock, so it also ends the loop while the fake clocks stand
        // still.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end)
        {
            for (NetworkManager* manager : managers)
                manager->FrameUpdate();
            if (done())
                return true;
            RakNet::RakSleep(1);
        }
        return false;
    }

    std::vector<NetworkManager*> m_Managers;
};
