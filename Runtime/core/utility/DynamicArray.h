#pragma once
// dynamic_array<T>: the engine's growable array. Storage comes from the memory
// manager under the array's label; growth doubles. An array may refer to
// memory it does not own (static data): bit 63 of the capacity marks it, such
// memory is never freed and is copied before the capacity changes.
//
// Growth that cannot be served (size overflow or out of memory) is logged and
// leaves the array unchanged; reserve and resize report it by returning false.

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/core/memory/MemoryManager.h"

// Logs why an array could not grow to count elements.
void ReportDynamicArrayGrowthFailure(size_t count, size_t elementSize, MemoryLabel label, bool overflow);

template<class T>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    static constexpr uint64_t kNotOwnedBit = uint64_t(1) << 63;
    static constexpr size_t kAlignment = alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment;

    constexpr dynamic_array() noexcept : m_Data(nullptr), m_Label(kMemDynamicArray), m_Size(0), m_Capacity(0) {}
    constexpr explicit dynamic_array(MemoryLabel label) noexcept : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    // Empty when the room cannot be had: a caller sizing by data checks size().
    dynamic_array(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : dynamic_array(label) { (void)resize_filled(count, value); }

    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { clear_and_free(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
        {
            if (m_Label != other.m_Label)
                clear_and_free();
            m_Label = other.m_Label;
            assign(other.begin(), other.end());
        }
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            clear_and_free();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // Refers to size elements at data without owning them.
    void assign_external(T* data, size_t size)
    {
        clear_and_free();
        m_Data = data;
        m_Size = size;
        m_Capacity = size | kNotOwnedBit;
    }

    // An empty array over room for capacity elements at data that it does not
    // own: elements are added there in place until it is full, and growing
    // past it moves them to storage of the array's own.
    void assign_external_storage(T* data, size_t capacity)
    {
        clear_and_free();
        m_Data = data;
        m_Size = 0;
        m_Capacity = capacity | kNotOwnedBit;
    }

    // Replaces the contents by a copy of [first, last); the capacity becomes exact
    // when the array has to grow.
    bool assign(const T* first, const T* last)
    {
        const size_t count = size_t(last - first);
        clear();
        if (count > capacity() || !owns_data())
        {
            clear_and_free();
            if (!reserve(count))
                return false;
        }
        for (size_t i = 0; i < count; ++i)
            new (m_Data + i) T(first[i]);
        m_Size = count;
        return true;
    }

    bool reserve(size_t count)
    {
        if (count <= capacity())
            return true;
        return reallocate(count, true);
    }
    // As reserve, but a failure logs nothing: for callers that report it
    // themselves, once, and would otherwise repeat the line every frame.
    bool try_reserve(size_t count)
    {
        if (count <= capacity())
            return true;
        return reallocate(count, false);
    }

    void shrink_to_fit()
    {
        if (owns_data() && m_Size < capacity())
        {
            if (m_Size == 0)
                clear_and_free();
            else
                reallocate(m_Size, true);
        }
    }

    void clear_and_free()
    {
        destroy_range(m_Data, m_Data + m_Size);
        if (owns_data() && m_Data != nullptr)
            FreeMemory(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    // Keeps the storage. Not-owned memory is dropped, since its elements belong to someone else.
    void clear()
    {
        if (!owns_data())
        {
            m_Data = nullptr;
            m_Capacity = 0;
            m_Size = 0;
            return;
        }
        destroy_range(m_Data, m_Data + m_Size);
        m_Size = 0;
    }

    bool push_back(const T& value)
    {
        if (m_Size + 1 > capacity())
        {
            // The value may live inside this array: copy it before the storage moves.
            T copy(value);
            if (!grow())
                return false;
            new (m_Data + m_Size) T(std::move(copy));
        }
        else
        {
            new (m_Data + m_Size) T(value);
        }
        ++m_Size;
        return true;
    }
    bool push_back(T&& value)
    {
        if (m_Size + 1 > capacity())
        {
            T moved(std::move(value));
            if (!grow())
                return false;
            new (m_Data + m_Size) T(std::move(moved));
        }
        else
        {
            new (m_Data + m_Size) T(std::move(value));
        }
        ++m_Size;
        return true;
    }
    template<class... Args>
    T* emplace_back(Args&&... args)
    {
        if (m_Size + 1 > capacity() && !grow())
            return nullptr;
        T* element = new (m_Data + m_Size) T(std::forward<Args>(args)...);
        ++m_Size;
        return element;
    }
    void pop_back()
    {
        if (m_Size == 0)
            return;
        make_owned();
        --m_Size;
        m_Data[m_Size].~T();
    }

    // Sets the size to count; new elements are copies of value.
    bool resize_filled(size_t count, const T& value)
    {
        if (count > m_Size)
        {
            T copy(value);
            // Growing past the capacity at least doubles it, so growing one
            // element at a time stays linear overall.
            size_t wanted = count;
            if (count > capacity() && capacity() <= max_size() / 2 && count < capacity() * 2)
                wanted = capacity() * 2;
            if (!reserve(wanted) || !make_owned())
                return false;
            for (size_t i = m_Size; i < count; ++i)
                new (m_Data + i) T(copy);
        }
        else if (count < m_Size)
        {
            if (!make_owned())
                return false;
            destroy_range(m_Data + count, m_Data + m_Size);
        }
        m_Size = count;
        return true;
    }
    bool resize_initialized(size_t count) { return resize_filled(count, T()); }
    // For arrays the caller fills at once: new elements are left unwritten.
    bool resize_uninitialized(size_t count)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        if (count > m_Size && (!reserve(count) || !make_owned()))
            return false;
        if (count < m_Size && !make_owned())
            return false;
        m_Size = count;
        return true;
    }

    iterator erase(iterator position)
    {
        const size_t index = size_t(position - m_Data);
        if (index >= m_Size || !make_owned())
            return end();
        for (size_t i = index; i + 1 < m_Size; ++i)
            m_Data[i] = std::move(m_Data[i + 1]);
        --m_Size;
        m_Data[m_Size].~T();
        return m_Data + index;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    size_t size() const { return size_t(m_Size); }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return size_t(m_Capacity & ~kNotOwnedBit); }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemoryLabel get_memory_label() const { return m_Label; }
    // Only for an array without storage: owned memory must be freed under the label it came from.
    void set_memory_label(MemoryLabel label)
    {
        if (m_Data == nullptr || !owns_data())
            m_Label = label;
    }

    static constexpr size_t max_size() { return (size_t(1) << 62) / sizeof(T); }

private:
    bool grow()
    {
        const size_t current = capacity();
        size_t wanted = current == 0 ? 1 : current * 2;
        if (current > max_size() / 2)
            wanted = max_size();
        if (wanted <= current)
        {
            ReportDynamicArrayGrowthFailure(current + 1, sizeof(T), m_Label, true);
            return false;
        }
        return reallocate(wanted, true);
    }

    // Not-owned memory turns into an owned copy of the same capacity.
    bool make_owned()
    {
        if (owns_data())
            return true;
        const size_t current = capacity();
        if (current == 0)
        {
            m_Data = nullptr;
            m_Capacity = 0;
            return true;
        }
        return reallocate(current, true);
    }

    bool reallocate(size_t count, bool report)
    {
        if (count > max_size())
        {
            if (report)
                ReportDynamicArrayGrowthFailure(count, sizeof(T), m_Label, true);
            return false;
        }
        const size_t bytes = count * sizeof(T);
        T* block;
        if (owns_data() && m_Data != nullptr && std::is_trivially_copyable_v<T>)
        {
            block = static_cast<T*>(ReallocateMemory(m_Data, bytes, kAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (block == nullptr)
            {
                if (report)
                    ReportDynamicArrayGrowthFailure(count, sizeof(T), m_Label, false);
                return false;
            }
        }
        else
        {
            block = static_cast<T*>(AllocateMemory(bytes, kAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (block == nullptr)
            {
                if (report)
                    ReportDynamicArrayGrowthFailure(count, sizeof(T), m_Label, false);
                return false;
            }
            const bool owned = owns_data();
            for (size_t i = 0; i < m_Size; ++i)
            {
                if (owned)
                {
                    new (block + i) T(std::move(m_Data[i]));
                    m_Data[i].~T();
                }
                else
                {
                    // Someone else's elements are copied and left alone.
                    new (block + i) T(m_Data[i]);
                }
            }
            if (owned && m_Data != nullptr)
                FreeMemory(m_Data, m_Label);
        }
        m_Data = block;
        m_Capacity = count;
        return true;
    }

    void destroy_range(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            if (!owns_data())
                return;
            for (T* element = first; element != last; ++element)
                element->~T();
        }
        else
        {
            (void)first;
            (void)last;
        }
    }

    T* m_Data;
    MemoryLabel m_Label;
    uint64_t m_Size;
    uint64_t m_Capacity;
};
