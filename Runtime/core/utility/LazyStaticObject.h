#pragma once
// Static objects created through the init/cleanup table instead of by static
// initialisers, so they live in memory-manager storage under their own label
// and are destroyed at shutdown in table order.

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/core/memory/MemoryLabel.h"

class InitCleanupTable;

class LazyStaticObject
{
public:
    enum Mode
    {
        kCreateNow = 0,
        kCreateAtInit = 1,
    };
    static constexpr size_t kMaxNameLength = 31;

    // Copies name and area (cut to 31 characters). Mode kCreateNow creates the
    // object at once; kCreateAtInit creates it when the table's init entries run,
    // unless it exists by then. The cleanup routine destroys and frees it.
    static void Register(LazyStaticObject* holder, const char* name, const char* area, int mode, int order, InitCleanupTable& table);
    static void Register(LazyStaticObject* holder, const char* name, const char* area, int mode, int order);

    void* GetOrCreate();
    void Destroy();
    void* GetObjectPointer() const { return m_Object; }
    const char* GetName() const { return m_Name; }
    const char* GetArea() const { return m_Area; }

protected:
    typedef void (*ConstructFunction)(void* memory);
    typedef void (*DestructFunction)(void* object);

    constexpr LazyStaticObject(MemoryLabel label, int32_t alignment, size_t size, ConstructFunction construct, DestructFunction destruct)
        : m_Object(nullptr), m_Label(label), m_Alignment(alignment), m_Name(), m_Area(), m_Size(size), m_Construct(construct), m_Destruct(destruct) {}

private:
    static void CreateCallback(void* holder);
    static void DestroyCallback(void* holder);

    void* m_Object;
    MemoryLabel m_Label;
    int32_t m_Alignment;
    char m_Name[kMaxNameLength + 1];
    char m_Area[kMaxNameLength + 1];
    size_t m_Size;
    ConstructFunction m_Construct;
    DestructFunction m_Destruct;
};

// A typed holder; declare it as a static object:
//   static LazyStatic<Set> s_Set("LogMessages", "Logging", kMemUtility, 16, LazyStaticObject::kCreateAtInit, 0);
template<class T>
class LazyStatic : public LazyStaticObject
{
public:
    LazyStatic(const char* name, const char* area, MemoryLabel label, int32_t alignment, int mode, int order)
        : LazyStaticObject(label, alignment, sizeof(T), &Construct, &Destruct)
    {
        Register(this, name, area, mode, order);
    }
    LazyStatic(const char* name, const char* area, MemoryLabel label, int32_t alignment, int mode, int order, InitCleanupTable& table)
        : LazyStaticObject(label, alignment, sizeof(T), &Construct, &Destruct)
    {
        Register(this, name, area, mode, order, table);
    }
    LazyStatic(const LazyStatic&) = delete;
    LazyStatic& operator=(const LazyStatic&) = delete;

    // Creates the object when it does not exist yet; null only when memory ran out.
    T* Get() { return static_cast<T*>(GetOrCreate()); }
    bool Exists() const { return GetObjectPointer() != nullptr; }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

private:
    static void Construct(void* memory) { new (memory) T(); }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }
};
