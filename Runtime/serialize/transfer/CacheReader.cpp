#include "Runtime/serialize/transfer/CacheReader.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

CacheReaderBase::~CacheReaderBase() = default;

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void CacheReaderBase::ReadThroughBlocks(void* buffer, size_t position, size_t size)
{
    if (size == 0)
        return;
    const size_t blockSize = GetBlockSize();
    const size_t first = position / blockSize;
    const size_t last = (position + size - 1) / blockSize;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (size_t block = first; block <= last; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        AcquireBlock(static_cast<int>(block), begin, end);
        const size_t blockStart = block * blockSize;
        const size_t from = position > blockStart ? position : blockStart;
        const size_t rangeEnd = position + size;
        const size_t blockLimit = blockStart + size_t(end - begin);
        const size_t to = rangeEnd < blockLimit ? rangeEnd : blockLimit;
        if (begin != nullptr && to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), to - from);
        ReleaseBlock(static_cast<int>(block));
    }
}

// --- MemoryCacherReadBlocks ---

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize)
    : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
{
}

void MemoryCacherReadBlocks::AcquireBlock(int block, uint8_t*& begin, uint8_t*& end)
{
    const size_t start = size_t(block) * m_BlockSize;
    if (block < 0 || m_Blocks == nullptr || start >= m_Length)
    {
        begin = end = nullptr;
        return;
    }
    const size_t left = m_Length - start;
    begin = m_Blocks[block];
    end = begin + (left < m_BlockSize ? left : m_BlockSize);
}

// --- FileCacherRead ---

