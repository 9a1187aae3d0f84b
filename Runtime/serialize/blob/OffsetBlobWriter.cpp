#include "Runtime/serialize/blob/OffsetBlobWriter.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

namespace
{
int64_t RoundUp(int64_t value, int alignment)
{
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) / alignment * alignment;
}

bool IsEightBytePointerPlatform(int32_t platform)
{
    return platform == -2 || platform == 19 || platform == 24 || platform == 25;
}
} // namespace

OffsetBlobWriter::OffsetBlobWriter(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform)
    : m_Output(&output)
    , m_OpensBlock(true)
    , m_ShareIdenticalData(false)
    , m_EightBytePointers(IsEightBytePointerPlatform(targetPlatform))
    , m_SwapBytes((flags & kSwapEndianFlag) != 0)
{
}

void OffsetBlobWriter::ReserveArrayData(int64_t size, const void* source, int alignment)
{
    if (size < 0)
    {
        ErrorString(Format("OffsetBlobWriter: negative block size %lld", static_cast<long long>(size)));
        size = 0;
    }
    const int64_t start = RoundUp(OutputLength(), alignment);
    m_Contexts.push_back(BlobContext{start, 0, source, size});
    if (!m_Output->resize_filled(static_cast<size_t>(start + size), 0))
        ErrorString("OffsetBlobWriter: out of memory growing the blob");
    m_OpensBlock = false;
}

void OffsetBlobWriter::PopContext()
{
    if (m_Contexts.empty())
    {
        ErrorString("OffsetBlobWriter: block closed that was never opened");
        return;
    }
    m_Contexts.pop_back();
}

void OffsetBlobWriter::Align(int alignment)
{
    if (m_Contexts.empty())
        return;
    BlobContext& top = m_Contexts.back();
    top.cursor = RoundUp(top.blockStart + top.cursor, alignment) - top.blockStart;
}

void OffsetBlobWriter::StoreBytes(int64_t position, const void* value, int size)
{
    uint8_t bytes[8];
    std::memcpy(bytes, value, static_cast<size_t>(size));
    if (m_SwapBytes)
        for (int i = 0; i < size / 2; ++i)
        {
            const uint8_t t = bytes[i];
            bytes[i] = bytes[size - 1 - i];
            bytes[size - 1 - i] = t;
        }
    std::memcpy(m_Output->data() + position, bytes, static_cast<size_t>(size));
}

void OffsetBlobWriter::WriteValue(const void* value, int size)
{
    if (size != 1 && size != 2 && size != 4 && size != 8)
    {
        ErrorString(Format("OffsetBlobWriter: values are 1, 2, 4 or 8 bytes, not %d", size));
        return;
    }
    if (m_Contexts.empty())
    {
        ErrorString("OffsetBlobWriter: value written outside any block");
        return;
    }
    BlobContext& top = m_Contexts.back();
    // A block sized too small by its transfer would otherwise overwrite the
    // blocks appended after it.
    if (top.cursor + size > top.blockSize || top.blockStart + top.cursor + size > OutputLength())
    {
        ErrorString(Format("OffsetBlobWriter: value at %lld runs past its %lld-byte block", static_cast<long long>(top.cursor), static_cast<long long>(top.blockSize)));
        top.cursor += size;
        return;
    }
    StoreBytes(top.blockStart + top.cursor, value, size);
    top.cursor += size;
}

void OffsetBlobWriter::StoreOffset(int64_t slot, int64_t offset)
{
    if (m_EightBytePointers)
        StoreBytes(slot, &offset, 8);
    else
    {
        const int32_t narrow = static_cast<int32_t>(offset);
        StoreBytes(slot, &narrow, 4);
    }
}

void OffsetBlobWriter::WriteOffsetPointer(bool nonNull, OffsetPointerRecord* record, int targetAlignment)
{
    m_OpensBlock = nonNull;
    if (m_Contexts.empty())
    {
        ErrorString("OffsetBlobWriter: pointer written outside any block");
        return;
    }
    BlobContext& top = m_Contexts.back();
    const int width = PointerSize();
    const int64_t slot = top.blockStart + top.cursor;
    const int64_t length = OutputLength();
    const int64_t target = RoundUp(length, targetAlignment);
    if (top.cursor + width > top.blockSize || slot + width > length)
        ErrorString(Format("OffsetBlobWriter: pointer at %lld runs past its %lld-byte block", static_cast<long long>(top.cursor), static_cast<long long>(top.blockSize)));
    else
        StoreOffset(slot, nonNull ? target - slot : 0);

    if (record != nullptr)
    {
        if (nonNull)
            *record = OffsetPointerRecord{slot, target, length};
        else
            *record = OffsetPointerRecord();
    }
    top.cursor += width;
}

void OffsetBlobWriter::ShareIdenticalData(const OffsetPointerRecord& record, int step)
{
    if (!m_ShareIdenticalData)
        return;
    if (record.targetStart == 0 || record.targetStart == OffsetPointerRecord::kNull)
        return;
    const int64_t length = OutputLength();
    if (record.targetStart > length)
        return;
    const int64_t n = length - record.targetStart;
    if (step < 1)
        step = 1;
    const uint8_t* bytes = m_Output->data();
    for (int64_t s = 0; s < record.targetStart; s += step)
    {
        if (s + n > record.outputLengthBeforeTarget)
            break;
        if (std::memcmp(bytes + s, bytes + record.targetStart, static_cast<size_t>(n)) == 0)
        {
            StoreOffset(record.slotPosition, s - record.slotPosition);
            m_Output->resize_filled(static_cast<size_t>(record.outputLengthBeforeTarget), 0);
            return;
        }
    }
}
