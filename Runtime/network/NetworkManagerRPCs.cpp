// RPCs on a server: passing calls on by their mode, the buffer of calls that
// players joining later receive, and its removal; the engine's own calls
// that create and destroy networked objects on the receiving side.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/network/StateSyncPacker.h"
#include "Runtime/player/objects/ObjectCloning.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/network/NetworkView.h"

using RakNet::SystemAddress;

namespace
{
// Script RPC names are learnt when script classes are first looked at,
// which may be before or after a manager (and its peer) exists.
std::vector<std::string>& ScriptRPCNames()
{
    // Built on first use, so a name can be registered from another file's static initialisation
    // without depending on which file is initialised first. The mutex below is a local static for
    // the same reason. Hold that mutex whenever you touch this list.
    static std::vector<std::string> names;
    return names;
}

std::mutex& ScriptRPCNamesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Passed along with a player's own address whenever an RPC is handed to the proxy instead of
// straight to that player.
constexpr uint8_t kRelayToOne = kRelayToOneMessage;
} // namespace

// Remembers a name once and, if a peer is already running, registers it there at once. Names that
// come earlier wait in the list until RegisterScriptRPCNames goes through it. Null, empty and
// already known names are ignored.
void NetworkManager::RegisterScriptRPCName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    {
        // The lock covers just the lookup and the insertion. It is released before the peer is
        // called, so no outside code runs while the mutex is held.
        std::lock_guard<std::mutex> lock(ScriptRPCNamesMutex());
        std::vector<std::string>& names = ScriptRPCNames();
        if (std::find(names.begin(), names.end(), name) != names.end())
            return;
        names.emplace_back(name);
    }
    if (NetworkManager* manager = GetNetworkManagerPtr(); manager != nullptr && manager->m_Peer != nullptr)
        manager->m_Peer->RegisterAsRemoteProcedureCall(name, &NetworkView::ReceiveRPC, manager);
}

// Needs m_Peer to exist, because it is used unchecked. It catches up on the names learnt before
// this peer was there, while the hook brings in those found later.
void NetworkManager::RegisterScriptRPCNames()
{
    // Set before the lock is taken: the hook takes the same mutex, which is not recursive, so a
    // call to it from this thread under the lock would deadlock.
    SetRPCMethodHook(&NetworkManager::RegisterScriptRPCName);
    std::lock_guard<std::mutex> lock(ScriptRPCNamesMutex());
    for (const std::string& name : ScriptRPCNames())
        m_Peer->RegisterAsRemoteProcedureCall(name.c_str(), &NetworkView::ReceiveRPC, this);
}

