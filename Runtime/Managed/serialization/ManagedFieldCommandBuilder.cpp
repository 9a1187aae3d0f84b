// Building the field command lists of script classes: which fields are
// serialized, in what order, with which command, and the per-class cache.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/IIMGUI.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// ChoosePrimitive adds these two bits to a command's metaFlags for bool and char fields.
constexpr uint32_t kMetaBool = 0x100;
constexpr uint32_t kMetaChar = 0x2000000;

// One field under consideration; parent is the field holding the nested
// object (or the array of them), null at the top and in base-class walks.
struct BuildInfo
{
    // The parent links point at records on the callers' stacks, so a chain may be followed only
    // during the recursion that made it and must not be stored in a command.
    const trx::Field* field = nullptr;
    const BuildInfo* parent = nullptr;
    // Fields of the class being built are at 0; each nested object or array of objects adds 1,
    // while a base class adds nothing.
    int depth = 0;
};

// Walks a class recursively. BuildClass lists the fields, ShouldSerialize filters them, and
// AddField asks Choose for a direct command or else builds the nested class through BuildClass
// again. The builder itself does not change; results and the warning flag live in the list passed
// along.
struct ListBuilder
{
    ManagedTransferKind kind;
    // When set, fields that cannot lead to an object reference are left out of the list.
    bool referencesOnly;
    const CoreScriptingClasses& core;

    void BuildClass(ScriptingClassPtr klass, int depth, const BuildInfo* containing, bool basePass, ManagedFieldCommandList& list) const;
    bool ShouldSerialize(const trx::Field* field, ScriptingClassPtr walked, int depth, const BuildInfo* containing, ManagedFieldCommandList& list) const;
    void AddField(const BuildInfo& info, ManagedFieldCommandList& list) const;
    void AddArrayField(const BuildInfo& info, ManagedFieldCommandList& list) const;
    void AddCallback(ScriptingClassPtr klass, bool before, ManagedFieldCommandList& list) const;
    // The command of a value of this class and element code; false for none.
    bool Choose(int code, ScriptingClassPtr klass, const trx::Field* field, ManagedFieldCommand& command, bool& holdsReferences) const;
    void Append(ManagedFieldCommandList& list, const ManagedFieldCommand& command, bool holdsReferences) const
    {
        // Filters single-value commands only. Callbacks and nested commands are pushed directly,
        // with their own conditions.
        if (!referencesOnly || holdsReferences)
            list.commands.push_back(command);
    }
};

ScriptingClassPtr FieldClass(const trx::Field* field)
{
    const trx::Type* type = GetManagedFieldType(field);
    return type != nullptr ? type->klass : nullptr;
}

int FieldCode(const trx::Field* field)
{
    // A field without a type answers 0, which matches no primitive and no class code, so no
    // command is made for it.
    const trx::Type* type = GetManagedFieldType(field);
    return type != nullptr ? GetManagedTypeKind(type) : 0;
}

int ClassCode(ScriptingClassPtr klass)
{
    return klass != nullptr ? int(klass->byValue.kind) : 0;
}

// Arrays and generic lists are treated alike from here on, since a list is read through the array
// it holds.
bool IsArrayOrGenericList(int code, ScriptingClassPtr klass)
{
    return code == int(trx::ElementType::SzArray) || IsGenericListClass(klass);
}

ScriptingClassPtr ElementClassOf(int code, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    // For int[] this is int, and for a list it is the first type argument, so List<string> gives
    // string. Null makes AddArrayField leave the field out.
    if (code == int(trx::ElementType::SzArray))
        return klass->elementClass;
    return klass->genericArguments.empty() ? nullptr : klass->genericArguments[0];
}

bool IsScriptImage(const trx::Image* image)
{
    const auto* manager = static_cast<const ManagedManager*>(GetGameManager(kManagedManagerIndex));
    // A class counts as script code when its image is among the assemblies the manager knows;
    // without a manager nothing does.
    return manager != nullptr && image != nullptr && manager->GetAssemblyIndex(image) >= 0;
}

