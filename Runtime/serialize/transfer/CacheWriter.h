#pragma once
// Block sinks for writing, the cursor the binary write back-end writes
// through, and the in-memory sink used to copy objects.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/utility/DynamicArray.h"

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase();
    // Fixes the final length; false when the data could not be kept.
    virtual bool FinishWriting(size_t length) = 0;
    virtual bool QueryFlag() = 0;
    virtual void AcquireBlock(int block, uint8_t*& begin, uint8_t*& end) = 0;
    virtual void ReleaseBlock(int block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual std::string GetSourcePath() const = 0;
    virtual void* GetAddressOfMemory();
    virtual size_t GetLength() const = 0;
};

// 256-byte blocks allocated under the writer's label as the cursor reaches them.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    bool FinishWriting(size_t length) override;
    bool QueryFlag() override { return false; }
    void AcquireBlock(int block, uint8_t*& begin, uint8_t*& end) override;
    void ReleaseBlock(int block) override;
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetSourcePath() const override { return "MemoryStream"; }
    size_t GetLength() const override { return m_Length; }

    // For MemoryCacherReadBlocks (the read half of a clone).
    uint8_t** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_Locks; }
    // Appends the written bytes to out.
    bool CopyTo(dynamic_array<uint8_t>& out) const;

private:
    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    size_t m_Length;
    int m_Locks;
};

class CachedBlockWriter
{
public:
    CachedBlockWriter();
    ~CachedBlockWriter();
    CachedBlockWriter(const CachedBlockWriter&) = delete;
    CachedBlockWriter& operator=(const CachedBlockWriter&) = delete;

    void InitWrite(CacheWriterBase& sink);
    // n is at most one block.
    void Write(const void* src, size_t n);
    template<class T>
    void WriteValue(const T& value)
    {
        if (m_Current != nullptr && m_Current + sizeof(T) < m_BlockEnd)
        {
            __builtin_memcpy(m_Current, &value, sizeof(T));
            m_Current += sizeof(T);
        }
        else
        {
            Write(&value, sizeof(T));
        }
    }
    void WriteLarge(const void* src, size_t n);
    // Zero bytes up to the next multiple of 4.
    void Align();
    size_t GetPosition() const;
    // Lets go of the held block and hands the sink the written length.
    bool CompleteWriting();

private:
    void MoveTo(size_t position);

    uint8_t* m_Current;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    int32_t m_Block;
    CacheWriterBase* m_Sink;
};
