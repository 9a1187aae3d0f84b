#pragma once
// The connect handshake our peers speak over a fresh ENet connection: the
// client's request {magic, version, GUID, password of at most 255 bytes} and
// the server's reply {magic, result, server GUID, the client's address as
// the server sees it}. The result is 0 (accepted) or the kit event of the
// refusal (18 no free slots, 23 wrong password).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/NetworkTypes.h"

namespace RakNet
{
struct HandshakeRequest
{
    uint64_t guid = 0;
    std::string password;
};

struct HandshakeReply
{
    uint8_t result = 0;
    uint64_t guid = 0;
    SystemAddress observed;
};

// Longer is not a message of ours (a request is at most 271 bytes): before
// its handshake a connection may send nothing larger.
constexpr size_t kMaxHandshakeLength = 512;

void WriteHandshakeRequest(BitStream& out, const HandshakeRequest& request);
void WriteHandshakeReply(BitStream& out, const HandshakeReply& reply);
// False for anything that is not a whole message of our protocol.
bool ReadHandshakeRequest(const uint8_t* data, size_t length, HandshakeRequest& request);
bool ReadHandshakeReply(const uint8_t* data, size_t length, HandshakeReply& reply);
// Equal lengths and bytes, in a time that depends only on the longest
// possible password.
bool PasswordsMatch(const std::string& expected, const std::string& given);
} // namespace RakNet
