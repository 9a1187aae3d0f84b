#pragma once
// A bit stream at bit granularity: fields follow each other without
// alignment, every byte fills from its most significant bit, integers travel
// big-endian. Reads are bounds-checked: a read past the end fails, leaves
// the read position and reports false.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace RakNet
{
class BitRunWriter;

class BitStream
{
public:
    BitStream();
    // Over given bytes: copied, or borrowed (the bytes must outlive the
    // stream, which then only reads).
    BitStream(const uint8_t* data, uint32_t lengthInBytes, bool copyData);
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // The written bytes go back to 0 and the room stays, so a stream reused
    // for every message grows once; every byte past them is 0 already.
    void Reset()
    {
        if (m_Borrowed == nullptr)
            std::fill_n(m_Bytes.begin(), std::min<size_t>(GetNumberOfBytesUsed(), m_Bytes.size()), uint8_t(0));
        else
            m_Bytes.clear();
        m_Borrowed = nullptr;
        m_BitsUsed = 0;
        m_ReadOffset = 0;
    }
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer()
    {
        std::fill(m_Bytes.begin(), m_Bytes.end(), uint8_t(0));
        m_BitsUsed = 0;
        m_ReadOffset = 0;
    }
    // Replaces the content with a copy of the bytes.
    void SetData(const uint8_t* data, uint32_t lengthInBytes);

    // n bits of the input. With rightAligned the last byte's bits sit at its
    // low end (the value's low n mod 8 bits), else at its high end.
    void WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned = true);
    bool ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned = true);
    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    // Inline: a change bit per value is the common write of state packing.
    void WriteBit(bool bit)
    {
        if (m_Borrowed != nullptr || (m_BitsUsed >> 3) >= m_Bytes.size())
            Grow(1);
        if (bit)
            m_Bytes[m_BitsUsed >> 3] = uint8_t(m_Bytes[m_BitsUsed >> 3] | (0x80u >> (m_BitsUsed & 7)));
        ++m_BitsUsed;
    }
    bool ReadBit(bool& bit);
    void WriteBytes(const void* input, uint32_t byteCount) { WriteBits(static_cast<const uint8_t*>(input), byteCount * 8, true); }
    bool ReadBytes(void* output, uint32_t byteCount) { return ReadBits(static_cast<uint8_t*>(output), byteCount * 8, true); }
    bool IgnoreBits(uint32_t bitCount);
    bool IgnoreBytes(uint32_t byteCount) { return IgnoreBits(byteCount * 8); }
    void AlignWriteToByteBoundary();
    void AlignReadToByteBoundary();

    // Integers and floats, most significant byte first; bool is one bit.
    template<class T>
    void Write(T value)
    {
        if constexpr (std::is_same_v<T, bool>)
            WriteBit(value);
        else
        {
            static_assert(std::is_arithmetic_v<T>, "plain values only");
            uint8_t bytes[sizeof(T)];
            ToBigEndian(value, bytes);
            const size_t at = m_BitsUsed >> 3;
            if ((m_BitsUsed & 7) == 0 && m_Borrowed == nullptr && at + sizeof(T) <= m_Bytes.size())
            {
                // On a byte boundary with room: a copy of a known size.
                std::memcpy(m_Bytes.data() + at, bytes, sizeof(T));
                m_BitsUsed += uint32_t(sizeof(T) * 8);
                return;
            }
            WriteBits(bytes, sizeof(T) * 8, true);
        }
    }
    template<class T>
    bool Read(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return ReadBit(value);
        else
        {
            static_assert(std::is_arithmetic_v<T>, "plain values only");
            uint8_t bytes[sizeof(T)];
            if (!ReadBits(bytes, sizeof(T) * 8, true))
                return false;
            value = FromBigEndian<T>(bytes);
            return true;
        }
    }
    // Appends the unread bits of another stream.
    void Write(BitStream& other);

    // Values of up to 4 bytes in a row, as one call of Write each writes them.
    template<class T, size_t N>
    void WriteRun(const T (&values)[N]);
    // A value's bits as an unsigned number, for BitRunWriter::Put.
    template<class T>
    static uint64_t ToBits(T value)
    {
        static_assert(sizeof(T) <= 4, "values of up to 4 bytes");
        using Bits = std::conditional_t<sizeof(T) == 1, uint8_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>>;
        Bits bits;
        std::memcpy(&bits, &value, sizeof(T));
        return bits;
    }

    uint32_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    uint32_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    uint32_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(uint32_t bitOffset) { m_ReadOffset = bitOffset < m_BitsUsed ? bitOffset : m_BitsUsed; }
    uint32_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    const uint8_t* GetData() const { return m_Borrowed != nullptr ? m_Borrowed : m_Bytes.data(); }

