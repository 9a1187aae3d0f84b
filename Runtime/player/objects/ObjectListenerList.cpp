#include "Runtime/player/objects/ObjectListenerList.h"

#include "Runtime/core/object/GameObject.h"

ObjectListenerNode::~ObjectListenerNode()
{
    Unlink();
}

void ObjectListenerNode::Unlink()
{
    if (m_List != nullptr && m_Index >= 0)
        m_List->RemoveOwnSide(static_cast<size_t>(m_Index));
    m_List = nullptr;
    m_Index = -1;
}

ObjectListenerList::ObjectListenerList(Norva::Component* owner, MemoryLabel label)
    : m_Owner(owner), m_Links(label)
{
}

ObjectListenerList::~ObjectListenerList()
{
    Clear();
}

bool ObjectListenerList::Append(const Link& link)
{
    if (m_Links.size() == m_Links.capacity())
    {
        const size_t doubled = m_Links.capacity() == 0 ? 1 : m_Links.capacity() * 2;
        if (!m_Links.reserve(doubled))
            return false;
    }
    return m_Links.push_back(link);
}

void ObjectListenerList::Reserve(size_t count)
{
    m_Links.reserve(count);
}

void ObjectListenerList::AddNode(ObjectListenerNode& node)
{
    node.Unlink();
    const int32_t index = static_cast<int32_t>(m_Links.size());
    if (!Append({&node, -1}))
        return;
    node.m_List = this;
    node.m_Index = index;
}

void ObjectListenerList::AddList(ObjectListenerList& other)
{
    if (&other == this)
        return;
    const int32_t ownIndex = static_cast<int32_t>(m_Links.size());
    const int32_t otherIndex = static_cast<int32_t>(other.m_Links.size());
    if (!Append({&other, otherIndex}))
        return;
    if (!other.Append({this, ownIndex}))
        m_Links.pop_back();
}

void ObjectListenerList::RemoveLink(size_t index)
{
    if (index >= m_Links.size())
        return;
    const Link link = m_Links[index];
    if (link.backIndex < 0)
    {
        ObjectListenerNode* node = static_cast<ObjectListenerNode*>(link.partner);
        node->m_List = nullptr;
        node->m_Index = -1;
    }
    else
    {
        // The partner's removal may move one of its links that points back
        // here; that only rewrites back indices, never our slot order.
        static_cast<ObjectListenerList*>(link.partner)->RemoveOwnSide(static_cast<size_t>(link.backIndex));
    }
    RemoveOwnSide(index);
}

void ObjectListenerList::RemoveOwnSide(size_t index)
{
    if (index >= m_Links.size())
        return;
    const size_t last = m_Links.size() - 1;
    if (index != last)
    {
        const Link moved = m_Links[last];
        m_Links[index] = moved;
        // Tell the moved link's partner where it sits now.
        if (moved.backIndex < 0)
            static_cast<ObjectListenerNode*>(moved.partner)->m_Index = static_cast<int32_t>(index);
        else
            static_cast<ObjectListenerList*>(moved.partner)->m_Links[static_cast<size_t>(moved.backIndex)].backIndex = static_cast<int32_t>(index);
    }
    m_Links.pop_back();
}

void ObjectListenerList::Clear()
{
    while (!m_Links.empty())
    {
        const Link link = m_Links.back();
        m_Links.pop_back();
        if (link.backIndex < 0)
        {
            ObjectListenerNode* node = static_cast<ObjectListenerNode*>(link.partner);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            static_cast<ObjectListenerList*>(link.partner)->RemoveOwnSide(static_cast<size_t>(link.backIndex));
        }
    }
    m_Links.clear_and_free();
}

void ObjectListenerList::SendMessage(const MessageRecord& message, MessageData& data)
{
    size_t i = m_Links.size();
    while (i > 0)
    {
        --i;
        // A receiver may have removed links: re-read the count each time.
        if (i >= m_Links.size())
        {
            i = m_Links.size();
            continue;
        }
        const Link& link = m_Links[i];
        Norva::Component* receiver = link.backIndex < 0 ? static_cast<ObjectListenerNode*>(link.partner)->GetOwner()
                                                        : static_cast<ObjectListenerList*>(link.partner)->GetOwner();
        if (receiver != nullptr && receiver->GetGameObjectPtr() != nullptr)
            receiver->GetGameObject().DispatchMessageToComponent(*receiver, message, data);
    }
}
