#pragma once
// NAT punch-through and NAT type detection: this build has no facilitator,
// so opening a path fails at once (73, this side the initiator) and a type
// detection reports nothing.
#include "Platform/NetworkKit/RakPeerInterface.h"

namespace RakNet
{
class NatPunchthroughClient : public PluginInterface
{
public:
    // Posts 73 with byte 1 set, for the target GUID, to the attached peer.
    bool OpenNAT(const RakNetGUID& target, const SystemAddress& facilitator);
};

class NatTypeDetectionClient : public PluginInterface
{
public:
    void DetectNATType(const SystemAddress&) {}
};
} // namespace RakNet
