/*
 * Turns the two connect messages into bytes and back, and compares passwords. Each reader takes
 * the fields in exactly the order its writer lays them down, so the two must change together. A
 * reader accepts only a message that starts with its own magic number and ends with its last
 * field.
 */
#include "Platform/NetworkKit/Handshake.h"

#include <algorithm>
#include <cstring>

#include "Platform/NetworkKit/RakPeerInterface.h"

namespace RakNet
{
namespace
{
constexpr uint32_t kRequestMagic = 0x4E4B4831;  // "NKH1"
constexpr uint32_t kReplyMagic = 0x4E4B4832;    // "NKH2"
constexpr uint16_t kHandshakeVersion = 1;
} // namespace

void WriteHandshakeRequest(BitStream& out, const HandshakeRequest& request)
{
    // The length travels in one byte, so a 300-byte password goes out as 255 followed by its first
    // 255 bytes.
    const size_t length = std::min<size_t>(request.password.size(), kMaxIncomingPasswordLength);
    out.Write(kRequestMagic);
    out.Write(kHandshakeVersion);
    out.Write(request.guid);
    out.Write(uint8_t(length));
    out.WriteBytes(request.password.data(), uint32_t(length));
}

void WriteHandshakeReply(BitStream& out, const HandshakeReply& reply)
{
    out.Write(kReplyMagic);
    out.Write(reply.result);
    out.Write(reply.guid);
    // The address is already held in network order, so its four bytes are copied as they stand.
    out.WriteBytes(&reply.observed.binaryAddress, 4);
    out.Write(reply.observed.port);
}

bool ReadHandshakeRequest(const uint8_t* data, size_t length, HandshakeRequest& request)
{
    if (data == nullptr || length > kMaxHandshakeLength)
        return false;
    BitStream in(data, uint32_t(length), false);
    uint32_t magic = 0;
    uint16_t version = 0;
    uint8_t passwordLength = 0;
    // A one-byte length is at most 255, the size of this buffer, so the read below cannot overrun
    // it.
    char password[kMaxIncomingPasswordLength];
    // The first failed step ends the chain. The GUID may already be overwritten by then, so the
    // request means something only when this returns true.
    if (!in.Read(magic) || magic != kRequestMagic || !in.Read(version) || version != kHandshakeVersion || !in.Read(request.guid) ||
        !in.Read(passwordLength) || !in.ReadBytes(password, passwordLength) || in.GetNumberOfUnreadBits() != 0)
        return false;
    request.password.assign(password, passwordLength);
    return true;
}

bool ReadHandshakeReply(const uint8_t* data, size_t length, HandshakeReply& reply)
{
    if (data == nullptr || length > kMaxHandshakeLength)
        return false;
    BitStream in(data, uint32_t(length), false);
    uint32_t magic = 0;
    if (!in.Read(magic) || magic != kReplyMagic || !in.Read(reply.result) || !in.Read(reply.guid) ||
        !in.ReadBytes(&reply.observed.binaryAddress, 4) || !in.Read(reply.observed.port) || in.GetNumberOfUnreadBits() != 0)
        return false;
    return reply.result == 0 || reply.result == ID_NO_FREE_INCOMING_CONNECTIONS || reply.result == ID_INVALID_PASSWORD;
}

bool PasswordsMatch(const std::string& expected, const std::string& given)
{
    uint8_t a[kMaxIncomingPasswordLength] = {};
    uint8_t b[kMaxIncomingPasswordLength] = {};
    std::memcpy(a, expected.data(), std::min<size_t>(expected.size(), sizeof(a)));
    std::memcpy(b, given.data(), std::min<size_t>(given.size(), sizeof(b)));
    // The lengths must count too, because the arrays are padded with zeros: "a" and "a" plus a
    // zero byte fill them alike, but 1 ^ 2 leaves 3 here.
    unsigned difference = unsigned(expected.size() ^ given.size());
    // There is no early exit, since stopping at the first mismatch would let the time taken show
    // how many leading bytes were right.
    for (size_t i = 0; i < sizeof(a); ++i)
        difference |= unsigned(a[i] ^ b[i]);
    return difference == 0;
}
} // namespace RakNet
