#pragma once
// The thin layer through which engine code talks to the managed runtime: one
// function per runtime operation, named for what it does. Engine code uses
// only these names; a few add a rule (noted at each).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Trevix/Liveness.h"

namespace trx
{
class Object;
class String;
class ArrayBase;
class Exception;
struct Class;
struct Field;
struct Method;
struct Type;
struct Image;
struct Assembly;
struct Domain;
struct ManagedThread;
} // namespace trx

using ManagedInternalCall = void (*)();

// ---- runtime, images and assemblies ----
trx::Image* GetCoreLibraryImage();
trx::Domain* GetManagedDomain();
// Only compiled-in images exist; null for any other name.
trx::Assembly* OpenManagedAssembly(trx::Domain* domain, const char* fileName);
trx::Image* GetManagedAssemblyImage(trx::Assembly* assembly);
const char* GetManagedImageName(const trx::Image* image);

// ---- classes ----
trx::Class* FindManagedClassInImage(const trx::Image* image, const char* nameSpace, const char* name);
const char* GetManagedClassName(const trx::Class* klass);
const char* GetManagedClassNamespace(const trx::Class* klass);
trx::Class* GetManagedClassParent(const trx::Class* klass);
trx::Class* GetManagedClassDeclaringType(const trx::Class* klass);
trx::Image* GetManagedClassImage(const trx::Class* klass);
const char* GetManagedClassAssemblyName(const trx::Class* klass);
uint32_t GetManagedClassFlags(const trx::Class* klass);
int32_t GetManagedClassInstanceSize(const trx::Class* klass);
const trx::Type* GetManagedClassType(const trx::Class* klass);
// Null gives null.
trx::Object* GetManagedClassTypeObject(const trx::Class* klass);
trx::Class* GetManagedClassFromType(const trx::Type* type);
// Null gives null.
trx::Class* GetClassFromSystemType(trx::Object* typeObject);
trx::Class* GetManagedObjectClass(const trx::Object* object);
trx::Class* GetManagedArrayClass(trx::Class* elementClass, int rank);
const trx::Type* GetManagedEnumBaseType(const trx::Class* enumClass);
// Append in the runtime's order (fields: metadata order, statics included).
void GetManagedClassMethods(const trx::Class* klass, std::vector<const trx::Method*>& methods);
void GetManagedClassFields(const trx::Class* klass, std::vector<trx::Field*>& fields);
void GetManagedNestedClasses(const trx::Class* klass, std::vector<trx::Class*>& nested);
trx::Field* FindManagedField(const trx::Class* klass, const char* name);

// ---- class tests ----
bool IsManagedValueType(const trx::Class* klass);
bool IsManagedEnum(const trx::Class* klass);
bool IsManagedClassAbstract(const trx::Class* klass);
bool IsManagedInterface(const trx::Class* klass);
bool IsManagedGenericDefinition(const trx::Class* klass);
bool IsManagedGenericInstance(const trx::Class* klass);
// The class is other, derives from it or implements it.
bool IsManagedSubclassOf(const trx::Class* klass, const trx::Class* other);
// The same without interfaces.
bool ManagedClassHasParent(const trx::Class* klass, const trx::Class* other);
// A null attribute class never matches.
bool ManagedClassHasAttribute(const trx::Class* klass, const trx::Class* attributeClass);

// ---- methods ----
const char* GetManagedMethodName(const trx::Method* method);
int GetManagedMethodParamCount(const trx::Method* method);
const trx::Type* GetManagedMethodParamType(const trx::Method* method, int index);
const trx::Type* GetManagedMethodReturnType(const trx::Method* method);
trx::Class* GetManagedMethodClass(const trx::Method* method);
bool IsManagedMethodInstance(const trx::Method* method);
bool ManagedMethodHasAttribute(const trx::Method* method, const trx::Class* attributeClass);
const trx::Method* GetManagedVirtualMethod(const trx::Object* object, const trx::Method* method);
// Calls method with an argument pointer array (values by address, objects as
// they are). With convert set, args are boxed values (or objects), converted
// to the parameter types, and argumentCount must match. Any exception is
// handed back through exception and the result is null.
trx::Object* InvokeManagedMethod(const trx::Method* method, trx::Object* target, void** args, int argumentCount, trx::Exception** exception, bool convert);

