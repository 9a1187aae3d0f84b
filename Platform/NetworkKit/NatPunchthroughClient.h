#pragma once
// NAT punch-through and NAT type detection. This build has no facilitator,
// so opening a path fails at once (73, this side the initiator). A type
// detection asks the tester, over the attached peer's connection to it, with
// the kit's request (107); the tester judges the type from its side and
// answers 108 with the type in byte 1.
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
    // False when no peer is attached or the request could not be sent.
    bool DetectNATType(const SystemAddress& tester);
};
} // namespace RakNet
