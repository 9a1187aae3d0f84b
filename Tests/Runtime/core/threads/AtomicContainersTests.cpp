// Lock-free containers. Suites are named Atomic* so a ThreadSanitizer build can
// select them (ctest -L tsan there, or -R '^Atomic').
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/AtomicList.h"
#include "Runtime/core/threads/AtomicQueue.h"
#include "Runtime/core/threads/AtomicStack.h"
#include "Runtime/core/threads/Thread.h"

namespace
{
    // Small integers travel in the nodes' pointer-sized data words. Word and Value only convert
    // between the two, and the resulting pointers are not dereferenced.
    void* Word(uintptr_t value) { return reinterpret_cast<void*>(value); }
    uintptr_t Value(const void* word) { return reinterpret_cast<uintptr_t>(word); }

    // Queue nodes change places with the queue's dummy, so they are allocated
    // the way the queue allocates its own.
    AtomicNode* NewNode(uintptr_t value = 0)
    {
        // The three words hold the value, ten times and a hundred times it: 3 gives 3, 30 and 300.
        // A lost or swapped word then shows in the checks.
        AtomicNode* node = NORVA_NEW(AtomicNode, kMemThread)();
        node->SetData(0, Word(value));
        node->SetData(1, Word(value * 10));
        node->SetData(2, Word(value * 100));
        return node;
    }

    // The label has to be the one NewNode allocates with.
    void DeleteNode(AtomicNode* node) { NORVA_DELETE(node, kMemThread); }
}

TEST(AtomicStack, PopsInReverseOrderAndPopAllTakesTheChain)
{
    AtomicStack* stack = AtomicStack::Create();
    ASSERT_NE(stack, nullptr);
    // A compare-and-swap on 16 bytes needs its operand on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 16, 0u);
    // These nodes are locals. The stack links them but does not own them, so they are popped, not
    // deleted, before it is destroyed.
    AtomicNode a = {}, b = {}, c = {};

    stack->Push(&a);
    stack->Push(&b);
    stack->Push(&c);
    EXPECT_EQ(stack->Pop(), &c);
    EXPECT_EQ(stack->Pop(), &b);
    EXPECT_EQ(stack->Pop(), &a);
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());

    stack->Push(&a);
    stack->Push(&b);
    stack->Push(&c);
    // PopAll hands over the whole chain, newest first, linked through next and ended by null. An
    // empty stack gives null.
    AtomicNode* chain = stack->PopAll();
    ASSERT_EQ(chain, &c);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, nullptr);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->PopAll(), nullptr);

    // A pushed chain keeps its order and lands on top of what is there.
    stack->Push(&a);
    // The caller links the inside of the chain, and PushAll gets its first and last node. c still
    // points at b from the chain popped before, so PushAll has to replace that link with the old
    // top, a. Otherwise b and c would form a cycle.
    b.next = &c;
    stack->PushAll(&b, &c);
    EXPECT_EQ(stack->Pop(), &b);
    EXPECT_EQ(stack->Pop(), &c);
    EXPECT_EQ(stack->Pop(), &a);

    AtomicStack::Destroy(stack);
}

TEST(AtomicQueue, KeepsOrderCarriesDataAndNodesAreReusable)
{
    AtomicQueue* queue = AtomicQueue::Create();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    for (uintptr_t i = 1; i <= 3; ++i)
        queue->Enqueue(NewNode(i));
    std::vector<AtomicNode*> returned;
    for (uintptr_t i = 1; i <= 3; ++i)
    {
        // A node that comes out need not be the one that went in, since nodes change places with
        // the dummy. The test therefore compares the data words and not the addresses.
        AtomicNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Value(node->Data(0)), i);
        EXPECT_EQ(Value(node->Data(1)), i * 10);
        EXPECT_EQ(Value(node->Data(2)), i * 100);
        // A dequeued node belongs to the caller. These are kept for the second round and deleted
        // there.
        returned.push_back(node);
    }
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    // Returned nodes go back in as new entries, here as one chain.
    for (size_t i = 0; i < returned.size(); ++i)
    {
        returned[i]->SetData(0, Word(7 + i));
        returned[i]->next = i + 1 < returned.size() ? returned[i + 1] : nullptr;
    }
    // The chain carries 7, 8 and 9 in its first words. EnqueueAll takes the first and last node
    // and relies on the links set in the loop above.
    queue->EnqueueAll(returned.front(), returned.back());
    for (uintptr_t i = 7; i < 10; ++i)
    {
        AtomicNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Value(node->Data(0)), i);
        DeleteNode(node);
    }
    EXPECT_EQ(queue->Dequeue(), nullptr);
    AtomicQueue::Destroy(queue);
}

