/*
 * Keeps file bytes in three kinds of store, each with its own locking so that threads can share
 * it. The block table allocates a block when a write first touches it; the single buffer may use
 * the creator's memory until it has to grow; the ring passes filled blocks from a writer to
 * readers and gets them back through DiscardBefore. In the first two, Lock holds the mutex until
 * Unlock, so the calls must be paired. In the ring the writer's current block has no lock, so
 * Write and FinishWriting belong to one thread at a time.
 */
#include "Runtime/files/MemoryFileData.h"

#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"

// fetch_sub returns the count before the subtraction, so 1 marks the last reference: from 2, the
// first call gets 2 and keeps the object, the next gets 1 and deletes it. The label passed in
// covers the object itself; its bytes are freed under m_Label.
void MemoryFileData::Release(MemoryFileData* data, MemoryLabel label)
{
    if (data == nullptr)
        return;
    if (data->m_RefCount.fetch_sub(1) == 1)
        NORVA_DELETE(data, label);
}

// ---------------------------------------------------------------------------

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize)
    : MemoryFileData(label)
    , m_BlockSize(blockSize != 0 ? blockSize : kDefaultBlockSize)
    , m_Blocks(label)
    , m_Size(0)
{
    // At the default block size 64 entries cover 524288 bytes before the table has to grow.
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        if (block != nullptr)
            NORVA_FREE(m_Label, block);
}

