/*
 * Serves byte ranges out of block sources and moves a cursor over them. CachedBlockReader holds
 * one block at a time: InitRead acquires the first, SetPosition swaps it when the cursor enters
 * another block, and End lets go. Small reads copy from the held block, while ReadLarge sends
 * whole blocks to the source's ReadRange. FileCacherRead has two slots, so the block after the one
 * in use can load ahead. Once a range check fails, m_OutOfRange stays set until the next InitRead,
 * and Read, ReadAt and ReadLarge fill their target with zeros.
 */
#include "Runtime/serialize/transfer/CacheReader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/AsyncReadManager.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileSystem.h"

CacheReaderBase::~CacheReaderBase() = default;

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void CacheReaderBase::ReadThroughBlocks(void* buffer, size_t position, size_t size)
{
    // For an empty range at position 0, position + size - 1 below would wrap around.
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
        // With 256-byte blocks, position 250 and size 10 touch blocks 0 and 1 and copy 6 bytes,
        // then 4.
        const size_t from = position > blockStart ? position : blockStart;
        const size_t rangeEnd = position + size;
        const size_t blockLimit = blockStart + size_t(end - begin);
        const size_t to = rangeEnd < blockLimit ? rangeEnd : blockLimit;
        // A missing or short block copies less and leaves the rest of its part of the buffer as it
        // was.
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
    // A negative block wraps to a meaningless start, so the sign is tested as well.
    if (block < 0 || m_Blocks == nullptr || start >= m_Length)
    {
        begin = end = nullptr;
        return;
    }
    const size_t left = m_Length - start;
    begin = m_Blocks[block];
    // The last block ends with the data: a length of 600 in 256-byte blocks leaves 88 bytes for
    // block 2.
    end = begin + (left < m_BlockSize ? left : m_BlockSize);
}

// --- FileCacherRead ---

