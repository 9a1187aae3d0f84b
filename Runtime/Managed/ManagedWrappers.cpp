/*
 * Ties native engine objects to managed wrappers and gives native code checked access to managed
 * arrays and a way to raise managed exceptions. An engine object and its wrapper point at each
 * other: the wrapper's first field holds the native pointer, the object holds the wrapper, and
 * LinkManagedWrapper sets both under the creation lock. Plain native records use another scheme, a
 * GC handle kept in the record's own first word. The raise functions format their text, then leave
 * by a managed exception, so code after such a call does not run. The seam functions at the end
 * lend SetNativeObject and RaiseForEngine to the engine core.
 */
#include "Runtime/Managed/ManagedWrappers.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// The wrapper's first field, right after the runtime's object header.
Object** NativeObjectField(ScriptingObjectPtr wrapper)
{
    return reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + trx::kHeaderSize);
}

// Only instances of the engine's Object class (and below) carry the field.
bool IsWrapperClass(ScriptingClassPtr klass)
{
    // While the core class cache holds no Object class, every class fails this test, so
    // GetNativeObject answers null and no wrapper is made.
    ScriptingClassPtr objectClass = GetCoreScriptingClasses().object;
    return klass != nullptr && objectClass != nullptr && IsManagedSubclassOf(klass, objectClass);
}

std::string FormatMessage(const char* format, va_list arguments)
{
    // Text longer than the buffer is cut to its size minus one, and a null format gives an empty
    // message.
    char buffer[kRaiseMessageBufferSize];
    std::vsnprintf(buffer, sizeof(buffer), format != nullptr ? format : "", arguments);
    return std::string(buffer);
}

[[noreturn]] void RaiseCoreException(const char* nameSpace, const char* className, const std::string& message)
{
    RaiseManagedExceptionObject(CreateManagedException(GetCoreLibraryImage(), nameSpace, className, message.c_str()));
}

// Engine code that refuses a script's request raises through the seam.
void RaiseForEngine(ManagedExceptionKind kind, const char* message)
{
    // The cases need no break because each raise function leaves by an exception. The message goes
    // through "%s" so that a percent sign in it, as in "50% done", is not read as a format. A kind
    // outside the three cases reaches the last line and is raised as a NorvaException.
    switch (kind)
    {
    case ManagedExceptionKind::kNullReference: RaiseNullReferenceException("%s", message != nullptr ? message : "");
    case ManagedExceptionKind::kNorva: RaiseNorvaException("%s", message != nullptr ? message : "");
    case ManagedExceptionKind::kArgument: RaiseArgumentException("%s", message != nullptr ? message : "");
    }
    RaiseNorvaException("%s", message != nullptr ? message : "");
}

// The seam is given this object's address, so it must live as long as the seam is installed;
// static storage ensures that.
const ScriptingHostSeam kHostSeam = {&SetNativeObject};
} // namespace

// --- wrappers ---

ScriptingObjectPtr GetManagedWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Scripts ask for the same wrappers every frame (a component's
    // transform, say): a linked one is read without the creation mutex, and
    // a wrapper made here is linked under it, where a racing link wins.
    if (ScriptingObjectPtr wrapper = object->GetScriptingObject())
        return wrapper;
    // A script component's wrapper is its script instance, made with it.
    if (object->GetTypeRecord() == TypeOf<ManagedBehaviour>())
        return nullptr;
    ScriptingClassPtr klass = GetNearestManagedClass(object->GetTypeRecord());
    return klass != nullptr ? CreateManagedWrapper(klass, object) : nullptr;
}

ScriptingObjectPtr LinkManagedWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    // With a null object the wrapper comes back unlinked, its native field untouched.
    if (wrapper == nullptr || object == nullptr)
        return wrapper;
    // Two threads may each have made a wrapper, A and B, for one object. If A is linked first, the
    // thread with B finds A here and returns it, and B is never linked. Callers must therefore go
    // on with the returned wrapper, not the one they passed.
    ObjectCreationLock lock;
    if (ScriptingObjectPtr existing = object->GetScriptingObject())
        return existing;
    // The native field is filled before the object publishes the wrapper, because
    // GetManagedWrapper reads that link without taking this lock.
    SetNativeObject(wrapper, object);
    object->SetScriptingObject(wrapper);
    return wrapper;
}

