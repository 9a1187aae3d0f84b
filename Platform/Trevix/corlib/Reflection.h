#pragma once
// System.Reflection as far as the engine's managed layer uses it: types by
// assembly-qualified name, methods by name, binding flags and parameter
// types under the default binder, fields and properties by name, the
// registered instances of generic classes, and reflection calls. Everything
// is answered from the compiled-in metadata; nothing is loaded from a name.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace trx
{
// System.Reflection.BindingFlags.
enum BindingFlags : int32_t
{
    kBindingDefault = 0,
    kBindingIgnoreCase = 1,
    kBindingDeclaredOnly = 2,
    kBindingInstance = 4,
    kBindingStatic = 8,
    kBindingPublic = 16,
    kBindingNonPublic = 32,
    kBindingInvokeMethod = 256,
};

class ParameterInfo : public Object
{
public:
    SystemType* _parameterType = nullptr;
    int32_t _position = 0;
    SystemType* get_ParameterType() { return _parameterType; }
    int32_t get_Position() { return _position; }
};

class MemberInfo : public Object
{
};

class MethodInfo : public MemberInfo
{
public:
    const Method* method = nullptr;

    String* get_Name();
    SystemType* get_DeclaringType();
    SystemType* get_ReturnType();
    bool get_IsStatic();
    Array<ParameterInfo*>* GetParameters();
    // A reflection call: arguments boxed, converted to the parameters (see
    // InvokeBoxed); by-reference results come back in args. An exception of
    // the method propagates as it is.
    Object* Invoke(Object* target, Array<Object*>* args);
};

class FieldInfo : public MemberInfo
{
public:
    const Field* field = nullptr;

    String* get_Name();
    SystemType* get_FieldType();
    bool get_IsStatic();
    // The value, boxed for value fields; target is ignored for statics.
    Object* GetValue(Object* target);
    void SetValue(Object* target, Object* value);
};

// A property is its "get_" and "set_" methods.
class PropertyInfo : public MemberInfo
{
public:
    const Method* getter = nullptr;
    const Method* setter = nullptr;

    String* get_Name();
    SystemType* get_PropertyType();
    Object* GetValue(Object* target, Array<Object*>* index);
    void SetValue(Object* target, Object* value, Array<Object*>* index);
};

class AmbiguousMatchException : public SystemException
{
};

// The reflection object of a method or field: made once, kept for good.
MethodInfo* GetMethodInfo(const Method* method);
FieldInfo* GetFieldInfo(const Field* field);

// A class by assembly-qualified name ("Namespace.Outer+Inner, Assembly,
// Version=..., Culture=..., PublicKeyToken=..."; the version, culture and
// key parts are ignored). Without an assembly the core library is asked
// first, then every image in registration order. Null when nothing fits.
Class* FindClassByQualifiedName(std::string_view name);
// "Namespace.Outer+Inner, Assembly, Version=0.0.0.0, Culture=neutral,
// PublicKeyToken=null".
std::string AssemblyQualifiedName(const Class* klass);

// The method named name of klass that flags admit and whose parameters take
// arguments of the given classes (a null list: any parameters), under the
// default binder: an exact match wins, else the most specific applicable
// method. ambiguous is set when two fit equally. Walks the parents unless
// kBindingDeclaredOnly; a parent's private methods are not seen, and a
// method hidden by an equal derived one is not seen either.
const Method* FindMethodByBinding(const Class* klass, std::string_view name, int32_t flags, const std::vector<const Class*>* types, bool* ambiguous);

// The instance of a generic definition over these arguments, when one is
// registered (generic instances exist only as compiled); null otherwise.
Class* FindGenericInstance(const Class* definition, const std::vector<const Class*>& arguments);

void RegisterReflectionClasses();
} // namespace trx