private:
    friend class BitRunWriter;
    // WriteRun anywhere else: the bits gathered in a register.
    template<class T>
    void WriteRunAtBits(const T* values, uint32_t count);
    // The value's bytes reversed in one register (the host is little-endian).
    template<class T>
    static void ToBigEndian(T value, uint8_t* bytes)
    {
        if constexpr (sizeof(T) == 1)
            std::memcpy(bytes, &value, 1);
        else
        {
            using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
            static_assert(sizeof(Bits) == sizeof(T), "values of 1, 2, 4 or 8 bytes");
            Bits bits;
            std::memcpy(&bits, &value, sizeof(T));
            if constexpr (sizeof(T) == 2)
                bits = __builtin_bswap16(bits);
            else if constexpr (sizeof(T) == 4)
                bits = __builtin_bswap32(bits);
            else
                bits = __builtin_bswap64(bits);
            std::memcpy(bytes, &bits, sizeof(T));
        }
    }
    template<class T>
    static T FromBigEndian(const uint8_t* bytes)
    {
        uint8_t raw[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            raw[i] = bytes[sizeof(T) - 1 - i];
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }
    uint8_t* WritableData();
    void Grow(uint32_t extraBits);

    std::vector<uint8_t> m_Bytes;
    const uint8_t* m_Borrowed = nullptr;
    uint32_t m_BitsUsed = 0;
    uint32_t m_ReadOffset = 0;
};
// A run of writes whose length the caller knows, at the stream's write
// position: the room is made once, the bits gather in a register and go out a
// word at a time as it fills (stores only: the bytes past the write position
// hold 0), and End moves the stream's write position past them. Nothing else
// may write to the stream until End.
class BitRunWriter
{
public:
    BitRunWriter(BitStream& stream, uint32_t bitCount) : m_Stream(stream), m_Position(stream.m_BitsUsed)
    {
        // 8 bytes to spare for the last word.
        if (stream.m_Borrowed != nullptr || ((size_t(m_Position) + bitCount + 64 + 7) >> 3) > stream.m_Bytes.size())
            stream.Grow(bitCount + 64);
        m_Out = stream.m_Bytes.data() + (m_Position >> 3);
        m_Count = m_Position & 7;
        // The used bits of a part-filled byte come first.
        m_Bits = uint64_t(*m_Out) << 56;
    }
    BitRunWriter(const BitRunWriter&) = delete;
    BitRunWriter& operator=(const BitRunWriter&) = delete;

    // The low bitCount bits of value (1 to 33 of them), most significant first.
    void Put(uint64_t value, unsigned bitCount)
    {
        m_Bits |= value << (64 - m_Count - bitCount);
        m_Count += bitCount;
        m_Position += bitCount;
        if (m_Count >= 32)
        {
            const uint32_t word = __builtin_bswap32(uint32_t(m_Bits >> 32));
            std::memcpy(m_Out, &word, 4);
            m_Out += 4;
            m_Bits <<= 32;
            m_Count -= 32;
        }
    }
    void End()
    {
        const uint64_t word = __builtin_bswap64(m_Bits);
        std::memcpy(m_Out, &word, 8);
        m_Stream.m_BitsUsed = m_Position;
    }

private:
    BitStream& m_Stream;
    uint8_t* m_Out;
    uint64_t m_Bits;
    unsigned m_Count;
    uint32_t m_Position;
};

template<class T, size_t N>
inline void BitStream::WriteRun(const T (&values)[N])
{
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4, "plain values of up to 4 bytes");
    constexpr unsigned kBits = unsigned(sizeof(T) * 8);
    const size_t at = m_BitsUsed >> 3;
    if ((m_BitsUsed & 7) == 0 && m_Borrowed == nullptr && at + sizeof(values) <= m_Bytes.size())
    {
        // On a byte boundary with room, as Write does: each value one store,
        // none waiting for another.
        uint8_t* out = m_Bytes.data() + at;
        for (size_t i = 0; i < N; ++i, out += sizeof(T))
            ToBigEndian(values[i], out);
        m_BitsUsed += uint32_t(kBits * N);
        return;
    }
    WriteRunAtBits(values, uint32_t(N));
}

template<class T>
inline void BitStream::WriteRunAtBits(const T* values, uint32_t count)
{
    constexpr unsigned kBits = unsigned(sizeof(T) * 8);
    BitRunWriter run(*this, kBits * count);
    for (uint32_t i = 0; i < count; ++i)
        run.Put(ToBits(values[i]), kBits);
    run.End();
}
} // namespace RakNet