ScriptingObjectPtr CreateManagedWrapper(ScriptingClassPtr klass, Object* object)
{
    if (!IsWrapperClass(klass))
    {
        ErrorString(Format("%s can't wrap an engine object: it does not derive from NorvaEngine.Object.", GetManagedClassName(klass)));
        return nullptr;
    }
    ScriptingObjectPtr wrapper = NewManagedObject(klass);
    return wrapper != nullptr ? LinkManagedWrapper(wrapper, object) : nullptr;
}

ScriptingObjectPtr CreateAndConstructManagedWrapper(ScriptingClassPtr klass, Object* object, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    // CreateManagedWrapper repeats the failed test, so this call only reports the error and
    // returns null.
    if (!IsWrapperClass(klass))
        return CreateManagedWrapper(klass, object);
    ScriptingObjectPtr created = NewManagedObject(klass);
    if (created == nullptr)
        return nullptr;
    // Linking comes before the constructor, so script code run by the constructor can already
    // reach the native object.
    ScriptingObjectPtr wrapper = LinkManagedWrapper(created, object);
    // A wrapper another caller linked first was constructed by that caller.
    if (wrapper == created)
        RunObjectConstructorWithException(created, exception);
    return wrapper;
}

ScriptingObjectPtr GetManagedWrapperForInstanceID(InstanceID id)
{
    // An ID that finds no object also gives null, since GetManagedWrapper accepts a null object.
    return id != kInstanceIDNone ? GetManagedWrapper(FindObjectByInstanceID(id)) : nullptr;
}

// The record must begin with a pointer-sized word reserved for this function, and that word must
// be 0 in a new record, or leftover bytes would be taken for a handle. No lock is taken here, so
// calls for the same record must not overlap.
ScriptingObjectPtr GetManagedWrapperOfRecord(void* record, ScriptingClassPtr klass)
{
    if (record == nullptr)
        return nullptr;
    // The word holds the handle plus one, so that 0 means none.
    intptr_t& word = *static_cast<intptr_t*>(record);
    // Handle 7 is stored as 8 and read back as 8 - 1; handle 0 is stored as 1 and so still differs
    // from "none".
    if (word != 0)
    {
        if (ScriptingObjectPtr mirror = GetManagedGCHandleTarget(static_cast<int32_t>(word - 1)))
            return mirror;
        // The handle no longer has a target. Clearing the word along with freeing the handle keeps
        // a failure further down from leaving a freed handle in the record.
        FreeManagedGCHandle(static_cast<int32_t>(word - 1));
        word = 0;
    }
    // The instance must have room for one pointer after the object header, otherwise storing the
    // record would write past its end.
    if (GetManagedClassInstanceSize(klass) < trx::kHeaderSize + static_cast<int32_t>(sizeof(void*)) || IsManagedValueType(klass))
    {
        ErrorString(Format("%s has no first field to hold a native record.", GetManagedClassName(klass)));
        return nullptr;
    }
    ScriptingObjectPtr mirror = NewManagedObject(klass);
    if (mirror == nullptr)
        return nullptr;
    *reinterpret_cast<void**>(reinterpret_cast<char*>(mirror) + trx::kHeaderSize) = record;
    word = static_cast<intptr_t>(NewManagedGCHandle(mirror)) + 1;
    return mirror;
}

// Must run while the record's memory is still valid, as its first word is read and written. A
// second call finds 0 and frees nothing.
void ReleaseManagedWrapperOfRecord(void* record)
{
    if (record == nullptr)
        return;
    intptr_t& word = *static_cast<intptr_t*>(record);
    if (word != 0)
    {
        // The mirror outlives the record: it must no longer reach it.
        if (ScriptingObjectPtr mirror = GetManagedGCHandleTarget(static_cast<int32_t>(word - 1)))
            *reinterpret_cast<void**>(reinterpret_cast<char*>(mirror) + trx::kHeaderSize) = nullptr;
        FreeManagedGCHandle(static_cast<int32_t>(word - 1));
    }
    word = 0;
}

