#include "Runtime/network/PeerLogThrottle.h"

#include <functional>

#include "Runtime/core/utility/Format.h"

bool PeerLogThrottle::Admit(uint32_t address, uint8_t id, const std::string& line, double now, std::string& summary, const std::string& peerName)
{
    summary.clear();
    constexpr uint32_t kSharedRecord = 0;
    if (m_Peers.size() >= kMaxPeers && m_Peers.find(address) == m_Peers.end())
        address = kSharedRecord;
    Peer& peer = m_Peers[address];
    const uint64_t kind = std::hash<std::string>()(line.substr(0, kKindLength)) * 257u + id;
    if (peer.logged.size() < kMaxKindsPerPeer && peer.logged.insert(kind).second)
        return true;
    ++peer.suppressed;
    if (now - peer.lastSummary >= kSummarySeconds)
    {
        summary =
            Format("%llu more lines caused by messages from %s were left out", static_cast<unsigned long long>(peer.suppressed), peerName.c_str());
        peer.suppressed = 0;
        peer.lastSummary = now;
    }
    return false;
}
