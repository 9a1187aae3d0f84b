#pragma once
// trx::Ref<T>: a managed reference. It is one pointer (so the collector sees
// it wherever it is stored), raises NullReferenceException when used while
// null, and compares destroyed engine objects equal to null.
//
// The idiom of managed code written in C++:
// - Hold and pass managed references as Ref<T> wherever code dereferences
//   them or tests them for null: fields of script classes, locals,
//   parameters. A plain T* dereferenced while null is a crash, not the
//   NullReferenceException managed code is promised, and a destroyed engine
//   object's wrapper is only null to Ref<T>.
// - Plain T* is for what can't be null or is never dereferenced there: the
//   runtime's own classes, array elements (Array<T*>: arrays hold plain
//   pointers), and pointers just made by New<T>.
// - Engine data outside collector memory (a C++ member, a container in
//   malloc memory) holds managed objects through Rooted<T> (Rooted.h), never
//   a bare pointer: the collector does not scan it.
//
// A class marks itself as an engine object by declaring
//     bool TrxIsDestroyed() const;
// (true once the engine object behind the wrapper is gone). Such an object
// compares equal to null and tests false, yet its managed fields stay
// readable, as they are for any other live managed object.

#include <cstddef>
#include <type_traits>

namespace trx
{
[[noreturn]] void RaiseNullReferenceException();

template<class T>
concept EngineObjectLike = requires(const T* object) {
    { object->TrxIsDestroyed() } -> std::convertible_to<bool>;
};

template<class T>
inline bool IsNullOrDestroyed(const T* object)
{
    if (object == nullptr)
        return true;
    if constexpr (EngineObjectLike<T>)
        return object->TrxIsDestroyed();
    else
        return false;
}

template<class T>
class Ref
{
public:
    using ElementType = T;

    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_Object(object) {}
    template<class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : m_Object(other.Get()) {}

    T* Get() const { return m_Object; }

    T* operator->() const
    {
        if (m_Object == nullptr)
            RaiseNullReferenceException();
        return m_Object;
    }
    T& operator*() const { return *operator->(); }

    explicit operator bool() const { return !IsNullOrDestroyed(m_Object); }

    template<class U>
    bool operator==(const Ref<U>& other) const { return Same(m_Object, other.Get()); }
    bool operator==(std::nullptr_t) const { return IsNullOrDestroyed(m_Object); }
    bool operator==(const T* other) const { return Same(m_Object, other); }

private:
    template<class A, class B>
    static bool Same(const A* a, const B* b)
    {
        const bool aNull = IsNullOrDestroyed(a);
        const bool bNull = IsNullOrDestroyed(b);
        if (aNull || bNull)
            return aNull && bNull;
        return static_cast<const void*>(a) == static_cast<const void*>(b);
    }

    T* m_Object = nullptr;
};
} // namespace trx
