/*
 * Builds push and pop on a retry loop over one tagged top word: read it, prepare the new top,
 * swap, and start again from the value found if another thread was faster.
 */
#include "Runtime/core/threads/AtomicStack.h"

#include "Runtime/core/memory/MemoryManager.h"

using namespace AtomicWordOps;

AtomicStack* AtomicStack::Create()
{
    // cmpxchg16b needs its operand on a 16-byte boundary, hence the explicit alignment.
    void* memory = NewWithLabel(sizeof(AtomicStack), kMemThread, alignof(AtomicStack), __FILE__, __LINE__);
    return memory != nullptr ? new (memory) AtomicStack() : nullptr;
}

void AtomicStack::Destroy(AtomicStack* stack)
{
    NORVA_DELETE(stack, kMemThread);
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    AtomicWord seen = Load(&m_Top);
    for (;;)
    {
        // Repeated on each try, as last must point at the very head the swap replaces, or nodes
        // would be lost.
        last->SetNext(static_cast<AtomicNode*>(seen.pointer));
        AtomicWord found = CompareAndSwap(&m_Top, seen, AtomicWord{first, seen.tag + 1});
        if (found.pointer == seen.pointer && found.tag == seen.tag)
            return;
        seen = found;
    }
}

AtomicNode* AtomicStack::Pop()
{
    // Example: this thread sees {A, 5} with B next. Others pop A, pop B and push A, giving {A, 8};
    // the tag makes the swap fail, where the pointer alone would bring B back.
    AtomicWord seen = Load(&m_Top);
    for (;;)
    {
        AtomicNode* head = static_cast<AtomicNode*>(seen.pointer);
        if (head == nullptr)
            return nullptr;
        // head may already be someone else's; then the tag has moved and the swap fails.
        AtomicWord found = CompareAndSwap(&m_Top, seen, AtomicWord{head->Next(), seen.tag + 1});
        if (found.pointer == seen.pointer && found.tag == seen.tag)
            return head;
        seen = found;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    AtomicWord seen = Load(&m_Top);
    for (;;)
    {
        if (seen.pointer == nullptr)
            return nullptr;
        AtomicWord found = CompareAndSwap(&m_Top, seen, AtomicWord{nullptr, seen.tag + 1});
        if (found.pointer == seen.pointer && found.tag == seen.tag)
            return static_cast<AtomicNode*>(seen.pointer);
        seen = found;
    }
}

bool AtomicStack::IsEmpty()
{
    return Load(&m_Top).pointer == nullptr;
}
