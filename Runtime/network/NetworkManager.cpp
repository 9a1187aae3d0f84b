/*
 * Runs one network session, as server or client, on a RakNet peer that the manager creates and
 * destroys. FrameUpdate is the pump: it passes received packets to the master server interface or
 * to ProcessPacket, steps the connection test, the ping queue and the internal-connect timeout,
 * and sends view state at the set rate. The player table, slot table and view lists are shared by
 * these steps, and Disconnect returns the session fields to their starting values. The server
 * hands view-ID batches to clients through a pair of RPCs. Log lines pass a debug level and then a
 * throttle kept per connection.
 */
#include "Runtime/network/NetworkManager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/network/AddressSwitch.h"
#include "Runtime/network/ConnectionTester.h"
#include "Runtime/network/MasterServerInterface.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/network/PingTime.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(NetworkManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(NetworkManager)

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
constexpr uint16_t kFacilitatorPort = 50005;
constexpr uint16_t kConnTesterPort = 10737;
constexpr uint16_t kProxyPort = 10746;
// Twelve attempts 500 ms apart span 6 seconds, the same length as kInternalConnectTimeout below.
constexpr int kConnectAttempts = 12;
constexpr int kConnectAttemptInterval = 500;
constexpr double kInternalConnectTimeout = 6.0;
constexpr uint16_t kCommandLineServerConnections = 32;

// Shared by the whole process, not held per manager. While it is null, script messages go to the
// active game objects instead.
NetworkManager::ScriptMessageSink s_ScriptMessageSink = nullptr;

// A binaryAddress of 0 marks an address whose port is known but whose host is not. ConnectToServer
// looks up the proxy host on seeing it, and TestConnection refuses to start.
SystemAddress NetworkAddressWithPort(uint16_t port)
{
    SystemAddress address;
    address.binaryAddress = 0;
    address.port = port;
    return address;
}

double NetworkWallSeconds()
{
    return double(std::time(nullptr));
}

double NetworkRealtimeSinceStartup()
{
    if (TimeManager* time = GetTimeManager())
        return time->GetRealtime();
    // Set on the first call that finds no TimeManager, so that call returns about 0 and later ones
    // count up from there. A steady clock keeps the value from jumping when the system time is
    // changed.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void* RunPing(void* ping)
{
    PingThreadRoutine(static_cast<PingTime*>(ping));
    return nullptr;
}

// Kit texts end with a newline of their own; the log adds one.
std::string NetworkLogText(const std::string& text)
{
    // Strips a single newline, so "a\n\n" becomes "a\n". The test for empty comes first because
    // back() on an empty string is undefined.
    if (!text.empty() && text.back() == '\n')
        return text.substr(0, text.size() - 1);
    return text;
}

// Stored form of one m_AssetToPrefab entry. Transfer copies map entries into these and back, and
// the names "first" and "second" are what the fields are stored under.
struct AssetPrefabPair
{
    ProjectGUID first;
    PPtr<GameObject> second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
} // namespace

// The cast is unchecked: whatever sits at kNetworkManagerIndex must be a NetworkManager.
NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetGameManagerPtr(kNetworkManagerIndex));
}

// Passing null takes the sink away and brings back delivery to the game objects.
void NetworkManager::SetScriptMessageSink(ScriptMessageSink sink)
{
    s_ScriptMessageSink = sink;
}

// The peer must exist before the RPC registrations, and Disconnect comes last because it uses the
// peer and puts the session fields into their disconnected state.
NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_FacilitatorAddress = NetworkAddressWithPort(kFacilitatorPort);
    m_ConnTesterAddress = NetworkAddressWithPort(kConnTesterPort);
    m_ProxyAddress = NetworkAddressWithPort(kProxyPort);
    m_NATTargetGUID.systemIndex = 0xFFFF;
    m_Peer = RakNet::RakNetworkFactory::GetRakPeerInterface();
    // The last argument comes back as userData in each call, and the static handlers cast it to
    // reach this object. The manager must therefore stay at the same address while the peer can
    // deliver RPCs.
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkInstantiate", &NetworkManager::RPCNetworkInstantiate, this);
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkDestroy", &NetworkManager::RPCNetworkDestroy, this);
    m_Peer->RegisterAsRemoteProcedureCall("__RPCReceiveViewIDBatch", &NetworkManager::RPCReceiveViewIDBatch, this);
    m_Peer->RegisterAsRemoteProcedureCall("__RPCRequestViewIDBatch", &NetworkManager::RPCRequestViewIDBatch, this);
    RegisterScriptRPCNames();
    m_Peer->SetOccasionalPing(true);
    // Batches hold 50 IDs and the minimum kept available is 100. StartServer reads these two
    // values back from the allocator and passes them on in the same order.
    m_Allocator.Initialize(50, 100, 0, -1);
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    // CleanupBeforeDestroy sets m_Peer to null after destroying it, so this branch acts just for
    // an object that never went through that cleanup.
    if (m_Peer != nullptr)
        RakNet::RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    m_Peer = nullptr;
}

// Covers the stored settings alone and leaves a running session as it is. The reverse map
// m_PrefabToAsset is rebuilt later, in AwakeAfterLoad.
void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

void NetworkManager::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    m_PrefabToAsset.clear();
    // Because emplace keeps an existing key, a prefab listed under two GUIDs maps back to the one
    // that comes first in the walk.
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset.emplace(prefab.GetInstanceID(), guid);
}

