#include "Runtime/core/utility/LazyStaticObject.h"

#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/InitCleanup.h"

namespace
{
void CopyCut(char* destination, const char* source)
{
    const size_t length = source != nullptr ? strnlen(source, LazyStaticObject::kMaxNameLength) : 0;
    if (length > 0)
        memcpy(destination, source, length);
    destination[length] = 0;
}
}

void LazyStaticObject::Register(LazyStaticObject* holder, const char* name, const char* area, int mode, int order)
{
    Register(holder, name, area, mode, order, GetInitCleanupTable());
}

void LazyStaticObject::Register(LazyStaticObject* holder, const char* name, const char* area, int mode, int order, InitCleanupTable& table)
{
    CopyCut(holder->m_Name, name);
    CopyCut(holder->m_Area, area);
    if (mode == kCreateNow)
    {
        holder->GetOrCreate();
        table.Add(nullptr, &DestroyCallback, order, holder);
    }
    else
    {
        table.Add(&CreateCallback, &DestroyCallback, order, holder);
    }
}

void LazyStaticObject::CreateCallback(void* holder)
{
    static_cast<LazyStaticObject*>(holder)->GetOrCreate();
}

void LazyStaticObject::DestroyCallback(void* holder)
{
    static_cast<LazyStaticObject*>(holder)->Destroy();
}

void* LazyStaticObject::GetOrCreate()
{
    if (m_Object != nullptr)
        return m_Object;
    const size_t alignment = m_Alignment > 0 ? size_t(m_Alignment) : kDefaultMemoryAlignment;
    void* memory = AllocateMemory(m_Size, alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    m_Construct(memory);
    m_Object = memory;
    return m_Object;
}

void LazyStaticObject::Destroy()
{
    if (m_Object == nullptr)
        return;
    void* object = m_Object;
    m_Object = nullptr;
    m_Destruct(object);
    FreeMemory(object, m_Label);
}
