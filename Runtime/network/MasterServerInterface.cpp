/*
 * Keeps two conversations with a master server going, one to advertise this game and one to ask
 * for others, each over its own peer and database client. Neither waits for its connection: a
 * request made too early stores its arguments in members, sets a pending flag and is run again by
 * HandlePacket once the connection is accepted. NetworkUpdate is the regular driver; it resends
 * the host row, shuts down an idle query peer and feeds that peer's packets to HandlePacket. Both
 * sides share m_GameType and m_MasterServerAddress, so a redirect has to change the address before
 * it starts either side again.
 */
#include "Runtime/network/MasterServerInterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/network/AddressSwitch.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(MasterServerInterface)
NORVA_IMPLEMENT_OBJECT_FACTORY(MasterServerInterface)

namespace
{
constexpr uint16_t kMasterServerPort = 23466;
// RegisterHost silently drops a call that comes less than this many seconds after the last row was
// sent.
constexpr double kRegistrationInterval = 2.0;
// Without a registration, sent or pending, the query peer is shut down once the last query is
// older than this.
constexpr double kIdleQuerySeconds = 20.0;
constexpr uint8_t kIdentifierMessage = 200;
constexpr uint8_t kRedirectMessage = 201;
constexpr uint8_t kTextMessage = 202;
// What of a master server's text message is printed.
constexpr uint32_t kMaxMasterTextShown = 256;
// Column indices of a reply row; 0 to 3 are the master server's own.
enum HostColumn : size_t
{
    // From here the columns follow the order of m_HostRow shifted by four: row cell 5, the IP
    // addresses, comes back as column 9. A change to one order needs the same change in the other.
    // The GUID has no cell in the row that is sent.
    kNATColumn = 4,
    kNameColumn = 5,
    kPlayersColumn = 6,
    kLimitColumn = 7,
    kPasswordColumn = 8,
    kIPColumn = 9,
    kPortColumn = 10,
    kCommentColumn = 11,
    kGUIDColumn = 12,
};

// Whole seconds only, so an interval measured with it can be off by almost a second.
double EpochSeconds()
{
    return double(std::time(nullptr));
}

// Walks the system's interface list and returns dotted IPv4 text. A failed call is logged and
// gives an empty list, which callers can't tell from a machine with no usable interface.
std::vector<std::string> ListInterfaceAddresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        ErrorString(Format("Error getting interface addresses: %s", std::strerror(errno)));
        return addresses;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface may have no address at all, so the null test has to come before the family
        // is read. The AF_INET test is also what makes the cast to sockaddr_in below valid.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof(text)) == nullptr)
        {
            std::printf("%s: inet_ntop failed!\n", entry->ifa_name);
            // One address that can't be turned into text costs only itself; the walk goes on and
            // the list is still freed at the end.
            continue;
        }
        addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

// Shared by all instances and never null: SetInterfaceLister puts the system's lister back when it
// is given null.
MasterServerInterface::InterfaceLister s_InterfaceLister = &ListInterfaceAddresses;

RakNet::DatabaseCellUpdate Cell(const char* name, RakNet::DatabaseCellType type)
{
    RakNet::DatabaseCellUpdate cell;
    cell.columnName = name;
    cell.type = type;
    return cell;
}

// An empty cell equals nothing, not even 0, so a value that was not filled in yet counts as
// changed.
bool SameCell(const RakNet::DatabaseCell& cell, double number)
{
    return !cell.isEmpty && cell.number == number;
}

// Compares the whole string, embedded zero bytes included, which the packed address cell relies
// on.
bool SameCell(const RakNet::DatabaseCell& cell, const std::string& text)
{
    return !cell.isEmpty && cell.text == text;
}

void Broadcast(const MessageRecord& message, int32_t argument)
{
    NetworkManager::BroadcastScriptMessage(message, argument);
}

constexpr NetworkManager::LineLevel kMasterError = NetworkManager::kLineErrorAlways;
constexpr NetworkManager::LineLevel kMasterInfo = NetworkManager::kLineInfo;
constexpr NetworkManager::LineLevel kMasterMessage = NetworkManager::kLineAlways;

// A line a message from the master server (or from a stranger) caused:
// the network manager throttles it by its sender.
void PacketLine(const RakNet::Packet& packet, NetworkManager::LineLevel level, const std::string& text)
{
    // Without a network manager there is no throttle and no log level to ask: errors and
    // always-shown lines are printed directly, and info lines are dropped.
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->WritePeerLine(&packet, level, text);
    else if (level == NetworkManager::kLineErrorAlways)
        ErrorString(text);
    else if (level == NetworkManager::kLineAlways)
        LogStringMsg(text);
}

void LogInfoLevel(const std::string& text)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->LogInfo(text);
}

