/*
 * Keeps the bytes of each constant buffer in m_Records and the matching keys in m_Keys, two
 * parallel vectors in which one index addresses both. Set creates or refreshes an entry, Find
 * turns a name and size into its index, and Write patches bytes at that index. Upload sends
 * changed copies to pooled GL buffers and binds them; MarkUsed has to come after it, because
 * Upload can swap an entry's buffer. Entries are only appended, so an index stays valid until
 * Clear.
 */
#include "Runtime/GfxDevice/opengles/ConstantBufferCacheGLES.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"

ConstantBufferCacheGLES::ConstantBufferCacheGLES(DataBufferPoolGLES& pool)
    : m_Pool(pool)
{
}

ConstantBufferCacheGLES::~ConstantBufferCacheGLES() { Clear(); }

void ConstantBufferCacheGLES::Clear()
{
    for (Record& record : m_Records)
        if (record.buffer != nullptr)
            record.buffer->Release();
    m_Records.clear();
    m_Keys.clear();
}

void ConstantBufferCacheGLES::Set(int nameID, int size, const void* data)
{
    if (size <= 0)
    {
        ErrorString(Format("OpenGL: constant buffer %d of size %d refused", nameID, size));
        return;
    }
    const uint64_t key = Key(nameID, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        // Null data for an existing entry changes nothing: neither its bytes nor its dirty flag.
        if (data != nullptr)
        {
            // The key contains the size, so a match guarantees that the stored copy holds exactly
            // this many bytes.
            std::memcpy(m_Records[i].data.data(), data, static_cast<size_t>(size));
            m_Records[i].dirty = true;
        }
        return;
    }
    Record record;
    record.data.assign(static_cast<size_t>(size), 0);
    if (data != nullptr)
        std::memcpy(record.data.data(), data, static_cast<size_t>(size));
    record.buffer = m_Pool.Acquire(size, kDataBufferConstant, false);
    record.binding = -1;
    // A new entry starts dirty even when zeroed, since the buffer was acquired without clearing
    // and may hold a former owner's bytes.
    record.dirty = true;
    m_Records.push_back(std::move(record));
    m_Keys.push_back(key);
}

uint32_t ConstantBufferCacheGLES::Find(int nameID, int bindingPoint, int size)
{
    const uint64_t key = Key(nameID, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            if (bindingPoint >= 0)
                m_Records[i].binding = static_cast<int16_t>(bindingPoint);
            return static_cast<uint32_t>(i);
        }
    return kNotFound;
}

void ConstantBufferCacheGLES::ResetBindings()
{
    for (Record& record : m_Records)
        record.binding = -1;
}

void ConstantBufferCacheGLES::Write(uint32_t index, int offset, const void* data, int length)
{
    if (index >= m_Records.size() || data == nullptr)
        return;
    Record& record = m_Records[index];
    // The sum is formed in size_t so it cannot overflow an int. In a 64-byte entry, 8 bytes at
    // offset 60 end at 68 and are refused.
    if (offset < 0 || length < 0 || static_cast<size_t>(offset) + static_cast<size_t>(length) > record.data.size())
    {
        ErrorString(Format("OpenGL: constant buffer write of %d bytes at %d is outside its %d bytes", length, offset,
                           static_cast<int>(record.data.size())));
        return;
    }
    uint8_t* target = record.data.data() + offset;
    if (length == 4)
    {
        uint32_t current, value;
        std::memcpy(&current, target, 4);
        std::memcpy(&value, data, 4);
        if (current == value)
            return;
    }
    else if (std::memcmp(target, data, static_cast<size_t>(length)) == 0)
        return;
    std::memcpy(target, data, static_cast<size_t>(length));
    record.dirty = true;
}

void ConstantBufferCacheGLES::Upload()
{
    for (Record& record : m_Records)
    {
        if (record.buffer == nullptr)
            continue;
        if (record.dirty)
        {
            const int size = static_cast<int>(record.data.size());
            // The GPU may still be reading the old contents, so they are not overwritten.
            // Releasing first parks the busy buffer in the pool's pending list, so Acquire cannot
            // return the same one.
            if (record.buffer->IsInUse())
            {
                record.buffer->Release();
                record.buffer = m_Pool.Acquire(size, kDataBufferConstant, false);
            }
            record.buffer->Upload(0, size, record.data.data());
        }
        // Clean entries are bound as well; only the upload depends on the dirty flag.
        if (record.binding >= 0)
            m_Pool.GetApi().BindUniformBuffer(record.binding, record.buffer->GetBuffer());
        record.dirty = false;
    }
}

void ConstantBufferCacheGLES::MarkUsed()
{
    for (Record& record : m_Records)
        if (record.binding >= 0 && record.buffer != nullptr)
            record.buffer->MarkUsed();
}