namespace
{
    // Four producers with 5000 items each make 20000 items, numbered 0 to 19999.
    const int kProducers = 4;
    const int kConsumers = 4;
    const int kItemsPerProducer = 5000;

    struct StressShared
    {
        AtomicQueue* queue;
        // Every consumer counts what it took; all of them together must see
        // each item exactly once.
        std::vector<int> seen[kConsumers];
        // Consumers stop when this reaches zero, not when the queue is empty, because the queue
        // can run empty while producers are still at work.
        std::atomic<int> remaining{kProducers * kItemsPerProducer};
        // All threads receive the same pointer, so each takes its own number from these counters
        // as it starts.
        std::atomic<int> nextProducer{0};
        std::atomic<int> nextConsumer{0};
        // Nodes handed back by consumers, freed after the threads are joined.
        AtomicStack* spent;
    };

    void* Produce(void* userData)
    {
        StressShared* shared = static_cast<StressShared*>(userData);
        int producer = shared->nextProducer.fetch_add(1);
        // Producer 2 enqueues 10000 to 14999. Dividing an item by 5000 gives its producer back,
        // which the order check in the test uses.
        for (int i = 0; i < kItemsPerProducer; ++i)
            shared->queue->Enqueue(NewNode(static_cast<uintptr_t>(producer * kItemsPerProducer + i)));
        return nullptr;
    }

    void* Consume(void* userData)
    {
        StressShared* shared = static_cast<StressShared*>(userData);
        int consumer = shared->nextConsumer.fetch_add(1);
        while (shared->remaining.load() > 0)
        {
            AtomicNode* node = shared->queue->Dequeue();
            // Null means that nothing was there at this moment. The loop condition decides whether
            // more is to come.
            if (node == nullptr)
            {
                Thread::Yield();
                continue;
            }
            // Each consumer writes only to its own vector, so no lock is needed.
            shared->seen[consumer].push_back(static_cast<int>(Value(node->Data(0))));
            // The node is set aside and not deleted, because another consumer may still be looking
            // at it inside its own Dequeue.
            shared->spent->Push(node);
            // Counted down last, so that zero means every item has been recorded and every node
            // handed back.
            shared->remaining.fetch_sub(1);
        }
        return nullptr;
    }
}

TEST(AtomicQueue, ManyProducersAndConsumersDeliverEveryItemOnce)
{
    StressShared shared;
    shared.queue = AtomicQueue::Create();
    shared.spent = AtomicStack::Create();
    ASSERT_NE(shared.queue, nullptr);
    ASSERT_NE(shared.spent, nullptr);

    Thread producers[kProducers];
    Thread consumers[kConsumers];
    // Consumers start before the producers, so they can meet an empty queue and go through the
    // yielding branch.
    for (Thread& consumer : consumers)
        consumer.Run(Consume, &shared);
    for (Thread& producer : producers)
        producer.Run(Produce, &shared);
    // All threads are joined before the plain vectors are read. The joins make the consumers'
    // writes visible here.
    for (Thread& producer : producers)
        producer.WaitForExit();
    for (Thread& consumer : consumers)
        consumer.WaitForExit();

    std::vector<int> count(kProducers * kItemsPerProducer, 0);
    for (const std::vector<int>& items : shared.seen)
    {
        for (int item : items)
        {
            // The item becomes an index into count, so a wrong value has to end the test before it
            // is used.
            ASSERT_GE(item, 0);
            ASSERT_LT(item, static_cast<int>(count.size()));
            ++count[item];
        }
    }
    for (size_t i = 0; i < count.size(); ++i)
        ASSERT_EQ(count[i], 1) << "item " << i;
    // Each producer's items come out in the order it enqueued them.
    for (const std::vector<int>& items : shared.seen)
    {
        // Order can be checked only within one consumer's list, so the marks start anew for each
        // list. Starting at -1 lets item 0 of producer 0 pass the greater-than check.
        int last[kProducers] = {-1, -1, -1, -1};
        for (int item : items)
        {
            int producer = item / kItemsPerProducer;
            EXPECT_GT(item, last[producer]);
            last[producer] = item;
        }
    }
    EXPECT_TRUE(shared.queue->IsEmpty());

    while (AtomicNode* node = shared.spent->Pop())
        DeleteNode(node);
    AtomicStack::Destroy(shared.spent);
    AtomicQueue::Destroy(shared.queue);
}

namespace
{
    const int kStackThreads = 4;
    const int kStackRounds = 20000;
    const int kNodesPerThread = 8;

    struct StackStress
    {
        AtomicStack* stack;
        // One array holds all 32 nodes, so the test can turn a node's address back into its
        // number.
        AtomicNode nodes[kStackThreads * kNodesPerThread];
    };