void LogFullLevel(const std::string& text)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->LogFull(text);
}
} // namespace

// Null when the table holds no manager at this index or holds an object of another type; the type
// test has to pass before the static cast.
MasterServerInterface* GetMasterServerInterfacePtr()
{
    Object* manager = GetGameManagerPtr(kMasterServerInterfaceIndex);
    return manager != nullptr && manager->Is<MasterServerInterface>() ? static_cast<MasterServerInterface*>(manager) : nullptr;
}

void MasterServerInterface::SetInterfaceLister(InterfaceLister lister)
{
    s_InterfaceLister = lister != nullptr ? lister : &ListInterfaceAddresses;
}

std::vector<std::string> MasterServerInterface::ListLocalAddresses()
{
    return s_InterfaceLister();
}

// Packs the addresses into one block of ten 16-byte slots, zero-filled. A single 11-character
// address gives 160 bytes: slot 0 holds it and five zeros, the other nine slots are all zero.
// ReadHostList takes the same layout apart and stops at the first empty slot, so used slots must
// stay contiguous.
std::string MasterServerInterface::CollectLocalIPv4(const std::vector<std::string>& addresses)
{
    std::string slots(kMaxHostAddresses * kHostAddressSlot, '\0');
    size_t used = 0;
    for (const std::string& address : addresses)
    {
        if (used == kMaxHostAddresses)
            break;
        // An address may have at most 15 characters, the longest dotted IPv4 form, which leaves at
        // least one zero byte to end it in its slot. Skipped entries don't use up a slot.
        if (address == "127.0.0.1" || address.empty() || address.size() >= kHostAddressSlot)
            continue;
        std::memcpy(&slots[used * kHostAddressSlot], address.data(), address.size());
        ++used;
    }
    // With nothing usable the result is an empty string rather than 160 zeros, so RefreshHostRow
    // can test for it with empty().
    return used == 0 ? std::string() : slots;
}

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // The peer is only created here; ConnectQueryPeer starts it when the first query needs it.
    m_QueryPeer = RakNet::RakNetworkFactory::GetRakPeerInterface();
    // A zero binary address stands for a master server that is not resolved; both connecting paths
    // log an error when they see it.
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kMasterServerPort;
    // RefreshHostRow addresses these cells by position and fills them from an array of eight, so
    // their number and order are fixed.
    m_HostRow = {Cell("NAT", RakNet::kNumericCell),          Cell("Game name", RakNet::kStringCell),
                 Cell("Connected players", RakNet::kNumericCell), Cell("Player limit", RakNet::kNumericCell),
                 Cell("Password protected", RakNet::kNumericCell), Cell("IP address", RakNet::kBinaryCell),
                 Cell("Port", RakNet::kNumericCell),         Cell("Comment", RakNet::kStringCell)};
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface() = default;

