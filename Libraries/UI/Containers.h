#pragma once
// The UI library's small containers: IndexedSet, an ordered set with
// constant-time membership, append and removal (removal swaps the last item
// into the gap); ObjectPool, a stack of idle objects with actions on get and
// release; ListPool, one pool of lists per element type, whose released
// lists come back empty.
#include <cstdint>
#include <type_traits>

#include "Libraries/UI/UILibrary.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaUI
{
class IndexedSetDefinition : public trx::Object
{
};
class ObjectPoolDefinition : public trx::Object
{
};

namespace detail
{
// The object an item stands for: sets hold references only, compared by
// identity (each engine object has one script object).
template<class T>
trx::Object* ObjectOf(T item)
{
    static_assert(std::is_pointer_v<T>, "sets hold references");
    if constexpr (std::is_base_of_v<trx::Object, std::remove_pointer_t<T>>)
        return item;
    else
        return item != nullptr ? dynamic_cast<trx::Object*>(item) : nullptr;
}
template<class T>
int64_t KeyOf(T item)
{
    if constexpr (requires { item->IndexedSetKey(); })
        return item != nullptr ? item->IndexedSetKey() : 0;
    else
        return int64_t(reinterpret_cast<intptr_t>(ObjectOf(item)));
}
void LogDoubleRelease();
} // namespace detail

template<class T>
class IndexedSet : public trx::Object
{
public:
    using TrxGenericSelf = IndexedSet;

    trx::List<T>* m_List = nullptr;
    trx::Dictionary<int64_t, int32_t>* m_Index = nullptr;

    static IndexedSet* New()
    {
        IndexedSet* set = trx::New<IndexedSet>();
        set->m_List = trx::List<T>::New();
        set->m_Index = trx::Dictionary<int64_t, int32_t>::New();
        return set;
    }

    // An item already present raises the argument exception.
    void Add(T item)
    {
        const int64_t key = detail::KeyOf(item);
        if (m_Index->ContainsKey(key))
            trx::RaiseArgumentException("An item with the same key has already been added.");
        m_List->Add(item);
        m_Index->Add(key, m_List->get_Count() - 1);
    }
    bool AddUnique(T item)
    {
        if (m_Index->ContainsKey(detail::KeyOf(item)))
            return false;
        Add(item);
        return true;
    }
    bool Remove(T item)
    {
        int32_t index = -1;
        if (!m_Index->TryGetValue(detail::KeyOf(item), index))
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        T item = m_List->get_Item(index);
        m_Index->Remove(detail::KeyOf(item));
        const int32_t last = m_List->get_Count() - 1;
        if (index != last)
        {
            T moved = m_List->get_Item(last);
            m_List->set_Item(index, moved);
            m_Index->set_Item(detail::KeyOf(moved), index);
        }
        m_List->RemoveAt(last);
    }
    bool Contains(T item) { return m_Index->ContainsKey(detail::KeyOf(item)); }
    int32_t IndexOf(T item)
    {
        int32_t index = -1;
        return m_Index->TryGetValue(detail::KeyOf(item), index) ? index : -1;
    }
    int32_t get_Count() { return m_List->get_Count(); }
    bool get_IsReadOnly() { return false; }
    T get_Item(int32_t index) { return m_List->get_Item(index); }
    void set_Item(int32_t index, T value)
    {
        T old = m_List->get_Item(index);
        m_Index->Remove(detail::KeyOf(old));
        m_List->set_Item(index, value);
        m_Index->set_Item(detail::KeyOf(value), index);
    }
    void Clear()
    {
        m_List->Clear();
        m_Index->Clear();
    }
    // Walks by position: an accepted item is replaced by the former last
    // one, which is tested next.
    template<class F>
    void RemoveAll(F&& accept)
    {
        int32_t i = 0;
        while (i < get_Count())
        {
            T item = m_List->get_Item(i);
            if (accept(item))
                Remove(item);
            else
                ++i;
        }
    }
    template<class F>
    void Sort(F&& compare)
    {
        m_List->Sort(compare);
        for (int32_t i = 0; i < m_List->get_Count(); ++i)
            m_Index->set_Item(detail::KeyOf(m_List->get_Item(i)), i);
    }
    // A set that reorders on removal has no insertion at a position.
    void Insert(int32_t, T) { trx::RaiseException("System", "NotSupportedException", "An indexed set cannot insert at a position."); }
    // Sets are walked by position.
    trx::Object* GetEnumerator() { trx::RaiseException("System", "NotImplementedException", "An indexed set is walked by position."); }
    trx::List<T>* Items() { return m_List; }

    static void TrxDescribeInstance(trx::Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(IndexedSet));
        klass->construct = &trx::ConstructManaged<IndexedSet>;
        trx::RegisterGenericInstance(klass, trx::ClassOf<IndexedSetDefinition>(), kUIImageName, kUINamespace, "IndexedSet`1",
                                     {trx::ClassOf<trx::ManagedOf<T>>()});
        trx::ClassBuilder<IndexedSet>(klass)
            .Field("m_List", &IndexedSet::m_List, trx::kFieldPrivate)
            .Field("m_Index", &IndexedSet::m_Index, trx::kFieldPrivate)
            .Method("Add", &IndexedSet::Add)
            .Method("AddUnique", &IndexedSet::AddUnique)
            .Method("Remove", &IndexedSet::Remove)
            .Method("RemoveAt", &IndexedSet::RemoveAt)
            .Method("Contains", &IndexedSet::Contains)
            .Method("IndexOf", &IndexedSet::IndexOf)
            .Method("get_Count", &IndexedSet::get_Count)
            .Method("get_Item", &IndexedSet::get_Item)
            .Method("set_Item", &IndexedSet::set_Item)
            .Method("Clear", &IndexedSet::Clear);
    }
};

