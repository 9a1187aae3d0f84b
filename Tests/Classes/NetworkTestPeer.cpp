// A peer that forges messages at a network server, over the networking kit:
//   network_test_peer PORT [PASSWORD] [--linger]
// It connects to 127.0.0.1:PORT and sends what only others may send: a
// relayed envelope (only the proxy may), a client initialisation (only a
// server may), a second initialisation request from its address, and a
// timestamp prefix too short to name a message. With --linger it stays
// connected (at most 60 s) until SIGTERM. Every wait is bounded.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: network_test_peer PORT [PASSWORD]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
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
