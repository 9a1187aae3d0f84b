/*
 * Keeps the process-wide registry of images, classes, fields and methods, and answers lookups by
 * name, address and inheritance. Registration functions are collected first; the first lookup that
 * needs complete metadata runs them once in EnsureMetadataSealed, which then fills in defaults for
 * every class and only after that validates them. Classes that break the rules stay in the
 * registry but are hidden from name lookup. One recursive lock guards the registry, and classes
 * and images are not freed here, so their pointers can be kept.
 */
#include "Platform/Trevix/Metadata.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
namespace
{
struct Registry
{
    // Recursive because registration nests: DescribeClassSlot holds it while the describe callback
    // may register names, and RegisterClassName reaches GetOrCreateImage, which locks again.
    std::recursive_mutex lock;
    std::vector<Image*> images;
    std::vector<Class*> classes;
    // Holds the same pointers as classes, for a quick membership test on an arbitrary address.
    std::unordered_set<const void*> classSet;
    std::map<std::pair<Class*, int>, Class*> arrayClasses;
    std::vector<ImageRegistration> imageRegistrations;
    // Ordered by key, so the order in which these run at the seal follows the keys and not the
    // order of static initialisation.
    std::multimap<std::string, ImageRegistration> keyedRegistrations;
    bool imagesClosed = false; // the seal has taken the image list
    std::once_flag sealOnce;
    // Set at the end of the seal, while imagesClosed is set at its start. In between, registration
    // functions can still add classes without the late-registration warning.
    std::atomic<bool> sealed{false};
};

// Never destroyed: static registration and late lookups may both outlive any
// destruction order we could pick.
Registry& GetRegistry()
{
    static Registry* registry = new Registry();
    return *registry;
}

std::string KeyOf(std::string_view nameSpace, std::string_view name)
{
    std::string key;
    key.reserve(nameSpace.size() + name.size() + 1);
    key.append(nameSpace);
    key.push_back('.');
    key.append(name);
    return key;
}

// A refused class is treated as not found, so callers cannot tell it from a missing one.
Class* FindTopLevel(const Image* image, std::string_view nameSpace, std::string_view name)
{
    // Bindings look classes up by name every frame: the key is put together
    // on the stack where it fits.
    char buffer[256];
    std::string longKey;
    std::string_view key;
    // Both paths must build the same key as KeyOf: "System" and "Enum" take 6 + 4 + 1 = 11 bytes
    // for "System.Enum". An empty namespace still leaves the leading dot.
    if (nameSpace.size() + name.size() + 1 <= sizeof(buffer))
    {
        std::memcpy(buffer, nameSpace.data(), nameSpace.size());
        buffer[nameSpace.size()] = '.';
        std::memcpy(buffer + nameSpace.size() + 1, name.data(), name.size());
        key = std::string_view(buffer, nameSpace.size() + name.size() + 1);
    }
    else
    {
        longKey = KeyOf(nameSpace, name);
        key = longKey;
    }
    auto it = image->byFullName.find(key);
    return it == image->byFullName.end() || it->second->refused ? nullptr : it->second;
}

void FixArrayClass(Class* klass)
{
    Class* element = klass->elementClass;
    // Rank 1 adds "[]" and rank 3 adds "[,,]", one comma fewer than the rank.
    klass->name = element->name + (klass->rank == 1 ? std::string("[]") : "[" + std::string(klass->rank - 1, ',') + "]");
    klass->nameSpace = element->nameSpace;
    klass->image = element->image;
    klass->registered = true;
    // An array needs no scan only when its elements are stored in place and hold no pointers; an
    // array of references always needs one.
    klass->pointerFree = element->isValueType && element->pointerFree;
    if (klass->parent == nullptr)
        klass->parent = ClassOf<ArrayBase>();
}

// Looks only at registered instance fields, so a struct with unregistered members can pass here;
// UncoveredWord catches those during validation. A reference field gives false, and so does
// nesting beyond the depth limit, which errs towards letting the collector scan.
bool ValueFieldsPointerFree(Class* klass, int depth)
{
    if (!klass->isValueType)
        return false;
    if (klass->pointerFree)
        return true;
    if (depth > 16)
        return false;
    for (const Field* field : klass->fields)
    {
        if (field->flags & kFieldStatic)
            continue;
        if (!ValueFieldsPointerFree(field->type->klass, depth + 1))
            return false;
    }
    return true;
}

void FixClass(Class* klass, std::unordered_set<Class*>& done)
{
    // Marked before the parent is visited, so each class is fixed once per set and a loop in the
    // parent chain still ends.
    if (!done.insert(klass).second)
        return;
    if (klass->IsArray())
    {
        FixArrayClass(klass);
        return;
    }
    if (!klass->registered)
        return;
    Class* object = ClassOf<Object>();
    if (klass->parent == nullptr && klass != object && !klass->isInterface && !klass->isGenericDefinition)
    {
        Image* core = GetCoreImage();
        // Enum is tested first, so an enum that is also flagged as a value type gets System.Enum
        // and not System.ValueType.
        if (klass->isEnum)
            klass->parent = FindTopLevel(core, "System", "Enum");
        else if (klass->isValueType)
            klass->parent = FindTopLevel(core, "System", "ValueType");
        // Reached by ordinary classes, and also when the core lookup above found nothing.
        if (klass->parent == nullptr)
            klass->parent = object;
    }
    if (klass->parent != nullptr)
    {
        // The parent is completed first, so an inherited finaliser passes down the whole chain
        // whatever the order of registration.
        FixClass(klass->parent, done);
        if (klass->parent->hasFinalizer)
            klass->hasFinalizer = true;
    }
    if (klass->isValueType && !klass->pointerFree)
        klass->pointerFree = ValueFieldsPointerFree(klass, 0);
}

bool UsableClass(const Class* klass, int depth)
{
    if (klass == nullptr || depth > 32)
        return false;
    // An array has no verdict of its own: it is usable when its innermost element is registered
    // and not refused.
    if (klass->IsArray())
        return UsableClass(klass->elementClass, depth + 1);
    return klass->registered && !klass->refused;
}

std::string DescribeType(const Type* type)
{
    if (type == nullptr || type->klass == nullptr)
        return "(no type)";
    const Class* klass = type->klass;
    int depth = 0;
    // Peels arrays down to their element, since an unregistered element is what makes an array
    // type unusable and is the name the message needs.
    while (klass->IsArray() && klass->elementClass != nullptr && depth++ < 32)
        klass = klass->elementClass;
    return klass->registered ? klass->FullName() : std::string("an unregistered C++ type");
}

void Refuse(Class* klass, const std::string& why)
{
    klass->refused = true;
    klass->refusal = why;
    TRX_LOG_ERROR("Managed class " + klass->FullName() + " is refused: " + why);
}

// Every 8-byte word of a value that could hold a pointer must lie under a
// registered field; otherwise a managed reference could hide there, unseen
// by boxes and arrays that the collector then need not scan.
std::string UncoveredWord(const Class* klass)
{
    // A trailing part shorter than 8 bytes is not checked, as it cannot hold a pointer: a 12-byte
    // value has only word 0 tested.
    for (int32_t word = 0; word + 8 <= klass->valueSize; word += 8)
    {
        bool covered = false;
        for (const Field* field : klass->fields)
        {
            if (field->flags & (kFieldStatic | kFieldLiteral))
                continue;
            // Field offsets count the object header, while valueSize does not.
            const int32_t start = field->offset - kHeaderSize;
            const int32_t size = field->type && field->type->klass ? field->type->klass->StoredSize() : 0;
            // Any overlap is enough. In a 16-byte struct whose only field is 4 bytes at 0, word 0
            // is covered, but for word 8 the test 0 + 4 > 8 fails, so bytes [8, 16) are reported.
            if (start < word + 8 && start + size > word)
            {
                covered = true;
                break;
            }
        }
        if (!covered)
            return "bytes [" + std::to_string(word) + ", " + std::to_string(word + 8) + ") of its " + std::to_string(klass->valueSize) +
                   " are not covered by a registered field; register every member, or mark the class PointerFree() when those bytes hold no managed reference";
    }
    return std::string();
}

// The registration rules, checked once per class at the seal (or when a
// class appears after it). The class stays in the registry but is refused.
void ValidateClass(Class* klass)
{
    if (!klass->registered || klass->IsArray() || klass->refused)
        return;
    if (klass->objectBaseOffset != 0)
    {
        Refuse(klass, "trx::Object is not the first C++ base of the class (it sits at byte " + std::to_string(klass->objectBaseOffset) +
                          "); managed classes derive from trx::Object first, interfaces after");
        return;
    }
    // hasFinalizer already includes what FixClass took from the parent, so this check is
    // meaningful only after the class has been sealed.
    if (!klass->isValueType && !klass->isInterface && klass->declaresFinalize != klass->hasFinalizer)
    {
        Refuse(klass, klass->declaresFinalize ? "it overrides Finalize but is not registered with Finalizer(), so the finaliser would never run"
                                              : "it is registered with Finalizer() but does not override Finalize");
        return;
    }
    for (const Field* field : klass->fields)
    {
        if (field->flags & kFieldLiteral)
            continue;
        // One unusable field refuses the whole class, whereas an unusable method below is merely
        // left out.
        if (field->type == nullptr || !UsableClass(field->type->klass, 0))
        {
            Refuse(klass, "field '" + field->name + "' has " + DescribeType(field->type) + " as its type; register that type or leave the field out");
            return;
        }
    }
    // Structs only: primitives and enums have no members to register.
    if (klass->byValue.kind == ElementType::ValueType && klass->isValueType && !klass->isEnum && !klass->declaredPointerFree)
    {
        const std::string uncovered = UncoveredWord(klass);
        if (!uncovered.empty())
        {
            // The flag may have been derived from the registered fields alone, which have just
            // proved incomplete.
            klass->pointerFree = false;
            Refuse(klass, uncovered);
            return;
        }
    }
    // A method whose parameter or result has no class could not be called
    // soundly: it is left out, so no lookup finds it.
    for (size_t i = 0; i < klass->methods.size();)
    {
        const Method* method = klass->methods[i];
        std::string why;
        if (method->returnType == nullptr || !UsableClass(method->returnType->klass, 0))
            why = "its result has " + DescribeType(method->returnType) + " as its type";
        // Stops at the first problem, so the message names one cause per method.
        for (size_t p = 0; why.empty() && p < method->parameters.size(); ++p)
        {
            if (method->parameters[p] == nullptr || !UsableClass(method->parameters[p]->klass, 0))
                why = "parameter " + std::to_string(p) + " has " + DescribeType(method->parameters[p]) + " as its type";
        }
        if (why.empty())
        {
            ++i;
            continue;
        }
        TRX_LOG_ERROR("Managed method " + klass->FullName() + "." + method->name + " is left out: " + why + ".");
        // The Method object is kept in a second list, so it stays reachable from its class
        // although FindMethod no longer sees it.
        klass->leftOutMethods.push_back(klass->methods[i]);
        // Erasing moves the next method into slot i, which is why i does not advance on this path.
        klass->methods.erase(klass->methods.begin() + std::ptrdiff_t(i));
    }
}

// Picks out the typed Equals, which takes the struct itself by value and returns Boolean, and the
// parameterless GetHashCode that returns I4. An Equals that takes any other class does not match.
// If several methods match, the last one registered is kept.
void FindOwnValueMethods(Class* klass)
{
    for (const Method* method : klass->methods)
    {
        if (!method->IsInstance() || method->returnType == nullptr)
            continue;
        if (method->name == "Equals" && method->parameters.size() == 1 && method->parameters[0]->klass == klass && !method->parameters[0]->byRef &&
            method->returnType->kind == ElementType::Boolean)
            klass->ownValueEquals = method;
        else if (method->name == "GetHashCode" && method->parameters.empty() && method->returnType->kind == ElementType::I4)
            klass->ownValueHash = method;
    }
}

void SealClass(Class* klass, std::unordered_set<Class*>& done)
{
    FixClass(klass, done);
    // An explicit declaration overrides what the fields suggest, and ValidateClass then skips the
    // coverage check for the class.
    if (klass->isValueType && klass->declaredPointerFree)
        klass->pointerFree = true;
    if (klass->isValueType && klass->registered)
        FindOwnValueMethods(klass);
}
} // namespace

