/*
 * Implements the root object behaviour and the type objects of a managed class library, then
 * registers the core classes with the runtime. Default equality, hashing and text conversion
 * branch on an object's class record, so boxed values act by content and most other objects by
 * identity. Type objects are thin wrappers around a class record; they are created on first
 * request and cached in that record, so repeated requests give the same pointer.
 * RegisterCoreLibrary binds native functions, members and fields to managed names, registering
 * base classes ahead of the classes derived from them, and finishes by calling the registration
 * functions of other groups.
 */
#include "Platform/Trevix/corlib/CoreLibrary.h"

#include <cstring>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Attributes.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/Values.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace trx
{
namespace
{
constexpr const char* kCore = kCoreLibraryImageName;

// The default text is the full name of the object's class, not its contents; classes that want
// more override this virtual method.
String* ObjectToString(Object* self)
{
    return String::FromUtf8(self->GetClass()->FullName());
}

// Tests run from most to least specific: boxed value, string, then identity. Boxes must share the
// exact class before their contents are compared, so a boxed Int32 5 and a boxed Int64 5 are
// unequal.
bool ObjectEquals(Object* self, Object* other)
{
    // Boxes are equal when their values are, member by member.
    if (self->GetClass() != nullptr && self->GetClass()->isValueType)
        return other != nullptr && other->GetClass() == self->GetClass() && ValueEquals(self->GetClass(), UnboxValue(self), UnboxValue(other));
    // Two distinct string objects with the same text must compare equal, so they go through
    // String::Equals. When just one side is a string, control falls to the pointer comparison,
    // which is then false.
    if (self->GetClass() == ClassOf<String>() && other != nullptr && other->GetClass() == ClassOf<String>())
        return static_cast<String*>(self)->Equals(static_cast<String*>(other));
    return self == other;
}

// Identity hash: objects never move, so the address is stable. A box hashes
// its value, so equal boxes hash alike.
int32_t ObjectGetHashCode(Object* self)
{
    if (self->GetClass() != nullptr && self->GetClass()->isValueType)
        return ValueHash(self->GetClass(), UnboxValue(self));
    // The low four address bits are dropped and the bits from 36 up are folded into the result.
    // For 0x1234567890, the first part truncates to 0x23456789, the second is 0x1, and the hash is
    // 0x23456788. The shift by 36 needs a 64-bit uintptr_t.
    const uintptr_t address = reinterpret_cast<uintptr_t>(self);
    return int32_t(uint32_t(address >> 4) ^ uint32_t(address >> 36));
}

SystemType* ObjectGetType(Object* self)
{
    return GetObjectType(self);
}

template<class T>
void RegisterPrimitive(const char* name)
{
    RegisterClass<T>(kCore, "System", name);
}

// For exceptions that add no fields or methods of their own. The template keyword before Parent is
// required because the builder's type depends on E.
template<class E, class Base>
void RegisterException(const char* nameSpace, const char* name)
{
    RegisterClass<E>(kCore, nameSpace, name).template Parent<Base>().Flags(kTypePublic | kTypeSerializable);
}
} // namespace

// A type object without a class record yields empty names, false for the two kind queries below
// and a null base type, rather than a crash.
String* SystemType::get_Name() { return String::FromUtf8(klass ? klass->name : std::string()); }
String* SystemType::get_FullName() { return String::FromUtf8(klass ? klass->FullName() : std::string()); }
String* SystemType::get_Namespace() { return String::FromUtf8(klass ? klass->nameSpace : std::string()); }
bool SystemType::get_IsValueType() { return klass != nullptr && klass->isValueType; }
bool SystemType::get_IsEnum() { return klass != nullptr && klass->isEnum; }
// A class without a parent also gives null, since GetTypeObject maps a null class to null.
SystemType* SystemType::get_BaseType() { return klass ? GetTypeObject(klass->parent) : nullptr; }
// Strict test: a type is not a subclass of itself, hence the inequality check before HasParent. A
// null argument gives false.
bool SystemType::IsSubclassOf(SystemType* other)
{
    return other != nullptr && klass != other->klass && HasParent(klass, other->klass);
}
bool SystemType::IsAssignableFrom(SystemType* other)
{
    // The arguments are swapped on purpose: other is the candidate and this type is the target.
    // The trx:: qualifier is needed, as the plain name would find the member function above.
    return other != nullptr && trx::IsSubclassOf(other->klass, klass);
}

Array<Object*>* SystemType::GetCustomAttributes(bool inherit)
{
    // A null attribute class means no filter. The downcast is unchecked and relies on an
    // unfiltered result being an object array.
    return static_cast<Array<Object*>*>(trx::GetCustomAttributes(klass, nullptr, inherit));
}
ArrayBase* SystemType::GetCustomAttributesOfType(SystemType* attributeType, bool inherit)
{
    // Checked before the dereference below, so null is reported as an argument error and never
    // becomes the unfiltered request used above.
    if (attributeType == nullptr)
        RaiseArgumentNullException("attributeType");
    return trx::GetCustomAttributes(klass, attributeType->klass, inherit);
}

// Returns the one type object of a class, creating it on first use. Threads may race here: each
// can allocate, but only one result is published and all callers receive that one.
SystemType* GetTypeObject(const Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    Class* mutableClass = const_cast<Class*>(klass);
    // Acquire pairs with the publishing exchange below, so a thread that sees the pointer also
    // sees its klass field filled in.
    Object* existing = mutableClass->typeObject.load(std::memory_order_acquire);
    if (existing != nullptr)
        return static_cast<SystemType*>(existing);
    SystemType* type = New<SystemType>();
    // Must be set before the exchange, because other threads can use the object as soon as it is
    // published.
    type->klass = klass;
    Object* expected = nullptr;
    // The strong form matters: a failed exchange stores the winner's pointer in expected, which is
    // returned below. A weak exchange could fail spuriously and leave expected null.
    if (mutableClass->typeObject.compare_exchange_strong(expected, type))
    {
        // Class records live outside collector memory; a handle keeps the
        // type object alive for good.
        NewStrongHandle(type);
        return type;
    }
    // Another thread won. The object allocated here gets no handle and is simply dropped.
    return static_cast<SystemType*>(expected);
}

// Unlike GetTypeObject, a null argument raises, because the class has to be read from the object
// itself.
SystemType* GetObjectType(Object* object)
{
    if (object == nullptr)
        RaiseNullReferenceException();
    return GetTypeObject(object->GetClass());
}

// ClassOf<T>() is adjusted only after RegisterClass<T>, and each Parent<Base> names a class
// registered earlier; keep both orders when adding entries.
void RegisterCoreLibrary()
{
    RegisterClass<Object>(kCore, "System", "Object")
        .InstanceFunction("ToString", &ObjectToString, kMethodPublic | kMethodVirtual)
        .InstanceFunction("Equals", &ObjectEquals, kMethodPublic | kMethodVirtual)
        .InstanceFunction("GetHashCode", &ObjectGetHashCode, kMethodPublic | kMethodVirtual)
        .InstanceFunction("GetType", &ObjectGetType);

    RegisterClass<SystemValueType>(kCore, "System", "ValueType").Flags(kTypePublic | kTypeAbstract | kTypeSerializable);
    RegisterClass<SystemEnum>(kCore, "System", "Enum").Parent<SystemValueType>().Flags(kTypePublic | kTypeAbstract | kTypeSerializable);
    // Cleared after registration for these abstract bases, as for Array further down. Attribute is
    // abstract too but keeps whatever construct registration gave it.
    ClassOf<SystemValueType>()->construct = nullptr;
    ClassOf<SystemEnum>()->construct = nullptr;

    RegisterClass<void>(kCore, "System", "Void");
    // Void has no values to describe, so its value type and pointer-free flags are set by hand.
    ClassOf<void>()->isValueType = true;
    ClassOf<void>()->pointerFree = true;
    RegisterPrimitive<bool>("Boolean");
    RegisterPrimitive<char16_t>("Char");
    RegisterPrimitive<int8_t>("SByte");
    RegisterPrimitive<uint8_t>("Byte");
    RegisterPrimitive<int16_t>("Int16");
    RegisterPrimitive<uint16_t>("UInt16");
    RegisterPrimitive<int32_t>("Int32");
    RegisterPrimitive<uint32_t>("UInt32");
    RegisterPrimitive<int64_t>("Int64");
    RegisterPrimitive<uint64_t>("UInt64");
    RegisterPrimitive<float>("Single");
    RegisterPrimitive<double>("Double");

    RegisterClass<Attribute>(kCore, "System", "Attribute").Flags(kTypePublic | kTypeAbstract | kTypeSerializable);
    RegisterClass<ObsoleteAttribute>(kCore, "System", "ObsoleteAttribute")
        .Parent<Attribute>()
        .Flags(kTypePublic | kTypeSealed | kTypeSerializable)
        .Field("_message", &ObsoleteAttribute::m_Message, kFieldPrivate)
        .Field("_error", &ObsoleteAttribute::m_Error, kFieldPrivate)
        .Constructor(&ObsoleteAttribute::Construct)
        .Constructor(&ObsoleteAttribute::ConstructWithError)
        .Method("get_Message", &ObsoleteAttribute::get_Message)
        .Method("get_IsError", &ObsoleteAttribute::get_IsError);
    RegisterClass<ArrayBase>(kCore, "System", "Array").Flags(kTypePublic | kTypeAbstract | kTypeSerializable);
    ClassOf<ArrayBase>()->construct = nullptr;
    // Both attribute queries share one managed name and are overloads told apart by their
    // parameters; the C++ names differ.
    RegisterClass<SystemType>(kCore, "System", "Type")
        .Method("get_Name", &SystemType::get_Name)
        .Method("get_FullName", &SystemType::get_FullName)
        .Method("get_Namespace", &SystemType::get_Namespace)
        .Method("get_IsValueType", &SystemType::get_IsValueType)
        .Method("get_IsEnum", &SystemType::get_IsEnum)
        .Method("get_BaseType", &SystemType::get_BaseType)
        .Method("IsSubclassOf", &SystemType::IsSubclassOf)
        .Method("IsAssignableFrom", &SystemType::IsAssignableFrom)
        .Method("GetCustomAttributes", &SystemType::GetCustomAttributes)
        .Method("GetCustomAttributes", &SystemType::GetCustomAttributesOfType);

    // InstanceFunction binds free functions that take the object as first argument, while Method
    // binds C++ members. RestoreException is exposed this way under the constructor name.
    RegisterClass<Exception>(kCore, "System", "Exception")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("_message", &Exception::_message, kFieldPrivate)
        .Field("_innerException", &Exception::_innerException, kFieldPrivate)
        .Field("_nativeTrace", &Exception::_nativeTrace, kFieldPrivate)
        .Field("_stackTraceString", &Exception::_stackTraceString, kFieldPrivate)
        .Field("_HResult", &Exception::_HResult, kFieldPrivate)
        .Method("get_Message", &Exception::get_Message, kMethodPublic | kMethodVirtual)
        .Method("get_HResult", &Exception::get_HResult)
        .Method("get_InnerException", &Exception::get_InnerException)
        .Method("get_StackTrace", &Exception::get_StackTrace, kMethodPublic | kMethodVirtual)
        .Method("ToString", &Exception::ToString, kMethodPublic | kMethodVirtual)
        .InstanceFunction("GetObjectData", &GetExceptionObjectData, kMethodPublic | kMethodVirtual)
        .InstanceFunction(".ctor", &RestoreException, kMethodPublic | kMethodSpecialName);
    RegisterException<SystemException, Exception>("System", "SystemException");
    // Written out because it adds a field and a getter, which RegisterException cannot do; the two
    // argument exceptions below inherit them.
    RegisterClass<ArgumentException>(kCore, "System", "ArgumentException")
        .Parent<SystemException>()
        .Flags(kTypePublic | kTypeSerializable)
        .Field("_paramName", &ArgumentException::_paramName, kFieldPrivate)
        .Method("get_ParamName", &ArgumentException::get_ParamName);
    RegisterException<ArgumentNullException, ArgumentException>("System", "ArgumentNullException");
    RegisterException<ArgumentOutOfRangeException, ArgumentException>("System", "ArgumentOutOfRangeException");
    RegisterException<NullReferenceException, SystemException>("System", "NullReferenceException");
    RegisterException<IndexOutOfRangeException, SystemException>("System", "IndexOutOfRangeException");
    RegisterException<InvalidCastException, SystemException>("System", "InvalidCastException");
    RegisterException<InvalidOperationException, SystemException>("System", "InvalidOperationException");
    RegisterException<ObjectDisposedException, InvalidOperationException>("System", "ObjectDisposedException");
    RegisterException<MissingMemberException, SystemException>("System", "MissingMemberException");
    RegisterException<MissingMethodException, MissingMemberException>("System", "MissingMethodException");
    RegisterException<NotSupportedException, SystemException>("System", "NotSupportedException");
    RegisterException<NotImplementedException, SystemException>("System", "NotImplementedException");
    RegisterException<FormatException, SystemException>("System", "FormatException");
    RegisterException<ArithmeticException, SystemException>("System", "ArithmeticException");
    RegisterException<OverflowException, ArithmeticException>("System", "OverflowException");
    RegisterException<DivideByZeroException, ArithmeticException>("System", "DivideByZeroException");
    RegisterException<OutOfMemoryException, SystemException>("System", "OutOfMemoryException");
    // The one exception here outside System, and the reason the helper takes a namespace.
    RegisterException<KeyNotFoundException, SystemException>("System.Collections.Generic", "KeyNotFoundException");
    RegisterException<TypeLoadException, SystemException>("System", "TypeLoadException");

    // These run last, when the root classes above are already registered.
    RegisterReflectionClasses();
    RegisterStringClass();
    RegisterCollections();
    RegisterTextClasses();
    RegisterMiscClasses();
    RegisterCoroutineClasses();
}
} // namespace trx
