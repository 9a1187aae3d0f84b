/*
 * Implements the managed collections as templates over collector arrays, usable from C++ and,
 * through their metadata, from managed code. The arrays may be null until something is stored;
 * HashSet keeps its values as the keys of a Dictionary. Changes to a collection's contents advance
 * its _version, which the list and dictionary enumerators and range-for iterators compare with the
 * number they started from. ManagedEquals and ManagedHash decide which elements match and where
 * they are stored, so the two must agree. TrxDescribeInstance fills in the class record for one
 * choice of type arguments.
 */
#pragma once
// System.Collections.Generic.List`1 and Dictionary`2, and the collection
// interfaces. List keeps the field order stored data relies on: a static
// first, then the item array, then the 32-bit count.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/Values.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace trx
{
// MoveNext goes first and says whether there is an element; get_Current then gives it as an
// object. The list and dictionary enumerators raise when Current is asked out of turn.
class IEnumerator : public InterfaceBase
{
public:
    virtual bool MoveNext() = 0;
    virtual Object* get_Current() = 0;
    virtual void Reset() = 0;
};

class IEnumerable : public InterfaceBase
{
public:
    virtual IEnumerator* GetEnumerator() = 0;
};

class IDisposable : public InterfaceBase
{
public:
    virtual void Dispose() = 0;
};

// Stand-ins for the open generic classes; no object of them exists.
class GenericListDefinition : public Object
{
};
class GenericListEnumeratorDefinition : public Object
{
};
class GenericDictionaryDefinition : public Object
{
};

// What Comparison<T> and Predicate<T> delegates answer (a null result, from
// an empty invocation list, reads as 0 and false).
int32_t UnboxInt32(Object* result);
bool UnboxBoolean(Object* result);

// Enumerating a collection that changed since the enumeration began raises
// InvalidOperationException, as managed enumerators do.
[[noreturn]] void RaiseCollectionModified();
// Current asked before MoveNext or after the end.
[[noreturn]] void RaiseEnumerationNotRunning();

// The end of a C++ range-for over a managed collection.
struct CollectionEnd
{
};

template<class T> class List;

// List`1/Enumerator as an object: what GetEnumerator hands out to code that
// enumerates through IEnumerator.
template<class T>
class ListEnumerator final : public Object, public IEnumerator
{
public:
    using TrxGenericSelf = ListEnumerator<T>;

    List<T>* _list = nullptr;
    // 0 before the first MoveNext, then one past the position of _current, and the list's _size +
    // 1 once the end was reached.
    int32_t _index = 0;
    // The list's version at New. It isn't refreshed later, not even by Reset, so an enumerator is
    // of no more use once its list changed.
    int32_t _version = 0;
    T _current{};

    static ListEnumerator* New(List<T>* list)
    {
        ListEnumerator* enumerator = trx::New<ListEnumerator>();
        enumerator->_list = list;
        enumerator->_version = list->_version;
        return enumerator;
    }

    bool MoveNext() override
    {
        // Checked before the list is read, so a position from before a change isn't applied to the
        // changed contents.
        if (_version != _list->_version)
            RaiseCollectionModified();
        if (_index < _list->_size)
        {
            _current = _list->_items->Data()[_index];
            ++_index;
            return true;
        }
        // One past the last valid index tells "finished" from "on the last element": with three
        // elements _index runs 1, 2, 3 and then 4. An empty list goes straight from 0 to 1.
        // Further calls come back here and return false again.
        _index = _list->_size + 1;
        // Lets go of the last element, which the enumerator would otherwise keep alive.
        _current = T{};
        return false;
    }
    Object* get_Current() override
    {
        // The two states without a current element: not started and finished.
        if (_index == 0 || _index == _list->_size + 1)
            RaiseEnumerationNotRunning();
        return ResultObject<T>(T(_current));
    }
    void Reset() override
    {
        if (_version != _list->_version)
            RaiseCollectionModified();
        _index = 0;
        _current = T{};
    }

    static void TrxDescribeInstance(Class* klass);
};

inline constexpr const char* kCollectionsNamespace = "System.Collections.Generic";

// Default equality and hash as managed collections use them: values by
// value (NaN equals NaN; structs through their class, see Values.h), strings
// by content, other objects by identity.
template<class T>
bool ManagedEquals(const T& a, const T& b)
{
    // The order of the branches matters: pointers are settled first, and floating types come
    // before the arithmetic branch, which would accept them too but compare NaN as unequal to
    // itself.
    if constexpr (std::is_pointer_v<T>)
    {
        if (a == b)
            return true;
        if (a == nullptr || b == nullptr)
            return false;
        // The declared element type decides. With T = Object* the run-time class is looked at, so
        // strings and boxes compare by content; a pointer to another class has already failed the
        // identity test and is unequal.
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, String>)
            return a->Equals(b);
        else if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, Object>)
            return ManagedObjectEquals(a, b);
        else
            return false;
    }
    else if constexpr (std::is_floating_point_v<T>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return a == b;
    else
        return ValueEquals(ClassOf<T>(), &a, &b);
}

int32_t ManagedStringHash(const String* text);
int32_t ManagedIdentityHash(const void* object);
// For keys typed object (Hashtable, Dictionary<object, V>): boxes by value,
// strings by content, other objects by identity.
bool ManagedObjectEquals(const Object* a, const Object* b);
int32_t ManagedObjectHash(const Object* object);

