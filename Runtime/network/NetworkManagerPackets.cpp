// What NetworkManager does with each message it receives: the kit's
// connection events, the NAT results and the engine's own messages between
// clients, servers and the proxy. Each engine message is first checked
// against who may send it.
#include <algorithm>

#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/network/ConnectionTester.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/network/NetworkView.h"

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
// One byte of message id, four of address and two of port. The message inside therefore starts at
// byte 7 of a relayed packet.
constexpr uint32_t kProxyEnvelopeSize = 7;
constexpr int32_t kNetworkProtocolVersion = 1;

// Reads the 64-bit GUID that starts at the byte offset and returns it as text. Callers pass 1 to
// step over the message id. A packet too short to hold it gives the text of the unassigned GUID,
// so the log lines that use this need no check of their own.
std::string NetworkGUIDAt(const RakNet::Packet& packet, uint32_t offset)
{
    BitStream in(packet.data, packet.length, false);
    uint64_t guid = 0;
    if (!in.IgnoreBytes(offset) || !in.Read(guid))
        return RakNet::UNASSIGNED_RAKNET_GUID.ToString();
    RakNet::RakNetGUID value;
    value.g = guid;
    return value.ToString();
}

// The kit's own events: only the kit makes them, never a peer's bytes.
bool IsKitEvent(int id)
{
    // The test goes by number, so it relies on the order of the kit's ids: one added between two
    // ends is covered, one added outside them is not. Pongs are not covered, and ProcessPacket
    // checks those against the addresses the game named.
    return (id >= RakNet::ID_CONNECTION_REQUEST_ACCEPTED && id <= RakNet::ID_INVALID_PASSWORD) || id == RakNet::ID_MODIFIED_PACKET ||
           (id >= RakNet::ID_NAT_TARGET_NOT_CONNECTED && id <= RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED);
}
} // namespace

// The address alone is not enough, because a proxy address may be set while the proxy is not in
// use.
bool NetworkManager::IsFromProxy(const SystemAddress& sender) const
{
    return m_UseProxy && sender == m_ProxyAddress;
}

