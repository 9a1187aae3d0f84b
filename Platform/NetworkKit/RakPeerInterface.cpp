/*
 * Builds and runs RPC packets, and keeps the function registry, incoming password and plugin list
 * that peers share. Both RPC calls lay out their packet with WriteRPCPacket and pass it to the
 * virtual Send. At the receiving end HandleRPCPacket reads the same layout, looks the name up and
 * calls the function before it returns. No lock is taken here, so calls that touch one peer's
 * registry or plugins must not overlap.
 */
#include "Platform/NetworkKit/RakPeerInterface.h"

#include <algorithm>
#include <cstring>

#include "Platform/NetworkKit/EnetPeer.h"

namespace RakNet
{
namespace
{
constexpr uint8_t kRPCTimestampMark = ID_TIMESTAMP;
RakNetworkFactory::Creator s_Creator = nullptr;
} // namespace

void WriteRPCPacket(BitStream& out, const char* name, const BitStream* parameters, const RakNetTime* timestamp)
{
    // The name must not be null, which both RPC calls check first. Its length goes in one byte,
    // hence the cut at 255.
    const size_t nameLength = std::min<size_t>(std::strlen(name), 255);
    out.Write(uint8_t(ID_RPC));
    out.Write(uint8_t(nameLength));
    out.WriteBytes(name, uint32_t(nameLength));
    if (timestamp != nullptr)
    {
        out.Write(kRPCTimestampMark);
        out.Write(uint64_t(*timestamp));
    }
    else
        out.Write(uint8_t(0));
    // Missing parameters are written as a count of 0, so the reader finds the field either way.
    const uint32_t bits = parameters != nullptr ? parameters->GetNumberOfBitsUsed() : 0;
    out.Write(bits);
    if (bits > 0)
        out.WriteBits(parameters->GetData(), bits, false);
    // A payload of 13 bits fills up to 2 whole bytes, while the count before it still says 13.
    out.AlignWriteToByteBoundary();
}

bool RakPeerInterface::RPC(const char* name, const BitStream* parameters, int priority, int reliability, char channel,
                           const SystemAddress& target, bool broadcast, const RakNetTime* timestamp)
{
    // An empty name is stopped here because HandleRPCPacket refuses a name length of 0.
    if (name == nullptr || name[0] == '\0')
        return false;
    BitStream packet;
    WriteRPCPacket(packet, name, parameters, timestamp);
    return Send(&packet, priority, reliability, channel, target, broadcast);
}

bool RakPeerInterface::RPC(const char* name, const BitStream* parameters, int priority, int reliability, char channel,
                           const SystemAddress& proxy, bool broadcast, const RakNetTime* timestamp, uint8_t relayID,
                           const SystemAddress& finalRecipient)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    BitStream packet;
    // The envelope is 1 + 4 + 2 = 7 whole bytes, so the RPC packet behind it stays byte aligned.
    // HandleRPCPacket wants ID_RPC in byte 0, so the envelope must come off before the packet gets
    // there.
    packet.Write(relayID);
    packet.Write(EnvelopeIPv4(finalRecipient));
    packet.Write(finalRecipient.port);
    WriteRPCPacket(packet, name, parameters, timestamp);
    return Send(&packet, priority, reliability, channel, proxy, broadcast);
}

void RakPeerInterface::RegisterAsRemoteProcedureCall(const char* name, RPCFunction function, void* userData)
{
    // A longer name could not match, since a packet carries at most 255 bytes of it. Registering a
    // name again replaces its function and user data.
    if (name != nullptr && function != nullptr && std::strlen(name) <= 255)
        m_RPCs[name] = Registered{function, userData};
}

void RakPeerInterface::UnregisterAsRemoteProcedureCall(const char* name)
{
    if (name != nullptr)
        m_RPCs.erase(name);
}

