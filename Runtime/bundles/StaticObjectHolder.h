#pragma once
// A process-wide object whose construction and destruction follow the
// runtime's initialisation and cleanup passes. Made by a static initialiser:
// creation mode 0 makes the object at once, mode 1 registers creation and
// destruction with the init/cleanup table under the given order, mode 2
// registers only the destruction (the object is made on first use). Names
// are kept in 32-byte fields, so at most 31 characters of each remain.
#include <cstddef>
#include <cstring>
#include <new>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/InitCleanup.h"

template<class T>
class StaticObjectHolder
{
public:
    enum CreationMode
    {
        kCreateNow = 0,
        kCreateInInitPass = 1,
        kCreateOnFirstUse = 2,
    };
    static constexpr size_t kNameSize = 32;

    StaticObjectHolder(const char* areaName, const char* objectName, MemoryLabel label, size_t alignment, int mode, int order)
        : m_Object(nullptr), m_Label(label), m_Alignment(alignment)
    {
        CopyName(m_AreaName, areaName);
        CopyName(m_ObjectName, objectName);
        if (mode == kCreateNow)
            Create();
        else if (mode == kCreateInInitPass)
            AddInitCleanupEntry(&CreateEntry, &DestroyEntry, order, this);
        else
            AddInitCleanupEntry(nullptr, &DestroyEntry, order, this);
    }
    StaticObjectHolder(const StaticObjectHolder&) = delete;
    StaticObjectHolder& operator=(const StaticObjectHolder&) = delete;

    T* Get() const { return m_Object; }
    T& GetOrCreate()
    {
        if (m_Object == nullptr)
            Create();
        return *m_Object;
    }
    void Create()
    {
        if (m_Object != nullptr)
            return;
        void* memory = NORVA_MALLOC_ALIGNED(m_Label, sizeof(T), m_Alignment);
        m_Object = new (memory) T();
    }
    void Destroy()
    {
        if (m_Object == nullptr)
            return;
        T* object = m_Object;
        m_Object = nullptr;
        object->~T();
        NORVA_FREE(m_Label, object);
    }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }

private:
    static void CreateEntry(void* holder) { static_cast<StaticObjectHolder*>(holder)->Create(); }
    static void DestroyEntry(void* holder) { static_cast<StaticObjectHolder*>(holder)->Destroy(); }
    // Cut to the field's 31 characters; the length is taken first, so the
    // optimiser sees the cut as meant and no truncation is reported.
    static void CopyName(char (&field)[kNameSize], const char* name)
    {
        const size_t length = name != nullptr ? strnlen(name, kNameSize - 1) : 0;
        std::memset(field, 0, kNameSize);
        if (length != 0)
            std::memcpy(field, name, length);
    }

    T* m_Object;
    MemoryLabel m_Label;
    size_t m_Alignment;
    char m_AreaName[kNameSize];
    char m_ObjectName[kNameSize];
};