// Acts on m_Packet, with the id given by the caller. Cases that only concern the kit are finished
// here. Those that carry engine data point m_Scratch at the packet and hand it to a helper, which
// relies on the read position it is given.
void NetworkManager::ProcessPacket(int id)
{
    RakNet::Packet* packet = m_Packet;
    if (packet == nullptr || m_Peer == nullptr)
        return;
    // A copy, so the address does not depend on the packet while a handler runs.
    const SystemAddress sender = packet->systemAddress;
    const std::string from = sender.ToString();
    // Without this test a peer could send a single byte and have this system act as if a
    // connection had been accepted, lost or refused.
    if (packet->fromPeer && IsKitEvent(id))
    {
        LogError(Format("Dropped message %d from %s: only the network kit makes it", id, from.c_str()));
        return;
    }
    switch (id)
    {
    // Nothing to do, but the case keeps pings from being logged as unhandled messages.
    case RakNet::ID_PING:
        return;
    case RakNet::ID_RPC:
        // A null result means the call was handled. Otherwise the text is passed as an argument
        // and not as the format, so a percent sign in it is printed as it stands.
        if (const char* error = m_Peer->HandleRPCPacket(packet->data, packet->length, sender))
            LogError(Format("%s", error));
        return;
    case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
        ProcessConnectionAccepted(sender);
        return;
    case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
        LogErrorAlways(Format("The connection request to %s failed. Are you sure the server can be connected to?", from.c_str()));
        FailedToConnect(RakNet::ID_CONNECTION_ATTEMPT_FAILED);
        return;
    case RakNet::ID_ALREADY_CONNECTED:
        LogError(Format("Failed to connect to %s because this system is already connected. This can occur when the network connection is "
                        "disconnected too quickly for the remote system to receive the disconnect notification, for example when using "
                        "Network.Disconnect(0).",
                        from.c_str()));
        FailedToConnect(RakNet::ID_ALREADY_CONNECTED);
        return;
    case RakNet::ID_NEW_INCOMING_CONNECTION:
        // Asked before the peer type, because the tester may connect to a server as well as to a
        // system that is not one. On the latter, the last branch would close its connection.
        if (m_ConnTester != nullptr && sender == m_ConnTesterAddress)
        {
            // The tester reached this system from outside: the test ends.
            m_ConnTester->NoteConnectedBack();
            m_ConnTesterStatus = 2;
            m_ConnTester->GetPeer()->Shutdown(200, 0, RakNet::LOW_PRIORITY);
        }
        else if (m_PeerType == kServer)
            LogInfo(Format("New connection established (%s)", from.c_str()));
        else
        {
            // The true asks the kit to notify the other side, so that it learns of the closing
            // instead of waiting for a timeout.
            m_Peer->CloseConnection(sender, true, 0, RakNet::LOW_PRIORITY);
            LogError("New incoming connection but not a server.");
        }
        return;
    case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
        LogErrorAlways("The system we attempted to connect to is not accepting new connections.");
        FailedToConnect(RakNet::ID_NO_FREE_INCOMING_CONNECTIONS);
        return;
    // The id goes along because it is handed on as the reason for the disconnect.
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
    case RakNet::ID_CONNECTION_LOST:
        ProcessDisconnectNotice(id, sender);
        return;
    case RakNet::ID_RSA_PUBLIC_KEY_MISMATCH:
        LogErrorAlways("We preset an RSA public key which does not match what the system we connected to is using.");
        FailedToConnect(RakNet::ID_RSA_PUBLIC_KEY_MISMATCH);
        return;
    case RakNet::ID_CONNECTION_BANNED:
        LogErrorAlways("We are banned from the system we attempted to connect to.");
        FailedToConnect(RakNet::ID_CONNECTION_BANNED);
        return;
    case RakNet::ID_INVALID_PASSWORD:
        // Proxy and server refuse a password with the same id, so only the sender's address tells
        // which password was wrong.
        if (sender == m_ProxyAddress)
            LogErrorAlways("The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            LogErrorAlways("The remote system is using a password and has refused our connection because we did not set the correct password.");
        FailedToConnect(RakNet::ID_INVALID_PASSWORD);
        return;
    case RakNet::ID_MODIFIED_PACKET:
        LogErrorAlways("A packet has been tampered with in transit.");
        return;
    case RakNet::ID_PONG:
    {
        // Only a system the game asked for may answer: the server password
        // goes to whoever is connected to next.
        const bool named = std::find(m_InternalConnectTargets.begin(), m_InternalConnectTargets.end(), sender) != m_InternalConnectTargets.end();
        if (!m_InternalConnectPending || !named)
        {
            LogError(Format("Ignored pong from %s: no connection attempt named that system", from.c_str()));
            return;
        }
        LogAlways(Format("Received pong from %s", from.c_str()));
        // Cleared before connecting, so that one attempt leads to one connection. With targets A
        // and B, the pong from A connects, and a later one from B finds nothing pending and is
        // ignored.
        m_InternalConnectPending = false;
        m_InternalConnectTargets.clear();
        ConnectToServer(sender.ToString(false), sender.port, m_ServerPassword);
        return;
    }
    case RakNet::ID_NAT_TARGET_NOT_CONNECTED:
        LogErrorAlways(Format("NAT target %s not connected to NAT facilitator %s\n", NetworkGUIDAt(*packet, 1).c_str(), from.c_str()));
        FailedToConnect(RakNet::ID_NAT_TARGET_NOT_CONNECTED);
        return;
    case RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST:
        LogErrorAlways(Format("Connection to target %s lost\n", NetworkGUIDAt(*packet, 1).c_str()));
        FailedToConnect(RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST);
        return;
    case RakNet::ID_NAT_PUNCHTHROUGH_FAILED:
        // A non-zero byte after the id marks the side that started the attempt. Only there does
        // the failure end a connection attempt of this system. The receiving side just logs it,
        // and so does a packet with no such byte.
        if (packet->length >= 2 && packet->data[1] != 0)
        {
            LogErrorAlways(Format("Initiating NAT punchthrough attempt to target %s failed\n", packet->guid.ToString().c_str()));
            FailedToConnect(RakNet::ID_NAT_PUNCHTHROUGH_FAILED);
        }
        else
            LogErrorAlways(Format("Receiving NAT punchthrough attempt from target %s failed\n", packet->guid.ToString().c_str()));
        return;
    case RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        // The receiving side stops here and waits: the side that started the attempt opens the
        // connection, so the pair does not connect twice.
        if (packet->length < 2 || packet->data[1] == 0)
        {
            LogInfo(Format("Successfully accepted NAT punchthrough connection from %s\n", from.c_str()));
            return;
        }
        LogInfo(Format("Successfully performed NAT punchthrough to %s\n", from.c_str()));
        // The address that was punched through to replaces whatever server address was known
        // before.
        m_ServerAddress = sender;
        // Success only means that the attempt has started. Its outcome arrives later as a packet
        // of its own, accepted or failed.
        if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword.c_str(), int(m_ServerPassword.size()), 0, 12, 500, 0))
            LogErrorAlways("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return;
    case kStateUpdateMessage:
    case kInitialStateMessage:
        // The id stays in the stream, since ReceiveStateUpdate reads it to see whether a timestamp
        // comes first.
        m_Scratch.SetData(packet->data, packet->length);
        ReceiveStateUpdate(sender);
        return;
    case kClientInitializationMessage:
        ReceiveClientInitialization();
        return;
    case kRemoveRPCsMessage:
    {
        m_Scratch.SetData(packet->data, packet->length);
        m_Scratch.IgnoreBits(8);
        int32_t player = 0;
        NetworkViewID view;
        uint32_t groups = 0;
        m_Scratch.Read(player);
        view.Read(m_Scratch);
        m_Scratch.Read(groups);
        // Only the server's own buffer, and only its caller's entries.
        if (m_PeerType != kServer || player != GetPlayerIndex(sender) || player < 0)
        {
            LogError(Format("Dropped remove-RPCs request from %s: it may only name its own calls on a server", from.c_str()));
            return;
        }
        RemoveRPCs(player, view, groups);
        return;
    }
    case kClientInitializationRequestMessage:
        if (m_PeerType != kServer)
        {
            LogError(Format("Dropped client initialisation request from %s: this system is not a server", from.c_str()));
            return;
        }
        // One address has one record. A repeated request would otherwise take another player ID,
        // slot and set of view-ID batches.
        if (FindPlayer(sender) != nullptr)
        {
            LogError(Format("Dropped client initialisation request from %s: that address is already a player", from.c_str()));
            return;
        }
        m_Scratch.SetData(packet->data, packet->length);
        m_Scratch.IgnoreBits(8);
        // Null says that the client is connected directly, so the reply needs no envelope.
        AcceptClient(nullptr, m_Scratch);
        return;
    case kRelayedFromOneMessage:
        // The envelope names the client that the message is handled for, so only the proxy may
        // send one. Otherwise a connected system could speak under another's address.
        if (!IsFromProxy(sender))
        {
            LogError(Format("Dropped relayed message from %s: it is not the proxy server", from.c_str()));
            return;
        }
        ProcessRelayed(sender);
        return;
    case kProxyServerInitializationMessage:
        if (!IsFromProxy(sender))
        {
            LogError(Format("Dropped proxy answer from %s: it is not the proxy server", from.c_str()));
            return;
        }
        ProcessProxyServerInitialization();
        return;
    default:
        // Messages meant for the proxy, such as kRelayToOneMessage, have no case above and end
        // here if they are received.
        LogError(Format("Unhandled message %d from %s", id, from.c_str()));
        return;
    }
}

