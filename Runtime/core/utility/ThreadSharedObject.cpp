#include "Runtime/core/utility/ThreadSharedObject.h"

#include "Runtime/core/memory/MemoryManager.h"

bool ThreadSharedObject::Release(MemoryLabel label)
{
    // acq_rel: the destroying thread must see every write made by the others
    // before they let go.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    // Objects are made by NORVA_NEW with a single inheritance chain, so the
    // most-derived object starts at this address.
    void* memory = dynamic_cast<void*>(this);
    this->~ThreadSharedObject();
    DeleteWithLabel(memory, label);
    return true;
}
