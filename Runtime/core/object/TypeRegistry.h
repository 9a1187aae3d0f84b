#pragma once
// The type registry: every native class's TypeRecord, registered once at
// start-up, then numbered depth-first (siblings in name order) so that
// "derives from" is a range test on runtime type indices.
//
// Every native class is registered before InitializeAllTypes, by the one
// list the player's start-up holds (Runtime/player/application/NativeClasses.h);
// a class registered after numbering would never get an index. Test
// executables add their own classes with NativeClassRegistrar.
#include <cstdint>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/TypeRecord.h"

template<class T>
class dynamic_array;

// Everything registration copies into a class's static record.
struct TypeRegistrationDescriptor
{
    const TypeRecord* base;
    ObjectFactoryFunction* factory;
    const char* name;
    const char* nameSpace;
    int32_t classID;
    int32_t size;
    uint32_t runtimeTypeIndex;  // kInvalidRuntimeTypeIndex
    uint32_t descendantCount;   // 0
    bool isAbstract;
    bool secondFlag;            // stored nowhere: nothing reads it
    TypeRecord* record;         // the class's static record, filled here
    ClassCallbackFunction* initializeClass;
    ClassCallbackFunction* postInitializeClass;
    ClassCallbackFunction* cleanupClass;
};

class TypeRegistry
{
public:
    // Logs a class-ID conflict (the later registration wins the class-ID map).
    static void RegisterType(const TypeRegistrationDescriptor& descriptor);
    static void RegisterPseudoType(int32_t classID, TypeRecord* record, const char* name, const char* nameSpace);
    // A class that only code creates: numbered with the others so type tests
    // on its instances work, but kept out of the class-ID and name maps (its
    // class ID is -1), so no stored file, class ID or class name produces it.
    static void RegisterCodeOnlyType(const TypeRegistrationDescriptor& descriptor);

    // Per-class callbacks, in ascending class-ID order.
    static void InitializeClasses();
    static void PostInitializeClasses();
    static void CleanupClasses();
    // Which per-class callbacks a class registered: kClassInitialize,
    // kClassPostInitialize and kClassCleanup bits; 0 for none or unknown.
    enum ClassCallbackKind : uint32_t
    {
        kClassInitialize = 1,
        kClassPostInitialize = 2,
        kClassCleanup = 4
    };
    static uint32_t GetClassCallbackKinds(int32_t classID);

    // Exact lookup, or the first record whose name matches ignoring ASCII case.
    static const TypeRecord* FindByName(const char* name, bool caseInsensitive = false);
    // Appends the class ID of the type and of everything derived from it, in
    // runtime-index order; nothing for an unknown class ID.
    static void FindAllDerivedClassIDs(int32_t classID, dynamic_array<int32_t>& out, bool onlyConcrete);

    // Whether InitializeAllTypes has numbered the registered types.
    static bool AreTypesInitialized();
    // Highest class ID registered.
    static uint32_t GetHighestClassID();
};

// Creates and frees the registry (InitializeObjectSystem and CleanupObjectSystem call them).
void CreateTypeRegistry();
void DestroyTypeRegistry();

// Numbers every registered type; called once, after the native class list
// has registered every class.
void InitializeAllTypes();

const TypeRecord* FindTypeByClassID(int32_t classID);
const TypeRecord* FindTypeByClassIDAny(int32_t classID);
// A shared "[UNREGISTERED]" record carrying the class ID when no class has it
// (created on first request, kept until shutdown). Safe from loading threads.
const TypeRecord* FindTypeByClassIDOrUnregistered(int32_t classID);

// -1 when unknown (exact name).
int32_t ClassNameToClassID(const char* name);
// "" when unknown.
const char* ClassIDToName(int32_t classID);

// Number of numbered types and the record at a runtime type index (null when out of range).
uint32_t GetRuntimeTypeCount();
const TypeRecord* GetTypeByRuntimeTypeIndex(uint32_t index);
// {index, count} of a class ID through the direct tables (class IDs 0-364
// and the pseudo types); {kInvalidRuntimeTypeIndex, 0} otherwise.
RuntimeTypeIndexRange GetRuntimeTypeIndexRange(int32_t classID);

// Appends the type and every type derived from it, in runtime-index order.
void FindAllDerivedTypes(const TypeRecord* type, dynamic_array<const TypeRecord*>& out, bool onlyConcrete);

// Descriptor of a C++ class declared with NORVA_DECLARE_(ABSTRACT_)OBJECT:
// base, record, size, abstractness and the factory come from the class itself.
template<class T>
TypeRegistrationDescriptor MakeTypeDescriptor(int32_t classID, const char* name, const char* nameSpace,
                                              ClassCallbackFunction* initializeClass = nullptr,
                                              ClassCallbackFunction* postInitializeClass = nullptr,
                                              ClassCallbackFunction* cleanupClass = nullptr, bool secondFlag = false)
{
    TypeRegistrationDescriptor d = {};
    d.base = TypeOf<typename T::Super>();
    if constexpr (T::kIsAbstractClass)
        d.factory = nullptr;
    else
        d.factory = &T::CreateInstance;
    d.name = name;
    d.nameSpace = nameSpace;
    d.classID = classID;
    d.size = static_cast<int32_t>(sizeof(T));
    d.runtimeTypeIndex = kInvalidRuntimeTypeIndex;
    d.descendantCount = 0;
    d.isAbstract = T::kIsAbstractClass;
    d.secondFlag = secondFlag;
    d.record = &T::s_TypeRecord;
    d.initializeClass = initializeClass;
    d.postInitializeClass = postInitializeClass;
    d.cleanupClass = cleanupClass;
    return d;
}

// A static instance adds a registration function that RegisterNativeClasses
// calls after the engine's own classes (test executables use it for their
// test classes; they take class IDs above 364 so that no persistent class ID
// is ever shadowed). Must be constructed before RegisterNativeClasses runs.
class NativeClassRegistrar
{
public:
    typedef void Function();
    explicit NativeClassRegistrar(Function* function);
    NativeClassRegistrar(const NativeClassRegistrar&) = delete;
    NativeClassRegistrar& operator=(const NativeClassRegistrar&) = delete;

    static void RunAll();

private:
    Function* m_Function;
    NativeClassRegistrar* m_Next;
};