// Decides whether a class may be stored inline, field by field, within its owner. Array types,
// open generic definitions, abstract classes and interfaces are refused, as is a class that is not
// marked serializable.
bool IsSerializableNestedClass(ScriptingClassPtr klass)
{
    if (klass == nullptr || klass->IsArray() || klass->isGenericDefinition)
        return false;
    const uint32_t flags = GetManagedClassFlags(klass);
    if ((flags & trx::kTypeSerializable) == 0 || IsManagedClassAbstract(klass) || IsManagedInterface(klass))
        return false;
    const trx::Image* image = GetManagedClassImage(klass);
    // The serializable mark is not enough: core library classes carry it too, and they are refused
    // here along with classes from images that are not script assemblies.
    return image != GetCoreLibraryImage() && IsScriptImage(image);
}

bool IsScriptBaseStop(ScriptingClassPtr klass, const CoreScriptingClasses& core)
{
    // Ends the walk up the base classes at the engine's own, whose fields are not script data.
    // Null counts as a stop, so callers can pass a missing parent.
    return klass == nullptr || klass == core.managedBehaviour || klass == core.scriptableObject || klass == core.object;
}

// The script asset of the class that declares the refused field, so the
// message points at it. Only the main thread may walk the manager's scripts,
// and only live ones are asked: a warning never loads anything.
InstanceID DepthLimitContext(const trx::Field* field)
{
    if (!Thread::CurrentThreadIsMainThread())
        return kInstanceIDNone;
    const ManagedManager* manager = GetScriptingManager();
    ScriptingClassPtr declaring = GetManagedFieldParent(field);
    if (manager == nullptr || declaring == nullptr)
        return kInstanceIDNone;
    for (const PPtr<ManagedScript>& script : manager->m_Scripts)
    {
        Object* object = FindObjectByInstanceID(script.GetInstanceID(), true);
        if (object != nullptr && object->IsDerivedFrom(TypeOf<ManagedScript>()) && static_cast<ManagedScript*>(object)->GetClass() == declaring)
            return script.GetInstanceID();
    }
    return kInstanceIDNone;
}

void ReportDepthLimit(const trx::Field* field, const BuildInfo* containing)
{
    std::string hierarchy;
    // The refused field gets the limit plus one and each containing field one less: with a limit
    // of 7 the list starts at 8 and counts down outwards. It ends early at a field inherited from
    // a base class, because that walk carries no containing field.
    int line = kManagedSerializationDepthLimit + 1;
    hierarchy += Format("%i: %s\n", line--, DescribeManagedField(field).c_str());
    for (const BuildInfo* info = containing; info != nullptr && info->field != nullptr; info = info->parent)
        hierarchy += Format("%i: %s\n", line--, DescribeManagedField(info->field).c_str());
    const std::string message = Format(
        "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more of your serialized classes.\n\n"
        "Serialization hierarchy:\n%s",
        kManagedSerializationDepthLimit, DescribeManagedField(field).c_str(), hierarchy.c_str());
    LogString(message, 0, __FILE__, 84, kLogModeWarning, DepthLimitContext(field), 0);
}

