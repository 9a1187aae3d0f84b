#pragma once
// The update managers: each calls one update operation ("Update",
// "FixedUpdate" or "LateUpdate") of every behaviour registered with it,
// ordered by execution order and, within one order, by registration.
#include <cstdint>
#include <map>

#include "Runtime/core/object/SparseHashAllocator.h"

class Behaviour;

// One behaviour's membership of one manager. The behaviour owns the node;
// unlinking needs no manager and is constant time. A node that is destroyed
// while linked unlinks itself, so a destroyed behaviour never stays listed.
class BehaviourList;

class BehaviourListNode
{
public:
    explicit BehaviourListNode(Behaviour* owner = nullptr) : m_Previous(this), m_Next(this), m_Owner(owner), m_List(nullptr) {}
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    void SetOwner(Behaviour* owner) { m_Owner = owner; }
    Behaviour* GetOwner() const { return m_Owner; }
    bool IsInList() const { return m_Next != this; }
    void RemoveFromList();

private:
    friend class BehaviourList;

    BehaviourListNode* m_Previous;
    BehaviourListNode* m_Next;
    Behaviour* m_Owner;
    const BehaviourList* m_List;  // the list it sits in, so membership is one compare
    uint64_t m_Joined = 0;        // the walk clock when it joined m_List
};

// A circular list around a sentinel head.
class BehaviourList
{
public:
    BehaviourList() = default;
    ~BehaviourList() { Clear(); }
    BehaviourList(const BehaviourList&) = delete;
    BehaviourList& operator=(const BehaviourList&) = delete;

    bool IsEmpty() const { return !m_Head.IsInList(); }
    bool Contains(const BehaviourListNode& node) const { return node.m_List == this; }
    void PushBack(BehaviourListNode& node);
    // Moves every node of other to the end of this list, keeping their order.
    void SpliceBack(BehaviourList& other);
    // Unlinks every node without touching their owners.
    void Clear();

    // Calls visit on the owner of every node listed when the walk starts, in
    // order. The calls may change the list freely: a node that leaves before
    // its turn is not visited, and one that joins (again) during the walk
    // waits for the next. Walks may nest.
    template<class Visit>
    void ForEachOwner(Visit&& visit);

private:
    friend class BehaviourListNode;

    // A running walk: where it goes next, and the walks it runs inside.
    struct Walk
    {
        BehaviourListNode* next;
        uint64_t started;
        Walk* outer;
    };
    // A node about to leave moves the cursors of the walks stepping onto it.
    void StepWalksPast(const BehaviourListNode& node) const
    {
        for (Walk* walk = m_Walks; walk != nullptr; walk = walk->outer)
            if (walk->next == &node)
                walk->next = node.m_Next;
    }

    BehaviourListNode m_Head;
    mutable Walk* m_Walks = nullptr;
    // One clock for every list, so a node moved between lists keeps a
    // comparable joining time.
    static uint64_t s_WalkClock;
};

template<class Visit>
void BehaviourList::ForEachOwner(Visit&& visit)
{
    Walk walk{m_Head.m_Next, ++s_WalkClock, m_Walks};
    m_Walks = &walk;
    // Unlinks the walk however the calls end, throwing ones included.
    struct Unlink
    {
        BehaviourList& list;
        Walk& walk;
        ~Unlink() { list.m_Walks = walk.outer; }
    } unlink{*this, walk};
    while (walk.next != &m_Head)
    {
        BehaviourListNode* node = walk.next;
        walk.next = node->m_Next;
        __builtin_prefetch(walk.next->m_Next);
        if (node->m_Joined < walk.started && node->m_Owner != nullptr)
            visit(*node->m_Owner);
    }
}

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // The frame pass.
    virtual void Update() = 0;

    // Joins the pending list of the order: first called in the next pass.
    // Idempotent while the node waits in that pending list.
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);

    size_t GetOrderCount() const { return m_Lists.size(); }

protected:
    // Calls operation on every registered behaviour.
    template<class Operation>
    void CommonUpdate(Operation operation);

private:
    struct Lists
    {
        BehaviourList active;
        BehaviourList pending;
    };
    typedef std::pair<const int32_t, Lists> Entry;
    typedef std::map<int32_t, Lists, std::less<int32_t>, SparseHashAllocator<Entry, kMemManager>> ListsByOrder;

    ListsByOrder m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Created when the type registry initialises the Behaviour class and
// destroyed at its cleanup; null outside that span.
BaseBehaviourManager* GetBehaviourManagerPtr();
BaseBehaviourManager* GetFixedBehaviourManagerPtr();
BaseBehaviourManager* GetLateBehaviourManagerPtr();
BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();

void InitializeBehaviourManagers();
void CleanupBehaviourManagers();
