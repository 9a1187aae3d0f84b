/*
 * Turns the attribute classes recorded in metadata into objects and answers queries for them. The
 * first query on a member makes its full set, whatever the filter, and caches it as one rooted
 * array; later queries filter that array. Results are copied into a new array, so a caller that
 * overwrites slots leaves the cache alone. The cache is published by an atomic exchange without a
 * lock.
 */
#include "Platform/Trevix/Attributes.h"

#include <vector>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
namespace
{
// Uses the registered maker, or else the class's constructor. A constructor's exception is raised
// again to whoever asked, before the set is cached, so a later request tries anew.
Object* MakeAttribute(Class* attributeClass, AttributeFactory factory)
{
    Object* attribute = nullptr;
    if (factory != nullptr)
        attribute = factory();
    else
    {
        attribute = AllocateObject(attributeClass);
        if (attribute != nullptr)
        {
            Exception* failure = nullptr;
            RunConstructor(attribute, &failure);
            if (failure != nullptr)
                Raise(failure);
        }
    }
    if (attribute != nullptr && !IsSubclassOf(attribute->GetClass(), attributeClass))
    {
        TRX_LOG_ERROR("The maker of attribute " + attributeClass->FullName() + " made an object of class " + attribute->GetClass()->FullName() + "; the attribute is left out.");
        return nullptr;
    }
    return attribute;
}

// The member's attribute objects, made once. Elements may be null where an
// attribute couldn't be made (an error was logged then).
Array<Object*>* MadeAttributes(const std::vector<Class*>& classes, AttributeObjects& cache)
{
    // Acquire pairs with the exchange below: a thread that sees the pointer also sees the filled
    // slots.
    if (Object* made = cache.objects.load(std::memory_order_acquire))
        return static_cast<Array<Object*>*>(made);
    Array<Object*>* objects = Array<Object*>::New(int64_t(classes.size()));
    for (size_t i = 0; i < classes.size(); ++i)
    {
        // The factory list can be shorter than the class list, as it is padded only up to the last
        // attribute that has a maker. With three attributes and a maker on the second it holds
        // {null, maker}, and index 2 falls back to null.
        const AttributeFactory factory = i < cache.factories.size() ? cache.factories[i] : nullptr;
        objects->Data()[i] = MakeAttribute(classes[i], factory);
    }
    Object* expected = nullptr;
    // Threads racing here may each have run the makers. The first array stored wins and alone gets
    // a handle; the others drop theirs and return the winner, which the failed exchange left in
    // expected.
    if (cache.objects.compare_exchange_strong(expected, objects, std::memory_order_acq_rel))
    {
        // Metadata lives outside collector memory; a handle keeps the
        // objects alive for good.
        NewStrongHandle(objects);
        return objects;
    }
    return static_cast<Array<Object*>*>(expected);
}

// Appends to into without clearing it, so a walk over parents can gather into one list. A member
// without attributes returns before any array or handle is made for it.
void CollectMatching(const std::vector<Class*>& classes, AttributeObjects& cache, const Class* filter, std::vector<Object*>& into)
{
    if (classes.empty())
        return;
    Array<Object*>* objects = MadeAttributes(classes, cache);
    for (Object* attribute : *objects)
    {
        if (attribute != nullptr && (filter == nullptr || IsSubclassOf(attribute->GetClass(), filter)))
            into.push_back(attribute);
    }
}

ArrayBase* ToArray(const std::vector<Object*>& attributes, const Class* filter)
{
    // An array of a value class can't hold attribute objects, and none
    // matches such a filter anyway.
    const Class* elementClass = filter != nullptr && !filter->isValueType ? filter : ClassOf<Object>();
    ArrayBase* array = NewArray(elementClass, int64_t(attributes.size()));
    Object** slots = static_cast<Object**>(array->RawData());
    for (size_t i = 0; i < attributes.size(); ++i)
        slots[i] = attributes[i];
    return array;
}
} // namespace

ArrayBase* GetCustomAttributes(const Class* klass, const Class* filter, bool inherit)
{
    if (klass == nullptr)
        return nullptr;
    // Every object collected is also held by a rooted attribute array.
    std::vector<Object*> attributes;
    // Without inherit the walk ends after klass itself. Nothing removes repeats: an attribute
    // class used on both klass and its parent yields two objects, the one from klass first.
    for (const Class* c = klass; c != nullptr; c = inherit ? c->parent : nullptr)
    {
        CollectMatching(c->attributes, c->attributeObjects, filter, attributes);
    }
    return ToArray(attributes, filter);
}

ArrayBase* GetCustomAttributes(const Field* field, const Class* filter)
{
    if (field == nullptr)
        return nullptr;
    std::vector<Object*> attributes;
    CollectMatching(field->attributes, field->attributeObjects, filter, attributes);
    return ToArray(attributes, filter);
}

// Looks at this method's own attributes only; those on a base method it overrides are not added.
ArrayBase* GetCustomAttributes(const Method* method, const Class* filter)
{
    if (method == nullptr)
        return nullptr;
    std::vector<Object*> attributes;
    CollectMatching(method->attributes, method->attributeObjects, filter, attributes);
    return ToArray(attributes, filter);
}

Object* FirstAttributeOfClass(const Class* klass, const Class* attributeClass)
{
    if (klass == nullptr || attributeClass == nullptr)
        return nullptr;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        // Only a class that has one gets its attribute objects made.
        if (!HasAttribute(c->attributes, attributeClass))
            continue;
        std::vector<Object*> attributes;
        CollectMatching(c->attributes, c->attributeObjects, attributeClass, attributes);
        // The list can be empty although the metadata names the attribute, when its object
        // couldn't be made; the search then goes on with the parent.
        if (!attributes.empty())
            return attributes.front();
    }
    return nullptr;
}
} // namespace trx