// Counts allocated blocks, not table entries. Writing 10 bytes at 20000 into an empty store with
// 8192-byte blocks makes three entries but one block, so the result is 1.
size_t MultiBlocksMemoryFileData::BlockCount()
{
    Mutex::AutoLock lock(m_Mutex);
    size_t count = 0;
    for (uint8_t* block : m_Blocks)
        count += block != nullptr ? 1 : 0;
    return count;
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    // Comparing with the remainder avoids the sum position + size, which could overflow.
    if (size > m_Size - position)
        size = m_Size - position;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t copied = 0;
    // Each pass stays within one block. With 8192-byte blocks, 400 bytes from 8000 are copied as
    // 192 from block 0 and 208 from block 1.
    while (copied < size)
    {
        const uint64_t index = (position + copied) / m_BlockSize;
        if (index >= m_Blocks.size())
            break;
        const uint64_t offset = (position + copied) % m_BlockSize;
        uint64_t count = m_BlockSize - offset;
        if (count > size - copied)
            count = size - copied;
        // A null entry is a gap that no write has touched, so it gives zeros without costing
        // memory.
        const uint8_t* block = m_Blocks[size_t(index)];
        if (block != nullptr)
            std::memcpy(out + copied, block + offset, size_t(count));
        else
            std::memset(out + copied, 0, size_t(count));
        copied += count;
    }
    return copied;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    // An unsigned sum that wraps comes out below position; such a write stores nothing.
    if (position + size < position)
        return 0;
    // The table must reach the block of the last byte before the loop indexes it. A write ending
    // at 8200 with 8192-byte blocks needs 8200 / 8192 + 1 = 2 entries.
    const uint64_t needed = (position + size) / m_BlockSize + 1;
    if (needed > m_Blocks.size() && !m_Blocks.resize_filled(size_t(needed), nullptr))
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t stored = 0;
    while (stored < size)
    {
        const uint64_t index = (position + stored) / m_BlockSize;
        const uint64_t offset = (position + stored) % m_BlockSize;
        uint64_t count = m_BlockSize - offset;
        if (count > size - stored)
            count = size - stored;
        // A reference to the table entry, so the block allocated below is stored in the table at
        // once.
        uint8_t*& block = m_Blocks[size_t(index)];
        if (block == nullptr)
        {
            block = static_cast<uint8_t*>(NORVA_MALLOC_NULL(m_Label, size_t(m_BlockSize)));
            // Out of memory ends the write early; the blocks already filled stay and the returned
            // count is short.
            if (block == nullptr)
                break;
            // Bytes of a block that are never written read as zeros; the
            // ones this write covers get their bytes at once.
            std::memset(block, 0, size_t(offset));
            std::memset(block + offset + count, 0, size_t(m_BlockSize - offset - count));
        }
        std::memcpy(block + offset, in + stored, size_t(count));
        stored += count;
    }
    if (position + stored > m_Size)
        m_Size = position + stored;
    return stored;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    // Rounds up to whole blocks: with 8192-byte blocks, 10000 bytes keep 2 and 8192 bytes keep 1.
    const uint64_t keep = (size + m_BlockSize - 1) / m_BlockSize;
    // Blocks past the kept range are freed before the table shrinks, since afterwards their
    // pointers would be gone.
    for (size_t i = size_t(keep); i < m_Blocks.size(); ++i)
        if (m_Blocks[i] != nullptr)
            NORVA_FREE(m_Label, m_Blocks[i]);
    // Growing adds empty entries, which read as zeros up to the new size.
    if (!m_Blocks.resize_filled(size_t(keep), nullptr))
        return;
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool MultiBlocksMemoryFileData::Lock(void*& data)
{
    // Stays held on return, so other threads wait in their calls until Unlock.
    m_Mutex.Lock();
    data = nullptr;
    if (m_Size == 0)
        return true;
    // Content that fits in the first block is handed out in place, so changes made through the
    // pointer reach the store.
    if (m_Size <= m_BlockSize && !m_Blocks.empty() && m_Blocks[0] != nullptr)
    {
        data = m_Blocks[0];
        return true;
    }
    // Content over several blocks, or in a gap, is joined in a temporary buffer. Unlock frees it
    // without copying back, so changes made there are lost.
    void* buffer = NORVA_MALLOC_NULL(m_Label, size_t(m_Size));
    if (buffer == nullptr)
        return true;
    // Read takes m_Mutex again on the thread that already holds it, so the mutex has to allow
    // nested locking.
    Read(0, m_Size, buffer);
    data = buffer;
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* data)
{
    // A pointer other than the first block is the joined buffer from Lock. The test runs before
    // the mutex is released, while no other thread can replace that block.
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        NORVA_FREE(m_Label, data);
    m_Mutex.Unlock();
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    // The copy lives under kMemFile whatever label the source has, so its last Release must pass
    // kMemFile.
    MultiBlocksMemoryFileData* copy = NORVA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    if (copy == nullptr)
        return nullptr;
    // A copy without room for its block table would lose the data: no copy.
    if (!copy->m_Blocks.resize_filled(m_Blocks.size(), nullptr))
    {
        NORVA_DELETE(copy, kMemFile);
        return nullptr;
    }
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        // Gaps stay gaps in the copy.
        if (m_Blocks[i] == nullptr)
            continue;
        uint8_t* block = static_cast<uint8_t*>(NORVA_MALLOC_NULL(kMemFile, size_t(m_BlockSize)));
        if (block == nullptr)
        {
            // The entries not reached yet are still null, so the destructor frees exactly the
            // blocks copied so far.
            NORVA_DELETE(copy, kMemFile);
            return nullptr;
        }
        std::memcpy(block, m_Blocks[i], size_t(m_BlockSize));
        copy->m_Blocks[i] = block;
    }
    copy->m_Size = m_Size;
    return copy;
}

