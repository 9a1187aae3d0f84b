#pragma once
// While alive, one memory label's allocations pass to the allocator that
// served it before, except those this scope refuses: the n-th allocation
// from now (counting from 1; 0 refuses none by count) and every one larger
// than a byte bound. Frees always pass through, so blocks from before and
// after the scope stay valid.
#include <cstddef>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"

class FailingLabel : public BaseAllocator
{
public:
    explicit FailingLabel(MemoryLabel label, size_t failAt = 0, size_t largerThan = SIZE_MAX)
        : BaseAllocator("FAILING_LABEL"), m_Label(label), m_FailAt(failAt), m_LargerThan(largerThan),
          m_Previous(GetMemoryManager().SetAllocatorForTesting(label, this))
    {
    }
    ~FailingLabel() override { GetMemoryManager().SetAllocatorForTesting(m_Label, m_Previous); }

    void* Allocate(size_t size, size_t alignment) override { return Refuses(size) ? nullptr : m_Previous->Allocate(size, alignment); }
    void* Reallocate(void* pointer, size_t size, size_t alignment) override
    {
        return Refuses(size) ? nullptr : m_Previous->Reallocate(pointer, size, alignment);
    }
    void Deallocate(void* pointer) override { m_Previous->Deallocate(pointer); }
    bool TryDeallocate(void* pointer) override { return m_Previous->TryDeallocate(pointer); }
    bool Contains(const void* pointer) const override { return m_Previous->Contains(pointer); }
    size_t GetPtrSize(const void* pointer) const override { return m_Previous->GetPtrSize(pointer); }

    // Allocations asked for so far, refused ones included.
    size_t Asked() const { return m_Asked; }
    size_t Refused() const { return m_Refused; }

private:
    bool Refuses(size_t size)
    {
        ++m_Asked;
        const bool refused = m_Asked == m_FailAt || size > m_LargerThan;
        if (refused)
            ++m_Refused;
        return refused;
    }

    MemoryLabel m_Label;
    size_t m_FailAt;
    size_t m_LargerThan;
    size_t m_Asked = 0;
    size_t m_Refused = 0;
    BaseAllocator* m_Previous;
};