template<class T>
int32_t ManagedHash(const T& value)
{
    // Mirrors the branches of ManagedEquals. A kind of key that is equal by content must be hashed
    // by content, or lookups would search the wrong bucket.
    if constexpr (std::is_pointer_v<T>)
    {
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, String>)
            return value ? ManagedStringHash(value) : 0;
        else if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, Object>)
            return ManagedObjectHash(value);
        else
            return ManagedIdentityHash(value);
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        // ManagedEquals treats NaNs as equal whatever their bits, so they share one hash.
        if (std::isnan(value))
            return 0x7ff80000;
        // 0 and -0 are equal but differ in their sign bit, so both are hashed as 0.0. 1.0 has the
        // bits 0x3FF0000000000000 and hashes to 0x3FF00000; 1.0f is widened and gives the same.
        const double widened = value == 0 ? 0.0 : double(value);
        uint64_t bits;
        std::memcpy(&bits, &widened, sizeof(bits));
        return int32_t(bits ^ (bits >> 32));
    }
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
    {
        // Widening keeps the sign, so the two halves of -1 cancel to 0. Small positive numbers
        // hash to themselves, and 0x100000002 gives 1 ^ 2 = 3.
        const uint64_t bits = uint64_t(value);
        return int32_t(bits ^ (bits >> 32));
    }
    else
        return ValueHash(ClassOf<T>(), &value);
}

template<class T>
class List : public Object, public IEnumerable
{
public:
    using TrxGenericSelf = List<T>;

    inline static Array<T>* _emptyArray = nullptr;
    // Null until room is first needed. Its length is the capacity; the elements are the first
    // _size slots, and a removal resets the slots it vacates to T{}.
    Array<T>* _items = nullptr;
    int32_t _size = 0;
    // Advanced by the methods that change contents or order, sometimes even when nothing moved:
    // clearing an empty list counts as a change too.
    int32_t _version = 0;

    static List* New(int32_t capacity = 0)
    {
        List* list = trx::New<List>();
        if (capacity < 0)
            RaiseException("System", "ArgumentOutOfRangeException", "Capacity must not be negative.");
        // With a capacity of 0 no array is made, and the first Add allocates one.
        if (capacity > 0)
            list->_items = Array<T>::New(capacity);
        return list;
    }

    int32_t get_Count() { return _size; }
    int32_t Count() const { return _size; }
    // Points into the present array. Growth replaces that array, so a pointer fetched before an
    // Add, Insert or AddRange may no longer show the list's contents.
    T* Data() { return _items ? _items->Data() : nullptr; }

