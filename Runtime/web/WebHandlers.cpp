/*
 * Holds the bodies of web requests in memory: a download buffer that chunks are appended to, and
 * an upload handler that hands out its own copy of the caller's bytes. Both handler kinds are
 * reference-counted and delete themselves on the last release. The download's size, capacity and
 * data change under a recursive lock, so a thread already holding it can call the getters.
 */
#include "Runtime/web/WebHandlers.h"

#include <sys/mman.h>

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

DownloadHandlerBuffer::~DownloadHandlerBuffer()
{
    if (m_Data != nullptr)
        munmap(m_Data, size_t(kMaxBodySize));
}

uint32_t DownloadHandlerBuffer::ReceiveData(const void* data, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // A chunk that would pass the limit is refused whole, and the bytes received before it stay.
    // The 0 returned differs from the chunk's length, which WWWConnection::OnData reports as
    // false; an empty chunk also gives 0 but matches its length.
    if (m_Size + length > kMaxBodySize)
    {
        ErrorString("Web response body is larger than the download limit; the download stops");
        return 0;
    }
    if (length == 0)
        return 0;
    if (m_Data == nullptr)
    {
        // Address space for the largest body is mapped once, and pages take memory as they are
        // written. Growth therefore never copies or moves the data, and m_Reserved is just a
        // reported figure.
        void* stretch = mmap(nullptr, size_t(kMaxBodySize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (stretch == MAP_FAILED)
        {
            ErrorString("Web response body: no address space for the download; the download stops");
            return 0;
        }
        m_Data = static_cast<uint8_t*>(stretch);
    }
    if (m_Size + length > m_Reserved)
    {
        // Reported as a doubling array would be, never past the limit.
        uint64_t grown = m_Reserved * 2;
        if (grown < m_Size + length)
            grown = m_Size + length;
        m_Reserved = grown < kMaxBodySize ? grown : kMaxBodySize;
    }
    std::memcpy(m_Data + m_Size, data, length);
    m_Size += length;
    m_TotalReceived += length;
    // An announced length stands until the body outgrows it; from then on progress is measured
    // against the reserved figure.
    if (m_Size > m_Capacity)
        m_Capacity = m_Reserved;
    return length;
}

void DownloadHandlerBuffer::OnContentLength(uint64_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The length can only rise, so repeating it with each chunk, or passing 0, changes nothing.
    if (length > m_Capacity)
        m_Capacity = length;
}

void DownloadHandlerBuffer::CompleteContent()
{
    m_Done.store(true, std::memory_order_release);
}

uint64_t DownloadHandlerBuffer::GetCapacity()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Capacity;
}

uint64_t DownloadHandlerBuffer::GetSize()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Size;
}

float DownloadHandlerBuffer::GetProgress()
{
    // Checked first, so a finished empty body reports 1 although its capacity is 0.
    if (IsDone())
        return 1.0f;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Capacity == 0)
        return 0.0f;
    const float progress = static_cast<float>(m_Size) / static_cast<float>(m_Capacity);
    return progress < 1.0f ? progress : 1.0f;
}

void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

UploadHandlerRaw::UploadHandlerRaw(const void* data, uint64_t length)
{
    if (data == nullptr || length == 0)
        return;
    m_Data = static_cast<uint8_t*>(NORVA_MALLOC_ALIGNED(kMemWebRequest, length, 16));
    std::memcpy(m_Data, data, length);
    m_Length = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        NORVA_FREE(kMemWebRequest, m_Data);
}

uint64_t UploadHandlerRaw::Read(void* buffer, uint64_t elementSize, uint64_t elementCount)
{
    // A handler built without data fails here instead of reporting an end, which makes
    // WWWConnection::Start refuse the request. A request without a body passes no handler at all.
    if (m_Data == nullptr || m_Length == 0)
        return kReadFailed;
    if (m_Position >= m_Length)
        return 0;
    // The result counts bytes, not elements. With 10 bytes held and 8 read, asking for 4 gives 2,
    // and the next call gives 0.
    uint64_t count = elementSize * elementCount;
    if (count > m_Length - m_Position)
        count = m_Length - m_Position;
    std::memcpy(buffer, m_Data + m_Position, count);
    m_Position += count;
    return count;
}

float UploadHandlerRaw::GetProgress() const
{
    if (m_Length == 0)
        return 1.0f;
    // This measures bytes read out of the handler, not bytes sent: Start reads the body completely
    // before the transfer begins.
    return static_cast<float>(m_Position) / static_cast<float>(m_Length);
}