bool ListBuilder::ShouldSerialize(const trx::Field* field, ScriptingClassPtr walked, int depth, const BuildInfo* containing, ManagedFieldCommandList& list) const
{
    const uint32_t flags = GetManagedFieldFlags(field);
    // These three refuse a field outright, so a static, readonly or non-serialized field stays out
    // even if it is public or carries the serialize attribute.
    if ((flags & (trx::kFieldStatic | trx::kFieldInitOnly | trx::kFieldNotSerialized)) != 0)
        return false;
    const int code = FieldCode(field);
    ScriptingClassPtr klass = FieldClass(field);
    if (code == int(trx::ElementType::GenericInst) && IsGenericDictionaryClass(klass))
        return false;
    if (code == int(trx::ElementType::Class))
    {
        // Catches a class derived from a dictionary at some level; the test above sees only a
        // field declared as a dictionary itself. The walk ends at the root class or at an engine
        // base class.
        for (ScriptingClassPtr walk = klass; walk != nullptr && walk->parent != nullptr && !IsScriptBaseStop(walk, core); walk = walk->parent)
        {
            if (IsGenericDictionaryClass(walk))
                return false;
        }
        // Delegate types derive from MulticastDelegate, so fields holding callbacks or events are
        // refused.
        const trx::Class* multicast = trx::FindClass(GetCoreLibraryImage(), "System", "MulticastDelegate");
        if (multicast != nullptr && klass != nullptr && IsManagedSubclassOf(klass, multicast))
            return false;
        // A class with a field of its own type would nest without end. Classes derived from the
        // engine's object are exempt, since they are stored as references and not expanded. Longer
        // cycles, such as A holding B holding A, are left to the depth limit.
        if (klass == GetManagedFieldParent(field) && (core.object == nullptr || !IsManagedSubclassOf(klass, core.object)))
            return false;
    }
    // Only classes, arrays and lists are cut off by depth. Primitives and strings add no further
    // level, and a struct cannot contain itself by value. Engine object fields have the Class code
    // too, so they are refused at this depth although they would not nest.
    if (depth > kManagedSerializationDepthLimit && (code == int(trx::ElementType::Class) || IsArrayOrGenericList(code, klass)))
    {
        // The flag lets one warning through for the list and is carried into nested lists and
        // back, so a cycle does not report at each place where it is cut.
        if (!list.depthWarningGiven)
        {
            ReportDepthLimit(field, containing);
            list.depthWarningGiven = true;
        }
        return false;
    }
    if (std::strchr(GetManagedFieldName(field), '.') != nullptr)
        return false;
    if (IsPublicFieldAccess(flags))
        return true;
    // Asks the class whose fields are being walked, which in a base-class pass is the base and not
    // the class the build began with.
    if (core.serializePrivateVariables != nullptr && ManagedClassHasAttribute(walked, core.serializePrivateVariables))
        return true;
    // The last chance for a non-public field is its own attribute. If the attribute class was not
    // found, such fields are refused.
    return core.serializeField != nullptr && ManagedFieldHasAttribute(field, core.serializeField);
}

bool ChoosePrimitive(int code, ManagedFieldCommand& command)
{
    // Indexed by the element code less 2, so the order must follow the runtime's element type
    // codes: 2 gives kBool, 8 gives kI4 and 14 gives kString. Inserting or moving an entry shifts
    // the kinds after it.
    static const ManagedCommandKind kKinds[] = {ManagedCommandKind::kBool, ManagedCommandKind::kChar, ManagedCommandKind::kI1, ManagedCommandKind::kU1,
                                                ManagedCommandKind::kI2,   ManagedCommandKind::kU2,   ManagedCommandKind::kI4, ManagedCommandKind::kU4,
                                                ManagedCommandKind::kI8,   ManagedCommandKind::kU8,   ManagedCommandKind::kR4, ManagedCommandKind::kR8,
                                                ManagedCommandKind::kString};
    if (code < 2 || code > 14)
        return false;
    command.kind = kKinds[code - 2];
    if (code == 2)
        command.metaFlags |= kMetaBool;
    else if (code == 3)
        command.metaFlags |= kMetaChar;
    return true;
}

// The holder's handle field: "m_Ptr" in the maths classes, "nativeHandle" in
// the GUI ones.
int32_t NativePointerOffset(ScriptingClassPtr klass)
{
    const trx::Field* field = FindManagedField(klass, "m_Ptr");
    if (field == nullptr)
        field = FindManagedField(klass, "nativeHandle");
    // -1 marks a class with neither field, since 0 could be taken for an offset.
    return field != nullptr ? GetManagedFieldOffset(field) : -1;
}

// These kinds keep their data in a native object behind a pointer, so their commands also need the
// offset of the field that holds it.
bool IsValueHolderKind(ManagedCommandKind kind)
{
    return kind == ManagedCommandKind::kAnimationCurve || kind == ManagedCommandKind::kGradient || kind == ManagedCommandKind::kRectOffset ||
           kind == ManagedCommandKind::kGUIStyle;
}

