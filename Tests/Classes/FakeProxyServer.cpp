// A proxy server for tests, over the networking kit, on 127.0.0.1:
//   fake_proxy_server SECONDS
// It prints "proxy port N" (the port the kernel gave it) and relays one
// client: the client's proxied initialisation request (132) names the server
// and carries the server password; the proxy joins that server as a client
// of its own (with that password and an initialisation request, 131) and
// from then on passes each engine message and RPC both ways, a state's 133
// prefix taken off. The server never learns of the proxy: the proxy is the
// player it initialises. When either side leaves the proxy closes the other
// and ends, or after SECONDS. It succeeds when it passed a message from the
// server to the client. The password's length is printed, never the text.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/NetworkKit/EnetPeer.h"

using namespace RakNet;

namespace
{
constexpr uint8_t kClientInitializationRequest = 131;
constexpr uint8_t kProxiedClientInitializationRequest = 132;
constexpr uint8_t kProxiedState = 133;

// What a proxied initialisation request names.
struct ProxiedRequest
{
    SystemAddress server;
    std::string password;
};

bool ReadProxiedRequest(const Packet& packet, ProxiedRequest& request)
{
    BitStream in(packet.data, packet.length, false);
    in.IgnoreBits(8);
    int32_t one = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    if (!in.Read(one) || !in.Read(address) || !in.Read(port))
        return false;
    bool hasPassword = false;
    if (!in.Read(hasPassword))
        return false;
    if (hasPassword)
    {
        uint64_t length = 0;
        if (!in.Read(length) || length > uint64_t(kMaxIncomingPasswordLength) || length * 8 > in.GetNumberOfUnreadBits())
            return false;
        request.password.resize(size_t(length));
        if (!in.ReadBytes(request.password.data(), uint32_t(length)))
            return false;
    }
    request.server = AddressFromEnvelope(address, port);
    return request.server.port != 0;
}

// Engine messages (127 and up), RPCs and time-stamped messages are passed on;
// the kit's own connection events are not.
bool IsRelayed(uint8_t id)
{
    return id == ID_RPC || id == ID_TIMESTAMP || id >= 127;
}

void Pass(EnetPeer& peer, const uint8_t* data, uint32_t length, const SystemAddress& to)
{
    peer.Send(data, length, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
}
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    EnetPeer clients;
    EnetPeer upstream;
    if (seconds <= 0 || !clients.Startup(4, 0, "127.0.0.1") || !upstream.Startup(1, 0, "127.0.0.1"))
    {
        std::fprintf(stderr, "usage: fake_proxy_server SECONDS (and two free ports on 127.0.0.1)\n");
        return 2;
    }
    std::printf("proxy port %u\n", unsigned(clients.GetInternalID().port));
    std::fflush(stdout);
    SystemAddress client = UNASSIGNED_SYSTEM_ADDRESS;
    SystemAddress server = UNASSIGNED_SYSTEM_ADDRESS;
    bool serverOpen = false;
    bool passedToClient = false;
    std::vector<std::vector<uint8_t>> waiting;  // from the client, before the server took the proxy
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto endSoon = [&] { end = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(500)); };
    while (std::chrono::steady_clock::now() < end)
    {
        while (Packet* packet = clients.ReceiveIgnoreRPC())
        {
            const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
            const SystemAddress from = packet->systemAddress;
            ProxiedRequest request;
            if (id == ID_NEW_INCOMING_CONNECTION)
                std::printf("client %s connected\n", from.ToString().c_str());
            else if (id == kProxiedClientInitializationRequest && client == UNASSIGNED_SYSTEM_ADDRESS)
            {
                if (!ReadProxiedRequest(*packet, request))
                    std::printf("malformed proxied request from %s\n", from.ToString().c_str());
                else if (!upstream.Connect(request.server.ToString(false).c_str(), request.server.port, request.password.data(),
                                           int(request.password.size()), 0, 12, 500, 0))
                    std::printf("cannot reach %s\n", request.server.ToString().c_str());
                else
                {
                    client = from;
                    server = request.server;
                    std::printf("relaying %s to %s with a password of %zu bytes\n", from.ToString().c_str(), server.ToString().c_str(),
                                request.password.size());
                }
            }
            else if ((id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST) && from == client)
            {
                std::printf("the client left\n");
                upstream.CloseConnection(server, true, 0, LOW_PRIORITY);
                endSoon();
            }
            else if (from == client && IsRelayed(id))
            {
                // A proxied client's state comes as 133 followed by the state.
                const uint32_t skip = id == kProxiedState ? 1 : 0;
                std::vector<uint8_t> bytes(packet->data + skip, packet->data + packet->length);
                if (serverOpen)
                    Pass(upstream, bytes.data(), uint32_t(bytes.size()), server);
                else
                    waiting.push_back(bytes);
            }
            else
                std::printf("message %u from %s\n", unsigned(id), from.ToString().c_str());
            std::fflush(stdout);
            clients.DeallocatePacket(packet);
        }
        while (Packet* packet = upstream.ReceiveIgnoreRPC())
        {
            const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
            if (packet->systemAddress != server)
                std::printf("message %u from %s\n", unsigned(id), packet->systemAddress.ToString().c_str());
            else if (id == ID_CONNECTION_REQUEST_ACCEPTED)
            {
                serverOpen = true;
                std::printf("joined the server %s\n", server.ToString().c_str());
                BitStream join;
                join.Write(kClientInitializationRequest);
                join.Write(int32_t(1));
                upstream.Send(&join, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
                for (const std::vector<uint8_t>& bytes : waiting)
                    Pass(upstream, bytes.data(), uint32_t(bytes.size()), server);
                waiting.clear();
            }
            else if (IsRelayed(id))
            {
                Pass(clients, packet->data, packet->length, client);
                passedToClient = true;
            }
            else
            {
                // Refused, left or lost: the client is told by its connection's end.
                std::printf("the server ended the relay with message %u\n", unsigned(id));
                clients.CloseConnection(client, true, 0, LOW_PRIORITY);
                serverOpen = false;
                endSoon();
            }
            std::fflush(stdout);
            upstream.DeallocatePacket(packet);
        }
        clients.Flush();
        upstream.Flush();
        RakSleep(2);
    }
    upstream.Shutdown(100, 0, 0);
    clients.Shutdown(100, 0, 0);
    return passedToClient ? 0 : 1;
}
