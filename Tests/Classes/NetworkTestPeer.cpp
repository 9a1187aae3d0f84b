// A peer that forges messages at a network server, over the networking kit:
//   network_test_peer PORT [PASSWORD] [--linger]
//   network_test_peer PORT --hostile
//   network_test_peer PORT --first | --flood SECONDS | --addresses COUNT | --reconnects COUNT
// It connects to 127.0.0.1:PORT and sends what only others may send: a
// relayed envelope (only the proxy may), a client initialisation (only a
// server may), a second initialisation request from its address, and a
// timestamp prefix too short to name a message. With --linger it stays
// connected (at most 60 s) until SIGTERM. With --hostile it attacks the
// server instead (see RunHostile); the other modes are single rows of that
// attack (see RunFirst, RunFlood, RunAddresses, RunReconnects). Every wait is
// bounded.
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
// A player of the hostile run that only watches: it counts the
// Network.Instantiate calls the server passes on, which every player must
// clone.
EnetPeer* g_Watcher = nullptr;
int g_WatcherInstantiates = 0;
int g_WatcherDestroys = 0;

// Whether the packet is a call of the name.
bool IsCall(const Packet& packet, const std::string& name)
{
    return packet.length > 1 + name.size() && packet.data[0] == ID_RPC && packet.data[1] == name.size() &&
           std::memcmp(packet.data + 2, name.data(), name.size()) == 0;
}

void ServiceWatcher()
{
    if (g_Watcher == nullptr)
        return;
    while (Packet* packet = g_Watcher->ReceiveIgnoreRPC())
    {
        g_WatcherInstantiates += IsCall(*packet, "__RPCNetworkInstantiate") ? 1 : 0;
        g_WatcherDestroys += IsCall(*packet, "__RPCNetworkDestroy") ? 1 : 0;
        g_Watcher->DeallocatePacket(packet);
    }
}

// Services the peer until a packet with the id arrives or the time is up;
// the first view ID of a client initialisation (129) goes to firstBatch, and
// every view ID of its batches to ids.
bool WaitFor(EnetPeer& peer, uint8_t id, int milliseconds, uint32_t* firstBatch = nullptr, std::vector<uint32_t>* ids = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        while (Packet* packet = peer.ReceiveIgnoreRPC())
        {
            const uint8_t got = packet->data[0];
            if (got != ID_RPC && got != ID_TIMESTAMP && got != 127 && got != 128)
                std::printf("received %u\n", unsigned(got));
            if (got == 129 && firstBatch != nullptr)
            {
                BitStream in(packet->data, packet->length, false);
                int32_t words[3] = {};
                uint32_t size = 0, count = 0;
                in.IgnoreBits(8);
                in.Read(words[0]);
                in.Read(words[1]);
                in.Read(words[2]);
                in.Read(size);
                if (!in.Read(count) || count == 0 || !in.Read(*firstBatch))
                    *firstBatch = 0;
                for (uint32_t i = 0; ids != nullptr && i < count && i < 64; ++i)
                {
                    uint32_t batch = *firstBatch;
                    if (i > 0 && !in.Read(batch))
                        break;
                    for (uint32_t k = 0; k < size && k < 1000; ++k)
                        ids->push_back(batch * size + k);
                }
                *firstBatch *= size;
            }
            peer.DeallocatePacket(packet);
            if (got == id)
                return true;
        }
        ServiceWatcher();
        RakSleep(2);
    }
    return false;
}

volatile std::sig_atomic_t g_Stop = 0;

void Stop(int)
{
    g_Stop = 1;
}

