/*
 * Forwards engine calls to the managed runtime in trx and keeps no state of its own; metadata,
 * handles and thread records all live behind the calls. Most readers of a metadata record turn a
 * null pointer into an empty answer (null, 0, false or ""), so lookups can be chained without a
 * test at each step. Calls that work on objects and arrays mostly pass their arguments on as they
 * are. trx::Initialize comes first, as it starts the collector, seals the metadata and creates the
 * domain.
 */
#include "Platform/Trevix/ScriptingApi.h"

#include <cstdlib>
#include <cstring>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/InternalCalls.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Runtime.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

using namespace trx;

Image* GetCoreLibraryImage() { return FindImage(kCoreLibraryImageName); }
Domain* GetManagedDomain() { return trx::GetDomain(); }
// The domain is ignored, since the runtime has just one; the file name alone decides the result.
Assembly* OpenManagedAssembly(Domain*, const char* fileName) { return fileName ? FindAssembly(fileName) : nullptr; }
Image* GetManagedAssemblyImage(Assembly* assembly) { return assembly ? assembly->image : nullptr; }
const char* GetManagedImageName(const Image* image) { return image ? image->name.c_str() : ""; }

Class* FindManagedClassInImage(const Image* image, const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // A null namespace searches the global one, spelled "". A null image is passed on as it is.
    return FindClass(image, nameSpace ? nameSpace : "", name);
}
// The pointer leads into the class record's own string, so callers must not free it, unlike the
// copy from GetManagedTypeName.
const char* GetManagedClassName(const Class* klass) { return klass ? klass->name.c_str() : ""; }
const char* GetManagedClassNamespace(const Class* klass) { return klass ? klass->nameSpace.c_str() : ""; }
Class* GetManagedClassParent(const Class* klass) { return klass ? klass->parent : nullptr; }
Class* GetManagedClassDeclaringType(const Class* klass) { return klass ? klass->declaringType : nullptr; }
Image* GetManagedClassImage(const Class* klass) { return klass ? klass->image : nullptr; }
// Two steps can be missing here: the class itself and its image. Either gives "".
const char* GetManagedClassAssemblyName(const Class* klass) { return klass && klass->image ? klass->image->assemblyName.c_str() : ""; }
uint32_t GetManagedClassFlags(const Class* klass) { return klass ? klass->flags : 0; }
int32_t GetManagedClassInstanceSize(const Class* klass) { return klass ? klass->instanceSize : 0; }
// Points at the descriptor embedded in the class record, which describes the type by value;
// nothing is allocated.
const Type* GetManagedClassType(const Class* klass) { return klass ? &klass->byValue : nullptr; }
Object* GetManagedClassTypeObject(const Class* klass) { return klass ? GetTypeObject(klass) : nullptr; }
Class* GetManagedClassFromType(const Type* type) { return type ? type->klass : nullptr; }
Class* GetClassFromSystemType(Object* typeObject)
{
    SystemType* type = As<SystemType>(typeObject);
    // The type object keeps its class as const, while this API hands out mutable class pointers,
    // hence the cast.
    return type ? const_cast<Class*>(type->klass) : nullptr;
}
Class* GetManagedObjectClass(const Object* object) { return object ? const_cast<Class*>(object->GetClass()) : nullptr; }
Class* GetManagedArrayClass(Class* elementClass, int rank) { return GetArrayClass(elementClass, rank); }
const Type* GetManagedEnumBaseType(const Class* enumClass)
{
    // An enum record keeps its underlying type in elementClass, the field that holds the element
    // type on an array. The isEnum test keeps an array from being answered with its element type.
    return enumClass && enumClass->isEnum && enumClass->elementClass ? &enumClass->elementClass->byValue : nullptr;
}
void GetManagedClassMethods(const Class* klass, std::vector<const Method*>& methods)
{
    // The vector is not cleared, so one vector can gather the lists of several classes; a null
    // class leaves it untouched.
    if (klass)
        methods.insert(methods.end(), klass->methods.begin(), klass->methods.end());
}
void GetManagedClassFields(const Class* klass, std::vector<Field*>& fields)
{
    if (klass)
        fields.insert(fields.end(), klass->fields.begin(), klass->fields.end());
}
void GetManagedNestedClasses(const Class* klass, std::vector<Class*>& nested)
{
    if (klass)
        nested.insert(nested.end(), klass->nestedClasses.begin(), klass->nestedClasses.end());
}
Field* FindManagedField(const Class* klass, const char* name) { return klass && name ? FindField(klass, name) : nullptr; }