// ---------------------------------------------------------------------------

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t length, bool takeOwnership)
    : MemoryFileData(label)
    , m_Data(nullptr)
    , m_Size(0)
    , m_Capacity(0)
    , m_Borrowed(false)
    , m_AdoptedBytes(nullptr)
{
    // Given bytes are used in place and count as full content. With a length alone, memory is
    // reserved but m_Size stays 0.
    if (bytes != nullptr && length != 0)
    {
        m_Data = static_cast<uint8_t*>(bytes);
        m_Size = length;
        m_Capacity = length;
        m_Borrowed = !takeOwnership;
        if (takeOwnership)
            m_AdoptedBytes = m_Data;
    }
    else if (length != 0)
    {
        Reserve(length);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    // The current buffer and the adopted bytes can be the same memory; skipping it here leaves one
    // free, made below.
    if (!m_Borrowed && m_Data != nullptr && m_Data != m_AdoptedBytes)
        NORVA_FREE(m_Label, m_Data);
    if (m_AdoptedBytes != nullptr)
        NORVA_FREE(m_Label, m_AdoptedBytes);
}

// Moves the content into a block of the store's own with at least the given capacity. Borrowed
// bytes are replaced even if they are large enough. On failure the old buffer and content stay as
// they were.
bool SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    if (capacity <= m_Capacity && !m_Borrowed)
        return true;
    if (capacity < m_Size)
        capacity = m_Size;
    uint8_t* block = static_cast<uint8_t*>(NORVA_MALLOC_NULL(m_Label, size_t(capacity)));
    if (block == nullptr)
        return false;
    if (m_Size != 0)
        std::memcpy(block, m_Data, size_t(m_Size));
    // Borrowed bytes belong to the creator, and adopted bytes wait for the destructor, so neither
    // is freed here.
    if (!m_Borrowed && m_Data != nullptr && m_Data != m_AdoptedBytes)
        NORVA_FREE(m_Label, m_Data);
    m_Data = block;
    m_Capacity = capacity;
    m_Borrowed = false;
    return true;
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t count = size < m_Size - position ? size : m_Size - position;
    // An empty read may come with no buffer at all.
    if (count != 0)
        std::memcpy(destination, m_Data + position, size_t(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position + size < position)
        return 0;
    // A write does not grow a borrowed buffer but is cut at its end: with 100 borrowed bytes, 20
    // bytes written at 90 store 10, and a write at 100 stores none.
    if (m_Borrowed && position + size > m_Capacity)
        size = position >= m_Capacity ? 0 : m_Capacity - position;
    else if (position + size > m_Size)
    {
        const uint64_t needed = position + size;
        if (needed > m_Capacity)
        {
            // Doubling keeps a run of small writes from reallocating each time. From a capacity of
            // 100, a write ending at 130 reserves 200, and one ending at 500 reserves 500.
            const uint64_t doubled = m_Capacity * 2;
            if (!Reserve(doubled > needed ? doubled : needed))
                return 0;
        }
    }
    if (size == 0)
        return 0;
    // A gap between the old end and position reads as zeros.
    if (position > m_Size)
        std::memset(m_Data + m_Size, 0, size_t(position - m_Size));
    std::memcpy(m_Data + position, source, size_t(size));
    if (position + size > m_Size)
        m_Size = position + size;
    return size;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    // Unlike Write, this may grow borrowed data: Reserve then moves it into a block of the store's
    // own. If that fails, the size is unchanged.
    if (size > m_Capacity && !Reserve(size))
        return;
    // The bytes past the old end may be fresh memory or left from a longer content, so they are
    // cleared.
    if (size > m_Size)
        std::memset(m_Data + m_Size, 0, size_t(size - m_Size));
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool SingleBlockMemoryFileData::Lock(void*& data)
{
    m_Mutex.Lock();
    // The pointer is the live buffer, valid until Unlock; after that a growing write may replace
    // it.
    data = m_Size != 0 ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    // Null bytes with a length make the constructor reserve memory, so the copy owns its buffer
    // even if the source borrows.
    SingleBlockMemoryFileData* copy = NORVA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, false);
    if (copy == nullptr)
        return nullptr;
    if (m_Size != 0)
    {
        // The constructor cannot report a failed reservation; a null buffer is how it shows.
        if (copy->m_Data == nullptr)
        {
            NORVA_DELETE(copy, kMemFile);
            return nullptr;
        }
        std::memcpy(copy->m_Data, m_Data, size_t(m_Size));
    }
    copy->m_Size = m_Size;
    return copy;
}

// ---------------------------------------------------------------------------

RingBufferMemoryFileData::RingBufferMemoryFileData(MemoryLabel label)
    : MemoryFileData(label)
    , m_MaxBlocks(4)
    , m_Unbounded(true)
    , m_AllocatedBlocks(0)
    , m_Current(nullptr)
    , m_CurrentFill(0)
    , m_Base(0)
    , m_Stored(0)
    , m_Published(label)
    , m_FreeBlocks(label)
    , m_Finished(false)
    , m_BlockWaitDisabled(false)
    , m_BlockWaitDisabledForGood(false)
    , m_DataWaitDisabled(false)
    , m_DataWaitDisabledForGood(false)
{
    m_Published.reserve(4);
    m_FreeBlocks.reserve(4);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    // The flags are set before the signals, so a woken thread finds waiting disabled and leaves
    // its loop.
    m_BlockWaitDisabledForGood.store(true);
    m_DataWaitDisabledForGood.store(true);
    m_BlockWaitDisabled.store(true);
    m_DataWaitDisabled.store(true);
    m_BlockReady.Signal();
    m_DataReady.Signal();
    // A block is either the writer's current one, published or free, so these three steps free
    // each block once.
    if (m_Current != nullptr)
        NORVA_FREE(m_Label, m_Current);
    for (uint8_t* block : m_Published)
        NORVA_FREE(m_Label, block);
    for (uint8_t* block : m_FreeBlocks)
        NORVA_FREE(m_Label, block);
}

// The limit can go up but not down: from the initial 4, a count of 2 changes nothing and 8 is
// taken. It has no effect while the ring is unbounded, which it is at the start.
void RingBufferMemoryFileData::SetMaxBlocks(uint64_t count)
{
    Mutex::AutoLock lock(m_FreeMutex);
    if (count > m_MaxBlocks.load())
        m_MaxBlocks.store(count);
}

void RingBufferMemoryFileData::SetWaitEnabled(bool enabled)
{
    if (!enabled)
    {
        // Both flags come before the signals; a thread woken first would see waiting still enabled
        // and wait again.
        m_BlockWaitDisabled.store(true);
        m_DataWaitDisabled.store(true);
        m_BlockReady.Signal();
        m_DataReady.Signal();
        return;
    }
    m_BlockReady.Reset();
    m_DataReady.Reset();
    // The lasting flag outranks the request, so waiting stays off once that is set.
    if (!m_BlockWaitDisabledForGood.load())
        m_BlockWaitDisabled.store(false);
    if (!m_DataWaitDisabledForGood.load())
        m_DataWaitDisabled.store(false);
}

// Returns a free block first, then a new one while the limit allows, and otherwise waits for
// DiscardBefore to give one back. Null means that waiting is disabled or memory ran out. Reading
// does not free blocks, so a bounded ring whose reader skips DiscardBefore makes the writer wait.
uint8_t* RingBufferMemoryFileData::AcquireBlock()
{
    m_FreeMutex.Lock();
    for (;;)
    {
        if (!m_FreeBlocks.empty())
        {
            uint8_t* block = m_FreeBlocks.back();
            m_FreeBlocks.pop_back();
            m_FreeMutex.Unlock();
            return block;
        }
        if (m_Unbounded.load() || m_AllocatedBlocks < m_MaxBlocks.load())
        {
            // Counted under the lock, so the allocation itself can run outside it without two
            // threads passing the limit together.
            ++m_AllocatedBlocks;
            m_FreeMutex.Unlock();
            return static_cast<uint8_t*>(NORVA_MALLOC_NULL(m_Label, size_t(kBlockSize)));
        }
        if (m_BlockWaitDisabled.load())
        {
            m_FreeMutex.Unlock();
            return nullptr;
        }
        // The lock is dropped before waiting because DiscardBefore needs it to return a block;
        // after the wait the conditions are tested afresh.
        m_FreeMutex.Unlock();
        m_BlockReady.WaitForSignal();
        m_FreeMutex.Lock();
    }
}

// Hands the current block over to m_Published, where readers can see it, and leaves the writer
// without a block so that the next Write acquires one.
void RingBufferMemoryFileData::PublishCurrent()
{
    {
        Mutex::AutoLock lock(m_PublishedMutex);
        if (!m_Published.push_back(m_Current))
        {
            NORVA_FREE(m_Label, m_Current);
        }
        else
        {
            m_Stored += m_CurrentFill;
        }
    }
    m_Current = nullptr;
    m_CurrentFill = 0;
    if (!m_DataWaitDisabled.load())
        m_DataReady.Signal();
}

// Fills the current block and publishes it when full. With 32768-byte blocks, writing 40000 bytes
// publishes one block and keeps 7232 bytes that readers cannot see yet. The count is short when no
// block can be had.
uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* source)
{
    if (m_Finished.load() || size == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t stored = 0;
    while (stored < size)
    {
        if (m_Current == nullptr)
        {
            m_Current = AcquireBlock();
            m_CurrentFill = 0;
            if (m_Current == nullptr)
                break;
        }
        uint64_t count = kBlockSize - m_CurrentFill;
        if (count > size - stored)
            count = size - stored;
        std::memcpy(m_Current + m_CurrentFill, in + stored, size_t(count));
        m_CurrentFill += count;
        stored += count;
        if (m_CurrentFill == kBlockSize)
            PublishCurrent();
    }
    return stored;
}

// Copies what is published and waits for the rest. The result is short if the position was already
// discarded, writing has finished or waiting is disabled.
uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t copied = 0;
    while (copied < size)
    {
        bool finished = false;
        {
            Mutex::AutoLock lock(m_PublishedMutex);
            if (position + copied < m_Base)
                return copied;
            // Positions count from the start of the stream, and m_Base is that of the first kept
            // block. With m_Base 32768, position 40000 gives relative 7232, so block 0 at offset
            // 7232. The division relies on each block before the last being full.
            const uint64_t relative = position + copied - m_Base;
            const uint64_t index = relative / kBlockSize;
            if (relative < m_Stored && index < m_Published.size())
            {
                const uint64_t offset = relative % kBlockSize;
                uint64_t count = kBlockSize - offset;
                if (count > m_Stored - relative)
                    count = m_Stored - relative;
                if (count > size - copied)
                    count = size - copied;
                // Copied under the lock, so DiscardBefore cannot recycle the block meanwhile.
                std::memcpy(out + copied, m_Published[size_t(index)] + offset, size_t(count));
                copied += count;
                continue;
            }
            // Read under the same lock as the test above: if it is set, the last bytes were
            // already published when that test ran.
            finished = m_Finished.load();
        }
        // Nothing more can arrive once writing is over.
        if (finished || m_DataWaitDisabled.load())
            return copied;
        m_DataReady.WaitForSignal();
    }
    return copied;
}