int32_t Class::StoredSize() const
{
    // A value is stored in place and a reference as one pointer, so a 24-byte struct takes 24
    // bytes in a field and a class reference takes 8 on a 64-bit platform.
    return isValueType ? valueSize : static_cast<int32_t>(sizeof(void*));
}

namespace
{
std::string TypeNameOf(const Class* klass, int depth)
{
    if (klass == nullptr)
        return std::string();
    // The element is named first and the suffix follows, so a rank 1 array of rank 2 arrays of N.A
    // becomes "N.A[,][]".
    if (klass->IsArray() && depth < 16)
        return TypeNameOf(klass->elementClass, depth + 1) + (klass->rank == 1 ? "[]" : "[" + std::string(size_t(klass->rank - 1), ',') + "]");
    std::string name = klass->FullName();
    if (!klass->genericArguments.empty() && depth < 16)
    {
        name += '<';
        for (size_t i = 0; i < klass->genericArguments.size(); ++i)
        {
            if (i > 0)
                name += ',';
            name += TypeNameOf(klass->genericArguments[i], depth + 1);
        }
        name += '>';
    }
    return name;
}
} // namespace

std::string FullTypeName(const Class* klass)
{
    return TypeNameOf(klass, 0);
}

std::string Class::FullName() const
{
    // A nested class takes its namespace from the outermost class: Inner within N.Outer gives
    // "N.Outer/Inner", and its own namespace is not used.
    if (declaringType != nullptr)
        return declaringType->FullName() + "/" + name;
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

Image* GetOrCreateImage(std::string_view fileName)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    for (Image* image : registry.images)
    {
        if (image->name == fileName)
            return image;
    }
    Image* image = new Image();
    image->name = std::string(fileName);
    image->assemblyName = image->name;
    // "Game.dll" gets the assembly name "Game". The size test leaves a name that is just ".dll"
    // alone, so the result is never emptied.
    if (image->assemblyName.size() > 4 && image->assemblyName.compare(image->assemblyName.size() - 4, 4, ".dll") == 0)
        image->assemblyName.resize(image->assemblyName.size() - 4);
    registry.images.push_back(image);
    return image;
}