// Tries primitives, engine value classes, GUI styles, enums and engine object references, in that
// order. A false answer is not an error: the caller then considers the class for nesting. The
// field is used only to word the enum message.
bool ListBuilder::Choose(int code, ScriptingClassPtr klass, const trx::Field* field, ManagedFieldCommand& command, bool& holdsReferences) const
{
    holdsReferences = false;
    // Comes before the null test because primitives and strings are recognised by code alone.
    if (ChoosePrimitive(code, command))
        return true;
    if (klass == nullptr)
        return false;
    // A local table and not a static one, because the class pointers belong to the current set of
    // core classes and are not compile-time constants.
    const struct
    {
        ScriptingClassPtr klass;
        ManagedCommandKind kind;
    } kValueKinds[] = {
        {core.vector3, ManagedCommandKind::kVector3},       {core.vector2, ManagedCommandKind::kVector2},
        {core.vector4, ManagedCommandKind::kVector4},       {core.rect, ManagedCommandKind::kRect},
        {core.quaternion, ManagedCommandKind::kQuaternion}, {core.matrix4x4, ManagedCommandKind::kMatrix4x4},
        {core.bounds, ManagedCommandKind::kBounds},         {core.color, ManagedCommandKind::kColor},
        {core.color32, ManagedCommandKind::kColor32},       {core.layerMask, ManagedCommandKind::kLayerMask},
        {core.animationCurve, ManagedCommandKind::kAnimationCurve}, {core.gradient, ManagedCommandKind::kGradient},
        {core.rectOffset, ManagedCommandKind::kRectOffset},
    };
    for (const auto& entry : kValueKinds)
    {
        if (entry.klass != nullptr && entry.klass == klass)
        {
            command.kind = entry.kind;
            if (IsValueHolderKind(entry.kind))
                command.nativeOffset = NativePointerOffset(klass);
            return true;
        }
    }
    // Styles are the GUI module's: without it their fields are not stored.
    const IIMGUI* imgui = GetIIMGUI();
    if (imgui != nullptr && imgui->GetGUIStyleClass() != nullptr && imgui->GetGUIStyleClass() == klass)
    {
        command.kind = ManagedCommandKind::kGUIStyle;
        command.nativeOffset = NativePointerOffset(klass);
        // Styles count as holding references, so they stay in references-only lists.
        holdsReferences = true;
        return true;
    }
    if (IsManagedEnum(klass))
    {
        const trx::Type* base = GetManagedEnumBaseType(klass);
        const int baseCode = base != nullptr ? GetManagedTypeKind(base) : 0;
        // An enum is stored as its underlying integer: one based on byte has code 5 and becomes
        // kU1. 64-bit bases are refused with an error, and the range test refuses a missing base,
        // which gives 0, as well as code 14, the string.
        if (baseCode == int(trx::ElementType::I8) || baseCode == int(trx::ElementType::U8) || baseCode < 2 || baseCode > 13)
        {
            if (field != nullptr)
                LogString(FormatUnsupportedEnumMessage(field), 0, __FILE__, 165, kLogModeError, 0, 0);
            return false;
        }
        return ChoosePrimitive(baseCode, command);
    }
    // Only the reference to such an object is stored, so its fields are not walked and object
    // graphs may contain cycles.
    if (code == int(trx::ElementType::Class) && core.object != nullptr && IsManagedSubclassOf(klass, core.object))
    {
        command.kind = ManagedCommandKind::kReference;
        holdsReferences = true;
        return true;
    }
    return false;
}

void ListBuilder::AddCallback(ScriptingClassPtr klass, bool before, ManagedFieldCommandList& list) const
{
    // One method serves both ends of a list: BuildClass asks for the before callback first and the
    // after callback last.
    ScriptingMethodPtr interfaceMethod = before ? core.onBeforeSerialize : core.onAfterDeserialize;
    if (core.serializationCallbackReceiver == nullptr || interfaceMethod == nullptr || !IsManagedSubclassOf(klass, core.serializationCallbackReceiver))
        return;
    // The class's own implementation, resolved on an instance made for the
    // lookup (no constructor runs).
    trx::Object* probe = NewManagedObject(klass);
    if (probe == nullptr)
        return;
    ScriptingMethodPtr method = GetManagedVirtualMethod(probe, interfaceMethod);
    if (method == nullptr)
        return;
    ManagedFieldCommand command;
    command.kind = ManagedCommandKind::kCallback;
    command.method = method;
    command.isBeforeSerialize = before;
    command.isAfterDeserialize = !before;
    command.klass = klass;
    // Pushed past the references-only filter, so each kind of list carries the callbacks of the
    // classes it includes.
    list.commands.push_back(command);
}