bool IsManagedValueType(const Class* klass) { return klass && klass->isValueType; }
bool IsManagedEnum(const Class* klass) { return klass && klass->isEnum; }
bool IsManagedClassAbstract(const Class* klass) { return klass && (klass->flags & kTypeAbstract) != 0; }
bool IsManagedInterface(const Class* klass) { return klass && klass->isInterface; }
bool IsManagedGenericDefinition(const Class* klass) { return klass && klass->isGenericDefinition; }
bool IsManagedGenericInstance(const Class* klass) { return klass && klass->genericDefinition != nullptr; }
// Unlike the tests above, this one and the next check nothing themselves: null classes reach the
// runtime's functions.
bool IsManagedSubclassOf(const Class* klass, const Class* other) { return IsSubclassOf(klass, other); }
bool ManagedClassHasParent(const Class* klass, const Class* other) { return HasParent(klass, other); }
bool ManagedClassHasAttribute(const Class* klass, const Class* attributeClass) { return klass && HasAttribute(klass->attributes, attributeClass); }

const char* GetManagedMethodName(const Method* method) { return method ? method->name.c_str() : ""; }
int GetManagedMethodParamCount(const Method* method) { return method ? int(method->parameters.size()) : 0; }
const Type* GetManagedMethodParamType(const Method* method, int index)
{
    // With two parameters, indexes 0 and 1 give a type, while -1 and 2 give null.
    if (method == nullptr || index < 0 || size_t(index) >= method->parameters.size())
        return nullptr;
    return method->parameters[size_t(index)];
}
const Type* GetManagedMethodReturnType(const Method* method) { return method ? method->returnType : nullptr; }
Class* GetManagedMethodClass(const Method* method) { return method ? method->klass : nullptr; }
bool IsManagedMethodInstance(const Method* method) { return method && method->IsInstance(); }
bool ManagedMethodHasAttribute(const Method* method, const Class* attributeClass) { return method && HasAttribute(method->attributes, attributeClass); }
const Method* GetManagedVirtualMethod(const Object* object, const Method* method) { return GetVirtualMethod(object, method); }

Object* InvokeManagedMethod(const Method* method, Object* target, void** args, int argumentCount, Exception** exception, bool convert)
{
    // The two forms of args differ in memory: here each entry is an object pointer, so the array
    // is reinterpreted. Boxed values passed without convert would be read as raw value addresses.
    if (convert)
        return InvokeBoxed(method, target, reinterpret_cast<Object**>(args), argumentCount, exception);
    // argumentCount is not passed on in this form, so args must hold an entry for each parameter
    // the method declares.
    return Invoke(method, target, args, exception);
}

const char* GetManagedFieldName(const Field* field) { return field ? field->name.c_str() : ""; }
uint32_t GetManagedFieldFlags(const Field* field) { return field ? field->flags : 0; }
Class* GetManagedFieldParent(const Field* field) { return field ? field->parent : nullptr; }
int32_t GetManagedFieldOffset(const Field* field) { return field ? field->offset : 0; }
const Type* GetManagedFieldType(const Field* field) { return field ? field->type : nullptr; }
bool ManagedFieldHasAttribute(const Field* field, const Class* attributeClass) { return field && HasAttribute(field->attributes, attributeClass); }

int GetManagedTypeKind(const Type* type) { return type ? int(type->kind) : 0; }
Class* GetManagedTypeClassOrElementClass(const Type* type)
{
    if (type == nullptr || type->klass == nullptr)
        return nullptr;
    // Peels one array level: int[] gives int, and int[][] gives int[]. Testing IsArray rather than
    // elementClass matters because enums fill elementClass too and must come back as themselves.
    return type->klass->IsArray() ? type->klass->elementClass : type->klass;
}

char* GetManagedTypeName(const Type* type)
{
    std::string name = type ? FullTypeName(type->klass) : std::string();
    // By-reference is a property of the type descriptor, not of its class, so the class name lacks
    // it and the mark is added here.
    if (type && type->byRef)
        name += "&";
    // The extra byte is for the terminator: "System.Int32&" has 13 characters and takes 14 bytes.
    // malloc pairs with the std::free in FreeManagedMemory. A null type still gives an allocated
    // empty string; only a failed allocation gives null.
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}
void FreeManagedMemory(void* memory) { std::free(memory); }

Object* NewManagedObject(const Class* klass)
{
    Object* object = nullptr;
    // Turns a failed allocation into a returned exception, which is then dropped, so the caller
    // learns only that there is no object. The constructor is a separate call to make on the
    // result.
    Exception* thrown = CatchAsManaged([&]() { object = AllocateObject(klass); });
    return thrown ? nullptr : object;
}
void RunObjectConstructor(Object* object) { RunConstructor(object, nullptr); }
void RunObjectConstructorWithException(Object* object, Exception** exception) { RunConstructor(object, exception); }
Object* BoxManagedValue(const Class* klass, const void* value) { return BoxValue(klass, value); }
void* UnboxManagedValue(Object* box) { return UnboxValue(box); }
bool IsManagedInstanceOf(const Object* object, const Class* klass) { return IsInstanceOf(object, klass); }