Object* GetNativeObject(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr || !IsWrapperClass(GetManagedObjectClass(wrapper)))
        return nullptr;
    // Null here means the wrapper is not linked to an object; callers can't tell that from the
    // null given for an object of another class.
    return *NativeObjectField(wrapper);
}

// Changes only the wrapper's side of the link. A null object clears the field, while the native
// object's own pointer to the wrapper stays as it was.
void SetNativeObject(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper == nullptr)
        return;
    if (!IsWrapperClass(GetManagedObjectClass(wrapper)))
    {
        ErrorString(Format("A %s is no engine object wrapper; its fields are left as they are.", GetManagedClassName(GetManagedObjectClass(wrapper))));
        return;
    }
    *NativeObjectField(wrapper) = object;
}

InstanceID GetInstanceIDFromManaged(ScriptingObjectPtr wrapper)
{
    Object* object = GetNativeObject(wrapper);
    return object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
}

// --- strings ---

std::string ManagedStringArg::ToUtf8() const
{
    return ManagedStringToUtf8(m_Text);
}

const char16_t* ManagedStringArg::Chars() const
{
    return GetManagedStringChars(m_Text);
}

int32_t ManagedStringArg::Length() const
{
    return GetManagedStringLength(m_Text);
}

// --- arrays ---

int64_t GetManagedArrayLength(ScriptingArrayPtr array)
{
    return array != nullptr ? GetManagedArrayLengthUnchecked(array) : 0;
}

ScriptingObjectPtr* GetManagedArrayObjectPtr(ScriptingArrayPtr array, int64_t index)
{
    // Elements of a value-type array are stored inline, not as references, so they are refused.
    // For an array of 3, indices 0 to 2 pass.
    if (array == nullptr || index < 0 || index >= array->LongLength() || IsManagedValueType(array->ElementClass()))
        return nullptr;
    return static_cast<ScriptingObjectPtr*>(GetManagedArrayElementPtr(array, index, sizeof(ScriptingObjectPtr)));
}

// Null stands both for an empty element and for one that can't be read.
ScriptingObjectPtr GetManagedArrayObject(ScriptingArrayPtr array, int64_t index)
{
    ScriptingObjectPtr* slot = GetManagedArrayObjectPtr(array, index);
    return slot != nullptr ? *slot : nullptr;
}

ScriptingStringPtr GetManagedArrayString(ScriptingArrayPtr array, int64_t index)
{
    ScriptingObjectPtr element = GetManagedArrayObject(array, index);
    // The class is compared before the cast because static_cast checks nothing; an object array
    // may hold strings next to other objects.
    return element != nullptr && GetManagedObjectClass(element) == trx::ClassOf<trx::String>() ? static_cast<ScriptingStringPtr>(element) : nullptr;
}

void SetManagedArrayObject(ScriptingArrayPtr array, int64_t index, ScriptingObjectPtr object)
{
    ScriptingObjectPtr* slot = GetManagedArrayObjectPtr(array, index);
    if (slot == nullptr)
    {
        // GetManagedArrayLength accepts a null array, which is reported here as having 0 elements.
        ErrorString(Format("Can't store into element %lld of a managed array of %lld.", static_cast<long long>(index),
                           static_cast<long long>(GetManagedArrayLength(array))));
        return;
    }
    // An object of another class in a typed array would be read as that class.
    if (object != nullptr && !IsManagedInstanceOf(object, array->ElementClass()))
    {
        ErrorString(Format("Can't store a %s in an array of %s.", GetManagedClassName(GetManagedObjectClass(object)),
                           GetManagedClassName(array->ElementClass())));
        return;
    }
    *slot = object;
}

// --- exceptions ---

void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    // The list is closed and the text copied before the raise, since control does not return here
    // to do it later.
    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatMessage(format, arguments);
    va_end(arguments);
    RaiseCoreException(nameSpace, className, message);
}