    T get_Item(int32_t index)
    {
        CheckIndex(index);
        return _items->Data()[index];
    }
    void set_Item(int32_t index, T value)
    {
        CheckIndex(index);
        _items->Data()[index] = value;
        ++_version;
    }
    void Add(T value)
    {
        // Must come before _items is read, since it may create or replace the array.
        Reserve(_size + 1);
        _items->Data()[_size++] = value;
        ++_version;
    }
    void Insert(int32_t index, T value)
    {
        // index == _size is allowed here, unlike in CheckIndex: it appends, and the move below
        // then covers zero bytes.
        if (index < 0 || index > _size)
            RaiseException("System", "ArgumentOutOfRangeException", "Index must be within the bounds of the List.");
        Reserve(_size + 1);
        T* data = _items->Data();
        // The ranges overlap, hence memmove. Inserting at 1 in a list of three moves two elements
        // from slots 1 and 2 to slots 2 and 3. Elements are moved as plain bytes, without copy
        // constructors.
        std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index), sizeof(T) * size_t(_size - index));
        data[index] = value;
        ++_size;
        ++_version;
    }
    void RemoveAt(int32_t index)
    {
        CheckIndex(index);
        T* data = _items->Data();
        // Closes the gap. Removing index 1 of four moves two elements down; removing the last
        // moves none.
        std::memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + 1), sizeof(T) * size_t(_size - index - 1));
        --_size;
        data[_size] = T{}; // no stale reference keeps an object alive
        ++_version;
    }
    int32_t IndexOf(T value)
    {
        // A linear search that returns the first match. An empty list never reads _items, which
        // may be null.
        for (int32_t i = 0; i < _size; ++i)
        {
            if (ManagedEquals(_items->Data()[i], value))
                return i;
        }
        return -1;
    }
    bool Contains(T value) { return IndexOf(value) >= 0; }
    bool Remove(T value)
    {
        const int32_t index = IndexOf(value);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    void Clear()
    {
        // The array stays for reuse. Zeroing the used slots drops their references, and slots past
        // _size are clear already.
        if (_items != nullptr && _size > 0)
            std::memset(static_cast<void*>(_items->Data()), 0, sizeof(T) * size_t(_size));
        _size = 0;
        ++_version;
    }
    IEnumerator* GetEnumerator() override { return ListEnumerator<T>::New(this); }

    // C++ range-for, with the managed enumerator's check that the list is
    // not changed meanwhile. Elements come out by value, so a list that
    // grows can't leave a dangling reference behind.
    class Iterator
    {
    public:
        // The version is taken at begin(), so a change made in the loop body is noticed at the
        // next comparison with end().
        Iterator(List* list) : m_List(list), m_Version(list->_version) {}
        T operator*() const { return m_List->_items->Data()[m_Index]; }
        Iterator& operator++()
        {
            ++m_Index;
            return *this;
        }
        bool operator!=(CollectionEnd) const
        {
            // A range-for tests this before each dereference, so the version check and the bounds
            // check both come ahead of the read in operator*.
            if (m_List->_version != m_Version)
                RaiseCollectionModified();
            return m_Index < m_List->_size;
        }

    private:
        List* m_List;
        int32_t m_Index = 0;
        int32_t m_Version;
    };
    Iterator begin() { return Iterator(this); }
    CollectionEnd end() { return {}; }

    void AddRange(List<T>* other)
    {
        if (other == nullptr)
            RaiseArgumentNullException("collection");
        // Read before anything changes, so a list can be added to itself: [1, 2] takes count 2 and
        // becomes [1, 2, 1, 2].
        const int32_t count = other->_size;
        Reserve(_size + count);
        // other->_items is read after Reserve, which matters when other is this list and its array
        // was just replaced. The guard also covers an empty other, whose array may be null.
        if (count > 0)
            std::memmove(static_cast<void*>(_items->Data() + _size), static_cast<const void*>(other->_items->Data()), sizeof(T) * size_t(count));
        _size += count;
        ++_version;
    }
    void Reverse()
    {
        // Swaps from both ends towards the middle; the middle element of an odd count stays put,
        // and an empty list starts with j at -1 and does nothing.
        for (int32_t i = 0, j = _size - 1; i < j; ++i, --j)
            std::swap(_items->Data()[i], _items->Data()[j]);
        ++_version;
    }
    // compare(a, b) < 0 puts a first. The sort is stable, so runs with the
    // same data give the same order.
    template<class F>
    void Sort(F&& compare)
    {
        // Fewer than two elements need no comparison, and the array may be null then. The version
        // still advances below, so a sort ends running enumerations either way.
        if (_size > 1)
            std::stable_sort(_items->Data(), _items->Data() + _size, [&](const T& a, const T& b) { return compare(a, b) < 0; });
        ++_version;
    }
    template<class F>
    int32_t FindIndexIf(F&& match)
    {
        // Size and array are read anew in each round rather than held across the call to match.
        for (int32_t i = 0; i < _size; ++i)
        {
            if (match(_items->Data()[i]))
                return i;
        }
        return -1;
    }
    // The removed elements' slots are cleared, so they keep nothing alive.
    template<class F>
    int32_t RemoveAllIf(F&& match)
    {
        // Packs the kept elements to the front in their old order. Removing the even numbers from
        // [1, 2, 3, 4] writes 3 into slot 1, leaves kept at 2, clears slots 2 and 3 and returns 2.
        int32_t kept = 0;
        for (int32_t i = 0; i < _size; ++i)
        {
            // A copy, so match works on the value itself and not on a slot that the packing
            // overwrites.
            T value = _items->Data()[i];
            if (!match(value))
                _items->Data()[kept++] = value;
        }
        const int32_t removed = _size - kept;
        for (int32_t i = kept; i < _size; ++i)
            _items->Data()[i] = T{};
        _size = kept;
        ++_version;
        return removed;
    }
    // The managed forms take Comparison<T> and Predicate<T> delegates.
    void SortWith(Delegate* comparison)
    {
        if (comparison == nullptr)
            RaiseArgumentNullException("comparison");
        // The delegate's boxed int becomes the sign that Sort tests. A null answer reads as 0,
        // meaning equal, and the stable sort then leaves those elements in their order.
        Sort([comparison](T a, T b) { return UnboxInt32(comparison->Invoke<T, T>(a, b)); });
    }
    T FindWith(Delegate* match)
    {
        if (match == nullptr)
            RaiseArgumentNullException("match");
        const int32_t index = FindIndexIf([match](T value) { return UnboxBoolean(match->Invoke<T>(value)); });
        // No match gives T{}, which a caller can't tell from a found element that is itself zero
        // or null.
        return index >= 0 ? _items->Data()[index] : T{};
    }
    int32_t RemoveAllWith(Delegate* match)
    {
        if (match == nullptr)
            RaiseArgumentNullException("match");
        return RemoveAllIf([match](T value) { return UnboxBoolean(match->Invoke<T>(value)); });
    }

    Array<T>* ToArray()
    {
        // Exactly _size long, without the spare capacity. An empty list gives an array of length
        // 0, not null.
        Array<T>* copy = Array<T>::New(_size);
        if (_size > 0)
            std::memcpy(static_cast<void*>(copy->Data()), static_cast<const void*>(_items->Data()), sizeof(T) * size_t(_size));
        return copy;
    }

    static void TrxDescribeInstance(Class* klass)
    {
        // Size and constructor let the runtime create such a list without knowing the C++ type.
        klass->instanceSize = int32_t(sizeof(List));
        klass->construct = &ConstructManaged<List>;
        // Ties this instance to the open List`1 class and its type argument. The managed names
        // Sort, Find and RemoveAll are bound further down to the delegate forms, since the
        // template forms can't be called through metadata.
        RegisterGenericInstance(klass, ClassOf<GenericListDefinition>(), "mscorlib.dll", kCollectionsNamespace, "List`1", {ClassOf<ManagedOf<T>>()});
        ClassBuilder<List> builder(klass);
        builder.template Implements<IEnumerable>()
            .StaticField("_emptyArray", &_emptyArray, kFieldPrivate)
            .Field("_items", &List::_items, kFieldPrivate)
            .Field("_size", &List::_size, kFieldPrivate)
            .Field("_version", &List::_version, kFieldPrivate)
            .Method("get_Count", &List::get_Count)
            .Method("get_Item", &List::get_Item)
            .Method("set_Item", &List::set_Item)
            .Method("Add", &List::Add)
            .Method("Insert", &List::Insert)
            .Method("RemoveAt", &List::RemoveAt)
            .Method("IndexOf", &List::IndexOf)
            .Method("Contains", &List::Contains)
            .Method("Remove", &List::Remove)
            .Method("Clear", &List::Clear)
            .Method("ToArray", &List::ToArray)
            .Method("AddRange", &List::AddRange)
            .Method("Reverse", &List::Reverse)
            .Method("Sort", &List::SortWith)
            .Method("Find", &List::FindWith)
            .Method("RemoveAll", &List::RemoveAllWith)
            .Method("GetEnumerator", &List::GetEnumerator, kMethodPublic | kMethodVirtual);
    }

private:
    void CheckIndex(int32_t index)
    {
        // Checked against _size, not the capacity: slots beyond _size exist but hold no element.
        if (index < 0 || index >= _size)
            RaiseException("System", "ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
    }
    void Reserve(int32_t wanted)
    {
        // Makes sure of room for wanted elements. It leaves _size and _version alone, so the
        // caller records the change.
        const int32_t capacity = _items ? _items->Length() : 0;
        if (wanted <= capacity)
            return;
        // Doubling keeps repeated Adds cheap, and 64 bits keep the doubling itself from
        // overflowing. From capacity 4, wanting 5 gives 8, while wanting 20 gives exactly 20.
        int64_t grown = capacity == 0 ? 4 : int64_t(capacity) * 2;
        if (grown < wanted)
            grown = wanted;
        Array<T>* items = Array<T>::New(grown);
        // Copies just the used slots. The old array may be null when _size is 0.
        if (_size > 0)
            std::memcpy(static_cast<void*>(items->Data()), static_cast<const void*>(_items->Data()), sizeof(T) * size_t(_size));
        _items = items;
    }
};

template<class T>
void ListEnumerator<T>::TrxDescribeInstance(Class* klass)
{
    klass->instanceSize = int32_t(sizeof(ListEnumerator));
    klass->construct = &ConstructManaged<ListEnumerator>;
    // Assigned rather than added, so this replaces whatever flags the class record had.
    klass->flags = kTypeNestedPublic | kTypeSealed;
    RegisterGenericInstance(klass, ClassOf<GenericListEnumeratorDefinition>(), "mscorlib.dll", "", "Enumerator", {ClassOf<ManagedOf<T>>()});
    // Enumerator has no namespace of its own; its declaring type, the list with the same T,
    // completes its identity.
    SetDeclaringType(klass, ClassOf<List<T>>());
    ClassBuilder<ListEnumerator> builder(klass);
    builder.template Implements<IEnumerator>()
        .Field("_list", &ListEnumerator::_list, kFieldPrivate)
        .Field("_index", &ListEnumerator::_index, kFieldPrivate)
        .Field("_version", &ListEnumerator::_version, kFieldPrivate)
        .Field("_current", &ListEnumerator::_current, kFieldPrivate)
        .Method("MoveNext", &ListEnumerator::MoveNext, kMethodPublic | kMethodVirtual)
        .Method("get_Current", &ListEnumerator::get_Current, kMethodPublic | kMethodVirtual)
        .Method("Reset", &ListEnumerator::Reset, kMethodPublic | kMethodVirtual);
}

class GenericKeyValuePairDefinition : public Object
{
};
class GenericDictionaryEnumeratorDefinition : public Object
{
};
class GenericHashSetDefinition : public Object
{
};
class GenericQueueDefinition : public Object
{
};
class GenericStackDefinition : public Object
{
};

// System.Collections.Generic.KeyValuePair`2: a value.
template<class K, class V>
struct KeyValuePair
{
    using TrxGenericSelf = KeyValuePair<K, V>;
    // Plain data members: a pair holds copies of key and value, so changing a pair doesn't touch
    // the dictionary it came from.
    K key{};
    V value{};
    K get_Key() const { return key; }
    V get_Value() const { return value; }

    static void TrxDescribeInstance(Class* klass)
    {
        // Marks the class as a value, so that it is compared and hashed through Values.h.
        klass->isValueType = true;
        klass->valueSize = int32_t(sizeof(KeyValuePair));
        // A boxed pair is the header followed by the value, so this size counts both, while
        // valueSize is the bare struct.
        klass->instanceSize = int32_t(sizeof(KeyValuePair)) + kHeaderSize;
        klass->flags |= kTypeSealed | kTypeSerializable;
        klass->parent = ClassOf<SystemValueType>();
        RegisterGenericInstance(klass, ClassOf<GenericKeyValuePairDefinition>(), "mscorlib.dll", kCollectionsNamespace, "KeyValuePair`2",
                                {ClassOf<ManagedOf<K>>(), ClassOf<ManagedOf<V>>()});
        ClassBuilder<KeyValuePair>(klass)
            .Field("key", &KeyValuePair::key, kFieldPrivate)
            .Field("value", &KeyValuePair::value, kFieldPrivate)
            .Method("get_Key", &KeyValuePair::get_Key)
            .Method("get_Value", &KeyValuePair::get_Value);
    }
};

template<class K, class V> class Dictionary;

// Dictionary`2/Enumerator as an object: Current is the boxed pair.
template<class K, class V>
class DictionaryEnumerator final : public Object, public IEnumerator
{
public:
    using TrxGenericSelf = DictionaryEnumerator<K, V>;

    Dictionary<K, V>* _dictionary = nullptr;
    int32_t _index = 0; // the next entry to look at
    int32_t _version = 0;
    // Needed besides _index, because _index alone can't tell a current entry from the end: after
    // the last live entry it may equal _used in both cases.
    bool _hasCurrent = false;
    KeyValuePair<K, V> _current{};

    static DictionaryEnumerator* New(Dictionary<K, V>* dictionary)
    {
        DictionaryEnumerator* enumerator = trx::New<DictionaryEnumerator>();
        enumerator->_dictionary = dictionary;
        enumerator->_version = dictionary->_version;
        return enumerator;
    }
    bool MoveNext() override
    {
        // Has to precede the loop, since an insertion may have replaced the arrays and Clear may
        // have reset _used.
        if (_version != _dictionary->_version)
            RaiseCollectionModified();
        // Walks the entries in index order and passes over freed ones, whose hash is negative.
        // With entries 0 and 2 live and 1 freed, two calls succeed and the third returns false.
        while (_index < _dictionary->_used)
        {
            // Advanced before the test, so a skipped entry isn't looked at twice and the next call
            // starts behind the one returned.
            const int32_t entry = _index++;
            if (_dictionary->_hashes->Data()[entry] >= 0)
            {
                _current = {_dictionary->_keys->Data()[entry], _dictionary->_values->Data()[entry]};
                _hasCurrent = true;
                return true;
            }
        }
        _hasCurrent = false;
        // Releases the last key and value, which the enumerator would otherwise keep alive.
        _current = {};
        return false;
    }
    Object* get_Current() override
    {
        if (!_hasCurrent)
            RaiseEnumerationNotRunning();
        // Built from a copy of _current, so a later MoveNext doesn't change a pair already given
        // out.
        return ResultObject<KeyValuePair<K, V>>(KeyValuePair<K, V>(_current));
    }
    void Reset() override
    {
        if (_version != _dictionary->_version)
            RaiseCollectionModified();
        _index = 0;
        _hasCurrent = false;
        _current = {};
    }

    static void TrxDescribeInstance(Class* klass);
};

template<class K, class V>
class Dictionary : public Object, public IEnumerable
{
public:
    using TrxGenericSelf = Dictionary<K, V>;

    // A chained hash table in five arrays of equal length, made and replaced together by Grow. A
    // bucket leads to its newest entry and _next to the older ones. With seven buckets, keys 1 and
    // 8 both fall in bucket 1: entry 0 takes key 1, entry 1 takes key 8, _buckets[1] is 2,
    // _next[1] is 1 and _next[0] is 0. Storing index + 1 lets a fresh zeroed array mean "empty".
    Array<int32_t>* _buckets = nullptr; // 1-based entry index, 0 for none
    Array<int32_t>* _next = nullptr;    // 1-based next entry in the chain
    // Live entries store the hash with its sign bit cleared, so it can't be confused with the
    // mark.
    Array<int32_t>* _hashes = nullptr;  // -1 marks a free entry
    Array<K>* _keys = nullptr;
    Array<V>* _values = nullptr;
    // Counts live and freed entries alike; it bounds enumeration and falls back to 0 in Clear.
    // Slots from here on are not read until an insertion fills them.
    int32_t _used = 0;     // entries ever handed out
    // Freed entries are linked through _next, which their bucket chain no longer needs.
    int32_t _freeList = 0; // 1-based head of free entries
    int32_t _count = 0;
    int32_t _version = 0;

    static Dictionary* New() { return trx::New<Dictionary>(); }

    int32_t get_Count() { return _count; }

    // The two differ just on an existing key: Add raises ArgumentException, while set_Item
    // overwrites the value.
    void Add(K key, V value) { Insert(key, value, true); }
    void set_Item(K key, V value) { Insert(key, value, false); }
    V get_Item(K key)
    {
        // A missing key raises, unlike in TryGetValue; a null key raises in both.
        const int32_t entry = Find(key);
        if (entry < 0)
            RaiseException("System.Collections.Generic", "KeyNotFoundException", "The given key was not present in the dictionary.");
        return _values->Data()[entry];
    }
    bool TryGetValue(K key, V& value)
    {
        const int32_t entry = Find(key);
        if (entry < 0)
        {
            // The out value is written on a miss too, so the caller never sees its old content.
            value = V{};
            return false;
        }
        value = _values->Data()[entry];
        return true;
    }
    bool ContainsKey(K key) { return Find(key) >= 0; }
    bool Remove(K key)
    {
        CheckKey(key);
        // Nothing was ever stored, so there is no bucket to look in. The key is checked before
        // this, so a null key raises even here.
        if (_buckets == nullptr)
            return false;
        const int32_t hash = ManagedHash(key) & 0x7fffffff;
        // link points at the slot that refers to the entry, be it a bucket or a _next element, so
        // unlinking is the same write for the head and the middle of a chain. Removing key 1 from
        // the chain of 8 and 1 writes 0 into the _next of 8's entry.
        int32_t* link = &_buckets->Data()[hash % _buckets->Length()];
        while (*link != 0)
        {
            const int32_t entry = *link - 1;
            // The stored hash is compared first, which spares most of the costlier key comparisons
            // within a chain.
            if (_hashes->Data()[entry] == hash && ManagedEquals(_keys->Data()[entry], key))
            {
                *link = _next->Data()[entry];
                // From here enumeration and Grow treat the entry as free.
                _hashes->Data()[entry] = -1;
                // The emptied slots keep no removed key or value alive.
                _keys->Data()[entry] = K{};
                _values->Data()[entry] = V{};
                // Reuses the link, so this must come after the chain was joined around the entry;
                // the other way round would lead the chain into the free list.
                _next->Data()[entry] = _freeList;
                _freeList = entry + 1;
                --_count;
                ++_version;
                return true;
            }
            link = &_next->Data()[entry];
        }
        return false;
    }
    // Keeps its room, as a list does: sets filled and cleared every frame
    // allocate nothing once grown.
    void Clear()
    {
        if (_buckets != nullptr)
        {
            // _hashes and _next keep their old contents: with the buckets empty and _used at 0
            // nothing reaches them, and Insert rewrites both before an entry counts again.
            std::fill_n(_buckets->Data(), _buckets->Length(), 0);
            std::fill_n(_keys->Data(), _used, K{});
            std::fill_n(_values->Data(), _used, V{});
        }
        _used = _freeList = _count = 0;
        ++_version;
    }

    using Entry = KeyValuePair<K, V>;

    IEnumerator* GetEnumerator() override { return DictionaryEnumerator<K, V>::New(this); }
    // Copies, in the order of enumeration.
    List<K>* get_Keys()
    {
        // Sized for the result at once, so the Adds don't grow it. The list is a snapshot: later
        // changes to the dictionary don't show in it.
        List<K>* keys = List<K>::New(_count);
        ForEach([keys](const K& key, const V&) { keys->Add(key); });
        return keys;
    }
    List<V>* get_Values()
    {
        List<V>* values = List<V>::New(_count);
        ForEach([values](const K&, const V& value) { values->Add(value); });
        return values;
    }
    // C++ range-for over the live entries (insertion order where nothing was
    // removed), raising when the dictionary changes meanwhile.
    class Iterator
    {
    public:
        Iterator(Dictionary* dictionary) : m_Dictionary(dictionary), m_Version(dictionary->_version) {}
        // Valid just after the comparison with end() returned true, since that comparison is what
        // moves m_Index onto a live entry.
        Entry operator*() const { return Entry{m_Dictionary->_keys->Data()[m_Index], m_Dictionary->_values->Data()[m_Index]}; }
        Iterator& operator++()
        {
            ++m_Index;
            return *this;
        }
        bool operator!=(CollectionEnd)
        {
            if (m_Dictionary->_version != m_Version)
                RaiseCollectionModified();
            // Not const for this reason: it skips freed entries. That covers both a freed first
            // entry and gaps met after ++, which steps by a single index.
            while (m_Index < m_Dictionary->_used && m_Dictionary->_hashes->Data()[m_Index] < 0)
                ++m_Index;
            return m_Index < m_Dictionary->_used;
        }

    private:
        Dictionary* m_Dictionary;
        int32_t m_Index = 0;
        int32_t m_Version;
    };
    Iterator begin() { return Iterator(this); }
    CollectionEnd end() { return {}; }

    // Visits the live entries in insertion order where nothing was removed.
    template<class F>
    void ForEach(F&& visit)
    {
        // Unlike range-for there is no version check, and visit gets references into the arrays
        // themselves rather than copies.
        for (int32_t i = 0; i < _used; ++i)
        {
            if (_hashes->Data()[i] >= 0)
                visit(_keys->Data()[i], _values->Data()[i]);
        }
    }

    // Supplies what the runtime needs to create and call this instantiation; the open Dictionary`2
    // class and both type arguments identify it.
    static void TrxDescribeInstance(Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(Dictionary));
        klass->construct = &ConstructManaged<Dictionary>;
        RegisterGenericInstance(klass, ClassOf<GenericDictionaryDefinition>(), "mscorlib.dll", kCollectionsNamespace, "Dictionary`2",
                                {ClassOf<ManagedOf<K>>(), ClassOf<ManagedOf<V>>()});
        ClassBuilder<Dictionary> builder(klass);
        builder.template Implements<IEnumerable>()
            .Field("_buckets", &Dictionary::_buckets, kFieldPrivate)
            .Field("_next", &Dictionary::_next, kFieldPrivate)
            .Field("_hashes", &Dictionary::_hashes, kFieldPrivate)
            .Field("_keys", &Dictionary::_keys, kFieldPrivate)
            .Field("_values", &Dictionary::_values, kFieldPrivate)
            .Field("_used", &Dictionary::_used, kFieldPrivate)
            .Field("_freeList", &Dictionary::_freeList, kFieldPrivate)
            .Field("_count", &Dictionary::_count, kFieldPrivate)
            .Field("_version", &Dictionary::_version, kFieldPrivate)
            .Method("get_Count", &Dictionary::get_Count)
            .Method("Add", &Dictionary::Add)
            .Method("set_Item", &Dictionary::set_Item)
            .Method("get_Item", &Dictionary::get_Item)
            .Method("TryGetValue", &Dictionary::TryGetValue)
            .Method("ContainsKey", &Dictionary::ContainsKey)
            .Method("Remove", &Dictionary::Remove)
            .Method("Clear", &Dictionary::Clear)
            .Method("get_Keys", &Dictionary::get_Keys)
            .Method("get_Values", &Dictionary::get_Values)
            .Method("GetEnumerator", &Dictionary::GetEnumerator, kMethodPublic | kMethodVirtual);
    }

private:
    static void CheckKey(const K& key)
    {
        // Value keys can't be null, so for them the check compiles to nothing.
        if constexpr (std::is_pointer_v<K>)
        {
            if (key == nullptr)
                RaiseArgumentNullException("key");
        }
    }

    int32_t Find(const K& key)
    {
        CheckKey(key);
        // Without buckets the modulo below would have no length to divide by.
        if (_buckets == nullptr)
            return -1;
        // Clearing the sign bit keeps the remainder from going negative and the stored hash clear
        // of -1. Insert and Remove mask in the same way and have to stay in step.
        const int32_t hash = ManagedHash(key) & 0x7fffffff;
        // Links are index + 1 and 0 ends the chain, hence the - 1 on each use.
        for (int32_t link = _buckets->Data()[hash % _buckets->Length()]; link != 0; link = _next->Data()[link - 1])
        {
            const int32_t entry = link - 1;
            if (_hashes->Data()[entry] == hash && ManagedEquals(_keys->Data()[entry], key))
                return entry;
        }
        return -1;
    }

    void Insert(const K& key, const V& value, bool adding)
    {
        // Also rejects a null key, so the rest can count on a usable one.
        const int32_t existing = Find(key);
        if (existing >= 0)
        {
            if (adding)
                RaiseArgumentException("An item with the same key has already been added.");
            _values->Data()[existing] = value;
            // Replacing a value counts as a change, so assigning to an existing key inside an
            // enumeration makes its next step raise.
            ++_version;
            return;
        }
        int32_t entry;
        // Freed entries are used up before new ones, newest freed first. A new key may therefore
        // appear in the middle of the enumeration order.
        if (_freeList != 0)
        {
            entry = _freeList - 1;
            _freeList = _next->Data()[entry];
        }
        else
        {
            // Reached with an empty free list, so the arrays grow when there is truly no slot
            // left.
            if (_buckets == nullptr || _used == _keys->Length())
                Grow();
            entry = _used++;
        }
        const int32_t hash = ManagedHash(key) & 0x7fffffff;
        // Taken after Grow, which replaces _buckets and changes their number; an earlier reference
        // would point into the discarded array.
        int32_t& bucket = _buckets->Data()[hash % _buckets->Length()];
        _hashes->Data()[entry] = hash;
        _keys->Data()[entry] = key;
        _values->Data()[entry] = value;
        // The new entry goes to the head of its chain: it takes over the old head as its next, and
        // then the bucket is pointed at it. Swapping these two writes would make the entry its own
        // successor.
        _next->Data()[entry] = bucket;
        bucket = entry + 1;
        ++_count;
        ++_version;
    }

    void Grow()
    {
        const int32_t oldSize = _keys ? _keys->Length() : 0;
        // Capacities run 7, 15, 31, 63 and so on. Buckets and entries have the same number, so a
        // full table averages one entry per bucket.
        const int32_t size = oldSize == 0 ? 7 : oldSize * 2 + 1;
        Array<int32_t>* buckets = Array<int32_t>::New(size);
        Array<int32_t>* next = Array<int32_t>::New(size);
        Array<int32_t>* hashes = Array<int32_t>::New(size);
        Array<K>* keys = Array<K>::New(size);
        Array<V>* values = Array<V>::New(size);
        // Entries keep their index, so growing doesn't alter the enumeration order and Insert can
        // go on at _used.
        for (int32_t i = 0; i < _used; ++i)
        {
            hashes->Data()[i] = _hashes->Data()[i];
            keys->Data()[i] = _keys->Data()[i];
            values->Data()[i] = _values->Data()[i];
            if (hashes->Data()[i] < 0)
            {
                next->Data()[i] = _next->Data()[i];
                continue;
            }
            // The chains are rebuilt because the remainder depends on the size: hash 8 sits in
            // bucket 1 of 7 but in bucket 8 of 15. The saved hashes spare hashing the keys again.
            int32_t& bucket = buckets->Data()[hashes->Data()[i] % size];
            next->Data()[i] = bucket;
            bucket = i + 1;
        }
        // Swapped in after all five arrays were made and filled, so the old table stays whole up
        // to this point.
        _buckets = buckets;
        _next = next;
        _hashes = hashes;
        _keys = keys;
        _values = values;
    }
};
template<class K, class V>
void DictionaryEnumerator<K, V>::TrxDescribeInstance(Class* klass)
{
    klass->instanceSize = int32_t(sizeof(DictionaryEnumerator));
    klass->construct = &ConstructManaged<DictionaryEnumerator>;
    // Replaces the record's flags outright, as the list's enumerator does.
    klass->flags = kTypeNestedPublic | kTypeSealed;
    RegisterGenericInstance(klass, ClassOf<GenericDictionaryEnumeratorDefinition>(), "mscorlib.dll", "", "Enumerator",
                            {ClassOf<ManagedOf<K>>(), ClassOf<ManagedOf<V>>()});
    // Ties the enumerator to the dictionary with the same K and V, which tells it apart from other
    // classes named Enumerator.
    SetDeclaringType(klass, ClassOf<Dictionary<K, V>>());
    ClassBuilder<DictionaryEnumerator>(klass)
        .template Implements<IEnumerator>()
        .Field("_dictionary", &DictionaryEnumerator::_dictionary, kFieldPrivate)
        .Field("_index", &DictionaryEnumerator::_index, kFieldPrivate)
        .Field("_version", &DictionaryEnumerator::_version, kFieldPrivate)
        .Field("_hasCurrent", &DictionaryEnumerator::_hasCurrent, kFieldPrivate)
        .Field("_current", &DictionaryEnumerator::_current, kFieldPrivate)
        .Method("MoveNext", &DictionaryEnumerator::MoveNext, kMethodPublic | kMethodVirtual)
        .Method("get_Current", &DictionaryEnumerator::get_Current, kMethodPublic | kMethodVirtual)
        .Method("Reset", &DictionaryEnumerator::Reset, kMethodPublic | kMethodVirtual);
}

