/*
 * Runs a game network peer over one ENet host, where record i of m_Connections describes ENet peer
 * i. Calls to ReceiveNext drive it: each hands out queued packets first, then expires overdue
 * connections, then takes one ENet event, which may queue another packet. A connection goes from
 * connecting through a handshake to open, and only open ones send or deliver messages. Outcomes
 * reach the caller as one-byte packets in the same queue as received data. Startup must succeed
 * before Connect or Send can, and Shutdown returns the object to a state from which it can be
 * started again.
 */
#include "Platform/NetworkKit/EnetPeer.h"

#include "Platform/NetworkKit/Handshake.h"

#include <enet/enet.h>

#include <stddef.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace RakNet
{
namespace
{
// The handshake result that lets a connection open. Any other result is itself a packet id, which
// the client posts to its own queue.
constexpr uint8_t kAccepted = 0;
// Travels as the data of an ENet disconnect, so the other end can tell a deliberate close from a
// timeout, for which ENet reports 0.
constexpr uint32_t kGracefulDisconnect = 1;
// Beyond the player slots, a few more ENet slots let a full server still
// answer "no free connections" instead of staying silent.
constexpr size_t kSpareSlots = 4;
// Channel 0 carries the handshake and RELIABLE_ORDERED messages, channel 1 everything else, so a
// lost ordered message does not hold back the others.
constexpr size_t kChannelCount = 2;
// One receive handles at most this many ENet events before it returns.
constexpr int kMaxEventsPerReceive = 4096;

// The peer whose host is being serviced on this thread: ENet's datagram
// hook gets only the host.
thread_local const EnetPeer* t_Servicing = nullptr;

// The caller must have checked that two bytes are there. Bytes 0x80 0x03 give 0x8003.
uint16_t ReadBigEndian16(const uint8_t* bytes)
{
    return uint16_t((bytes[0] << 8) | bytes[1]);
}

// True when a datagram carries a message larger than a handshake: a
// fragment of one (a handshake is never split) or a send whose data is
// longer. Only the command walk of ENet's own layout is needed here.
bool CarriesMoreThanAHandshake(const uint8_t* data, size_t length, size_t offset)
{
    // Each round steps over one command and its payload. A reliable send with 10 bytes of data
    // takes 6 + 10, so the next command is looked for 16 bytes on.
    while (offset + sizeof(ENetProtocolCommandHeader) <= length)
    {
        // The high bits of the command byte are flags, such as the request for an acknowledgement,
        // and must go before the comparison.
        const uint8_t command = data[offset] & ENET_PROTOCOL_COMMAND_MASK;
        if (command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT)
            return true;
        const size_t size = enet_protocol_command_size(command);
        // An unknown or cut-off command ends the walk with false, which leaves the datagram to
        // ENet's own parsing.
        if (size == 0 || offset + size > length)
            return false;
        // Stays 0 for commands without a payload, such as pings and acknowledgements, so the walk
        // advances by the command size alone.
        size_t dataLength = 0;
        if (command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE)
            dataLength = ReadBigEndian16(data + offset + offsetof(ENetProtocolSendReliable, dataLength));
        else if (command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE)
            dataLength = ReadBigEndian16(data + offset + offsetof(ENetProtocolSendUnreliable, dataLength));
        else if (command == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED)
            dataLength = ReadBigEndian16(data + offset + offsetof(ENetProtocolSendUnsequenced, dataLength));
        if (dataLength > kMaxHandshakeLength)
            return true;
        offset += size + dataLength;
    }
    return false;
}

// ENet calls this for each datagram before parsing it. Returning 1 makes ENet drop the datagram, 0
// lets it carry on.
int ENET_CALLBACK InterceptDatagram(ENetHost* host, ENetEvent*)
{
    const uint8_t* data = host->receivedData;
    const size_t length = host->receivedDataLength;
    if (t_Servicing == nullptr || data == nullptr || length < 2)
        return 0;
    const uint16_t header = ReadBigEndian16(data);
    // The first field mixes flags, session bits and the peer number: 0x8003 is peer 3 with the
    // sent-time flag set. A connect request comes with a number beyond every slot, so the test
    // below passes it on to ENet.
    const size_t peerID = header & ~uint16_t(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerID >= host->peerCount || t_Servicing->MayCarryMessages(peerID))
        return 0;
    // The sent time is optional, so the commands start at byte 4 with it and at byte 2 without.
    // This holds while the host has no checksum or compressor set; either would change what
    // follows the header.
    const size_t offset = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
    // A connection that has not shown it speaks our protocol may send no
    // more than the handshake: ENet would otherwise buffer up to a whole
    // message for it. The datagram is left unanswered.
    return CarriesMoreThanAHandshake(data, length, offset) ? 1 : 0;
}

void InitializeEnetOnce()
{
    // ENet's initialisation is process-wide, so peers started from different threads share this
    // one call.
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

// Copies ENet's form unchanged: the host in network byte order, the port in the machine's own
// order. The index is the ENet slot, or 0 where no slot is known yet.
SystemAddress AddressOf(const ENetAddress& address, uint16_t index)
{
    SystemAddress result;
    result.binaryAddress = address.host;
    result.port = address.port;
    result.systemIndex = index;
    return result;
}

} // namespace

EnetPeer::EnetPeer()
{
    // Drawn once per object, so the GUID stays the same across Shutdown and a later Startup.
    m_GUID.g = RandomUInt64();
}

EnetPeer::~EnetPeer()
{
    Shutdown(0, 0, LOW_PRIORITY);
}

// Starting an active peer returns true and leaves its port and limits as they were. The bind host
// must be a numeric address, since it is not looked up by name.
bool EnetPeer::Startup(uint16_t maxConnections, uint16_t port, const char* bindHost)
{
    if (m_Host != nullptr)
        return true;
    InitializeEnetOnce();
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindHost != nullptr && enet_address_set_host_ip(&address, bindHost) != 0)
        return false;
    // With maxConnections 32 the host gets 36 slots. The 33rd client can still connect at ENet's
    // level and be told that the server is full.
    const size_t slots = size_t(maxConnections) + kSpareSlots;
    m_Host = enet_host_create(&address, slots, kChannelCount, 0, 0);
    if (m_Host == nullptr)
        return false;
    m_Host->maximumPacketSize = kMaxMessageLength;
    m_Host->maximumWaitingData = kMaxWaitingData;
    m_Host->intercept = &InterceptDatagram;
    m_MaxConnections = maxConnections;
    // One record per ENet slot, at the same index. The vector must not be resized while the host
    // lives, because queued ENet packets point at the counters inside its records.
    m_Connections.assign(slots, Connection());
    return true;
}

// Only starts the attempt: true means that it is under way or that the connection is already open,
// and the outcome comes later as a packet. Resolving a host name may block the caller.
bool EnetPeer::Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned, unsigned attempts,
                       unsigned millisecondsBetween, uint32_t)
{
    if (m_Host == nullptr || host == nullptr)
        return false;
    ENetAddress address;
    if (enet_address_set_host(&address, host) != 0)
        return false;
    address.port = port;
    // A second call for an open connection posts ID_ALREADY_CONNECTED and returns true. While the
    // first attempt is still pending it returns false and leaves that attempt alone.
    if (Connection* existing = Find(AddressOf(address, 0)))
    {
        if (existing->stage == Stage::kOpen)
            Post(ID_ALREADY_CONNECTED, *existing);
        return existing->stage == Stage::kOpen;
    }
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
    if (peer == nullptr)
        return false;
    // The attempts are not made one by one but become a total time: 5 attempts at 1000 ms give
    // 5000 ms. A zero in either counts as 1.
    const uint32_t limit = std::max(1u, attempts) * std::max(1u, millisecondsBetween);
    enet_peer_timeout(peer, 0, limit, limit);
    Connection& connection = *ConnectionOf(peer);
    connection = Connection();
    connection.peer = peer;
    connection.stage = Stage::kConnecting;
    connection.outgoing = true;
    // Covers the ENet connect and the handshake together, as the connect event does not renew it.
    // If ENet connects after 4000 of 5000 ms, the reply has 1000 ms left.
    connection.deadline = GetTime() + limit;
    connection.address = AddressOf(address, uint16_t(peer - m_Host->peers));
    // Kept in the record because the request that carries it can only be written once ENet reports
    // the connection.
    if (password != nullptr && passwordLength > 0)
        connection.password.assign(password, size_t(std::min(passwordLength, kMaxIncomingPasswordLength)));
    return true;
}

