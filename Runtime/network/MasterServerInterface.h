#pragma once
// The manager through which a game registers itself as a host with a master
// server and asks it for the hosts of a game type. Registration and updates
// travel over the networking manager's peer; host-list queries over a peer
// of this manager's own. The master server's tables speak the kit's
// lightweight database messages; a host is one row of eight cells.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Platform/NetworkKit/LightweightDatabase.h"
#include "Platform/NetworkKit/NetworkTypes.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

namespace RakNet
{
class RakPeerInterface;
struct Packet;
}

struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> IP;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(MasterServerInterface, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(MasterServerInterface)
public:
    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void CleanupBeforeDestroy() override;
    void FrameUpdate() override { NetworkUpdate(); }
    void OnQuit() override { NetworkQuit(); }

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void QueryHostList(const std::string& gameType);
    void SendHostUpdate();
    void UnregisterHost();
    void HandlePacket(const RakNet::Packet& packet);
    void NetworkUpdate();
    void NetworkQuit();

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    const RakNet::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const RakNet::SystemAddress& address)
    {
        m_MasterServerAddress = address;
        m_CommandLineApplied = true;
    }
    RakNet::RakPeerInterface* GetQueryPeer() const { return m_QueryPeer; }
    uint32_t GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    void SetUpdateRate(int32_t seconds) { m_UpdateRate = seconds; }

    // The clock of the registration and query times (seconds since the
    // epoch); tests set their own. Null restores the C library's.
    typedef double (*Clock)();
    void SetClock(Clock clock) { m_Clock = clock; }
    // The local IPv4 addresses sent in the host row, 16 bytes each; the
    // loopback address is left out and at most ten are kept. Tests replace
    // the interface list with their own.
    typedef std::vector<std::string> (*InterfaceLister)();
    static void SetInterfaceLister(InterfaceLister lister);
    static std::string CollectLocalIPv4(const std::vector<std::string>& addresses);
    // The IPv4 addresses of the interfaces that are up, through the lister.
    static std::vector<std::string> ListLocalAddresses();
    static constexpr size_t kMaxHostAddresses = 10;
    static constexpr size_t kHostAddressSlot = 16;

private:
    // "-masterServer HOST:PORT" names a master server other than the
    // default; an address a script set wins.
    void ApplyCommandLineAddress();
    bool ConnectForRegistration();
    void ConnectQueryPeer();
    bool RefreshHostRow();
    void SendRow();
    void ReadHostList(const RakNet::Packet& packet);
    double Now() const;

    RakNet::RakPeerInterface* m_QueryPeer = nullptr;
    RakNet::LightweightDatabaseClient m_QueryClient;
    RakNet::LightweightDatabaseClient m_RegistrationClient;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    uint32_t m_HostIdentifier = 0xFFFFFFFFu;
    bool m_Registered = false;
    double m_LastRegistrationTime = 0.0;
    RakNet::SystemAddress m_MasterServerAddress;
    int32_t m_UpdateRate = 10;
    std::vector<RakNet::DatabaseCellUpdate> m_HostRow;
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0.0;
    Clock m_Clock = nullptr;
    bool m_CommandLineApplied = false;
};

MasterServerInterface* GetMasterServerInterfacePtr();