Image* FindImage(std::string_view fileName)
{
    EnsureMetadataSealed();
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    for (Image* image : registry.images)
    {
        // Accepts the name with or without the extension, so "Game.dll" and "Game" find the same
        // image.
        if (image->name == fileName || image->assemblyName == fileName)
            return image;
    }
    return nullptr;
}

Assembly* FindAssembly(std::string_view fileName)
{
    // Kept for the life of the process, like the images they name.
    static auto* assemblies = new std::unordered_map<const Image*, Assembly*>();
    static std::mutex lock;
    // Looked up before the local lock is taken, so that lock is not held while the seal runs or
    // the registry lock is awaited.
    Image* image = FindImage(fileName);
    if (image == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    // The first access creates a null entry, which is filled below; later calls for the same image
    // return the same Assembly.
    Assembly*& assembly = (*assemblies)[image];
    if (assembly == nullptr)
    {
        assembly = new Assembly();
        assembly->image = image;
    }
    return assembly;
}

std::vector<Image*> GetImages()
{
    EnsureMetadataSealed();
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    // Returned as a copy, so callers can iterate without the lock while other threads add images.
    return registry.images;
}

Image* GetCoreImage()
{
    // Does not go through FindImage, because FixClass calls this during the seal and FindImage
    // would enter the same call_once again.
    return GetOrCreateImage(kCoreLibraryImageName);
}

std::vector<Class*> GetAllClasses()
{
    EnsureMetadataSealed();
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    return registry.classes;
}

// Does not trigger the seal and never follows the pointer, so any word may be passed, as the
// liveness walk does with block contents.
bool IsKnownClass(const void* klass)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    return registry.classSet.count(klass) != 0;
}

