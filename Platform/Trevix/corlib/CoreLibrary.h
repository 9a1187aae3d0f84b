#pragma once
// The core class library image ("mscorlib.dll"): System.Object, the value
// types, strings, arrays, System.Type and the exceptions of System.*.

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Object.h"

namespace trx
{
class ArrayBase;
class MethodInfo;
class FieldInfo;
class PropertyInfo;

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

// System.ObsoleteAttribute: a class or member kept for older callers; its
// message says what to use instead, and an error mark forbids new calls.
class ObsoleteAttribute : public Attribute
{
public:
    String* m_Message = nullptr;
    bool m_Error = false;
    String* get_Message() { return m_Message; }
    bool get_IsError() { return m_Error; }
    void Construct(String* message) { m_Message = message; }
    void ConstructWithError(String* message, bool error)
    {
        m_Message = message;
        m_Error = error;
    }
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

    // Reflection (corlib/Reflection.h has the rules).
    bool get_IsPrimitive();
    bool get_IsInterface();
    bool get_IsAbstract();
    bool get_IsGenericType();
    bool get_IsGenericTypeDefinition();
    String* get_AssemblyQualifiedName();
    bool IsInstanceOfType(Object* object);
    // Null when no registered class has that name.
    static SystemType* GetType(String* name);
    SystemType* GetGenericTypeDefinition();
    Array<SystemType*>* GetGenericArguments();
    // Only registered instances: ArgumentException for any other.
    SystemType* MakeGenericType(Array<SystemType*>* arguments);
    MethodInfo* GetMethod(String* name);
    MethodInfo* GetMethodWithFlags(String* name, int32_t flags);
    // The binder and modifiers must be null (the default binder).
    MethodInfo* GetMethodWithTypes(String* name, int32_t flags, Object* binder, Array<SystemType*>* types, Array<Object*>* modifiers);
    FieldInfo* GetField(String* name, int32_t flags);
    PropertyInfo* GetProperty(String* name, int32_t flags);
    // Calls the method of that name that takes args (flags must ask for a
    // method call); MissingMethodException when there is none.
    Object* InvokeMember(String* name, int32_t flags, Object* binder, Object* target, Array<Object*>* args);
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
void RegisterReflectionClasses();
} // namespace trx
