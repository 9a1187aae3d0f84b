#pragma once
// Two-way links between components that want to hear from each other.
// Every connection is recorded on both sides so that either side may be
// destroyed first without leaving the other pointing at freed memory.
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/utility/DynamicArray.h"

class ObjectListenerList;
struct MessageRecord;
struct MessageData;
namespace Norva { class Component; }

// A single listener, linked into at most one list.
class ObjectListenerNode
{
public:
    explicit ObjectListenerNode(Norva::Component* owner) : m_Owner(owner), m_List(nullptr), m_Index(-1) {}
    ~ObjectListenerNode();
    ObjectListenerNode(const ObjectListenerNode&) = delete;
    ObjectListenerNode& operator=(const ObjectListenerNode&) = delete;

    Norva::Component* GetOwner() const { return m_Owner; }
    ObjectListenerList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }
    bool IsLinked() const { return m_List != nullptr; }
    void Unlink();

private:
    friend class ObjectListenerList;
    Norva::Component* m_Owner;
    ObjectListenerList* m_List;
    int32_t m_Index;
};

class ObjectListenerList
{
public:
    // backIndex -1: the partner is an ObjectListenerNode; otherwise another
    // list, where the matching link sits at backIndex.
    struct Link
    {
        void* partner;
        int32_t backIndex;
    };

    ObjectListenerList(Norva::Component* owner, MemoryLabel label);
    ~ObjectListenerList();
    ObjectListenerList(const ObjectListenerList&) = delete;
    ObjectListenerList& operator=(const ObjectListenerList&) = delete;

    Norva::Component* GetOwner() const { return m_Owner; }
    size_t GetCount() const { return m_Links.size(); }
    const Link& GetLink(size_t index) const { return m_Links[index]; }

    void Reserve(size_t count);
    void AddNode(ObjectListenerNode& node);
    // Links this list and other both ways.
    void AddList(ObjectListenerList& other);
    // Removes the link on both sides.
    void RemoveLink(size_t index);
    void Clear();
    // Delivers to every partner's owner, last link first. Receivers may
    // remove links while this runs.
    void SendMessage(const MessageRecord& message, MessageData& data);

private:
    bool Append(const Link& link);
    // Moves the last link into the slot and fixes its partner's back index.
    void RemoveOwnSide(size_t index);
    friend class ObjectListenerNode;

    Norva::Component* m_Owner;
    dynamic_array<Link> m_Links;
};
