#pragma once
// Self-relative pointers and the arrays built on them, so that a constant
// with everything it reaches can live in one block and move as raw bytes.
// Stored forms hold no pointer: a pointer's target is stored inline at the
// pointer's place, an offset array as a count and its elements, a static
// array as its capacity and every entry.
//
// Readers allocate targets and arrays from the blob allocator the owner
// installs for the duration of its constant's transfer (BlobAllocatorScope).
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/animation/vantim/Allocator.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"

namespace vantim
{
template<class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    // Copies would point somewhere else: records holding these are built in place.
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + m_Offset); }
    void Set(T* target) { m_Offset = target == nullptr ? 0 : reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this); }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }

    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int64_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8, "an offset pointer is 64 bits");

// {count, pointer to count contiguous elements}; count 0 goes with null.
template<class T>
struct OffsetArray
{
    uint32_t count = 0;
    OffsetPtr<T> data;

    OffsetArray() = default;
    OffsetArray(const OffsetArray&) = delete;
    OffsetArray& operator=(const OffsetArray&) = delete;

    uint32_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* begin() const { return data.Get(); }
    T* end() const { return data.Get() + count; }
    T& operator[](size_t i) const { return data.Get()[i]; }
    // Fresh, default-filled elements from the allocator; false (and empty) when it has none.
    bool Allocate(memory::Allocator& allocator, uint32_t n);
};

// Fixed capacity stored inline; every entry always exists.
template<class T, size_t kCapacity>
struct StaticArray
{
    T elements[kCapacity];

    static constexpr size_t capacity() { return kCapacity; }
    T& operator[](size_t i) { return elements[i]; }
    const T& operator[](size_t i) const { return elements[i]; }
    T* begin() { return elements; }
    T* end() { return elements + kCapacity; }
    const T* begin() const { return elements; }
    const T* end() const { return elements + kCapacity; }
};

// The allocator readers take targets and arrays from, on this thread.
class BlobAllocatorScope
{
public:
    explicit BlobAllocatorScope(memory::Allocator* allocator);
    ~BlobAllocatorScope();
    BlobAllocatorScope(const BlobAllocatorScope&) = delete;
    BlobAllocatorScope& operator=(const BlobAllocatorScope&) = delete;

    static memory::Allocator* Current();

    // A stored static array longer than its capacity is read into a staging
    // buffer; the first entries are kept when the scope ends, the surplus dropped.
    static void* StageSurplus(void* target, size_t capacityBytes, size_t stagedBytes, size_t elementSize,
                              void (*construct)(void*, size_t));
    static void* StagedData(void* target);
    static size_t SurplusCount();

private:
    memory::Allocator* m_Previous;
    size_t m_FirstStaged;
};

// How much a stored blob size may reserve before the read: data cannot make
// the first block larger than its own bytes warrant.
template<class TransferFunction>
uint64_t BlobReserveLimit(TransferFunction& transfer)
{
    constexpr uint64_t kOtherReadersLimit = 1u << 20;
    if constexpr (requires { transfer.GetCachedReader().GetBytesLeft(); })
        return uint64_t(transfer.GetCachedReader().GetBytesLeft()) * 4 + 4096;
    else
        return kOtherReadersLimit;
}

template<class T>
T* NewBlobRecord(memory::Allocator& allocator)
{
    static_assert(std::is_trivially_destructible_v<T>, "blob records are never destroyed one by one");
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

template<class T>
bool OffsetArray<T>::Allocate(memory::Allocator& allocator, uint32_t n)
{
    count = 0;
    data.Set(nullptr);
    if (n == 0)
        return true;
    void* memory = allocator.Allocate(uint64_t(n) * sizeof(T), alignof(T));
    if (memory == nullptr)
        return false;
    T* elements = static_cast<T*>(memory);
    for (uint32_t i = 0; i < n; ++i)
        new (elements + i) T();
    data.Set(elements);
    count = n;
    return true;
}

template<class T>
template<class TransferFunction>
void OffsetPtr<T>::Transfer(TransferFunction& transfer)
{
    // A null target gets its defaults first, for readers and writers alike,
    // so a written constant always holds every record.
    if (IsNull())
        if (memory::Allocator* allocator = BlobAllocatorScope::Current())
            Set(NewBlobRecord<T>(*allocator));
    if (T* target = Get())
    {
        transfer.Transfer(*target, "data");
        return;
    }
    // No memory: the stored fields are consumed into a throw-away record.
    T scratch;
    transfer.Transfer(scratch, "data");
}
} // namespace vantim

template<class T>
struct SerializeTraits<vantim::OffsetArray<T>>
{
    typedef T value_type;
    static constexpr TransferShape kShape = TransferShape::kArray;
    static const char* GetTypeString() { return "vector"; }
    static size_t Size(const vantim::OffsetArray<T>& a) { return a.count; }
    // Always fresh elements: what an earlier read left stays behind unused.
    static bool Resize(vantim::OffsetArray<T>& a, size_t count, MemoryLabel)
    {
        if (count > UINT32_MAX)
            return false;
        if (count == 0)
        {
            a.count = 0;
            a.data.Set(nullptr);
            return true;
        }
        vantim::memory::Allocator* allocator = vantim::BlobAllocatorScope::Current();
        if (allocator == nullptr)
        {
            a.count = 0;
            a.data.Set(nullptr);
            return count == 0;
        }
        return a.Allocate(*allocator, uint32_t(count));
    }
    static T* Data(vantim::OffsetArray<T>& a) { return a.data.Get(); }
};

template<class T, size_t kCapacity>
struct SerializeTraits<vantim::StaticArray<T, kCapacity>>
{
    typedef T value_type;
    static constexpr TransferShape kShape = TransferShape::kArray;
    static const char* GetTypeString() { return "staticvector"; }
    static size_t Size(const vantim::StaticArray<T, kCapacity>&) { return kCapacity; }
    // Fewer stored entries fill the first ones and leave the rest; more are
    // read into a staging buffer whose first kCapacity entries are kept.
    static bool Resize(vantim::StaticArray<T, kCapacity>& a, size_t count, MemoryLabel)
    {
        if (count <= kCapacity)
            return true;
        return vantim::BlobAllocatorScope::StageSurplus(a.elements, sizeof(a.elements), count * sizeof(T), sizeof(T),
                                                        [](void* p, size_t n) {
                                                            for (size_t i = 0; i < n; ++i)
                                                                new (static_cast<T*>(p) + i) T();
                                                        }) != nullptr;
    }
    static T* Data(vantim::StaticArray<T, kCapacity>& a)
    {
        void* staged = vantim::BlobAllocatorScope::StagedData(a.elements);
        return staged != nullptr ? static_cast<T*>(staged) : a.elements;
    }
};
