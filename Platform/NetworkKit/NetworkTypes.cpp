/*
 * Implements addresses, host lookup, packet memory, the clock, random values and length-prefixed
 * strings on top of the platform's calls. An address keeps its four bytes in network order, and
 * only the envelope functions convert them. FromString and LookupHostIPv4 store their result after
 * the last check, so a failure leaves the old address in place. A packet and its bytes share one
 * block, which ties AllocatePacket to FreePacket.
 */
#include "Platform/NetworkKit/NetworkTypes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/StringCompressor.h"

namespace RakNet
{
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS = {};
const RakNetGUID UNASSIGNED_RAKNET_GUID = {};

bool LookupHostIPv4(const char* host, SystemAddress& address)
{
    if (host == nullptr || host[0] == '\0')
        return false;
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    // The value must be copied out before freeaddrinfo releases the list it lives in.
    address.binaryAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&binaryAddress);
    if (withPort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3], unsigned(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

bool SystemAddress::FromString(const char* text)
{
    if (text == nullptr)
        return false;
    char host[32];
    const char* colon = std::strchr(text, ':');
    const size_t hostLength = colon != nullptr ? size_t(colon - text) : std::strlen(text);
    if (hostLength == 0 || hostLength >= sizeof(host))
        return false;
    std::memcpy(host, text, hostLength);
    host[hostLength] = '\0';
    in_addr parsed;
    if (inet_pton(AF_INET, host, &parsed) != 1)
        return false;
    uint16_t parsedPort = port;
    if (colon != nullptr)
    {
        char* end = nullptr;
        const long value = std::strtol(colon + 1, &end, 10);
        if (end == colon + 1 || *end != '\0' || value < 0 || value > 65535)
            return false;
        parsedPort = uint16_t(value);
    }
    binaryAddress = parsed.s_addr;
    port = parsedPort;
    return true;
}

void SystemAddress::SetIPv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    const uint8_t bytes[4] = {a, b, c, d};
    // Copying bytes in order puts a first in memory on any machine, which is network order.
    std::memcpy(&binaryAddress, bytes, 4);
}

uint32_t EnvelopeIPv4(const SystemAddress& address)
{
    return ~ntohl(address.binaryAddress);
}

SystemAddress AddressFromEnvelope(uint32_t complemented, uint16_t port)
{
    SystemAddress address;
    address.binaryAddress = htonl(~complemented);
    address.port = port;
    return address;
}

std::string RakNetGUID::ToString() const
{
    return std::to_string(g);
}

Packet* AllocatePacket(const uint8_t* data, uint32_t length, const SystemAddress& sender, const RakNetGUID& guid)
{
    void* memory = ::operator new(sizeof(Packet) + length);
    Packet* packet = new (memory) Packet();
    // The bytes start right behind the structure in the same block, so data must not be freed by
    // itself.
    packet->data = reinterpret_cast<uint8_t*>(packet + 1);
    // The test allows null data with a length of zero.
    if (length > 0)
        std::memcpy(packet->data, data, length);
    packet->length = length;
    packet->bitSize = length * 8;
    packet->systemAddress = sender;
    packet->guid = guid;
    // fromPeer is still false here, so code that wraps a connected system's bytes has to set it
    // afterwards.
    return packet;
}

void FreePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    // The object was built by placement new in raw memory, so it is destroyed and released in two
    // matching steps.
    packet->~Packet();
    ::operator delete(packet);
}

RakNetTime GetTime()
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is changed, but its start is arbitrary:
    // only differences between two readings mean anything.
    return RakNetTime(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RakSleep(uint32_t milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t RandomUInt64()
{
    uint64_t value = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&value);
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what is filled. Other errors end it.
    while (filled < sizeof(value))
    {
        const ssize_t got = getrandom(bytes + filled, sizeof(value) - filled, 0);
        if (got > 0)
            filled += size_t(got);
        else if (got < 0 && errno != EINTR)
            break;
    }
    if (filled < sizeof(value))
    {
        // Only identity hangs on it, not security: the steady clock will do.
        value ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    }
    return value;
}

StringCompressor* StringCompressor::Instance()
{
    static StringCompressor instance;
    return &instance;
}

void StringCompressor::EncodeString(const char* input, int maxCharacters, BitStream* output, int)
{
    size_t length = input != nullptr ? std::strlen(input) : 0;
    // The limit counts the terminator: with 10, at most 9 bytes are written, and a longer string
    // is cut.
    if (maxCharacters <= 0)
        length = 0;
    else if (length > size_t(maxCharacters - 1))
        length = size_t(maxCharacters - 1);
    if (length > 0xFFFF)
        length = 0xFFFF;
    output->Write(uint16_t(length));
    output->WriteBytes(input, uint32_t(length));
}

bool StringCompressor::DecodeString(char* output, int maxCharacters, BitStream* input, int)
{
    if (maxCharacters <= 0)
        return false;
    output[0] = '\0';
    // The position is kept so that a refused string can be put back, its length field included.
    const uint32_t start = input->GetReadOffset();
    uint16_t length = 0;
    if (!input->Read(length))
        return false;
    // A string that does not fit is refused, not cut: with a limit of 10, length 9 is the longest
    // that leaves room for the terminator.
    if (int(length) >= maxCharacters || !input->ReadBytes(output, length))
    {
        input->SetReadOffset(start);
        output[0] = '\0';
        return false;
    }
    output[length] = '\0';
    return true;
}
} // namespace RakNet
