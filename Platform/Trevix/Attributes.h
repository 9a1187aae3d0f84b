#pragma once
// Attribute objects for reflection. Attribute tests (has this class, field or
// method an attribute of that class?) need only the metadata; code that reads
// an attribute's values asks for its object, made on first use from the
// registered maker (or the attribute class's constructor) and kept, so later
// requests hand out the same objects.

#include "Platform/Trevix/ClassBuilder.h"

namespace trx
{
class ArrayBase;

// The attribute objects of a class (its own first, then with inherit those of
// each parent in turn), a field or a method, in registration order, keeping
// those whose class is filter, derives from it or implements it (all when
// filter is null). Each call makes a new array: of filter's class when given,
// else of System.Object. Null for a null member.
ArrayBase* GetCustomAttributes(const Class* klass, const Class* filter, bool inherit);
ArrayBase* GetCustomAttributes(const Field* field, const Class* filter);
ArrayBase* GetCustomAttributes(const Method* method, const Class* filter);

// The first attribute of class A on klass or, failing that, on its parents;
// null when there is none.
Object* FirstAttributeOfClass(const Class* klass, const Class* attributeClass);
template<class A>
A* FirstAttributeOfType(const Class* klass)
{
    return static_cast<A*>(FirstAttributeOfClass(klass, ClassOf<A>()));
}
} // namespace trx
