#pragma once
// Drives the offset blob writer over a Vantim constant's transfer function,
// so the constant and everything it reaches become one position-independent
// block laid out as the records are in memory: every value at its natural
// alignment, every pointer's target appended after it, null pointers null.
#include <cstdint>
#include <type_traits>

#include "Runtime/animation/vantim/OffsetPtr.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/serialize/blob/OffsetBlobWriter.h"
#include "Runtime/serialize/transfer/TransferBase.h"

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
} // namespace vantim
