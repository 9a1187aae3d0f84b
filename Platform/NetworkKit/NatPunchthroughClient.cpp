/*
 * Two plugins work through the attached peer, one posting a ready-made failure packet to it and
 * the other sending a one-byte request.
 */
#include "Platform/NetworkKit/NatPunchthroughClient.h"

namespace RakNet
{
bool NatPunchthroughClient::OpenNAT(const RakNetGUID& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    const uint8_t failed[2] = {ID_NAT_PUNCHTHROUGH_FAILED, 1};
    m_Peer->PushBackPacket(AllocatePacket(failed, 2, facilitator, target), false);
    // True means the failure was posted, not that a path is open.
    return true;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    const uint8_t request[1] = {ID_NAT_TYPE_DETECTION_REQUEST};
    return m_Peer->Send(request, sizeof(request), HIGH_PRIORITY, RELIABLE, 0, tester, false);
}
} // namespace RakNet
