// A peer that forges messages at a network server, over the networking kit:
//   network_test_peer PORT [PASSWORD] [--linger]
//   network_test_peer PORT --hostile
// It connects to 127.0.0.1:PORT and sends what only others may send: a
// relayed envelope (only the proxy may), a client initialisation (only a
// server may), a second initialisation request from its address, and a
// timestamp prefix too short to name a message. With --linger it stays
// connected (at most 60 s) until SIGTERM. With --hostile it attacks the
// server instead (see RunHostile). Every wait is bounded.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <enet/enet.h>

#include "Platform/NetworkKit/EnetPeer.h"
#include "Platform/NetworkKit/StringCompressor.h"

using namespace RakNet;

namespace
{
// Services the peer until a packet with the id arrives or the time is up.
bool WaitFor(EnetPeer& peer, uint8_t id, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        while (Packet* packet = peer.ReceiveIgnoreRPC())
        {
            const uint8_t got = packet->data[0];
            std::printf("received %u\n", unsigned(got));
            peer.DeallocatePacket(packet);
            if (got == id)
                return true;
        }
        RakSleep(5);
    }
    return false;
}

volatile std::sig_atomic_t g_Stop = 0;

void Stop(int)
{
    g_Stop = 1;
}

bool SendTo(EnetPeer& peer, const BitStream& stream, const SystemAddress& server)
{
    const bool sent = peer.Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
    peer.Flush();
    return sent;
}
} // namespace

// Services bare ENet clients, dropping what they receive.
void ServiceBare(const std::vector<ENetHost*>& hosts)
{
    for (ENetHost* host : hosts)
    {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
    }
}

// A 16-bit compact scene view ID 1: two 0 bits, prefix 0 (4), ID 1 (10).
void WriteSceneViewOne(BitStream& stream)
{
    const uint8_t prefix[1] = {0};
    const uint8_t id[2] = {1, 0};
    stream.Write0();
    stream.Write0();
    stream.WriteBits(prefix, 4, true);
    stream.WriteBits(id, 10, true);
}

