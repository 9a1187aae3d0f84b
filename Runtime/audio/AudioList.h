#pragma once
// A small intrusive list: an object holds one node per list it can be in, so
// joining and leaving cost no allocation and walking touches only members.
// Walks that may unlink the current node take its next node first.

template<class T>
class AudioList;

template<class T>
class AudioListNode
{
public:
    explicit AudioListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~AudioListNode() { Unlink(); }
    AudioListNode(const AudioListNode&) = delete;
    AudioListNode& operator=(const AudioListNode&) = delete;

    void SetOwner(T* owner) { m_Owner = owner; }
    T* GetOwner() const { return m_Owner; }
    bool IsInList() const { return m_List != nullptr; }
    const AudioList<T>* GetList() const { return m_List; }
    AudioListNode* GetNext() const { return m_Next; }

    void Unlink()
    {
        if (m_List == nullptr)
            return;
        if (m_Previous != nullptr)
            m_Previous->m_Next = m_Next;
        else
            m_List->m_First = m_Next;
        if (m_Next != nullptr)
            m_Next->m_Previous = m_Previous;
        else
            m_List->m_Last = m_Previous;
        --m_List->m_Count;
        m_List = nullptr;
        m_Previous = m_Next = nullptr;
    }

private:
    friend class AudioList<T>;
    T* m_Owner;
    AudioList<T>* m_List = nullptr;
    AudioListNode* m_Previous = nullptr;
    AudioListNode* m_Next = nullptr;
};

template<class T>
class AudioList
{
public:
    AudioList() = default;
    ~AudioList() { Clear(); }
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;

    // Moves the node to the end of this list (out of any list it was in).
    void PushBack(AudioListNode<T>& node)
    {
        node.Unlink();
        node.m_List = this;
        node.m_Previous = m_Last;
        node.m_Next = nullptr;
        if (m_Last != nullptr)
            m_Last->m_Next = &node;
        else
            m_First = &node;
        m_Last = &node;
        ++m_Count;
    }
    void Clear()
    {
        while (m_First != nullptr)
            m_First->Unlink();
    }
    bool Empty() const { return m_First == nullptr; }
    int Size() const { return m_Count; }
    AudioListNode<T>* First() const { return m_First; }
    T* FrontOwner() const { return m_First != nullptr ? m_First->GetOwner() : nullptr; }

private:
    friend class AudioListNode<T>;
    AudioListNode<T>* m_First = nullptr;
    AudioListNode<T>* m_Last = nullptr;
    int m_Count = 0;
};
