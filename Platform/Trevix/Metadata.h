#pragma once
// The compiled-in metadata of the managed layer: images, classes, fields,
// methods and attributes, filled by each image's registration function (see
// AddImageRegistration below and ClassBuilder.h) and answered by name at run
// time. Nothing here is ever read from data files.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trx
{
class Object;
struct Class;
struct Image;
struct Method;

// Element type codes as managed reflection reports them.
enum class ElementType : uint8_t
{
    End = 0x00,
    Void = 0x01,
    Boolean = 0x02,
    Char = 0x03,
    I1 = 0x04,
    U1 = 0x05,
    I2 = 0x06,
    U2 = 0x07,
    I4 = 0x08,
    U4 = 0x09,
    I8 = 0x0a,
    U8 = 0x0b,
    R4 = 0x0c,
    R8 = 0x0d,
    String = 0x0e,
    Ptr = 0x0f,
    ByRef = 0x10,
    ValueType = 0x11,
    Class = 0x12,
    Array = 0x14,
    GenericInst = 0x15,
    I = 0x18,
    U = 0x19,
    Object = 0x1c,
    SzArray = 0x1d,
};

// TypeAttributes bits that the host tests.
enum TypeAttributes : uint32_t
{
    kTypeNotPublic = 0x0,
    kTypePublic = 0x1,
    kTypeNestedPublic = 0x2,
    kTypeNestedPrivate = 0x3,
    kTypeInterface = 0x20,
    kTypeAbstract = 0x80,
    kTypeSealed = 0x100,
    kTypeSerializable = 0x2000,
};

// FieldAttributes bits.
enum FieldAttributes : uint32_t
{
    kFieldPrivate = 0x1,
    kFieldFamily = 0x4,
    kFieldPublic = 0x6,
    kFieldAccessMask = 0x7,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
    kFieldSpecialName = 0x200,
    kFieldRTSpecialName = 0x400,
    kFieldHasDefault = 0x8000,
};

// MethodAttributes bits.
enum MethodAttributes : uint32_t
{
    kMethodPrivate = 0x1,
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodVirtual = 0x40,
    kMethodSpecialName = 0x800,
};

// Makes the object of an attribute that carries values (a former field name,
// an execution order). Attributes without one are made by their class's
// constructor alone.
using AttributeFactory = Object* (*)();

// The attributes of a class, field or method: their classes (what attribute
// tests look at) and, in the same order, the makers of their objects, which
// reflection creates on first use and keeps.
struct AttributeObjects
{
    std::vector<AttributeFactory> factories; // may be shorter than the classes
    std::atomic<Object*> objects{nullptr};   // an object[] once made
};

// A type as fields, parameters and return values carry it. Each class owns
// its by-value and by-reference types, so a Type pointer is stable for the
// life of the process.
struct Type
{
    ElementType kind = ElementType::Void;
    bool byRef = false;
    Class* klass = nullptr;
};

struct Field
{
    std::string name;
    Class* parent = nullptr;
    const Type* type = nullptr;
    uint32_t flags = kFieldPublic;
    // Byte offset from the start of the object, header included; fields of
    // value classes are offset as if the value were boxed.
    int32_t offset = 0;
    // Address of the storage of a static field; null for instance fields.
    void* staticAddress = nullptr;
    // Value of a literal (enum names); meaningful only with kFieldLiteral.
    int64_t literalValue = 0;
    std::vector<Class*> attributes;
    mutable AttributeObjects attributeObjects;
    // Its System.Reflection.FieldInfo, made on first use and rooted.
    mutable std::atomic<Object*> reflectionObject{nullptr};
};

// Calls the method: target is null for static methods (for methods of value
// classes, the box); args holds one entry per parameter (the address of a
// value, of the variable for by-reference parameters, or the object itself
// for reference types). A returned value goes to result when result is not
// null (it must hold the value); otherwise the returned object, a box for
// values, goes to *returned. A void method, or a value written to result,
// leaves *returned as the caller set it (CallThunk starts it at null). The
// object comes back through returned rather than as the thunk's result so
// that a void method's thunk can end in a jump to the method itself.
using InvokeThunk = void (*)(const Method* method, Object* target, void** args, void* result, Object** returned);

struct Method
{
    std::string name;
    Class* klass = nullptr;
    uint32_t flags = kMethodPublic;
    std::vector<const Type*> parameters;
    const Type* returnType = nullptr;
    InvokeThunk thunk = nullptr;
    // parameters.size(), kept where the call path reads it with the thunk.
    int32_t parameterCount = 0;
    // function holds a member function pointer (else a plain one).
    bool memberFunction = false;
    // The C++ function the thunk calls, kept in its own bytes (member function
    // pointers are two words).
    alignas(16) unsigned char function[16] = {};
    std::vector<Class*> attributes;
    mutable AttributeObjects attributeObjects;

    // Its System.Reflection.MethodInfo, made on first use and rooted.
    mutable std::atomic<Object*> reflectionObject{nullptr};

    bool IsInstance() const { return (flags & kMethodStatic) == 0; }
    bool IsVirtual() const { return (flags & kMethodVirtual) != 0; }
};

// Runs method's thunk and gives back its object result (null for a void
// method or a value written to result).
inline Object* CallThunk(const Method* method, Object* target, void** args, void* result)
{
    Object* returned = nullptr;
    method->thunk(method, target, args, result, &returned);
    return returned;
}

using ConstructFunction = Object* (*)(void* memory);

struct Class
{
    Type byValue;
    Type byReference;
    std::string name;
    std::string nameSpace;
    Image* image = nullptr;
    Class* parent = nullptr;
    Class* declaringType = nullptr;
    std::vector<Class*> nestedClasses;
    std::vector<Class*> interfaces;
    std::vector<Field*> fields;
    std::vector<Method*> methods;
    // Methods the seal left out (their types are not registered); kept here,
    // out of every lookup.
    std::vector<Method*> leftOutMethods;
    std::vector<Class*> attributes;
    mutable AttributeObjects attributeObjects;
    uint32_t flags = kTypePublic;

    // Size of an instance, header included; for value classes the size of the
    // boxed value.
    int32_t instanceSize = 0;
    // Size of the value alone for value classes.
    int32_t valueSize = 0;
    bool isValueType = false;
    bool isEnum = false;
    bool isInterface = false;
    bool isGenericDefinition = false;
    bool registered = false;
    // Instances (or values) contain no managed references, so their memory
    // need not be scanned.
    bool pointerFree = false;
    bool hasFinalizer = false;
    // Instances have a size of their own (strings, arrays) and can't be made
    // from the class alone.
    bool variableSize = false;
    // What registration saw of the C++ type, checked by the seal: whether it
    // overrides Object::Finalize, where trx::Object sits in it (it must be
    // the first base), and whether a value class was declared to hold no
    // managed reference in bytes no registered field covers.
    bool declaresFinalize = false;
    int32_t objectBaseOffset = 0;
    bool declaredPointerFree = false;
    // The seal refused the class (an error named the class and member): it
    // can't be made, boxed or held in arrays, and lookups by name skip it.
    bool refused = false;
    std::string refusal; // why, when refused
    // A value class's own Equals(taking the value) and GetHashCode(), found
    // by the seal; value equality and hashing use them when present.
    const Method* ownValueEquals = nullptr;
    const Method* ownValueHash = nullptr;

    Class* genericDefinition = nullptr;
    std::vector<Class*> genericArguments;
    Class* elementClass = nullptr; // arrays: the element; enums: the underlying type
    int32_t rank = 0;

    ConstructFunction construct = nullptr;

    // The System.Type object of this class, created on first use and rooted.
    std::atomic<Object*> typeObject{nullptr};

    bool IsArray() const { return rank > 0; }
    // Size of one element of this class stored in an array or a field.
    int32_t StoredSize() const;
    std::string FullName() const;
};

// Finds "Namespace.Name" keys by a view, so a lookup builds no string.
struct FullNameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct Image
{
    std::string name;          // "mscorlib.dll"
    std::string assemblyName;  // "mscorlib"
    std::vector<Class*> classes; // top-level classes in registration order
    std::unordered_map<std::string, Class*, FullNameHash, std::equal_to<>> byFullName; // "Namespace.Name" of top-level classes
};

struct Assembly
{
    Image* image = nullptr;
};

// ---- registry ----------------------------------------------------------

// The image of that file name, created on first use by registration.
Image* GetOrCreateImage(std::string_view fileName);
// A registered image or null; never creates.
Image* FindImage(std::string_view fileName);
// The assembly of a registered image, or null: only compiled-in images exist.
Assembly* FindAssembly(std::string_view fileName);
// A copy: images may be added by registration on other threads meanwhile.
std::vector<Image*> GetImages();
Image* GetCoreImage();

// Every class slot ever created, registered or not, in creation order (a
// copy: array classes may be added by other threads meanwhile).
std::vector<Class*> GetAllClasses();
bool IsKnownClass(const void* klass);

// Top-level class by namespace and name; "Outer/Inner" walks nested classes.
Class* FindClass(const Image* image, std::string_view nameSpace, std::string_view name);
Class* FindNestedClass(const Class* outer, std::string_view name);
// Looks in every image; used for the engine exception class.
Class* FindClassAnywhere(std::string_view nameSpace, std::string_view name);

Field* FindField(const Class* klass, std::string_view name);
Method* FindMethod(const Class* klass, std::string_view name, int parameterCount);

// The array class of an element class and rank, made on first use.
Class* GetArrayClass(Class* element, int rank);

// "System.Int32", "NorvaEngine.Outer/Inner", "System.Single[]",
// "System.Collections.Generic.List`1<System.Int32>".
std::string FullTypeName(const Class* klass);

// True when klass is other, derives from it, or implements it.
bool IsSubclassOf(const Class* klass, const Class* other);
// The same without interfaces.
bool HasParent(const Class* klass, const Class* other);
bool HasAttribute(const std::vector<Class*>& attributes, const Class* attributeClass);

// The implementation the object's class uses for method: for a virtual
// method or an interface method, the most derived virtual method of the same
// name and parameter types; for any other method, method itself.
const Method* GetVirtualMethod(const Object* object, const Method* method);

// Resolves what registration leaves implicit (default parents, inherited
// flags, array names) and checks every registration. Runs once before the
// first lookup.
void EnsureMetadataSealed();
bool IsMetadataSealed();

// A managed library registers its classes from one function per image. The
// linker drops objects of a static library that nothing references, and with
// them any registration done by their static initialisers; a function that
// the program names keeps them. The program adds the functions of the images
// it links, in a fixed order, before the runtime starts; the seal runs them
// after the core library. False (with an error) once the metadata is sealed.
using ImageRegistration = void (*)();
bool AddImageRegistration(ImageRegistration registration);
// A registration that a static object of the image's own code adds as the
// program starts (a class declared with TRX_DECLARE_CLASS, or an image's
// registration function), keyed by image and class name. The seal runs them
// after those added above, in key order, so every program that links the
// same images registers them alike whatever order the linker put them in.
// The image's objects must be linked whole (norva_add_managed_image does).
bool AddKeyedRegistration(std::string_view key, ImageRegistration registration);

// The code address of a registered method's C++ function; 0 for virtual
// member functions and for no method.
uintptr_t GetMethodFunctionAddress(const Method* method);
// The registered method whose C++ function starts at address (stack traces
// name frames by it); null for virtual member functions, whose address a
// member pointer doesn't hold, and for addresses of no method.
const Method* FindMethodAtAddress(uintptr_t address);
// "Namespace.Class:Method(ParameterType,...)", as managed stack traces read.
std::string ManagedMethodName(const Method* method);

// ---- internals used by the registration templates ------------------------
Class* NewClassSlot(ElementType kind);
// Where a generic instance's class is kept (a function-local static of
// ClassOf, constant-initialised). ready is set once it is described.
struct DescribedSlot
{
    std::atomic<Class*> klass{nullptr};
    std::atomic<bool> ready{false};
};
// The class of slot, made and described by describe under the registry lock
// on first use, so no walk or other thread sees it half made (the thread
// describing it gets it back at once: a description may name its own
// class). When the metadata is already sealed the new class gets the seal's
// defaults and checks at once.
Class* DescribeClassSlot(DescribedSlot& slot, ElementType kind, void (*describe)(Class* klass));
// True when instances, boxes or arrays of the class may be made: the class
// (or an array's element class, all the way down) is registered and the seal
// did not refuse it.
bool IsUsableArrayClass(const Class* arrayClass);
inline bool IsUsableClass(const Class* klass)
{
    return klass != nullptr && klass->registered && !klass->refused && (!klass->IsArray() || IsUsableArrayClass(klass));
}
Class* NewArrayClassSlot(Class* (*element)());
void RegisterClassName(Class* klass, std::string_view imageName, std::string_view nameSpace, std::string_view name);
void SetDeclaringType(Class* klass, Class* outer);
// Names an instance of a generic class. Instances share their definition's
// name and are reached through their C++ type, not by name.
void RegisterGenericInstance(Class* klass, Class* definition, std::string_view imageName, std::string_view nameSpace, std::string_view name,
                             std::vector<Class*> arguments);
void AddField(Class* klass, Field* field);
void AddMethod(Class* klass, Method* method);
} // namespace trx