// ---- fields ----
const char* GetManagedFieldName(const trx::Field* field);
uint32_t GetManagedFieldFlags(const trx::Field* field);
trx::Class* GetManagedFieldParent(const trx::Field* field);
// Byte offset inside the object, header included.
int32_t GetManagedFieldOffset(const trx::Field* field);
const trx::Type* GetManagedFieldType(const trx::Field* field);
bool ManagedFieldHasAttribute(const trx::Field* field, const trx::Class* attributeClass);

// ---- type descriptors ----
int GetManagedTypeKind(const trx::Type* type);
trx::Class* GetManagedTypeClassOrElementClass(const trx::Type* type);
// The full name ("System.Int32", "NorvaEngine.Outer/Inner",
// "System.Collections.Generic.List`1<System.Int32>", "&" for by-reference);
// a copy: free it with FreeManagedMemory.
char* GetManagedTypeName(const trx::Type* type);
void FreeManagedMemory(void* memory);

// ---- objects and values ----
// No constructor runs; an exception of the allocation gives null.
trx::Object* NewManagedObject(const trx::Class* klass);
void RunObjectConstructor(trx::Object* object);
void RunObjectConstructorWithException(trx::Object* object, trx::Exception** exception);
trx::Object* BoxManagedValue(const trx::Class* klass, const void* value);
void* UnboxManagedValue(trx::Object* box);
// Null passes; so does an object of the class or of a subclass.
bool IsManagedInstanceOf(const trx::Object* object, const trx::Class* klass);

// ---- exceptions ----
trx::Exception* CreateManagedException(const trx::Image* image, const char* nameSpace, const char* name, const char* message);
trx::Exception* CreateManagedArgumentNullException(const char* parameterName);
// Unwinds to the nearest managed handler; never returns.
[[noreturn]] void RaiseManagedExceptionObject(trx::Exception* exception);

// ---- arrays and strings ----
trx::ArrayBase* NewManagedArray(const trx::Class* elementClass, int64_t length);
// No bounds check.
void* GetManagedArrayElementPtr(trx::ArrayBase* array, int64_t index, int32_t elementSize);
// Element size of arrays of the class: pointer size for reference types.
int32_t GetManagedArrayElementSize(const trx::Class* elementClass);
int32_t GetManagedArrayClassElementSize(const trx::Class* arrayClass);
// The array must not be null.
int64_t GetManagedArrayLengthUnchecked(const trx::ArrayBase* array);
trx::String* NewManagedString(const char* utf8);
trx::String* NewManagedStringWithLength(const char* utf8, size_t length);
int32_t GetManagedStringLength(const trx::String* text);
const char16_t* GetManagedStringChars(const trx::String* text);
std::string ManagedStringToUtf8(const trx::String* text);

// ---- handles and the collector ----
// Null gives -1; otherwise a strong pinned handle.
int32_t NewManagedGCHandle(trx::Object* target);
// -1 is ignored.
void FreeManagedGCHandle(int32_t handle);
// -1 gives null.
trx::Object* GetManagedGCHandleTarget(int32_t handle);
void CollectManagedGarbage();
trx::LivenessState* BeginManagedLivenessWalk(const trx::Class* filter, int32_t maxCount, trx::LivenessRegisterObjects callback, void* userData,
                                             trx::LivenessWorldCallback onWorldStop, trx::LivenessWorldCallback onWorldStart);
void WalkManagedLivenessFromRoot(trx::Object* root, trx::LivenessState* state);
void WalkManagedLivenessFromStatics(trx::LivenessState* state);
void EndManagedLivenessWalk(trx::LivenessState* state);

// ---- threads ----
trx::ManagedThread* GetCurrentManagedThread();
trx::ManagedThread* AttachManagedThread(trx::Domain* domain);
void DetachManagedThread(trx::ManagedThread* thread);

// ---- internal calls ----
void RegisterInternalCall(const char* name, ManagedInternalCall function);
// Native bodies are plain functions; this takes them without a cast.
template<class R, class... A>
void RegisterInternalCall(const char* name, R (*function)(A...))
{
    RegisterInternalCall(name, reinterpret_cast<ManagedInternalCall>(function));
}
ManagedInternalCall ResolveManagedInternalCall(const char* name);