FileCacherRead::FileCacherRead(const char* path, size_t blockSize)
    : m_BlockSize(blockSize), m_FileLength(0), m_Path(path != nullptr ? path : ""), m_File(nullptr)
{
    m_File = std::fopen(m_Path.c_str(), "rb");
    if (m_File != nullptr && std::fseek(m_File, 0, SEEK_END) == 0)
    {
        const long length = std::ftell(m_File);
        m_FileLength = length > 0 ? size_t(length) : 0;
    }
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(AllocateMemory(m_BlockSize, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
        FreeMemory(slot.buffer, kMemFile);
    if (m_File != nullptr)
        std::fclose(m_File);
}

void FileCacherRead::Fill(Slot& slot, int block)
{
    slot.block = block;
    slot.size = 0;
    const size_t offset = size_t(block) * m_BlockSize;
    if (m_File == nullptr || slot.buffer == nullptr || offset >= m_FileLength)
        return;
    const size_t left = m_FileLength - offset;
    const size_t wanted = left < m_BlockSize ? left : m_BlockSize;
    if (std::fseek(m_File, long(offset), SEEK_SET) != 0)
        return;
    const size_t got = std::fread(slot.buffer, 1, wanted, m_File);
    // A short read (the file shrank) must not expose stale bytes.
    if (got < wanted)
        std::memset(slot.buffer + got, 0, wanted - got);
    slot.size = wanted;
}

void FileCacherRead::AcquireBlock(int block, uint8_t*& begin, uint8_t*& end)
{
    Slot* slot = nullptr;
    for (Slot& candidate : m_Slots)
        if (candidate.block == block)
            slot = &candidate;
    if (slot == nullptr)
    {
        // Prefer the slot that is not locked; the second one when both are free.
        slot = m_Slots[1].locked == 0 ? &m_Slots[1] : &m_Slots[0];
        Fill(*slot, block);
    }
    slot->locked = 1;
    begin = slot->buffer;
    end = slot->buffer + slot->size;
}

void FileCacherRead::ReleaseBlock(int block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block)
            slot.locked = 0;
}

void FileCacherRead::ReadRange(void* buffer, size_t position, size_t size)
{
    size_t got = 0;
    if (position > m_FileLength || m_FileLength - position < size)
        LogString("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeOutOfMemory, 0, 0);
    if (m_File != nullptr && std::fseek(m_File, long(position), SEEK_SET) == 0)
        got = std::fread(buffer, 1, size, m_File);
    // Bytes the file does not have read as zeros.
    if (got < size)
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, size - got);
}

// --- CachedBlockReader ---

CachedBlockReader::CachedBlockReader()
    : m_Current(nullptr), m_BlockBegin(nullptr), m_BlockEnd(nullptr), m_Source(nullptr), m_Block(-1), m_BlockSize(0),
      m_RangeBegin(0), m_RangeEnd(0), m_OutOfRange(false)
{
}

CachedBlockReader::~CachedBlockReader()
{
    if (m_Block != -1 && m_Source != nullptr)
        m_Source->ReleaseBlock(m_Block);
}

void CachedBlockReader::AcquireAndSet(int block)
{
    m_Block = block;
    m_Source->AcquireBlock(block, m_BlockBegin, m_BlockEnd);
    if (m_BlockBegin == nullptr)
        m_BlockEnd = nullptr;
}

void CachedBlockReader::InitRead(CacheReaderBase& source, size_t position, size_t size)
{
    m_Source = &source;
    m_BlockSize = source.GetBlockSize();
    m_OutOfRange = false;
    m_RangeBegin = position;
    m_RangeEnd = position + size;
    AcquireAndSet(static_cast<int>(position / m_BlockSize));
    const size_t blockStart = size_t(m_Block) * m_BlockSize;
    if (m_BlockBegin != nullptr && m_RangeEnd >= blockStart && m_RangeEnd - blockStart < size_t(m_BlockEnd - m_BlockBegin))
        m_BlockEnd = m_BlockBegin + (m_RangeEnd - blockStart);
    m_Current = m_BlockBegin;
    SetPosition(position);
}

size_t CachedBlockReader::GetPosition() const
{
    const size_t offset = m_Current != nullptr ? size_t(m_Current - m_BlockBegin) : 0;
    return (m_Block >= 0 ? size_t(m_Block) * m_BlockSize : 0) + offset;
}

size_t CachedBlockReader::GetBytesLeft() const
{
    if (m_OutOfRange)
        return 0;
    const size_t position = GetPosition();
    return position < m_RangeEnd ? m_RangeEnd - position : 0;
}

void CachedBlockReader::SetPosition(size_t position)
{
    CheckOutOfRange(position, 0);
    if (m_OutOfRange)
        return;
    const int block = static_cast<int>(position / m_BlockSize);
    if (block != m_Block)
    {
        if (m_Block != -1)
            m_Source->ReleaseBlock(m_Block);
        AcquireAndSet(block);
    }
    m_Current = m_BlockBegin != nullptr ? m_BlockBegin + (position - size_t(block) * m_BlockSize) : nullptr;
}

void CachedBlockReader::Read(void* dst, size_t n)
{
    const size_t a = GetPosition();
    CheckOutOfRange(a, n);
    if (m_OutOfRange)
    {
        std::memset(dst, 0, n);
        return;
    }
    SetPosition(a);
    uint8_t* out = static_cast<uint8_t*>(dst);
    const size_t available = m_Current != nullptr ? size_t(m_BlockEnd - m_Current) : 0;
    if (n <= available)
    {
        std::memcpy(out, m_Current, n);
        m_Current += n;
        return;
    }
    if (available > 0)
        std::memcpy(out, m_Current, available);
    SetPosition(a + n);
    const size_t rest = n - available;
    if (m_OutOfRange || m_BlockBegin == nullptr || m_Current == nullptr || size_t(m_Current - m_BlockBegin) < rest)
    {
        // The source has fewer bytes than its length promised.
        std::memset(out + available, 0, rest);
        return;
    }
    std::memcpy(out + available, m_Current - rest, rest);
}

void CachedBlockReader::ReadAt(void* dst, size_t position, size_t n)
{
    if (!m_OutOfRange && m_Block >= 0 && m_BlockBegin != nullptr && position >= m_RangeBegin && position + n <= m_RangeEnd)
    {
        const size_t blockStart = size_t(m_Block) * m_BlockSize;
        if (position >= blockStart && position - blockStart + n <= size_t(m_BlockEnd - m_BlockBegin))
        {
            std::memcpy(dst, m_BlockBegin + (position - blockStart), n);
            m_Current = m_BlockBegin + (position - blockStart) + n;
            return;
        }
    }
    CheckOutOfRange(position, n);
    if (m_OutOfRange)
    {
        std::memset(dst, 0, n);
        return;
    }
    SetPosition(position);
    Read(dst, n);
}

void CachedBlockReader::ReadLarge(void* dst, size_t n)
{
    if (n == 0)
        return;
    if (!m_OutOfRange && m_Current != nullptr && size_t(m_BlockEnd - m_Current) >= n)
    {
        std::memcpy(dst, m_Current, n);
        m_Current += n;
        return;
    }
    const size_t a = GetPosition();
    CheckOutOfRange(a, n);
    if (m_OutOfRange)
    {
        std::memset(dst, 0, n);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(dst);
    size_t done = 0;
    // Up to the next block boundary.
    const size_t head = m_BlockSize - a % m_BlockSize;
    const size_t first = head < n ? head : n;
    Read(out, first);
    done += first;
    // Whole blocks straight from the source.
    const size_t length = m_Source->GetLength();
    const size_t limit = a + n < length ? a + n : length;
    const size_t position = a + done;
    if (limit > position)
    {
        const size_t whole = (limit - position) / m_BlockSize * m_BlockSize;
        if (whole > 0)
        {
            m_Source->ReadRange(out + done, position, whole);
            done += whole;
            SetPosition(a + done);
        }
    }
    while (done < n && !m_OutOfRange)
    {
        const size_t piece = n - done < m_BlockSize ? n - done : m_BlockSize;
        Read(out + done, piece);
        done += piece;
    }
    if (done < n)
        std::memset(out + done, 0, n - done);
}

void CachedBlockReader::Skip(size_t n)
{
    if (m_Current != nullptr && size_t(m_BlockEnd - m_Current) > n)
    {
        m_Current += n;
        return;
    }
    const size_t position = GetPosition();
    if (n > SIZE_MAX - position)
    {
        CheckOutOfRange(position, n);
        return;
    }
    SetPosition(position + n);
}

void CachedBlockReader::Align4()
{
    if (m_Current == nullptr)
        return;
    const uint32_t offset = static_cast<uint32_t>(m_Current - m_BlockBegin);
    m_Current = m_BlockBegin + ((offset + 3u) & ~3u);
}

size_t CachedBlockReader::End()
{
    const size_t position = GetPosition();
    CheckOutOfRange(position, 0);
    if (m_Block != -1 && m_Source != nullptr)
        m_Source->ReleaseBlock(m_Block);
    m_Block = -1;
    m_Current = m_BlockBegin = m_BlockEnd = nullptr;
    return position;
}

void CachedBlockReader::CheckOutOfRange(size_t position, size_t n)
{
    if (m_OutOfRange)
        return;
    const bool overflow = n > SIZE_MAX - position;
    const size_t end = overflow ? SIZE_MAX : position + n;
    if (overflow || m_Source == nullptr || m_Source->GetLength() < end || m_RangeEnd < end || position < m_RangeBegin)
    {
        const std::string path = m_Source != nullptr ? m_Source->GetSourcePath() : std::string();
        const std::string message = "The file '" + path + "' is corrupted! Remove it and launch norva again!\n[Position out of bounds!]";
        LogString(message.c_str(), 0, __FILE__, __LINE__, kLogModeOutOfMemory, 0, 0);
        m_OutOfRange = true;
    }
}
