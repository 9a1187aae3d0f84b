#include "Runtime/player/loop/BehaviourManager.h"

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Behaviour.h"

void BehaviourListNode::SetOwner(Behaviour* owner)
{
    m_Owner = owner;
    if (m_List != nullptr)
        m_List->m_Slots[m_Index].owner = owner;
}

void BehaviourListNode::RemoveFromList()
{
    if (m_List == nullptr)
        return;
    BehaviourList* list = m_List;
    m_List = nullptr;
    list->EmptySlot(m_Index);
}

void BehaviourList::EmptySlot(size_t index)
{
    m_Slots[index] = Slot{nullptr, nullptr};
    ++m_EmptySlots;
    if (m_Walks != nullptr)
        return;
    // Outside walks the empty slots at the end go (each slot once, so this
    // stays constant time on average); a walk may still count on them.
    size_t size = m_Slots.size();
    while (size > 0 && m_Slots[size - 1].node == nullptr)
    {
        --size;
        --m_EmptySlots;
    }
    m_Slots.resize_uninitialized(size);
    // An emptied list holds no memory: lists that live as long as the
    // process leave nothing behind once their members are gone.
    if (size == 0)
        m_Slots.clear_and_free();
}

void BehaviourList::SqueezeIfSparse()
{
    if (m_Walks != nullptr || m_EmptySlots == 0 || m_EmptySlots * 4 < m_Slots.size())
        return;
    size_t kept = 0;
    for (const Slot& slot : m_Slots)
    {
        if (slot.node == nullptr)
            continue;
        slot.node->m_Index = kept;
        m_Slots[kept++] = slot;
    }
    m_Slots.resize_uninitialized(kept);
    m_EmptySlots = 0;
    if (kept == 0)
        m_Slots.clear_and_free();
}

void BehaviourList::PushBack(BehaviourListNode& node)
{
    node.RemoveFromList();
    SqueezeIfSparse();
    // An array that cannot grow has logged why; the node stays unlisted.
    if (!m_Slots.push_back(Slot{node.m_Owner, &node}))
        return;
    node.m_List = this;
    node.m_Index = m_Slots.size() - 1;
}

void BehaviourList::DropSlots()
{
    for (Walk* walk = m_Walks; walk != nullptr; walk = walk->outer)
        walk->end = 0;
    m_Slots.clear();
    m_EmptySlots = 0;
}

void BehaviourList::SpliceBack(BehaviourList& other)
{
    if (other.IsEmpty() || &other == this)
        return;
    SqueezeIfSparse();
    for (const Slot& slot : other.m_Slots)
    {
        if (slot.node == nullptr)
            continue;
        // An array that cannot grow has logged why; the node leaves both lists.
        if (!m_Slots.push_back(slot))
        {
            slot.node->m_List = nullptr;
            continue;
        }
        slot.node->m_List = this;
        slot.node->m_Index = m_Slots.size() - 1;
    }
    // Walks over other end with it: nothing is left for them to visit.
    other.DropSlots();
}

void BehaviourList::Clear()
{
    for (const Slot& slot : m_Slots)
        if (slot.node != nullptr)
            slot.node->m_List = nullptr;
    // The running walks end here, so none reads the storage again.
    DropSlots();
    m_Slots.clear_and_free();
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
