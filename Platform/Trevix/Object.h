#pragma once
// The root of every managed object. A managed object is a C++ object in
// collector memory whose first 16 bytes are {vptr, class}: the class pointer
// lets metadata-driven code (field offsets, invoke, liveness walk) work on an
// object without knowing its C++ type.

#include <cstddef>
#include <cstdint>

namespace trx
{
struct Class;

constexpr int32_t kHeaderSize = 16;

class Object
{
public:
    Object() {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const Class* GetClass() const { return m_Class; }

    // Runs on the finaliser thread for classes registered with a finaliser.
    // Destructors never run on managed objects, so this is the only clean-up.
    virtual void Finalize() {}

protected:
    // Managed objects are never deleted; the collector reclaims them.
    ~Object() = default;

private:
    friend class ObjectHeaderAccess;
    const Class* m_Class = nullptr;
};

// Only the allocator writes the header.
class ObjectHeaderAccess
{
public:
    static void SetClass(Object* object, const Class* klass);
};

static_assert(sizeof(Object) == kHeaderSize, "the object header is {vptr, class}");

// A boxed value: the header followed by the value's bytes. Every value class
// shares this C++ type; the header's class says which value it holds.
class BoxedValue final : public Object
{
public:
    void* Value() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }
};

// Tag base of managed interfaces (IEnumerator, IDisposable, ...): abstract C++
// classes without data that managed classes inherit after trx::Object. Like
// Object, it is never deleted, so its destructor stays trivial.
class InterfaceBase
{
protected:
    ~InterfaceBase() = default;
};
} // namespace trx