Exception* CreateManagedException(const Image* image, const char* nameSpace, const char* name, const char* message)
{
    return CreateException(image, nameSpace, name, message);
}
Exception* CreateManagedArgumentNullException(const char* parameterName) { return CreateArgumentNullException(parameterName); }
void RaiseManagedExceptionObject(Exception* exception) { Raise(exception); }

// No catch here, unlike NewManagedObject: an exception raised by the runtime goes on to the
// caller.
ArrayBase* NewManagedArray(const Class* elementClass, int64_t length) { return NewArray(elementClass, length); }
// The caller supplies the element size, which has to be the array's stored one, as the two
// functions below give it.
void* GetManagedArrayElementPtr(ArrayBase* array, int64_t index, int32_t elementSize) { return array->ElementAddress(index, elementSize); }
int32_t GetManagedArrayElementSize(const Class* elementClass) { return elementClass ? elementClass->StoredSize() : 0; }
// Takes the array's class, where the function above takes the element's. For int[] both give 4,
// but int[]'s own class handed to the function above gives the size of a reference.
int32_t GetManagedArrayClassElementSize(const Class* arrayClass)
{
    return arrayClass && arrayClass->elementClass ? arrayClass->elementClass->StoredSize() : 0;
}
int64_t GetManagedArrayLengthUnchecked(const ArrayBase* array) { return array->LongLength(); }
String* NewManagedString(const char* utf8) { return utf8 ? String::FromUtf8(utf8) : nullptr; }
String* NewManagedStringWithLength(const char* utf8, size_t length)
{
    // Null text with length 0 is an empty string, while null with length 5 gives null. The length
    // rules, not a terminator, so zero bytes inside the text stay in the view.
    return utf8 || length == 0 ? String::FromUtf8(std::string_view(utf8 ? utf8 : "", length)) : nullptr;
}
int32_t GetManagedStringLength(const String* text) { return text ? text->Length() : 0; }
const char16_t* GetManagedStringChars(const String* text) { return text ? text->Chars() : nullptr; }
std::string ManagedStringToUtf8(const String* text) { return trx::ToUtf8(text); }

// The target stays alive until the handle is freed, so each handle needs its own
// FreeManagedGCHandle.
int32_t NewManagedGCHandle(Object* target) { return NewStrongHandle(target); }
void FreeManagedGCHandle(int32_t handle) { FreeHandle(handle); }
Object* GetManagedGCHandleTarget(int32_t handle) { return GetHandleTarget(handle); }
// Collects without waiting for finalisers; trx::Shutdown makes a separate call for that.
void CollectManagedGarbage() { CollectGarbage(); }
// The returned state is what the two walk functions and EndManagedLivenessWalk work on, so this
// call comes first and the end call last.
LivenessState* BeginManagedLivenessWalk(const Class* filter, int32_t maxCount, LivenessRegisterObjects callback, void* userData,
                                        LivenessWorldCallback onWorldStop, LivenessWorldCallback onWorldStart)
{
    return BeginLivenessWalk(filter, maxCount, callback, userData, onWorldStop, onWorldStart);
}
void WalkManagedLivenessFromRoot(Object* root, LivenessState* state) { WalkLivenessFromRoot(root, state); }
void WalkManagedLivenessFromStatics(LivenessState* state) { WalkLivenessFromStatics(state); }
void EndManagedLivenessWalk(LivenessState* state) { EndLivenessWalk(state); }

ManagedThread* GetCurrentManagedThread() { return trx::GetCurrentThread(); }
// Attachments are not counted: a second attach returns the same record, and a single detach ends
// it. Nested code should check GetCurrentManagedThread first and detach only what it attached
// itself.
ManagedThread* AttachManagedThread(Domain* domain) { return AttachThread(domain); }
// Deletes the record, so no copy of the pointer may be used afterwards. A record of another thread
// is refused with a logged error.
void DetachManagedThread(ManagedThread* thread) { DetachThread(thread); }

// The trx:: is needed: this function has the same name, and an unqualified call would find it as
// well.
void RegisterInternalCall(const char* name, ManagedInternalCall function) { trx::RegisterInternalCall(name, function); }
ManagedInternalCall ResolveManagedInternalCall(const char* name) { return name ? ResolveInternalCall(name) : nullptr; }