FileCacherRead::FileCacherRead(const char* path, size_t blockSize)
    : m_BlockSize(blockSize), m_FileLength(0), m_Exists(false), m_DirectRequest(nullptr), m_File(nullptr), m_FailedReads(0)
{
    // Without a file system the path is used as given; a null path counts as empty.
    const EngineString absolute = GetFileSystem() != nullptr ? GetFileSystem()->ToAbsolute(path != nullptr ? path : "") : EngineString(path != nullptr ? path : "");
    m_Path = absolute.c_str();
    FileEntry entry(m_Path.c_str());
    // A missing file or a directory keeps length 0, so its blocks are empty and no read is
    // submitted.
    m_Exists = entry.Exists() && !entry.IsDirectory();
    if (m_Exists)
        m_FileLength = size_t(entry.Size());
    for (Slot& slot : m_Slots)
    {
        slot.buffer = static_cast<uint8_t*>(AllocateMemory(m_BlockSize, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        slot.request = NORVA_NEW(AsyncReadRequest, kMemFile)();
        slot.request->path = m_Path;
    }
    m_DirectRequest = NORVA_NEW(AsyncReadRequest, kMemFile)();
    m_DirectRequest->path = m_Path;
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
    {
        // The read thread may still be filling the buffer, so the wait comes before the request
        // and the buffer are freed.
        Wait(slot);
        NORVA_DELETE(slot.request, kMemFile);
        FreeMemory(slot.buffer, kMemFile);
    }
    NORVA_DELETE(m_DirectRequest, kMemFile);
    if (m_File != nullptr)
        NORVA_DELETE(m_File, kMemFile);
    // The read thread keeps recently read files open; this one is done.
    else if (AsyncReadManager* manager = GetAsyncReadManager(); manager != nullptr && m_Exists)
        manager->CloseCachedFile(m_Path.c_str());
}

// Returns true when the request was queued and the caller has to wait for it, false when it was
// completed here and its status is final. Once m_File exists, reads stay synchronous even if a
// manager appears later.
bool FileCacherRead::Submit(AsyncReadRequest& request)
{
    if (AsyncReadManager* manager = GetAsyncReadManager(); manager != nullptr && m_File == nullptr)
    {
        manager->Request(&request);
        return true;
    }
    if (m_File == nullptr)
    {
        m_File = NORVA_NEW(File, kMemFile)();
        m_File->Open(m_Path, kFileOpenRead);
    }
    // A file that did not open gives 0 bytes, which counts as a failure because callers submit
    // only sizes above zero.
    const uint64_t got = m_File->IsOpen() ? m_File->ReadAt(request.offset, request.buffer, request.size) : 0;
    request.status = got == request.size ? kAsyncReadDone : kAsyncReadFailed;
    return false;
}

void FileCacherRead::Wait(Slot& slot)
{
    if (!slot.inProgress)
        return;
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->WaitForRequest(slot.request);
    slot.inProgress = false;
}

// The slot must be unlocked and idle, since its buffer is overwritten. Its block number is set
// even when nothing is read, so a block past the end counts as loaded and empty, not as failed.
void FileCacherRead::StartRead(Slot& slot, int block)
{
    slot.block = block;
    AsyncReadRequest& request = *slot.request;
    request.buffer = slot.buffer;
    request.offset = uint64_t(block) * m_BlockSize;
    request.size = 0;
    request.status = kAsyncReadDone;
    if (!m_Exists || slot.buffer == nullptr || request.offset >= m_FileLength)
        return;
    const size_t left = m_FileLength - size_t(request.offset);
    request.size = left < m_BlockSize ? left : m_BlockSize;
    slot.inProgress = Submit(request);
}

// Finds the block in a slot or loads it, then starts the following block in the other slot.
// Reading in order, block 0 goes to slot 1 and block 1 to slot 0; once block 0 is released,
// acquiring block 1 finds it there and sends block 2 to slot 1. Callers hold one block at a time,
// so that one slot can be reused.
void FileCacherRead::AcquireBlock(int block, uint8_t*& begin, uint8_t*& end)
{
    Slot* slot = nullptr;
    for (Slot& candidate : m_Slots)
        if (candidate.block == block)
            slot = &candidate;
    if (slot == nullptr)
    {
        // A slot that is neither read into nor in use; the second when both are free.
        if (m_Slots[1].locked == 0 && !m_Slots[1].inProgress)
            slot = &m_Slots[1];
        else if (m_Slots[0].locked == 0 && !m_Slots[0].inProgress)
            slot = &m_Slots[0];
        else
            slot = m_Slots[1].locked == 0 ? &m_Slots[1] : &m_Slots[0];
        // The chosen slot may still be reading ahead; without the wait that old read could land in
        // the buffer of the new block.
        Wait(*slot);
        StartRead(*slot, block);
    }
    // The next block is read while this one is used.
    Slot& other = slot == &m_Slots[0] ? m_Slots[1] : m_Slots[0];
    if (other.locked == 0 && !other.inProgress && other.block != block + 1)
        StartRead(other, block + 1);
    // Waiting only after the read-ahead is queued lets the read thread go on with it while this
    // block is used.
    Wait(*slot);
    AsyncReadRequest& request = *slot->request;
    slot->locked = 1;
    begin = slot->buffer;
    end = slot->buffer != nullptr ? slot->buffer + request.size : nullptr;
    // A block the file could not give (it shrank or failed) reads as zeros,
    // and the readers of the objects in it hear of the failure.
    if (request.status != kAsyncReadDone && slot->buffer != nullptr)
    {
        std::memset(slot->buffer, 0, size_t(request.size));
        // Marked done so that acquiring the same block again from this slot does not count the
        // failure twice.
        request.status = kAsyncReadDone;
        NoteFailedRead(request.offset);
    }
}

void FileCacherRead::NoteFailedRead(uint64_t offset)
{
    if (m_FailedReads++ == 0)
        ErrorString(Format("Could not read '%s' at byte %llu: the file failed or changed after it was opened, and objects stored there cannot be loaded.",
                           m_Path.c_str(), (unsigned long long)offset));
}

// Only the lock goes; the data stays, so acquiring the block again needs no read unless the slot
// was reused.
void FileCacherRead::ReleaseBlock(int block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block)
            slot.locked = 0;
}

// Has a request of its own, so the held block and the read-ahead stay untouched. In a 600-byte
// file, 100 bytes from position 550 give 50 bytes of the file and 50 zeros.
void FileCacherRead::ReadRange(void* buffer, size_t position, size_t size)
{
    if (position > m_FileLength || m_FileLength - position < size)
        LogString("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeOutOfMemory, 0, 0);
    // Bytes the file does not have read as zeros.
    const size_t available = position < m_FileLength ? std::min(size, m_FileLength - position) : 0;
    AsyncReadRequest& request = *m_DirectRequest;
    request.buffer = buffer;
    request.offset = position;
    request.size = available;
    // Starts as failed so that a read that is never submitted ends in the branch that zeros the
    // whole buffer.
    request.status = kAsyncReadFailed;
    if (m_Exists && available > 0 && Submit(request))
        GetAsyncReadManager()->WaitForRequest(&request);
    if (request.status != kAsyncReadDone)
    {
        std::memset(buffer, 0, size);
        if (m_Exists && available > 0)
            NoteFailedRead(position);
    }
    else if (available < size)
        std::memset(static_cast<uint8_t*>(buffer) + available, 0, size - available);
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

// The source has to live until End or the destructor has released its block. A block held from an
// earlier range is not released here, so End comes before a second InitRead.
void CachedBlockReader::InitRead(CacheReaderBase& source, size_t position, size_t size)
{
    m_Source = &source;
    m_BlockSize = source.GetBlockSize();
    // Cleared before SetPosition, which does nothing while the flag is set.
    m_OutOfRange = false;
    m_RangeBegin = position;
    m_RangeEnd = position + size;
    AcquireAndSet(static_cast<int>(position / m_BlockSize));
    const size_t blockStart = size_t(m_Block) * m_BlockSize;
    // Clips the first block when the range ends inside it, so reads that test only m_BlockEnd stop
    // there. With 256-byte blocks, position 300 and size 20 end at 320, which is 64 bytes into
    // block 1.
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

// The end of the range is itself a valid position; one beyond it sets m_OutOfRange and leaves the
// cursor where it was.
void CachedBlockReader::SetPosition(size_t position)
{
    CheckOutOfRange(position, 0);
    if (m_OutOfRange)
        return;
    const int block = static_cast<int>(position / m_BlockSize);
    if (block != m_Block)
    {
        // Releasing first frees a slot in FileCacherRead for the block acquired next.
        if (m_Block != -1)
            m_Source->ReleaseBlock(m_Block);
        AcquireAndSet(block);
    }
    m_Current = m_BlockBegin != nullptr ? m_BlockBegin + (position - size_t(block) * m_BlockSize) : nullptr;
}

// A read across a boundary moves the cursor first and copies back from it. With 256-byte blocks,
// 10 bytes at 250 take 6 from block 0; SetPosition(260) acquires block 1 with the cursor at 4, and
// the other 4 bytes lie right before it. More than one block would jump over the block in between.
void CachedBlockReader::Read(void* dst, size_t n)
{
    const size_t a = GetPosition();
    CheckOutOfRange(a, n);
    if (m_OutOfRange)
    {
        std::memset(dst, 0, n);
        return;
    }
    // When the last read stopped exactly at the block end, this moves the cursor into the next
    // block.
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

// Copies from the held block if that covers the whole piece, otherwise moves the cursor and reads
// from there. On success the cursor ends right behind the piece. The second path goes through
// Read, so n is at most one block.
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

// Reads up to the block boundary, then whole blocks directly into dst, then the tail. With
// 256-byte blocks, 600 bytes at 250 split into 6, 512 and 82.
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
            // ReadRange does not move the cursor, and the Read of the tail starts from it.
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
    // Strictly more than n: a skip that lands on the block end goes through SetPosition, which
    // checks the range and changes the block if needed.
    if (m_Current != nullptr && size_t(m_BlockEnd - m_Current) > n)
    {
        m_Current += n;
        return;
    }
    const size_t position = GetPosition();
    // A wrapped sum could look like a valid small position, so the overflow goes to the check,
    // which sets the flag.
    if (n > SIZE_MAX - position)
    {
        CheckOutOfRange(position, n);
        return;
    }
    SetPosition(position + n);
}

// Rounds the offset within the block up to a multiple of 4, so 5 becomes 8. This also aligns the
// position in the source as long as the block size is a multiple of 4.
void CachedBlockReader::Align4()
{
    if (m_Current == nullptr)
        return;
    const uint32_t offset = static_cast<uint32_t>(m_Current - m_BlockBegin);
    m_Current = m_BlockBegin + ((offset + 3u) & ~3u);
}

// The out-of-range flag survives, so the caller can still ask IsOutOfRange afterwards. With
// m_Block at -1 the destructor does not release the block again.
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

// Tests the bytes against both the source length and the object's range. In a range from 100 to
// 120, 4 bytes at 116 pass, while 4 at 118 fail because they end at 122.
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
