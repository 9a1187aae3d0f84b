// The networking layer against its peers in the same run:
// - 10,000 reliable and 10,000 unreliable 64-byte messages from one peer to
//   another on 127.0.0.1, through our kit peer (handshake, packet copies,
//   the queue) and through raw ENet with the same channels and flags
//   (goal: at most 1.2 times raw ENet's time);
// - StateSyncPacker writing a transform's ten floats without a previous
//   state, and against an unchanged one (one bit each), beside a plain loop
//   that copies the floats into bytes (goal: at most 4 times the loop).
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/EnetPeer.h"
#include "Runtime/network/StateSyncPacker.h"

namespace
{
constexpr int kMessages = 10000;
constexpr int kBatch = 100;
constexpr size_t kMessageSize = 64;

// Messages one way through our layer; the time until the last arrives (or
// the stream stays quiet for 200 ms, for unreliable ones).
double RunKit(int reliability, int& received)
{
    RakNet::EnetPeer server, client;
    server.Startup(1, 0, "127.0.0.1");
    client.Startup(1, 0, "127.0.0.1");
    const uint16_t port = server.GetInternalID().port;
    client.Connect("127.0.0.1", port, nullptr, 0, 0, 12, 500, 0);
    bool up = false;
    for (int i = 0; i < 5000 && !up; ++i)
    {
        while (RakNet::Packet* p = server.Receive())
            server.DeallocatePacket(p);
        while (RakNet::Packet* p = client.Receive())
        {
            up = up || p->data[0] == RakNet::ID_CONNECTION_REQUEST_ACCEPTED;
            client.DeallocatePacket(p);
        }
        RakNet::RakSleep(1);
    }
    RakNet::SystemAddress target;
    target.FromString("127.0.0.1");
    target.port = port;
    uint8_t message[kMessageSize];
    std::memset(message, 0x5A, sizeof(message));
    message[0] = 200;
    received = 0;
    const auto start = std::chrono::steady_clock::now();
    auto lastArrival = start;
    int sent = 0;
    while (received < kMessages)
    {
        for (int i = 0; i < kBatch && sent < kMessages; ++i, ++sent)
            client.Send(message, kMessageSize, RakNet::HIGH_PRIORITY, reliability, 0, target, false);
        client.Flush();
        while (RakNet::Packet* p = server.Receive())
        {
            ++received;
            lastArrival = std::chrono::steady_clock::now();
            server.DeallocatePacket(p);
        }
        while (RakNet::Packet* p = client.Receive())
            client.DeallocatePacket(p);
        if (sent == kMessages && std::chrono::steady_clock::now() - lastArrival > std::chrono::milliseconds(200))
            break;
    }
    return std::chrono::duration<double>(lastArrival - start).count();
}

// The same with ENet alone.
double RunRaw(bool reliable, int& received)
{
    enet_initialize();
    ENetAddress bind;
    enet_address_set_host_ip(&bind, "127.0.0.1");
    bind.port = 0;
    ENetHost* server = enet_host_create(&bind, 1, 2, 0, 0);
    ENetAddress clientBind = bind;
    ENetHost* client = enet_host_create(&clientBind, 1, 2, 0, 0);
    ENetAddress serverAddress;
    enet_socket_get_address(server->socket, &serverAddress);
    ENetPeer* peer = enet_host_connect(client, &serverAddress, 2, 0);
    bool up = false;
    for (int i = 0; i < 5000 && !up; ++i)
    {
        ENetEvent event;
        while (enet_host_service(server, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        while (enet_host_service(client, &event, 0) > 0)
            up = up || event.type == ENET_EVENT_TYPE_CONNECT;
        RakNet::RakSleep(1);
    }
    uint8_t message[kMessageSize];
    std::memset(message, 0x5A, sizeof(message));
    received = 0;
    const auto start = std::chrono::steady_clock::now();
    auto lastArrival = start;
    int sent = 0;
    while (received < kMessages)
    {
        for (int i = 0; i < kBatch && sent < kMessages; ++i, ++sent)
        {
            // Our layer copies the bytes into an ENet packet the same way.
            ENetPacket* packet = enet_packet_create(message, kMessageSize, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
            enet_peer_send(peer, reliable ? 0 : 1, packet);
        }
        enet_host_flush(client);
        ENetEvent event;
        while (enet_host_service(server, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                ++received;
                lastArrival = std::chrono::steady_clock::now();
                enet_packet_destroy(event.packet);
            }
        while (enet_host_service(client, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        if (sent == kMessages && std::chrono::steady_clock::now() - lastArrival > std::chrono::milliseconds(200))
            break;
    }
    enet_host_destroy(client);
    enet_host_destroy(server);
    return std::chrono::duration<double>(lastArrival - start).count();
}

void BM_Messages(benchmark::State& state)
{
    const bool reliable = state.range(0) != 0;
    double kit = 0.0, raw = 0.0;
    int kitReceived = 0, rawReceived = 0;
    for (auto _ : state)
    {
        kit = RunKit(reliable ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED, kitReceived);
        raw = RunRaw(reliable, rawReceived);
    }
    state.counters["kit_ms"] = kit * 1000.0;
    state.counters["raw_enet_ms"] = raw * 1000.0;
    state.counters["ratio"] = raw > 0.0 ? kit / raw : 0.0;
    state.counters["kit_received"] = kitReceived;
    state.counters["raw_received"] = rawReceived;
}
BENCHMARK(BM_Messages)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// A transform: position, rotation, scale.
float s_Transform[10] = {1.5f, -2.0f, 3.25f, 0.0f, 0.7071f, 0.0f, 0.7071f, 1.0f, 1.0f, 1.0f};

void BM_PackTransform(benchmark::State& state)
{
    const bool delta = state.range(0) != 0;
    std::vector<uint8_t> previous(40), next;
    std::memcpy(previous.data(), s_Transform, 40);
    RakNet::BitStream stream;
    uint32_t bits = 0;
    for (auto _ : state)
    {
        stream.Reset();
        next.clear();
        StateSyncPacker packer(&stream, false, delta ? previous.data() : nullptr, delta ? 40 : 0, delta ? &next : nullptr);
        for (float& value : s_Transform)
            packer.Serialize(value, 0.0f);
        bits = stream.GetNumberOfBitsUsed();
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.counters["bits"] = bits;
}
BENCHMARK(BM_PackTransform)->Arg(0)->Arg(1);

// The peer: the ten floats copied into bytes, big-endian as on the wire.
void BM_CopyTransform(benchmark::State& state)
{
    uint8_t bytes[40];
    for (auto _ : state)
    {
        for (int i = 0; i < 10; ++i)
        {
            uint32_t bitsOf;
            std::memcpy(&bitsOf, &s_Transform[i], 4);
            bytes[i * 4] = uint8_t(bitsOf >> 24);
            bytes[i * 4 + 1] = uint8_t(bitsOf >> 16);
            bytes[i * 4 + 2] = uint8_t(bitsOf >> 8);
            bytes[i * 4 + 3] = uint8_t(bitsOf);
        }
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyTransform);
} // namespace

BENCHMARK_MAIN();
