/*
 * Producers swing the tail and then link their chain behind the old one, while consumers advance
 * the tagged head from the dummy to its successor. The two sides meet only in the next links, and
 * a null link after the dummy means empty.
 */
#include "Runtime/core/threads/AtomicQueue.h"

#include "Runtime/core/memory/MemoryManager.h"

using namespace AtomicWordOps;

AtomicQueue* AtomicQueue::Create()
{
    void* memory = NewWithLabel(sizeof(AtomicQueue), kMemThread, alignof(AtomicQueue), __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    AtomicQueue* queue = new (memory) AtomicQueue();
    AtomicNode* dummy = NORVA_NEW(AtomicNode, kMemThread)();
    if (dummy == nullptr)
    {
        NORVA_DELETE(queue, kMemThread);
        return nullptr;
    }
    queue->m_Head.pointer = dummy;
    queue->m_Tail = dummy;
    return queue;
}

void AtomicQueue::Destroy(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    // Frees only the current dummy; entries still linked behind it must be dequeued beforehand.
    NORVA_DELETE(static_cast<AtomicNode*>(queue->m_Head.pointer), kMemThread);
    NORVA_DELETE(queue, kMemThread);
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    // Must come before the exchange: once last is the tail, another producer may link onto it, and
    // a late null would cut that chain off.
    last->SetNext(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this store lands the chain ends at previous; consumers just see
    // fewer entries for that moment.
    previous->SetNext(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    AtomicWord seen = Load(&m_Head);
    for (;;)
    {
        AtomicNode* head = static_cast<AtomicNode*>(seen.pointer);
        AtomicNode* next = head->Next();
        if (next == nullptr)
            return nullptr;
        // Copied before the swap, because afterwards next is the dummy and another consumer may
        // take it and hand it to its caller.
        void* data0 = next->Data(0);
        void* data1 = next->Data(1);
        void* data2 = next->Data(2);
        AtomicWord found = CompareAndSwap(&m_Head, seen, AtomicWord{next, seen.tag + 1});
        if (found.pointer == seen.pointer && found.tag == seen.tag)
        {
            head->SetData(0, data0);
            head->SetData(1, data1);
            head->SetData(2, data2);
            return head;
        }
        seen = found;
    }
}

bool AtomicQueue::IsEmpty()
{
    AtomicNode* head = static_cast<AtomicNode*>(Load(&m_Head).pointer);
    return head->Next() == nullptr;
}