    // Popping and pushing the same few nodes from several threads is where an
    // untagged head loses or duplicates nodes.
    void* Churn(void* userData)
    {
        StackStress* stress = static_cast<StackStress*>(userData);
        for (int round = 0; round < kStackRounds; ++round)
        {
            // Each of the four threads holds at most one of the 32 nodes, so a working stack
            // doesn't run empty here. The check keeps a null out of Push if nodes do get lost.
            AtomicNode* node = stress->stack->Pop();
            if (node != nullptr)
                stress->stack->Push(node);
        }
        return nullptr;
    }
}

TEST(AtomicStack, ConcurrentPopAndPushKeepsEveryNode)
{
    StackStress stress;
    stress.stack = AtomicStack::Create();
    for (AtomicNode& node : stress.nodes)
        stress.stack->Push(&node);

    Thread threads[kStackThreads];
    for (Thread& thread : threads)
        thread.Run(Churn, &stress);
    for (Thread& thread : threads)
        thread.WaitForExit();

    std::vector<int> count(kStackThreads * kNodesPerThread, 0);
    // Bounded, so a lost link that made a cycle fails instead of spinning.
    for (size_t popped = 0; popped <= count.size(); ++popped)
    {
        AtomicNode* node = stress.stack->Pop();
        if (node == nullptr)
            break;
        // The distance from the array's start is the node's number. A lost node ends with a count
        // of 0, a duplicated one with 2 or more.
        ptrdiff_t index = node - stress.nodes;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, static_cast<ptrdiff_t>(count.size()));
        ++count[index];
    }
    EXPECT_TRUE(stress.stack->IsEmpty());
    for (int c : count)
        EXPECT_EQ(c, 1);
    AtomicStack::Destroy(stress.stack);
}

TEST(AtomicList, AddIfTagOnlyWhileTheTagMatches)
{
    AtomicList list;
    list.Init();
    EXPECT_EQ(list.Load(), nullptr);
    EXPECT_EQ(list.Tag(), 0u);

    AtomicNode a = {}, b = {}, c = {};
    // AddIfTag takes the first and last node of a chain, and a single node is both.
    EXPECT_TRUE(list.AddIfTag(&a, &a, 0));
    b.next = &c;
    // The last node of the chain is linked to the old head, which gives b, c, a from the head on.
    EXPECT_TRUE(list.AddIfTag(&b, &c, 0));
    EXPECT_EQ(list.Load(), &b);
    EXPECT_EQ(c.next, &a);
    EXPECT_EQ(list.Tag(), 0u) << "adding leaves the tag alone";

    // A stale tag changes nothing, not even the chain's last link.
    AtomicNode stale = {};
    // The link to itself is a marker: an add that went too far would overwrite it with the current
    // head, b.
    stale.next = &stale;
    EXPECT_FALSE(list.AddIfTag(&stale, &stale, 1));
    EXPECT_EQ(stale.next, &stale);
    AtomicWord word = list.LoadAll();
    EXPECT_EQ(word.pointer, &b);
    EXPECT_EQ(word.tag, 0u);
}

TEST(AtomicList, ClearSetAndCompareAndClear)
{
    AtomicList list;
    list.Init();
    AtomicNode a = {}, b = {};

    list.Set(&a, 5);
    // Clear returns the old head and stores the tag it is given, so the tag goes from 5 to 6 as
    // the list empties.
    EXPECT_EQ(list.Clear(6), &a);
    EXPECT_EQ(list.Load(), nullptr);
    EXPECT_EQ(list.Tag(), 6u);

    list.Set(&b, 9);
    struct Case { AtomicNode* head; AtomicTag tag; AtomicNode* expected; AtomicNode* headAfter; AtomicTag tagAfter; };
    const Case cases[] = {
        {&a, 9, nullptr, &b, 9},   // wrong head
        {&b, 8, nullptr, &b, 9},   // wrong tag
        {&b, 9, &b, nullptr, 10},  // match: cleared, tag moves on
        {nullptr, 10, nullptr, nullptr, 11},  // an empty word can be advanced too
    };
    // The cases run in order on one list, each starting from what the one before left. The first
    // two leave b with tag 9, the third empties the list and moves the tag to 10, and the fourth
    // needs exactly that state.
    for (const Case& c : cases)
    {
        // Null is returned on a mismatch and also when an empty list is advanced. Only the word
        // loaded afterwards tells the two apart.
        EXPECT_EQ(list.CompareAndClear(c.head, c.tag), c.expected);
        AtomicWord word = list.LoadAll();
        EXPECT_EQ(word.pointer, c.headAfter);
        EXPECT_EQ(word.tag, c.tagAfter);
    }
}
