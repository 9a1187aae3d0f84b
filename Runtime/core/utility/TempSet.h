#pragma once
// TempSet<T>: a set of pointers or integers for the length of one walk (the
// consistency checks and hierarchy walks that must enter each object once).
// Open addressing with linear probing in the frame's scratch memory: a walk
// over a freshly cloned or destroyed hierarchy allocates no heap, where a
// node-based set would allocate a node for every object. Growth doubles at
// half load, so a walk stays linear in what it visits. Should the scratch
// memory refuse to grow (the array logs it), a value is still answered as
// new but not remembered: every caller's walk is bounded by its own lists.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/core/utility/DynamicArray.h"

template<class T>
class TempSet
{
    static_assert(std::is_pointer<T>::value || std::is_integral<T>::value, "TempSet holds pointers or integers");

public:
    TempSet() = default;
    TempSet(const TempSet&) = delete;
    TempSet& operator=(const TempSet&) = delete;

    // True when value was not in the set yet (it is now).
    bool Insert(T value)
    {
        if (value == T())
        {
            const bool added = !m_HasEmpty;
            m_HasEmpty = true;
            return added;
        }
        if ((m_Count + 1) * 2 > m_Slots.size() && !Grow() && m_Count + 1 >= m_Slots.size())
            return true;
        if (!Place(m_Slots, value))
            return false;
        ++m_Count;
        return true;
    }

    bool Contains(T value) const
    {
        if (value == T())
            return m_HasEmpty;
        if (m_Slots.empty())
            return false;
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(value) & mask;; i = (i + 1) & mask)
        {
            if (m_Slots[i] == value)
                return true;
            if (m_Slots[i] == T())
                return false;
        }
    }

private:
    static size_t Hash(T value)
    {
        uint64_t bits;
        if constexpr (std::is_pointer<T>::value)
            bits = uint64_t(reinterpret_cast<uintptr_t>(value)) >> 3;
        else
            bits = uint64_t(value);
        return size_t((bits * 0x9E3779B97F4A7C15ull) >> 17);
    }

    static bool Place(dynamic_array<T>& slots, T value)
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = Hash(value) & mask;; i = (i + 1) & mask)
        {
            if (slots[i] == value)
                return false;
            if (slots[i] == T())
            {
                slots[i] = value;
                return true;
            }
        }
    }

    bool Grow()
    {
        dynamic_array<T> larger(kMemTempAlloc);
        if (!larger.resize_filled(m_Slots.empty() ? 32 : m_Slots.size() * 2, T()))
            return false;
        for (T value : m_Slots)
        {
            if (value != T())
                Place(larger, value);
        }
        m_Slots = std::move(larger);
        return true;
    }

    dynamic_array<T> m_Slots{kMemTempAlloc};
    size_t m_Count = 0;
    bool m_HasEmpty = false;
};
