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
    BehaviourListNode* Front() { return m_Head.m_Next; }
    // Starts loading the two nodes after the front one (a pass walks to them
    // next); the second was asked for one step earlier, so reading its link
    // rarely waits. Harmless on short lists: the links run round the head.
    void PrefetchAfterFront() const
    {
        const BehaviourListNode* second = m_Head.m_Next->m_Next;
        __builtin_prefetch(second);
        __builtin_prefetch(second->m_Next);
    }
    bool Contains(const BehaviourListNode& node) const { return node.m_List == this; }
    void PushBack(BehaviourListNode& node);
    // Moves every node of other to the end of this list, keeping their order.
    void SpliceBack(BehaviourList& other);
    // The same for a list that only holds the nodes while a pass walks them:
    // the nodes keep naming the list they came from (a pass puts each back
    // before its call), which spares touching every node up front.
    void SpliceBackForPass(BehaviourList& other);
    // Unlinks every node without touching their owners.
    void Clear();

private:
    BehaviourListNode m_Head;
};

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
