#pragma once
// Lock-free FIFO of caller-owned nodes for any number of producers and
// consumers. The head is always a dummy node whose data is stale; the first
// entry is head->next. Dequeue hands back the old dummy carrying the data of
// the entry taken, and that entry's node stays behind as the new dummy.
//
// Because nodes change places with the dummy, a caller gets back different
// nodes than it gave: every node handed to a queue must be allocated the way
// the queue allocates its own (AtomicNode under kMemThread), and Destroy frees
// whichever node is the dummy at that moment.

#include "Runtime/core/threads/AtomicNode.h"
#include "Runtime/core/threads/AtomicWord.h"

class AtomicQueue
{
public:
    // Allocated under kMemThread with its first dummy node; null when out of memory.
    static AtomicQueue* Create();
    static void Destroy(AtomicQueue* queue);

    void Enqueue(AtomicNode* node);
    // Enqueues the chain first -> ... -> last in one step.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // The returned node (not the one enqueued) carries the entry's data and
    // belongs to the caller; null when empty.
    AtomicNode* Dequeue();
    bool IsEmpty();

private:
    AtomicQueue() : m_Head{nullptr, 0}, m_Tail(nullptr) {}
    AtomicWord m_Head;
    AtomicNode* m_Tail;
};
