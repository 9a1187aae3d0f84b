/*
 * Decides which log lines caused by peers are written and counts the rest for later summaries. A
 * line passes Admit when its kind is new to the connection and the connection's address still has
 * a token; otherwise the connection's counter grows. AddressOf refills an address's tokens on each
 * lookup, so Admit and Forget share one rate per address. Forget moves a closing connection's
 * count to its address, so the count outlives the connection. Both maps are bounded by MakeRoom,
 * which must run before an insertion.
 */
#include "Runtime/network/PeerLogThrottle.h"

#include <algorithm>
#include <functional>

#include "Runtime/core/utility/Format.h"

namespace
{
PeerLogThrottle::Summary LeftOutSummary(uint64_t count, bool error, const std::string& peerName)
{
    PeerLogThrottle::Summary summary;
    summary.text = Format("%llu more lines caused by messages from %s were left out", static_cast<unsigned long long>(count), peerName.c_str());
    summary.error = error;
    return summary;
}
} // namespace

std::string PeerLogThrottle::LineKind(const std::string& line)
{
    // The line without the numbers (ids, ports, addresses, counts) that
    // vary from one message to the next.
    std::string kind;
    for (char c : line)
    {
        // The limit counts kept characters, so digits do not use it up: "view 12 of 345" and "view
        // 7 of 9" both give "view  of ".
        if (kind.size() >= kKindLength)
            break;
        if (!(c >= '0' && c <= '9'))
            kind.push_back(c);
    }
    return kind;
}

template<class Map>
void PeerLogThrottle::MakeRoom(Map& map)
{
    // Runs before the new entry is inserted: a new connection still has lastLine 0 and would
    // itself be picked as the quietest.
    if (map.size() >= kMaxRemembered)
        map.erase(std::min_element(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.second.lastLine < b.second.lastLine; }));
}

bool PeerLogThrottle::Admit(uint64_t connectionKey, const std::string& line, bool error, double now, Summary& summary, const std::string& peerName)
{
    summary = Summary();
    auto knownConnection = m_Connections.find(connectionKey);
    if (knownConnection == m_Connections.end())
    {
        MakeRoom(m_Connections);
        knownConnection = m_Connections.emplace(connectionKey, Connection()).first;
        // Starts the summary interval now; left at 0, the first suppressed line could trigger a
        // summary at once.
        knownConnection->second.lastSummary = now;
    }
    else if (now - knownConnection->second.lastLine >= kForgetSeconds)
    {
        // Quiet long enough: what it did before no longer counts.
        if (knownConnection->second.suppressed > 0)
            summary = LeftOutSummary(knownConnection->second.suppressed, knownConnection->second.suppressedError, peerName);
        knownConnection->second = Connection();
        knownConnection->second.lastSummary = now;
    }
    Connection& connection = knownConnection->second;
    connection.lastLine = now;
    // The upper bits of the key are the IPv4 address, so connections from different ports draw on
    // the same tokens.
    Address& address = AddressOf(uint32_t(connectionKey >> 16), now);
    const uint64_t kind = std::hash<std::string>()(LineKind(line));
    double& tokens = address.tokens[error ? 0 : 1];
    // The insertion comes last on purpose: a line refused for lack of a token does not mark its
    // kind as logged, so that kind can still be written once a token is back.
    if (tokens >= 1.0 && connection.logged.size() < kMaxKindsPerConnection && connection.logged.insert(kind).second)
    {
        tokens -= 1.0;
        return true;
    }
    ++connection.suppressed;
    connection.suppressedError = connection.suppressedError || error;
    if (summary.text.empty() && now - connection.lastSummary >= kSummarySeconds)
    {
        summary = LeftOutSummary(connection.suppressed, connection.suppressedError, peerName);
        connection.suppressed = 0;
        connection.suppressedError = false;
        connection.lastSummary = now;
    }
    return false;
}

PeerLogThrottle::Address& PeerLogThrottle::AddressOf(uint32_t ip, double now)
{
    auto known = m_Addresses.find(ip);
    if (known == m_Addresses.end())
    {
        MakeRoom(m_Addresses);
        known = m_Addresses.emplace(ip, Address{{kAddressBurst, kAddressBurst}, now}).first;
    }
    // The address's first lines come back at a steady rate.
    Address& address = known->second;
    // With 3 tokens left and 10 seconds gone, 10 / 2 gives 5 more, so 8; the sum is capped at 24.
    // A clock that steps back adds nothing.
    for (double& tokens : address.tokens)
        tokens = std::min(kAddressBurst, tokens + std::max(0.0, now - address.lastLine) / kAddressRefillSeconds);
    address.lastLine = std::max(address.lastLine, now);
    return address;
}

void PeerLogThrottle::Forget(uint64_t connectionKey, double now, Summary& summary, const std::string& peerName)
{
    summary = Summary();
    auto found = m_Connections.find(connectionKey);
    if (found == m_Connections.end())
        return;
    // Only the address map can change here, so the iterator into the connections stays valid until
    // the erase.
    Address& address = AddressOf(uint32_t(connectionKey >> 16), now);
    address.leftOut += found->second.suppressed;
    address.leftOutError = address.leftOutError || found->second.suppressedError;
    m_Connections.erase(found);
    // The summary is a line of the address's too: a reconnect loop sums its
    // connections up at the address's rate.
    double& tokens = address.tokens[address.leftOutError ? 0 : 1];
    if (address.leftOut > 0 && tokens >= 1.0)
    {
        tokens -= 1.0;
        summary = LeftOutSummary(address.leftOut, address.leftOutError, peerName);
        address.leftOut = 0;
        address.leftOutError = false;
    }
}
