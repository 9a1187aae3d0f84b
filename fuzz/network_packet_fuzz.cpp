// Feeds arbitrary bytes to the networking layer's readers of outside input:
// the connect handshake (request and reply), master-server tables, RPC packets through the kit's
// RPC handling, and every message id through NetworkManager's dispatch, as
// a server and as a client, with and without the proxy, from the server,
// the proxy and a stranger, over a stand-in kit peer, with two network views
// observing Transforms (states, script RPCs, Network.Instantiate and
// Network.Destroy reach them), and a master server whose replies (host
// lists, identifiers, redirects, texts) reach the master-server client.
// Reads past a packet's end must fail cleanly and counts from the wire must
// stay within it. Input that holds no message anybody may act on (the
// kit's own event ids sent as data, ids nobody handles) must leave the
// manager's players, addresses, views, buffered calls and connections as
// they were.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/NetworkKit/Handshake.h"
#include "Platform/NetworkKit/LightweightDatabase.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/network/MasterServerInterface.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Platform/NetworkKit/FakePeer.h"
#include "fuzz/FuzzEngine.h"

namespace
{
void IgnoreScriptMessage(const MessageRecord&, bool, int32_t)
{
}

NetworkManager* MakeManager()
{
    RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
    Object* object = Object::Produce(TypeOf<NetworkManager>(), 0, kMemManager, kCreateOnMainThread);
    RakNet::RakNetworkFactory::SetCreator(nullptr);
    if (object == nullptr)
        return nullptr;
    auto* manager = static_cast<NetworkManager*>(object);
    manager->Reset();
    manager->SetDebugLevel(2);
    return manager;
}

// Whether a packet from a peer other than the master server holds nothing
// anybody may act on: ids outside the RPC and the engine's messages,
// behind a timestamp or not.
bool IsInert(const std::vector<uint8_t>& packet)
{
    int id = packet[0];
    if (id == RakNet::ID_TIMESTAMP && packet.size() >= 10)
        id = packet[9];
    return id != RakNet::ID_RPC && !(id >= kStateUpdateMessage && id <= kProxyServerInitializationMessage);
}

// What the peer's input may change, as text.
std::string StateOf(NetworkManager& manager, FakePeer& peer, GameObject* const* objects, int count)
{
    std::string state = std::to_string(manager.GetPeerType()) + " " + std::to_string(manager.GetPlayerID()) + " " +
                        manager.GetServerAddress().ToString() + " rpcs " + std::to_string(manager.GetRPCBuffer().size()) + " connects " +
                        std::to_string(peer.connects.size()) + " closed " + std::to_string(peer.closed.size()) + " players";
    for (const NetworkPlayerRecord& record : manager.GetPlayers())
        state += " " + std::to_string(record.playerID) + "@" + record.address.ToString();
    for (int i = 0; i < count; ++i)
    {
        const NetworkView* view = objects[i]->QueryComponent<NetworkView>();
        state += " view " + view->GetViewID().ToString() + " owner " + view->GetOwnerAddress().ToString();
    }
    return state;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    NetworkManager::SetScriptMessageSink(&IgnoreScriptMessage);
    NetworkManager::RegisterScriptRPCName("Hello");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The whole input as either handshake message.
    RakNet::HandshakeRequest request;
    RakNet::ReadHandshakeRequest(data + 1, size - 1, request);
    RakNet::HandshakeReply reply;
    RakNet::ReadHandshakeReply(data + 1, size - 1, reply);
    // And as a master server's table.
    RakNet::BitStream tableBytes(data + 1, uint32_t(size - 1), false);
    RakNet::DatabaseTable table;
    RakNet::DeserializeDatabaseTable(tableBytes, table);

    const uint8_t mode = data[0];
    NetworkManager* manager = MakeManager();
    if (manager == nullptr)
        return 0;
    SetGameManager(kNetworkManagerIndex, manager);
    RakNet::RakNetworkFactory::SetCreator([] { return static_cast<RakNet::RakPeerInterface*>(new FakePeer()); });
    auto* master = static_cast<MasterServerInterface*>(Object::Produce(TypeOf<MasterServerInterface>(), 0, kMemManager, kCreateOnMainThread));
    RakNet::RakNetworkFactory::SetCreator(nullptr);
    const RakNet::SystemAddress masterAddress = LoopbackAddress(23466);
    if (master != nullptr)
    {
        master->SetMasterServerAddress(masterAddress);
        SetGameManager(kMasterServerInterfaceIndex, master);
    }
    FakePeer& peer = *static_cast<FakePeer*>(manager->GetPeer());
    const RakNet::SystemAddress server = LoopbackAddress(6000);
    const RakNet::SystemAddress proxy = LoopbackAddress(10746);
    const RakNet::SystemAddress stranger = LoopbackAddress(6666);
    if ((mode & 1) != 0)
        manager->StartServer(0, 4, "");
    else
    {
        manager->ConnectToServer("127.0.0.1", 6000, "");
        peer.Inject({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
    }
    if ((mode & 2) != 0)
        manager->SetProxy(proxy, true, "");
    // A scene view and one of the first player's allocated IDs.
    GameObject* objects[2] = {CreateGameObject("Scene", "Transform", "NetworkView", nullptr),
                              CreateGameObject("Allocated", "Transform", "NetworkView", nullptr)};
    const NetworkViewID ids[2] = {NetworkViewID::Scene(1, 0), NetworkViewID::Allocated(10)};
    for (int i = 0; i < 2; ++i)
    {
        auto* view = objects[i]->QueryComponent<NetworkView>();
        view->Reset();
        view->SetViewID(ids[i]);
        view->SetStateSynchronization(1 + (mode >> 2) % 2);
    }
    // A server has its first player at the server's address.
    if ((mode & 1) != 0)
    {
        RakNet::BitStream join;
        join.Write(uint8_t(kClientInitializationRequestMessage));
        join.Write(int32_t(1));
        peer.Inject(std::vector<uint8_t>(join.GetData(), join.GetData() + join.GetNumberOfBytesUsed()), server, true);
    }
    manager->FrameUpdate();
    const std::string before = StateOf(*manager, peer, objects, 2);
    bool inert = true;
    // The rest: packets, each a sender byte, a length byte and the bytes.
    size_t at = 1;
    for (int packets = 0; at + 2 <= size && packets < 64; ++packets)
    {
        const uint8_t who = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        if (length > 0)
        {
            std::vector<uint8_t> packet(data + at, data + at + length);
            const int from = who % 4;
            peer.Inject(packet, from == 0 ? server : from == 1 ? proxy : from == 2 ? stranger : masterAddress, true);
            inert = inert && from != 3 && (who & 0x80) == 0 && IsInert(packet);
            // The master server also answers host-list queries on the client's own peer.
            if (from == 3 && master != nullptr && master->GetQueryPeer() != nullptr)
                static_cast<FakePeer*>(master->GetQueryPeer())->Inject(packet, masterAddress, true);
            if ((who & 0x80) != 0)
                peer.HandleRPCPacket(packet.data(), uint32_t(packet.size()), stranger);
        }
        at += length;
    }
    manager->FrameUpdate();
    manager->FrameUpdate();
    const std::string after = StateOf(*manager, peer, objects, 2);
    if (inert && after != before)
    {
        std::fprintf(stderr, "input that holds no message changed the manager:\n  before %s\n  after  %s\n", before.c_str(), after.c_str());
        std::abort();
    }
    if (master != nullptr)
    {
        master->GetQueryPeer()->Startup(1, 0, nullptr);
        master->QueryHostList("type");
        master->NetworkUpdate();
        SetGameManager(kMasterServerInterfaceIndex, nullptr);
        DestroyObjectChecked(master);
    }
    for (GameObject* object : objects)
        DestroyObjectChecked(object);
    SetGameManager(kNetworkManagerIndex, nullptr);
    DestroyObjectChecked(manager);
    return 0;
}