// System.Collections.Generic.HashSet`1.
template<class T>
class HashSet : public Object
{
public:
    using TrxGenericSelf = HashSet<T>;

    // Holds the set's values as keys; New creates it together with the set, and the methods use it
    // without a null test.
    Dictionary<T, bool>* _map = nullptr;

    static HashSet* New()
    {
        HashSet* set = trx::New<HashSet>();
        set->_map = Dictionary<T, bool>::New();
        return set;
    }
    int32_t get_Count() { return _map->get_Count(); }
    // False when the value was there already.
    bool Add(T value)
    {
        // Looked up first because the dictionary's Add raises on a key it already has, whereas a
        // set answers false.
        if (_map->ContainsKey(value))
            return false;
        // The bool carries no information; membership is the presence of the key.
        _map->Add(value, true);
        return true;
    }
    bool Contains(T value) { return _map->ContainsKey(value); }
    bool Remove(T value) { return _map->Remove(value); }
    void Clear() { _map->Clear(); }
    template<class F>
    void ForEach(F&& visit)
    {
        // Passes on the key alone, in the dictionary's entry order and likewise without a version
        // check.
        _map->ForEach([&](const T& value, bool) { visit(value); });
    }

    static void TrxDescribeInstance(Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(HashSet));
        klass->construct = &ConstructManaged<HashSet>;
        RegisterGenericInstance(klass, ClassOf<GenericHashSetDefinition>(), "mscorlib.dll", kCollectionsNamespace, "HashSet`1", {ClassOf<ManagedOf<T>>()});
        ClassBuilder<HashSet>(klass)
            .Field("_map", &HashSet::_map, kFieldPrivate)
            .Method("get_Count", &HashSet::get_Count)
            .Method("Add", &HashSet::Add)
            .Method("Contains", &HashSet::Contains)
            .Method("Remove", &HashSet::Remove)
            .Method("Clear", &HashSet::Clear);
    }
};

