// The networking layer against its peers in the same run:
// - 10,000 reliable and 10,000 unreliable 64-byte messages from one peer to
//   another on 127.0.0.1, through our kit peer (handshake, packet copies,
//   the queue) and through raw ENet with the same channels and flags
//   (goal: at most 1.2 times raw ENet's time);
// - StateSyncPacker writing a transform's ten floats without a previous
//   state, and against an unchanged one (one bit each), beside a plain loop
//   that copies the floats into bytes (goal: at most 4 times the loop);
// - a server's frame step with 100 network views observing Transforms and 8
//   clients on 127.0.0.1, a quarter of the transforms moved before each
//   pass, beside raw ENet sending the same number of messages of the same
//   size to 8 peers (goal: at most 2 times raw ENet), with the bytes an
//   unchanged and a changed transform's state takes and the messages per
//   pass that reached the clients on each side.
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/EnetPeer.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/network/StateSyncPacker.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/objects/GameObjectUtility.h"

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

// FNV-1a of bytes, so a change in what is written shows in the counters.
double HashBytes(const uint8_t* bytes, size_t count)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return double(hash);
}

// Packed the way a network view packs an observed transform: its position,
// rotation and scale, one after the other.
void BM_PackTransform(benchmark::State& state)
{
    const bool delta = state.range(0) != 0;
    std::vector<uint8_t> previous(40), next;
    std::memcpy(previous.data(), s_Transform, 40);
    RakNet::BitStream stream;
    uint32_t bits = 0;
    Vector3f position(s_Transform[0], s_Transform[1], s_Transform[2]);
    Quaternionf rotation(s_Transform[3], s_Transform[4], s_Transform[5], s_Transform[6]);
    Vector3f scale(s_Transform[7], s_Transform[8], s_Transform[9]);
    for (auto _ : state)
    {
        stream.Reset();
        next.clear();
        StateSyncPacker packer(&stream, false, delta ? previous.data() : nullptr, delta ? 40 : 0, delta ? &next : nullptr);
        packer.Serialize(position, 0.0f);
        packer.Serialize(rotation, 0.0f);
        packer.Serialize(scale, 0.0f);
        bits = stream.GetNumberOfBitsUsed();
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.counters["bits"] = bits;
    state.counters["stream_hash"] = HashBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
    state.counters["record_hash"] = HashBytes(next.data(), next.size());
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

constexpr int kViews = 100;
constexpr int kClients = 8;
constexpr int kMovedPerPass = kViews / 4;

double s_FrameClock = 0.0;
double ReadFrameClock()
{
    return s_FrameClock;
}

// Serves every client's packets so their queues stay short; the count of
// state updates among them (a time stamp, then the state's message id).
int DrainClients(std::vector<RakNet::EnetPeer*>& clients)
{
    int states = 0;
    for (RakNet::EnetPeer* client : clients)
        while (RakNet::Packet* p = client->Receive())
        {
            if (p->length > 9 && p->data[0] == RakNet::ID_TIMESTAMP && p->data[9] == kStateUpdateMessage)
                ++states;
            client->DeallocatePacket(p);
        }
    return states;
}

// The raw side: one ENet host serving kClients ENet clients on 127.0.0.1.
struct RawHosts
{
    ENetHost* server = nullptr;
    std::vector<ENetHost*> clients;
    std::vector<ENetPeer*> peers;  // the server's end of each client

    bool Open()
    {
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        server = enet_host_create(&address, kClients, 2, 0, 0);
        if (server == nullptr)
            return false;
        ENetAddress bound{};
        enet_socket_get_address(server->socket, &bound);
        for (int i = 0; i < kClients; ++i)
        {
            ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
            clients.push_back(client);
            ENetAddress target = bound;
            enet_address_set_host(&target, "127.0.0.1");
            enet_host_connect(client, &target, 2, 0);
        }
        ENetEvent event;
        for (int step = 0; step < 5000 && int(peers.size()) < kClients; ++step)
        {
            while (enet_host_service(server, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                    peers.push_back(event.peer);
            Drain();
            RakNet::RakSleep(1);
        }
        return int(peers.size()) == kClients;
    }
    // The server takes what the clients sent back.
    void TakeAcknowledgements()
    {
        ENetEvent event;
        while (enet_host_service(server, &event, 0) > 0)
        {
        }
    }
    // The count of messages the clients took.
    int Drain()
    {
        int received = 0;
        ENetEvent event;
        for (ENetHost* client : clients)
            while (enet_host_service(client, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++received;
                    enet_packet_destroy(event.packet);
                }
        return received;
    }
    void Close()
    {
        for (ENetHost* client : clients)
            enet_host_destroy(client);
        if (server != nullptr)
            enet_host_destroy(server);
    }
};

void BM_ServerFrameStep(benchmark::State& state)
{
    // Our server and its views.
    RakNet::RakNetworkFactory::SetCreator(nullptr);
    auto* manager = static_cast<NetworkManager*>(Object::Produce(TypeOf<NetworkManager>(), 0, kMemManager, kCreateOnMainThread));
    manager->Reset();
    manager->AwakeAfterLoad(0);
    manager->SetDebugLevel(-1);
    manager->SetClocks(&ReadFrameClock, &ReadFrameClock);
    SetGameManager(kNetworkManagerIndex, manager);
    manager->StartServer(0, kClients, "");
    const uint16_t port = manager->GetLocalPort();
    std::vector<GameObject*> objects;
    std::vector<NetworkView*> views;
    for (int i = 0; i < kViews; ++i)
    {
        GameObject* object = CreateGameObject("View", "Transform", "NetworkView", nullptr);
        auto* view = object->QueryComponent<NetworkView>();
        view->Reset();
        view->SetViewID(NetworkViewID::Scene(uint32_t(i + 1), 0));
        objects.push_back(object);
        views.push_back(view);
    }
    std::vector<RakNet::EnetPeer*> clients;
    for (int i = 0; i < kClients; ++i)
    {
        auto* client = new RakNet::EnetPeer();
        client->Startup(1, 0, "127.0.0.1");
        client->Connect("127.0.0.1", port, nullptr, 0, 0, 12, 500, 0);
        clients.push_back(client);
    }
    RakNet::SystemAddress server;
    server.FromString("127.0.0.1");
    server.port = port;
    std::vector<bool> joined(kClients, false);
    for (int step = 0; step < 5000 && manager->GetPlayers().size() < size_t(kClients); ++step)
    {
        manager->FrameUpdate();
        for (int i = 0; i < kClients; ++i)
            while (RakNet::Packet* p = clients[size_t(i)]->Receive())
            {
                if (p->data[0] == RakNet::ID_CONNECTION_REQUEST_ACCEPTED && !joined[size_t(i)])
                {
                    RakNet::BitStream request;
                    request.Write(uint8_t(kClientInitializationRequestMessage));
                    request.Write(int32_t(1));
                    clients[size_t(i)]->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, server, false);
                    joined[size_t(i)] = true;
                }
                clients[size_t(i)]->DeallocatePacket(p);
            }
        RakNet::RakSleep(1);
    }
    // The full states go out once.
    s_FrameClock += 1.0;
    manager->FrameUpdate();
    DrainClients(clients);

    // What a transform's state takes, after the 12 bytes of prefix, id and view ID.
    RakNet::BitStream message;
    std::vector<uint8_t> previous = views[0]->GetLastSentState(), next;
    const bool unchangedSends = views[0]->PackState(message, &previous, &next, kStateUpdateMessage);
    const double unchangedBits = double(message.GetNumberOfBitsUsed()) - 12 * 8;
    objects[0]->GetTransform()->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
    next.clear();
    views[0]->PackState(message, &previous, &next, kStateUpdateMessage);
    const uint32_t changedBytes = message.GetNumberOfBytesUsed();
    const double changedBits = double(message.GetNumberOfBitsUsed()) - 12 * 8;
    objects[0]->GetTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));

    RawHosts raw;
    const bool rawUp = raw.Open();
    std::vector<uint8_t> payload(changedBytes, 0x5A);
    double kitSeconds = 0.0, rawSeconds = 0.0;
    int pass = 0;
    // What reached the clients, so both sides are seen doing the same work.
    int kitDelivered = 0, rawDelivered = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kMovedPerPass; ++i)
            objects[size_t((pass * kMovedPerPass + i) % kViews)]->GetTransform()->SetLocalPosition(Vector3f(float(pass + 1), 0.0f, 0.0f));
        s_FrameClock += 1.0;
        auto start = std::chrono::steady_clock::now();
        manager->FrameUpdate();
        kitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Like the frame step, the raw side first takes what arrived (the
        // clients' acknowledgements), then sends.
        start = std::chrono::steady_clock::now();
        if (rawUp)
        {
            raw.TakeAcknowledgements();
            for (int i = 0; i < kMovedPerPass; ++i)
                for (ENetPeer* peer : raw.peers)
                    enet_peer_send(peer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(raw.server);
        }
        rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(kitSeconds / double(pass + 1));
        ++pass;
        kitDelivered += DrainClients(clients);
        rawDelivered += raw.Drain();
    }
    // The last passes' messages may still be on their way.
    const int expected = pass * kMovedPerPass * kClients;
    for (int step = 0; step < 500 && (kitDelivered < expected || rawDelivered < expected); ++step)
    {
        manager->FrameUpdate();
        kitDelivered += DrainClients(clients);
        if (rawUp)
            raw.TakeAcknowledgements();
        rawDelivered += raw.Drain();
        RakNet::RakSleep(1);
    }
    state.counters["players"] = double(manager->GetPlayers().size());
    state.counters["states_per_pass"] = pass > 0 ? double(kitDelivered) / pass : 0.0;
    state.counters["raw_per_pass"] = pass > 0 ? double(rawDelivered) / pass : 0.0;
    state.counters["vs_raw_enet"] = rawSeconds > 0.0 ? kitSeconds / rawSeconds : 0.0;
    // An unchanged transform is not sent at all; packing it takes a bit a value.
    state.counters["unchanged_sent"] = unchangedSends ? 1.0 : 0.0;
    state.counters["unchanged_payload_bits"] = unchangedBits;
    state.counters["changed_bytes"] = changedBits / 8.0;

    raw.Close();
    for (RakNet::EnetPeer* client : clients)
    {
        client->Shutdown(0, 0, RakNet::LOW_PRIORITY);
        delete client;
    }
    for (GameObject* object : objects)
        DestroyObjectChecked(object);
    SetGameManager(kNetworkManagerIndex, nullptr);
    DestroyObjectChecked(manager);
}
BENCHMARK(BM_ServerFrameStep)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
