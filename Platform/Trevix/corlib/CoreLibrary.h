#pragma once
// The core class library image ("mscorlib.dll"): System.Object, the value
// types, strings, arrays, System.Type and the exceptions of System.*.

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Object.h"

namespace trx
{
class ArrayBase;

inline constexpr const char* kCoreLibraryImageName = "mscorlib.dll";

// Fills the core image. Runs once, before the first lookup, from the
// metadata seal (static registration of a static library's objects would be
// dropped by the linker).
void RegisterCoreLibrary();

// System.ValueType and System.Enum exist as classes for the class tree; no
// object of them is ever made.
class SystemValueType : public Object
{
};
class SystemEnum : public SystemValueType
{
};

// System.Attribute: the base of attribute classes. Classes, fields and
// methods carry their attribute classes in the metadata.
class Attribute : public Object
{
};

// System.Type: the reflection object of one class.
class SystemType : public Object
{
public:
    const Class* klass = nullptr;
    String* get_Name();
    String* get_FullName();
    String* get_Namespace();
    bool get_IsValueType();
    bool get_IsEnum();
    SystemType* get_BaseType();
    bool IsSubclassOf(SystemType* other);
    bool IsAssignableFrom(SystemType* other);
    // The class's attribute objects (with inherit, its parents' too).
    Array<Object*>* GetCustomAttributes(bool inherit);
    // The same, keeping those of attributeType; the array is of that type.
    ArrayBase* GetCustomAttributesOfType(SystemType* attributeType, bool inherit);
};

// The System.Type object of a class (made once, kept for good); null for null.
SystemType* GetTypeObject(const Class* klass);
// System.Object.GetType.
SystemType* GetObjectType(Object* object);

class NullReferenceException : public SystemException {};
class IndexOutOfRangeException : public SystemException {};
class InvalidCastException : public SystemException {};
class InvalidOperationException : public SystemException {};
class ObjectDisposedException : public InvalidOperationException {};
class ArgumentNullException : public ArgumentException {};
class ArgumentOutOfRangeException : public ArgumentException {};
class MissingMemberException : public SystemException {};
class MissingMethodException : public MissingMemberException {};
class NotSupportedException : public SystemException {};
class NotImplementedException : public SystemException {};
class FormatException : public SystemException {};
class ArithmeticException : public SystemException {};
class OverflowException : public ArithmeticException {};
class DivideByZeroException : public ArithmeticException {};
class OutOfMemoryException : public SystemException {};
class KeyNotFoundException : public SystemException {};
class TypeLoadException : public SystemException {};

// The rest of the library registers through these, one per area.
void RegisterStringClass();
void RegisterCollections();
void RegisterTextClasses();
void RegisterMiscClasses();
} // namespace trx