// System.Collections.Generic.Queue`1: first in, first out, in a ring.
template<class T>
class Queue : public Object
{
public:
    using TrxGenericSelf = Queue<T>;

    // A ring: element i, counted from the oldest, is at (_head + i) % length. Slots outside the
    // _size in use hold T{}.
    Array<T>* _array = nullptr;
    int32_t _head = 0;
    int32_t _size = 0;
    int32_t _version = 0;

    static Queue* New() { return trx::New<Queue>(); }
    int32_t get_Count() { return _size; }
    void Enqueue(T value)
    {
        const int32_t capacity = _array ? _array->Length() : 0;
        // True for the first element as well, when the capacity and the size are both 0.
        if (_size == capacity)
        {
            Array<T>* grown = Array<T>::New(capacity == 0 ? 4 : int64_t(capacity) * 2);
            // Unrolls the ring, since the old wrap point means nothing at the new length. With
            // capacity 4 and _head 3, slots 3, 0, 1, 2 become 0, 1, 2, 3, which is why _head
            // returns to 0.
            for (int32_t i = 0; i < _size; ++i)
                grown->Data()[i] = _array->Data()[(_head + i) % capacity];
            _array = grown;
            _head = 0;
        }
        // The slot after the newest element. With length 4, _head 3 and two elements it is 5 % 4 =
        // 1.
        _array->Data()[(_head + _size) % _array->Length()] = value;
        ++_size;
        ++_version;
    }
    T Dequeue()
    {
        if (_size == 0)
            RaiseInvalidOperationException("Queue empty.");
        T value = _array->Data()[_head];
        // Clears the slot so that the queue no longer keeps the removed element alive.
        _array->Data()[_head] = T{};
        // Wraps at the end of the array: in a ring of four, 3 is followed by 0.
        _head = (_head + 1) % _array->Length();
        --_size;
        ++_version;
        return value;
    }
    T Peek()
    {
        if (_size == 0)
            RaiseInvalidOperationException("Queue empty.");
        return _array->Data()[_head];
    }
    bool Contains(T value)
    {
        // Searches from oldest to newest. When the queue is empty the loop body, and with it the
        // use of a possibly null array, is skipped.
        for (int32_t i = 0; i < _size; ++i)
        {
            if (ManagedEquals(_array->Data()[(_head + i) % _array->Length()], value))
                return true;
        }
        return false;
    }
    void Clear()
    {
        // Clears the occupied slots alone, across the wrap if there is one, and keeps the array
        // for later use.
        for (int32_t i = 0; i < _size; ++i)
            _array->Data()[(_head + i) % _array->Length()] = T{};
        _head = _size = 0;
        ++_version;
    }

