#pragma once
// Reads field values from a block stream: BinaryReadTransfer in native order,
// SwappedBinaryReadTransfer with every 2-, 4- and 8-byte value reversed.
// Every count and length is checked against the bytes left in the object's
// range before a container is sized by it.
#include <cstring>
#include <string>

#include "Runtime/serialize/files/ResourceImage.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferBase.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"

template<class Derived, bool kSwap>
class StreamedBinaryRead : public TransferBase
{
public:
    static constexpr bool kIsReading = true;

    explicit StreamedBinaryRead(uint32_t options = 0, MemoryLabel label = kMemBaseObject) : TransferBase(options, label) {}

    CachedBlockReader& GetCachedReader() { return m_Cache; }
    bool IsDataByteSwapped() const { return kSwap; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);

    void Align() { m_Cache.Align4(); }

    void TransferTypelessDataHeader(uint32_t& size, const char*, uint32_t = 0)
    {
        ReadBasic(size);
        if (size > m_Cache.GetBytesLeft())
        {
            m_Cache.CheckOutOfRange(m_Cache.GetPosition(), size);
            size = 0;
        }
    }
    // Without a buffer the bytes are stepped over.
    void TransferTypelessData(uint32_t size, void* data)
    {
        if (size > 0)
        {
            if (data != nullptr)
                m_Cache.ReadLarge(data, size);
            else
                m_Cache.Skip(size);
        }
        m_Cache.Align4();
    }

    template<class T>
    void ReadBasic(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored byte other than 0 is true; a bool never holds another value.
            uint8_t byte = 0;
            m_Cache.ReadValue(byte);
            value = byte != 0;
        }
        else
        {
            m_Cache.ReadValue(value);
            if constexpr (kSwap)
                SwapEndianBytes(value);
        }
    }

    // A stored count that cannot fit in the bytes left is corruption: the
    // message, zeros from then on, and an empty container.
    int32_t ReadCount(size_t minimumElementSize)
    {
        int32_t count = 0;
        ReadBasic(count);
        // Elements that store nothing cannot be counted by the data.
        if (count < 0 || (count > 0 && minimumElementSize == 0) || uint64_t(count) * minimumElementSize > m_Cache.GetBytesLeft())
        {
            m_Cache.CheckOutOfRange(m_Cache.GetPosition(), SIZE_MAX);
            return 0;
        }
        return count;
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    CachedBlockReader m_Cache;
};

template<class Derived, bool kSwap>
template<class T>
void StreamedBinaryRead<Derived, kSwap>::Transfer(T& data, const char*, uint32_t)
{
    typedef SerializeTraits<T> Traits;
    constexpr TransferShape shape = Traits::kShape;
    if constexpr (shape == TransferShape::kBasic)
    {
        ReadBasic(data);
    }
    else if constexpr (shape == TransferShape::kString)
    {
        const int32_t length = ReadCount(1);
        std::string text(size_t(length), '\0');
        if (length > 0)
            m_Cache.ReadLarge(text.data(), size_t(length));
        Traits::Assign(data, text.data(), text.size(), m_MemoryLabel);
        m_Cache.Align4();
    }
    else if constexpr (shape == TransferShape::kArray)
    {
        typedef typename Traits::value_type Element;
        int32_t count = ReadCount(MinimumStoredSize<Element>());
        if (!Traits::Resize(data, size_t(count), m_MemoryLabel))
        {
            Traits::Resize(data, 0, m_MemoryLabel);
            m_Cache.CheckOutOfRange(m_Cache.GetPosition(), SIZE_MAX);
            return;
        }
        Element* elements = Traits::Data(data);
        if constexpr (SerializeTraits<Element>::kShape == TransferShape::kBasic && !kSwap)
        {
            if (count > 0)
                m_Cache.ReadLarge(elements, size_t(count) * sizeof(Element));
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
                Self().Transfer(elements[i], "data");
        }
    }
    else if constexpr (shape == TransferShape::kMap)
    {
        typedef typename Traits::key_type Key;
        typedef typename Traits::mapped_type Value;
        const int32_t count = ReadCount(MinimumStoredSize<Key>() + MinimumStoredSize<Value>());
        data.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            Key key{};
            Value value{};
            Self().Transfer(key, "first");
            Self().Transfer(value, "second");
            data.insert_or_assign(std::move(key), std::move(value));
        }
    }
    else if constexpr (shape == TransferShape::kSet)
    {
        typedef typename Traits::value_type Element;
        const int32_t count = ReadCount(MinimumStoredSize<Element>());
        data.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            Element element{};
            Self().Transfer(element, "data");
            data.insert(std::move(element));
        }
    }
    else if constexpr (shape == TransferShape::kReference)
    {
        SerializedObjectReference reference;
        ReadBasic(reference.fileID);
        ReadBasic(reference.pathID);
        InstanceID id = reference.fileID;
        if (HasOption(kSerializeGameRelease))
            SerializedReferenceToInstanceID(reference, id);
        Traits::SetInstanceIDForRead(data, id, HasOption(kThreadedDeferredReferences));
    }
    else
    {
        Traits::Transfer(data, Self());
    }
}

class BinaryReadTransfer : public StreamedBinaryRead<BinaryReadTransfer, false>
{
public:
    using StreamedBinaryRead::StreamedBinaryRead;

    // The companion files of the serialized file being read, for transfer
    // functions that take their bulk data from them; null when there is none.
    void SetResourceImages(const ResourceImageGroup* images) { m_ResourceImages = images; }
    const ResourceImage* GetResourceImage(ResourceImageSlot slot) const
    {
        return m_ResourceImages != nullptr && slot >= 0 && slot < kResourceImageSlotCount ? m_ResourceImages->images[slot] : nullptr;
    }

private:
    const ResourceImageGroup* m_ResourceImages = nullptr;
};

class SwappedBinaryReadTransfer : public StreamedBinaryRead<SwappedBinaryReadTransfer, true>
{
public:
    using StreamedBinaryRead::StreamedBinaryRead;
};