// Both database clients are members of this object while peers hold them as plugins, so they must
// be detached before the object goes away. The query peer belongs to this object and is destroyed;
// the network manager's peer only loses its plugin. Clearing the pointer makes a later
// NetworkUpdate return early.
void MasterServerInterface::CleanupBeforeDestroy()
{
    if (m_QueryPeer != nullptr)
    {
        if (m_QueryPeer->IsPluginAttached(&m_QueryClient))
            m_QueryPeer->DetachPlugin(&m_QueryClient);
        m_QueryPeer->Shutdown(0);
        RakNet::RakNetworkFactory::DestroyRakPeerInterface(m_QueryPeer);
        m_QueryPeer = nullptr;
    }
    NetworkManager* network = GetNetworkManagerPtr();
    if (network != nullptr && network->GetPeer() != nullptr && network->GetPeer()->IsPluginAttached(&m_RegistrationClient))
        network->GetPeer()->DetachPlugin(&m_RegistrationClient);
    Super::CleanupBeforeDestroy();
}

double MasterServerInterface::Now() const
{
    return (m_Clock != nullptr ? m_Clock : &EpochSeconds)();
}

// Runs at most once. The flag is set before the switch is read, so a command line without the
// switch is not looked at again either. SetMasterServerAddress sets the same flag.
void MasterServerInterface::ApplyCommandLineAddress()
{
    if (m_CommandLineApplied)
        return;
    m_CommandLineApplied = true;
    ReadAddressSwitch("masterServer", m_MasterServerAddress);
}