    static void TrxDescribeInstance(Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(Queue));
        klass->construct = &ConstructManaged<Queue>;
        RegisterGenericInstance(klass, ClassOf<GenericQueueDefinition>(), "mscorlib.dll", kCollectionsNamespace, "Queue`1", {ClassOf<ManagedOf<T>>()});
        ClassBuilder<Queue>(klass)
            .Field("_array", &Queue::_array, kFieldPrivate)
            .Field("_head", &Queue::_head, kFieldPrivate)
            .Field("_size", &Queue::_size, kFieldPrivate)
            .Field("_version", &Queue::_version, kFieldPrivate)
            .Method("get_Count", &Queue::get_Count)
            .Method("Enqueue", &Queue::Enqueue)
            .Method("Dequeue", &Queue::Dequeue)
            .Method("Peek", &Queue::Peek)
            .Method("Contains", &Queue::Contains)
            .Method("Clear", &Queue::Clear);
    }
};

// System.Collections.Generic.Stack`1: last in, first out.
template<class T>
class Stack : public Object
{
public:
    using TrxGenericSelf = Stack<T>;

    // The bottom of the stack is slot 0 and the top is slot _size - 1; null until the first Push.
    Array<T>* _array = nullptr;
    int32_t _size = 0;
    int32_t _version = 0;