const char* RakPeerInterface::HandleRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender)
{
    // Seven bytes are the id, name length, mark and 32-bit count without a name. Past this check
    // the id and name length are sure to be there.
    if (data == nullptr || length < 7 || data[0] != ID_RPC)
    {
        m_RPCError = "Malformed RPC packet: too short";
        return m_RPCError.c_str();
    }
    BitStream in(data, length, false);
    in.IgnoreBits(8);
    uint8_t nameLength = 0;
    in.Read(nameLength);
    // The largest one-byte length, 255, still leaves room for the terminator.
    char name[256];
    if (nameLength == 0 || !in.ReadBytes(name, nameLength))
    {
        m_RPCError = "Malformed RPC packet: bad function name";
        return m_RPCError.c_str();
    }
    name[nameLength] = '\0';
    uint8_t mark = 0;
    RPCParameters parameters;
    if (!in.Read(mark) || (mark != 0 && mark != kRPCTimestampMark))
    {
        m_RPCError = std::string("Malformed RPC packet for ") + name;
        return m_RPCError.c_str();
    }
    if (mark == kRPCTimestampMark)
    {
        uint64_t time = 0;
        if (!in.Read(time))
        {
            m_RPCError = std::string("Malformed RPC packet for ") + name;
            return m_RPCError.c_str();
        }
        parameters.remoteTimestamp = time;
        parameters.hasTimestamp = true;
    }
    uint32_t bits = 0;
    // The payload count is bounded by what is there.
    if (!in.Read(bits) || bits > in.GetNumberOfUnreadBits())
    {
        m_RPCError = std::string("Malformed RPC packet for ") + name;
        return m_RPCError.c_str();
    }
    // The lookup waits until the header has been read, so a damaged packet is reported as
    // malformed even if its name is unknown.
    auto it = m_RPCs.find(name);
    if (it == m_RPCs.end())
    {
        m_RPCError = std::string("Unknown RPC function ") + name;
        return m_RPCError.c_str();
    }
    // The input points into the caller's packet and is not a copy, so the function must not keep
    // it. The fields before it are whole bytes: a 4-letter name without a time puts the payload at
    // 1 + 1 + 4 + 1 + 4 = 11.
    parameters.input = bits > 0 ? data + in.GetReadOffset() / 8 : nullptr;
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    // This is the registry's own key, valid only while the name stays registered.
    parameters.functionName = it->first.c_str();
    parameters.recipient = this;
    parameters.userData = it->second.userData;
    it->second.function(&parameters);
    return nullptr;
}

void RakPeerInterface::SetIncomingPassword(const char* password, int length)
{
    // Null or a length of 0 or less removes the password; a longer one is cut to the 255 bytes a
    // handshake can carry.
    if (password == nullptr || length <= 0)
        m_IncomingPassword.clear();
    else
        m_IncomingPassword.assign(password, size_t(std::min(length, kMaxIncomingPasswordLength)));
}

void RakPeerInterface::GetIncomingPassword(char* password, int* length) const
{
    // On entry the length is the room in the buffer, on return the bytes copied: room for 8 and a
    // password of 5 gives 5. No terminator is added.
    const int available = *length;
    const int size = std::min<int>(available, int(m_IncomingPassword.size()));
    if (size > 0)
        std::memcpy(password, m_IncomingPassword.data(), size_t(size));
    *length = size;
}

void RakPeerInterface::AttachPlugin(PluginInterface* plugin)
{
    if (plugin == nullptr || IsPluginAttached(plugin))
        return;
    // The list holds plain pointers and does not own the plugins, so each must outlive its stay
    // here. It is added before OnAttach runs, which therefore already sees it as attached.
    m_Plugins.push_back(plugin);
    plugin->OnAttach(this);
}

void RakPeerInterface::DetachPlugin(PluginInterface* plugin)
{
    auto it = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (it == m_Plugins.end())
        return;
    // Erasing first means the plugin no longer counts as attached when OnDetach runs.
    m_Plugins.erase(it);
    plugin->OnDetach(this);
}

bool RakPeerInterface::IsPluginAttached(const PluginInterface* plugin) const
{
    return std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end();
}

RakPeerInterface* RakNetworkFactory::GetRakPeerInterface()
{
    if (s_Creator != nullptr)
        return s_Creator();
    return new EnetPeer();
}

void RakNetworkFactory::DestroyRakPeerInterface(RakPeerInterface* peer)
{
    // This is a plain delete through the virtual destructor, so a custom creator must return an
    // object made with new.
    delete peer;
}

void RakNetworkFactory::SetCreator(Creator creator)
{
    // The change affects peers created from now on; existing ones stay as they are.
    s_Creator = creator;
}
} // namespace RakNet
