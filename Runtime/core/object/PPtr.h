#pragma once
// PPtr<T>: a reference to an object by InstanceID. Dereferencing finds the
// live object, or loads it through the persistent manager when the ID belongs
// to a file object that is not alive yet.
#include "Runtime/core/object/InstanceIDTable.h"
#include "Runtime/core/object/Object.h"

// What ResolvePPtrInstanceID gives for an ID no live object holds: the object
// LoadPersistentObject loads, or null (for 0, and while objects are being
// unregistered).
Object* ResolveUnlistedInstanceID(InstanceID id);

// The live object with that ID, else LoadPersistentObject; null for 0. The
// live object is one read of the table, on any thread and without a lock.
inline Object* ResolvePPtrInstanceID(InstanceID id)
{
    if (Object* object = g_LiveObjects.Find(id))
        return object;
    return ResolveUnlistedInstanceID(id);
}

template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(kInstanceIDNone) {}
    explicit PPtr(InstanceID id) : m_InstanceID(id) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : kInstanceIDNone) {}
    template<class U>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID())
    {
        static_assert(std::is_base_of_v<T, U>, "PPtr converts only towards a base class");
    }

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
        return *this;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == kInstanceIDNone; }

    // An object of another class (a reference from damaged data) reads as null,
    // never as a T it is not.
    operator T*() const
    {
        if (m_InstanceID == kInstanceIDNone)
            return nullptr;
        Object* object = ResolvePPtrInstanceID(m_InstanceID);
        if (object == nullptr || !object->IsDerivedFrom(TypeOf<T>()))
            return nullptr;
        return static_cast<T*>(object);
    }
    T* operator->() const { return static_cast<T*>(*this); }
    T& operator*() const { return *static_cast<T*>(*this); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

private:
    InstanceID m_InstanceID;
};
