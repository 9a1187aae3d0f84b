#pragma once
// The manager of the legacy multiplayer layer: one kit peer, whether this
// system is disconnected, a server or a client, the connected players, the
// view-ID allocator and the proxy and NAT settings. Each frame it drains the
// peer's packets into ProcessPacket and runs the state-send pass at the send
// rate. Every message is checked against who may send it before it changes
// anything.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/NatPunchthroughClient.h"
#include "Platform/NetworkKit/NetworkTypes.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/GUID.h"
#include "Runtime/network/NetworkViewID.h"
#include "Runtime/network/PeerLedger.h"
#include "Runtime/network/ViewIDAllocator.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

namespace RakNet
{
class RakPeerInterface;
struct RPCParameters;
}
class NetworkView;
class PingTime;
class ConnectionTester;
struct MessageRecord;

// Engine message ids, after the kit's.
enum NetworkMessageID : uint8_t
{
    kStateUpdateMessage = 127,
    kInitialStateMessage = 128,
    kClientInitializationMessage = 129,
    kRemoveRPCsMessage = 130,
    kClientInitializationRequestMessage = 131,
    kProxyClientInitializationMessage = 132,
    kProxyStateMessage = 133,
    kRelayToOneMessage = 134,
    kRelayedFromOneMessage = 135,
    kProxyServerInitializationMessage = 136,
};

struct NetworkPlayerRecord
{
    int32_t playerID = -1;
    int32_t slotIndex = 0;
    RakNet::SystemAddress address;
    uint32_t receiveGroupMask = ~0u;
    uint32_t sendGroupMask = ~0u;
    bool disconnected = false;
    bool relayed = false;
    std::string guid;
};

// A call the server keeps for players that join later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int32_t playerID = -1;
    uint32_t group = 0;
    // The call's data, rounded up to whole bytes.
    std::vector<uint8_t> payload;
};

struct GUIDKeyLess
{
    bool operator()(const NorvaGUID& a, const NorvaGUID& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        return false;
    }
};

class NetworkManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(NetworkManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(NetworkManager)
public:
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };
    typedef std::map<NorvaGUID, PPtr<GameObject>, GUIDKeyLess> AssetToPrefab;

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;

    void Reset() override;
    void AwakeAfterLoad(int mode) override;
    void CleanupBeforeDestroy() override;
    bool ClassTraitA() const override { return true; }
    void OnQuit() override { QuitCleanup(); }
    void FrameUpdate() override;

    void QuitCleanup();
    void Disconnect(int blockMilliseconds, bool resetSecurity);
    // 0 started, -2 the proxy cannot be reached, -3 no connection started.
    int ConnectToServer(const std::string& host, uint16_t port, const std::string& password);
    // Serves on 127.0.0.1 (a test hook of the player: server mode is not
    // entered by anything else). Port 0 lets the kernel pick.
    bool StartServer(uint16_t port, uint16_t maxConnections, const std::string& password);
    void ProcessPacket(int id);
    void ServerDisconnected(int reason);
    void PlayerDisconnected(const RakNet::SystemAddress& address);
    int32_t AllocateInitIndex();

    // Player ID of the first record with the address, -1 for none.
    int32_t GetPlayerIndex(const RakNet::SystemAddress& address) const;
    NetworkPlayerRecord* FindPlayer(const RakNet::SystemAddress& address);
    NetworkPlayerRecord* FindPlayerByID(int32_t playerID);
    bool MaySendToPlayer(const RakNet::SystemAddress& address, uint32_t group);

    int32_t GetPlayerID() const { return m_PlayerID; }
    int32_t GetMaxConnections() const { return m_MaxConnections; }
    std::string GetIPAddress(int32_t player) const;
    uint16_t GetPort(int32_t player) const;
    std::string GetGUID(int32_t player) const;
    std::string GetLocalGUID() const;
    std::string GetExternalIP() const;
    uint16_t GetExternalPort() const;
    uint16_t GetLocalPort() const;
    // This device's IPv4 address as text: the one a UDP socket aimed at the
    // public address setting ("-networkPublicAddress IPV4:PORT", unset by
    // default, so nothing outside is named) takes, else the first address
    // of the interface list, else "0.0.0.0".
    std::string GetLocalIP() const;
    void SetPublicAddress(const RakNet::SystemAddress& address) { m_PublicAddress = address; }

    // View IDs.
    int32_t GetViewIDOwner(const NetworkViewID& id) const { return m_Allocator.FindOwner(id); }
    bool IsViewIDMine(const NetworkViewID& id) const { return GetViewIDOwner(id) == m_PlayerID; }
    NetworkViewID NextSceneViewID() const;
    NetworkViewID ValidateSceneViewID(const NetworkView* view, const NetworkViewID& id) const;
    ViewIDAllocator& GetAllocator() { return m_Allocator; }
    // A loaded view joins the all-views list, enabled or not; enabling adds
    // it to the synchronised or unsynchronised list and disabling takes it
    // out of that one only; destruction unlinks it from all three.
    void LinkView(NetworkView* view);
    void AddView(NetworkView* view);
    void RemoveView(NetworkView* view);
    void UnlinkView(NetworkView* view);
    // The level prefix scene views take when they awake after loading.
    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }

    // A direct attempt on the local network: the first pong from one of
    // the named addresses connects to it; none for 6 seconds ends it.
    void StartInternalConnectAttempt(const std::vector<RakNet::SystemAddress>& targets, const std::string& password);

    // Proxy settings. The default proxy host (empty here, so nothing is
    // looked up) names the proxy while its address is unset.
    void SetProxy(const RakNet::SystemAddress& proxy, bool useProxy, const std::string& password);
    bool GetUseProxy() const { return m_UseProxy; }
    const RakNet::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetDefaultProxyHost(const std::string& host) { m_DefaultProxyHost = host; }
    const RakNet::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    // A master server's redirect: the facilitator moves (a connection to the
    // old one moves with it), and the old master server and facilitator are
    // remembered, so their disconnect notices are not taken for a player's.
    void SwapFacilitator(const RakNet::SystemAddress& address);
    void SetPreviousMasterServerAddress(const RakNet::SystemAddress& address) { m_PreviousMasterServerAddress = address; }
    const RakNet::SystemAddress& GetPreviousFacilitatorAddress() const { return m_PreviousFacilitatorAddress; }

    int32_t GetPeerType() const { return m_PeerType; }
    const std::vector<NetworkPlayerRecord>& GetPlayers() const { return m_Players; }
    RakNet::RakPeerInterface* GetPeer() const { return m_Peer; }
    const RakNet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    int32_t GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetMinimumAllocatableViewIDs(int32_t count) { m_MinimumAllocatableViewIDs = count; }
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    // The asset GUID of a prefab, from the map rebuilt at load.
    const NorvaGUID* FindAssetOfPrefab(InstanceID prefab) const;
    // How many state-send passes ran (a pass runs only with players).
    int GetSendPassCount() const { return m_SendPassCount; }

    // The clocks the frame step reads: whole wall seconds for the NAT
    // attempt, real time since start-up for the send rate. Tests set their own.
    typedef double (*Clock)();
    void SetClocks(Clock wallSeconds, Clock realtime);
    // Where the script messages go (all active game objects unless set).
    typedef void (*ScriptMessageSink)(const MessageRecord& message, bool hasArgument, int32_t argument);
    static void SetScriptMessageSink(ScriptMessageSink sink);
    // A message with an argument to the sink, or to every active game object.
    static void BroadcastScriptMessage(const MessageRecord& message, int32_t argument);
    // The log levels: errors at 0 and up (or always), information at 1,
    // the full trace at 2, messages always.
    enum LineLevel
    {
        kLineError,
        kLineErrorAlways,
        kLineInfo,
        kLineFull,
        kLineAlways,
    };
    void LogError(const std::string& text) const { WriteLine(kLineError, text); }
    void LogErrorAlways(const std::string& text) const { WriteLine(kLineErrorAlways, text); }
    void LogInfo(const std::string& text) const { WriteLine(kLineInfo, text); }
    void LogFull(const std::string& text) const { WriteLine(kLineFull, text); }
    void LogAlways(const std::string& text) const { WriteLine(kLineAlways, text); }
    // Every line of this layer is written here, about the object when one
    // is named. A line written while a peer's message is handled is that
    // peer's doing and is throttled per connection (PeerLogThrottle).
    void WriteLine(LineLevel level, const std::string& text, InstanceID object = 0) const;
    // The same for a line the packet caused, whichever peer took it in.
    void WritePeerLine(const RakNet::Packet* cause, LineLevel level, const std::string& text, InstanceID object = 0) const;
    // A line of a server's session with the connection, written outside its
    // messages (the send pass's): throttled as that connection's.
    void WriteConnectionLine(const RakNet::SystemAddress& connection, LineLevel level, const std::string& text) const;
    // Whether a line the packet being handled caused may be written (for
    // lines written elsewhere, such as a script's exception).
    bool AdmitLine(const std::string& line) const;
    // A connection ended: the peer log forgets it (saying what it left out).
    void ForgetConnectionLines(const RakNet::SystemAddress& address);
    // RPCs. A server passes calls for other players on by the call's mode
    // (1 all others, 2 all, 3 one named player; bit 2 buffers it for players
    // that join later). A client does nothing here.
    void RelayRPC(const char* name, int mode, const NetworkViewID& view, uint32_t group, const RakNet::RakNetTime* timestamp,
                  const RakNet::SystemAddress& sender, const RakNet::BitStream& payload);
    // A relay (a peer's call passed on) takes at most kRelayQueueShare of a
    // player's queue; the system's own calls may take all of it.
    void SendRPCToPlayers(const char* name, const RakNet::BitStream& payload, int priority, const RakNet::SystemAddress& excluded,
                          const RakNet::RakNetTime* timestamp, uint32_t group, bool relay = true);
    void RelayRPCToPlayer(const char* name, const RakNet::BitStream& payload, int32_t player);
    void AddRPCToBuffer(const char* name, int32_t player, const NetworkViewID& view, uint32_t group, const RakNet::BitStream& payload);
    void SendBufferedRPCs(const NetworkPlayerRecord& player);
    // Player -1 and a zero view match every entry; a client asks the server.
    void RemoveRPCs(int32_t player, const NetworkViewID& view, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // Calls one player may have buffered, and their bytes (its ledger's
    // counts), and the bytes of all buffered calls; more are passed on but
    // not kept, since every later player is sent them all.
    static constexpr size_t kMaxBufferedRPCsPerPlayer = PeerLedger::kMaxBufferedCalls;
    static constexpr size_t kMaxBufferedRPCBytesPerPlayer = PeerLedger::kMaxBufferedBytes;
    // All buffered calls: every player slot's share and the server's, so
    // that some players cannot take the others' share.
    size_t GetMaxBufferedRPCBytes() const { return kMaxBufferedRPCBytesPerPlayer * (size_t(std::max<int32_t>(m_MaxConnections, 1)) + 1); }
    // The names scripts declare as RPCs: each arrives at NetworkView.
    static void RegisterScriptRPCName(const char* name);

    // Queues an echo to the record's address, taking a reference; the frame
    // step measures one at a time on the ping thread.
    void QueuePing(PingTime* ping);

    // Starts a connection test against the tester when none runs, or a new
    // one when forced (a NAT type test, or a public address test asking the
    // tester to connect back to the local port); the status so far, which
    // the frame step keeps reading while the test runs.
    int32_t TestConnection(bool forceTest, bool natTest);
    int32_t GetConnectionTestStatus() const { return m_ConnTesterStatus; }
    ConnectionTester* GetConnectionTester() const { return m_ConnTester.get(); }
    const RakNet::SystemAddress& GetConnectionTesterAddress() const { return m_ConnTesterAddress; }
    void SetConnectionTesterAddress(const RakNet::SystemAddress& address) { m_ConnTesterAddress = address; }

    // The view with the ID, or none (logged).
    NetworkView* FindView(const NetworkViewID& id) const;
    // The views of live objects: those of scene objects and of objects
    // made at run time, never a prefab asset's own view (assets load with
    // the views linked too). Every check of which IDs are taken asks this.
    static bool IsViewOfLiveObject(const NetworkView& view);
    template<class Visit>
    void ForEachViewOfLiveObjects(Visit visit) const;
    // The batches that the views of live objects hold allocated IDs of, in order.
    std::vector<uint32_t> BatchesHeldByViews() const;
    size_t GetUsedSlotCount() const { return m_UsedSlots.size(); }
    // Limit of the view-ID batches a player may request beyond its first ones.
    static constexpr uint32_t kMaxRequestedBatchesPerPlayer = uint32_t(PeerLedger::kMaxViewIDBatches);

    // Objects a player's Network.Instantiate made that may live at once,
    // and those of all players, departed ones included: each player slot's
    // share and the departed players'. The clones of players who left stay
    // (scripts decide what becomes of them) up to the ledger's departed
    // share, the oldest destroyed beyond it, and count against nobody.
    static constexpr size_t kMaxClonesPerPlayer = PeerLedger::kMaxClones;
    size_t GetMaxClonesInAll() const { return kMaxClonesPerPlayer * (size_t(std::max<int32_t>(m_MaxConnections, 1)) + 1); }
    // A relayed call may take at most this much of what waits to go to a
    // player: the rest is kept for this system's own states and calls.
    static constexpr size_t kRelayQueueShare = RakNet::kMaxQueuedBytes / 2;
    // What each player has made this system do (calls, clones, buffered
    // calls, batches, lines), against its budgets.
    PeerLedger& GetLedger() { return m_Ledger; }
    // Charges a server's ledger of the sender; past the budget the call is
    // dropped with a line (throttled as every peer's line).
    // The call is named by its kind and, for a script's call, its name.
    bool ChargeSender(const RakNet::SystemAddress& sender, PeerLedger::Work work, double amount, const char* call, const char* name = nullptr);

    // The receiving side of Network.Instantiate: the clone, or none.
    GameObject* ReceiveNetworkInstantiate(RakNet::BitStream& stream, const RakNet::SystemAddress& sender, const RakNet::RakNetTime* timestamp);

private:
    static void RPCNetworkInstantiate(RakNet::RPCParameters* parameters);
    static void RPCNetworkDestroy(RakNet::RPCParameters* parameters);
    void NetworkInstantiate(RakNet::RPCParameters& parameters);
    void NetworkDestroy(RakNet::RPCParameters& parameters);
    static void RPCRequestViewIDBatch(RakNet::RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters);
    void RequestViewIDBatch(RakNet::RPCParameters& parameters);
    void ReceiveViewIDBatch(RakNet::RPCParameters& parameters);

    void ProcessConnectionAccepted(const RakNet::SystemAddress& sender);
    void ProcessDisconnectNotice(int id, const RakNet::SystemAddress& sender);
    void ProcessRelayed(const RakNet::SystemAddress& proxy);
    void ProcessProxyServerInitialization();
    void AcceptClient(const RakNet::SystemAddress* relayedSender, RakNet::BitStream& stream);
    void ReceiveClientInitialization();
    void ReceiveStateUpdate(const RakNet::SystemAddress& sender);
    bool IsFromProxy(const RakNet::SystemAddress& sender) const;
    bool AdmitPacketLine(const RakNet::Packet* cause, const std::string& line, bool error) const;
    bool AdmitConnectionLine(const RakNet::SystemAddress& sender, const std::string& line, bool error) const;
    static void WriteSummary(const PeerLogThrottle::Summary& summary);
    void RunSendPass();
    // Real time since start-up, seconds (the send rate's and the ledger's clock).
    double Now() const;
    // Destroys departed players' clones beyond the ledger's share, and
    // tells every player.
    void DestroyDepartedClones(const std::vector<InstanceID>& roots);
    // Whether a relay of the bytes to the player fits its queue share.
    bool RelayFits(const NetworkPlayerRecord& player, size_t bytes) const;
    // Gives every view its own ID again once this system knows who it is,
    // so scene views learn their owner.
    void RefreshViewOwners();
    // Registers every script RPC name known so far with this manager's peer.
    void RegisterScriptRPCNames();
    void ApplyCommandLineSession();

    void SendScriptMessage(const MessageRecord& message);
    void SendScriptMessage(const MessageRecord& message, int32_t argument);
    void FailedToConnect(int reason);

    int32_t m_DebugLevel = 0;
    float m_Sendrate = 15.0f;
    AssetToPrefab m_AssetToPrefab;
    std::map<InstanceID, NorvaGUID> m_PrefabToAsset;

    bool m_MessageQueueRunning = true;
    int32_t m_PeerType = kDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_MinimumAllocatableViewIDs = 100;
    int32_t m_MaxConnections = 0;
    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::Packet* m_Packet = nullptr;
    mutable PeerLedger m_Ledger;
    RakNet::BitStream m_Scratch;
    RakNet::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    RakNet::RakNetGUID m_NATTargetGUID;

    std::vector<NetworkPlayerRecord> m_Players;
    std::vector<BufferedRPC> m_RPCBuffer;
    std::deque<PingTime*> m_PingQueue;
    Thread m_PingThread;
    uint32_t m_SendGroupMask = 0;
    ViewIDAllocator m_Allocator;
    std::vector<bool> m_UsedSlots;
    std::vector<NetworkView*> m_SyncViews;
    std::vector<NetworkView*> m_NonSyncViews;
    std::vector<NetworkView*> m_AllViews;
    uint32_t m_LevelPrefix = 0;

    RakNet::NatPunchthroughClient m_NatPunchthrough;
    RakNet::SystemAddress m_FacilitatorAddress;
    RakNet::SystemAddress m_PreviousFacilitatorAddress;
    RakNet::SystemAddress m_PreviousMasterServerAddress;
    bool m_InternalConnectPending = false;
    double m_InternalConnectStart = 0.0;
    std::vector<RakNet::SystemAddress> m_InternalConnectTargets;
    RakNet::SystemAddress m_ConnTesterAddress;
    int32_t m_ConnTesterStatus = -1;
    std::unique_ptr<ConnectionTester> m_ConnTester;

    RakNet::SystemAddress m_ProxyAddress;
    RakNet::SystemAddress m_PublicAddress = [] {
        RakNet::SystemAddress unset;
        unset.binaryAddress = 0;
        unset.port = 80;
        return unset;
    }();
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    std::string m_DefaultProxyHost;
    uint16_t m_RelayPort = 0;

    float m_LastSendTime = -1.0f;
    int m_SendPassCount = 0;
    bool m_CommandLineApplied = false;
    Clock m_WallSeconds = nullptr;
    Clock m_Realtime = nullptr;
};

template<class Visit>
void NetworkManager::ForEachViewOfLiveObjects(Visit visit) const
{
    for (NetworkView* view : m_AllViews)
        if (IsViewOfLiveObject(*view))
            visit(*view);
}

NetworkManager* GetNetworkManagerPtr();
