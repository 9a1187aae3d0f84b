#include "Platform/NetworkKit/NatPunchthroughClient.h"

namespace RakNet
{
bool NatPunchthroughClient::OpenNAT(const RakNetGUID& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    const uint8_t failed[2] = {ID_NAT_PUNCHTHROUGH_FAILED, 1};
    m_Peer->PushBackPacket(AllocatePacket(failed, 2, facilitator, target), false);
    return true;
}
} // namespace RakNet
