#pragma once
// Keeps what peers make this system log bounded: any peer can send junk
// as fast as the line allows, and a line per message would fill the disk.
// Yet a line that tells of a new peer's first refusal must not be lost to
// what an earlier peer did.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

class PeerLogThrottle
{
public:
    // A connection: its IPv4 address and port.
    static uint64_t ConnectionKey(uint32_t address, uint16_t port) { return (uint64_t(address) << 16) | port; }

    // Whether a line that a message from the connection caused may be
    // written: the first of each kind (LineKind: the refusal, whichever
    // message id, view or count it names) per connection is, up to
    // kMaxKindsPerConnection, while the connection's address has first
    // lines left (a burst of kAddressBurst, then one per
    // kAddressRefillSeconds, so a reconnect loop cannot write a burst, nor
    // a session's lines, per connection; error lines and the information
    // lines a debug level asks for each have their own); later ones are
    // counted.
    // When counted lines are due for a summary (at most one per connection
    // every kSummarySeconds, the first kSummarySeconds after its first
    // line), it is put in summary, whatever the answer. A
    // connection quiet for kForgetSeconds starts afresh.
    // A summary is an error line when a line it counts was one.
    struct Summary
    {
        std::string text;
        bool error = false;
    };
    bool Admit(uint64_t connection, const std::string& line, bool error, double now, Summary& summary, const std::string& peerName);
    // The connection ended: what it was counted for is forgotten, and the
    // lines it had left out since its last summary are summed up in summary
    // while its address has first lines left; else they are added to the
    // address's next summary.
    void Forget(uint64_t connection, double now, Summary& summary, const std::string& peerName);
    void Clear()
    {
        m_Connections.clear();
        m_Addresses.clear();
    }
    size_t GetConnectionCount() const { return m_Connections.size(); }

    static constexpr double kSummarySeconds = 10.0;
    static constexpr double kForgetSeconds = 30.0;
    static constexpr size_t kMaxKindsPerConnection = 64;
    static constexpr double kAddressBurst = 24.0;
    static constexpr double kAddressRefillSeconds = 2.0;
    // Connections and addresses remembered at once; beyond, the one quiet
    // longest is forgotten.
    static constexpr size_t kMaxRemembered = 256;
    // What tells a line's kind: its text without numbers, up to
    // kKindLength characters.
    static constexpr size_t kKindLength = 96;
    static std::string LineKind(const std::string& line);

private:
    struct Connection
    {
        std::unordered_set<uint64_t> logged;
        uint64_t suppressed = 0;
        bool suppressedError = false;
        double lastSummary = 0.0;
        double lastLine = 0.0;
    };
    struct Address
    {
        // First lines left: errors, then information.
        double tokens[2];
        double lastLine;
        // Lines of its ended connections not summed up yet.
        uint64_t leftOut = 0;
        bool leftOutError = false;
    };
    // The address's first lines, refilled to now.
    Address& AddressOf(uint32_t ip, double now);
    template<class Map>
    static void MakeRoom(Map& map);

    std::unordered_map<uint64_t, Connection> m_Connections;
    std::unordered_map<uint32_t, Address> m_Addresses;
};
