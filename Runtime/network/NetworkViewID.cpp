/*
 * Turns view IDs into a bit form of 16 or 32 bits and back. GetEncodedBitCount picks the size from
 * the type and value ranges, and Write follows that choice, so the range limits and the field
 * widths must change together. Leading flag bits tell Read which layout follows. The two bit
 * helpers fix the byte order, so peers of different endianness agree.
 */
#include "Runtime/network/NetworkViewID.h"

#include <cstdio>

#include "Platform/NetworkKit/BitStream.h"

namespace
{
// The small scene limits are exclusive (10 and 4 bits), while the others are inclusive: the
// largest values that fit 14, 15, 14 and 29 bits.
constexpr uint32_t kSmallSceneID = 1024;
constexpr uint32_t kSmallScenePrefix = 16;
constexpr uint32_t kLargeSceneID = 16383;
constexpr uint32_t kLargeScenePrefix = 32767;
constexpr uint32_t kSmallAllocatedID = 16383;
constexpr uint32_t kLargeAllocatedID = 536870911;
} // namespace

void WriteViewIDBits(RakNet::BitStream& stream, uint32_t value, int bitCount)
{
    // Shifts rather than a memory copy put the lowest byte first on every host.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    stream.WriteBits(bytes, uint32_t(bitCount), true);
}

bool ReadViewIDBits(RakNet::BitStream& stream, uint32_t& value, int bitCount)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    // On failure value keeps what it held.
    if (!stream.ReadBits(bytes, uint32_t(bitCount), true))
        return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

int NetworkViewID::GetEncodedBitCount() const
{
    if (m_Type != kAllocatedID)
    {
        // Both fields must fit: ID 5 with prefix 15 takes 16 bits, but with prefix 16 it takes 32.
        if (m_ID < kSmallSceneID && m_LevelPrefix < kSmallScenePrefix)
            return 16;
        if (m_ID <= kLargeSceneID && m_LevelPrefix <= kLargeScenePrefix)
            return 32;
        return 0;
    }
    // The prefix is neither checked nor written for an allocated ID, so it reads back as 0.
    if (m_ID <= kSmallAllocatedID)
        return 16;
    if (m_ID <= kLargeAllocatedID)
        return 32;
    return 0;
}

bool NetworkViewID::IsEncodable() const
{
    return GetEncodedBitCount() != 0;
}

bool NetworkViewID::Write(RakNet::BitStream& stream) const
{
    const int bits = GetEncodedBitCount();
    if (bits == 0)
        return false;
    if (m_Type != kAllocatedID)
    {
        if (bits == 16)
        {
            // Flags are long form, then allocated: 2 + 4 + 10 = 16 bits.
            stream.Write0();
            stream.Write0();
            WriteViewIDBits(stream, m_LevelPrefix, 4);
            WriteViewIDBits(stream, m_ID, 10);
        }
        else
        {
            // The long form has an extra flag between the two: 3 + 15 + 14 = 32 bits.
            stream.Write1();
            stream.Write0();
            stream.Write0();
            WriteViewIDBits(stream, m_LevelPrefix, 15);
            WriteViewIDBits(stream, m_ID, 14);
        }
        return true;
    }
    if (bits == 16)
    {
        stream.Write0();
        stream.Write1();
        WriteViewIDBits(stream, m_ID, 14);
    }
    else
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        WriteViewIDBits(stream, m_ID, 29);
    }
    return true;
}

bool NetworkViewID::Read(RakNet::BitStream& stream)
{
    *this = NetworkViewID();
    // No form is shorter than 16 bits, so the flag reads below need no checks of their own.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false;
    stream.ReadBit(longForm);
    int form = 16;
    if (longForm)
    {
        bool widest = false;
        stream.ReadBit(widest);
        form = widest ? 64 : 32;
        // Two flags are already consumed, so a 32-bit form has 30 bits left.
        if (stream.GetNumberOfUnreadBits() < (widest ? 62u : 30u))
            return false;
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    m_Type = allocated ? kAllocatedID : kSceneID;
    if (form == 16)
    {
        if (allocated)
            ReadViewIDBits(stream, m_ID, 14);
        else
        {
            ReadViewIDBits(stream, m_LevelPrefix, 4);
            ReadViewIDBits(stream, m_ID, 10);
        }
    }
    else if (form == 32)
    {
        if (allocated)
            ReadViewIDBits(stream, m_ID, 29);
        else
        {
            ReadViewIDBits(stream, m_LevelPrefix, 15);
            ReadViewIDBits(stream, m_ID, 14);
        }
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[64];
    if (m_Type == kSceneID)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", m_ID);
    return text;
}