// Creates a blank class and lists it at once, unregistered until a name is given. Its two Type
// records point back to it and differ only in byRef.
Class* NewClassSlot(ElementType kind)
{
    Class* klass = new Class();
    klass->byValue.kind = kind;
    klass->byValue.klass = klass;
    klass->byReference.kind = kind;
    klass->byReference.byRef = true;
    klass->byReference.klass = klass;
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    registry.classes.push_back(klass);
    registry.classSet.insert(klass);
    return klass;
}

Class* DescribeClassSlot(DescribedSlot& slot, ElementType kind, void (*describe)(Class* klass))
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    // Checked under the lock, so when two threads race to describe a class, the second gets the
    // first one's result.
    if (Class* existing = slot.klass.load(std::memory_order_acquire))
        return existing;
    Class* klass = NewClassSlot(kind);
    // Published before describing, so a class whose description refers to itself finds this slot
    // through the recursive lock and does not start over.
    slot.klass.store(klass, std::memory_order_release);
    describe(klass);
    // The loops in EnsureMetadataSealed have already run, so a late class has to be sealed and
    // checked here.
    if (registry.sealed)
    {
        std::unordered_set<Class*> done;
        SealClass(klass, done);
        ValidateClass(klass);
    }
    // Stored last, so a reader that sees it set with acquire ordering also sees the described
    // class.
    slot.ready.store(true, std::memory_order_release);
    return klass;
}

