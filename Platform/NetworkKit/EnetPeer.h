#pragma once
// The peer over ENet, polled from the caller's thread (no threads of its
// own). ENet carries the bytes; this layer adds what the engine expects of a
// connection: a handshake that checks the password and the free slots,
// exchanges GUIDs and tells the client how the server sees it, and the kit
// events for each outcome.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Platform/NetworkKit/RakPeerInterface.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace RakNet
{
class EnetPeer : public RakPeerInterface
{
public:
    EnetPeer();
    ~EnetPeer() override;

    bool Startup(uint16_t maxConnections, uint16_t port, const char* bindHost) override;
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned socketIndex, unsigned attempts,
                 unsigned millisecondsBetween, uint32_t timeout) override;
    void Shutdown(unsigned blockMilliseconds, uint8_t channel, int priority) override;
    bool IsActive() const override { return m_Host != nullptr; }
    void CloseConnection(const SystemAddress& target, bool notify, uint8_t channel, int priority) override;
    using RakPeerInterface::Send;
    bool Send(const uint8_t* data, uint32_t length, int priority, int reliability, char channel, const SystemAddress& target,
              bool broadcast) override;
    Packet* Receive() override { return ReceiveNext(true); }
    Packet* ReceiveIgnoreRPC() override { return ReceiveNext(false); }
    void PushBackPacket(Packet* packet, bool pushAtHead) override;
    SystemAddress GetInternalID(const SystemAddress& target = UNASSIGNED_SYSTEM_ADDRESS) const override;
    SystemAddress GetExternalID(const SystemAddress& target) const override;
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& target) const override;
    uint16_t NumberOfConnections() const override;
    uint16_t GetMaximumNumberOfPeers() const override { return m_MaxConnections; }
    bool IsConnected(const SystemAddress& target) const override;

    // How long an incoming connection may take to complete the handshake
    // before its slot is freed (6 s unless set).
    void SetHandshakeTimeout(uint32_t milliseconds) { m_HandshakeTimeout = milliseconds; }
    // Connections that hold an ENet slot, in any stage.
    size_t GetSlotsInUse() const;
    // Bytes of received messages ENet holds for all connections, whole or
    // still arriving.
    size_t GetBytesWaiting() const;
    // Sends what is queued now instead of at the next receive.
    void Flush();
    // Whether the connection in the ENet slot has finished its handshake
    // (or is one this system opened): only those may send whole messages.
    bool MayCarryMessages(size_t slot) const;
    // What one connection may have waiting in ENet at once.
    static constexpr size_t kMaxWaitingData = 4 * size_t(kMaxMessageLength);
    // What may wait to go to one connection (its bytes and a message's own
    // bookkeeping), so that a peer that does not keep up, or one whose
    // calls the server passes on to everybody, cannot grow this system's
    // memory; a send beyond it fails.
    static constexpr size_t kMaxQueuedData = kMaxQueuedBytes;
    static constexpr size_t kQueuedMessageCost = 256;
    // Bytes waiting to go to the connection.
    size_t GetQueuedBytes(const SystemAddress& target) const override;

private:
    enum class Stage
    {
        kFree,
        kConnecting,
        kHandshake,
        kOpen,
        kRefused,
        kClosing,
    };
    struct Connection
    {
        ENetPeer* peer = nullptr;
        Stage stage = Stage::kFree;
        bool outgoing = false;
        RakNetTime deadline = 0;
        RakNetGUID guid;
        SystemAddress address;
        SystemAddress external;
        std::string password;
        // Charged by each message queued for it, given back as ENet frees it.
        size_t queued = 0;
    };

    Packet* ReceiveNext(bool runRPCs);
    void HandleEvent(ENetEvent& event);
    void HandleHandshake(Connection& connection, const uint8_t* data, size_t length);
    void CheckDeadlines();
    void Post(uint8_t id, const Connection& connection);
    void Release(Connection& connection);
    Connection* ConnectionOf(ENetPeer* peer);
    Connection* Find(const SystemAddress& address);
    const Connection* Find(const SystemAddress& address) const;
    void SendRaw(Connection& connection, const BitStream& stream);
    // Queues a message for the connection within kMaxQueuedData.
    bool Queue(Connection& connection, const uint8_t* data, size_t length, uint32_t flags, uint8_t channel);

    ENetHost* m_Host = nullptr;
    std::vector<Connection> m_Connections;
    std::deque<Packet*> m_Queue;
    RakNetGUID m_GUID;
    uint16_t m_MaxConnections = 0;
    uint32_t m_HandshakeTimeout = 6000;
};
} // namespace RakNet
