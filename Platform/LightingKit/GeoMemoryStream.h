/*
 * Keeps one position for both reading and writing over a single byte vector, so data written must
 * be followed by a Seek back before it can be read. Failures set a flag that no method clears,
 * which IsOk reports.
 */
#pragma once
// A stream over bytes in memory: reads from given bytes, writes into a
// growing buffer. For tools and tests that make or check kit data without
// files.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/LightingKit/GeoStream.h"

namespace Geo
{
class GeoMemoryStream : public IGeoStream
{
public:
    GeoMemoryStream() = default;
    explicit GeoMemoryStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}

    size_t Write(const void* data, size_t size, size_t count) override
    {
        if (size != 0 && count > SIZE_MAX / size)
            return Fail();
        const size_t n = size * count;
        // Writing inside the buffer overwrites; only the part past the end makes it grow. After a
        // Seek beyond the end, resize fills the gap with zeros.
        if (m_Position + n > m_Bytes.size())
            m_Bytes.resize(size_t(m_Position + n));
        if (n > 0)
            std::memcpy(m_Bytes.data() + m_Position, data, n);
        m_Position += n;
        return count;
    }
    size_t Read(void* data, size_t size, size_t count) override
    {
        if (size == 0 || count == 0)
            return 0;
        const uint64_t left = BytesLeft();
        // Only whole items are copied. With 10 bytes left, 3 items of 4 bytes copy 2, return 2,
        // mark the stream failed and leave the position where it was.
        const size_t whole = size_t(std::min<uint64_t>(count, left / size));
        if (whole > 0)
            std::memcpy(data, m_Bytes.data() + m_Position, whole * size);
        if (whole < count)
        {
            m_Ok = false;
            return whole;
        }
        m_Position += whole * size;
        return count;
    }
    uint64_t BytesLeft() const override { return m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0; }
    uint64_t Tell() const override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        // Any position is accepted, even past the end, where BytesLeft gives 0.
        m_Position = position;
        return true;
    }
    bool GetFlag() const override { return false; }
    bool IsOk() const override { return m_Ok; }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    size_t Fail()
    {
        m_Ok = false;
        return 0;
    }

    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};
} // namespace Geo