// The server at the port on 127.0.0.1.
SystemAddress ServerAt(uint16_t port)
{
    SystemAddress server;
    server.FromString("127.0.0.1");
    server.port = port;
    return server;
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

// A client's request to join (protocol version 1), sent to the server.
bool SendJoinRequest(EnetPeer& peer, const SystemAddress& server)
{
    BitStream request;
    request.Write(uint8_t(131));
    request.Write(int32_t(1));
    return SendTo(peer, request, server);
}

// Joins the server at the port as a player from the local address (any of
// 127/8): the first ID of its view-ID batches goes to firstID, all of them
// to ids.
bool Join(EnetPeer& peer, uint16_t port, uint32_t* firstID, const char* local = "127.0.0.1", std::vector<uint32_t>* ids = nullptr)
{
    if (!peer.Startup(1, 0, local) || !peer.Connect("127.0.0.1", port, "", 0, 0, 12, 500, 0) ||
        !WaitFor(peer, ID_CONNECTION_REQUEST_ACCEPTED, 8000))
        return false;
    return SendJoinRequest(peer, ServerAt(port)) && WaitFor(peer, 129, 8000, firstID, ids);
}

// Network.Instantiate of asset 1, 2, 3, 4 (the content's prefab) at x with
// the allocated view IDs (each a 16-bit compact ID: 0, 1, then 14 bits).
void WriteInstantiate(BitStream& call, float x, const std::vector<uint32_t>& viewIDs)
{
    call.Write(int32_t(0));
    for (int32_t word : {1, 2, 3, 4})
        call.Write(word);
    call.Write(uint8_t(255));
    for (float value : {x, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        call.Write(value);
    call.Write(int32_t(viewIDs.size()));
    for (uint32_t id : viewIDs)
    {
        call.Write0();
        call.Write1();
        const uint8_t bits[2] = {uint8_t(id & 0xFF), uint8_t(id >> 8)};
        call.WriteBits(bits, 14, true);
    }
}

// Services the peer until what waits to go to the server is under a
// megabyte (the kit refuses sends beyond its budget), 10 s at most.
void Drain(EnetPeer& peer, const SystemAddress& server)
{
    for (int i = 0; i < 1000 && peer.GetQueuedBytes(server) > 1024 * 1024; ++i)
        WaitFor(peer, 0, 10);
}

// Sends the message the number of times, reliably, at most about 20,000 a
// second (what a sanitizer build of the server takes in), servicing the
// peer meanwhile.
bool Flood(EnetPeer& peer, const SystemAddress& server, const std::vector<uint8_t>& bytes, int times)
{
    bool sent = true;
    for (int i = 0; i < times && sent; ++i)
    {
        sent = peer.Send(bytes.data(), uint32_t(bytes.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
        if (i % 100 == 99)
        {
            WaitFor(peer, 0, 5);
            Drain(peer, server);
        }
    }
    if (!sent)
        std::printf("a send failed\n");
    return sent;
}


std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

std::vector<uint8_t> Call(const char* name, const BitStream* parameters)
{
    BitStream packet;
    WriteRPCPacket(packet, name, parameters, nullptr);
    return Bytes(packet);
}

// Asks the server for more view-ID batches and adds the IDs of those it
// sends to ids; false when fewer came within 8 s.
bool RequestBatches(EnetPeer& peer, const SystemAddress& server, int count, std::vector<uint32_t>& ids, uint32_t batchSize = 50)
{
    for (int i = 0; i < count; ++i)
        if (!peer.RPC("__RPCRequestViewIDBatch", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, nullptr))
            return false;
    peer.Flush();
    int received = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (received < count && std::chrono::steady_clock::now() < end)
    {
        while (Packet* packet = peer.ReceiveIgnoreRPC())
        {
            // The call's payload is its last four bytes: the batch number.
            if (IsCall(*packet, "__RPCReceiveViewIDBatch") && packet->length >= 4)
            {
                BitStream in(packet->data + packet->length - 4, 4, false);
                uint32_t batch = 0;
                in.Read(batch);
                for (uint32_t k = 0; k < batchSize; ++k)
                    ids.push_back(batch * batchSize + k);
                ++received;
            }
            peer.DeallocatePacket(packet);
        }
        ServiceWatcher();
        RakSleep(2);
    }
    return received == count;
}

// One Network.Instantiate for each of the view IDs, paced as Flood.
bool InstantiateEach(EnetPeer& peer, const SystemAddress& server, const std::vector<uint32_t>& ids, float x)
{
    bool sent = true;
    for (size_t i = 0; i < ids.size() && sent; ++i)
    {
        BitStream call;
        WriteInstantiate(call, x, {ids[i]});
        sent = peer.RPC("__RPCNetworkInstantiate", &call, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, nullptr);
        if (i % 100 == 99)
        {
            WaitFor(peer, 0, 5);
            Drain(peer, server);
        }
    }
    return sent;
}

// "Shout" for the server's scene view 1 with its right arguments (a text
// and a Vector3), to all others (mode 1) or buffered (mode 5).
void WriteShout(BitStream& shout, uint8_t mode)
{
    WriteSceneViewOne(shout);
    shout.WriteBits(&mode, 3, true);
    StringCompressor::Instance()->EncodeString("hi", kStringCompressorLimit, &shout);
    for (float value : {1.0f, 2.0f, 3.0f})
        shout.Write(value);
}

// One connection of the hostile run: it joins as a player, then floods
// every kind of message a player can send: the kit's event ids as data,
// messages forging their sender or owner, the engine's other ids, each
// engine call, script calls buffered with 900 KB and calls of a real RPC
// with wrong arguments, a host-list table of a million bytes, clones past
// its budget (and, the first time, ten thousand of one view ID), and junk;
// then it leaves.
bool HostileConnection(uint16_t port, const std::vector<ENetHost*>& bare, int round)
{
    EnetPeer peer;
    uint32_t firstID = 0;
    std::vector<uint32_t> ids;
    if (!Join(peer, port, &firstID, "127.0.0.1", &ids))
        return false;
    const SystemAddress server = ServerAt(port);
    // View IDs for the clones below: its first batches and four more, asked
    // for before its flood of batch requests takes the rest of its budget.
    if (!RequestBatches(peer, server, 4, ids))
        return false;
    constexpr int kTimes = 200;
    bool sent = true;
    // The kit's own events, each alone and behind a timestamp.
    const std::vector<std::vector<uint8_t>> events = {
        {14}, {15}, {16}, {17}, {18}, {19}, {20}, {21}, {22}, {23}, {26}, {69, 1, 2, 3, 4, 5, 6, 7, 8}, {70}, {71}, {72}, {73, 1}, {74, 1},
        {27, 0, 0, 0, 0, 0, 0, 0, 1, 14}, {27, 0, 0, 0, 0, 0, 0, 0, 1, 74, 1},
    };
    for (const std::vector<uint8_t>& bytes : events)
        sent = sent && Flood(peer, server, bytes, kTimes);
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
    for (const BitStream* message : {&initialisation, &state, &removeOthers})
        sent = sent && Flood(peer, server, Bytes(*message), kTimes);
    sent = sent && Flood(peer, server, Call("__RPCNetworkDestroy", &destroy), kTimes);
    // Buffered shouts (mode 5) carrying 900 KB beyond their arguments.
    BitStream shout;
    WriteShout(shout, 5);
    const std::vector<uint8_t> filler(900 * 1024, 0x5A);
    shout.WriteBytes(filler.data(), uint32_t(filler.size()));
    const RakNetTime stamp = 1500;
    for (int i = 0; i < 4; ++i)
    {
        Drain(peer, server);
        sent = sent && peer.RPC("Shout", &shout, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, &stamp);
    }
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
    Drain(peer, server);
    sent = sent && SendTo(peer, table, server);
    // The server takes what waits for it frame by frame: let it drain.
    WaitFor(peer, 0, 1500);
    // Junk for a second: one byte of an id nobody uses, unreliable.
    const uint8_t junk[1] = {200};
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (sent && std::chrono::steady_clock::now() < end)
    {
        for (int i = 0; i < 200; ++i)
            peer.Send(junk, 1, HIGH_PRIORITY, UNRELIABLE, 0, server, false);
        WaitFor(peer, 0, 1);
        ServiceBare(bare);
    }
    // The engine's other ids, and its calls: a join again, the proxy's
    // messages, batches asked for past their cap and one only the server
    // sends, a call nobody declared, a ping, a pong, a bare timestamp.
    BitStream batch;
    batch.Write(uint32_t(7));
    const std::vector<std::vector<uint8_t>> others = {
        {131, 0, 0, 0, 1}, {132, 0, 0, 0, 1}, {133, 27}, {134, 1, 2, 3, 4, 5, 6, 127}, {135, 1, 2, 3, 4, 5, 6, 19}, {136, 0, 0, 0, 1, 0, 9},
        Call("__RPCRequestViewIDBatch", nullptr), Call("__RPCReceiveViewIDBatch", &batch), Call("NoSuchCall", &batch), {1}, {28},
        {27, 0, 0, 0},
    };
    for (const std::vector<uint8_t>& bytes : others)
        sent = sent && Flood(peer, server, bytes, kTimes);
    WaitFor(peer, 0, 500);
    if (round == 0)
    {
        // Ten thousand clones of one view ID, its own: one is made.
        BitStream same;
        WriteInstantiate(same, 1.0f, {firstID});
        sent = sent && Flood(peer, server, Call("__RPCNetworkInstantiate", &same), 10000);
        WaitFor(peer, 0, 2000);
        std::printf("watcher saw %d instantiations after one view ID ten thousand times\n", g_WatcherInstantiates);
        // A real RPC with wrong arguments (none), unreliable, for 4 s.
        BitStream noArguments;
        WriteSceneViewOne(noArguments);
        const uint8_t toAll = 1;
        noArguments.WriteBits(&toAll, 3, true);
        end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (sent && std::chrono::steady_clock::now() < end)
        {
            for (int i = 0; i < 40; ++i)
                peer.RPC("Shout", &noArguments, HIGH_PRIORITY, UNRELIABLE, 0, server, false, nullptr);
            WaitFor(peer, 0, 2);
            ServiceBare(bare);
        }
    }
    // Clones past the budget, each round, of the caller's own view IDs.
    ids.erase(ids.begin(), ids.begin() + (round == 0 ? 1 : 0));
    sent = sent && InstantiateEach(peer, server, ids, 2.0f);
    WaitFor(peer, 0, 1000);
    std::printf("watcher saw %d instantiations after clone flood %d\n", g_WatcherInstantiates, round + 1);
    peer.Shutdown(300, 0, LOW_PRIORITY);
    return sent;
}

// A player joining after the attack: the server's scene view 1 is not its
// own to destroy, and its refusal is written although earlier peers were
// refused the same.
bool LaterPeer(uint16_t port)
{
    EnetPeer peer;
    uint32_t firstID = 0;
    if (!Join(peer, port, &firstID))
        return false;
    const SystemAddress server = ServerAt(port);
    std::printf("later peer port %u\n", unsigned(peer.GetInternalID().port));
    std::fflush(stdout);
    BitStream destroy;
    WriteSceneViewOne(destroy);
    const bool sent = peer.RPC("__RPCNetworkDestroy", &destroy, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, nullptr);
    WaitFor(peer, 0, 800);
    peer.Shutdown(300, 0, LOW_PRIORITY);
    return sent;
}

// Six bare ENet connections that never handshake, each sending an 8 MB
// message, while a watching player counts the clones passed on and three
// player connections in turn attack (see HostileConnection); then a later
// player is refused once more.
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
    EnetPeer watcher;
    uint32_t watcherID = 0;
    bool ok = Join(watcher, port, &watcherID);
    g_Watcher = ok ? &watcher : nullptr;
    std::printf("watcher %s\n", ok ? "joined" : "failed");
    for (int round = 0; round < 3 && ok; ++round)
    {
        ok = HostileConnection(port, bare, round);
        std::printf("hostile connection %d %s\n", round + 1, ok ? "done" : "failed");
        std::fflush(stdout);
    }
    // The server passes its first lines again at a steady rate: a while later
    // a new peer's refusal is written.
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (ok && std::chrono::steady_clock::now() < later)
    {
        ServiceWatcher();
        ServiceBare(bare);
        RakSleep(5);
    }
    ok = ok && LaterPeer(port);
    std::printf("watcher saw %d instantiations in all\n", g_WatcherInstantiates);
    g_Watcher = nullptr;
    watcher.Shutdown(300, 0, LOW_PRIORITY);
    for (ENetHost* host : bare)
        enet_host_destroy(host);
    std::printf("hostile run done\n");
    return ok ? 0 : 1;
}

// Joins first (player 1, whose first view ID is 0, the number a prefab's
// own view holds) and instantiates with that ID; leaves half a second later.
int RunFirst(uint16_t port)
{
    EnetPeer peer;
    uint32_t firstID = 0;
    if (!Join(peer, port, &firstID))
        return 1;
    BitStream call;
    WriteInstantiate(call, 3.0f, {firstID});
    const bool sent = peer.RPC("__RPCNetworkInstantiate", &call, HIGH_PRIORITY, RELIABLE_ORDERED, 0, ServerAt(port), false, nullptr);
    WaitFor(peer, 0, 500);
    std::printf("first player instantiated view ID %u\n", unsigned(firstID));
    peer.Shutdown(300, 0, LOW_PRIORITY);
    return sent ? 0 : 1;
}

// A real RPC with its right arguments ("Shout" to all others, unreliable),
// 50,000 a second for the seconds.
int RunFlood(uint16_t port, int seconds)
{
    EnetPeer peer;
    uint32_t firstID = 0;
    if (!Join(peer, port, &firstID))
        return 1;
    const SystemAddress server = ServerAt(port);
    BitStream shout;
    WriteShout(shout, 1);
    long calls = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    for (auto now = start; now < end; now = std::chrono::steady_clock::now())
    {
        const long due = long(std::chrono::duration<double>(now - start).count() * 50000.0);
        for (; calls < due; ++calls)
            if (!peer.RPC("Shout", &shout, HIGH_PRIORITY, UNRELIABLE, 0, server, false, nullptr))
                break;
        peer.Flush();
        while (Packet* packet = peer.ReceiveIgnoreRPC())
            peer.DeallocatePacket(packet);
        RakSleep(1);
    }
    std::printf("flood sent %ld calls in %d s\n", calls, seconds);
    WaitFor(peer, 0, 300);
    peer.Shutdown(300, 0, LOW_PRIORITY);
    return 0;
}

// Players from as many loopback addresses (127.0.0.10 on) in turn, each
// making 100 clones of its own view IDs and leaving, while a watching player
// counts the clones the server passes on and destroys; then a player from
// 127.0.0.1, where earlier players left clones, makes one.
int RunAddresses(uint16_t port, int count)
{
    EnetPeer watcher;
    uint32_t watcherID = 0;
    if (!Join(watcher, port, &watcherID))
        return 1;
    g_Watcher = &watcher;
    const SystemAddress server = ServerAt(port);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
    {
        const std::string local = "127.0.0." + std::to_string(10 + i % 240);
        EnetPeer peer;
        uint32_t firstID = 0;
        std::vector<uint32_t> ids;
        ok = Join(peer, port, &firstID, local.c_str(), &ids) && InstantiateEach(peer, server, ids, 4.0f);
        WaitFor(peer, 0, 200);
        peer.Shutdown(300, 0, LOW_PRIORITY);
    }
    WaitFor(watcher, 0, 1000);
    const int before = g_WatcherInstantiates;
    EnetPeer last;
    uint32_t firstID = 0;
    ok = ok && Join(last, port, &firstID);
    BitStream call;
    WriteInstantiate(call, 5.0f, {firstID});
    ok = ok && last.RPC("__RPCNetworkInstantiate", &call, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false, nullptr);
    WaitFor(last, 0, 500);
    WaitFor(watcher, 0, 500);
    std::printf("watcher holds %d clones after %d addresses: %d made, %d destroyed\n", g_WatcherInstantiates - g_WatcherDestroys, count,
                g_WatcherInstantiates, g_WatcherDestroys);
    std::printf("last player from 127.0.0.1 made %d clones\n", g_WatcherInstantiates - before);
    last.Shutdown(300, 0, LOW_PRIORITY);
    g_Watcher = nullptr;
    watcher.Shutdown(300, 0, LOW_PRIORITY);
    return ok ? 0 : 1;
}

// Connections in turn, sixteen at a time, each from a new port: it joins,
// sends two ids nobody uses and leaves.
int RunReconnects(uint16_t port, int count)
{
    constexpr int kAtOnce = 16;
    struct Slot
    {
        EnetPeer* peer = nullptr;
        int stage = 0;
        std::chrono::steady_clock::time_point deadline;
    };
    std::vector<Slot> slots(kAtOnce);
    const SystemAddress server = ServerAt(port);
    int started = 0, done = 0, failed = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(240);
    while (done < count && std::chrono::steady_clock::now() < end)
    {
        for (Slot& slot : slots)
        {
            const auto now = std::chrono::steady_clock::now();
            if (slot.peer == nullptr)
            {
                if (started >= count)
                    continue;
                slot.peer = new EnetPeer();
                slot.stage = slot.peer->Startup(1, 0, "127.0.0.1") && slot.peer->Connect("127.0.0.1", port, "", 0, 0, 12, 500, 0) ? 1 : 3;
                slot.deadline = now + std::chrono::seconds(10);
                ++started;
            }
            while (Packet* packet = slot.peer->ReceiveIgnoreRPC())
            {
                const uint8_t id = packet->data[0];
                slot.peer->DeallocatePacket(packet);
                if (slot.stage == 1 && id == ID_CONNECTION_REQUEST_ACCEPTED)
                {
                    slot.stage = SendJoinRequest(*slot.peer, server) ? 2 : 3;
                }
                else if (slot.stage == 2 && id == 129)
                {
                    const uint8_t junk[2][1] = {{200}, {19}};
                    for (const auto& bytes : junk)
                        slot.peer->Send(bytes, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
                    slot.peer->CloseConnection(server, true, 0, LOW_PRIORITY);
                    slot.peer->Flush();
                    slot.stage = 4;
                }
            }
            const bool closed = slot.stage == 4 && slot.peer->NumberOfConnections() == 0 && !slot.peer->IsConnected(server);
            if (closed || slot.stage == 3 || now > slot.deadline)
            {
                failed += closed ? 0 : 1;
                slot.peer->Shutdown(closed ? 0 : 100, 0, LOW_PRIORITY);
                delete slot.peer;
                slot.peer = nullptr;
                ++done;
            }
        }
        RakSleep(1);
    }
    for (Slot& slot : slots)
        delete slot.peer;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("reconnects done %d of %d in %.1f s, %d failed\n", done, count, seconds, failed);
    return done == count && failed <= count / 100 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: network_test_peer PORT [PASSWORD]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    if (port <= 0 || port > 65535)
        return 2;
    const std::string run = argc > 2 ? argv[2] : "";
    const int value = argc > 3 ? std::atoi(argv[3]) : 0;
    if (run == "--hostile")
        return RunHostile(uint16_t(port));
    if (run == "--first")
        return RunFirst(uint16_t(port));
    if (run == "--flood" && value > 0)
        return RunFlood(uint16_t(port), value);
    if (run == "--addresses" && value > 0)
        return RunAddresses(uint16_t(port), value);
    if (run == "--reconnects" && value > 0)
        return RunReconnects(uint16_t(port), value);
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
    // With view ID 0, which is player 1's; then with 100, the first of this
    // peer's own batches.
    BitStream instantiate;
    WriteInstantiate(instantiate, 0.0f, {0});
    BitStream instantiateOwn;
    WriteInstantiate(instantiateOwn, 2.0f, {100});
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
