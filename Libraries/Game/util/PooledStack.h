#pragma once
// A stack over a list whose slots are kept when entries are popped, so a
// stack that grows and shrinks every frame stops allocating.
#include <cstdint>
#include <vector>

#include "Libraries/Game/GameError.h"

namespace Game
{
template<class T>
class PooledStack
{
public:
    void Push(const T& value)
    {
        const int32_t c = m_Count;
        ++m_Count;
        if (size_t(c) < m_Slots.size())
            m_Slots[size_t(c)] = value;
        else
            m_Slots.push_back(value);
    }
    T Peek() const { return m_Count >= 1 ? m_Slots[size_t(m_Count - 1)] : T{}; }
    T Pop()
    {
        T value = Peek();
        if (m_Count < 1)
            return value;
        --m_Count;
        m_Slots[size_t(m_Count)] = T{};
        return value;
    }
    int32_t Count() const { return m_Count; }
    void Clear()
    {
        m_Slots.clear();
        m_Count = 0;
    }
    const std::vector<T>& Slots() const { return m_Slots; }

private:
    int32_t m_Count = 0;
    std::vector<T> m_Slots;
};

// Assigns value when it differs; true when it did.
template<class T>
bool SetIfChanged(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// An array of count copies of value; a negative count is an Overflow error,
// as an array of negative length is.
template<class T>
std::vector<T> FilledArray(const T& value, int32_t count)
{
    if (count < 0)
        Raise(GameErrorKind::Overflow, "Arithmetic operation resulted in an overflow.");
    return std::vector<T>(size_t(count), value);
}
} // namespace Game