void NetworkManager::CleanupBeforeDestroy()
{
    // A ping ends within its one-second receive timeout.
    m_PingThread.WaitForExit();
    // Pings still waiting hold the reference QueuePing took, and it must be given back here
    // because they will never run.
    while (!m_PingQueue.empty())
    {
        m_PingQueue.back()->Release();
        m_PingQueue.pop_back();
    }
    m_ConnTester.reset();
    if (m_Peer != nullptr)
    {
        m_Peer->Shutdown(0);
        RakNet::RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
    // Views can outlive the manager, so they are told before the lists are emptied. The loop walks
    // m_AllViews itself, so ForgetManager must not lead to UnlinkView, which would erase from the
    // list during the walk.
    for (NetworkView* view : m_AllViews)
        view->ForgetManager();
    m_SyncViews.clear();
    m_NonSyncViews.clear();
    m_AllViews.clear();
    Super::CleanupBeforeDestroy();
}

// The result points into m_PrefabToAsset and stays valid until that map is next rebuilt. Null
// means the prefab has no stored asset GUID.
const NorvaGUID* NetworkManager::FindAssetOfPrefab(InstanceID prefab) const
{
    auto it = m_PrefabToAsset.find(prefab);
    return it != m_PrefabToAsset.end() ? &it->second : nullptr;
}

std::string NetworkManager::GetLocalIP() const
{
    const auto fallback = [] {
        const std::vector<std::string> addresses = MasterServerInterface::ListLocalAddresses();
        return addresses.empty() ? std::string("0.0.0.0") : addresses.front();
    };
    const int socketHandle = socket(AF_INET, SOCK_DGRAM, 0);
    if (socketHandle <= 0)
    {
        ErrorString(Format("GetLocalIP: Error setting socket: %s", std::strerror(errno)));
        if (socketHandle == 0)
            close(socketHandle);
        return "0.0.0.0";
    }
    std::string answer;
    // Connecting a UDP socket sends nothing: it only picks the route, and
    // with it the address this device would be seen from.
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(m_PublicAddress.port);
    // Copied without conversion, so binaryAddress must already be in network byte order. The port
    // is kept in host order and needs htons.
    target.sin_addr.s_addr = m_PublicAddress.binaryAddress;
    sockaddr_in own = {};
    socklen_t ownLength = sizeof(own);
    char text[INET_ADDRSTRLEN] = {};
    if (m_PublicAddress.binaryAddress == 0 || m_PublicAddress == RakNet::UNASSIGNED_SYSTEM_ADDRESS)
        answer = fallback();
    else if (connect(socketHandle, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
    {
        ErrorString(Format("GetLocalIP: Error during connect: %s", std::strerror(errno)));
        answer = fallback();
    }
    else if (getsockname(socketHandle, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0 ||
             inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text)) == nullptr)
    {
        ErrorString(Format("GetLocalIP: Error using getsockname: %s", std::strerror(errno)));
        answer = fallback();
    }
    else
        answer = text;
    // Each branch above has set the answer and read errno by now, so close cannot disturb the
    // logged error.
    close(socketHandle);
    return answer;
}

// Clock used for the log throttle, the ledger budgets and the send rate. A clock given to
// SetClocks takes the place of the default one.
double NetworkManager::Now() const
{
    return (m_Realtime != nullptr ? m_Realtime : &NetworkRealtimeSinceStartup)();
}

// Either clock may be null, which selects the built-in source for that one. The wall clock times
// the internal connect and the realtime clock serves Now().
void NetworkManager::SetClocks(Clock wallSeconds, Clock realtime)
{
    m_WallSeconds = wallSeconds;
    m_Realtime = realtime;
}

// --- logging by m_DebugLevel ---

bool NetworkManager::AdmitPacketLine(const RakNet::Packet* cause, const std::string& line, bool error) const
{
    // The kit's events of a server's connection coming and going are that
    // connection's doing as much as its messages.
    const bool session = cause != nullptr && m_PeerType == kServer && cause->length > 0 &&
                         (cause->data[0] == RakNet::ID_NEW_INCOMING_CONNECTION || cause->data[0] == RakNet::ID_DISCONNECTION_NOTIFICATION ||
                          cause->data[0] == RakNet::ID_CONNECTION_LOST);
    // Lines with no packet behind them, and local kit events outside the session ones above, are
    // not throttled. For example, ID_CONNECTION_LOST with fromPeer false is charged to the
    // connection on a server but passes freely on a client.
    if (cause == nullptr || (!cause->fromPeer && !session))
        return true;
    return AdmitConnectionLine(cause->systemAddress, line, error);
}

// The key is built from address and port, so two connections from one host are counted apart. Any
// summary the throttle returns is written even if this line is refused, and it lands in the log
// ahead of the line.
bool NetworkManager::AdmitConnectionLine(const SystemAddress& sender, const std::string& line, bool error) const
{
    PeerLogThrottle::Summary summary;
    const uint64_t connection = PeerLedger::ConnectionKey(sender.binaryAddress, sender.port);
    const bool admitted = m_Ledger.Lines().Admit(connection, line, error, Now(), summary, sender.ToString());
    WriteSummary(summary);
    return admitted;
}

// Lets a caller ask the throttle about an error line before writing it by its own means. Outside
// packet handling m_Packet is null and the answer is true.
bool NetworkManager::AdmitLine(const std::string& line) const
{
    return AdmitPacketLine(m_Packet, line, true);
}

void NetworkManager::WriteLine(LineLevel level, const std::string& text, InstanceID object) const
{
    WritePeerLine(m_Packet, level, text, object);
}

// The level is tested before the throttle, so a line hidden by m_DebugLevel uses up none of the
// connection's allowance. Errors need level 0 or more, information 1 and full detail 2, while
// kLineErrorAlways ignores the level.
void NetworkManager::WritePeerLine(const RakNet::Packet* cause, LineLevel level, const std::string& text, InstanceID object) const
{
    const bool error = level == kLineError || level == kLineErrorAlways;
    if ((level == kLineError && m_DebugLevel < 0) || (level == kLineInfo && m_DebugLevel < 1) || (level == kLineFull && m_DebugLevel < 2))
        return;
    if (!AdmitPacketLine(cause, text, error))
        return;
    NORVA_LOG_WITH_MODE(NetworkLogText(text), error ? kLogModeError : kLogModeLog, object);
}

// For lines about a connection when there is no packet to take the sender from. The throttle
// applies on a server alone; in other roles the level test decides by itself.
void NetworkManager::WriteConnectionLine(const SystemAddress& connection, LineLevel level, const std::string& text) const
{
    const bool error = level == kLineError || level == kLineErrorAlways;
    if ((level == kLineError && m_DebugLevel < 0) || (level == kLineInfo && m_DebugLevel < 1) || (level == kLineFull && m_DebugLevel < 2))
        return;
    if (m_PeerType == kServer && !AdmitConnectionLine(connection, text, error))
        return;
    NORVA_LOG_WITH_MODE(NetworkLogText(text), error ? kLogModeError : kLogModeLog, 0);
}

// Drops the throttle's record of a connection. Whatever was still counted there comes out as a
// last summary, so held-back lines are not lost without a trace.
void NetworkManager::ForgetConnectionLines(const SystemAddress& address)
{
    PeerLogThrottle::Summary summary;
    m_Ledger.Lines().Forget(PeerLedger::ConnectionKey(address.binaryAddress, address.port), Now(), summary, address.ToString());
    WriteSummary(summary);
}

void NetworkManager::WriteSummary(const PeerLogThrottle::Summary& summary)
{
    // Counted information lines sum up as information, not as an error.
    if (!summary.text.empty())
        NORVA_LOG_WITH_MODE(summary.text, summary.error ? kLogModeError : kLogModeLog, 0);
}

void NetworkManager::SendScriptMessage(const MessageRecord& message)
{
    // The sink's second argument says whether the message carries a number. It is false here, so
    // the 0 after it has no meaning.
    if (s_ScriptMessageSink != nullptr)
    {
        s_ScriptMessageSink(message, false, 0);
        return;
    }
    MessageData data;
    SendMessageToAllActiveGameObjects(message, data);
}

void NetworkManager::SendScriptMessage(const MessageRecord& message, int32_t argument)
{
    BroadcastScriptMessage(message, argument);
}

void NetworkManager::BroadcastScriptMessage(const MessageRecord& message, int32_t argument)
{
    if (s_ScriptMessageSink != nullptr)
    {
        s_ScriptMessageSink(message, true, argument);
        return;
    }
    MessageData data;
    // The integer is tagged with the parameter type the message itself declares, so receivers read
    // it as that type.
    data.SetInt(argument, message.parameterType);
    SendMessageToAllActiveGameObjects(message, data);
}

void NetworkManager::FailedToConnect(int reason)
{
    SendScriptMessage(Messages::kOnFailedToConnect, reason);
}

// --- session ---

void NetworkManager::Disconnect(int blockMilliseconds, bool resetSecurity)
{
    // The host entry is withdrawn before the peer shuts down, so the master server is told while
    // this side is still running.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        master->UnregisterHost();
        if (master->GetQueryPeer() != nullptr)
            master->GetQueryPeer()->Shutdown(200);
    }
    if (m_Peer != nullptr)
        m_Peer->Shutdown(unsigned(std::max(0, blockMilliseconds)), 0, RakNet::LOW_PRIORITY);
    // Sent before the fields below are cleared, so a script handling the message can still read
    // the role and player table of the session that is ending. A manager that was already
    // disconnected sends nothing.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendScriptMessage(Messages::kOnDisconnectedFromServer, RakNet::ID_DISCONNECTION_NOTIFICATION);
    // StartServer passes false when it ends an earlier session, so security set up on the peer
    // beforehand survives into the new server.
    if (resetSecurity && m_Peer != nullptr)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_RPCBuffer.clear();
    m_Ledger.Clear();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    m_SendGroupMask = 0;
    m_ServerAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    // Makes the first send pass due at once: at a rate of 15 the test is now > -1 + 0.067, which
    // holds for a clock starting at 0.
    m_LastSendTime = -1.0f;
    m_InternalConnectPending = false;
    m_InternalConnectTargets.clear();
    m_UsedSlots.clear();
    // Initial-state bits are indexed by player slot, and the slot table was just emptied. If the
    // bits stayed, the next player given slot 0 would count as having received full state already.
    for (NetworkView* view : m_AllViews)
    {
        view->ClearInitialStateBits();
        view->ClearOwnerIPv4();
    }
}

void NetworkManager::QuitCleanup()
{
    InputManager* input = GetInputManager();
    // Does nothing in ordinary play: the cleanup runs just when the input manager reports a quit
    // or unload request.
    if (input == nullptr || !(input->IsQuitRequested() || input->IsUnloadRequested()))
        return;
    // The peer may block for up to 100 ms so that disconnect notices can still go out before the
    // process ends.
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    if (m_Peer != nullptr && m_Peer->IsPluginAttached(&m_NatPunchthrough))
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    m_FacilitatorAddress = NetworkAddressWithPort(kFacilitatorPort);
    m_ConnTesterAddress = NetworkAddressWithPort(kConnTesterPort);
    m_ConnTester.reset();
    // Replaces a possible -2 from a test that could not start, which would otherwise make
    // TestConnection return early next time.
    m_ConnTesterStatus = -1;
    m_MaxConnections = 0;
    m_ProxyAddress = NetworkAddressWithPort(kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// A return of 0 means the request was sent, not that a connection exists; the outcome arrives
// later as a packet. Proxy failures give -2, and a peer that cannot start or refuses a direct
// request gives -3.
int NetworkManager::ConnectToServer(const std::string& host, uint16_t port, const std::string& password)
{
    if (m_Peer->IsPluginAttached(&m_NatPunchthrough))
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    // A peer that is already running is used as it is. A new one gets a single connection and
    // local port 0, which lets the system choose.
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0, nullptr))
    {
        LogErrorAlways("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    if (m_UseProxy)
    {
        // The lookup writes into m_ProxyAddress, so later connects find a host there and skip it.
        if (m_ProxyAddress.binaryAddress == 0 && !RakNet::LookupHostIPv4(m_DefaultProxyHost.c_str(), m_ProxyAddress))
        {
            LogErrorAlways("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
            return -2;
        }
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(), int(m_ProxyPassword.size()),
                             0, kConnectAttempts, kConnectAttemptInterval, 0))
        {
            LogErrorAlways(Format("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
            return -2;
        }
        LogInfo(Format("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str()));
        // The request went to the proxy, so the real server's address and password are kept here
        // for later use. If host does not parse as an address, m_ServerAddress keeps its earlier
        // value.
        SystemAddress server;
        if (server.FromString(host.c_str()))
        {
            server.port = port;
            m_ServerAddress = server;
        }
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (!m_Peer->Connect(host.c_str(), port, password.c_str(), int(password.size()), 0, kConnectAttempts, kConnectAttemptInterval, 0))
    {
        LogErrorAlways("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    LogInfo("Running as client. No player ID set yet.");
    return 0;
}

// Ends any earlier session first, then binds the peer. The role and player fields change after
// Startup has succeeded, so a failed start leaves the manager disconnected.
bool NetworkManager::StartServer(uint16_t port, uint16_t maxConnections, const std::string& password)
{
    if (m_PeerType != kDisconnected)
        Disconnect(0, false);
    // Binding to the loopback address means that just processes on this machine can reach the
    // server directly.
    if (!m_Peer->Startup(maxConnections, port, "127.0.0.1"))
    {
        LogErrorAlways(Format("Failed to start the network server on 127.0.0.1 port %u", unsigned(port)));
        return false;
    }
    m_Peer->SetIncomingPassword(password.c_str(), int(password.size()));
    m_PeerType = kServer;
    // The server is player 0, while -1 stands for an ID not yet known.
    m_PlayerID = 0;
    m_MaxConnections = maxConnections;
    m_SendGroupMask = ~0u;
    m_Allocator.Initialize(m_Allocator.GetBatchSize(), m_Allocator.GetMinimumAvailable(), 0, -1);
    // Must follow the changes to the role, player ID and allocator, because the views are given
    // their IDs again under those new values.
    RefreshViewOwners();
    // The port is read back from the peer because a requested port of 0 leaves the choice to the
    // system, and the argument would then log the wrong number.
    LogAlways(Format("Network server running on 127.0.0.1 port %u", unsigned(m_Peer->GetInternalID().port)));
    return true;
}

// Sends nothing itself: it records the targets and starts the timeout that FrameUpdate checks. An
// empty list leaves nothing pending, so no failure is reported for it.
void NetworkManager::StartInternalConnectAttempt(const std::vector<SystemAddress>& targets, const std::string& password)
{
    m_InternalConnectTargets = targets;
    m_ServerPassword = password;
    m_InternalConnectPending = !targets.empty();
    m_InternalConnectStart = std::floor((m_WallSeconds != nullptr ? m_WallSeconds : &NetworkWallSeconds)());
}

void NetworkManager::SetProxy(const SystemAddress& proxy, bool useProxy, const std::string& password)
{
    m_ProxyAddress = proxy;
    m_UseProxy = useProxy;
    m_ProxyPassword = password;
}

void NetworkManager::ApplyCommandLineSession()
{
    // Set before any work, so a bad switch or a failed connect is not tried again on the next
    // frame.
    m_CommandLineApplied = true;
    const std::string password = GetFirstCommandLineValue("networkPassword");
    // The outside servers' settings, before anything connects: a client
    // named a proxy reaches its server through it.
    if (ReadAddressSwitch("networkProxy", m_ProxyAddress))
        m_UseProxy = true;
    ReadAddressSwitch("natFacilitator", m_FacilitatorAddress);
    ReadAddressSwitch("networkPublicAddress", m_PublicAddress);
    if (HasCommandLineArgument("networkServer"))
    {
        const std::string text = GetFirstCommandLineValue("networkServer");
        char* end = nullptr;
        const long port = std::strtol(text.c_str(), &end, 10);
        // strtol stops at the first character it can't use, so "80x" fails on *end and "70000" on
        // the range. Empty text needs its own test because it would otherwise read as port 0,
        // which is allowed here.
        if (text.empty() || *end != '\0' || port < 0 || port > 65535)
            LogErrorAlways(Format("-networkServer needs a port from 0 to 65535, not '%s'", text.c_str()));
        else
            StartServer(uint16_t(port), kCommandLineServerConnections, password);
    }
    // A test hook naming the connection tester; a test starts at once.
    if (ReadAddressSwitch("connectionTester", m_ConnTesterAddress))
        TestConnection(true, false);
    if (HasCommandLineArgument("networkConnect"))
    {
        const std::string text = GetFirstCommandLineValue("networkConnect");
        // Splits at the last colon: "host:7777" gives "host" and 7777, while ":7777" and "host:"
        // are refused.
        const size_t colon = text.rfind(':');
        char* end = nullptr;
        const long port = colon != std::string::npos ? std::strtol(text.c_str() + colon + 1, &end, 10) : -1;
        // The missing-colon test must stay first. Without a colon strtol never ran and end is
        // still null, so *end would be a null read.
        if (colon == std::string::npos || colon == 0 || end == text.c_str() + colon + 1 || *end != '\0' || port < 1 || port > 65535)
            LogErrorAlways(Format("-networkConnect needs HOST:PORT, not '%s'", text.c_str()));
        else
            ConnectToServer(text.substr(0, colon), uint16_t(port), password);
    }
}

// --- the frame step ---

void NetworkManager::FrameUpdate()
{
    if (!m_CommandLineApplied)
        ApplyCommandLineSession();
    // The first packet is taken before the NAT, tester and ping steps; it
    // becomes the current one (whose sender the log throttle reads) only
    // when its turn comes.
    m_Packet = nullptr;
    // With the message queue stopped nothing is taken, and the packets wait inside the peer until
    // it runs again.
    RakNet::Packet* first = m_Peer != nullptr && m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;

    if (m_InternalConnectPending)
    {
        // Both times are whole seconds, so the real wait can be up to a second short: a start at
        // 10.9 counts as 10, and 16.0 already makes the difference 6.
        const double now = std::floor((m_WallSeconds != nullptr ? m_WallSeconds : &NetworkWallSeconds)());
        if (now - m_InternalConnectStart >= kInternalConnectTimeout)
        {
            m_InternalConnectPending = false;
            LogError("Unable to connect internally to NAT target(s), no response.");
            FailedToConnect(-5);
        }
    }
    if (m_ConnTester != nullptr)
        m_ConnTesterStatus = m_ConnTester->Update();
    // One ping runs at a time. The finished thread is joined before it is reused, and the ping
    // leaves the queue before it starts, so a failed Run must release its reference here.
    if (!m_PingQueue.empty() && !m_PingThread.IsRunning())
    {
        m_PingThread.WaitForExit();
        PingTime* ping = m_PingQueue.front();
        m_PingQueue.pop_front();
        m_PingThread.SetName("Ping");
        if (!m_PingThread.Run(&RunPing, ping))
            ping->Release();
    }
    // The timeout, tester and ping steps above need no peer and run without one; receiving and
    // sending stop here.
    if (m_Peer == nullptr)
        return;

    m_Packet = first;
    while (m_Packet != nullptr)
    {
        RakNet::Packet* packet = m_Packet;
        int id = packet->length > 0 ? packet->data[0] : 0;
        // A timestamped message holds the marker byte, eight bytes of time and then its real ID at
        // index 9. It needs at least 10 bytes for that, and a shorter one is handled as plain
        // ID_TIMESTAMP.
        if (id == RakNet::ID_TIMESTAMP)
            id = packet->length >= 10 ? packet->data[9] : int(RakNet::ID_TIMESTAMP);
        MasterServerInterface* master = GetMasterServerInterfacePtr();
        // Packets from the master server are told apart by sender address before their ID is
        // looked at, so ProcessPacket never sees them.
        if (master != nullptr && packet->systemAddress == master->GetMasterServerAddress())
            master->HandlePacket(*packet);
        else if (packet->length > 0)
            ProcessPacket(id);
        m_Peer->DeallocatePacket(packet);
        // The packet is freed, so m_Packet must not keep pointing to it: log lines written from
        // here on would read its sender.
        m_Packet = nullptr;
        // A handler may have stopped the queue, in which case the remaining packets stay in the
        // peer for a later frame.
        if (!m_MessageQueueRunning || m_Peer == nullptr)
            break;
        m_Packet = m_Peer->ReceiveIgnoreRPC();
    }

    if (m_Peer != nullptr && m_Peer->IsActive())
    {
        const float now = float(Now());
        // At the default rate of 15 a pass is due about every 67 ms, but no more than once per
        // frame. With no players the time is not moved on, so the first pass after a join need not
        // wait.
        if (now > m_LastSendTime + 1.0f / m_Sendrate && !m_Players.empty())
        {
            RunSendPass();
            m_LastSendTime = now;
        }
    }
    RakNet::RakSleep(0);
}

void NetworkManager::RunSendPass()
{
    ++m_SendPassCount;
    const SystemAddress own = m_Peer->GetInternalID();
    // A send may log or fail but never changes the list; a copy keeps the
    // walk safe should a script message ever remove a view meanwhile.
    const std::vector<NetworkView*> views = m_SyncViews;
    for (NetworkView* view : views)
    {
        // Taking the group modulo 32 keeps the shift within the mask: group 33 tests bit 1.
        // Disconnect clears the mask and StartServer sets all its bits.
        if ((m_SendGroupMask & (1u << (view->GetGroup() % 32u))) == 0)
            continue;
        // A client sends the views it owns, recognised by its own internal address, and sends them
        // to the server. The server goes through the whole synchronized list.
        if (m_PeerType == kClient)
        {
            if (view->GetOwnerAddress() == own)
                view->SendStateUpdate(m_ServerAddress, false);
        }
        else if (m_PeerType == kServer)
            view->SendStateUpdate(view->GetOwnerAddress(), true);
    }
}

void NetworkManager::RefreshViewOwners()
{
    // The ID itself does not change. Setting it again makes SetViewID redo whatever it works out
    // from the ID under the present role.
    ForEachViewOfLiveObjects([](NetworkView& view) { view.SetViewID(view.GetViewID()); });
}

// --- players ---

int32_t NetworkManager::AllocateInitIndex()
{
    // A reused slot must not keep what its last player was sent or kept
    // out of: the new player gets every view's full state.
    for (size_t i = 0; i < m_UsedSlots.size(); ++i)
    {
        // The lowest free slot wins: with slots 0 and 2 taken, the new player gets 1. Keeping
        // indices low keeps the per-view bits in use few.
        if (!m_UsedSlots[i])
        {
            m_UsedSlots[i] = true;
            ForEachViewOfLiveObjects([&](NetworkView& view) {
                view.SetInitialStateSent(int32_t(i), false);
                view.SetScope(int32_t(i), true);
            });
            return int32_t(i);
        }
    }
    // A slot at the end was not used before in this session, so it needs scope but no reset of
    // sent state. That relies on Disconnect clearing the slot table and the views' initial-state
    // bits together.
    m_UsedSlots.push_back(true);
    const int32_t index = int32_t(m_UsedSlots.size() - 1);
    ForEachViewOfLiveObjects([&](NetworkView& view) { view.SetScope(index, true); });
    return index;
}

// Returns the player ID, not a position in the table or the slot index. The answer is -1 for an
// unknown address, which RequestViewIDBatch takes as a refusal.
int32_t NetworkManager::GetPlayerIndex(const SystemAddress& address) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return player.playerID;
    return -1;
}

// The result points into m_Players, so it must not be held across anything that can add or remove
// players, script messages included.
NetworkPlayerRecord* NetworkManager::FindPlayer(const SystemAddress& address)
{
    for (NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

NetworkPlayerRecord* NetworkManager::FindPlayerByID(int32_t playerID)
{
    for (NetworkPlayerRecord& player : m_Players)
        if (player.playerID == playerID)
            return &player;
    return nullptr;
}

bool NetworkManager::MaySendToPlayer(const SystemAddress& address, uint32_t group)
{
    const NetworkPlayerRecord* player = FindPlayer(address);
    if (player == nullptr)
    {
        LogInfo(Format("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str()));
        return false;
    }
    // Groups from 32 up are refused before the shift, which would be undefined for a 32-bit value.
    return group < 32 && (player->sendGroupMask & (1u << group)) != 0;
}

// Called for a session lost from the other side. Scripts hear of it while the role and player
// table still stand; the peer itself is left running, unlike in Disconnect.
void NetworkManager::ServerDisconnected(int reason)
{
    SendScriptMessage(Messages::kOnDisconnectedFromServer, reason);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

void NetworkManager::PlayerDisconnected(const SystemAddress& address)
{
    NetworkPlayerRecord* player = FindPlayer(address);
    if (player == nullptr)
    {
        LogErrorAlways("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Marked before the script message, so code reached from it can tell that this player is
    // leaving although the record is still in the table.
    player->disconnected = true;
    // Copied out because the script may change the table and leave the pointer dangling; the ID is
    // still needed for the cleanup further down.
    const int32_t playerID = player->playerID;
    SendScriptMessage(Messages::kOnPlayerDisconnected, playerID);
    // The script may have changed the table meanwhile: look again.
    auto it = std::find_if(m_Players.begin(), m_Players.end(), [&](const NetworkPlayerRecord& record) { return record.address == address; });
    if (it == m_Players.end())
        return;
    // Opens the slot for AllocateInitIndex to hand out again. A negative slotIndex belongs to a
    // player that was never given one.
    if (it->slotIndex >= 0 && size_t(it->slotIndex) < m_UsedSlots.size())
        m_UsedSlots[size_t(it->slotIndex)] = false;
    m_Players.erase(it);
    // A reconnect is a new player: the calls the old one buffered would
    // otherwise stay for every later joiner, beyond any budget.
    m_RPCBuffer.erase(std::remove_if(m_RPCBuffer.begin(), m_RPCBuffer.end(), [&](const BufferedRPC& entry) { return entry.playerID == playerID; }),
                      m_RPCBuffer.end());
    // Its view-ID batches are free again once no view of a live object
    // holds an ID of theirs. Its ledger goes; its clones stay for the
    // scripts to keep or destroy, among the departed players' share.
    m_Allocator.ReleaseBatchesOf(playerID);
    DestroyDepartedClones(m_Ledger.Leave(PeerLedger::ConnectionKey(address.binaryAddress, address.port)));
}

std::string NetworkManager::GetIPAddress(int32_t player) const
{
    // On a server behind a proxy, player -2 stands for the address others reach it by. It is not
    // in the table, so it has to be answered before the search.
    if (player == -2 && m_PeerType == kServer && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    for (const NetworkPlayerRecord& record : m_Players)
        if (record.playerID == player)
            return record.address == RakNet::UNASSIGNED_SYSTEM_ADDRESS ? std::string() : record.address.ToString(false);
    return std::string();
}

uint16_t NetworkManager::GetPort(int32_t player) const
{
    if (player == -2 && m_PeerType == kServer && m_UseProxy)
        return m_RelayPort;
    for (const NetworkPlayerRecord& record : m_Players)
        if (record.playerID == player)
            return record.address == RakNet::UNASSIGNED_SYSTEM_ADDRESS ? 0 : record.address.port;
    return 0;
}

std::string NetworkManager::GetGUID(int32_t player) const
{
    if (player == -2 && m_PeerType == kServer && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    for (const NetworkPlayerRecord& record : m_Players)
        if (record.playerID == player)
            return record.guid;
    // An unknown player gives the text "0", whereas GetIPAddress gives an empty string.
    return "0";
}

std::string NetworkManager::GetLocalGUID() const
{
    // Asking with the unassigned address yields this peer's own GUID.
    return m_Peer->GetGuidFromSystemAddress(RakNet::UNASSIGNED_SYSTEM_ADDRESS).ToString();
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).ToString(false);
}

uint16_t NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).port;
}

uint16_t NetworkManager::GetLocalPort() const
{
    // An inactive peer has no bound port, so 0 is returned. TestConnection passes this value to
    // the tester.
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

// --- views ---

void NetworkManager::SwapFacilitator(const SystemAddress& address)
{
    // Asked before m_FacilitatorAddress changes, since it concerns the old address. A new
    // connection is opened just when the old one was up; otherwise the address is merely recorded.
    const bool connected = m_Peer != nullptr && m_Peer->IsConnected(m_FacilitatorAddress);
    if (connected)
        m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, RakNet::LOW_PRIORITY);
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (connected && !m_Peer->Connect(address.ToString(false).c_str(), address.port, nullptr, 0, 0, 12, 500, 0))
        LogErrorAlways("Internal problem connecting to new facilitator address");
}

// m_AllViews holds a view at most once, and the view's linked flag changes together with its place
// in that list.
void NetworkManager::LinkView(NetworkView* view)
{
    if (view != nullptr && std::find(m_AllViews.begin(), m_AllViews.end(), view) == m_AllViews.end())
    {
        m_AllViews.push_back(view);
        view->SetLinked(true);
    }
}

void NetworkManager::AddView(NetworkView* view)
{
    if (view == nullptr)
        return;
    LinkView(view);
    // Just the chosen list is checked for duplicates. A view whose synchronization mode changes
    // must go through RemoveView first, or it would end up in both lists and be found in the wrong
    // one.
    std::vector<NetworkView*>& list = view->GetStateSynchronization() != 0 ? m_SyncViews : m_NonSyncViews;
    if (std::find(list.begin(), list.end(), view) == list.end())
        list.push_back(view);
}

// Starts a test or reports on the last one. The status is -1 while there is no result and -2 when
// the test could not start; other values come from the tester's Update in FrameUpdate.
int32_t NetworkManager::TestConnection(bool forceTest, bool natTest)
{
    // A test that ran, or could not start, answers until one is forced.
    if (!forceTest && (m_ConnTester != nullptr || m_ConnTesterStatus == -2))
        return m_ConnTesterStatus;
    m_ConnTester.reset();
    m_ConnTesterStatus = -1;
    if (m_ConnTesterAddress.binaryAddress == 0)
    {
        LogError("No connection tester address is set, the connection test cannot start.");
        m_ConnTesterStatus = -2;
        return m_ConnTesterStatus;
    }
    m_ConnTester = std::make_unique<ConnectionTester>(m_ConnTesterAddress, natTest ? ConnectionTester::kNATTypeTest : ConnectionTester::kPublicAddressTest,
                                                      GetLocalPort());
    // The tester has a peer of its own, so a test neither needs nor disturbs the session's
    // connections.
    RakNet::RakPeerInterface* peer = m_ConnTester->GetPeer();
    if (!peer->Startup(1, 0, nullptr) ||
        !peer->Connect(m_ConnTesterAddress.ToString(false).c_str(), m_ConnTesterAddress.port, nullptr, 0, 0, 12, 500, 0))
    {
        LogError(Format("Failed to connect to connection tester at %s", m_ConnTesterAddress.ToString().c_str()));
        // With the tester gone, FrameUpdate no longer overwrites the status, so the -2 set next
        // stays until a forced test.
        m_ConnTester.reset();
        m_ConnTesterStatus = -2;
        return m_ConnTesterStatus;
    }
    LogInfo(Format("Connecting to connection tester at %s", m_ConnTesterAddress.ToString().c_str()));
    return m_ConnTesterStatus;
}

void NetworkManager::QueuePing(PingTime* ping)
{
    if (ping == nullptr)
        return;
    // The queue holds its own reference, so the caller may release the ping at once. It starts
    // when FrameUpdate finds the ping thread idle.
    ping->Retain();
    m_PingQueue.push_back(ping);
}

bool NetworkManager::IsViewOfLiveObject(const NetworkView& view)
{
    // An asset loaded from a file stays persistent; what a scene loads, and
    // what is made at run time, is not.
    return !view.IsPersistent();
}

std::vector<uint32_t> NetworkManager::BatchesHeldByViews() const
{
    std::vector<uint32_t> batches;
    const uint32_t size = m_Allocator.GetBatchSize();
    ForEachViewOfLiveObjects([&](const NetworkView& view) {
        // A batch is a run of consecutive IDs, so dividing gives its number: with batches of 50,
        // ID 120 lies in batch 2. Scene IDs are numbered apart from these and are left out.
        if (view.GetViewID().m_Type == NetworkViewID::kAllocatedID)
            batches.push_back(size == 0 ? 0 : view.GetViewID().m_ID / size);
    });
    std::sort(batches.begin(), batches.end());
    // unique removes just neighbouring duplicates, which is why the sort has to come first.
    batches.erase(std::unique(batches.begin(), batches.end()), batches.end());
    return batches;
}

// Searches the two lists filled by AddView. A view that was linked but never added is not found,
// and a miss is logged whatever the debug level.
NetworkView* NetworkManager::FindView(const NetworkViewID& id) const
{
    for (const std::vector<NetworkView*>* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == id)
                return view;
    LogErrorAlways(Format("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str()));
    return nullptr;
}

// Takes the view out of lookup and sending but leaves it in m_AllViews, so Disconnect and
// CleanupBeforeDestroy still reach it.
void NetworkManager::RemoveView(NetworkView* view)
{
    for (std::vector<NetworkView*>* list : {&m_SyncViews, &m_NonSyncViews})
        list->erase(std::remove(list->begin(), list->end(), view), list->end());
}

// Undoes both AddView and LinkView. Unlike those two, it needs a view that is not null.
void NetworkManager::UnlinkView(NetworkView* view)
{
    RemoveView(view);
    m_AllViews.erase(std::remove(m_AllViews.begin(), m_AllViews.end(), view), m_AllViews.end());
    view->SetLinked(false);
}

NetworkViewID NetworkManager::NextSceneViewID() const
{
    // Goes one past the highest ID in use and does not fill gaps: with 1, 2 and 7 taken the result
    // is 8. With no scene views it is 1, the lowest value ValidateSceneViewID accepts.
    uint32_t highest = 0;
    ForEachViewOfLiveObjects([&](const NetworkView& view) {
        if (view.GetViewID().m_Type == NetworkViewID::kSceneID)
            highest = std::max(highest, view.GetViewID().m_ID);
    });
    return NetworkViewID::Scene(highest + 1, 0);
}

// Keeps the ID if it is a scene ID of at least 1 that no other live view holds; otherwise a new
// one is returned. The view itself is skipped, or its own ID would count as a duplicate.
NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView* view, const NetworkViewID& id) const
{
    bool valid = id.m_ID >= 1 && id.m_Type == NetworkViewID::kSceneID;
    ForEachViewOfLiveObjects([&](const NetworkView& other) { valid = valid && (&other == view || other.GetViewID() != id); });
    if (valid)
        return id;
    LogAlways(Format("Fixing invalid scene view ID %s", id.ToString().c_str()));
    return NextSceneViewID();
}

// --- view-ID batch RPCs ---

void NetworkManager::RPCRequestViewIDBatch(RakNet::RPCParameters* parameters)
{
    // userData is the manager that the constructor registered with this call.
    static_cast<NetworkManager*>(parameters->userData)->RequestViewIDBatch(*parameters);
}

void NetworkManager::RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters)
{
    static_cast<NetworkManager*>(parameters->userData)->ReceiveViewIDBatch(*parameters);
}

void NetworkManager::RequestViewIDBatch(RakNet::RPCParameters& parameters)
{
    // Outside the server role the player counts as unknown, so a client that receives this request
    // refuses it.
    const int32_t player = m_PeerType == kServer ? GetPlayerIndex(parameters.sender) : -1;
    if (player < 0)
    {
        LogError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // Each client may hold its first batches and a bounded number more: the
    // owners table must not grow at a client's request without end.
    if (!m_Ledger.Charge(PeerLedger::ConnectionKey(parameters.sender.binaryAddress, parameters.sender.port), PeerLedger::kViewIDBatch, 1.0, Now()))
    {
        LogError(Format("Refused a view ID batch to player %d: it asked for %u beyond its first ones already", player, kMaxRequestedBatchesPerPlayer));
        return;
    }
    // The batches that live views still use are passed along so the allocator can avoid giving out
    // IDs that are in use.
    const uint32_t batch = m_Allocator.AllocateBatch(player, BatchesHeldByViews());
    BitStream reply;
    reply.Write(batch);
    // Sent to the requester alone, reliably. The reply is the bare 32-bit batch number, which is
    // why ReceiveViewIDBatch demands at least 32 bits.
    if (m_Peer->RPC("__RPCReceiveViewIDBatch", &reply, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, parameters.sender, false, nullptr))
        LogFull(Format("Sent batch %d of size %d to %d\n", int(batch), int(m_Allocator.GetBatchSize()), player));
    else
        LogError("Failed to send RPC batch to client!");
}

void NetworkManager::ReceiveViewIDBatch(RakNet::RPCParameters& parameters)
{
    // The bit count is rounded up to whole bytes, so 33 bits make 5. With false the stream reads
    // the RPC's buffer in place and must not outlive it.
    BitStream in(parameters.input, (parameters.numberOfBitsOfData + 7) / 8, false);
    uint32_t batch = 0;
    // A batch counts only if this side is a client and the sender is its server; from elsewhere it
    // could bring in IDs that belong to another player.
    if (parameters.numberOfBitsOfData < 32 || !in.Read(batch) || m_PeerType != kClient || parameters.sender != m_ServerAddress)
    {
        LogError("Failed receiving RPC batch index");
        return;
    }
    m_Allocator.FeedAvailableBatch(batch);
    // Accepted replies alone lower the count, so after a rejected one the request is still listed
    // as outstanding.
    m_Allocator.ChangeOutstandingBatchRequests(-1);
}

// --- stored form ---

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    // The map is stored as a list of pairs. It is filled from the map in every mode, so writing
    // has its data ready and a remap pass has references to work on.
    StoredMap<AssetPrefabPair> pairs;
    pairs.reserve(m_AssetToPrefab.size());
    for (const auto& [guid, prefab] : m_AssetToPrefab)
    {
        AssetPrefabPair pair;
        // The stored GUID and the runtime GUID are separate types with four data elements each, so
        // they are copied element by element.
        std::copy(guid.data, guid.data + 4, pair.first.data);
        pair.second = prefab;
        pairs.push_back(pair);
    }
    transfer.Transfer(pairs, "m_AssetToPrefab", kMetaReferenceMember);
    // A remap changes the prefab references inside the temporary list, so the map has to be
    // rebuilt from it just as after reading. Plain writing leaves the map untouched.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemap)
    {
        m_AssetToPrefab.clear();
        for (const AssetPrefabPair& pair : pairs)
        {
            NorvaGUID guid;
            std::copy(pair.first.data, pair.first.data + 4, guid.data);
            // A key stored twice keeps its first entry.
            m_AssetToPrefab.emplace(guid, pair.second);
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(NetworkManager)
