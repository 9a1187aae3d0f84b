#pragma once
// A global that owns one lazily made engine singleton: made when the holder
// is registered, during the start-up pass of the init/cleanup table, or on
// first use; destroyed by the table's cleanup pass in every case.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/InitCleanup.h"

enum StaticObjectCreationMode
{
    kStaticObjectCreateNow = 0,
    kStaticObjectCreateAtStartup = 1,
    kStaticObjectCreateOnFirstUse = 2,
};

template<class T>
class StaticObjectHolder
{
public:
    static constexpr size_t kNameCapacity = 32; // 31 characters and the terminator

    constexpr StaticObjectHolder(MemoryLabel objectLabel, size_t objectAlignment)
        : object(nullptr), label(objectLabel), alignment(objectAlignment), areaName(), objectName(), m_Mode(kStaticObjectCreateOnFirstUse)
    {
    }
    StaticObjectHolder(const StaticObjectHolder&) = delete;
    StaticObjectHolder& operator=(const StaticObjectHolder&) = delete;

    void Register(const char* area, const char* name, StaticObjectCreationMode mode, int order, InitCleanupTable& table = GetInitCleanupTable())
    {
        CopyName(areaName, area);
        CopyName(objectName, name);
        m_Mode = mode;
        if (mode == kStaticObjectCreateNow)
            Create();
        table.Add(mode == kStaticObjectCreateAtStartup ? &InitializeThunk : nullptr, &CleanupThunk, order, this);
    }

    // Made here as well when a start-up singleton is asked for outside the
    // table's passes (before start-up or after shutdown), rather than handing
    // out null.
    T& Get()
    {
        if (object == nullptr)
            Create();
        return *object;
    }
    StaticObjectCreationMode GetMode() const { return m_Mode; }

    void Cleanup()
    {
        if (object == nullptr)
            return;
        object->~T();
        DeleteWithLabel(object, label);
        object = nullptr;
    }

    T* object;
    MemoryLabel label;
    size_t alignment;
    char areaName[kNameCapacity];
    char objectName[kNameCapacity];

private:
    void Create()
    {
        if (object != nullptr)
            return;
        void* memory = NewWithLabel(sizeof(T), label, std::max(alignment, alignof(T)), __FILE__, __LINE__);
        object = new (memory) T();
    }
    static void CopyName(char (&to)[kNameCapacity], const char* from)
    {
        const size_t length = from != nullptr ? std::min(std::strlen(from), kNameCapacity - 1) : 0;
        if (length > 0)
            std::memcpy(to, from, length);
        to[length] = '\0';
    }
    static void InitializeThunk(void* owner) { static_cast<StaticObjectHolder*>(owner)->Create(); }
    static void CleanupThunk(void* owner) { static_cast<StaticObjectHolder*>(owner)->Cleanup(); }

    StaticObjectCreationMode m_Mode;
};
