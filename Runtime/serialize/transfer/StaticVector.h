#pragma once
// A vector with a fixed capacity held inline, for fields whose element count
// has a known limit. Stored as an array; its type trees name it
// "staticvector". A stored count above the capacity cannot be read into it.
#include <cstddef>
#include <utility>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"

template<class T, size_t kCapacity>
class static_vector
{
public:
    typedef T value_type;

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    static constexpr size_t capacity() { return kCapacity; }
    T* data() { return m_Elements; }
    const T* data() const { return m_Elements; }
    T* begin() { return m_Elements; }
    T* end() { return m_Elements + m_Size; }
    const T* begin() const { return m_Elements; }
    const T* end() const { return m_Elements + m_Size; }
    T& operator[](size_t index) { return m_Elements[index]; }
    const T& operator[](size_t index) const { return m_Elements[index]; }

    // False (and nothing changed) beyond the capacity.
    bool push_back(const T& value)
    {
        if (m_Size >= kCapacity)
            return false;
        m_Elements[m_Size++] = value;
        return true;
    }
    // New elements are value-initialised; false (and nothing changed) beyond the capacity.
    bool resize(size_t count)
    {
        if (count > kCapacity)
            return false;
        for (size_t i = m_Size; i < count; ++i)
            m_Elements[i] = T();
        m_Size = count;
        return true;
    }
    void clear() { m_Size = 0; }

private:
    T m_Elements[kCapacity] = {};
    size_t m_Size = 0;
};

template<class T, size_t kCapacity>
struct SerializeTraits<static_vector<T, kCapacity>>
{
    typedef T value_type;
    static constexpr TransferShape kShape = TransferShape::kArray;
    static const char* GetTypeString() { return "staticvector"; }
    static size_t Size(const static_vector<T, kCapacity>& a) { return a.size(); }
    static bool Resize(static_vector<T, kCapacity>& a, size_t count, MemoryLabel) { return a.resize(count); }
    static T* Data(static_vector<T, kCapacity>& a) { return a.data(); }
};
