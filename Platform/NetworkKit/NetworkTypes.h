#pragma once
// The kit's addresses, peer identifiers, packets, message ids and clock.
#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
// Kit message ids the layer produces or carries (byte 0 of a packet).
enum KitMessageID : uint8_t
{
    ID_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_TARGET_UNRESPONSIVE = 70,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_ALREADY_IN_PROGRESS = 72,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
    // The kit's own request for a NAT type detection; 108 answers it.
    ID_NAT_TYPE_DETECTION_REQUEST = 107,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
};

enum PacketPriority
{
    HIGH_PRIORITY = 1,
    LOW_PRIORITY = 3,
};

enum PacketReliability
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
};

// An IPv4 address (network byte order), a port and the peer slot it came in
// on. Equality compares address and port only.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    uint16_t systemIndex = 0xFFFF;

    bool operator==(const SystemAddress& other) const { return binaryAddress == other.binaryAddress && port == other.port; }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    // "a.b.c.d:port", or "a.b.c.d" without the port.
    std::string ToString(bool withPort = true) const;
    // A dotted IPv4 address, optionally followed by ":port". False (and the
    // address unchanged) for anything else.
    bool FromString(const char* text);
    void SetIPv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
};
extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

// The kit's name lookup: the first IPv4 address of the host name (or dotted
// text) into the address, its port kept. False, the address unchanged, for
// an empty name or one that does not resolve.
bool LookupHostIPv4(const char* host, SystemAddress& address);

struct RakNetGUID
{
    uint64_t g = ~uint64_t(0);
    uint16_t systemIndex = 0xFFFF;

    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
    // The decimal value.
    std::string ToString() const;
};
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

// One received message: byte 0 is its id.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
    // True for bytes a connected system sent, false for the kit's own
    // events: a peer may send any byte, so only this tells a real
    // "connection accepted" from a forged one.
    bool fromPeer = false;
};
// A packet holding a copy of the bytes, in one allocation with it.
Packet* AllocatePacket(const uint8_t* data, uint32_t length, const SystemAddress& sender, const RakNetGUID& guid);
void FreePacket(Packet* packet);

// The 32-bit form of an address in a relay envelope: the complement of its
// four bytes in network order, and back.
uint32_t EnvelopeIPv4(const SystemAddress& address);
SystemAddress AddressFromEnvelope(uint32_t complemented, uint16_t port);

typedef uint64_t RakNetTime;
// Milliseconds of a steady clock.
RakNetTime GetTime();
void RakSleep(uint32_t milliseconds);
// A random 64-bit value from the system's random source.
uint64_t RandomUInt64();
} // namespace RakNet
