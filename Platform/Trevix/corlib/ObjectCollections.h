#pragma once
// The untyped collections of System.Collections: the IList and IDictionary
// interfaces, ArrayList, Hashtable and Stack. Keys compare as object keys do
// (boxes by value, strings by content, other objects by identity).

#include <cstdint>

#include "Platform/Trevix/corlib/Collections.h"

namespace trx
{
class IList : public InterfaceBase
{
public:
    virtual int32_t get_Count() = 0;
    virtual Object* get_Item(int32_t index) = 0;
    virtual void set_Item(int32_t index, Object* value) = 0;
    // The index the value went to.
    virtual int32_t Add(Object* value) = 0;
    virtual void Clear() = 0;
    virtual bool Contains(Object* value) = 0;
    virtual int32_t IndexOf(Object* value) = 0;
    virtual void Insert(int32_t index, Object* value) = 0;
    virtual void Remove(Object* value) = 0;
    virtual void RemoveAt(int32_t index) = 0;
};

class ArrayList;

class IDictionary : public InterfaceBase
{
public:
    virtual int32_t get_Count() = 0;
    // Null for a key that is not there.
    virtual Object* get_Item(Object* key) = 0;
    virtual void set_Item(Object* key, Object* value) = 0;
    virtual void Add(Object* key, Object* value) = 0;
    virtual bool Contains(Object* key) = 0;
    virtual void Remove(Object* key) = 0;
    virtual void Clear() = 0;
    // Copies of the keys and of the values, in the order of enumeration:
    // later changes to the dictionary leave them as they are.
    virtual ArrayList* get_Keys() = 0;
    virtual ArrayList* get_Values() = 0;
};

class ArrayList : public Object, public IList, public IEnumerable
{
public:
    List<Object*>* _list = nullptr;

    static ArrayList* New();
    int32_t get_Count() override;
    Object* get_Item(int32_t index) override;
    void set_Item(int32_t index, Object* value) override;
    int32_t Add(Object* value) override;
    void Clear() override;
    bool Contains(Object* value) override;
    int32_t IndexOf(Object* value) override;
    void Insert(int32_t index, Object* value) override;
    void Remove(Object* value) override;
    void RemoveAt(int32_t index) override;
    IEnumerator* GetEnumerator() override;
};

class Hashtable : public Object, public IDictionary, public IEnumerable
{
public:
    Dictionary<Object*, Object*>* _table = nullptr;

    static Hashtable* New();
    int32_t get_Count() override;
    Object* get_Item(Object* key) override;
    void set_Item(Object* key, Object* value) override;
    void Add(Object* key, Object* value) override;
    bool Contains(Object* key) override;
    void Remove(Object* key) override;
    void Clear() override;
    ArrayList* get_Keys() override;
    ArrayList* get_Values() override;
    // Current is a boxed KeyValuePair of the key and value.
    IEnumerator* GetEnumerator() override;
};

// System.Collections.Stack.
class ObjectStackBase : public Object
{
public:
    Stack<Object*>* _stack = nullptr;

    static ObjectStackBase* New();
    // Made on first use, so classes deriving from it need no set-up.
    Stack<Object*>* Items();
    int32_t get_Count();
    void Push(Object* value);
    Object* Pop();
    Object* Peek();
    bool Contains(Object* value);
    void Clear();
};

void RegisterObjectCollections();
} // namespace trx
