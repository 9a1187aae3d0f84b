/*
 * Moves bytes between the caller and the accessor at m_Position, which Seek sets without checking
 * it against the file. Read fills the window from page boundaries, while Write starts it at the
 * current position and lets it grow. The first write turns the window from a read cache into
 * pending output, which Flush hands to the file before Write moves the window elsewhere.
 */
#include "Runtime/GI/NorvaGeoStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/files/FileAccessor.h"
#include "Runtime/core/utility/CheckedProduct.h"

NorvaGeoStream::NorvaGeoStream(FileAccessor& accessor) : m_Accessor(accessor), m_FileSize(accessor.isOpen ? accessor.Size() : 0) {}

NorvaGeoStream::~NorvaGeoStream()
{
    if (m_Writing)
        Flush();
}

uint64_t NorvaGeoStream::BytesLeft() const
{
    return m_Position < m_FileSize ? m_FileSize - m_Position : 0;
}

bool NorvaGeoStream::Seek(uint64_t position)
{
    m_Position = position;
    return true;
}

size_t NorvaGeoStream::Read(void* data, size_t size, size_t count)
{
    size_t bytes = 0;
    if (!CheckedProduct(count, size, &bytes))
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t n = bytes;
    if (n == 0)
        return 0;
    const auto inWindow = [&] { return m_Position >= m_WindowStart && m_Position + n <= m_WindowStart + m_WindowLength; };
    if (!inWindow())
    {
        const uint64_t page = m_Position / kWindowSize * kWindowSize;
        // A page is loaded only when it covers the whole request: 100 bytes at 5000 load the page
        // at 4096, while 10 bytes at 4090 cross into the next page and are read directly.
        if (page + kWindowSize >= m_Position + n)
        {
            // A window past the file's end holds nothing: asking only for
            // the bytes the file has spares the read that finds its end.
            const uint64_t wanted = page < m_FileSize ? std::min<uint64_t>(kWindowSize, m_FileSize - page) : kWindowSize;
            uint64_t read = 0;
            if (!m_Accessor.ReadAt(page, wanted, m_Window, &read))
            {
                m_WindowLength = 0;
                m_Ok = false;
                return 0;
            }
            m_WindowStart = page;
            m_WindowLength = read;
        }
    }
    // Tested again because the loaded page may be short at the file's end; the direct read then
    // tells how many whole elements were there.
    if (inWindow())
        std::memcpy(data, m_Window + (m_Position - m_WindowStart), size_t(n));
    else
    {
        uint64_t read = 0;
        if (!m_Accessor.ReadAt(m_Position, n, data, &read) || read < n)
        {
            m_Ok = false;
            return size_t(read / size);
        }
    }
    m_Position += n;
    return count;
}

bool NorvaGeoStream::Flush()
{
    if (m_WindowLength == 0)
        return true;
    uint64_t written = 0;
    const bool ok = m_Accessor.WriteAt(m_WindowStart, m_WindowLength, m_Window, &written) && written == m_WindowLength;
    m_WindowLength = 0;
    if (!ok)
        m_Ok = false;
    return ok;
}

size_t NorvaGeoStream::Write(const void* data, size_t size, size_t count)
{
    size_t bytes = 0;
    if (!CheckedProduct(count, size, &bytes))
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t n = bytes;
    if (!m_Writing)
    {
        // The window held read bytes, which are not to be written back.
        m_Writing = true;
        m_WindowStart = m_Position;
        m_WindowLength = 0;
    }
    // The window takes only bytes that overlap or directly follow what it holds; a gap would send
    // bytes to the file that no caller wrote.
    if (m_Position < m_WindowStart || m_Position + n > m_WindowStart + kWindowSize || m_Position > m_WindowStart + m_WindowLength)
    {
        if (!Flush())
            return 0;
        m_WindowStart = m_Position;
    }
    if (m_Position + n <= m_WindowStart + kWindowSize && m_Position <= m_WindowStart + m_WindowLength)
    {
        std::memcpy(m_Window + (m_Position - m_WindowStart), data, size_t(n));
        // Rewriting bytes inside the window must not shorten it: with 100 bytes held, 10 written
        // at offset 20 leave the length at 100.
        m_WindowLength = std::max(m_WindowLength, m_Position + n - m_WindowStart);
        m_Position += n;
        m_FileSize = std::max(m_FileSize, m_Position);
        return count;
    }
    uint64_t written = 0;
    if (!m_Accessor.WriteAt(m_Position, n, data, &written) || written != n)
    {
        m_Ok = false;
        return 0;
    }
    m_Position += n;
    m_FileSize = std::max(m_FileSize, m_Position);
    return count;
}
