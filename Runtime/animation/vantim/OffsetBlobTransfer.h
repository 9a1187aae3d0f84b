#pragma once
// Drives the offset blob writer over a Vantim constant's transfer function,
// so the constant and everything it reaches become one position-independent
// block laid out as the records are in memory: every value at its natural
// alignment, every pointer's target appended after it, null pointers null.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/animation/vantim/OffsetPtr.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/serialize/blob/OffsetBlobWriter.h"
#include "Runtime/serialize/transfer/TransferBase.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

namespace vantim
{
struct float3;
struct float4;

class OffsetBlobTransfer : public TransferBase
{
public:
    static constexpr bool kIsWriting = true;

    explicit OffsetBlobTransfer(OffsetBlobWriter& writer) : m_Writer(writer) {}

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    // Stream alignment has no meaning in memory.
    void Align() {}

    // Writes the root record and what it reaches.
    template<class T>
    void WriteRoot(T& root)
    {
        m_Writer.ReserveArrayData(int64_t(sizeof(T)), &root, int(alignof(T)));
        root.Transfer(*this);
        m_Writer.PopContext();
    }

private:
    template<class T>
    struct IsOffsetPtr : std::false_type {};
    template<class T>
    struct IsOffsetPtr<OffsetPtr<T>> : std::true_type {};
    template<class T>
    struct IsOffsetArray : std::false_type {};
    template<class T>
    struct IsOffsetArray<OffsetArray<T>> : std::true_type {};
    template<class T>
    struct IsStaticArray : std::false_type {};
    template<class T, size_t N>
    struct IsStaticArray<StaticArray<T, N>> : std::true_type {};

    OffsetBlobWriter& m_Writer;
};

template<class T>
void OffsetBlobTransfer::Transfer(T& data, const char*, uint32_t)
{
    if constexpr (std::is_arithmetic_v<T>)
    {
        m_Writer.Align(int(alignof(T)));
        m_Writer.WriteValue(data);
    }
    else if constexpr (IsOffsetPtr<T>::value)
    {
        m_Writer.Align(8);
        auto* target = data.Get();
        typedef std::remove_pointer_t<decltype(target)> Target;
        OffsetPointerRecord record;
        m_Writer.WriteOffsetPointer(target != nullptr, &record, int(alignof(Target)));
        if (target != nullptr)
        {
            m_Writer.ReserveArrayData(int64_t(sizeof(Target)), target, int(alignof(Target)));
            Transfer(*target, "data");
            m_Writer.PopContext();
        }
    }
    else if constexpr (IsOffsetArray<T>::value)
    {
        // The pair is a record of its own: its count sits at the pointer's alignment.
        m_Writer.Align(int(alignof(T)));
        m_Writer.WriteValue(data.count);
        m_Writer.Align(8);
        auto* elements = data.data.Get();
        typedef std::remove_pointer_t<decltype(elements)> Element;
        const bool nonNull = data.count > 0 && elements != nullptr;
        OffsetPointerRecord record;
        m_Writer.WriteOffsetPointer(nonNull, &record, int(alignof(Element)));
        if (nonNull)
        {
            m_Writer.ReserveArrayData(int64_t(sizeof(Element)) * data.count, elements, int(alignof(Element)));
            for (uint32_t i = 0; i < data.count; ++i)
                Transfer(elements[i], "data");
            m_Writer.PopContext();
        }
    }
    else if constexpr (IsStaticArray<T>::value)
    {
        for (auto& element : data)
            Transfer(element, "data");
    }
    else if constexpr (std::is_same_v<T, float3> || std::is_same_v<T, float4>)
    {
        // All four lanes, as the record holds them.
        m_Writer.Align(16);
        m_Writer.WriteValue(data.x);
        m_Writer.WriteValue(data.y);
        m_Writer.WriteValue(data.z);
        if constexpr (std::is_same_v<T, float4>)
            m_Writer.WriteValue(data.w);
        else
            m_Writer.WriteValue(data.unused);
    }
    else if constexpr (std::is_same_v<T, Vector2f>)
    {
        m_Writer.Align(4);
        m_Writer.WriteValue(data.x);
        m_Writer.WriteValue(data.y);
    }
    else
    {
        m_Writer.Align(int(alignof(T)));
        data.Transfer(*this);
        m_Writer.Align(int(alignof(T)));
    }
}

// The record and what it reaches as one position-independent byte block
// (root at 0, 8-byte offsets, native order); false when the writer failed.
template<class T>
bool WriteOffsetBlob(const T& root, dynamic_array<uint8_t>& blob)
{
    blob.clear();
    // This machine's layout: 8-byte offsets, native byte order, nothing folded.
    constexpr int32_t kEightBytePointerPlatform = -2;
    OffsetBlobWriter writer(blob, 0, kEightBytePointerPlatform);
    OffsetBlobTransfer transfer(writer);
    transfer.WriteRoot(const_cast<T&>(root));
    return writer.GetContextDepth() == 0 && !blob.empty();
}

// A private copy of the record in one block: the holder's block when it still
// takes the copy from its first 16-aligned byte, else a new one from the
// allocator (the old one given back). Null, keeping no copy, when no block can hold it.
template<class T>
T* CopyIntoOffsetBlob(const T& root, memory::Allocator& allocator, void*& block, uint64_t& blockSize)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    if (!WriteOffsetBlob(root, blob))
        return nullptr;
    const uint64_t needed = blob.size();
    auto fits = [&](void* start, uint64_t size) {
        const uintptr_t aligned = memory::AlignUp(reinterpret_cast<uintptr_t>(start), 16);
        return start != nullptr && aligned - reinterpret_cast<uintptr_t>(start) + needed <= size;
    };
    if (!fits(block, blockSize))
    {
        allocator.Deallocate(block);
        block = allocator.Allocate(needed, 16);
        blockSize = block != nullptr ? needed : 0;
        if (!fits(block, blockSize))
            return nullptr;
    }
    void* destination = reinterpret_cast<void*>(memory::AlignUp(reinterpret_cast<uintptr_t>(block), 16));
    std::memcpy(destination, blob.data(), size_t(needed));
    return static_cast<T*>(destination);
}
} // namespace vantim

// Instantiates a record's transfer for every back-end the Vantim records go
// through (the including file supplies the transfer headers).
#define NORVA_INSTANTIATE_VANTIM_TRANSFER(TYPE) \
    NORVA_INSTANTIATE_TRANSFER(TYPE)            \
    template void TYPE::Transfer<OffsetBlobTransfer>(OffsetBlobTransfer&);
