#pragma once
// The peer: connects, accepts, sends and receives messages and RPCs. The
// RPC registry and the RPC packet handling live here, so every peer (the
// ENet one and any stand-in a test makes) reads RPC packets the same way.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/NetworkTypes.h"

namespace RakNet
{
class RakPeerInterface;

struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    RakNetTime remoteTimestamp = 0;
    bool hasTimestamp = false;
    const char* functionName = nullptr;
    RakPeerInterface* recipient = nullptr;
    void* userData = nullptr;
};
typedef void (*RPCFunction)(RPCParameters* parameters);

// Plugins see the peer they are attached to.
class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach(RakPeerInterface*) { m_Peer = nullptr; }
    RakPeerInterface* GetPeer() const { return m_Peer; }

protected:
    RakPeerInterface* m_Peer = nullptr;
};

// The RPC packet (id 11), byte aligned: id; name length (1-255); the name;
// 27 and a 64-bit time in ms, or 0; a 32-bit bit count; the payload bytes.
// The relay form puts the 7-byte envelope {134, complemented IPv4, port}
// before it.
void WriteRPCPacket(BitStream& out, const char* name, const BitStream* parameters, const RakNetTime* timestamp);

constexpr int kMaxIncomingPasswordLength = 255;
// The largest message a peer sends or takes (1 MiB): longer ones are refused
// at the socket, so no peer can make this system buffer more per message.
constexpr uint32_t kMaxMessageLength = 1u << 20;
// What may wait to go to one connection (its bytes and a message's own
// bookkeeping): a send beyond it fails.
constexpr size_t kMaxQueuedBytes = 4 * size_t(kMaxMessageLength);

class RakPeerInterface
{
public:
    virtual ~RakPeerInterface() = default;

    // maxConnections players at most; port 0 lets the kernel pick; bindHost
    // null binds every interface.
    virtual bool Startup(uint16_t maxConnections, uint16_t port, const char* bindHost) = 0;
    // Starts a connection attempt: attempts x millisecondsBetween is the
    // time it may take, handshake included. False when nothing was started.
    virtual bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned socketIndex = 0,
                         unsigned attempts = 12, unsigned millisecondsBetween = 500, uint32_t timeout = 0) = 0;
    // Disconnects everybody, waits at most blockMilliseconds for the notices
    // to leave, then closes the socket.
    virtual void Shutdown(unsigned blockMilliseconds, uint8_t channel = 0, int priority = LOW_PRIORITY) = 0;
    virtual bool IsActive() const = 0;
    virtual void CloseConnection(const SystemAddress& target, bool notify, uint8_t channel = 0, int priority = LOW_PRIORITY) = 0;
    // Broadcast sends to every connection but the address (all with the
    // unassigned one).
    virtual bool Send(const uint8_t* data, uint32_t length, int priority, int reliability, char channel, const SystemAddress& target,
                      bool broadcast) = 0;
    bool Send(const BitStream* stream, int priority, int reliability, char channel, const SystemAddress& target, bool broadcast)
    {
        return Send(stream->GetData(), stream->GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
    }
    bool RPC(const char* name, const BitStream* parameters, int priority, int reliability, char channel, const SystemAddress& target,
             bool broadcast, const RakNetTime* timestamp);
    // The relay form: the call goes to the proxy in a relayID envelope
    // naming its final recipient.
    bool RPC(const char* name, const BitStream* parameters, int priority, int reliability, char channel, const SystemAddress& proxy,
             bool broadcast, const RakNetTime* timestamp, uint8_t relayID, const SystemAddress& finalRecipient);

    // Packets come out one at a time; Receive runs RPC packets itself,
    // ReceiveIgnoreRPC hands them over. Null when nothing is waiting.
    virtual Packet* Receive() = 0;
    virtual Packet* ReceiveIgnoreRPC() = 0;
    virtual void DeallocatePacket(Packet* packet) { FreePacket(packet); }
    // Queues a packet as though it had arrived (plugins post their results so).
    virtual void PushBackPacket(Packet* packet, bool pushAtHead) = 0;

    void RegisterAsRemoteProcedureCall(const char* name, RPCFunction function, void* userData = nullptr);
    void UnregisterAsRemoteProcedureCall(const char* name);
    // Runs the RPC of a packet: null, or a text saying what was wrong.
    const char* HandleRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender);

    virtual void SetOccasionalPing(bool) {}
    // Our own address: the socket's for the unassigned address, else the
    // one of that connection's end here.
    virtual SystemAddress GetInternalID(const SystemAddress& target = UNASSIGNED_SYSTEM_ADDRESS) const = 0;
    // How the remote side sees us (learnt in the handshake).
    virtual SystemAddress GetExternalID(const SystemAddress& target) const = 0;
    virtual RakNetGUID GetGuidFromSystemAddress(const SystemAddress& target) const = 0;
    virtual void DisableSecurity() {}
    void SetIncomingPassword(const char* password, int length);
    void GetIncomingPassword(char* password, int* length) const;
    const std::string& GetIncomingPassword() const { return m_IncomingPassword; }
    virtual uint16_t NumberOfConnections() const = 0;
    virtual uint16_t GetMaximumNumberOfPeers() const = 0;
    virtual bool IsConnected(const SystemAddress& target) const = 0;
    // Bytes waiting to go to the connection, within kMaxQueuedBytes.
    virtual size_t GetQueuedBytes(const SystemAddress&) const { return 0; }
    void AttachPlugin(PluginInterface* plugin);
    void DetachPlugin(PluginInterface* plugin);
    bool IsPluginAttached(const PluginInterface* plugin) const;

protected:
    std::string m_IncomingPassword;

private:
    struct Registered
    {
        RPCFunction function;
        void* userData;
    };
    std::map<std::string, Registered> m_RPCs;
    std::vector<PluginInterface*> m_Plugins;
    std::string m_RPCError;
};

// Creates and destroys peers. A test may put its own creator in place.
class RakNetworkFactory
{
public:
    typedef RakPeerInterface* (*Creator)();
    static RakPeerInterface* GetRakPeerInterface();
    static void DestroyRakPeerInterface(RakPeerInterface* peer);
    // Null restores the ENet peer.
    static void SetCreator(Creator creator);
};
} // namespace RakNet