void FillFieldCommand(const trx::Field* field, ManagedFieldCommand& command)
{
    // Sets only what a plain and an array field share. Class and element code are left to the
    // callers, because an array command records those of its element.
    command.field = field;
    command.name = GetManagedFieldName(field);
    command.offset = GetManagedFieldOffset(field);
}

// A field that is no array, has no direct command and cannot be nested falls through to the end
// and is left out without a message.
void ListBuilder::AddField(const BuildInfo& info, ManagedFieldCommandList& list) const
{
    const int code = FieldCode(info.field);
    ScriptingClassPtr klass = FieldClass(info.field);
    if (IsArrayOrGenericList(code, klass))
    {
        AddArrayField(info, list);
        return;
    }
    ManagedFieldCommand command;
    FillFieldCommand(info.field, command);
    command.klass = klass;
    command.elementCode = code;
    bool holdsReferences = false;
    if (Choose(code, klass, info.field, command, holdsReferences))
    {
        Append(list, command, holdsReferences);
        return;
    }
    if ((code == int(trx::ElementType::ValueType) || code == int(trx::ElementType::Class)) && IsSerializableNestedClass(klass))
    {
        // Built apart because the nested command comes first and has to state how many commands
        // follow it. Sharing the flag in both directions keeps the depth warning from repeating.
        ManagedFieldCommandList nested;
        nested.depthWarningGiven = list.depthWarningGiven;
        BuildClass(klass, info.depth + 1, &info, false, nested);
        list.depthWarningGiven = nested.depthWarningGiven;
        // In a references-only list a nested object that leads to no reference is dropped whole.
        // In the other lists an empty one is kept, with nothing following. A callback counts as
        // content, so a nested class with only callbacks stays.
        if (referencesOnly && nested.commands.empty())
            return;
        command.kind = ManagedCommandKind::kNested;
        // Counts the whole flattened subtree. A class with an int and an inner class of two
        // floats, none with callbacks, gives 1 + 1 + 2 = 4, so skipping 4 commands lands on the
        // next sibling field.
        command.following = int32_t(nested.commands.size());
        list.commands.push_back(command);
        list.commands.insert(list.commands.end(), nested.commands.begin(), nested.commands.end());
    }
}

// Adds one command that describes the element, with flags telling that it repeats. An element that
// is itself an array, as in int[][], fits none of the cases below, so that field is left out.
void ListBuilder::AddArrayField(const BuildInfo& info, ManagedFieldCommandList& list) const
{
    const int code = FieldCode(info.field);
    ScriptingClassPtr fieldClass = FieldClass(info.field);
    ScriptingClassPtr element = ElementClassOf(code, fieldClass);
    if (element == nullptr)
        return;
    ManagedFieldCommand command;
    FillFieldCommand(info.field, command);
    command.isArray = true;
    command.isList = code != int(trx::ElementType::SzArray);
    command.klass = element;
    // An element has no field of its own to take a type from, so its code comes from the element
    // class.
    command.elementCode = ClassCode(element);
    if (command.isList)
    {
        // A list's elements sit in its inner array, whose offset within the list object is
        // recorded here; a list class without that field gets no command.
        const trx::Field* items = FindManagedField(fieldClass, "_items");
        if (items == nullptr)
            return;
        command.listItemsOffset = GetManagedFieldOffset(items);
    }
    BuildInfo elementInfo = info;
    elementInfo.depth = info.depth + 1;
    bool holdsReferences = false;
    if (Choose(command.elementCode, element, info.field, command, holdsReferences))
    {
        Append(list, command, holdsReferences);
        return;
    }
    if ((command.elementCode == int(trx::ElementType::ValueType) || command.elementCode == int(trx::ElementType::Class)) && IsSerializableNestedClass(element))
    {
        ManagedFieldCommandList nested;
        nested.depthWarningGiven = list.depthWarningGiven;
        // The elements are one level deeper, but the containing field passed on is the array field
        // itself, so the depth message names it once.
        BuildClass(element, elementInfo.depth, &info, false, nested);
        list.depthWarningGiven = nested.depthWarningGiven;
        if (referencesOnly && nested.commands.empty())
            return;
        command.kind = ManagedCommandKind::kNested;
        command.following = int32_t(nested.commands.size());
        list.commands.push_back(command);
        list.commands.insert(list.commands.end(), nested.commands.begin(), nested.commands.end());
    }
}

