/*
 * Turns field values into a flat byte stream: Transfer picks a layout from the type's
 * TransferShape at compile time, recurses into elements and hands the finished values to m_Cache.
 * Field names and meta flags are dropped, so a reader has to ask for the same fields in the same
 * order. The caller starts the writer through GetCachedWriter before the first field and completes
 * it after the last.
 */
#pragma once
// Appends field values to a block stream in native (little-endian) order.
#include <cstring>
#include <map>
#include <set>

#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferBase.h"

// Maps an InstanceID to its stored {file ID, path ID} while a serialized file
// is written; without one the persistent manager answers.
class SerializedReferenceMapper
{
public:
    virtual ~SerializedReferenceMapper();
    virtual void InstanceIDToReference(InstanceID id, SerializedObjectReference& out) = 0;
};

class BinaryWriteTransfer : public TransferBase
{
public:
    static constexpr bool kIsWriting = true;

    explicit BinaryWriteTransfer(uint32_t options = 0) : TransferBase(options) {}

    CachedBlockWriter& GetCachedWriter() { return m_Cache; }
    void SetReferenceMapper(SerializedReferenceMapper* mapper) { m_Mapper = mapper; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);

    void Align() { m_Cache.Align(); }
    void TransferTypelessDataHeader(uint32_t& size, const char*, uint32_t = 0) { m_Cache.WriteValue(size); }
    void TransferTypelessData(uint32_t size, const void* data)
    {
        if (size > 0 && data != nullptr)
            m_Cache.WriteLarge(data, size);
        m_Cache.Align();
    }

    void WriteReference(InstanceID id);

private:
    CachedBlockWriter m_Cache;
    // Not owned; it has to stay alive while references are written.
    SerializedReferenceMapper* m_Mapper = nullptr;
};

template<class T>
void BinaryWriteTransfer::Transfer(T& data, const char*, uint32_t)
{
    typedef SerializeTraits<T> Traits;
    constexpr TransferShape shape = Traits::kShape;
    if constexpr (shape == TransferShape::kBasic)
    {
        m_Cache.WriteValue(data);
    }
    else if constexpr (shape == TransferShape::kString)
    {
        // A string is its length, its bytes and zeros up to a multiple of 4: "abc" at an aligned
        // position takes 4 + 3 + 1 = 8 bytes.
        const int32_t length = static_cast<int32_t>(Traits::Size(data));
        m_Cache.WriteValue(length);
        m_Cache.WriteLarge(Traits::Data(data), size_t(length));
        m_Cache.Align();
    }
    else if constexpr (shape == TransferShape::kArray)
    {
        // No padding follows the elements, so three one-byte values take 4 + 3 = 7 bytes and a
        // caller that needs alignment calls Align.
        const int32_t count = static_cast<int32_t>(Traits::Size(data));
        m_Cache.WriteValue(count);
        typename Traits::value_type* elements = Traits::Data(data);
        for (int32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }
    else if constexpr (shape == TransferShape::kMap)
    {
        const int32_t count = static_cast<int32_t>(data.size());
        m_Cache.WriteValue(count);
        for (auto& pair : data)
        {
            // Map keys are const while Transfer takes a mutable reference, hence the copy.
            typename Traits::key_type key = pair.first;
            Transfer(key, "first");
            Transfer(pair.second, "second");
        }
    }
    else if constexpr (shape == TransferShape::kSet)
    {
        const int32_t count = static_cast<int32_t>(data.size());
        m_Cache.WriteValue(count);
        for (const auto& element : data)
        {
            // Set elements are const too and need the same copy.
            typename Traits::value_type copy = element;
            Transfer(copy, "data");
        }
    }
    else if constexpr (shape == TransferShape::kReference)
    {
        WriteReference(Traits::GetInstanceID(data));
    }
    else
    {
        Traits::Transfer(data, *this);
    }
}