uint64_t RingBufferMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_PublishedMutex);
    // Counts published bytes, discarded ones included, so the size does not drop when blocks are
    // recycled.
    return m_Base + m_Stored;
}

void RingBufferMemoryFileData::DiscardBefore(uint64_t position)
{
    // Collects the blocks first, so the two mutexes are not held together.
    dynamic_array<uint8_t*> recycled(m_Label);
    {
        Mutex::AutoLock lock(m_PublishedMutex);
        // A block goes when position has reached its end. With m_Base 0, position 70000 releases
        // two blocks and sets m_Base to 65536; the block holding 70000 stays.
        while (!m_Published.empty() && position >= m_Base + kBlockSize)
        {
            recycled.push_back(m_Published.front());
            m_Published.erase(m_Published.begin());
            m_Base += kBlockSize;
            m_Stored -= kBlockSize;
        }
    }
    if (recycled.empty())
        return;
    {
        Mutex::AutoLock lock(m_FreeMutex);
        for (uint8_t* block : recycled)
            if (!m_FreeBlocks.push_back(block))
                NORVA_FREE(m_Label, block);
    }
    if (!m_BlockWaitDisabled.load())
        m_BlockReady.Signal();
}

// True does not promise the bytes, since finished writing also ends the wait; callers still check
// Size. Bytes in the writer's current block do not count until they are published.
bool RingBufferMemoryFileData::WaitForMoreThan(uint64_t size)
{
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_PublishedMutex);
            if (m_Base + m_Stored > size || m_Finished.load())
                return true;
        }
        if (m_DataWaitDisabled.load())
            return false;
        m_DataReady.WaitForSignal();
    }
}

// Publishes the partly filled last block, which Write alone would keep back, and ends the stream:
// later writes store nothing.
void RingBufferMemoryFileData::FinishWriting()
{
    if (m_Current != nullptr && m_CurrentFill != 0)
    {
        // Published under the lock together with the finished mark, so a
        // reader never sees "finished" without the last bytes.
        Mutex::AutoLock lock(m_PublishedMutex);
        // PublishCurrent locks m_PublishedMutex again on this thread, so that mutex has to allow
        // nested locking too.
        PublishCurrent();
        m_Finished.store(true);
    }
    else
    {
        // A block without bytes is freed instead of published.
        if (m_Current != nullptr)
        {
            NORVA_FREE(m_Label, m_Current);
            m_Current = nullptr;
        }
        Mutex::AutoLock lock(m_PublishedMutex);
        m_Finished.store(true);
    }
    m_CurrentFill = 0;
    // Wakes a reader waiting for bytes that will not come, so it can see the finished mark and
    // return.
    if (!m_DataWaitDisabled.load())
        m_DataReady.Signal();
}