// True only when the network manager's peer is already connected to the master server, so the
// caller may send at once. Otherwise it begins a connection attempt, marks the registration
// pending and returns false; HandlePacket takes it up again on the accepted event. With no peer it
// returns false and leaves nothing pending.
bool MasterServerInterface::ConnectForRegistration()
{
    NetworkManager* network = GetNetworkManagerPtr();
    RakNet::RakPeerInterface* peer = network != nullptr ? network->GetPeer() : nullptr;
    if (peer == nullptr)
        return false;
    if (m_MasterServerAddress.binaryAddress == 0)
        ErrorString("Cannot resolve master server address, you must be connected to the internet before using it or set the address to something "
                    "accessible to you.");
    if (peer->IsActive() && peer->IsConnected(m_MasterServerAddress))
        return true;
    if (!peer->Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0, 0, 12, 500, 0))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        Broadcast(Messages::kOnFailedToConnectToMasterServer, -5);
    }
    LogInfoLevel(Format("Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(), int(m_MasterServerAddress.port)));
    m_RegistrationPending = true;
    return false;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    ApplyCommandLineAddress();
    // Dropped without an event to the script. With a row sent at time 100, a call at 101.5 is
    // ignored and one at 102 goes through.
    if (m_RegistrationPending || Now() - m_LastRegistrationTime < kRegistrationInterval)
        return;
    NetworkManager* network = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        // The master server event carries a code: 0 for an empty game type, 1 for an empty game
        // name, 2 for a host that is not running, 3 for a received identifier and 4 for a host
        // list reply.
        Broadcast(Messages::kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        Broadcast(Messages::kOnMasterServerEvent, 1);
        return;
    }
    if (network == nullptr || network->GetPeer() == nullptr || network->GetLocalPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        Broadcast(Messages::kOnMasterServerEvent, 2);
        return;
    }
    // Stored before connecting, because HandlePacket repeats the registration from these members
    // when the connection is accepted.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    // The client must be attached to the network manager's peer before it can send through it.
    // UnregisterHost may have detached it, hence the test on each registration.
    if (!network->GetPeer()->IsPluginAttached(&m_RegistrationClient))
        network->GetPeer()->AttachPlugin(&m_RegistrationClient);
    if (!ConnectForRegistration())
        return;
    // The result is ignored on purpose of sending in any case: after a reconnect or redirect the
    // values may be unchanged, yet the master server still has to get the row.
    RefreshHostRow();
    m_LastRegistrationTime = Now();
    m_RegistrationClient.UpdateRow(m_GameType.c_str(), "", RakNet::kNewDatabaseRow, m_HostRow, m_MasterServerAddress);
    LogFullLevel(Format("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                        m_HostRow[0].value.number != 0.0 ? "" : "non-", m_GameName.c_str(), int(m_HostRow[2].value.number),
                        int(m_HostRow[3].value.number), m_HostRow[4].value.number != 0.0 ? "password protected" : "not password protected",
                        m_Comment.c_str()));
    m_Registered = true;
}

// Sends the row only if something in it changed. It updates the row the master server has named by
// its identifier, or adds a new one while no identifier has arrived.
void MasterServerInterface::SendHostUpdate()
{
    if (!ConnectForRegistration())
        return;
    // Must follow the connection check: RefreshHostRow stores the values it compares, so
    // refreshing while unconnected would mark values as sent that never left. An unchanged row
    // also leaves the registration time alone, so the next NetworkUpdate compares again instead of
    // waiting out another interval.
    if (!RefreshHostRow())
        return;
    m_LastRegistrationTime = Now();
    const bool known = m_HostIdentifier != 0xFFFFFFFFu;
    m_RegistrationClient.UpdateRow(m_GameType.c_str(), "", known ? m_HostIdentifier : RakNet::kNewDatabaseRow, m_HostRow, m_MasterServerAddress);
    if (known)
        LogInfoLevel(Format("Sent host update to master server with identifier %d", int(m_HostIdentifier)));
    else
        LogInfoLevel("Sent new host update to master server");
    m_Registered = true;
}

// The row is removed at the master server only while the connection is up; the local state is
// cleared in either case. RemoveRow needs the game type and the identifier, so clearing them has
// to come last.
void MasterServerInterface::UnregisterHost()
{
    NetworkManager* network = GetNetworkManagerPtr();
    RakNet::RakPeerInterface* peer = network != nullptr ? network->GetPeer() : nullptr;
    if (peer != nullptr && peer->IsConnected(m_MasterServerAddress))
        m_RegistrationClient.RemoveRow(m_GameType.c_str(), "", m_HostIdentifier, m_MasterServerAddress);
    if (peer != nullptr && network->GetPeerType() == NetworkManager::kServer && peer->IsPluginAttached(&m_RegistrationClient))
        peer->DetachPlugin(&m_RegistrationClient);
    m_HostIdentifier = 0xFFFFFFFFu;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// Gathers the current host values, compares them with the stored row and overwrites it if any
// differ. Returns true when the row changed.
bool MasterServerInterface::RefreshHostRow()
{
    NetworkManager* network = GetNetworkManagerPtr();
    RakNet::RakPeerInterface* peer = network != nullptr ? network->GetPeer() : nullptr;
    const std::string addresses = CollectLocalIPv4(s_InterfaceLister());
    if (addresses.empty())
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // A host that is not a dedicated server plays too and is counted in both numbers: three
    // connected players and a maximum of 8 connections are sent as 4 of 9.
    const int extra = m_DedicatedServer ? 0 : 1;
    const double nat = 0.0;
    const double players = network != nullptr ? double(network->GetPlayers().size() + size_t(extra)) : double(extra);
    const double limit = network != nullptr ? double(network->GetMaxConnections() + extra) : double(extra);
    const double password = peer != nullptr && !peer->GetIncomingPassword().empty() ? 1.0 : 0.0;
    const double port = network != nullptr ? double(network->GetLocalPort()) : 0.0;
    std::vector<RakNet::DatabaseCellUpdate>& row = m_HostRow;
    const bool unchanged = SameCell(row[0].value, nat) && SameCell(row[1].value, m_GameName) && SameCell(row[2].value, players) &&
                           SameCell(row[3].value, limit) && SameCell(row[4].value, password) && !addresses.empty() &&
                           SameCell(row[5].value, addresses) && SameCell(row[6].value, port) && SameCell(row[7].value, m_Comment);
    if (unchanged)
        return false;
    // In the order of the row's cells; the zeros at 1, 5 and 7 only fill the places of the text
    // cells, whose text is set after the loop.
    const double numbers[8] = {nat, 0.0, players, limit, password, 0.0, port, 0.0};
    for (size_t i = 0; i < row.size(); ++i)
    {
        row[i].value.isEmpty = false;
        row[i].value.number = numbers[i];
    }
    row[1].value.text = m_GameName;
    row[5].value.text = addresses;
    row[7].value.text = m_Comment;
    return true;
}

// Sends the query at once if the query peer is connected; otherwise starts connecting and leaves
// the query pending for HandlePacket. The answer arrives later through ReadHostList.
void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    ApplyCommandLineAddress();
    // Taken before the early returns, so repeated calls keep the peer from being shut down as idle
    // even while a query is pending.
    m_LastQueryTime = Now();
    // While one query waits for its connection a further call is ignored, its game type included.
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (m_MasterServerAddress.binaryAddress == 0)
        ErrorString("Cannot resolve master server address, you must be connected to the internet before using it or set the address to something "
                    "accessible to you.");
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(m_GameType.c_str(), "", m_MasterServerAddress);
        return;
    }
    ConnectQueryPeer();
    m_QueryPending = true;
}