// Decides by address and peer type what was connected to. The facilitator and a server's proxy are
// dealt with first and return. What is left is taken as a client's way to its server, direct or
// through the proxy, and gets the initialisation request.
void NetworkManager::ProcessConnectionAccepted(const SystemAddress& sender)
{
    const std::string from = sender.ToString();
    if (sender == m_FacilitatorAddress && m_Peer->IsPluginAttached(&m_NatPunchthrough) && m_PeerType != kServer)
    {
        LogInfo(Format("Connected to facilitator at %s\n", from.c_str()));
        LogInfo(Format("Doing NAT punch through to %s using %s\n", m_NATTargetGUID.ToString().c_str(), from.c_str()));
        // For a client the facilitator is only a step on the way. The result comes back as a NAT
        // message, and ProcessPacket connects to the target when it succeeded.
        m_NatPunchthrough.OpenNAT(m_NATTargetGUID, m_FacilitatorAddress);
        return;
    }
    if (sender == m_FacilitatorAddress && m_PeerType == kServer)
    {
        LogInfo(Format("Connected to facilitator at %s\n", from.c_str()));
        return;
    }
    if (sender == m_ProxyAddress && m_PeerType == kServer)
    {
        if (!m_UseProxy)
        {
            LogErrorAlways("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // The proxy answers with the same message id and a port, which
        // ProcessProxyServerInitialization reads.
        BitStream request;
        request.Write(uint8_t(kProxyServerInitializationMessage));
        request.Write(int32_t(1));
        if (!m_Peer->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false))
            LogErrorAlways("Failed to send server init to proxy server.");
        else
            LogInfo(Format("Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str()));
        return;
    }
    BitStream request;
    bool sent;
    if (m_UseProxy)
    {
        // The proxy is the only system connected at this point, so the request itself has to carry
        // the server's address and password.
        LogInfo(Format("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str()));
        request.Write(uint8_t(kProxyClientInitializationMessage));
        request.Write(int32_t(1));
        request.Write(RakNet::EnvelopeIPv4(m_ServerAddress));
        request.Write(m_ServerAddress.port);
        // One bit says whether a length and the password bytes follow. With an empty password
        // neither is written, so the reader must take the bit first.
        request.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            request.Write(uint64_t(m_ServerPassword.size()));
            request.WriteBytes(m_ServerPassword.data(), uint32_t(m_ServerPassword.size()));
        }
        request.WriteBit(m_Peer->IsPluginAttached(&m_NatPunchthrough));
        request.Write(int32_t(1));
        sent = m_Peer->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false);
    }
    else
    {
        // From now on this is the only address that ReceiveClientInitialization accepts an answer
        // from. In the proxy branch it keeps naming the real server until that answer arrives.
        m_ServerAddress = sender;
        request.Write(uint8_t(kClientInitializationRequestMessage));
        request.Write(kNetworkProtocolVersion);
        sent = m_Peer->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, sender, false);
    }
    if (!sent)
        LogErrorAlways("Failed to send client init to server.");
    LogInfo(Format("Connected to %s\n", from.c_str()));
}

// Sorts out the connections that are not part of the game before it treats the sender as a player
// or as the server. A new kind of helper connection needs its test above the server branch, or its
// loss is handled as a player leaving.
void NetworkManager::ProcessDisconnectNotice(int id, const SystemAddress& sender)
{
    const std::string from = sender.ToString();
    // A master server or facilitator this server was redirected from.
    if (m_PeerType == kServer && (sender == m_PreviousMasterServerAddress || sender == m_PreviousFacilitatorAddress))
        return;
    // The end of a connection test says nothing about the game session.
    if (sender == m_ConnTesterAddress)
        return;
    // A server connects to its facilitator again, so that clients can still be introduced to it. A
    // true result means the attempt has begun, not that the connection is back.
    if (sender == m_FacilitatorAddress && m_PeerType == kServer)
    {
        if (m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, 12, 500, 0))
            LogAlways("Connection lost to NAT facilitator, reconnecting.\n");
        else
            LogErrorAlways(Format("Failed to reconnect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
        return;
    }
    if (sender == m_ProxyAddress && m_UseProxy)
    {
        LogFull(Format("Lost connection to proxy server at %s", from.c_str()));
        if (m_PeerType == kClient)
            SendScriptMessage(Messages::kOnDisconnectedFromServer, id);
        return;
    }
    if (m_PeerType == kServer)
    {
        // The ID is looked up before the player is taken out of the session. A connection that
        // never became a player is logged as -1.
        LogInfo(Format("A client has disconnected from this server. Player ID %d, IP %s", GetPlayerIndex(sender), from.c_str()));
        PlayerDisconnected(sender);
        // Comes after the player's departure has been handled, so that lines written during it
        // still count as this connection's.
        ForgetConnectionLines(sender);
        return;
    }
    LogAlways("The server has disconnected from the client. Most likely the server has shut down.");
    ServerDisconnected(id);
}

// Unwraps a message the proxy passed on and handles it as if the client named in the envelope had
// sent it. ProcessPacket has already checked that the packet came from the proxy.
void NetworkManager::ProcessRelayed(const SystemAddress& proxy)
{
    RakNet::Packet& packet = *m_Packet;
    // Seven bytes are the envelope alone, so eight is the least that holds a message. This also
    // makes the read of the inner id below stay inside the packet.
    if (packet.length <= kProxyEnvelopeSize)
    {
        LogError(Format("Dropped relayed message from %s: it holds no message", proxy.ToString().c_str()));
        return;
    }
    BitStream envelope(packet.data, packet.length, false);
    envelope.IgnoreBits(8);
    uint32_t complemented = 0;
    uint16_t port = 0;
    envelope.Read(complemented);
    envelope.Read(port);
    const SystemAddress relayed = RakNet::AddressFromEnvelope(complemented, port);
    int inner = packet.data[kProxyEnvelopeSize];
    // A timestamp takes its own id and eight bytes of time, so the real id is at byte 7 + 9 = 16
    // and the packet needs at least 17 bytes. A shorter one keeps the timestamp id and is logged
    // as unhandled.
    if (inner == RakNet::ID_TIMESTAMP)
        inner = packet.length > kProxyEnvelopeSize + 9 ? packet.data[kProxyEnvelopeSize + 9] : int(RakNet::ID_TIMESTAMP);
    switch (inner)
    {
    case kStateUpdateMessage:
    case kInitialStateMessage:
        LogFull(Format("State update from client %s, through proxy", relayed.ToString().c_str()));
        // Starts at the inner message with any timestamp left in place, the same layout as a
        // direct update.
        m_Scratch.SetData(packet.data + kProxyEnvelopeSize, packet.length - kProxyEnvelopeSize);
        ReceiveStateUpdate(relayed);
        return;
    case kClientInitializationRequestMessage:
    {
        if (m_PeerType != kServer || FindPlayer(relayed) != nullptr)
        {
            LogError(Format("Dropped relayed client initialisation request for %s: not a server, or already a player", relayed.ToString().c_str()));
            return;
        }
        m_Scratch.SetData(packet.data + kProxyEnvelopeSize, packet.length - kProxyEnvelopeSize);
        m_Scratch.IgnoreBits(8);
        int32_t proxyVersion = 0;
        // A relayed request has this extra number before the protocol version. Taking it out here
        // leaves the stream where AcceptClient expects it, as for a direct request.
        m_Scratch.Read(proxyVersion);
        LogFull(Format("Proxy version %d", proxyVersion));
        AcceptClient(&relayed, m_Scratch);
        return;
    }
    case RakNet::ID_RPC:
        // The client's address is given as the sender, so the call is not attributed to the proxy.
        if (const char* error = m_Peer->HandleRPCPacket(packet.data + kProxyEnvelopeSize, packet.length - kProxyEnvelopeSize, relayed))
            LogError(Format("Error receiving proxy RPC: %s", error));
        return;
    // The same id sent directly by a peer is dropped in ProcessPacket. Here it is the proxy's word
    // that one of its clients has left, while the connection to the proxy itself goes on.
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
        LogInfo(Format("A proxied client has disconnected from this server. Player ID %d, IP %s", GetPlayerIndex(relayed), relayed.ToString().c_str()));
        PlayerDisconnected(relayed);
        return;
    default:
        LogError(Format("Unhandled relayed message %d from %s", inner, relayed.ToString().c_str()));
        return;
    }
}

void NetworkManager::ProcessProxyServerInitialization()
{
    m_Scratch.SetData(m_Packet->data, m_Packet->length);
    m_Scratch.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    m_Scratch.Read(version);
    m_Scratch.Read(port);
    LogFull(Format("Proxy version %d", version));
    // Port 0 means that the proxy had none to give. Scripts get the same message in both cases and
    // tell them apart by the argument: -2 when the relay is ready, -1 when it is not.
    if (port != 0)
    {
        m_RelayPort = port;
        LogFull(Format("Successfully initialized relay service from proxy server. Using port %u.", unsigned(port)));
        SendScriptMessage(Messages::kOnServerInitialized, -2);
    }
    else
    {
        LogFull("Failed to initialize relay service from proxy server. No available ports reported.");
        SendScriptMessage(Messages::kOnServerInitialized, -1);
    }
}

// Makes a player of the system that sent m_Packet, or of the relayed address. Callers have checked
// that this is a server and that the address has no record yet, and have left the stream at the
// protocol version.
void NetworkManager::AcceptClient(const SystemAddress* relayedSender, BitStream& stream)
{
    const RakNet::Packet& packet = *m_Packet;
    // IDs only count up here: after 3 comes 4, even if player 2 has left. The slot taken below is
    // what a later player may get again.
    const int32_t playerID = ++m_HighestPlayerID;
    int32_t version = 0;
    stream.Read(version);
    LogFull(Format("Network protocol version %d connected", version));

    NetworkPlayerRecord record;
    record.playerID = playerID;
    record.slotIndex = AllocateInitIndex();
    // Whoever held the slot before got the views' full states, not this player.
    ForEachViewOfLiveObjects([&](NetworkView& view) { view.SetInitialStateSent(record.slotIndex, false); });
    record.guid = packet.guid.ToString();
    BitStream reply;
    if (relayedSender != nullptr)
    {
        record.address = *relayedSender;
        record.relayed = true;
        LogInfo(Format("Registering new proxied client %s", relayedSender->ToString().c_str()));
        // Puts the seven-byte envelope in front of the reply, because it goes to the proxy, which
        // has to know the client it is for.
        reply.Write(uint8_t(kRelayToOneMessage));
        reply.Write(RakNet::EnvelopeIPv4(*relayedSender));
        reply.Write(relayedSender->port);
    }
    else
        record.address = packet.systemAddress;
    m_Players.push_back(record);
    // Keyed by the record's address, not the packet's, so clients behind one proxy each have their
    // own account.
    m_Ledger.Join(PeerLedger::ConnectionKey(record.address.binaryAddress, record.address.port), playerID, Now());

    const uint32_t batchSize = m_Allocator.GetBatchSize();
    // Division rounded up, with at least one batch. For 100 IDs, batches of 50 give 99 / 50 + 1 =
    // 2, and batches of 30 give 99 / 30 + 1 = 4. A minimum of 0 still gives one batch, and a batch
    // size of 0 is kept away from the division.
    const uint32_t batchCount = batchSize == 0 ? 1 : uint32_t(std::max(0, m_MinimumAllocatableViewIDs - 1)) / batchSize + 1;
    // From here the order of fields must match the reads in ReceiveClientInitialization. The
    // number of batches written must equal batchCount, since the client drops a message that holds
    // fewer than it names.
    reply.Write(uint8_t(kClientInitializationMessage));
    reply.Write(int32_t(1));
    reply.Write(m_PlayerID);
    reply.Write(playerID);
    reply.Write(batchSize);
    reply.Write(batchCount);
    // Tells the allocator which batches live views still use, such as those of clones whose player
    // has left. Gathered once, as the loop makes no views.
    const std::vector<uint32_t> held = BatchesHeldByViews();
    for (uint32_t i = 0; i < batchCount; ++i)
        reply.Write(m_Allocator.AllocateBatch(playerID, held));
    LogFull(Format("Allocated %d batches of size %d for player %d", int(batchCount), int(batchSize), playerID));

    // Sent to the system the packet came from. For a relayed client that is the proxy, while
    // record.address names the client.
    if (m_Peer->Send(&reply, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, packet.systemAddress, false))
        LogInfo(Format("Sent initalization to player %d", playerID));
    else
        LogErrorAlways("Failed to send initialization message to new client");
    // Follows the initialisation, which tells the client its own ID. Scripts hear of the player
    // last, when the record, the ledger entry and the batches are in place.
    SendBufferedRPCs(m_Players.back());
    SendScriptMessage(Messages::kOnPlayerConnected, playerID);
}

void NetworkManager::ReceiveClientInitialization()
{
    const RakNet::Packet& packet = *m_Packet;
    const SystemAddress sender = packet.systemAddress;
    // With a proxy in use the server's answer arrives from the proxy's address, not the server's
    // own.
    const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    if (sender != expected || m_PeerType == kServer)
    {
        LogError(Format("Dropped client initialisation from %s: it is not the server we connected to", sender.ToString().c_str()));
        return;
    }
    // A second initialisation would change this system's player ID in the middle of a session and
    // add a second record for the server.
    if (m_PeerType == kClient)
    {
        LogError(Format("Dropped client initialisation from %s: this connection is already initialised", sender.ToString().c_str()));
        return;
    }
    m_Scratch.SetData(packet.data, packet.length);
    m_Scratch.IgnoreBits(8);
    int32_t version = 0, serverPlayer = 0, ownPlayer = 0;
    uint32_t batchSize = 0, batchCount = 0;
    m_Scratch.Read(version);
    m_Scratch.Read(serverPlayer);
    m_Scratch.Read(ownPlayer);
    m_Scratch.Read(batchSize);
    // The count is widened to 64 bits for the check below. In 32 bits, 0x08000000 batches times 32
    // would wrap to 0 and pass. Nothing of the session has been changed yet, so a refused message
    // leaves it as it was.
    m_Scratch.Read(batchCount);
    // The count comes from the wire: it must fit in what is there.
    if (uint64_t(batchCount) * 32 > m_Scratch.GetNumberOfUnreadBits())
    {
        LogError(Format("Dropped client initialisation from %s: it names %u batches but holds %u", sender.ToString().c_str(), batchCount,
                        m_Scratch.GetNumberOfUnreadBits() / 32));
        return;
    }
    m_PlayerID = ownPlayer;
    // Must come before the batches are fed in, as it gives the allocator their size and the player
    // they belong to.
    m_Allocator.Initialize(batchSize, uint32_t(std::max(0, m_MinimumAllocatableViewIDs)), serverPlayer, ownPlayer);
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        m_Scratch.Read(batch);
        m_Allocator.FeedAvailableBatch(batch);
    }
    NetworkPlayerRecord server;
    server.playerID = serverPlayer;
    server.slotIndex = 0;
    // Behind a proxy this is the proxy's address. State updates arrive from there, and
    // ReceiveStateUpdate looks up the record by the sender.
    server.address = sender;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendGroupMask = ~0u;
    // The real server address is no longer needed once the server has answered. From here on it
    // names the system that messages are exchanged with.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Needs m_PlayerID and the allocator set above, and runs before scripts are told, so that they
    // find views with their owners known.
    RefreshViewOwners();
    SendScriptMessage(Messages::kOnConnectedToServer);
    LogInfo(Format("Set player ID to %d\n", m_PlayerID));
}

// Expects m_Scratch at the first byte of the message, timestamp or id. Every check comes before
// UnpackState, so a dropped update leaves the view untouched.
void NetworkManager::ReceiveStateUpdate(const SystemAddress& sender)
{
    uint8_t id = 0;
    // Stays -1 when the message carries no timestamp.
    double timestamp = -1.0;
    m_Scratch.Read(id);
    if (id == RakNet::ID_TIMESTAMP)
    {
        uint64_t time = 0;
        m_Scratch.Read(time);
        // Milliseconds to seconds: 2500 becomes 2.5.
        timestamp = double(time) / 1000.0;
        m_Scratch.Read(id);
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    if (!info.viewID.Read(m_Scratch))
    {
        LogError(Format("Dropped state update from %s: it names no view", sender.ToString().c_str()));
        return;
    }
    // This is -1 for an address with no record. Such a sender is turned away by the record test
    // below.
    info.sender = GetPlayerIndex(sender);
    NetworkView* view = FindView(info.viewID);
    if (view == nullptr)
    {
        LogError(Format("Received state update for view id' %s' but the NetworkView doesn't exist", info.viewID.ToString().c_str()));
        return;
    }
    const NetworkPlayerRecord* record = FindPlayer(sender);
    // The mask has 32 bits, so groups share them: group 33 uses bit 1, as group 1 does. The
    // remainder also keeps the shift below 32, beyond which its result is undefined.
    if (record == nullptr || (record->receiveGroupMask & (1u << (view->GetGroup() % 32u))) == 0)
    {
        LogInfo(Format("Received state update for view '%s' and ignored it because the channel %d is disabled.\n", info.viewID.ToString().c_str(),
                       int(view->GetGroup())));
        return;
    }
    if (m_PeerType == kClient)
    {
        // An owner address that is set is taken to mean that this player owns the view. Its state
        // is decided here, and an update from outside would overwrite it.
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            LogError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // A client takes states from one system only, the proxy when one is in use and the server
        // otherwise.
        if (sender != (m_UseProxy ? m_ProxyAddress : m_ServerAddress))
        {
            LogError(Format("State update was received from someone else than the server. Packet was ignored. Sender was %s", sender.ToString().c_str()));
            return;
        }
    }
    else if (m_PeerType == kServer && GetViewIDOwner(info.viewID) != info.sender)
    {
        // Only the view's owner may say what its state is.
        LogError(Format("Dropped state update for view '%s' from player %d: the view belongs to player %d", info.viewID.ToString().c_str(), info.sender,
                        GetViewIDOwner(info.viewID)));
        return;
    }
    // The stream now stands just after the view ID, at the state itself. The id goes along so that
    // an initial state can be told from a regular update.
    view->UnpackState(m_Scratch, info, id);
}