    static Stack* New() { return trx::New<Stack>(); }
    int32_t get_Count() { return _size; }
    void Push(T value)
    {
        const int32_t capacity = _array ? _array->Length() : 0;
        if (_size == capacity)
        {
            // Capacities run 4, 8, 16 and so on; the doubling is done in 64 bits so that it can't
            // overflow. No unrolling is needed as in the queue, so the elements are copied as one
            // block.
            Array<T>* grown = Array<T>::New(capacity == 0 ? 4 : int64_t(capacity) * 2);
            if (_size > 0)
                std::memcpy(static_cast<void*>(grown->Data()), static_cast<const void*>(_array->Data()), sizeof(T) * size_t(_size));
            _array = grown;
        }
        _array->Data()[_size++] = value;
        ++_version;
    }
    T Pop()
    {
        if (_size == 0)
            RaiseInvalidOperationException("Stack empty.");
        // The size drops first, so _size then names the slot being read and, on the next line,
        // cleared.
        T value = _array->Data()[--_size];
        _array->Data()[_size] = T{};
        ++_version;
        return value;
    }
    T Peek()
    {
        if (_size == 0)
            RaiseInvalidOperationException("Stack empty.");
        // Leaves the size and version as they are, so looking at the top doesn't count as a
        // change.
        return _array->Data()[_size - 1];
    }
    bool Contains(T value)
    {
        // Goes from the bottom up, which doesn't affect the yes-or-no answer.
        for (int32_t i = 0; i < _size; ++i)
        {
            if (ManagedEquals(_array->Data()[i], value))
                return true;
        }
        return false;
    }
    void Clear()
    {
        // The guard covers a stack that has no array yet; otherwise the array is kept and its used
        // slots are zeroed to release their references.
        if (_size > 0)
            std::memset(static_cast<void*>(_array->Data()), 0, sizeof(T) * size_t(_size));
        _size = 0;
        ++_version;
    }

    static void TrxDescribeInstance(Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(Stack));
        klass->construct = &ConstructManaged<Stack>;
        RegisterGenericInstance(klass, ClassOf<GenericStackDefinition>(), "mscorlib.dll", kCollectionsNamespace, "Stack`1", {ClassOf<ManagedOf<T>>()});
        ClassBuilder<Stack>(klass)
            .Field("_array", &Stack::_array, kFieldPrivate)
            .Field("_size", &Stack::_size, kFieldPrivate)
            .Field("_version", &Stack::_version, kFieldPrivate)
            .Method("get_Count", &Stack::get_Count)
            .Method("Push", &Stack::Push)
            .Method("Pop", &Stack::Pop)
            .Method("Peek", &Stack::Peek)
            .Method("Contains", &Stack::Contains)
            .Method("Clear", &Stack::Clear);
    }
};
} // namespace trx
