#pragma once
// A circular doubly linked list whose nodes live inside the objects listed.
// An unlinked node has both links null; the list's head points to itself
// when empty. Unlinking costs nothing beyond the two neighbours.
#include <cstddef>

template<class T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Owner(owner) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    void RemoveFromList()
    {
        if (m_Prev == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    // Links this node right after position (unlinking it first).
    void InsertAfter(ListNode& position)
    {
        RemoveFromList();
        m_Prev = &position;
        m_Next = position.m_Next;
        m_Next->m_Prev = this;
        position.m_Next = this;
    }
    void InsertBefore(ListNode& position) { InsertAfter(*position.m_Prev); }

    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrev() const { return m_Prev; }

protected:
    ListNode(ListNode* prev, ListNode* next) : m_Prev(prev), m_Next(next), m_Owner(nullptr) {}

private:
    template<class>
    friend class List;
    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Owner;
};

template<class T>
class List
{
public:
    List() : m_Head(&m_Head, &m_Head) {}
    // The nodes are left unlinked.
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return m_Head.m_Next == &m_Head; }
    size_t size() const
    {
        size_t n = 0;
        for (const ListNode<T>* node = m_Head.m_Next; node != &m_Head; node = node->m_Next)
            ++n;
        return n;
    }
    void push_front(ListNode<T>& node) { node.InsertAfter(m_Head); }
    void push_back(ListNode<T>& node) { node.InsertAfter(*m_Head.m_Prev); }
    ListNode<T>* first() { return empty() ? nullptr : m_Head.m_Next; }
    // The node after node, or null at the end.
    ListNode<T>* next(ListNode<T>* node) { return node->m_Next == &m_Head ? nullptr : node->m_Next; }
    ListNode<T>* head() { return &m_Head; }
    // Moves every node of other to the end of this list, keeping their order.
    void splice_back(List& other)
    {
        if (other.empty())
            return;
        ListNode<T>* first = other.m_Head.m_Next;
        ListNode<T>* last = other.m_Head.m_Prev;
        ListNode<T>* tail = m_Head.m_Prev;
        tail->m_Next = first;
        first->m_Prev = tail;
        last->m_Next = &m_Head;
        m_Head.m_Prev = last;
        other.m_Head.m_Next = other.m_Head.m_Prev = &other.m_Head;
    }
    // Unlinks every node.
    void clear()
    {
        ListNode<T>* node = m_Head.m_Next;
        while (node != &m_Head)
        {
            ListNode<T>* next = node->m_Next;
            node->m_Prev = node->m_Next = nullptr;
            node = next;
        }
        m_Head.m_Next = m_Head.m_Prev = &m_Head;
    }

private:
    ListNode<T> m_Head;
};