bool IsUsableArrayClass(const Class* arrayClass)
{
    return UsableClass(arrayClass, 0);
}

Class* NewArrayClassSlot(Class* (*element)())
{
    return GetArrayClass(element(), 1);
}

Class* GetArrayClass(Class* element, int rank)
{
    if (element == nullptr || rank < 1 || rank > 32)
        return nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    // References into a std::map stay valid when other entries are added, and the entry is created
    // null, so each element and rank pair gets one class.
    Class*& slot = registry.arrayClasses[{element, rank}];
    if (slot == nullptr)
    {
        slot = NewClassSlot(rank == 1 ? ElementType::SzArray : ElementType::Array);
        slot->elementClass = element;
        slot->rank = rank;
        slot->variableSize = true;
        slot->flags = kTypePublic | kTypeSealed | kTypeSerializable;
        slot->instanceSize = static_cast<int32_t>(sizeof(ArrayBase));
        // Before the seal the element may not have its name yet, so naming is left to FixClass.
        if (registry.sealed)
            FixArrayClass(slot);
    }
    return slot;
}

void RegisterClassName(Class* klass, std::string_view imageName, std::string_view nameSpace, std::string_view name)
{
    Image* image = GetOrCreateImage(imageName);
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    if (klass->registered)
    {
        TRX_LOG_ERROR("Managed class " + KeyOf(nameSpace, name) + " is registered twice; the first registration stays.");
        return;
    }
    std::string key = KeyOf(nameSpace, name);
    if (registry.sealed)
    {
        // Defaults (parent, inherited finaliser) were resolved at the seal;
        // a class registered later misses them.
        TRX_LOG_WARNING("Managed class " + key + " is registered after the first metadata lookup; register managed classes during static start-up.");
    }
    // The losing class returns with registered still false, so fields and methods that use it as a
    // type fail validation.
    if (image->byFullName.count(key) != 0)
    {
        TRX_LOG_ERROR("Managed class name " + key + " is used twice in " + image->name + "; the first class keeps it.");
        return;
    }
    klass->name = std::string(name);
    klass->nameSpace = std::string(nameSpace);
    klass->image = image;
    klass->registered = true;
    image->classes.push_back(klass);
    image->byFullName.emplace(std::move(key), klass);
}