// The low two bits of mode choose who is sent the call now, and the bit of value 4 asks for
// buffering. Mode 5 is sent on and buffered (5 & 3 = 1, 5 & 4 = 4), mode 4 is only buffered, and
// mode 2 is only sent on. Peers that are not the server log the call and stop.
void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& view, uint32_t group, const RakNet::RakNetTime* timestamp,
                              const SystemAddress& sender, const RakNet::BitStream& payload)
{
    LogFull(Format("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str()));
    if (m_PeerType != kServer)
        return;
    // The sender is passed as the excluded address, so it does not get its own call back.
    if ((mode & 3) == 1 || (mode & 3) == 2)
        SendRPCToPlayers(name, payload, RakNet::HIGH_PRIORITY, sender, timestamp, group);
    if ((mode & 4) != 0)
        AddRPCToBuffer(name, GetPlayerIndex(sender), view, group, payload);
}

// Returns true when the work may go ahead. A peer that is not the server is let through without
// any charge, since the role is tested before the ledger. A refusal is logged here, so callers can
// simply return.
bool NetworkManager::ChargeSender(const SystemAddress& sender, PeerLedger::Work work, double amount, const char* call, const char* name)
{
    if (m_PeerType != kServer || m_Ledger.Charge(PeerLedger::ConnectionKey(sender.binaryAddress, sender.port), work, amount, Now()))
        return true;
    const PeerLedger::Budget& budget = PeerLedger::BudgetOf(work);
    const std::string what = name != nullptr ? Format("%s '%s'", call, name) : std::string(call);
    // The figure logged is the rate per second where the budget has one, otherwise its total.
    LogError(Format("Dropped %s from %s: past its budget of %d %s", what.c_str(), sender.ToString().c_str(),
                    int(budget.perSecond > 0.0 ? budget.perSecond : budget.most), budget.what));
    return false;
}

// Tells whether a message of this size still fits in the send queue towards the player. Relayed
// players all share the queue to the proxy, so traffic for one of them can leave no room for
// another. Filling the share exactly still counts as fitting.
bool NetworkManager::RelayFits(const NetworkPlayerRecord& player, size_t bytes) const
{
    const SystemAddress& next = player.relayed ? m_ProxyAddress : player.address;
    return m_Peer->GetQueuedBytes(next) + bytes <= kRelayQueueShare;
}

// Sends one call to each connected player whose group mask allows it, except the excluded address.
// A failed send is logged and the loop goes on, so one player's trouble does not cost the others
// the call.
void NetworkManager::SendRPCToPlayers(const char* name, const RakNet::BitStream& payload, int priority, const SystemAddress& excluded,
                                      const RakNet::RakNetTime* timestamp, uint32_t group, bool relay)
{
    // A copy, so that a change to m_Players while sending cannot invalidate the loop.
    const std::vector<NetworkPlayerRecord> players = m_Players;
    for (const NetworkPlayerRecord& player : players)
    {
        // The modulo keeps the shift below 32, as a larger one would be undefined. Group 33
        // therefore tests bit 1, the same as group 1.
        if (player.address == excluded || player.disconnected || (player.sendGroupMask & (1u << (group % 32u))) == 0)
            continue;
        if (relay && !RelayFits(player, payload.GetNumberOfBytesUsed()))
            LogError(Format("Couldn't send RPC function '%s'\n", name));
        else if (player.relayed)
        {
            if (!m_Peer->RPC(name, &payload, priority, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp, kRelayToOne, player.address))
                LogError(Format("Couldn't send RPC function '%s' through proxy\n", name));
        }
        else if (!m_Peer->RPC(name, &payload, priority, RakNet::RELIABLE_ORDERED, 0, player.address, false, timestamp))
            LogError(Format("Couldn't send RPC function '%s'\n", name));
    }
}

// Sends a call to one named player, by way of the proxy if that player is relayed. The call
// carries this machine's time at the moment of passing it on.
void NetworkManager::RelayRPCToPlayer(const char* name, const RakNet::BitStream& payload, int32_t playerID)
{
    const NetworkPlayerRecord* player = FindPlayerByID(playerID);
    if (player == nullptr || player->disconnected)
    {
        LogError(Format("Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID));
        return;
    }
    const RakNet::RakNetTime now = RakNet::GetTime();
    // When the queue has no room nothing is sent, and sent stays false, so this case ends in the
    // same log line as a failed send.
    const bool fits = RelayFits(*player, payload.GetNumberOfBytesUsed());
    bool sent = false;
    if (fits && player->relayed)
    {
        LogFull(Format("Server sending proxied relay specific target RPC '%s' to %s", name, player->address.ToString().c_str()));
        sent = m_Peer->RPC(name, &payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false, &now, kRelayToOne, player->address);
    }
    else if (fits)
        sent = m_Peer->RPC(name, &payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, player->address, false, &now);
    if (!sent)
        LogError(Format("Couldn't relay RPC call '%s'", name));
}

// Stores a copy of the call for SendBufferedRPCs to replay. Both limits are checked before
// anything is stored, so a refused call leaves the buffer as it was.
void NetworkManager::AddRPCToBuffer(const char* name, int32_t player, const NetworkViewID& view, uint32_t group, const RakNet::BitStream& payload)
{
    // A player may fill the buffer only so far (its ledger's counts):
    // every later player is sent all of it.
    size_t allBytes = 0;
    for (const BufferedRPC& entry : m_RPCBuffer)
        allBytes += entry.name.size() + entry.payload.size();
    const size_t bytes = std::strlen(name) + payload.GetNumberOfBytesUsed();
    const NetworkPlayerRecord* record = m_PeerType == kServer ? FindPlayerByID(player) : nullptr;
    // The ledger counts by connection, not by player ID. Key 0 stands in when this peer is not the
    // server or the player has no record.
    const uint64_t connection = record != nullptr ? PeerLedger::ConnectionKey(record->address.binaryAddress, record->address.port) : 0;
    if (m_Ledger.Held(connection, PeerLedger::kBufferedCall) >= double(kMaxBufferedRPCsPerPlayer))
    {
        LogError(Format("Dropped buffering of RPC '%s' from player %d: it has %d calls buffered already", name, player, int(kMaxBufferedRPCsPerPlayer)));
        return;
    }
    // The total for all players is tested first, so a call that would overfill the buffer is
    // refused without charging its bytes to the player.
    if (allBytes + bytes > GetMaxBufferedRPCBytes() || !m_Ledger.Charge(connection, PeerLedger::kBufferedByte, double(bytes), Now()))
    {
        LogError(Format("Dropped buffering of RPC '%s' from player %d: its %u bytes would pass the buffer's budget", name, player, unsigned(bytes)));
        return;
    }
    // The result can be ignored because the number of calls held was compared with the limit
    // above.
    m_Ledger.Charge(connection, PeerLedger::kBufferedCall, 1.0, Now());
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = view;
    entry.playerID = player;
    // Kept in the range 0 to 31, because RemoveRPCs shifts a bit by this value.
    entry.group = group % 32u;
    entry.payload.assign(payload.GetData(), payload.GetData() + payload.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(entry));
    LogInfo(Format("Added RPC '%s' to buffer.", name));
}

// Replays the whole buffer to one player. The order of the buffer and the ordered channel together
// make the calls arrive as they were added, so an object's instantiation comes before later calls
// that rely on it. All of them carry the same time, that of the replay.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    const RakNet::RakNetTime now = RakNet::GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
        // The stream borrows the entry's bytes instead of copying them, so the entry must stay in
        // place until the send returns.
        RakNet::BitStream payload(entry.payload.data(), uint32_t(entry.payload.size()), false);
        if (player.relayed)
        {
            if (!m_Peer->RPC(entry.name.c_str(), &payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false, &now, kRelayToOne,
                             player.address))
                LogErrorAlways("Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(entry.name.c_str(), &payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, player.address, false, &now))
            LogErrorAlways("Couldn't send buffered RPCs to client");
    }
}

// Removes the buffered calls that match all three filters. A player of -1 matches any player, a
// zero view ID matches any view, and groupMask has one bit per group: 5 selects groups 0 and 2,
// and 0 selects none. A client only asks the server to do this and leaves its own buffer alone.
void NetworkManager::RemoveRPCs(int32_t player, const NetworkViewID& view, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        // The scratch stream is a member that is reused, so old contents must be cleared first.
        // The order of the writes is the message's layout, and the reader must follow it.
        m_Scratch.Reset();
        m_Scratch.Write(uint8_t(kRemoveRPCsMessage));
        m_Scratch.Write(player);
        view.Write(m_Scratch);
        m_Scratch.Write(groupMask);
        if (!m_Peer->Send(&m_Scratch, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ServerAddress, false))
            LogError("Failed to send remove RPCs command to network");
        else
            LogInfo("Sent remove RPCs player command to server");
        return;
    }
    int removed = 0;
    const bool anyView = view.IsZero();
    auto matches = [&](const BufferedRPC& entry) {
        return (groupMask & (1u << entry.group)) != 0 && (anyView || entry.viewID == view) && (player == -1 || entry.playerID == player);
    };
    // The entries that stay are moved over in their old order, which the replay to joining players
    // depends on. Matching entries are not moved from, so they can still be read for the log.
    std::vector<BufferedRPC> kept;
    kept.reserve(m_RPCBuffer.size());
    for (BufferedRPC& entry : m_RPCBuffer)
    {
        if (matches(entry))
        {
            m_Ledger.GiveBack(entry.playerID, PeerLedger::kBufferedCall, 1.0);
            m_Ledger.GiveBack(entry.playerID, PeerLedger::kBufferedByte, double(entry.name.size() + entry.payload.size()));
            LogInfo(Format("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry.name.c_str(), entry.viewID.ToString().c_str(),
                           entry.playerID, int(entry.group)));
            ++removed;
        }
        else
            kept.push_back(std::move(entry));
    }
    m_RPCBuffer.swap(kept);
    LogInfo(Format("%d RPC function were removed with RemoveRPC", removed));
}

// --- Network.Instantiate and Network.Destroy ---

void NetworkManager::RPCNetworkInstantiate(RakNet::RPCParameters* parameters)
{
    if (parameters != nullptr && parameters->userData != nullptr)
        static_cast<NetworkManager*>(parameters->userData)->NetworkInstantiate(*parameters);
}

void NetworkManager::RPCNetworkDestroy(RakNet::RPCParameters* parameters)
{
    if (parameters != nullptr && parameters->userData != nullptr)
        static_cast<NetworkManager*>(parameters->userData)->NetworkDestroy(*parameters);
}

namespace
{
// Copies the call's raw bits into a stream of its own that can be read, rewound and passed on. A
// call without data leaves the stream empty, so the first read fails and the caller can reject it.
void FillCallStream(const RakNet::RPCParameters& parameters, RakNet::BitStream& stream)
{
    if (parameters.numberOfBitsOfData > 0)
        stream.WriteBits(parameters.input, parameters.numberOfBitsOfData, false);
}

// Every component of type T in the hierarchy, depth first: a game object's
// components in order, then each child's hierarchy in child order.
template<class T>
std::vector<T*> ComponentsInHierarchy(GameObject& root)
{
    std::vector<T*> found;
    std::vector<GameObject*> pending{&root};
    while (!pending.empty())
    {
        GameObject* object = pending.back();
        pending.pop_back();
        for (size_t i = 0; i < object->GetComponentCount(); ++i)
            if (Norva::Component& component = object->GetComponentAtIndex(i); component.Is<T>())
                found.push_back(static_cast<T*>(&component));
        // Children are pushed last to first because the stack hands back the latest one first. For
        // a root with children A and B, where A has a child C, the visits are root, A, C, B.
        if (Transform* transform = object->GetTransform())
            for (size_t i = transform->GetChildrenCount(); i-- > 0;)
                pending.push_back(transform->GetChild(i).GetGameObjectPtr());
    }
    return found;
}
} // namespace

// Looks at the group, lets ReceiveNetworkInstantiate check and create the object, and passes the
// call on only if that worked. A rejected call therefore reaches neither the other players nor the
// buffer.
void NetworkManager::NetworkInstantiate(RakNet::RPCParameters& parameters)
{
    RakNet::BitStream stream;
    FillCallStream(parameters, stream);
    int32_t group = 0;
    if (!stream.Read(group))
    {
        LogError(Format("Dropped Network.Instantiate from %s: it holds no group", parameters.sender.ToString().c_str()));
        return;
    }
    const NetworkPlayerRecord* caller = FindPlayer(parameters.sender);
    // The sender must have a player record and receive this group. The cast makes a negative group
    // usable as a bit number: -1 becomes 4294967295, which gives bit 31.
    if (caller == nullptr || (caller->receiveGroupMask & (1u << (uint32_t(group) % 32u))) == 0)
    {
        LogInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    const RakNet::RakNetTime* timestamp = parameters.hasTimestamp ? &parameters.remoteTimestamp : nullptr;
    // The group has just been read, and the next reader expects it again at the start of the
    // payload.
    stream.ResetReadPointer();
    if (ReceiveNetworkInstantiate(stream, parameters.sender, timestamp) == nullptr)
        return;
    stream.ResetReadPointer();
    // Mode 6 is 2 + 4: sent to the other players and buffered for those who join later. On a
    // client RelayRPC returns without doing either.
    RelayRPC(parameters.functionName, 6, NetworkViewID(), uint32_t(group) % 32u, timestamp, parameters.sender, stream);
}

// Reads the whole call, checks it, then clones the prefab, gives the views their IDs and tells the
// scripts. Returns the clone's root, or null if anything was refused. The checks come before
// InstantiateObject so that a refused call creates nothing.
GameObject* NetworkManager::ReceiveNetworkInstantiate(RakNet::BitStream& stream, const SystemAddress& sender, const RakNet::RakNetTime* timestamp)
{
    const std::string from = sender.ToString();
    StateSyncPacker packer(&stream, true);
    int32_t group = 0;
    NorvaGUID asset;
    char componentIndex = 0;
    Vector3f position;
    Quaternionf rotation;
    int32_t count = 0;
    packer.Serialize(group);
    for (uint32_t& word : asset.data)
    {
        int32_t value = 0;
        packer.Serialize(value);
        word = uint32_t(value);
    }
    packer.Serialize(componentIndex);
    packer.Serialize(position);
    packer.Serialize(rotation);
    packer.Serialize(count);
    // Each compact view ID takes 16 bits at least: the count must fit.
    if (!packer.IsOk() || count < 0 || uint64_t(count) * 16 > stream.GetNumberOfUnreadBits())
    {
        LogError(Format("Dropped Network.Instantiate from %s: it names %d view IDs but holds at most %u", from.c_str(), count,
                        stream.GetNumberOfUnreadBits() / 16));
        return nullptr;
    }
    // NaN or infinity in a transform would spread into whatever is computed from it.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) || !std::isfinite(rotation.x) ||
        !std::isfinite(rotation.y) || !std::isfinite(rotation.z) || !std::isfinite(rotation.w))
    {
        LogError(Format("Dropped Network.Instantiate from %s: its pose is not made of finite numbers", from.c_str()));
        return nullptr;
    }
    const int32_t callerID = GetPlayerIndex(sender);
    std::vector<NetworkViewID> ids(static_cast<size_t>(count));
    for (NetworkViewID& id : ids)
    {
        packer.Serialize(id);
        // A server hands out view IDs: a player may use only its own, a
        // client takes those the server sends.
        const bool allowed = m_PeerType == kServer ? id.m_Type == NetworkViewID::kAllocatedID && GetViewIDOwner(id) == callerID
                                                   : sender == (m_UseProxy ? m_ProxyAddress : m_ServerAddress);
        // Each ID is checked as it is read, so a stream that fails partway stops here rather than
        // leaving the remaining IDs unset.
        if (!packer.IsOk() || !allowed)
        {
            LogError(Format("Dropped Network.Instantiate from %s: view ID %s is not one it may use", from.c_str(), id.ToString().c_str()));
            return nullptr;
        }
    }
    // A view ID names one view: a second view of it would leave every peer
    // finding the first, and a caller could clone without end.
    std::vector<NetworkViewID> sorted = ids;
    // Sorting puts equal IDs side by side (7, 3, 7 becomes 3, 7, 7) and allows the binary search
    // below. It is done on a copy because ids must keep the sent order, which decides which view
    // gets which ID.
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] == sorted[i - 1])
        {
            LogError(Format("Dropped Network.Instantiate from %s: it names view ID %s twice", from.c_str(), sorted[i].ToString().c_str()));
            return nullptr;
        }
    const NetworkView* holder = nullptr;
    if (!sorted.empty())
        ForEachViewOfLiveObjects([&](const NetworkView& view) {
            if (holder == nullptr && std::binary_search(sorted.begin(), sorted.end(), view.GetViewID()))
                holder = &view;
        });
    if (holder != nullptr)
    {
        LogError(Format("Dropped Network.Instantiate from %s: view ID %s is held by a live view", from.c_str(), holder->GetViewID().ToString().c_str()));
        return nullptr;
    }
    // The caller's ledger: how fast it clones, how many of its clones live,
    // and the clones of all players (departed ones among them) together.
    const bool counted = m_PeerType == kServer && callerID > 0;
    const uint64_t connection = PeerLedger::ConnectionKey(sender.binaryAddress, sender.port);
    if (counted && m_Ledger.CountClones(connection) >= kMaxClonesPerPlayer)
    {
        LogError(Format("Dropped Network.Instantiate from %s: player %d has %d objects it instantiated alive already", from.c_str(), callerID,
                        int(kMaxClonesPerPlayer)));
        return nullptr;
    }
    if (counted && m_Ledger.CountAllClones() >= GetMaxClonesInAll())
    {
        LogError(Format("Dropped Network.Instantiate from %s: players' Network.Instantiate made %d objects alive already", from.c_str(),
                        int(GetMaxClonesInAll())));
        return nullptr;
    }
    // Last of the three limits because it spends budget: a call refused by the counts above costs
    // nothing. The charge is not returned if a later check fails.
    if (counted && !ChargeSender(sender, PeerLedger::kCloneMade, 1.0, "Network.Instantiate"))
        return nullptr;
    auto found = m_AssetToPrefab.find(asset);
    if (found == m_AssetToPrefab.end())
    {
        LogError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = found->second;
    if (prefab == nullptr)
    {
        LogError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    // 255 means the game object itself, and any other value picks one of its components. The casts
    // matter where char is signed, as 255 would otherwise read as -1.
    if (uint8_t(componentIndex) != 255)
    {
        if (uint8_t(componentIndex) >= prefab->GetComponentCount())
        {
            LogError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(uint8_t(componentIndex));
    }
    // Each view of the clone takes one of the IDs: another count would leave
    // views with the prefab's own ID, which the caller does not own.
    const size_t prefabViews = ComponentsInHierarchy<NetworkView>(*prefab).size();
    if (prefabViews != ids.size())
    {
        LogError(Format("Dropped Network.Instantiate from %s: it names %d view IDs but the prefab holds %d views", from.c_str(), count,
                        int(prefabViews)));
        return nullptr;
    }
    Object* clone = InstantiateObject(*source, position, rotation);
    // Cloning a component gives back the component's copy, so the root is then the game object
    // that holds it.
    GameObject* root = nullptr;
    if (clone != nullptr && clone->Is<GameObject>())
        root = static_cast<GameObject*>(clone);
    else if (clone != nullptr && clone->Is<Norva::Component>())
        root = static_cast<Norva::Component*>(clone)->GetGameObjectPtr();
    if (root == nullptr)
        return nullptr;
    // Recorded before any script of the clone runs, so it already counts towards the limits by
    // then.
    if (counted)
        m_Ledger.AddClone(connection, root->GetInstanceID());
    // The same walk that counted the prefab's views, so ids[0] goes to the first view depth first,
    // ids[1] to the next, and so on. The sender has to list the IDs in this order.
    const std::vector<NetworkView*> views = ComponentsInHierarchy<NetworkView>(*root);
    for (size_t i = 0; i < views.size() && i < ids.size(); ++i)
        views[i]->SetViewID(ids[i]);

    NetworkMessageInfo info;
    // Milliseconds become seconds, so 1500 gives 1.5. A value of -1 marks a call without a
    // timestamp.
    info.timestamp = timestamp != nullptr ? double(*timestamp) / 1000.0 : -1.0;
    info.sender = callerID;
    info.viewID = ids.empty() ? NetworkViewID() : ids[0];
    NetworkView* first = views.empty() ? nullptr : views[0];
    // Runs after the IDs are set, so that scripts find their views with the final ones in
    // OnNetworkInstantiate.
    for (ManagedBehaviour* script : ComponentsInHierarchy<ManagedBehaviour>(*root))
    {
        if (script->GetInstance() == nullptr)
        {
            LogError(Format("Network instantiated object, %s, has a missing script component attached", script->GetGameObject().GetName()));
            continue;
        }
        const ScriptingMethodPtr method = script->GetClass() != nullptr ? FindManagedMethod(script->GetClass(), "OnNetworkInstantiate", 1) : nullptr;
        // The call is made through the clone's first view, so a clone without views gets no
        // OnNetworkInstantiate. The stream is empty because the message info is all there is to
        // hand over.
        if (method != nullptr && first != nullptr)
        {
            RakNet::BitStream none;
            first->UnpackAndInvokeRPC(*script, method, none, info);
        }
    }
    return root;
}

// Destroys the object of the named view if the sender may do so. A server then passes the call on
// to the other players in the view's group.
void NetworkManager::NetworkDestroy(RakNet::RPCParameters& parameters)
{
    RakNet::BitStream stream;
    FillCallStream(parameters, stream);
    NetworkViewID id;
    if (!id.Read(stream))
    {
        LogError(Format("Dropped Network.Destroy from %s: it names no view", parameters.sender.ToString().c_str()));
        return;
    }
    LogFull(Format("Network destroying view ID '%s'", id.ToString().c_str()));
    // Only the view's owner, or the server, may destroy it.
    const bool allowed = m_PeerType == kServer ? GetViewIDOwner(id) == GetPlayerIndex(parameters.sender) && GetPlayerIndex(parameters.sender) >= 0
                                               : parameters.sender == (m_UseProxy ? m_ProxyAddress : m_ServerAddress);
    // On a server the sender's index must also be 0 or more, so a negative index for an unknown
    // sender cannot match an equally negative owner.
    if (!allowed)
    {
        LogError(Format("Dropped Network.Destroy of view '%s' from %s: only its owner or the server may destroy it", id.ToString().c_str(),
                        parameters.sender.ToString().c_str()));
        return;
    }
    uint32_t group = 0;
    NetworkView* view = FindView(id);
    if (view != nullptr)
    {
        // Read while the view still exists, as the group is needed below to choose who is told.
        group = view->GetGroup();
        DestroyObjectDelayed(view->GetGameObjectPtr(), 0.0f);
    }
    else
        LogError(Format("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.", id.ToString().c_str()));
    // Only a destroy that destroyed something goes on: the others were
    // passed only what this server made, so it bounds what a peer's
    // destroys make everyone do.
    if (m_PeerType == kServer && view != nullptr)
    {
        // The ID was read from this stream, so it is rewound before the same payload goes out
        // again.
        stream.ResetReadPointer();
        SendRPCToPlayers("__RPCNetworkDestroy", stream, RakNet::HIGH_PRIORITY, parameters.sender, nullptr, group);
    }
}

// Takes instance IDs rather than pointers, so clones that were destroyed in the meantime are
// simply skipped.
void NetworkManager::DestroyDepartedClones(const std::vector<InstanceID>& roots)
{
    int destroyed = 0;
    for (InstanceID root : roots)
    {
        Object* object = FindLiveObject(root);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        // Every player was passed the clone: each is told it is gone.
        for (const NetworkView* view : ComponentsInHierarchy<NetworkView>(*static_cast<GameObject*>(object)))
        {
            RakNet::BitStream destroy;
            view->GetViewID().Write(destroy);
            // Sent before the object is destroyed, as the IDs and groups come from its views. The
            // unassigned address excludes nobody. The final false skips the queue check, so a full
            // queue does not make a player miss the message and keep the object.
            SendRPCToPlayers("__RPCNetworkDestroy", destroy, RakNet::HIGH_PRIORITY, RakNet::UNASSIGNED_SYSTEM_ADDRESS, nullptr, view->GetGroup(), false);
        }
        DestroyObjectDelayed(object, 0.0f);
        ++destroyed;
    }
    if (destroyed > 0)
        LogInfo(Format("Destroyed the %d oldest objects that players who left had instantiated: at most %d stay", destroyed,
                       int(PeerLedger::kMaxDepartedClones)));
}