void RaiseNorvaException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatMessage(format, arguments);
    va_end(arguments);
    const ManagedManager* manager = GetManagedManager();
    trx::Exception* exception = nullptr;
    // The engine's class is looked for in the manager's first assembly. With no manager, no image
    // or no such class, exception stays null and the fallback below makes it.
    if (const trx::Image* first = manager != nullptr ? manager->GetAssemblyImage(0) : nullptr)
    {
        if (FindManagedClassInImage(first, "NorvaEngine", "NorvaException") != nullptr)
            exception = CreateManagedException(first, "NorvaEngine", "NorvaException", message.c_str());
    }
    // Before the manager is awake the engine's exception is still found by name.
    if (exception == nullptr)
        exception = trx::CreateEngineException(message.c_str());
    RaiseManagedExceptionObject(exception);
}

// va_start works only inside the variadic function itself, so the whole body is repeated for each
// exception class.
#define NORVA_DEFINE_CORE_RAISE(function, nameSpace, className) \
    void function(const char* format, ...)                    \
    {                                                         \
        va_list arguments;                                    \
        va_start(arguments, format);                          \
        const std::string message = FormatMessage(format, arguments); \
        va_end(arguments);                                    \
        RaiseCoreException(nameSpace, className, message);    \
    }
NORVA_DEFINE_CORE_RAISE(RaiseIndexOutOfRangeException, "System", "IndexOutOfRangeException")
NORVA_DEFINE_CORE_RAISE(RaiseNullReferenceException, "System", "NullReferenceException")
NORVA_DEFINE_CORE_RAISE(RaiseArgumentException, "System", "ArgumentException")
NORVA_DEFINE_CORE_RAISE(RaiseInvalidOperationException, "System", "InvalidOperationException")
NORVA_DEFINE_CORE_RAISE(RaiseInvalidCastException, "System", "InvalidCastException")
#undef NORVA_DEFINE_CORE_RAISE

void RaiseArgumentNullException(const char* parameterName)
{
    RaiseManagedExceptionObject(CreateManagedArgumentNullException(parameterName));
}

void RaiseNullReferenceExceptionForObject(ScriptingObjectPtr)
{
    RaiseCoreException("System", "NullReferenceException", std::string());
}

void CheckNotNull(const void* value)
{
    if (value == nullptr)
        RaiseNullReferenceException("(null)");
}

// Unlike GetNativeObject, this raises on null and does not check the class: the caller must pass
// an object whose first field is a pointer. The result is null once ReleaseManagedWrapperOfRecord
// has cleared that field.
void* GetFirstFieldRecord(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    void* record = nullptr;
    std::memcpy(&record, reinterpret_cast<char*>(self) + trx::kHeaderSize, sizeof(record));
    return record;
}

// Writes only the managed side; the record's handle word is untouched, so
// GetManagedWrapperOfRecord does not learn of this object.
void SetFirstFieldRecord(ScriptingObjectPtr self, void* record)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    std::memcpy(reinterpret_cast<char*>(self) + trx::kHeaderSize, &record, sizeof(record));
}

// --- managed-type tests ---

bool IsGenericListClass(ScriptingClassPtr klass)
{
    // The image check keeps out a script's own class of the same name. A class derived from the
    // list under another name does not match.
    return klass != nullptr && klass->name == "List`1" && klass->image == GetCoreLibraryImage();
}

bool IsGenericDictionaryClass(ScriptingClassPtr klass)
{
    return klass != nullptr && klass->name == "Dictionary`2" && klass->image == GetCoreLibraryImage();
}

const trx::Field* GetListItemsField(ScriptingClassPtr klass)
{
    return IsGenericListClass(klass) ? FindManagedField(klass, "_items") : nullptr;
}

std::string FormatUnsupportedEnumMessage(const trx::Field* field)
{
    char* typeName = GetManagedTypeName(GetManagedFieldType(field));
    const std::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName != nullptr ? typeName : "",
                                       GetManagedFieldName(field), GetManagedClassName(GetManagedFieldParent(field)));
    // The type name is a buffer this function must free, and only after Format has copied it into
    // the message.
    FreeManagedMemory(typeName);
    return message;
}

void InstallManagedWrapperSeams()
{
    SetScriptingHostSeam(&kHostSeam);
    SetManagedExceptionRaiser(&RaiseForEngine);
}

void RemoveManagedWrapperSeams()
{
    // Both seams are cleared together, undoing InstallManagedWrapperSeams.
    SetScriptingHostSeam(nullptr);
    SetManagedExceptionRaiser(nullptr);
}