// Tells open connections goodbye, waits up to blockMilliseconds for their answers, then frees
// everything. With 0, as from the destructor, the notices are sent once and nothing is waited for.
void EnetPeer::Shutdown(unsigned blockMilliseconds, uint8_t, int)
{
    if (m_Host == nullptr)
        return;
    size_t waiting = 0;
    for (Connection& connection : m_Connections)
    {
        // Only open connections get a notice and count as waiting. Those still connecting, in the
        // handshake or refused are reset at once.
        if (connection.stage == Stage::kOpen)
        {
            enet_peer_disconnect(connection.peer, kGracefulDisconnect);
            connection.stage = Stage::kClosing;
            ++waiting;
        }
        else if (connection.stage != Stage::kFree && connection.stage != Stage::kClosing)
            Release(connection);
        else if (connection.stage == Stage::kClosing)
            ++waiting;
    }
    enet_host_flush(m_Host);
    const RakNetTime end = GetTime() + blockMilliseconds;
    while (waiting > 0 && GetTime() < end)
    {
        ENetEvent event;
        const int result = enet_host_service(m_Host, &event, 1);
        if (result < 0)
            break;
        if (result == 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
        {
            // Count first, then clear: once the record is reset its stage no longer says that it
            // was being waited for.
            if (Connection* connection = ConnectionOf(event.peer); connection != nullptr && connection->stage == Stage::kClosing)
                --waiting;
            if (Connection* connection = ConnectionOf(event.peer))
                *connection = Connection();
        }
        else if (event.type == ENET_EVENT_TYPE_CONNECT)
            enet_peer_reset(event.peer);
    }
    // Must come before the records are cleared: destroying the host frees its unsent packets, and
    // GiveBackQueued then writes to the records.
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Connections.clear();
    // Packets that were never handed out still belong to the queue, so they are freed here.
    for (Packet* packet : m_Queue)
        FreePacket(packet);
    m_Queue.clear();
    m_MaxConnections = 0;
}

// Posts no packet to this side, since the caller asked for the close. Without notify, or before
// the connection is open, the other end is not told and has to time out.
void EnetPeer::CloseConnection(const SystemAddress& target, bool notify, uint8_t, int)
{
    Connection* connection = Find(target);
    if (connection == nullptr)
        return;
    if (notify && connection->stage == Stage::kOpen)
    {
        enet_peer_disconnect(connection->peer, kGracefulDisconnect);
        connection->stage = Stage::kClosing;
        // If the other end does not confirm within a second, CheckDeadlines resets the slot.
        connection->deadline = GetTime() + 1000;
    }
    else
        Release(*connection);
}

// With broadcast, target is the one connection left out: with A, B and C open and target B, the
// message goes to A and C. Without it, target is the only receiver.
bool EnetPeer::Send(const uint8_t* data, uint32_t length, int, int reliability, char, const SystemAddress& target, bool broadcast)
{
    if (m_Host == nullptr || data == nullptr || length == 0 || length > kMaxMessageLength)
        return false;
    // A reliability value not matched below keeps flags 0 on channel 1, which ENet treats as
    // unreliable but sequenced: late messages are dropped instead of delivered out of order.
    uint32_t flags = 0;
    uint8_t channel = 1;
    if (reliability == RELIABLE_ORDERED)
    {
        flags = ENET_PACKET_FLAG_RELIABLE;
        channel = 0;
    }
    else if (reliability == RELIABLE)
        flags = ENET_PACKET_FLAG_RELIABLE;
    else if (reliability == UNRELIABLE)
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
    bool sent = false, refused = false;
    for (Connection& connection : m_Connections)
    {
        if (connection.stage != Stage::kOpen)
            continue;
        const bool match = connection.address == target;
        if (broadcast ? match : !match)
            continue;
        if (!Queue(connection, data, length, flags, channel))
        {
            refused = true;
            if (!broadcast)
                break;
            continue;
        }
        sent = true;
        if (!broadcast)
            break;
    }
    // A broadcast with nobody to receive it succeeds. One refusal makes the result false even
    // though the other connections were sent the message, so a blind retry would reach those
    // twice.
    return !refused && (sent || broadcast);
}

// The queue takes the packet over, to be handed out again by a later receive or freed by Shutdown.
// At the head it is the next one out.
void EnetPeer::PushBackPacket(Packet* packet, bool pushAtHead)
{
    if (packet == nullptr)
        return;
    if (pushAtHead)
        m_Queue.push_front(packet);
    else
        m_Queue.push_back(packet);
}

SystemAddress EnetPeer::GetInternalID(const SystemAddress& target) const
{
    if (m_Host == nullptr)
        return UNASSIGNED_SYSTEM_ADDRESS;
    ENetAddress address;
    // Asks the socket, so the port is the real one even if Startup was given 0. The target plays
    // no part.
    if (enet_socket_get_address(m_Host->socket, &address) != 0)
        return UNASSIGNED_SYSTEM_ADDRESS;
    (void)target;
    return AddressOf(address, 0);
}

SystemAddress EnetPeer::GetExternalID(const SystemAddress& target) const
{
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
    {
        // Without a target, the answer is how the first open server sees this system. Only
        // outgoing connections learn this, from the handshake reply.
        for (const Connection& connection : m_Connections)
            if (connection.stage == Stage::kOpen && connection.outgoing)
                return connection.external;
        return UNASSIGNED_SYSTEM_ADDRESS;
    }
    const Connection* connection = Find(target);
    return connection != nullptr ? connection->external : UNASSIGNED_SYSTEM_ADDRESS;
}

RakNetGUID EnetPeer::GetGuidFromSystemAddress(const SystemAddress& target) const
{
    // The unassigned address stands for this system itself. A remote GUID is given only once its
    // connection is open.
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
        return m_GUID;
    const Connection* connection = Find(target);
    return connection != nullptr && connection->stage == Stage::kOpen ? connection->guid : UNASSIGNED_RAKNET_GUID;
}

uint16_t EnetPeer::NumberOfConnections() const
{
    uint16_t count = 0;
    for (const Connection& connection : m_Connections)
        count = uint16_t(count + (connection.stage == Stage::kOpen ? 1 : 0));
    return count;
}

bool EnetPeer::IsConnected(const SystemAddress& target) const
{
    const Connection* connection = Find(target);
    return connection != nullptr && connection->stage == Stage::kOpen;
}

// Asked by the datagram hook while ENet is being serviced. Outgoing connections pass before they
// are open because this system chose whom to call.
bool EnetPeer::MayCarryMessages(size_t slot) const
{
    if (slot >= m_Connections.size())
        return false;
    const Connection& connection = m_Connections[slot];
    return connection.stage == Stage::kOpen || connection.outgoing;
}

size_t EnetPeer::GetSlotsInUse() const
{
    if (m_Host == nullptr)
        return 0;
    size_t count = 0;
    // Looks at ENet's own states, not at the records, so peers still connecting or disconnecting
    // count as well.
    for (size_t i = 0; i < m_Host->peerCount; ++i)
        count += m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED ? 1 : 0;
    return count;
}

size_t EnetPeer::GetBytesWaiting() const
{
    size_t bytes = 0;
    for (size_t i = 0; m_Host != nullptr && i < m_Host->peerCount; ++i)
        bytes += m_Host->peers[i].totalWaitingData;
    return bytes;
}

void EnetPeer::Flush()
{
    if (m_Host != nullptr)
        enet_host_flush(m_Host);
}

// Returns the next packet, which the caller then owns, or null when there is nothing to do now. It
// does not block, since ENet is serviced with a zero timeout.
Packet* EnetPeer::ReceiveNext(bool runRPCs)
{
    for (int guard = 0; guard < kMaxEventsPerReceive; ++guard)
    {
        while (!m_Queue.empty())
        {
            Packet* packet = m_Queue.front();
            // The packet leaves the queue before its handler runs, so a handler may itself change
            // the queue or even shut the peer down; the host is checked again below for that
            // reason.
            m_Queue.pop_front();
            if (runRPCs && packet->length > 0 && packet->data[0] == ID_RPC)
            {
                HandleRPCPacket(packet->data, packet->length, packet->systemAddress);
                FreePacket(packet);
                continue;
            }
            return packet;
        }
        if (m_Host == nullptr)
            return nullptr;
        CheckDeadlines();
        // An expired attempt may just have posted its failure, which is handed out before ENet is
        // asked for more.
        if (!m_Queue.empty())
            continue;
        ENetEvent event;
        // Set only around the service call, inside which the hook runs. Without it
        // InterceptDatagram lets every datagram through.
        t_Servicing = this;
        const int serviced = enet_host_service(m_Host, &event, 0);
        t_Servicing = nullptr;
        if (serviced <= 0)
            return nullptr;
        HandleEvent(event);
    }
    // A packet queued by the last permitted event is not lost: it waits for the next call.
    return nullptr;
}

// Takes over the ENet packet of a receive event, so every path through here must destroy it
// exactly once.
void EnetPeer::HandleEvent(ENetEvent& event)
{
    Connection* connection = ConnectionOf(event.peer);
    if (connection == nullptr)
    {
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        return;
    }
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        if (connection->stage == Stage::kConnecting && connection->outgoing)
        {
            connection->stage = Stage::kHandshake;
            BitStream request;
            WriteHandshakeRequest(request, HandshakeRequest{m_GUID.g, connection->password});
            SendRaw(*connection, request);
        }
        else
        {
            *connection = Connection();
            // Any other connect is an incoming one and starts from an empty record. It has
            // m_HandshakeTimeout to send its request: with 6000 ms, one that connects at 10000 is
            // released by the first check at or after 16000.
            connection->peer = event.peer;
            connection->stage = Stage::kHandshake;
            connection->outgoing = false;
            connection->deadline = GetTime() + m_HandshakeTimeout;
            connection->address = AddressOf(event.peer->address, uint16_t(event.peer - m_Host->peers));
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        // Until the connection is open, a message is read as a handshake. In the refused and
        // closing stages it is dropped unread.
        if (connection->stage == Stage::kHandshake)
            HandleHandshake(*connection, event.packet->data, event.packet->dataLength);
        else if (connection->stage == Stage::kOpen && event.packet->dataLength > 0)
        {
            const uint32_t length = uint32_t(std::min<size_t>(event.packet->dataLength, kMaxMessageLength));
            Packet* packet = AllocatePacket(event.packet->data, length, connection->address, connection->guid);
            packet->fromPeer = true;
            m_Queue.push_back(packet);
        }
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        // Posted before the record is cleared, because Post reads the address and GUID from it. An
        // incoming connection that never opened ends silently, as the caller never heard of it.
        if (connection->stage == Stage::kOpen)
            Post(event.data == kGracefulDisconnect ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST, *connection);
        else if (connection->outgoing && (connection->stage == Stage::kConnecting || connection->stage == Stage::kHandshake))
            Post(ID_CONNECTION_ATTEMPT_FAILED, *connection);
        *connection = Connection();
        break;
    default:
        break;
    }
}

// The side that was called reads a request and answers it; the side that called reads that answer.
// Both end open, refused or released.
void EnetPeer::HandleHandshake(Connection& connection, const uint8_t* data, size_t length)
{
    if (!connection.outgoing)
    {
        HandshakeRequest request;
        if (!ReadHandshakeRequest(data, length, request))
        {
            // Not our protocol: nothing to answer.
            Release(connection);
            return;
        }
        HandshakeReply reply;
        // The password is checked first, so a wrong one is reported as such even when the server
        // is full.
        if (!PasswordsMatch(m_IncomingPassword, request.password))
            reply.result = ID_INVALID_PASSWORD;
        else if (NumberOfConnections() >= m_MaxConnections)
            reply.result = ID_NO_FREE_INCOMING_CONNECTIONS;
        reply.guid = m_GUID.g;
        reply.observed = connection.address;
        BitStream out;
        WriteHandshakeReply(out, reply);
        SendRaw(connection, out);
        // The GUID has to be in the record before Post, which copies it into the packet for the
        // caller.
        connection.guid.g = request.guid;
        connection.guid.systemIndex = connection.address.systemIndex;
        if (reply.result != kAccepted)
        {
            // The slot is held for up to a second so that the reply can arrive, and no further
            // packet is posted for it.
            connection.stage = Stage::kRefused;
            connection.deadline = GetTime() + 1000;
            // Waits until the queued reply has been delivered; a plain enet_peer_disconnect would
            // discard what is still queued.
            enet_peer_disconnect_later(connection.peer, 0);
            return;
        }
        // From here on MayCarryMessages lets this slot send messages of full size.
        connection.stage = Stage::kOpen;
        Post(ID_NEW_INCOMING_CONNECTION, connection);
        return;
    }
    HandshakeReply reply;
    if (!ReadHandshakeReply(data, length, reply))
    {
        Post(ID_CONNECTION_ATTEMPT_FAILED, connection);
        Release(connection);
        return;
    }
    if (reply.result != kAccepted)
    {
        Post(reply.result, connection);
        // The refusal has been posted, so the disconnect event that follows must not add
        // ID_CONNECTION_ATTEMPT_FAILED. This stage prevents that.
        connection.stage = Stage::kRefused;
        connection.deadline = GetTime() + 1000;
        enet_peer_disconnect(connection.peer, 0);
        return;
    }
    connection.guid.g = reply.guid;
    connection.guid.systemIndex = connection.address.systemIndex;
    // Only address and port are taken over; the server built the observed address with its own
    // slot number, which has no meaning here.
    connection.external.binaryAddress = reply.observed.binaryAddress;
    connection.external.port = reply.observed.port;
    connection.stage = Stage::kOpen;
    // An open connection falls back to ENet's usual patience.
    enet_peer_timeout(connection.peer, 0, 0, 0);
    Post(ID_CONNECTION_REQUEST_ACCEPTED, connection);
}

void EnetPeer::CheckDeadlines()
{
    // Most calls find only open connections: no clock read for them.
    bool pending = false;
    for (const Connection& connection : m_Connections)
        pending = pending || (connection.stage != Stage::kFree && connection.stage != Stage::kOpen);
    if (!pending)
        return;
    const RakNetTime now = GetTime();
    for (Connection& connection : m_Connections)
    {
        // Free and open connections have no running deadline. An open one may still hold an old
        // value, so its stage must be tested first.
        if (connection.stage == Stage::kFree || connection.stage == Stage::kOpen || now < connection.deadline)
            continue;
        // Only an attempt of this system is reported. Incoming connections were never announced,
        // and refused or closing ones need no further word.
        if (connection.outgoing && (connection.stage == Stage::kConnecting || connection.stage == Stage::kHandshake))
            Post(ID_CONNECTION_ATTEMPT_FAILED, connection);
        Release(connection);
    }
}

// Queues a local event as a packet of just its id. Unlike received data it is not marked fromPeer
// here.
void EnetPeer::Post(uint8_t id, const Connection& connection)
{
    m_Queue.push_back(AllocatePacket(&id, 1, connection.address, connection.guid));
}

// Ends a connection at once: enet_peer_reset neither tells the other end nor raises an event here.
// The reset comes first, as it needs the peer pointer that clearing the record wipes.
void EnetPeer::Release(Connection& connection)
{
    if (connection.peer != nullptr)
        enet_peer_reset(connection.peer);
    connection = Connection();
}

EnetPeer::Connection* EnetPeer::ConnectionOf(ENetPeer* peer)
{
    // Rejects pointers outside the host's peer array, so the index below always fits the records,
    // of which Startup made one per peer.
    if (m_Host == nullptr || peer < m_Host->peers || peer >= m_Host->peers + m_Host->peerCount)
        return nullptr;
    const size_t index = size_t(peer - m_Host->peers);
    Connection& connection = m_Connections[index];
    // A cleared record has lost its peer pointer and gets it back the next time its slot is used.
    if (connection.peer == nullptr)
        connection.peer = peer;
    return &connection;
}

EnetPeer::Connection* EnetPeer::Find(const SystemAddress& address)
{
    // Free records are skipped because their address is only a default value and could match by
    // accident.
    for (Connection& connection : m_Connections)
        if (connection.stage != Stage::kFree && connection.address == address)
            return &connection;
    return nullptr;
}

const EnetPeer::Connection* EnetPeer::Find(const SystemAddress& address) const
{
    for (const Connection& connection : m_Connections)
        if (connection.stage != Stage::kFree && connection.address == address)
            return &connection;
    return nullptr;
}

void EnetPeer::SendRaw(Connection& connection, const BitStream& stream)
{
    // Reliable on channel 0, like RELIABLE_ORDERED, so an ordered message sent after the handshake
    // reply also arrives after it. The flush sends it without waiting for the next service call.
    Queue(connection, stream.GetData(), stream.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE, 0);
    enet_host_flush(m_Host);
}

namespace
{
// ENet calls this whenever it frees a packet, delivered or not. It gives back what Queue charged,
// 356 for a message of 100 bytes, and stops at zero.
void GiveBackQueued(ENetPacket* packet)
{
    // The connection's record outlives its messages: ENet frees them when
    // it resets the peer, before the record is cleared or reused.
    if (auto* queued = static_cast<size_t*>(packet->userData))
        *queued -= std::min(*queued, packet->dataLength + EnetPeer::kQueuedMessageCost);
}
} // namespace

bool EnetPeer::Queue(Connection& connection, const uint8_t* data, size_t length, uint32_t flags, uint8_t channel)
{
    // The fixed cost per message makes many tiny ones count too: a message of 1 byte uses up 257
    // of the allowance.
    if (connection.queued + length + kQueuedMessageCost > kMaxQueuedData)
        return false;
    ENetPacket* packet = enet_packet_create(data, length, flags);
    if (packet == nullptr)
        return false;
    // The packet points at one connection's counter, which is why a broadcast creates a packet of
    // its own for each receiver.
    packet->userData = &connection.queued;
    packet->freeCallback = &GiveBackQueued;
    // Charged before the send: if that fails, the packet is still ours, and destroying it runs the
    // callback that takes the charge back.
    connection.queued += length + kQueuedMessageCost;
    if (enet_peer_send(connection.peer, channel, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

size_t EnetPeer::GetQueuedBytes(const SystemAddress& target) const
{
    const Connection* connection = Find(target);
    return connection != nullptr ? connection->queued : 0;
}
} // namespace RakNet
