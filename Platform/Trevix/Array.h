#pragma once
// One-dimensional managed arrays: {header, element class, int64 length,
// elements}. Indexing through operator[] and At is checked and raises
// IndexOutOfRangeException; Data() is for code that has checked already.

#include <cstdint>
#include <type_traits>

#include "Platform/Trevix/Object.h"

namespace trx
{
struct Class;
[[noreturn]] void RaiseIndexOutOfRangeException();

// System.Array.
class ArrayBase : public Object
{
public:
    int32_t Length() const { return static_cast<int32_t>(m_Length); }
    int64_t LongLength() const { return m_Length; }
    const Class* ElementClass() const { return m_ElementClass; }
    void* RawData() { return reinterpret_cast<uint8_t*>(this) + sizeof(ArrayBase); }
    const void* RawData() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(ArrayBase); }
    // Address of an element of the given size; no bounds check.
    void* ElementAddress(int64_t index, int32_t elementSize) { return static_cast<uint8_t*>(RawData()) + index * elementSize; }

protected:
    friend ArrayBase* NewArray(const Class* elementClass, int64_t length);
    const Class* m_ElementClass = nullptr;
    int64_t m_Length = 0;
};

static_assert(sizeof(ArrayBase) == 32, "array elements start at 32");

// A new array of length zeroed elements of elementClass. Negative lengths
// raise OverflowException-like errors as ArgumentException; exhaustion raises
// OutOfMemoryException.
ArrayBase* NewArray(const Class* elementClass, int64_t length);

template<class T>
class Array final : public ArrayBase
{
public:
    using TrxArrayElement = T;
    static_assert(!requires { typename T::ElementType; }, "arrays of references hold plain pointers: Array<Foo*>, not Array<Ref<Foo>>");

    T* Data() { return static_cast<T*>(RawData()); }
    const T* Data() const { return static_cast<const T*>(RawData()); }

    T& operator[](int64_t index)
    {
        if (index < 0 || index >= m_Length)
            RaiseIndexOutOfRangeException();
        return Data()[index];
    }
    const T& operator[](int64_t index) const
    {
        if (index < 0 || index >= m_Length)
            RaiseIndexOutOfRangeException();
        return Data()[index];
    }

    T* begin() { return Data(); }
    T* end() { return Data() + m_Length; }

    static Array* New(int64_t length);
};
} // namespace trx

#include "Platform/Trevix/ClassBuilder.h"

namespace trx
{
template<class T>
Array<T>* Array<T>::New(int64_t length)
{
    static_assert(std::is_trivially_copyable_v<T> || std::is_pointer_v<T>, "array elements are copied bytewise");
    // Through the array class of this C++ type, so the object is made as
    // an Array<T>.
    return static_cast<Array<T>*>(NewArray(ClassOf<Array<T>>()->elementClass, length));
}
} // namespace trx