// One connection of the hostile run: it joins as a player, then sends
// every kit event id as data, messages forging their sender or owner,
// buffered calls of 900 KB, a host-list table of a million bytes and a
// flood of junk, and leaves.
bool HostileConnection(uint16_t port, const std::vector<ENetHost*>& bare)
{
    EnetPeer peer;
    if (!peer.Startup(1, 0, "127.0.0.1") || !peer.Connect("127.0.0.1", port, "", 0, 0, 12, 500, 0) ||
        !WaitFor(peer, ID_CONNECTION_REQUEST_ACCEPTED, 8000))
        return false;
    SystemAddress server;
    server.FromString("127.0.0.1");
    server.port = port;
    BitStream request;
    request.Write(uint8_t(131));
    request.Write(int32_t(1));
    if (!SendTo(peer, request, server) || !WaitFor(peer, 129, 8000))
        return false;
    bool sent = true;
    // The kit's own events, each alone and behind a timestamp.
    const std::vector<std::vector<uint8_t>> events = {
        {14}, {15}, {16}, {17}, {18}, {19}, {20}, {21}, {22}, {23}, {26}, {69, 1, 2, 3, 4, 5, 6, 7, 8}, {70}, {71}, {72}, {73, 1}, {74, 1},
        {27, 0, 0, 0, 0, 0, 0, 0, 1, 14}, {27, 0, 0, 0, 0, 0, 0, 0, 1, 74, 1},
    };
    for (const std::vector<uint8_t>& bytes : events)
        sent = sent && peer.Send(bytes.data(), uint32_t(bytes.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
    // Forged sender and owner: an initialisation only a server sends, a
    // state for the server's view, a removal of player 1's calls, a destroy
    // of the server's view.
    BitStream initialisation;
    initialisation.Write(uint8_t(129));
    for (int32_t value : {1, 0, 5, 50, 0})
        initialisation.Write(value);
    BitStream state;
    state.Write(uint8_t(ID_TIMESTAMP));
    state.Write(uint64_t(0));
    state.Write(uint8_t(127));
    WriteSceneViewOne(state);
    for (int i = 0; i < 10; ++i)
        state.Write(uint32_t(0));
    BitStream removeOthers;
    removeOthers.Write(uint8_t(130));
    removeOthers.Write(int32_t(1));
    WriteSceneViewOne(removeOthers);
    removeOthers.Write(uint32_t(0xFFFFFFFFu));
    BitStream destroy;
    WriteSceneViewOne(destroy);
    sent = sent && SendTo(peer, initialisation, server) && SendTo(peer, state, server) && SendTo(peer, removeOthers, server) &&
           peer.RPC("__RPCNetworkDestroy", &destroy, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, nullptr);
    // Buffered shouts (mode 5) carrying 900 KB beyond their arguments.
    BitStream shout;
    WriteSceneViewOne(shout);
    const uint8_t mode = 5;
    shout.WriteBits(&mode, 3, true);
    StringCompressor::Instance()->EncodeString("hi", kStringCompressorLimit, &shout);
    for (float value : {1.0f, 2.0f, 3.0f})
        shout.Write(value);
    const std::vector<uint8_t> filler(900 * 1024, 0x5A);
    shout.WriteBytes(filler.data(), uint32_t(filler.size()));
    const RakNetTime stamp = 1500;
    for (int i = 0; i < 4; ++i)
        sent = sent && peer.RPC("Shout", &shout, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, &stamp);
    // A host-list reply of 65,535 columns and 100 rows of empty cells: a
    // million bytes that would decode to 6.5 million cells.
    BitStream table;
    table.Write(uint8_t(ID_DATABASE_QUERY_REPLY));
    table.Write(uint16_t(0xFFFF));
    for (int c = 0; c < 0xFFFF; ++c)
    {
        StringCompressor::Instance()->EncodeString("", kStringCompressorLimit, &table);
        table.Write(uint8_t(0));
    }
    table.Write(uint32_t(100));
    for (uint32_t r = 0; r < 100; ++r)
    {
        table.Write(r);
        for (int c = 0; c < 0xFFFF; ++c)
            table.Write1();
    }
    sent = sent && SendTo(peer, table, server);
    // The server takes what waits for it frame by frame: let it drain.
    WaitFor(peer, 0, 1500);
    // Junk for a second: one byte of an id nobody uses, unreliable.
    const uint8_t junk[1] = {200};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (sent && std::chrono::steady_clock::now() < end)
    {
        for (int i = 0; i < 200; ++i)
            peer.Send(junk, 1, HIGH_PRIORITY, UNRELIABLE, 0, server, false);
        WaitFor(peer, 0, 1);
        ServiceBare(bare);
    }
    WaitFor(peer, 0, 300);
    peer.Shutdown(300, 0, LOW_PRIORITY);
    return sent;
}

// Six bare ENet connections that never handshake, each sending an 8 MB
// message, while three player connections in turn attack (see
// HostileConnection).
int RunHostile(uint16_t port)
{
    std::vector<ENetHost*> bare;
    if (enet_initialize() != 0)
        return 1;
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    std::vector<ENetPeer*> silent;
    for (int i = 0; i < 6; ++i)
    {
        ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
        if (host == nullptr)
            return 1;
        bare.push_back(host);
        silent.push_back(enet_host_connect(host, &address, 2, 0));
    }
    std::vector<bool> sentLarge(bare.size(), false);
    const auto connected = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < connected)
    {
        for (size_t i = 0; i < bare.size(); ++i)
        {
            ENetEvent event;
            while (enet_host_service(bare[i], &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_CONNECT && !sentLarge[i] && silent[i] != nullptr)
                {
                    const std::vector<uint8_t> large(8 * 1024 * 1024, 0x41);
                    enet_peer_send(silent[i], 0, enet_packet_create(large.data(), large.size(), ENET_PACKET_FLAG_RELIABLE));
                    sentLarge[i] = true;
                }
                else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
        }
        RakSleep(1);
    }
    bool ok = true;
    for (int round = 0; round < 3 && ok; ++round)
    {
        ok = HostileConnection(port, bare);
        std::printf("hostile connection %d %s\n", round + 1, ok ? "done" : "failed");
        std::fflush(stdout);
    }
    for (ENetHost* host : bare)
        enet_host_destroy(host);
    std::printf("hostile run done\n");
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: network_test_peer PORT [PASSWORD]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    if (argc > 2 && std::strcmp(argv[2], "--hostile") == 0)
        return port > 0 && port <= 65535 ? RunHostile(uint16_t(port)) : 2;
    const bool linger = std::strcmp(argv[argc - 1], "--linger") == 0;
    const std::string password = argc > 2 && std::strcmp(argv[2], "--linger") != 0 ? argv[2] : "";
    std::signal(SIGTERM, &Stop);
    EnetPeer peer;
    if (port <= 0 || port > 65535 || !peer.Startup(1, 0, "127.0.0.1") ||
        !peer.Connect("127.0.0.1", uint16_t(port), password.c_str(), int(password.size()), 0, 12, 500, 0))
    {
        std::fprintf(stderr, "network_test_peer: cannot connect to port %d\n", port);
        return 1;
    }
    if (!WaitFor(peer, ID_CONNECTION_REQUEST_ACCEPTED, 8000))
    {
        std::fprintf(stderr, "network_test_peer: the server did not accept the connection\n");
        return 1;
    }
    SystemAddress server;
    server.FromString("127.0.0.1");
    server.port = uint16_t(port);

    // A relayed envelope naming 10.0.0.1:4000, with a timestamped inner id.
    BitStream relayed;
    relayed.Write(uint8_t(135));
    SystemAddress named;
    named.FromString("10.0.0.1:4000");
    relayed.Write(EnvelopeIPv4(named));
    relayed.Write(named.port);
    relayed.Write(uint8_t(ID_TIMESTAMP));
    relayed.Write(uint64_t(0));
    relayed.Write(uint8_t(127));
    // A client initialisation making the server player 5.
    BitStream initialisation;
    initialisation.Write(uint8_t(129));
    for (int32_t value : {1, 0, 5, 50, 0})
        initialisation.Write(value);
    BitStream request;
    request.Write(uint8_t(131));
    request.Write(int32_t(1));
    BitStream shortStamp;
    shortStamp.Write(uint8_t(ID_TIMESTAMP));
    shortStamp.Write(uint32_t(0));

    bool sent = SendTo(peer, relayed, server) && SendTo(peer, initialisation, server) && SendTo(peer, request, server);
    // The first request is honest: it is answered with an initialisation.
    if (!sent || !WaitFor(peer, 129, 8000))
    {
        std::fprintf(stderr, "network_test_peer: no initialisation came back\n");
        return 1;
    }
    // A full state for the server's own scene view 1 (a 16-bit compact ID:
    // two 0 bits, the 4-bit prefix 0 and the 10-bit ID), which no player may
    // send; the server keeps its state.
    BitStream state;
    state.Write(uint8_t(ID_TIMESTAMP));
    state.Write(uint64_t(0));
    state.Write(uint8_t(128));
    state.Write0();
    state.Write0();
    const uint8_t prefix[1] = {0};
    const uint8_t id[2] = {1, 0};
    state.WriteBits(prefix, 4, true);
    state.WriteBits(id, 10, true);
    for (int i = 0; i < 4; ++i)
        state.Write(uint32_t(0));
    // A remove-RPCs command naming player 1's calls, which only player 1 may remove.
    BitStream removeOthers;
    removeOthers.Write(uint8_t(130));
    removeOthers.Write(int32_t(1));
    removeOthers.Write0();
    removeOthers.Write0();
    removeOthers.WriteBits(prefix, 4, true);
    removeOthers.WriteBits(id, 10, true);
    removeOthers.Write(uint32_t(0xFFFFFFFFu));
    // "Shout" for view 1 to all others, buffered (mode 5), with a text and a
    // Vector3, sent at 1500 ms.
    BitStream shout;
    shout.Write0();
    shout.Write0();
    shout.WriteBits(prefix, 4, true);
    shout.WriteBits(id, 10, true);
    const uint8_t mode = 5;
    shout.WriteBits(&mode, 3, true);
    StringCompressor::Instance()->EncodeString("hi", kStringCompressorLimit, &shout);
    for (float value : {1.0f, 2.0f, 3.0f})
        shout.Write(value);
    const RakNetTime stamp = 1500;
    // Network.Destroy of the server's scene view 1.
    BitStream destroy;
    destroy.Write0();
    destroy.Write0();
    destroy.WriteBits(prefix, 4, true);
    destroy.WriteBits(id, 10, true);
    // Network.Instantiate of asset 1, 2, 3, 4 (the content's prefab) at x
    // with one allocated view ID (a 16-bit compact ID: 0, 1, then 14 bits).
    auto writeInstantiate = [](BitStream& call, float x, uint8_t viewID) {
        call.Write(int32_t(0));
        for (int32_t word : {1, 2, 3, 4})
            call.Write(word);
        call.Write(uint8_t(255));
        for (float value : {x, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            call.Write(value);
        call.Write(int32_t(1));
        call.Write0();
        call.Write1();
        const uint8_t bits[2] = {viewID, 0};
        call.WriteBits(bits, 14, true);
    };
    // With view ID 0, which is player 1's; then with 100, the first of this
    // peer's own batches.
    BitStream instantiate;
    writeInstantiate(instantiate, 0.0f, 0);
    BitStream instantiateOwn;
    writeInstantiate(instantiateOwn, 2.0f, 100);
    sent = SendTo(peer, request, server) && SendTo(peer, shortStamp, server) && SendTo(peer, state, server) &&
           SendTo(peer, removeOthers, server) && peer.RPC("Shout", &shout, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, &stamp) &&
           peer.RPC("__RPCNetworkDestroy", &destroy, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, nullptr) &&
           peer.RPC("__RPCNetworkInstantiate", &instantiate, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, nullptr) &&
           peer.RPC("__RPCNetworkInstantiate", &instantiateOwn, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, nullptr);
    WaitFor(peer, 0, 300);
    std::printf("forged messages sent\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (linger && g_Stop == 0 && std::chrono::steady_clock::now() < end)
        WaitFor(peer, 0, 20);
    peer.Shutdown(300, 0, LOW_PRIORITY);
    if (!sent)
    {
        std::fprintf(stderr, "network_test_peer: a send failed\n");
        return 1;
    }
    return 0;
}
