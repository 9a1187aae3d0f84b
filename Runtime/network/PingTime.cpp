/*
 * Sends one ICMP echo request and stores the round trip in a record shared between threads.
 * PingThreadRoutine resolves the address, opens and connects a socket, sends the request and reads
 * until it has a reply, an error or a passed deadline. Results go through SetResult under the
 * record's mutex, which the getters take too. The routine gives up its reference at the end, so
 * whoever starts it must have taken one for it.
 */
#include "Runtime/network/PingTime.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "Platform/NetworkKit/NetworkTypes.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// The 8 byte ICMP header and 56 bytes of payload.
constexpr size_t kEchoSize = 64;
constexpr uint8_t kEchoRequestV4 = 8;
constexpr uint8_t kEchoReplyV4 = 0;
constexpr uint8_t kEchoRequestV6 = 128;
constexpr uint8_t kEchoReplyV6 = 129;

void SystemError(const char* what)
{
    // Reads errno, so it has to be called directly after the failing call, before anything else
    // can overwrite it.
    ErrorString(Format("%s: %s", what, std::strerror(errno)));
}

// A datagram ICMP socket where unprivileged pings are allowed, else a raw
// one (which the system grants only with the right to open it).
int OpenICMPSocket(int family, bool& raw)
{
    const int protocol = family == AF_INET6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    int handle = socket(family, SOCK_DGRAM, protocol);
    raw = false;
    if (handle < 0)
    {
        // The caller must know which kind it got: a raw socket delivers unrelated ICMP messages
        // and, for IPv4, the IP header as well.
        handle = socket(family, SOCK_RAW, protocol);
        raw = true;
    }
    return handle;
}

// Where an echo reply's ICMP header starts in what was read: a raw IPv4
// socket hands over the IP header too.
const uint8_t* ICMPHeaderOf(const uint8_t* bytes, ssize_t length, bool rawV4)
{
    if (!rawV4)
        return length >= 8 ? bytes : nullptr;
    if (length < 1)
        return nullptr;
    // The low four bits give the IP header's length in 32-bit words: a first byte of 0x45 means 5
    // * 4 = 20 bytes.
    const size_t header = size_t(bytes[0] & 0x0F) * 4;
    // Below 20 is no valid IPv4 header, and the 8 bytes of the ICMP header must have been read
    // too: with a 20 byte header at least 28 bytes are needed.
    return header >= 20 && ssize_t(header + 8) <= length ? bytes + header : nullptr;
}
} // namespace

PingTime::PingTime(const std::string& address) : m_Address(address)
{
}

void PingTime::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' writes visible before the delete.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int32_t PingTime::GetTime() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetAddress() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Address;
}

void PingTime::SetResult(int32_t milliseconds, bool done)
{
    // Time and flag change under one lock, so a reader that sees the flag set then reads the time
    // that belongs to it.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = milliseconds;
    m_Done = done;
}

uint16_t ICMPChecksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += uint32_t(bytes[i]) << 8 | bytes[i + 1];
    // An odd last byte counts as the high half of a word padded with zero.
    if ((length & 1) != 0)
        sum += uint32_t(bytes[length - 1]) << 8;
    // Carries above 16 bits are added back in until none are left: 0x9B148 becomes 0xB148 + 9 =
    // 0xB151, and its complement is 0x4EAE.
    while ((sum >> 16) != 0)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

void PingThreadRoutine(PingTime* ping)
{
    ping->SetResult(-1, false);
    const std::string address = ping->GetAddress();
    addrinfo* found = nullptr;
    addrinfo hints{};
    // Either family may come back; only the first result is used, and its family selects the
    // socket and the message types.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    if (address.empty())
        ErrorString("No IP present in PingTime structure.");
    else if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        ErrorString("Incorrectly formatted IP address.");
    else if (found->ai_family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr))
        ErrorString("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
    else
    {
        const bool v6 = found->ai_family == AF_INET6;
        bool raw = false;
        const int handle = OpenICMPSocket(found->ai_family, raw);
        if (handle < 0)
            ErrorString("Cannot open socket");
        else
        {
            const int receiveBuffer = 61440;
            // One second for each recv, so a silent peer cannot block the thread for good.
            timeval timeout{1, 0};
            if (setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)) != 0 ||
                setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
                ErrorString("Ping: Error setting socket options");
            else if (connect(handle, found->ai_addr, found->ai_addrlen) != 0)
                SystemError("Ping: Error during connect");
            else
            {
                uint8_t echo[kEchoSize] = {};
                echo[0] = v6 ? kEchoRequestV6 : kEchoRequestV4;
                // The payload starts after the 8 byte header; identifier, sequence number and the
                // last byte stay 0.
                std::memset(echo + 8, 'X', kEchoSize - 9);
                if (!v6)
                {
                    // Computed while the checksum field is still 0, then stored high byte first.
                    // For ICMPv6 the system fills it in, since that sum also covers addresses from
                    // the IP header.
                    const uint16_t checksum = ICMPChecksum(echo, kEchoSize);
                    echo[2] = uint8_t(checksum >> 8);
                    echo[3] = uint8_t(checksum);
                }
                const RakNet::RakNetTime before = RakNet::GetTime();
                if (send(handle, echo, kEchoSize, 0) != ssize_t(kEchoSize))
                    SystemError("Ping: Error sending ICMP packet");
                else
                {
                    // A raw socket also sees other ICMP traffic of the address
                    // (on loopback our own request): wait for a reply, within
                    // the second the receive timeout gives.
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                    // Room for the echo plus the longest IPv4 header, 15 * 4 = 60 bytes.
                    uint8_t reply[kEchoSize + 60];
                    int32_t time = -1;
                    bool finished = false;
                    while (!finished)
                    {
                        const ssize_t got = recv(handle, reply, sizeof(reply), 0);
                        if (got < 0)
                        {
                            // An expired receive timeout also arrives here, as a negative result
                            // with errno set.
                            SystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
                            finished = true;
                            ping->SetResult(-1, true);
                            break;
                        }
                        if (got == 0)
                        {
                            std::printf("Ping: Nothing to receive\n");
                            break;
                        }
                        const uint8_t* header = ICMPHeaderOf(reply, got, raw && !v6);
                        const uint8_t expected = v6 ? kEchoReplyV6 : kEchoReplyV4;
                        // On a datagram socket the system has already matched the reply to this
                        // socket, so the type is checked for a raw one only.
                        if (!raw || (header != nullptr && header[0] == expected))
                        {
                            time = int32_t(RakNet::GetTime() - before);
                            finished = true;
                            ping->SetResult(time, true);
                        }
                        else if (std::chrono::steady_clock::now() >= deadline)
                        {
                            // Reached only after a packet that was not the reply, so a stream of
                            // other ICMP traffic cannot keep the loop going.
                            finished = true;
                            ping->SetResult(-1, true);
                        }
                    }
                }
            }
            if (close(handle) != 0)
                SystemError("Ping: Error closing socket");
        }
    }
    if (found != nullptr)
        freeaddrinfo(found);
    // Must be the last use of the record: this may delete it.
    ping->Release();
}
