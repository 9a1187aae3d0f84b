/*
 * Turns a shared byte store into an open file by adding a mode check and a current position. Read
 * and Write pass that position to ReadAt and WriteAt, which move it past the bytes handled, so
 * positioned and sequential calls affect each other. Close drops the file's reference, after which
 * reads, writes and seeks fail.
 */
#include "Runtime/files/MemoryFile.h"

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/MemoryFileData.h"

MemoryFile::MemoryFile(MemoryLabel label, MemoryFileData* data, FileOpenMode mode)
    : m_Data(data)
    , m_Mode(mode)
    , m_Label(label)
    , m_Position(0)
{
    // A store made here starts with a count of 1, which is this file's own reference, so just data
    // passed in needs Retain.
    if (m_Data != nullptr)
        m_Data->Retain();
    else
        m_Data = NORVA_NEW(MultiBlocksMemoryFileData, label)(label, MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    MemoryFileData::Release(m_Data, m_Label);
    m_Data = nullptr;
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (m_Data == nullptr || m_Mode == kFileOpenWrite || m_Mode == kFileOpenAppend)
        return false;
    if (bytesRead != nullptr)
        *bytesRead = 0;
    // Reading at or past the end succeeds with 0 bytes and leaves the position alone.
    if (position >= m_Data->Size())
        return true;
    const uint64_t copied = m_Data->Read(position, size, buffer);
    m_Position = position + copied;
    if (bytesRead != nullptr)
        *bytesRead = copied;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (m_Data == nullptr || m_Mode == kFileOpenRead)
        return false;
    // The store may take fewer bytes than asked and the call still returns true, so callers
    // compare bytesWritten with size.
    const uint64_t stored = m_Data->Write(position, size, data);
    m_Position = position + stored;
    if (bytesWritten != nullptr)
        *bytesWritten = stored;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, FileSeekOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    const uint64_t size = m_Data->Size();
    // From the end the offset counts backwards: size 100 and offset 10 give 90.
    int64_t target = offset;
    // A target that does not fit in 64 bits lies outside any file.
    if (origin == kSeekEnd && __builtin_sub_overflow(int64_t(size), offset, &target))
        return false;
    if (origin == kSeekCurrent && __builtin_add_overflow(int64_t(m_Position), offset, &target))
        return false;
    if (target < 0 || uint64_t(target) > size)
        return false;
    m_Position = uint64_t(target);
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kFileOpenRead)
        return false;
    // m_Position stays, so after shrinking it can lie past the end, where Read gives 0 bytes.
    m_Data->SetSize(length);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Data != nullptr ? m_Data->Size() : 0;
}
