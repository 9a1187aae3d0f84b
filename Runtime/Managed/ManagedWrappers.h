#pragma once
// Managed wrappers of engine objects, the conversions every internal call
// needs, and the routines through which native code serving a script raises
// a managed exception instead of returning.
//
// An engine object has at most one wrapper: an instance of a class derived
// from "NorvaEngine.Object" whose first field (right after the runtime's
// object header) holds the engine object's address, zero once it is gone. A
// strong handle keeps the wrapper alive while the engine object lives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/scripting/ScriptingTypes.h"

class Object;

// --- wrappers ---
// Null for null, for a script component (its wrapper is its script
// instance) and for an object with no managed class.
ScriptingObjectPtr GetManagedWrapper(Object* object);
// Under the object-creation lock: the wrapper already attached to object,
// or wrapper, which is attached now.
ScriptingObjectPtr LinkManagedWrapper(ScriptingObjectPtr wrapper, Object* object);
// A new instance of klass, no constructor run, linked to object (the
// wrapper in use is answered); null when it cannot be made.
ScriptingObjectPtr CreateManagedWrapper(ScriptingClassPtr klass, Object* object);
// The same, then the class's parameterless constructor; its exception
// comes back through exception.
ScriptingObjectPtr CreateAndConstructManagedWrapper(ScriptingClassPtr klass, Object* object, ScriptingExceptionPtr* exception);
// The wrapper of the object with that ID (loading it when it is stored);
// null for 0 or no object.
ScriptingObjectPtr GetManagedWrapperForInstanceID(InstanceID id);
// The managed mirror of a record that is not an engine object: the record's
// first word holds the mirror's handle (0 for none).
ScriptingObjectPtr GetManagedWrapperOfRecord(void* record, ScriptingClassPtr klass);
// Frees the mirror handle a record holds (its owner calls this as the record goes).
void ReleaseManagedWrapperOfRecord(void* record);

// Null-safe: the engine object behind a wrapper, null when none or gone.
Object* GetNativeObject(ScriptingObjectPtr wrapper);
// Only wrappers (instances of "NorvaEngine.Object" and below) have the
// field; anything else is refused with an error.
void SetNativeObject(ScriptingObjectPtr wrapper, Object* object);
InstanceID GetInstanceIDFromManaged(ScriptingObjectPtr wrapper);
inline ScriptingObjectPtr NullManagedObject(ScriptingClassPtr)
{
    return nullptr;
}

// --- strings ---
// A managed string argument of an internal call.
class ManagedStringArg
{
public:
    explicit ManagedStringArg(ScriptingStringPtr text) : m_Text(text) {}
    bool IsNull() const { return m_Text == nullptr; }
    // The UTF-8 copy ("" for null).
    std::string ToUtf8() const;
    std::string AsString() const { return ToUtf8(); }
    // The UTF-16 units in place (null for null).
    const char16_t* Chars() const;
    int32_t Length() const;

private:
    ScriptingStringPtr m_Text;
};

// --- arrays ---
// 0 for null.
int64_t GetManagedArrayLength(ScriptingArrayPtr array);
// Reference elements; an index outside the array is refused (null, nothing stored).
ScriptingObjectPtr* GetManagedArrayObjectPtr(ScriptingArrayPtr array, int64_t index);
ScriptingObjectPtr GetManagedArrayObject(ScriptingArrayPtr array, int64_t index);
ScriptingStringPtr GetManagedArrayString(ScriptingArrayPtr array, int64_t index);
void SetManagedArrayObject(ScriptingArrayPtr array, int64_t index, ScriptingObjectPtr object);

// --- exceptions raised into the calling script; none of them returns ---
// Messages are built in a 5120-byte buffer: longer ones are cut at 5119 bytes.
constexpr size_t kRaiseMessageBufferSize = 5120;
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...) __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseNorvaException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
// An empty message: the object is null or its engine object is gone.
[[noreturn]] void RaiseNullReferenceExceptionForObject(ScriptingObjectPtr object);
// NullReferenceException "(null)" when value is null.
void CheckNotNull(const void* value);

// The engine record a script object keeps in its first field (a pointer
// right after the object header), as script wrappers of engine records do;
// a null object is the null-reference error.
void* GetFirstFieldRecord(ScriptingObjectPtr self);
void SetFirstFieldRecord(ScriptingObjectPtr self, void* record);
template<class Record>
Record* FirstFieldRecordOf(ScriptingObjectPtr self)
{
    return static_cast<Record*>(GetFirstFieldRecord(self));
}

// --- managed-type tests used by field serialization and marshalling ---
bool IsGenericListClass(ScriptingClassPtr klass);
bool IsGenericDictionaryClass(ScriptingClassPtr klass);
// The field holding a list's element array; null for other classes.
const trx::Field* GetListItemsField(ScriptingClassPtr klass);
inline bool IsPublicFieldAccess(uint32_t fieldAttributes)
{
    return (fieldAttributes & 0xF) == 6;
}
std::string FormatUnsupportedEnumMessage(const trx::Field* field);

// The wrapper and exception functions the host installs for engine code.
void InstallManagedWrapperSeams();
void RemoveManagedWrapperSeams();
