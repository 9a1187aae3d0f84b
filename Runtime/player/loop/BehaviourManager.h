#pragma once
// The update managers: each calls one update operation ("Update",
// "FixedUpdate" or "LateUpdate") of every behaviour registered with it,
// ordered by execution order and, within one order, by registration.
#include <cstdint>
#include <map>

#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/core/utility/DynamicArray.h"

class Behaviour;

// One behaviour's membership of one list. The behaviour owns the node;
// unlinking needs no manager and is constant time. A node that is destroyed
// while linked unlinks itself, so a destroyed behaviour never stays listed.
class BehaviourList;

class BehaviourListNode
{
public:
    explicit BehaviourListNode(Behaviour* owner = nullptr) : m_Owner(owner) {}
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    void SetOwner(Behaviour* owner);
    Behaviour* GetOwner() const { return m_Owner; }
    bool IsInList() const { return m_List != nullptr; }
    void RemoveFromList();

private:
    friend class BehaviourList;

    Behaviour* m_Owner;
    BehaviourList* m_List = nullptr;  // the list it sits in, so membership is one compare
    size_t m_Index = 0;               // its slot in m_List
};

// The members of a list in one array, in joining order. A pass reads the
// owners from consecutive slots, so the loads of many behaviours are in
// flight at once (a chain of links would wait on each behaviour's memory in
// turn). A node that leaves empties its slot; empty slots are squeezed out
// while no pass runs over the list, and an emptied list frees its array.
class BehaviourList
{
public:
    BehaviourList() = default;
    ~BehaviourList() { Clear(); }
    BehaviourList(const BehaviourList&) = delete;
    BehaviourList& operator=(const BehaviourList&) = delete;

    bool IsEmpty() const { return m_Slots.size() == m_EmptySlots; }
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

    struct Slot
    {
        Behaviour* owner;
        BehaviourListNode* node;  // null for an emptied slot
    };
    // A running walk: the slots it visits, and the walks it runs inside.
    struct Walk
    {
        size_t end;
        Walk* outer;
    };
    void EmptySlot(size_t index);
    // Drops every slot, keeping the storage, and ends the running walks
    // (their nodes are gone).
    void DropSlots();
    // Squeezes out the empty slots once they are a quarter of the array; only
    // while no walk runs, since walks step by slot index.
    void SqueezeIfSparse();

    dynamic_array<Slot> m_Slots{kMemManager};
    size_t m_EmptySlots = 0;
    Walk* m_Walks = nullptr;
};

template<class Visit>
void BehaviourList::ForEachOwner(Visit&& visit)
{
    SqueezeIfSparse();
    Walk walk{m_Slots.size(), m_Walks};
    m_Walks = &walk;
    // Unlinks the walk however the calls end, throwing ones included.
    struct Unlink
    {
        BehaviourList& list;
        Walk& walk;
        ~Unlink() { list.m_Walks = walk.outer; }
    } unlink{*this, walk};
    // Slots joined during the walk lie past its end; the array may move when
    // they join, so each turn reads it afresh.
    for (size_t index = 0; index < walk.end; ++index)
    {
        if (Behaviour* owner = m_Slots[index].owner)
            visit(*owner);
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
