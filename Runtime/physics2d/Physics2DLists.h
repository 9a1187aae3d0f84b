#pragma once
// The intrusive lists of the 2D module: each element embeds its node, so
// filing and unfiling never allocate and an element knows whether it is filed.
template<class T>
struct Physics2DListNode
{
    T* owner = nullptr;
    Physics2DListNode* prev = nullptr;
    Physics2DListNode* next = nullptr;
    void* list = nullptr;  // the list holding the node, null when unfiled

    bool IsInList() const { return list != nullptr; }
};

template<class T>
class Physics2DList
{
public:
    Physics2DList() = default;
    Physics2DList(const Physics2DList&) = delete;
    Physics2DList& operator=(const Physics2DList&) = delete;

    bool IsEmpty() const { return m_Head == nullptr; }
    Physics2DListNode<T>* Front() const { return m_Head; }
    bool Contains(const Physics2DListNode<T>& node) const { return node.list == this; }

    void PushFront(Physics2DListNode<T>& node)
    {
        Unlink(node);
        node.next = m_Head;
        if (m_Head != nullptr)
            m_Head->prev = &node;
        else
            m_Tail = &node;
        m_Head = &node;
        node.list = this;
    }
    void PushBack(Physics2DListNode<T>& node)
    {
        Unlink(node);
        node.prev = m_Tail;
        if (m_Tail != nullptr)
            m_Tail->next = &node;
        else
            m_Head = &node;
        m_Tail = &node;
        node.list = this;
    }
    // Takes the node out of whichever list holds it.
    static void Unlink(Physics2DListNode<T>& node)
    {
        Physics2DList* list = static_cast<Physics2DList*>(node.list);
        if (list == nullptr)
            return;
        if (node.prev != nullptr)
            node.prev->next = node.next;
        else
            list->m_Head = node.next;
        if (node.next != nullptr)
            node.next->prev = node.prev;
        else
            list->m_Tail = node.prev;
        node.prev = node.next = nullptr;
        node.list = nullptr;
    }
    void Clear()
    {
        while (m_Head != nullptr)
            Unlink(*m_Head);
    }

private:
    Physics2DListNode<T>* m_Head = nullptr;
    Physics2DListNode<T>* m_Tail = nullptr;
};