// Idle objects on a stack; T is a managed class made with trx::New. The
// actions are plain functions: the library's pools clear what they take
// back and need nothing on get.
template<class T>
class ObjectPool : public trx::Object
{
public:
    using TrxGenericSelf = ObjectPool;
    using Action = void (*)(T*);

    trx::Stack<T*>* m_Stack = nullptr;
    Action m_ActionOnGet = nullptr;
    Action m_ActionOnRelease = nullptr;
    int32_t m_CountAll = 0;

    static ObjectPool* New(Action onGet, Action onRelease)
    {
        ObjectPool* pool = trx::New<ObjectPool>();
        pool->m_Stack = trx::Stack<T*>::New();
        pool->m_ActionOnGet = onGet;
        pool->m_ActionOnRelease = onRelease;
        return pool;
    }
    int32_t get_countAll() { return m_CountAll; }
    int32_t get_countInactive() { return m_Stack->get_Count(); }
    int32_t get_countActive() { return m_CountAll - get_countInactive(); }

    T* Get()
    {
        T* element;
        if (m_Stack->get_Count() == 0)
        {
            element = trx::New<T>();
            ++m_CountAll;
        }
        else
            element = m_Stack->Pop();
        if (m_ActionOnGet != nullptr)
            m_ActionOnGet(element);
        return element;
    }
    // An object released twice in a row would be handed out twice by the
    // next two Gets: it is reported and not pushed again.
    void Release(T* element)
    {
        if (m_Stack->get_Count() > 0 && m_Stack->Peek() == element)
        {
            detail::LogDoubleRelease();
            return;
        }
        if (m_ActionOnRelease != nullptr)
            m_ActionOnRelease(element);
        m_Stack->Push(element);
    }

    static void TrxDescribeInstance(trx::Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(ObjectPool));
        klass->construct = &trx::ConstructManaged<ObjectPool>;
        trx::RegisterGenericInstance(klass, trx::ClassOf<ObjectPoolDefinition>(), kUIImageName, kUINamespace, "ObjectPool`1",
                                     {trx::ClassOf<trx::ManagedOf<T>>()});
        trx::ClassBuilder<ObjectPool>(klass)
            .Field("m_Stack", &ObjectPool::m_Stack, trx::kFieldPrivate)
            .Field("m_CountAll", &ObjectPool::m_CountAll, trx::kFieldPrivate)
            .Method("get_countAll", &ObjectPool::get_countAll)
            .Method("get_countInactive", &ObjectPool::get_countInactive)
            .Method("get_countActive", &ObjectPool::get_countActive)
            .Method("Get", &ObjectPool::Get)
            .Method("Release", &ObjectPool::Release);
    }
};

// One pool of lists per element type for the whole run. The pool sits in
// static data, which the collector scans.
template<class T>
class ListPool
{
public:
    static trx::List<T>* Get() { return Pool()->Get(); }
    static void Release(trx::List<T>* list) { Pool()->Release(list); }
    static ObjectPool<trx::List<T>>* Pool()
    {
        static ObjectPool<trx::List<T>>* s_Pool = nullptr;
        if (s_Pool == nullptr)
            s_Pool = ObjectPool<trx::List<T>>::New(nullptr, [](trx::List<T>* list) { list->Clear(); });
        return s_Pool;
    }
};

// A pooled list given back when the scope ends, also when it ends by a
// managed exception.
template<class T>
class PooledList
{
public:
    PooledList() : m_List(ListPool<T>::Get()) {}
    ~PooledList() { ListPool<T>::Release(m_List); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;
    trx::List<T>* operator->() const { return m_List; }
    trx::List<T>* Get() const { return m_List; }

private:
    trx::List<T>* m_List;
};

void RegisterContainerDefinitions();
} // namespace NorvaUI
