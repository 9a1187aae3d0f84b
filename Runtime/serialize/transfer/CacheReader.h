#pragma once
// Block sources for reading and the cursor the binary back-ends read through.
// Reads outside the object's byte range report the source as corrupted once
// and yield zeros from then on, so damaged data can never make a transfer
// function read foreign memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/core/utility/DynamicArray.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase();
    // Copies [position, position + size) straight into the buffer.
    virtual void ReadRange(void* buffer, size_t position, size_t size) = 0;
    virtual void AcquireBlock(int block, uint8_t*& begin, uint8_t*& end) = 0;
    virtual void ReleaseBlock(int block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual std::string GetSourcePath() const = 0;
    virtual size_t GetLength() const = 0;
    // Base address when the whole source is one memory block; null otherwise.
    virtual void* GetAddressOfMemory();
    // Reads the source could not serve (a file that failed or shrank after
    // it was opened); their bytes read as zeros and the reads are counted,
    // so a reader learns that what it read is not the stored data.
    virtual uint64_t GetFailedReadCount() const { return 0; }

    // Locks the blocks one after the other and copies the range out of them.
    void ReadThroughBlocks(void* buffer, size_t position, size_t size);
};

// Blocks that already sit in memory (the read half of object cloning).
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize);

    void ReadRange(void* buffer, size_t position, size_t size) override { ReadThroughBlocks(buffer, position, size); }
    void AcquireBlock(int block, uint8_t*& begin, uint8_t*& end) override;
    void ReleaseBlock(int) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetSourcePath() const override { return "none"; }
    size_t GetLength() const override { return m_Length; }
    void* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};

struct AsyncReadRequest;
class File;

// A file read in blocks through the engine's file system, so that files in
// the packed player data, in memory and in bundles read like files on disk.
// Blocks are read by the async read manager's thread (synchronously when the
// engine runs without it); of two slots one holds the block in use while the
// next block is read ahead into the other.
class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(const char* path, size_t blockSize);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    // The file exists.
    bool IsOpen() const { return m_Exists; }
    void ReadRange(void* buffer, size_t position, size_t size) override;
    void AcquireBlock(int block, uint8_t*& begin, uint8_t*& end) override;
    void ReleaseBlock(int block) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetSourcePath() const override { return m_Path; }
    size_t GetLength() const override { return m_FileLength; }
    uint64_t GetFailedReadCount() const override { return m_FailedReads; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t block = -1;
        int32_t locked = 0;
        AsyncReadRequest* request = nullptr;
        // Submitted and not yet waited for (only this reader's thread submits and waits).
        bool inProgress = false;
    };
    void StartRead(Slot& slot, int block);
    // True while the request runs on the read thread.
    bool Submit(AsyncReadRequest& request);
    void Wait(Slot& slot);
    // Counts a read that failed and reports the first.
    void NoteFailedRead(uint64_t offset);

    size_t m_BlockSize;
    size_t m_FileLength;
    std::string m_Path;
    bool m_Exists;
    Slot m_Slots[2];
    AsyncReadRequest* m_DirectRequest;
    // Reads without the async read manager (tools and tests that do not run it).
    File* m_File;
    uint64_t m_FailedReads;
};

class CachedBlockReader
{
public:
    CachedBlockReader();
    ~CachedBlockReader();
    CachedBlockReader(const CachedBlockReader&) = delete;
    CachedBlockReader& operator=(const CachedBlockReader&) = delete;

    void InitRead(CacheReaderBase& source, size_t position, size_t size);
    void SetPosition(size_t position);
    // n is at most one block.
    void Read(void* dst, size_t n);
    template<class T>
    void ReadValue(T& value)
    {
        if (m_Current != nullptr && m_Current + sizeof(T) <= m_BlockEnd)
        {
            __builtin_memcpy(&value, m_Current, sizeof(T));
            m_Current += sizeof(T);
        }
        else
        {
            Read(&value, sizeof(T));
        }
    }
    // Reads at an absolute position (the converting reader).
    void ReadAt(void* dst, size_t position, size_t n);
    void ReadLarge(void* dst, size_t n);
    void Skip(size_t n);
    void Align4();
    // Returns the absolute position, checks it and lets go of the held block.
    size_t End();
    // Logs the corruption message and sets the out-of-range flag on the first
    // failing check.
    void CheckOutOfRange(size_t position, size_t n);

    size_t GetPosition() const;
    size_t GetRangeBegin() const { return m_RangeBegin; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes from the cursor to the end of the range (0 once out of range).
    size_t GetBytesLeft() const;
    bool IsOutOfRange() const { return m_OutOfRange; }
    CacheReaderBase* GetSource() const { return m_Source; }

private:
    void AcquireAndSet(int block);

    uint8_t* m_Current;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    CacheReaderBase* m_Source;
    int32_t m_Block;
    size_t m_BlockSize;
    size_t m_RangeBegin;
    size_t m_RangeEnd;
    bool m_OutOfRange;
};
