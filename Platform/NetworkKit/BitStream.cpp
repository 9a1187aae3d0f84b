/*
 * Packs and unpacks fields bit by bit over a byte vector, or over borrowed bytes until the first
 * write. One write position and one read position, both counted in bits, drive everything. Writers
 * go through Grow, which makes the bytes owned and roomy before a bit is stored; readers check the
 * unread count first and move only on success.
 */
#include "Platform/NetworkKit/BitStream.h"

#include <algorithm>

namespace RakNet
{
BitStream::BitStream() = default;

BitStream::BitStream(const uint8_t* data, uint32_t lengthInBytes, bool copyData)
{
    // Null data goes through SetData too, which makes an empty stream whatever length was passed.
    if (copyData || data == nullptr)
        SetData(data, lengthInBytes);
    else
    {
        m_Borrowed = data;
        m_BitsUsed = lengthInBytes * 8;
    }
}

void BitStream::SetData(const uint8_t* data, uint32_t lengthInBytes)
{
    m_Borrowed = nullptr;
    if (data == nullptr)
        lengthInBytes = 0;
    m_Bytes.assign(data, data + lengthInBytes);
    m_BitsUsed = lengthInBytes * 8;
    m_ReadOffset = 0;
}

uint8_t* BitStream::WritableData()
{
    // The copy must come before the pointer is cleared, since it is the source.
    if (m_Borrowed != nullptr)
    {
        // Writing to a borrowed stream takes a copy first.
        m_Bytes.assign(m_Borrowed, m_Borrowed + GetNumberOfBytesUsed());
        m_Borrowed = nullptr;
    }
    return m_Bytes.data();
}

void BitStream::Grow(uint32_t extraBits)
{
    WritableData();
    // Every bit at or after the write position stays 0, so writes only set
    // bits; the bytes grow at least to a typical message's size at once.
    const size_t needed = (size_t(m_BitsUsed) + extraBits + 7) / 8;
    if (m_Bytes.size() < needed)
        m_Bytes.resize(std::max<size_t>({needed, m_Bytes.size() * 2, 64}), 0);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= m_BitsUsed)
        return false;
    bit = (GetData()[m_ReadOffset >> 3] & (0x80u >> (m_ReadOffset & 7))) != 0;
    ++m_ReadOffset;
    return true;
}

void BitStream::WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned)
{
    if (bitCount == 0)
        return;
    Grow(bitCount);
    uint8_t* out = m_Bytes.data() + (m_BitsUsed >> 3);
    const unsigned offset = m_BitsUsed & 7;
    const uint32_t fullBytes = bitCount >> 3;
    if (offset == 0)
        std::memcpy(out, input, fullBytes);
    else
        for (uint32_t i = 0; i < fullBytes; ++i)
        {
            // This byte already holds earlier bits, so it is ORed; the next lies wholly past the
            // write position and can be stored outright.
            out[i] = uint8_t(out[i] | (input[i] >> offset));
            out[i + 1] = uint8_t(input[i] << (8 - offset));
        }
    const unsigned rest = bitCount & 7;
    if (rest != 0)
    {
        const uint8_t last = input[fullBytes];
        // The rest's bits at the top of a byte.
        const uint8_t top = rightAligned ? uint8_t(last << (8 - rest)) : uint8_t(last & (0xFF00u >> rest));
        // With 5 bits used, writing the 6-bit value 101101 gives top 0xB4: 101 fills this byte and
        // 0xA0 starts the next.
        out[fullBytes] = uint8_t(out[fullBytes] | (top >> offset));
        if (offset + rest > 8)
            out[fullBytes + 1] = uint8_t(top << (8 - offset));
    }
    m_BitsUsed += bitCount;
}

bool BitStream::ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    if (bitCount == 0)
        return true;
    const uint8_t* in = GetData() + (m_ReadOffset >> 3);
    const unsigned offset = m_ReadOffset & 7;
    const uint32_t fullBytes = bitCount >> 3;
    if (offset == 0)
        std::memcpy(output, in, fullBytes);
    else
        for (uint32_t i = 0; i < fullBytes; ++i)
            output[i] = uint8_t((in[i] << offset) | (in[i + 1] >> (8 - offset)));
    const unsigned rest = bitCount & 7;
    if (rest != 0)
    {
        unsigned top = unsigned(in[fullBytes] << offset) & 0xFFu;
        // The next byte is touched only when the bits reach into it, so a read ending at the last
        // byte stays in bounds.
        if (offset + rest > 8)
            top |= in[fullBytes + 1] >> (8 - offset);
        top &= 0xFF00u >> rest;
        output[fullBytes] = rightAligned ? uint8_t(top >> (8 - rest)) : uint8_t(top);
    }
    m_ReadOffset += bitCount;
    return true;
}

bool BitStream::IgnoreBits(uint32_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    m_ReadOffset += bitCount;
    return true;
}

void BitStream::AlignWriteToByteBoundary()
{
    // The outer mask turns 8 into 0 on a boundary; 13 used bits give a pad of 3.
    const uint32_t pad = (8 - (m_BitsUsed & 7)) & 7;
    if (pad != 0)
    {
        Grow(pad);
        m_BitsUsed += pad;
    }
}

void BitStream::AlignReadToByteBoundary()
{
    const uint32_t aligned = (m_ReadOffset + 7) & ~7u;
    // Capped at the end, so the unread count cannot wrap below zero.
    m_ReadOffset = aligned < m_BitsUsed ? aligned : m_BitsUsed;
}

void BitStream::Write(BitStream& other)
{
    uint8_t chunk[256];
    while (other.GetNumberOfUnreadBits() > 0)
    {
        const uint32_t bits = std::min<uint32_t>(other.GetNumberOfUnreadBits(), sizeof(chunk) * 8);
        // Left-aligned on both sides, so a partial last byte passes through unshifted; only the
        // final chunk can have one.
        other.ReadBits(chunk, bits, false);
        WriteBits(chunk, bits, false);
    }
}
} // namespace RakNet
