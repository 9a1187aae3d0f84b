#pragma once
// A stack that keeps its first N entries inline and doubles onto the heap
// only when a traversal goes deeper than that.
#include <cstdint>
#include <cstddef>

#include "Runtime/physics2d/solver/b2Settings.h"

template<typename T, int32_t N>
class b2GrowableStack
{
public:
    b2GrowableStack() : m_stack(m_array), m_count(0), m_capacity(N) {}
    ~b2GrowableStack()
    {
        if (m_stack != m_array)
            b2Free(m_stack);
    }
    b2GrowableStack(const b2GrowableStack&) = delete;
    b2GrowableStack& operator=(const b2GrowableStack&) = delete;

    void Push(const T& element)
    {
        if (m_count == m_capacity)
            m_stack = b2GrowArray(m_stack, m_count, &m_capacity, m_array);
        m_stack[m_count] = element;
        ++m_count;
    }

    T Pop()
    {
        b2Assert(m_count > 0);
        --m_count;
        return m_stack[m_count];
    }

    size_t GetCount() const { return m_count; }

private:
    T* m_stack;
    T m_array[N];
    size_t m_count;
    size_t m_capacity;
};
