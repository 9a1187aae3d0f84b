#pragma once
// Lock-free LIFO of caller-owned nodes; any number of threads may push and pop.
// Every change bumps the tag, so a pop is safe against its node being popped
// and pushed again meanwhile.

#include "Runtime/core/threads/AtomicNode.h"
#include "Runtime/core/threads/AtomicWord.h"

class AtomicStack
{
public:
    // Allocated under kMemThread, 16-byte aligned.
    static AtomicStack* Create();
    static void Destroy(AtomicStack* stack);

    void Push(AtomicNode* node);
    // Pushes the chain first -> ... -> last in one step.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // The node now belongs to the caller; null when empty.
    AtomicNode* Pop();
    // Takes the whole chain (most recent first); null when empty.
    AtomicNode* PopAll();
    bool IsEmpty();

private:
    AtomicStack() : m_Top{nullptr, 0} {}
    AtomicWord m_Top;
};
