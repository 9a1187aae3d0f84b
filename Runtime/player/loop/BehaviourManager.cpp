#include "Runtime/player/loop/BehaviourManager.h"

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Behaviour.h"

uint64_t BehaviourList::s_WalkClock = 0;

void BehaviourListNode::RemoveFromList()
{
    if (!IsInList())
        return;
    if (m_List != nullptr)
        m_List->StepWalksPast(*this);
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = this;
    m_Next = this;
    m_List = nullptr;
}

void BehaviourList::PushBack(BehaviourListNode& node)
{
    node.RemoveFromList();
    BehaviourListNode* last = m_Head.m_Previous;
    node.m_Previous = last;
    node.m_Next = &m_Head;
    last->m_Next = &node;
    m_Head.m_Previous = &node;
    node.m_List = this;
    node.m_Joined = s_WalkClock;
}

void BehaviourList::SpliceBack(BehaviourList& other)
{
    if (other.IsEmpty() || &other == this)
        return;
    BehaviourListNode* first = other.m_Head.m_Next;
    BehaviourListNode* last = other.m_Head.m_Previous;
    // Walks over other end with it: nothing is left for them to visit.
    for (Walk* walk = other.m_Walks; walk != nullptr; walk = walk->outer)
        walk->next = &other.m_Head;
    for (BehaviourListNode* it = first; it != &other.m_Head; it = it->m_Next)
    {
        it->m_List = this;
        it->m_Joined = s_WalkClock;
    }
    other.m_Head.m_Next = &other.m_Head;
    other.m_Head.m_Previous = &other.m_Head;

    BehaviourListNode* tail = m_Head.m_Previous;
    tail->m_Next = first;
    first->m_Previous = tail;
    last->m_Next = &m_Head;
    m_Head.m_Previous = last;
}

void BehaviourList::Clear()
{
    while (!IsEmpty())
        m_Head.m_Next->RemoveFromList();
}

BaseBehaviourManager::~BaseBehaviourManager() = default;

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    Lists& lists = m_Lists[executionOrder];
    if (lists.pending.Contains(node))
        return;
    lists.pending.PushBack(node);
}

template<class Operation>
void BaseBehaviourManager::CommonUpdate(Operation operation)
{
    for (Entry& entry : m_Lists)
        entry.second.active.SpliceBack(entry.second.pending);
    // A behaviour removed earlier in the pass is no longer listed, and one
    // added meanwhile waits in a pending list; an operation that throws ends
    // the pass and leaves every registration where it is.
    for (Entry& entry : m_Lists)
        entry.second.active.ForEachOwner(operation);
}

void BehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

namespace
{
BaseBehaviourManager* s_BehaviourManager = nullptr;
BaseBehaviourManager* s_FixedBehaviourManager = nullptr;
BaseBehaviourManager* s_LateBehaviourManager = nullptr;

template<class T>
BaseBehaviourManager& GetOrCreate(BaseBehaviourManager*& manager)
{
    // Behaviours may register before the class callbacks ran (tests, tools);
    // creating on demand keeps them from reaching a null manager.
    if (manager == nullptr)
        manager = NORVA_NEW(T, kMemManager)();
    return *manager;
}

void Destroy(BaseBehaviourManager*& manager)
{
    NORVA_DELETE(manager, kMemManager);
    manager = nullptr;
}
}

BaseBehaviourManager* GetBehaviourManagerPtr()
{
    return s_BehaviourManager;
}

BaseBehaviourManager* GetFixedBehaviourManagerPtr()
{
    return s_FixedBehaviourManager;
}

BaseBehaviourManager* GetLateBehaviourManagerPtr()
{
    return s_LateBehaviourManager;
}

BaseBehaviourManager& GetBehaviourManager()
{
    return GetOrCreate<BehaviourManager>(s_BehaviourManager);
}

BaseBehaviourManager& GetFixedBehaviourManager()
{
    return GetOrCreate<FixedBehaviourManager>(s_FixedBehaviourManager);
}

BaseBehaviourManager& GetLateBehaviourManager()
{
    return GetOrCreate<LateBehaviourManager>(s_LateBehaviourManager);
}

void InitializeBehaviourManagers()
{
    GetBehaviourManager();
    GetFixedBehaviourManager();
    GetLateBehaviourManager();
}

void CleanupBehaviourManagers()
{
    Destroy(s_BehaviourManager);
    Destroy(s_FixedBehaviourManager);
    Destroy(s_LateBehaviourManager);
}
