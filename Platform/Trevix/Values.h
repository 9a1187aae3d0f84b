#pragma once
// Equality and hashing of values of value classes, as managed code sees
// them: by the class's own Equals and GetHashCode when it registers them,
// else field by field through the metadata (padding never counts; floating
// fields follow managed rules, NaN equal to NaN; strings by content, other
// references by identity).

#include <cstdint>

namespace trx
{
class Object;
struct Class;
struct Method;

bool ValueEquals(const Class* klass, const void* first, const void* second);
int32_t ValueHash(const Class* klass, const void* value);

// Calls a method of a value class on a value that is not boxed: the method
// sees it in a box made on the stack (no collector object), and changes it
// makes to the value stay in that box. Arguments and result as the thunks
// take them.
Object* CallOnValue(const Method* method, const Class* klass, const void* value, void** args, void* result);
} // namespace trx
