// RPCs on a server: passing calls on by their mode, the buffer of calls that
// players joining later receive, and its removal.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/Managed/ManagedScriptCache.h"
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
    static std::vector<std::string> names;
    return names;
}

std::mutex& ScriptRPCNamesMutex()
{
    static std::mutex mutex;
    return mutex;
}

constexpr uint8_t kRelayToOne = kRelayToOneMessage;
} // namespace

void NetworkManager::RegisterScriptRPCName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    {
        std::lock_guard<std::mutex> lock(ScriptRPCNamesMutex());
        std::vector<std::string>& names = ScriptRPCNames();
        if (std::find(names.begin(), names.end(), name) != names.end())
            return;
        names.emplace_back(name);
    }
    if (NetworkManager* manager = GetNetworkManagerPtr(); manager != nullptr && manager->m_Peer != nullptr)
        manager->m_Peer->RegisterAsRemoteProcedureCall(name, &NetworkView::ReceiveRPC, manager);
}

void NetworkManager::RegisterScriptRPCNames()
{
    SetRPCMethodHook(&NetworkManager::RegisterScriptRPCName);
    std::lock_guard<std::mutex> lock(ScriptRPCNamesMutex());
    for (const std::string& name : ScriptRPCNames())
        m_Peer->RegisterAsRemoteProcedureCall(name.c_str(), &NetworkView::ReceiveRPC, this);
}

void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& view, uint32_t group, const RakNet::RakNetTime* timestamp,
                              const SystemAddress& sender, const RakNet::BitStream& payload)
{
    LogFull(Format("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str()));
    if (m_PeerType != kServer)
        return;
    if ((mode & 3) == 1 || (mode & 3) == 2)
        SendRPCToPlayers(name, payload, RakNet::HIGH_PRIORITY, sender, timestamp, group);
    if ((mode & 4) != 0)
        AddRPCToBuffer(name, GetPlayerIndex(sender), view, group, payload);
}

void NetworkManager::SendRPCToPlayers(const char* name, const RakNet::BitStream& payload, int priority, const SystemAddress& excluded,
                                      const RakNet::RakNetTime* timestamp, uint32_t group)
{
    const std::vector<NetworkPlayerRecord> players = m_Players;
    for (const NetworkPlayerRecord& player : players)
    {
        if (player.address == excluded || player.disconnected || (player.sendGroupMask & (1u << (group % 32u))) == 0)
            continue;
        if (player.relayed)
        {
            if (!m_Peer->RPC(name, &payload, priority, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp, kRelayToOne, player.address))
                LogError(Format("Couldn't send RPC function '%s' through proxy\n", name));
        }
        else if (!m_Peer->RPC(name, &payload, priority, RakNet::RELIABLE_ORDERED, 0, player.address, false, timestamp))
            LogError(Format("Couldn't send RPC function '%s'\n", name));
    }
}

void NetworkManager::RelayRPCToPlayer(const char* name, const RakNet::BitStream& payload, int32_t playerID)
{
    const NetworkPlayerRecord* player = FindPlayerByID(playerID);
    if (player == nullptr || player->disconnected)
    {
        LogError(Format("Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID));
        return;
    }
    const RakNet::RakNetTime now = RakNet::GetTime();
    bool sent;
    if (player->relayed)
    {
        LogFull(Format("Server sending proxied relay specific target RPC '%s' to %s", name, player->address.ToString().c_str()));
        sent = m_Peer->RPC(name, &payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false, &now, kRelayToOne, player->address);
    }
    else
        sent = m_Peer->RPC(name, &payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, player->address, false, &now);
    if (!sent)
        LogError(Format("Couldn't relay RPC call '%s'", name));
}

void NetworkManager::AddRPCToBuffer(const char* name, int32_t player, const NetworkViewID& view, uint32_t group, const RakNet::BitStream& payload)
{
    // A player may fill the buffer only so far: every later player is sent
    // all of it.
    const size_t held = size_t(std::count_if(m_RPCBuffer.begin(), m_RPCBuffer.end(), [&](const BufferedRPC& entry) { return entry.playerID == player; }));
    if (held >= kMaxBufferedRPCsPerPlayer)
    {
        LogError(Format("Dropped buffering of RPC '%s' from player %d: it has %d calls buffered already", name, player, int(held)));
        return;
    }
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = view;
    entry.playerID = player;
    entry.group = group % 32u;
    entry.payload.assign(payload.GetData(), payload.GetData() + payload.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(entry));
    LogInfo(Format("Added RPC '%s' to buffer.", name));
}

void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    const RakNet::RakNetTime now = RakNet::GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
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

void NetworkManager::RemoveRPCs(int32_t player, const NetworkViewID& view, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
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
    std::vector<BufferedRPC> kept;
    kept.reserve(m_RPCBuffer.size());
    for (BufferedRPC& entry : m_RPCBuffer)
    {
        if (matches(entry))
        {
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
