#pragma once
// trx::Rooted<T>: an owning root for a managed object held by engine data
// that the collector does not scan (a C++ member, a container in malloc
// memory). It holds a strong handle while alive; moving hands the handle
// on; destruction frees it, after which the object may be collected and
// finalised. Not copyable: one root, one owner.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Ref.h"

namespace trx
{
template<class T>
class Rooted
{
    static_assert(std::is_base_of_v<Object, T>, "roots hold managed objects");

public:
    Rooted() = default;
    explicit Rooted(T* object) : m_Handle(NewStrongHandle(object)) {}
    Rooted(const Rooted&) = delete;
    Rooted& operator=(const Rooted&) = delete;
    Rooted(Rooted&& other) noexcept : m_Handle(std::exchange(other.m_Handle, kNoHandle)) {}
    Rooted& operator=(Rooted&& other) noexcept
    {
        if (this != &other)
        {
            FreeHandle(m_Handle);
            m_Handle = std::exchange(other.m_Handle, kNoHandle);
        }
        return *this;
    }
    ~Rooted() { FreeHandle(m_Handle); }

    // Holds object instead (null lets go).
    void Reset(T* object = nullptr)
    {
        const int32_t handle = NewStrongHandle(object);
        FreeHandle(m_Handle);
        m_Handle = handle;
    }
    T* Get() const { return static_cast<T*>(GetHandleTarget(m_Handle)); }
    T* operator->() const
    {
        T* object = Get();
        if (object == nullptr)
            RaiseNullReferenceException();
        return object;
    }
    explicit operator bool() const { return m_Handle != kNoHandle; }

private:
    int32_t m_Handle = kNoHandle;
};
} // namespace trx
