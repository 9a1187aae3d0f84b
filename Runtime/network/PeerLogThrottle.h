#pragma once
// Keeps what peers make this system log bounded: any peer can send junk
// as fast as the line allows, and a line per message would fill the disk.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

class PeerLogThrottle
{
public:
    // Whether a line that a message with the id from the IPv4 address
    // caused may be written: the first of each kind (the id and the line's
    // opening words) per address is, up to kMaxKindsPerPeer; later ones are
    // counted. When counted lines are due for a summary (at most one per
    // address every kSummarySeconds), it is put in summary.
    bool Admit(uint32_t address, uint8_t id, const std::string& line, double now, std::string& summary, const std::string& peerName);
    void Clear() { m_Peers.clear(); }

    static constexpr double kSummarySeconds = 10.0;
    // Addresses remembered apart; later ones share one record.
    static constexpr size_t kMaxPeers = 256;
    static constexpr size_t kMaxKindsPerPeer = 32;
    // The opening of a line that tells its kind: the words before the
    // names and numbers it goes on to give.
    static constexpr size_t kKindLength = 24;

private:
    struct Peer
    {
        std::unordered_set<uint64_t> logged;
        uint64_t suppressed = 0;
        double lastSummary = -1.0e9;
    };
    std::unordered_map<uint32_t, Peer> m_Peers;
};
