/*
 * Collects a byte stream of unknown length in fixed-size memory blocks. CachedBlockWriter keeps a
 * cursor in one acquired block and changes blocks through MoveTo; BlockMemoryCacheWriter allocates
 * blocks on demand and keeps them until FinishWriting trims the surplus or the destructor frees
 * them. The order is InitWrite, the writes, CompleteWriting and only then CopyTo, since the length
 * is 0 until FinishWriting stores it.
 */
#include "Runtime/serialize/transfer/CacheWriter.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

CacheWriterBase::~CacheWriterBase() = default;

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

// --- BlockMemoryCacheWriter ---

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label), m_Blocks(label), m_Length(0), m_Locks(0) {}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        FreeMemory(block, m_Label);
}

// Allocates up to the wanted block without gaps, so an index in m_Blocks is the block number.
// Growing m_Blocks moves only pointers, not the bytes already handed out. If memory runs out,
// begin and end stay null.
void BlockMemoryCacheWriter::AcquireBlock(int block, uint8_t*& begin, uint8_t*& end)
{
    begin = end = nullptr;
    if (block < 0)
        return;
    while (m_Blocks.size() <= size_t(block))
    {
        uint8_t* memory = static_cast<uint8_t*>(AllocateMemory(kBlockSize, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (memory == nullptr || !m_Blocks.push_back(memory))
        {
            FreeMemory(memory, m_Label);
            return;
        }
    }
    ++m_Locks;
    begin = m_Blocks[block];
    end = begin + kBlockSize;
}

void BlockMemoryCacheWriter::ReleaseBlock(int)
{
    --m_Locks;
}

bool BlockMemoryCacheWriter::FinishWriting(size_t length)
{
    m_Length = length;
    // One more than the number of full blocks: a length of exactly two blocks keeps three.
    const size_t keep = length / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        FreeMemory(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    return true;
}

bool BlockMemoryCacheWriter::CopyTo(dynamic_array<uint8_t>& out) const
{
    // The stream is appended behind what the array already holds.
    const size_t start = out.size();
    if (!out.resize_initialized(start + m_Length))
        return false;
    for (size_t copied = 0; copied < m_Length; copied += kBlockSize)
    {
        const size_t piece = m_Length - copied < kBlockSize ? m_Length - copied : kBlockSize;
        std::memcpy(out.data() + start + copied, m_Blocks[copied / kBlockSize], piece);
    }
    return true;
}

// --- CachedBlockWriter ---

CachedBlockWriter::CachedBlockWriter() : m_Current(nullptr), m_BlockBegin(nullptr), m_BlockEnd(nullptr), m_Block(-1), m_Sink(nullptr) {}

CachedBlockWriter::~CachedBlockWriter()
{
    if (m_Block != -1 && m_Sink != nullptr)
        m_Sink->ReleaseBlock(m_Block);
}

void CachedBlockWriter::InitWrite(CacheWriterBase& sink)
{
    m_Sink = &sink;
    m_Block = 0;
    m_Sink->AcquireBlock(0, m_BlockBegin, m_BlockEnd);
    m_Current = m_BlockBegin;
}

size_t CachedBlockWriter::GetPosition() const
{
    const size_t blockSize = m_Sink != nullptr ? m_Sink->GetBlockSize() : 0;
    const size_t offset = m_Current != nullptr ? size_t(m_Current - m_BlockBegin) : 0;
    return size_t(m_Block < 0 ? 0 : m_Block) * blockSize + offset;
}

void CachedBlockWriter::MoveTo(size_t position)
{
    const size_t blockSize = m_Sink->GetBlockSize();
    const int block = static_cast<int>(position / blockSize);
    if (block != m_Block)
    {
        m_Sink->ReleaseBlock(m_Block);
        m_Block = block;
        m_Sink->AcquireBlock(block, m_BlockBegin, m_BlockEnd);
    }
    m_Current = m_BlockBegin != nullptr ? m_BlockBegin + (position - size_t(block) * blockSize) : nullptr;
}

// Takes at most one block, as the remainder has to fit into the next. With 256-byte blocks, 10
// bytes at 250 put 6 into block 0; MoveTo(260) acquires block 1 and sets the cursor to 4, and the
// other 4 bytes go to the start of that block.
void CachedBlockWriter::Write(const void* src, size_t n)
{
    if (m_Sink == nullptr || m_Current == nullptr)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const size_t position = GetPosition();
    const size_t room = size_t(m_BlockEnd - m_Current);
    const size_t first = n < room ? n : room;
    std::memcpy(m_Current, in, first);
    MoveTo(position + n);
    if (n > first && m_Current != nullptr)
        std::memcpy(m_BlockBegin, in + first, n - first);
}

void CachedBlockWriter::WriteLarge(const void* src, size_t n)
{
    // Strictly below the end: a write that fills the block exactly goes through Write, which moves
    // on to the next block.
    if (m_Current != nullptr && m_Current + n < m_BlockEnd)
    {
        std::memcpy(m_Current, src, n);
        m_Current += n;
        return;
    }
    const size_t blockSize = m_Sink != nullptr ? m_Sink->GetBlockSize() : 0;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    for (size_t done = 0; done < n && blockSize > 0;)
    {
        const size_t piece = n - done < blockSize ? n - done : blockSize;
        Write(in + done, piece);
        done += piece;
    }
}

// Pads with zeros, 3 of them at offset 5, which the reader's Align4 steps over.
void CachedBlockWriter::Align()
{
    while (m_Current != nullptr && (m_Current - m_BlockBegin) % 4 != 0)
    {
        const uint8_t zero = 0;
        WriteValue(zero);
    }
}

bool CachedBlockWriter::CompleteWriting()
{
    if (m_Sink == nullptr)
        return false;
    // Taken before the block is let go, because the position is derived from it.
    const size_t length = GetPosition();
    if (m_Block != -1)
        m_Sink->ReleaseBlock(m_Block);
    // Keeps the destructor from releasing the block a second time.
    m_Block = -1;
    m_Current = m_BlockBegin = m_BlockEnd = nullptr;
    return m_Sink->FinishWriting(length);
}
