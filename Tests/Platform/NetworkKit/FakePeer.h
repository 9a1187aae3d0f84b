/*
 * Stands in for a network peer by holding a queue of incoming packets and plain records of
 * outgoing calls. Inject and PushBackPacket fill the queue, and both receive methods drain it
 * through Pop. Receive runs RPC packets through the inherited handler on the way, while
 * ReceiveIgnoreRPC hands them out like the rest. The public fields serve both as switches a test
 * sets beforehand and as results it reads afterwards. A packet belongs to the queue until it is
 * popped; from then on its receiver must free it.
 */
#pragma once
// A kit peer without sockets: packets a test (or fuzz input) injects come
// out of Receive, and everything sent is recorded. The RPC registry and the
// RPC packet handling are the kit's own.
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "Platform/NetworkKit/RakPeerInterface.h"

class FakePeer : public RakNet::RakPeerInterface
{
public:
    struct Sent
    {
        std::vector<uint8_t> data;
        RakNet::SystemAddress target;
        bool broadcast;
        int reliability;
    };

    // Frees only what is still queued; a packet already returned by a receive method is its
    // caller's to release.
    ~FakePeer() override
    {
        for (RakNet::Packet* packet : queue)
            RakNet::FreePacket(packet);
    }

    bool Startup(uint16_t maxConnections, uint16_t port, const char*) override
    {
        active = true;
        maxPeers = maxConnections;
        // A request for port 0 reports 40000, so code that reads the port back gets a usable
        // number.
        internal.port = port == 0 ? 40000 : port;
        return true;
    }
    // The attempt is recorded even when the result is false. Success queues no reply packet: a
    // test that wants one injects it.
    bool Connect(const char* host, uint16_t port, const char*, int passwordLength, unsigned, unsigned, unsigned, uint32_t) override
    {
        connects.push_back(RakNet::SystemAddress());
        connects.back().FromString(host);
        // Set after FromString, so the port argument wins over whatever parsing the host left
        // there.
        connects.back().port = port;
        lastPasswordLength = passwordLength;
        return active && connectSucceeds;
    }
    void Shutdown(unsigned, uint8_t, int) override
    {
        active = false;
        ++shutdowns;
    }
    bool IsActive() const override { return active; }
    void CloseConnection(const RakNet::SystemAddress& target, bool, uint8_t, int) override { closed.push_back(target); }
    using RakNet::RakPeerInterface::Send;
    // Does not look at active, so a peer that was not started records sends too.
    bool Send(const uint8_t* data, uint32_t length, int, int reliability, char, const RakNet::SystemAddress& target, bool broadcast) override
    {
        if (!sendsSucceed || data == nullptr || length == 0)
            return false;
        // The bytes are copied, so the caller's buffer may be reused or freed once Send returns.
        sent.push_back(Sent{std::vector<uint8_t>(data, data + length), target, broadcast, reliability});
        return true;
    }
    RakNet::Packet* Receive() override
    {
        // Loops so that one call runs every RPC packet ahead of the next ordinary one; null then
        // means the queue is empty.
        while (RakNet::Packet* packet = Pop())
        {
            // The length test comes first because an empty packet has no byte to look at; such a
            // packet is returned as it is.
            if (packet->length > 0 && packet->data[0] == RakNet::ID_RPC)
            {
                HandleRPCPacket(packet->data, packet->length, packet->systemAddress);
                RakNet::FreePacket(packet);
                continue;
            }
            return packet;
        }
        return nullptr;
    }
    RakNet::Packet* ReceiveIgnoreRPC() override { return Pop(); }
    void PushBackPacket(RakNet::Packet* packet, bool pushAtHead) override
    {
        if (pushAtHead)
            queue.push_front(packet);
        else
            queue.push_back(packet);
    }
    RakNet::SystemAddress GetInternalID(const RakNet::SystemAddress& = RakNet::UNASSIGNED_SYSTEM_ADDRESS) const override { return internal; }
    RakNet::SystemAddress GetExternalID(const RakNet::SystemAddress&) const override { return internal; }
    RakNet::RakNetGUID GetGuidFromSystemAddress(const RakNet::SystemAddress&) const override { return RakNet::RakNetGUID{7, 0}; }
    uint16_t NumberOfConnections() const override { return 0; }
    uint16_t GetMaximumNumberOfPeers() const override { return maxPeers; }
    // Answers from the connected list alone: neither Connect nor CloseConnection changes it.
    bool IsConnected(const RakNet::SystemAddress& target) const override
    {
        for (const RakNet::SystemAddress& address : connected)
            if (address == target)
                return true;
        return false;
    }
    size_t GetQueuedBytes(const RakNet::SystemAddress& target) const override
    {
        for (const auto& [address, bytes] : queued)
            if (address == target)
                return bytes;
        return 0;
    }

    // The kit's own event by default; fromPeer makes it bytes the sender sent.
    void Inject(const std::vector<uint8_t>& bytes, const RakNet::SystemAddress& sender, bool fromPeer = false)
    {
        queue.push_back(RakNet::AllocatePacket(bytes.data(), uint32_t(bytes.size()), sender, RakNet::RakNetGUID{42, 0}));
        queue.back()->fromPeer = fromPeer;
    }

    std::deque<RakNet::Packet*> queue;
    std::vector<Sent> sent;
    std::vector<RakNet::SystemAddress> connects;
    std::vector<RakNet::SystemAddress> closed;
    // The systems IsConnected answers true for.
    std::vector<RakNet::SystemAddress> connected;
    // What GetQueuedBytes answers, by system.
    std::vector<std::pair<RakNet::SystemAddress, size_t>> queued;
    RakNet::SystemAddress internal = [] {
        RakNet::SystemAddress address;
        address.SetIPv4(127, 0, 0, 1);
        address.port = 40000;
        return address;
    }();
    bool active = false;
    bool connectSucceeds = true;
    bool sendsSucceed = true;
    int shutdowns = 0;
    int lastPasswordLength = 0;
    uint16_t maxPeers = 0;

private:
    RakNet::Packet* Pop()
    {
        if (queue.empty())
            return nullptr;
        RakNet::Packet* packet = queue.front();
        queue.pop_front();
        return packet;
    }
};

inline RakNet::SystemAddress LoopbackAddress(uint16_t port)
{
    RakNet::SystemAddress address;
    address.SetIPv4(127, 0, 0, 1);
    address.port = port;
    return address;
}
