/*
 * Gives managed code the object-based collections ArrayList, Hashtable and Stack as thin wrappers
 * over the generic List, Dictionary and Stack of Object*. Calls pass to the inner collection, so
 * bounds, comparison and enumeration follow its rules. ArrayList and Hashtable need their inner
 * collection in place before any other call, and both New and the registered constructor put it
 * there; the stack makes its own on first use. RegisterObjectCollections describes the types to
 * the runtime under their managed names.
 */
#include "Platform/Trevix/corlib/ObjectCollections.h"

namespace trx
{
// Does for C++ callers what the registered .ctor does for managed code. The other methods use
// _list without a null check, so an object from trx::New alone is not usable until _list is set.
// The trx:: is needed because plain New names this member here.
ArrayList* ArrayList::New()
{
    ArrayList* list = trx::New<ArrayList>();
    list->_list = List<Object*>::New();
    return list;
}

int32_t ArrayList::get_Count() { return _list->get_Count(); }
Object* ArrayList::get_Item(int32_t index) { return _list->get_Item(index); }
void ArrayList::set_Item(int32_t index, Object* value) { _list->set_Item(index, value); }
// Returns the index of the new item, which is the last one: adding a fourth item makes the count 4
// and returns 3.
int32_t ArrayList::Add(Object* value)
{
    _list->Add(value);
    return _list->get_Count() - 1;
}
void ArrayList::Clear() { _list->Clear(); }
bool ArrayList::Contains(Object* value) { return _list->Contains(value); }
int32_t ArrayList::IndexOf(Object* value) { return _list->IndexOf(value); }
void ArrayList::Insert(int32_t index, Object* value) { _list->Insert(index, value); }
// Doesn't report whether value was found; a caller that needs to know has to ask Contains or
// IndexOf first.
void ArrayList::Remove(Object* value) { _list->Remove(value); }
void ArrayList::RemoveAt(int32_t index) { _list->RemoveAt(index); }
IEnumerator* ArrayList::GetEnumerator() { return _list->GetEnumerator(); }

// As with ArrayList, _table must be set before any other method runs, since none of them checks
// it.
Hashtable* Hashtable::New()
{
    Hashtable* table = trx::New<Hashtable>();
    table->_table = Dictionary<Object*, Object*>::New();
    return table;
}

int32_t Hashtable::get_Count() { return _table->get_Count(); }
// A key that is not in the table gives null, and the result of TryGetValue is not looked at. A key
// stored with a null value looks the same from outside; Contains tells the two apart.
Object* Hashtable::get_Item(Object* key)
{
    Object* value = nullptr;
    _table->TryGetValue(key, value);
    return value;
}
void Hashtable::set_Item(Object* key, Object* value) { _table->set_Item(key, value); }
// Add and set_Item go to different Dictionary calls, so how each treats a key that is already
// present is decided there.
void Hashtable::Add(Object* key, Object* value) { _table->Add(key, value); }
bool Hashtable::Contains(Object* key) { return _table->ContainsKey(key); }
void Hashtable::Remove(Object* key) { _table->Remove(key); }
void Hashtable::Clear() { _table->Clear(); }
// Builds a new ArrayList on each call. It is a snapshot: later changes to the table don't show in
// it, and changing it doesn't touch the table. Each call walks the whole table, so keep the result
// when it is needed repeatedly.
ArrayList* Hashtable::get_Keys()
{
    ArrayList* keys = ArrayList::New();
    _table->ForEach([keys](Object* key, Object*) { keys->Add(key); });
    return keys;
}
// A snapshot like get_Keys. Nothing is filtered, so an object stored under two keys appears twice.
ArrayList* Hashtable::get_Values()
{
    ArrayList* values = ArrayList::New();
    _table->ForEach([values](Object*, Object* value) { values->Add(value); });
    return values;
}
IEnumerator* Hashtable::GetEnumerator() { return _table->GetEnumerator(); }

// Leaves _stack null; Items fills it in later.
ObjectStackBase* ObjectStackBase::New()
{
    return trx::New<ObjectStackBase>();
}

// The one place that creates _stack. Methods must reach the inner stack through here, because the
// field stays null until the first call. Even get_Count or Clear on an unused stack creates it.
Stack<Object*>* ObjectStackBase::Items()
{
    if (_stack == nullptr)
        _stack = Stack<Object*>::New();
    return _stack;
}

int32_t ObjectStackBase::get_Count() { return Items()->get_Count(); }
void ObjectStackBase::Push(Object* value) { Items()->Push(value); }
// Emptiness is not tested here, so Pop and Peek on an empty stack do whatever Stack<Object*> does.
Object* ObjectStackBase::Pop() { return Items()->Pop(); }
Object* ObjectStackBase::Peek() { return Items()->Peek(); }
bool ObjectStackBase::Contains(Object* value) { return Items()->Contains(value); }
void ObjectStackBase::Clear() { Items()->Clear(); }

namespace
{
constexpr const char* kCollections = "System.Collections";

} // namespace

// The strings are the names managed code sees, so renaming a C++ method must leave its string as
// it is.
void RegisterObjectCollections()
{
    const char* core = kCoreLibraryImageName;
    RegisterClass<IList>(core, kCollections, "IList")
        .Method("get_Count", &IList::get_Count)
        .Method("get_Item", &IList::get_Item)
        .Method("set_Item", &IList::set_Item)
        .Method("Add", &IList::Add)
        .Method("Clear", &IList::Clear)
        .Method("Contains", &IList::Contains)
        .Method("IndexOf", &IList::IndexOf)
        .Method("Insert", &IList::Insert)
        .Method("Remove", &IList::Remove)
        .Method("RemoveAt", &IList::RemoveAt);
    RegisterClass<IDictionary>(core, kCollections, "IDictionary")
        .Method("get_Count", &IDictionary::get_Count)
        .Method("get_Item", &IDictionary::get_Item)
        .Method("set_Item", &IDictionary::set_Item)
        .Method("Add", &IDictionary::Add)
        .Method("Contains", &IDictionary::Contains)
        .Method("Remove", &IDictionary::Remove)
        .Method("Clear", &IDictionary::Clear)
        .Method("get_Keys", &IDictionary::get_Keys)
        .Method("get_Values", &IDictionary::get_Values);
    // Each implementation is virtual: reached through the interface's
    // methods as well as its own.
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    // The .ctor is a function over an object that already exists: it only fills in _list, while
    // ArrayList::New also allocates. A change to how one sets up the list belongs in the other
    // too.
    RegisterClass<ArrayList>(core, kCollections, "ArrayList")
        .Flags(kTypeSerializable)
        .Implements<IList>()
        .Implements<IEnumerable>()
        .Field("_list", &ArrayList::_list, kFieldPrivate)
        .InstanceFunction(".ctor", +[](ArrayList* self) { self->_list = List<Object*>::New(); }, kMethodPublic | kMethodSpecialName)
        .Method("get_Count", &ArrayList::get_Count, kVirtual)
        .Method("get_Item", &ArrayList::get_Item, kVirtual)
        .Method("set_Item", &ArrayList::set_Item, kVirtual)
        .Method("Add", &ArrayList::Add, kVirtual)
        .Method("Clear", &ArrayList::Clear, kVirtual)
        .Method("Contains", &ArrayList::Contains, kVirtual)
        .Method("IndexOf", &ArrayList::IndexOf, kVirtual)
        .Method("Insert", &ArrayList::Insert, kVirtual)
        .Method("Remove", &ArrayList::Remove, kVirtual)
        .Method("RemoveAt", &ArrayList::RemoveAt, kVirtual)
        .Method("GetEnumerator", &ArrayList::GetEnumerator, kVirtual);
    // The .ctor mirrors Hashtable::New in the same way, setting _table on an object already
    // allocated.
    RegisterClass<Hashtable>(core, kCollections, "Hashtable")
        .Flags(kTypeSerializable)
        .Implements<IDictionary>()
        .Implements<IEnumerable>()
        .Field("_table", &Hashtable::_table, kFieldPrivate)
        .InstanceFunction(".ctor", +[](Hashtable* self) { self->_table = Dictionary<Object*, Object*>::New(); }, kMethodPublic | kMethodSpecialName)
        .Method("get_Count", &Hashtable::get_Count, kVirtual)
        .Method("get_Item", &Hashtable::get_Item, kVirtual)
        .Method("set_Item", &Hashtable::set_Item, kVirtual)
        .Method("Add", &Hashtable::Add, kVirtual)
        .Method("Contains", &Hashtable::Contains, kVirtual)
        .Method("Remove", &Hashtable::Remove, kVirtual)
        .Method("Clear", &Hashtable::Clear, kVirtual)
        .Method("get_Keys", &Hashtable::get_Keys, kVirtual)
        .Method("get_Values", &Hashtable::get_Values, kVirtual)
        .Method("GetEnumerator", &Hashtable::GetEnumerator, kVirtual);
    // The managed name is Stack, not the C++ type's name. No .ctor is registered here, so the
    // inner stack comes from Items on first use, and no interface is declared either.
    RegisterClass<ObjectStackBase>(core, kCollections, "Stack")
        .Flags(kTypeSerializable)
        .Field("_stack", &ObjectStackBase::_stack, kFieldPrivate)
        .Method("get_Count", &ObjectStackBase::get_Count, kVirtual)
        .Method("Push", &ObjectStackBase::Push, kVirtual)
        .Method("Pop", &ObjectStackBase::Pop, kVirtual)
        .Method("Peek", &ObjectStackBase::Peek, kVirtual)
        .Method("Contains", &ObjectStackBase::Contains, kVirtual)
        .Method("Clear", &ObjectStackBase::Clear, kVirtual);
}
} // namespace trx