// The order made here is the order of the commands: the before callback, the base classes from the
// topmost down, the class's own fields, then the after callback. Changing it changes the sequence
// in which fields are transferred.
void ListBuilder::BuildClass(ScriptingClassPtr klass, int depth, const BuildInfo* containing, bool basePass, ManagedFieldCommandList& list) const
{
    if (klass == nullptr)
        return;
    // Base passes add no callbacks, so an object gets at most one pair, resolved on its actual
    // class, however many bases implement the interface.
    if (!basePass)
        AddCallback(klass, true, list);
    ScriptingClassPtr parent = GetManagedClassParent(klass);
    // Requiring the parent to have a parent leaves out the root class. The depth stays the same,
    // because inherited fields belong to the same object.
    if (parent != nullptr && parent->parent != nullptr && !IsScriptBaseStop(parent, core))
        BuildClass(parent, depth, nullptr, true, list);
    std::vector<trx::Field*> fields;
    GetManagedClassFields(klass, fields);
    for (const trx::Field* field : fields)
    {
        if (!ShouldSerialize(field, klass, depth, containing, list))
            continue;
        BuildInfo info;
        info.field = field;
        info.parent = containing;
        info.depth = depth;
        AddField(info, list);
    }
    if (!basePass)
        AddCallback(klass, false, list);
}

std::mutex& BuilderLock()
{
    // Made on first use, so builders can register during static initialisation, whatever order the
    // source files are initialised in.
    static std::mutex s_Lock;
    return s_Lock;
}

// Answers the pointer by reference so that callers can create the set on demand. BuilderLock has
// to be held for as long as the pointer or the set is used.
std::set<ManagedFieldCommandBuilder>*& Builders()
{
    static std::set<ManagedFieldCommandBuilder>* s_Builders = nullptr;
    return s_Builders;
}
} // namespace

std::string DescribeManagedField(const trx::Field* field)
{
    if (field == nullptr)
        return std::string();
    ScriptingClassPtr owner = GetManagedFieldParent(field);
    const char* nameSpace = owner != nullptr ? GetManagedClassNamespace(owner) : "";
    const char* className = owner != nullptr ? GetManagedClassName(owner) : "";
    // Gives "Game::Player.health" for a class in a namespace and "Player.health" for one without.
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return Format("%s::%s.%s", nameSpace, className, GetManagedFieldName(field));
    return Format("%s.%s", className, GetManagedFieldName(field));
}

void BuildManagedFieldCommandList(ScriptingClassPtr klass, ManagedTransferKind kind, ManagedFieldCommandList& list, bool& depthWarningGiven)
{
    // A kind with a bit set in its second byte asks for references only: 0x0100 would, 0x0003
    // would not.
    const ListBuilder builder{kind, (kind & 0xFF00) != 0, GetCoreScriptingClasses()};
    list.commands.clear();
    // The caller's flag goes in to silence further warnings and comes back set if one was given.
    // It is never cleared here, so one flag can cover several builds.
    list.depthWarningGiven = depthWarningGiven;
    builder.BuildClass(klass, 0, nullptr, false, list);
    depthWarningGiven = depthWarningGiven || list.depthWarningGiven;
}

bool AddManagedFieldCommandList(ManagedFieldCommandCache& cache, ManagedTransferKind kind, ManagedFieldCommandList&& list)
{
    // Refuses when the slots are full or the kind is already present, so the first list of a kind
    // wins. The caller's list is moved from only on success.
    if (cache.count >= kManagedFieldCommandCacheSlots || FindManagedFieldCommandList(cache, kind) != nullptr)
        return false;
    cache.slots[cache.count].kind = kind;
    cache.slots[cache.count].list = std::move(list);
    ++cache.count;
    return true;
}

