#include "Platform/NetworkKit/BitStream.h"

namespace RakNet
{
BitStream::BitStream() = default;

BitStream::BitStream(const uint8_t* data, uint32_t lengthInBytes, bool copyData)
{
    if (copyData || data == nullptr)
        SetData(data, lengthInBytes);
    else
    {
        m_Borrowed = data;
        m_BitsUsed = lengthInBytes * 8;
    }
}

void BitStream::Reset()
{
    m_Bytes.clear();
    m_Borrowed = nullptr;
    m_BitsUsed = 0;
    m_ReadOffset = 0;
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
    const size_t needed = (size_t(m_BitsUsed) + extraBits + 7) / 8;
    if (m_Bytes.size() < needed)
        m_Bytes.resize(needed < m_Bytes.size() * 2 ? m_Bytes.size() * 2 : needed, 0);
}

void BitStream::WriteBit(bool bit)
{
    Grow(1);
    uint8_t& byte = m_Bytes[m_BitsUsed >> 3];
    const uint8_t mask = uint8_t(0x80u >> (m_BitsUsed & 7));
    byte = bit ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
    ++m_BitsUsed;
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
    if ((m_BitsUsed & 7) == 0 && (bitCount & 7) == 0)
    {
        std::memcpy(m_Bytes.data() + (m_BitsUsed >> 3), input, bitCount >> 3);
        m_BitsUsed += bitCount;
        return;
    }
    const uint32_t fullBytes = bitCount >> 3;
    for (uint32_t i = 0; i < fullBytes; ++i)
        for (int b = 7; b >= 0; --b)
            WriteBit(((input[i] >> b) & 1) != 0);
    const uint32_t rest = bitCount & 7;
    if (rest != 0)
    {
        const uint8_t last = input[fullBytes];
        for (int b = int(rest) - 1; b >= 0; --b)
        {
            const int bitIndex = rightAligned ? b : b + int(8 - rest);
            WriteBit(((last >> bitIndex) & 1) != 0);
        }
    }
}

bool BitStream::ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    if (bitCount == 0)
        return true;
    const uint8_t* data = GetData();
    if ((m_ReadOffset & 7) == 0 && (bitCount & 7) == 0)
    {
        std::memcpy(output, data + (m_ReadOffset >> 3), bitCount >> 3);
        m_ReadOffset += bitCount;
        return true;
    }
    const uint32_t fullBytes = bitCount >> 3;
    bool bit = false;
    for (uint32_t i = 0; i < fullBytes; ++i)
    {
        uint8_t value = 0;
        for (int b = 7; b >= 0; --b)
        {
            ReadBit(bit);
            value = uint8_t(value | (bit ? 1u << b : 0u));
        }
        output[i] = value;
    }
    const uint32_t rest = bitCount & 7;
    if (rest != 0)
    {
        uint8_t value = 0;
        for (int b = int(rest) - 1; b >= 0; --b)
        {
            ReadBit(bit);
            const int bitIndex = rightAligned ? b : b + int(8 - rest);
            value = uint8_t(value | (bit ? 1u << bitIndex : 0u));
        }
        output[fullBytes] = value;
    }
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
    const uint32_t pad = (8 - (m_BitsUsed & 7)) & 7;
    for (uint32_t i = 0; i < pad; ++i)
        WriteBit(false);
}

void BitStream::AlignReadToByteBoundary()
{
    const uint32_t aligned = (m_ReadOffset + 7) & ~7u;
    m_ReadOffset = aligned < m_BitsUsed ? aligned : m_BitsUsed;
}

void BitStream::Write(BitStream& other)
{
    bool bit = false;
    while (other.ReadBit(bit))
        WriteBit(bit);
}
} // namespace RakNet