// The generic-definition flag also keeps FixClass from giving the class a default parent.
Class* RegisterGenericDefinition(const char* image, const char* nameSpace, const char* name, Class* slot)
{
    slot->isGenericDefinition = true;
    slot->flags |= kTypeAbstract;
    RegisterClassName(slot, image, nameSpace, name);
    return slot;
}

// The instance is not added to the image's class list or name map, so name lookup in the image
// does not return it.
void RegisterGenericInstance(Class* klass, Class* definition, std::string_view imageName, std::string_view nameSpace, std::string_view name,
                             std::vector<Class*> arguments)
{
    Image* image = GetOrCreateImage(imageName);
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    klass->name = std::string(name);
    klass->nameSpace = std::string(nameSpace);
    klass->image = image;
    klass->genericDefinition = definition;
    klass->genericArguments = std::move(arguments);
    klass->registered = true;
    if (klass->parent == nullptr)
        klass->parent = ClassOf<Object>();
}

// The class should already have its name: without an image nothing is removed below, and a later
// RegisterClassName would list it as top-level.
void SetDeclaringType(Class* klass, Class* outer)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    klass->declaringType = outer;
    outer->nestedClasses.push_back(klass);
    // A nested class is reached through its declaring class only.
    if (Image* image = klass->image)
    {
        std::erase(image->classes, klass);
        auto it = image->byFullName.find(KeyOf(klass->nameSpace, klass->name));
        // The entry is compared with the class because a name clash may have left the key with
        // another class, which must keep it.
        if (it != image->byFullName.end() && it->second == klass)
            image->byFullName.erase(it);
    }
}

void AddField(Class* klass, Field* field)
{
    field->parent = klass;
    klass->fields.push_back(field);
}

void AddMethod(Class* klass, Method* method)
{
    method->klass = klass;
    // A snapshot of the list, so the parameters must be complete before the method is added.
    method->parameterCount = int32_t(method->parameters.size());
    klass->methods.push_back(method);
}

bool AddImageRegistration(ImageRegistration registration)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    if (registration == nullptr)
        return false;
    // The seal copies the list when it closes it, so a function added later would never be called.
    if (registry.imagesClosed)
    {
        TRX_LOG_ERROR("A managed image was added after the metadata was sealed; its classes are not registered. Add images before the runtime starts.");
        return false;
    }
    for (ImageRegistration added : registry.imageRegistrations)
    {
        // Adding the same function again counts as success but does not make it run twice.
        if (added == registration)
            return true;
    }
    registry.imageRegistrations.push_back(registration);
    return true;
}

bool AddKeyedRegistration(std::string_view key, ImageRegistration registration)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    if (registration == nullptr)
        return false;
    if (registry.imagesClosed)
    {
        TRX_LOG_ERROR("A managed class was declared after the metadata was sealed; it is not registered.");
        return false;
    }
    // Duplicates are accepted here and dropped by function pointer at the seal.
    registry.keyedRegistrations.emplace(std::string(key), registration);
    return true;
}

bool IsMetadataSealed()
{
    return GetRegistry().sealed.load();
}