// The answer points into the cache and is valid only as long as the cache is; null means that no
// list of this kind was added.
const ManagedFieldCommandList* FindManagedFieldCommandList(const ManagedFieldCommandCache& cache, ManagedTransferKind kind)
{
    for (int32_t i = 0; i < cache.count; ++i)
    {
        if (cache.slots[i].kind == kind)
            return &cache.slots[i].list;
    }
    return nullptr;
}

ManagedFieldCommandCache* BuildManagedFieldCommandCache(ScriptingClassPtr klass, bool& depthWarningGiven)
{
    auto* cache = new ManagedFieldCommandCache();
    // The engine's own kinds go in before the registered builders run, so a builder cannot replace
    // them: adding a kind twice is refused.
    static const ManagedTransferKind kOwnKinds[] = {kManagedTransferRead, kManagedTransferWrite, kManagedTransferTypeTree, kManagedTransferRemap,
                                                    kManagedTransferConverting};
    for (ManagedTransferKind kind : kOwnKinds)
    {
        ManagedFieldCommandList list;
        BuildManagedFieldCommandList(klass, kind, list, depthWarningGiven);
        AddManagedFieldCommandList(*cache, kind, std::move(list));
    }
    // The builders are copied under the lock and called after it is released. The mutex is not
    // recursive, so a builder that registered another one would deadlock if called while it was
    // held.
    std::vector<ManagedFieldCommandBuilder> builders;
    {
        std::lock_guard<std::mutex> lock(BuilderLock());
        if (Builders() != nullptr)
            builders.assign(Builders()->begin(), Builders()->end());
    }
    for (ManagedFieldCommandBuilder builder : builders)
        builder(klass, *cache, depthWarningGiven);
    return cache;
}

void FreeManagedFieldCommandCache(ManagedFieldCommandCache* cache)
{
    delete cache;
}

// Builds the lists of a class on first demand and answers from the shared cache afterwards. Null
// comes back for a missing record or for a kind that has no list.
const ManagedFieldCommandList* GetManagedFieldCommands(const ManagedScriptCache* record, ManagedTransferKind kind, bool& depthWarningGiven)
{
    if (record == nullptr)
        return nullptr;
    std::atomic<ManagedFieldCommandCache*>& slot = record->FieldCommandCacheSlot();
    // The acquire pairs with the release in the exchange below, so a thread that sees the pointer
    // also sees the finished lists behind it.
    ManagedFieldCommandCache* cache = slot.load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        ManagedFieldCommandCache* built = BuildManagedFieldCommandCache(record->GetClass(), depthWarningGiven);
        ManagedFieldCommandCache* expected = nullptr;
        // No lock is held while building, so two threads may each build a cache for the same
        // class. Only one is published, and callers end up sharing it.
        if (slot.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
        {
            cache = built;
        }
        else
        {
            // The failed exchange has put the winner's pointer into expected. This thread's own
            // cache was never visible to others, so it can be deleted at once.
            FreeManagedFieldCommandCache(built);
            cache = expected;
        }
    }
    return FindManagedFieldCommandList(*cache, kind);
}

void RegisterManagedFieldCommandBuilder(ManagedFieldCommandBuilder builder)
{
    std::lock_guard<std::mutex> lock(BuilderLock());
    if (Builders() == nullptr)
        Builders() = new std::set<ManagedFieldCommandBuilder>();
    // A set keeps a builder registered twice only once, and builders run in address order, not in
    // order of registration. Caches already published are not rebuilt for a new builder.
    Builders()->insert(builder);
}

void UnregisterManagedFieldCommandBuilder(ManagedFieldCommandBuilder builder)
{
    std::lock_guard<std::mutex> lock(BuilderLock());
    if (Builders() == nullptr)
        Builders() = new std::set<ManagedFieldCommandBuilder>();
    // Erasing a builder that was never registered does nothing. Lists it has already added stay in
    // their caches, and a build that copied the set earlier may still call it.
    Builders()->erase(builder);
}

size_t GetManagedFieldCommandBuilderCount()
{
    std::lock_guard<std::mutex> lock(BuilderLock());
    // The set is created by the first register or unregister call; until then the count is 0.
    return Builders() != nullptr ? Builders()->size() : 0;
}