void MasterServerInterface::ConnectQueryPeer()
{
    // Room for a single connection, as this peer talks to the master server alone. That is why a
    // failed Connect below is first checked against the peer's maximum.
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 0, nullptr))
        Broadcast(Messages::kOnFailedToConnectToMasterServer, -2);
    // Checked each time, since a redirect detaches the client before it queries again.
    if (!m_QueryPeer->IsPluginAttached(&m_QueryClient))
        m_QueryPeer->AttachPlugin(&m_QueryClient);
    if (!m_QueryPeer->Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0, 0, 12, 500, 0))
    {
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            Broadcast(Messages::kOnFailedToConnectToMasterServer, -3);
        }
    }
}

void MasterServerInterface::HandlePacket(const RakNet::Packet& packet)
{
    // The switch and the range test read the first byte, so an empty packet has to leave here.
    if (packet.length == 0)
        return;
    NetworkManager* network = GetNetworkManagerPtr();
    const bool server = network != nullptr && network->GetPeerType() == NetworkManager::kServer;
    const std::string from = packet.systemAddress.ToString();
    RakNet::BitStream in(packet.data, packet.length, false);
    // Skips the message id; the cases below read their payload from the second byte on.
    in.IgnoreBits(8);
    // The kit's connection events come from the kit, not from the master.
    if (packet.fromPeer && packet.data[0] >= RakNet::ID_CONNECTION_REQUEST_ACCEPTED && packet.data[0] <= RakNet::ID_INVALID_PASSWORD)
    {
        PacketLine(packet, kMasterError,
                   Format("Dropped message %d from master server %s: only the network kit makes it", int(packet.data[0]), from.c_str()));
        return;
    }
    switch (packet.data[0])
    {
    case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
        PacketLine(packet, kMasterInfo, Format("Connected to master server at %s", from.c_str()));
        if (m_RegistrationPending)
        {
            // Both resets are needed before the call: RegisterHost returns early while a
            // registration is pending or when the last one is under two seconds old. With the time
            // at zero the second test passes for any clock reading 2 or more.
            m_RegistrationPending = false;
            // RegisterHost takes references and assigns to these same members, so it is given
            // copies.
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            m_LastRegistrationTime = 0.0;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            // QueryHostList returns early while this is set, so it must be cleared first for the
            // stored game type to be asked again.
            m_QueryPending = false;
            QueryHostList(m_GameType);
        }
        return;
    case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
        PacketLine(packet, kMasterError, Format("Failed to connect to master server at %s", from.c_str()));
        Broadcast(Messages::kOnFailedToConnectToMasterServer, 15);
        m_RegistrationPending = false;
        m_Registered = false;
        return;
    case RakNet::ID_ALREADY_CONNECTED:
        PacketLine(packet, kMasterError,
                   "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
        Broadcast(Messages::kOnFailedToConnectToMasterServer, 16);
        m_QueryPending = false;
        return;
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
        PacketLine(packet, kMasterInfo, "Disconnected from master server");
        Broadcast(Messages::kOnDisconnectedFromMasterServer, 19);
        m_QueryPending = false;
        return;
    case RakNet::ID_CONNECTION_LOST:
        // A server reconnects by itself: SendHostUpdate finds no connection and starts one, and
        // the accepted event then registers the host again. With m_Registered false, NetworkUpdate
        // sends no periodic update in between. Any other peer only tells the script.
        if (server)
        {
            PacketLine(packet, kMasterInfo, "Lost connection to master server, reconnecting and resending host info");
            m_RegistrationPending = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            PacketLine(packet, kMasterError, "Connection with master server lost");
            Broadcast(Messages::kOnDisconnectedFromMasterServer, 20);
            m_QueryPending = false;
        }
        return;
    case RakNet::ID_CONNECTION_BANNED:
        PacketLine(packet, kMasterError, "Temporarily banned from the master server");
        Broadcast(Messages::kOnFailedToConnectToMasterServer, 22);
        return;
    case RakNet::ID_DATABASE_QUERY_REPLY:
        ReadHostList(packet);
        return;
    case RakNet::ID_DATABASE_UNKNOWN_TABLE:
        PacketLine(packet, kMasterError, "Unkown game type");
        return;
    case RakNet::ID_DATABASE_INCORRECT_PASSWORD:
        PacketLine(packet, kMasterError, "Incorrect master server password");
        return;
    case kIdentifierMessage:
    {
        uint32_t identifier = 0;
        // A packet too short for the number leaves the identifier held so far untouched.
        if (!in.Read(identifier))
        {
            PacketLine(packet, kMasterError, Format("Dropped identifier message from master server %s: it holds no identifier", from.c_str()));
            return;
        }
        PacketLine(packet, kMasterInfo, Format("Received identifier %u from master server", identifier));
        Broadcast(Messages::kOnMasterServerEvent, 3);
        // From now on SendHostUpdate changes this row instead of adding another, and
        // UnregisterHost names it for removal.
        m_HostIdentifier = identifier;
        return;
    }
    case kRedirectMessage:
    {
        uint32_t master = 0, facilitator = 0;
        uint16_t masterPort = 0, facilitatorPort = 0;
        // Two addresses of four bytes, each followed by a two-byte port: 12 bytes after the id.
        // All four are read before any state changes, so a short packet can't leave a half-applied
        // redirect.
        if (!in.Read(master) || !in.Read(masterPort) || !in.Read(facilitator) || !in.Read(facilitatorPort))
        {
            PacketLine(packet, kMasterError, Format("Dropped redirect from master server %s: it is shorter than two addresses", from.c_str()));
            return;
        }
        const RakNet::SystemAddress newMaster = RakNet::AddressFromEnvelope(master, masterPort);
        const RakNet::SystemAddress newFacilitator = RakNet::AddressFromEnvelope(facilitator, facilitatorPort);
        // Copied before the member is overwritten; the old address is still needed to close its
        // connection and to tell the network manager.
        const RakNet::SystemAddress oldMaster = m_MasterServerAddress;
        if (network != nullptr)
        {
            network->SwapFacilitator(newFacilitator);
            network->SetPreviousMasterServerAddress(oldMaster);
        }
        // Has to precede SendHostUpdate and QueryHostList, which both connect to this member.
        // NetworkUpdate filters by it too, so whatever the old master server still sends to the
        // query peer is dropped.
        m_MasterServerAddress = newMaster;
        m_RegistrationPending = false;
        m_Registered = false;
        if (server)
        {
            if (network != nullptr && network->GetPeer() != nullptr)
                network->GetPeer()->CloseConnection(oldMaster, true);
            PacketLine(packet, kMasterInfo, Format("Redirecting master server host updates to %s", newMaster.ToString().c_str()));
            PacketLine(packet, kMasterInfo, Format("Changing facilitator location to %s", newFacilitator.ToString().c_str()));
            // There is no connection to the new address yet, so this starts one and the host is
            // registered there once it is accepted.
            SendHostUpdate();
        }
        else
        {
            PacketLine(packet, kMasterInfo, Format("Redirecting master server host list queries to %s", newMaster.ToString().c_str()));
            PacketLine(packet, kMasterInfo, Format("Changing facilitator location to %s", newFacilitator.ToString().c_str()));
            // The peer is stopped and its client detached, then QueryHostList starts and attaches
            // both afresh for the new address. If no game type was ever set, that call returns
            // early and the peer stays down.
            m_QueryPeer->Shutdown(200);
            if (m_QueryPeer->IsPluginAttached(&m_QueryClient))
                m_QueryPeer->DetachPlugin(&m_QueryClient);
            m_QueryPending = false;
            QueryHostList(m_GameType);
        }
        return;
    }
    case kTextMessage:
    {
        uint32_t length = 0;
        if (!in.Read(length))
            return;
        // The length is the sender's word: only what is there is read.
        const uint32_t available = in.GetNumberOfUnreadBits() / 8;
        // With a 105-byte packet, one id byte and four length bytes leave 100: a length of 100 is
        // read, 101 is dropped.
        if (length > available)
        {
            PacketLine(packet, kMasterError,
                       Format("Dropped message from master server %s: it names %u bytes but holds %u", from.c_str(), length, available));
            return;
        }
        if (length > 0)
        {
            // Only its start is printed, with how long it was: a line stays a line.
            const uint32_t shown = std::min(length, kMaxMasterTextShown);
            // The buffer is sized by the capped count, at most 256 bytes, whatever length the
            // message names.
            std::string text(shown, '\0');
            in.ReadBytes(text.data(), shown);
            if (shown < length)
                PacketLine(packet, kMasterMessage,
                           Format("Message from master server (%u bytes, the first %u shown): %s", length, shown, PrintableText(text).c_str()));
            else
                PacketLine(packet, kMasterMessage, Format("Message from master server: %s", PrintableText(text).c_str()));
        }
        return;
    }
    default:
        PacketLine(packet, kMasterError, Format("Unknown message from master server (%s) %d", from.c_str(), int(packet.data[0])));
        return;
    }
}

// Replaces the host list with the rows of one reply. A row lacking a name, an address, a non-zero
// port or a GUID is skipped and the rest are kept; the other columns fall back to zero or empty
// text.
void MasterServerInterface::ReadHostList(const RakNet::Packet& packet)
{
    PacketLine(packet, kMasterInfo, "Incoming host list query response from master server.");
    RakNet::BitStream in(packet.data, packet.length, false);
    in.IgnoreBits(8);
    RakNet::DatabaseTable table;
    const bool decoded = RakNet::DeserializeDatabaseTable(in, table);
    // Cleared even if decoding failed, so hosts from an earlier reply don't pass for the current
    // answer.
    m_HostList.clear();
    if (decoded)
    {
        for (const RakNet::DatabaseRow& row : table.rows)
        {
            // Rows may be shorter than expected; a column past the end gives null instead of
            // reading outside the row.
            auto cell = [&](size_t column) -> const RakNet::DatabaseCell* { return column < row.cells.size() ? &row.cells[column] : nullptr; };
            const RakNet::DatabaseCell* name = cell(kNameColumn);
            const RakNet::DatabaseCell* ip = cell(kIPColumn);
            const RakNet::DatabaseCell* port = cell(kPortColumn);
            const RakNet::DatabaseCell* guid = cell(kGUIDColumn);
            if (name == nullptr || name->isEmpty || ip == nullptr || ip->isEmpty || ip->text.empty() || port == nullptr || port->isEmpty ||
                port->number == 0.0 || guid == nullptr || guid->isEmpty)
            {
                PacketLine(packet, kMasterError, "Received malformed data in the host list from the master server\n");
                continue;
            }
            auto number = [&](size_t column) { const RakNet::DatabaseCell* c = cell(column); return c != nullptr && !c->isEmpty ? c->number : 0.0; };
            HostData host;
            host.useNat = int32_t(number(kNATColumn));
            // Taken from the last stored game type, not from the reply row.
            host.gameType = m_GameType;
            host.gameName = name->text;
            host.connectedPlayers = int32_t(number(kPlayersColumn));
            host.playerLimit = int32_t(number(kLimitColumn));
            host.port = int32_t(port->number);
            host.passwordProtected = number(kPasswordColumn) != 0.0;
            const RakNet::DatabaseCell* comment = cell(kCommentColumn);
            host.comment = comment != nullptr && !comment->isEmpty ? comment->text : std::string();
            host.guid = guid->text;
            // The cell must be whole 16-byte slots, so 160 bytes pass and 150 do not. A host with
            // a wrong size is still listed, but with no addresses.
            if (ip->text.size() % kHostAddressSlot != 0)
                PacketLine(packet, kMasterError, Format("Malformed data inside IP information packet. Size was %f", double(ip->text.size())));
            else
                for (size_t at = 0; at < ip->text.size(); at += kHostAddressSlot)
                {
                    const std::string slot = ip->text.substr(at, kHostAddressSlot);
                    // Cut at the first zero byte; a slot without one is taken in full, all 16
                    // characters. The first slot that comes out empty ends the list.
                    const std::string address = PrintableText(slot.substr(0, slot.find('\0')));
                    if (address.empty())
                        break;
                    host.IP.push_back(address);
                }
            m_HostList.push_back(host);
        }
    }
    // Sent for an undecodable reply as well, so a script waiting for the list gets its event and
    // finds it empty.
    Broadcast(Messages::kOnMasterServerEvent, 4);
}

void MasterServerInterface::NetworkUpdate()
{
    ApplyCommandLineAddress();
    if (m_QueryPeer == nullptr)
        return;
    const double now = Now();
    // A rate of zero or less turns periodic updates off. At the default of 10, a row sent at time
    // 100 is looked at again only after 110. Names under two characters are not updated, and a
    // pending registration is left to finish.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastRegistrationTime > double(m_UpdateRate) && m_GameName.size() >= 2 && !m_RegistrationPending)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // Only the peer is stopped; the object stays, and the next QueryHostList starts it again.
    if (!m_Registered && !m_RegistrationPending && now - m_LastQueryTime > kIdleQuerySeconds)
    {
        m_QueryPeer->Shutdown(50);
        return;
    }
    while (RakNet::Packet* packet = m_QueryPeer->Receive())
    {
        // The query peer talks to the master server only: a host list from
        // anybody else could name any host.
        if (packet->systemAddress != m_MasterServerAddress)
        {
            // A packet without data is reported as message 0, as there is no id byte to read.
            const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
            const std::string from = packet->systemAddress.ToString();
            PacketLine(*packet, kMasterError, Format("Dropped message %d from %s: only the master server answers here", int(id), from.c_str()));
            // The peer has room for one connection, which a stranger would otherwise keep from the
            // master server.
            if (id == RakNet::ID_NEW_INCOMING_CONNECTION || packet->fromPeer)
                m_QueryPeer->CloseConnection(packet->systemAddress, false);
            // Every received packet goes back to the peer that made it, on this path and on the
            // handled one.
            m_QueryPeer->DeallocatePacket(packet);
            continue;
        }
        HandlePacket(*packet);
        m_QueryPeer->DeallocatePacket(packet);
        // Handling a packet can stop the peer: a redirect does so when no game type is set for a
        // new query.
        if (m_QueryPeer == nullptr || !m_QueryPeer->IsActive())
            break;
    }
}

// Puts the registration and query state back to its starting values. The query peer is shut down
// but not destroyed, so a later QueryHostList can start it again; it is null only after
// CleanupBeforeDestroy.
void MasterServerInterface::NetworkQuit()
{
    if (m_QueryPeer != nullptr)
        m_QueryPeer->Shutdown(100);
    m_HostList.clear();
    m_MasterServerAddress = RakNet::SystemAddress();
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kMasterServerPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = false;
    m_QueryPending = false;
    m_Registered = false;
    m_HostIdentifier = 0xFFFFFFFFu;
    // The same default the member has in the class; the two should change together.
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

// Adds no fields to those of the base class: the address, the names and the host list live only at
// run time.
template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(MasterServerInterface)