void EnsureMetadataSealed()
{
    Registry& registry = GetRegistry();
    // Other threads wait here until the seal is complete. Registration functions run inside this
    // call, so they must not use a lookup that seals, as that would enter the same call_once from
    // within.
    std::call_once(registry.sealOnce, [&registry]() {
        RegisterCoreLibrary();
        std::vector<ImageRegistration> registrations;
        {
            // The lists are copied under the lock and the functions run after it is released,
            // since they take it themselves through the registration calls.
            std::lock_guard<std::recursive_mutex> guard(registry.lock);
            registry.imagesClosed = true;
            registrations = registry.imageRegistrations;
            // Keyed functions come after the image ones, in key order, skipping those already in
            // the list.
            for (const auto& [key, registration] : registry.keyedRegistrations)
                if (std::find(registrations.begin(), registrations.end(), registration) == registrations.end())
                    registrations.push_back(registration);
        }
        for (ImageRegistration registration : registrations)
            registration();
        std::lock_guard<std::recursive_mutex> guard(registry.lock);
        // An array can only be made from an existing element class, so in index order the element
        // is sealed before its array, whose name and pointerFree derive from it.
        std::unordered_set<Class*> done;
        // Fixing may create no classes, but iterate by index to be safe.
        for (size_t i = 0; i < registry.classes.size(); ++i)
            SealClass(registry.classes[i], done);
        // A separate pass, because validation reads the registration state and sizes of other
        // classes, and finaliser flags that the first pass fills in.
        for (size_t i = 0; i < registry.classes.size(); ++i)
            ValidateClass(registry.classes[i]);
        registry.sealed = true;
    });
}

Class* FindNestedClass(const Class* outer, std::string_view name)
{
    if (outer == nullptr)
        return nullptr;
    for (Class* nested : outer->nestedClasses)
    {
        if (nested->name == name && !nested->refused)
            return nested;
    }
    return nullptr;
}

Class* FindClass(const Image* image, std::string_view nameSpace, std::string_view name)
{
    if (image == nullptr)
        return nullptr;
    EnsureMetadataSealed();
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    size_t slash = name.find('/');
    // For "Outer/Inner/Leaf" this looks up "Outer"; the loop then takes "Inner" and "Leaf" among
    // the nested classes. With no slash left, substr takes the whole rest and the loop ends, and a
    // miss at any level ends it with null.
    Class* klass = FindTopLevel(image, nameSpace, name.substr(0, slash));
    while (klass != nullptr && slash != std::string_view::npos)
    {
        name.remove_prefix(slash + 1);
        slash = name.find('/');
        klass = FindNestedClass(klass, name.substr(0, slash));
    }
    return klass;
}

Class* FindClassAnywhere(std::string_view nameSpace, std::string_view name)
{
    // Images are searched in the order they were created, so the first one holding the name wins.
    for (Image* image : GetImages())
    {
        if (Class* klass = FindClass(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

Field* FindField(const Class* klass, std::string_view name)
{
    // Starts at the class itself, so a field hides one of the same name in a parent. Static and
    // literal fields are found too.
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (Field* field : c->fields)
        {
            if (field->name == name)
                return field;
        }
    }
    return nullptr;
}

Method* FindMethod(const Class* klass, std::string_view name, int parameterCount)
{
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (Method* method : c->methods)
        {
            // A negative count accepts any overload, and the first registered in the nearest class
            // is returned. Interfaces are not searched.
            if (method->name == name && (parameterCount < 0 || static_cast<int>(method->parameters.size()) == parameterCount))
                return method;
        }
    }
    return nullptr;
}

namespace
{
bool InterfaceIs(const Class* interfaceClass, const Class* other, int depth)
{
    if (interfaceClass == other)
        return true;
    // Bounds the recursion should interfaces ever inherit in a circle.
    if (depth > 32)
        return false;
    for (const Class* inherited : interfaceClass->interfaces)
    {
        if (InterfaceIs(inherited, other, depth + 1))
            return true;
    }
    return false;
}
} // namespace

// A class counts as a subclass of itself, and interfaces implemented by any ancestor count too,
// including the interfaces those inherit. HasParent follows the parent chain alone.
bool IsSubclassOf(const Class* klass, const Class* other)
{
    if (klass == nullptr || other == nullptr)
        return false;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        if (c == other)
            return true;
        for (const Class* implemented : c->interfaces)
        {
            if (InterfaceIs(implemented, other, 0))
                return true;
        }
    }
    return false;
}

bool HasParent(const Class* klass, const Class* other)
{
    if (klass == nullptr || other == nullptr)
        return false;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        if (c == other)
            return true;
    }
    return false;
}

bool HasAttribute(const std::vector<Class*>& attributes, const Class* attributeClass)
{
    if (attributeClass == nullptr)
        return false;
    for (const Class* attribute : attributes)
    {
        // An attribute derived from the requested class also matches.
        if (HasParent(attribute, attributeClass))
            return true;
    }
    return false;
}

// A plain function pointer is the address; a member pointer holds it in its
// first word unless it is virtual (odd: a vtable offset).
uintptr_t GetMethodFunctionAddress(const Method* method)
{
    if (method == nullptr)
        return 0;
    uintptr_t word = 0;
    std::memcpy(&word, method->function, sizeof(word));
    // Only member pointers are tested, since a plain function address could itself be odd. Zero
    // tells callers that no address is known.
    if (method->memberFunction && (word & 1) != 0)
        return 0;
    return word;
}

namespace
{

struct MethodAddresses
{
    std::mutex lock;
    // Length of the leading part of the class list that is already indexed.
    size_t classesSeen = 0;
    std::unordered_map<uintptr_t, const Method*> byAddress;
};
} // namespace

// Matches only the exact start of a function; an address inside its body finds nothing.
const Method* FindMethodAtAddress(uintptr_t address)
{
    static MethodAddresses* addresses = new MethodAddresses();
    const std::vector<Class*> classes = GetAllClasses();
    std::lock_guard<std::mutex> guard(addresses->lock);
    // Classes are only ever added: index the new ones.
    for (size_t i = addresses->classesSeen; i < classes.size(); ++i)
    {
        for (const Method* method : classes[i]->methods)
        {
            // emplace keeps the first method when several share one address, as when the linker
            // folds identical functions.
            if (const uintptr_t start = GetMethodFunctionAddress(method))
                addresses->byAddress.emplace(start, method);
        }
    }
    // A thread holding an older copy of the list may set this lower; the next call then indexes
    // those classes again, and emplace leaves the existing entries as they are.
    addresses->classesSeen = classes.size();
    auto it = addresses->byAddress.find(address);
    return it == addresses->byAddress.end() ? nullptr : it->second;
}

std::string ManagedMethodName(const Method* method)
{
    if (method == nullptr || method->klass == nullptr)
        return std::string();
    // Has the form "N.Player:Move(N.Vec,N.Hit&)", where the ampersand marks a by-reference
    // parameter.
    std::string name = method->klass->FullName() + ":" + method->name + "(";
    for (size_t i = 0; i < method->parameters.size(); ++i)
    {
        if (i > 0)
            name += ",";
        name += FullTypeName(method->parameters[i]->klass);
        if (method->parameters[i]->byRef)
            name += "&";
    }
    return name + ")";
}

const Method* GetVirtualMethod(const Object* object, const Method* method)
{
    if (object == nullptr || method == nullptr || !method->IsInstance())
        return method;
    // An interface method is implemented by any instance method of the same
    // shape; a class method is overridden only by virtual ones, and only
    // when it is virtual itself (a method that hides it is another method).
    const bool fromInterface = method->klass != nullptr && method->klass->isInterface;
    if (!fromInterface && !method->IsVirtual())
        return method;
    // Searches from the object's actual class upwards, so the most derived implementation wins. An
    // interface is not in the parent chain, so for its methods the walk may reach the top and fall
    // back to the method passed in.
    for (const Class* c = object->GetClass(); c != nullptr; c = c->parent)
    {
        // Nothing above the declaring class can override the method, so it is its own
        // implementation here.
        if (c == method->klass)
            return method;
        for (const Method* candidate : c->methods)
        {
            // Parameter lists are compared by Type pointer, so a by-value and a by-reference
            // parameter of one class differ.
            if (candidate->IsInstance() && (fromInterface || candidate->IsVirtual()) && candidate->name == method->name &&
                candidate->parameters == method->parameters)
                return candidate;
        }
    }
    return method;
}
} // namespace trx
