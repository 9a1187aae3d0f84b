// Running field command lists through the transfer back-ends. One runner,
// instantiated per back-end, walks the flat list over a managed target; what
// differs between back-ends (stored nodes, lookups by name, callbacks, the
// reference walk) is chosen at compile time from the transfer's kind.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <rapidjson/document.h>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/math/RectOffset.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/imgui/GUIStyle.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/BitField.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"

namespace
{
// Moves the serialized fields of a script instance between managed memory and a transfer back-end.
// A TransferManagedFields overload pairs the transfer type with its list kind, RunManagedFields
// finds or builds the command list, and Runner::Run steps through it, calling itself again for the
// fields of nested classes and structs. A ManagedTarget turns a command's offset into an address.
// Numbers and math values are transferred in place, while strings, references, engine value
// holders and arrays pass through a local copy that is put into the field afterwards. The JSON
// command builders must be registered before a class's cache is built if that cache is to hold
// their lists.
constexpr uint32_t kMetaVector = 0x200000;

// Stored forms of the script value types whose nodes differ from the
// engine's own value transfers (versions and member flags).
struct ManagedRectValue
{
    // A managed rect's storage is cast straight to this struct, so the members have to match the
    // script struct in size and order.
    float x, y, width, height;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

// Laid over the managed colour in place. Each channel is a reference member, while the flag for
// the colour as a whole is added by DispatchValueKind; unlike the rect, no version is set.
struct ManagedColorValue
{
    float r, g, b, a;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", kMetaReferenceMember);
        transfer.Transfer(g, "g", kMetaReferenceMember);
        transfer.Transfer(b, "b", kMetaReferenceMember);
        transfer.Transfer(a, "a", kMetaReferenceMember);
    }
};

// The four bytes as one word; readers that reverse words for big-endian data
// reverse it back, so the bytes keep their stored order.
struct ManagedColor32Value
{
    uint8_t r, g, b, a;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t packed;
        // The word starts as the colour's current bytes, so a write sends exactly what the field
        // holds. The copy through memcpy also avoids reading four separate bytes through a pointer
        // to a wider type.
        std::memcpy(&packed, this, 4);
        transfer.Transfer(packed, "rgba", kMetaReferenceMember);
        if constexpr (TransferFunction::kIsReading)
        {
            // A field absent from the data leaves the colour as it was.
            if (!transfer.LastFieldWasRead())
                return;
            // Stored bytes 10 20 30 40 come out of a word-reversing reader as 40 30 20 10 in
            // memory; this second reversal gives 10 20 30 40 again, so r is 10 as stored.
            if (transfer.IsDataByteSwapped())
                packed = __builtin_bswap32(packed);
            std::memcpy(this, &packed, 4);
        }
    }
};
// Field storage is cast to these structs and arrays of them are copied as raw bytes, so added
// padding or another member would shift every value after the first array element.
static_assert(sizeof(ManagedRectValue) == 16 && sizeof(ManagedColorValue) == 16 && sizeof(ManagedColor32Value) == 4, "script value layouts");

// Carries a type as an empty argument, so that a generic lambda can recover it with
// decltype(tag)::type and no value has to be made.
template<class T>
struct Tag
{
    using type = T;
};

// Calls fn(Tag<stored type>, extra meta flags) for the primitive and value
// kinds; false for every other kind.
template<bool kJson, class Fn>
bool DispatchValueKind(ManagedCommandKind kind, Fn&& fn)
{
    // The result depends on the kind alone, not on what fn does. In the reference walk fn may do
    // nothing and the kind still counts as handled, which keeps the caller from treating a
    // number's bytes as an object slot.
    switch (kind)
    {
    case ManagedCommandKind::kBool:
        // JSON reads booleans by its own rule (true, "TRUE", non-zero numbers).
        if constexpr (kJson)
            fn(Tag<bool>{}, 0u);
        else
            fn(Tag<uint8_t>{}, 0u);
        return true;
    case ManagedCommandKind::kChar: fn(Tag<uint16_t>{}, 0u); return true;
    case ManagedCommandKind::kI1: fn(Tag<int8_t>{}, 0u); return true;
    case ManagedCommandKind::kU1: fn(Tag<uint8_t>{}, 0u); return true;
    case ManagedCommandKind::kI2: fn(Tag<int16_t>{}, 0u); return true;
    case ManagedCommandKind::kU2: fn(Tag<uint16_t>{}, 0u); return true;
    case ManagedCommandKind::kI4: fn(Tag<int32_t>{}, 0u); return true;
    case ManagedCommandKind::kU4: fn(Tag<uint32_t>{}, 0u); return true;
    case ManagedCommandKind::kI8: fn(Tag<int64_t>{}, 0u); return true;
    case ManagedCommandKind::kU8: fn(Tag<uint64_t>{}, 0u); return true;
    case ManagedCommandKind::kR4: fn(Tag<float>{}, 0u); return true;
    case ManagedCommandKind::kR8: fn(Tag<double>{}, 0u); return true;
    // Vectors and the quaternion carry an extra flag that callers for single values combine with
    // the field's own flags. Array callers ignore it, except that a described array puts it on the
    // element node.
    case ManagedCommandKind::kVector3: fn(Tag<Vector3f>{}, kMetaVector); return true;
    case ManagedCommandKind::kVector2: fn(Tag<Vector2f>{}, kMetaVector); return true;
    case ManagedCommandKind::kVector4: fn(Tag<Vector4f>{}, kMetaVector); return true;
    case ManagedCommandKind::kQuaternion: fn(Tag<Quaternionf>{}, kMetaVector); return true;
    case ManagedCommandKind::kMatrix4x4: fn(Tag<Matrix4x4f>{}, 0u); return true;
    case ManagedCommandKind::kBounds: fn(Tag<AABB>{}, 0u); return true;
    case ManagedCommandKind::kLayerMask: fn(Tag<BitField>{}, 0u); return true;
    // For rects and both colour kinds JSON uses the engine's types, and the other back-ends use
    // the stored forms declared above. Either way the type is laid over the same managed bytes.
    case ManagedCommandKind::kRect:
        if constexpr (kJson)
            fn(Tag<Rectf>{}, 0u);
        else
            fn(Tag<ManagedRectValue>{}, 0u);
        return true;
    case ManagedCommandKind::kColor:
        if constexpr (kJson)
            fn(Tag<ColorRGBAf>{}, 0u);
        else
            fn(Tag<ManagedColorValue>{}, kMetaVector);
        return true;
    case ManagedCommandKind::kColor32:
        if constexpr (kJson)
            fn(Tag<ColorRGBA32>{}, 0u);
        else
            fn(Tag<ManagedColor32Value>{}, 0u);
        return true;
    default: return false;
    }
}

// Values of one or two bytes are followed by an alignment step.
bool IsShortKind(ManagedCommandKind kind)
{
    switch (kind)
    {
    case ManagedCommandKind::kBool:
    case ManagedCommandKind::kChar:
    case ManagedCommandKind::kI1:
    case ManagedCommandKind::kU1:
    case ManagedCommandKind::kI2:
    case ManagedCommandKind::kU2: return true;
    default: return false;
    }
}

// The place a run of commands works on. For an object, base is the object's start. For a struct,
// base is the start of the object or array that contains it, and bias is the distance from there
// to the struct's first byte. A null base means there is no instance, only a class to describe.
struct ManagedTarget
{
    bool isObject = true;
    uint8_t* base = nullptr;
    ScriptingClassPtr klass = nullptr;
    int32_t bias = -1;
};

// Struct offsets are counted as if the struct were boxed, so the header is taken off again. With a
// header of 16 bytes, a struct stored 24 bytes into its object and a member at boxed offset 20
// give base + 24 + 20 - 16, which is base + 28.
uint8_t* FieldAddress(const ManagedTarget& target, int32_t offset)
{
    if (target.base == nullptr)
        return nullptr;
    return target.isObject ? target.base + offset : target.base + target.bias + offset - trx::kHeaderSize;
}

// An array or the used part of a list. A count of -1 means the field is null or a new array could
// not be made, and SetArray then stores nothing; a count of 0 is a real, empty array.
struct ManagedArrayView
{
    trx::ArrayBase* array = nullptr;
    int32_t count = -1;
};

// The default constructor runs before stored data is applied, so fields that the data does not
// mention keep the values the constructor gave them. Null when the object could not be made.
trx::Object* NewConstructedObject(ScriptingClassPtr klass)
{
    trx::Object* object = NewManagedObject(klass);
    if (object != nullptr)
        RunDefaultConstructor(object);
    return object;
}

// Reads the field without changing it. A null field gives count -1, which loops treat like an
// empty array, since they run while i is below count.
ManagedArrayView GetArray(const ManagedFieldCommand& command, const ManagedTarget& target)
{
    ManagedArrayView view;
    uint8_t* address = FieldAddress(target, command.offset);
    if (address == nullptr)
        return view;
    trx::Object* held = *reinterpret_cast<trx::Object**>(address);
    if (held == nullptr)
        return view;
    if (command.isList)
    {
        uint8_t* list = reinterpret_cast<uint8_t*>(held);
        view.array = *reinterpret_cast<trx::ArrayBase**>(list + command.listItemsOffset);
        int32_t size = 0;
        std::memcpy(&size, list + command.listItemsOffset + sizeof(void*), sizeof(size));
        // The list's own count is limited to what its item array can hold: a count of 5 over an
        // array of 4 gives 4, a negative count gives 0, and a missing item array gives 0 whatever
        // the count says. Element loops rely on this bound.
        const int32_t capacity = view.array != nullptr ? view.array->Length() : 0;
        view.count = size < 0 ? 0 : (size > capacity ? capacity : size);
    }
    else
    {
        view.array = static_cast<trx::ArrayBase*>(held);
        view.count = view.array->Length();
    }
    return view;
}

// Puts a view back into the field, the counterpart of GetArray. A view with count -1 is ignored,
// so a failed allocation leaves the old contents in place.
void SetArray(const ManagedFieldCommand& command, const ManagedTarget& target, const ManagedArrayView& view)
{
    uint8_t* address = FieldAddress(target, command.offset);
    if (address == nullptr || view.count < 0)
        return;
    trx::Object*& held = *reinterpret_cast<trx::Object**>(address);
    if (!command.isList)
    {
        held = view.array;
        return;
    }
    // A null list field needs a list object before there is anywhere to put the items. It is made
    // from the declared type of the field, because command.klass is the element class here.
    if (held == nullptr)
    {
        const trx::Type* type = GetManagedFieldType(command.field);
        held = type != nullptr ? NewConstructedObject(type->klass) : nullptr;
        if (held == nullptr)
            return;
    }
    uint8_t* list = reinterpret_cast<uint8_t*>(held);
    *reinterpret_cast<trx::ArrayBase**>(list + command.listItemsOffset) = view.array;
    // Items and count are set together; the count sits directly behind the item pointer, as in
    // GetArray.
    std::memcpy(list + command.listItemsOffset + sizeof(void*), &view.count, sizeof(view.count));
}

// A view of count elements: the same array when its count matches, else a new one.
void ResizeView(ManagedArrayView& view, ScriptingClassPtr elementClass, int32_t count)
{
    // Reusing the array keeps its identity and, for class elements, the objects in it. A list with
    // 3 used items in an array of 8 that reads 3 elements keeps that array; reading 5 gives it a
    // new array of exactly 5. A null field reading 0 elements still gets an empty array, since -1
    // differs from 0.
    if (view.count == count && (view.array != nullptr || count == 0))
    {
        if (view.array == nullptr)
            view.array = NewManagedArray(elementClass, 0);
        return;
    }
    view.array = NewManagedArray(elementClass, count);
    // The count of -1 after a failed allocation makes a later SetArray do nothing.
    view.count = view.array != nullptr ? count : -1;
}

// Reads the engine pointer kept inside a managed holder. Null for a null holder, for a class
// without a known offset (-1) and for a holder whose engine record was never made.
template<class Native>
Native* NativeOf(trx::Object* holder, int32_t nativeOffset)
{
    if (holder == nullptr || nativeOffset < 0)
        return nullptr;
    intptr_t pointer = 0;
    std::memcpy(&pointer, reinterpret_cast<uint8_t*>(holder) + nativeOffset, sizeof(pointer));
    return reinterpret_cast<Native*>(pointer);
}

// A holder made without its engine record (its constructor did not make one)
// gets one here; the holder's finaliser frees it as it frees its own.
template<class Native>
Native* EnsureNativeOf(trx::Object* holder, int32_t nativeOffset)
{
    if (holder == nullptr || nativeOffset < 0)
        return nullptr;
    if (Native* native = NativeOf<Native>(holder, nativeOffset))
        return native;
    Native* made = new Native();
    const intptr_t pointer = reinterpret_cast<intptr_t>(made);
    std::memcpy(reinterpret_cast<uint8_t*>(holder) + nativeOffset, &pointer, sizeof(pointer));
    return made;
}

// What a null holder is written as, and what a read starts from.
template<class Native>
Native DefaultNative()
{
    return Native();
}

template<class TransferFunction>
constexpr bool IsJson()
{
    return std::is_same_v<TransferFunction, JsonReadTransfer> || std::is_same_v<TransferFunction, JsonWriteTransfer>;
}

// The two readers that take values in stored order with no lookup by name. For them a nested array
// is a count followed directly by its elements, so reading must consume exactly what writing
// produced.
template<class TransferFunction>
constexpr bool IsStreamRead()
{
    return std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>;
}

// The class name a nested value's node carries ("Generic Managed" when none).
thread_local const char* t_NestedTypeName = nullptr;

template<class TransferFunction>
class Runner;

// A nested object as one composite value, for the back-ends that open a
// node by transferring a value (JSON).
template<class TransferFunction>
struct NestedValue
{
    Runner<TransferFunction>* runner = nullptr;
    const ManagedFieldCommand* begin = nullptr;
    const ManagedFieldCommand* end = nullptr;
    // Held by value, so the address stays usable after the ElementTarget or NestedTarget result it
    // was copied from is gone.
    ManagedTarget target;

    static const char* GetTypeString() { return t_NestedTypeName != nullptr ? t_NestedTypeName : "Generic Managed"; }
    // The argument is ignored, because the runner already holds its transfer. A default-made value
    // has no runner and transfers nothing, so a container may create such elements without harm to
    // the instance.
    template<class T>
    void Transfer(T&)
    {
        if (runner != nullptr)
            runner->Run(begin, end, target);
    }
};

// Walks commands for one transfer and holds no other state, so the nested calls share a single
// runner. Run picks a method by command, each method picks its branch by back-end, and nested
// methods come back to Run with a new target and a shorter range.
template<class TransferFunction>
class Runner
{
public:
    explicit Runner(TransferFunction& transfer) : m_Transfer(transfer) {}

    void Run(const ManagedFieldCommand* begin, const ManagedFieldCommand* end, const ManagedTarget& target)
    {
        // In a list of A, nested with following 2, x, y, B, the nested command hands x and y to
        // its own Run and the walk goes on at B. Stepping by one there would apply x and y to the
        // outer object, whose offsets mean something else.
        for (const ManagedFieldCommand* command = begin; command < end;)
        {
            const ManagedFieldCommand* next = command + 1;
            if (command->kind == ManagedCommandKind::kNested)
            {
                const ManagedFieldCommand* nestedEnd = next + command->following;
                // Keeps a nested block inside its parent's range, so an inner run never reaches
                // commands that belong to an outer object.
                if (nestedEnd > end)
                    nestedEnd = end;
                if (command->isArray)
                    NestedArray(*command, next, nestedEnd, target);
                else
                    Nested(*command, next, nestedEnd, target);
                command = nestedEnd;
                continue;
            }
            if (command->kind == ManagedCommandKind::kCallback)
                Callback(*command, target);
            else if (command->isArray)
                Array(*command, target);
            else
                Single(*command, target);
            command = next;
        }
    }

private:
    // These constants drive if constexpr. A branch that is not chosen is not instantiated, so a
    // back-end only needs the members its own branches call, such as Remap or ReadCount. Code that
    // follows such a branch without an else is still compiled for every back-end.
    static constexpr bool kJson = IsJson<TransferFunction>();
    static constexpr bool kReading = TransferFunction::kIsReading;
    static constexpr bool kWriting = TransferFunction::kIsWriting;
    static constexpr bool kRemap = TransferFunction::kIsRemap;
    static constexpr bool kTypeTree = TransferFunction::kIsTypeTree;
    static constexpr bool kConverting = TransferFunction::kIsConverting;

    ScriptingObjectPtr Resolve(InstanceID id, ScriptingClassPtr expected) { return GetManagedObjectForInstanceID(id, m_Transfer.GetTransferOptions(), expected); }

    // A description naming an object of another class reads as null like
    // damaged data, and the reader is told so (the content builder refuses it).
    ScriptingObjectPtr ResolveDescribed(InstanceID id, ScriptingClassPtr expected, const char* name)
    {
        // Looked up without an expected class, so that nothing found and an object of the wrong
        // class can be told apart; Resolve with a class gives null for both.
        ScriptingObjectPtr found = Resolve(id, nullptr);
        if (found == nullptr || expected == nullptr || IsManagedSubclassOf(GetManagedObjectClass(found), expected))
            return found;
        // Only the wrong-class case gets here. An id that leads to no object at all was returned
        // as null above, without a report.
        m_Transfer.ReportWrongReference(name, GetManagedClassName(expected), GetManagedClassName(GetManagedObjectClass(found)));
        return nullptr;
    }

    // A copy's reference that names a live object but reaches no script
    // object of the field's class (a script component without an instance,
    // an object of another class) would empty the field without a word.
    void ReportLostReference(InstanceID id, const char* name)
    {
        if constexpr (kRemap)
        {
            // Called when a slot has already come out null. An empty reference is no loss, and
            // without write-back the ids are not being replaced, so neither is reported.
            if (!m_Transfer.IsWriteBack() || id == kInstanceIDNone)
                return;
            Object* object = FindObjectByInstanceID(id, true);
            // With no live object behind the id there is nothing to name, and the reference simply
            // stays empty.
            if (object == nullptr)
                return;
            ErrorStringObject(std::string("The copied reference '") + (name != nullptr ? name : "") + "' names " + object->GetName() +
                                  ", which has no script object of the field's class; the copy's field is left empty.",
                              id);
        }
    }

    // --- single values ---
    void Single(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        uint8_t* address = FieldAddress(target, command.offset);
        // Only the type tree goes on without an address, since it describes the field from the
        // command alone.
        if (address == nullptr && !kTypeTree)
            return;
        Value(command, address, command.name, command.metaFlags, false);
    }

    // One value at address (null: described only); elements of arrays take
    // no alignment of their own.
    void Value(const ManagedFieldCommand& command, uint8_t* address, const char* name, uint32_t metaFlags, bool element)
    {
        // Stands in for the field when there is no address. It is zeroed, so a string or object
        // slot in it reads as null, and it is aligned and large enough for the biggest value kind,
        // the matrix.
        alignas(16) uint8_t scratch[sizeof(Matrix4x4f) + 16] = {};
        uint8_t* storage = address != nullptr ? address : scratch;
        const bool handled = DispatchValueKind<kJson>(command.kind, [&](auto tag, uint32_t extraMeta) {
            using Stored = typename decltype(tag)::type;
            // Numbers and math values hold no references, so the reference walk passes over them.
            if constexpr (!kRemap)
                m_Transfer.Transfer(*reinterpret_cast<Stored*>(storage), name, metaFlags | extraMeta);
        });
        if (handled)
        {
            if constexpr (kReading)
            {
                // A bool holds 0 or 1 whatever byte was stored.
                if (command.kind == ManagedCommandKind::kBool)
                    *storage = *storage != 0 ? 1 : 0;
            }
            // Reads and writes take this step at the same place, otherwise a sequential reader
            // would be out of step with the writer from the next field on.
            if (!element && IsShortKind(command.kind))
                m_Transfer.Align();
            return;
        }
        // The remaining kinds are managed references, so the storage is now seen as a slot that
        // holds an object pointer.
        auto** slot = reinterpret_cast<trx::Object**>(storage);
        switch (command.kind)
        {
        case ManagedCommandKind::kString: StringValue(reinterpret_cast<trx::String**>(slot), name, metaFlags); break;
        case ManagedCommandKind::kReference: ReferenceValue(command, slot, name, metaFlags); break;
        case ManagedCommandKind::kAnimationCurve: HolderValue<AnimationCurve>(command, slot, name, metaFlags); break;
        case ManagedCommandKind::kGradient: HolderValue<Gradient>(command, slot, name, metaFlags); break;
        case ManagedCommandKind::kRectOffset: HolderValue<RectOffset>(command, slot, name, metaFlags); break;
        case ManagedCommandKind::kGUIStyle:
            // The refresh runs only after a real read; a write, or a read that found no data,
            // leaves the style's cached state alone.
            if (HolderValue<GUIStyle>(command, slot, name, metaFlags))
                StyleAfterDeserialize(*slot);
            break;
        default: break;
        }
    }

    // Strings go through UTF-8 text in a local. The managed string is never changed in place: a
    // read makes a new one and points the slot at it.
    void StringValue(trx::String** slot, const char* name, uint32_t metaFlags)
    {
        if constexpr (kRemap)
            return;
        std::string text;
        if constexpr (kWriting)
            text = ManagedStringToUtf8(*slot);
        m_Transfer.Transfer(text, name, metaFlags);
        if constexpr (kReading)
        {
            // Without this check a field missing from the data would be replaced by an empty
            // string and lose the default its constructor set.
            if (m_Transfer.LastFieldWasRead())
                *slot = NewManagedStringWithLength(text.data(), text.size());
        }
    }

    // A reference is stored as an id, not as the managed object. Writers and the walk start from
    // the id of the object held; readers start from none and turn the id they get back into a
    // managed object of the field's class.
    void ReferenceValue(const ManagedFieldCommand& command, trx::Object** slot, const char* name, uint32_t metaFlags)
    {
        if constexpr (kTypeTree)
        {
            // Describes the stored pair of file and path ids by hand, because the node's type name
            // depends on the script class: a field of class Door is named PPtr<$Door>, and one
            // without a known class PPtr<$>.
            const std::string typeName = std::string("PPtr<$") + (command.klass != nullptr ? GetManagedClassName(command.klass) : "") + ">";
            int32_t fileID = 0;
            int64_t pathID = 0;
            m_Transfer.BeginTransfer(name, typeName.c_str(), slot, metaFlags);
            m_Transfer.Transfer(fileID, "m_FileID", kMetaReferenceMember);
            m_Transfer.Transfer(pathID, "m_PathID", kMetaReferenceMember);
            m_Transfer.EndTransfer();
        }
        else
        {
            PPtr<Object> reference(kReading ? kInstanceIDNone : GetInstanceIDFromManaged(*slot));
            m_Transfer.Transfer(reference, name, metaFlags);
            if constexpr (kRemap)
            {
                *slot = Resolve(reference.GetInstanceID(), command.klass);
                // The slot has already been assigned, also when nothing was remapped; then it is
                // resolved from the id it had before. Null here may be a plain empty reference,
                // which ReportLostReference passes over.
                if (*slot == nullptr)
                    ReportLostReference(reference.GetInstanceID(), name);
            }
            else if constexpr (kReading && kJson)
            {
                // JSON is the back-end that reports an object of the wrong class; the stream and
                // converting readers below quietly store null for it.
                if (m_Transfer.LastFieldWasRead())
                    *slot = ResolveDescribed(reference.GetInstanceID(), command.klass, name);
            }
            else if constexpr (kReading)
            {
                // A reference that was not in the data leaves the slot untouched, while a stored
                // empty reference sets it to null.
                if (m_Transfer.LastFieldWasRead())
                    *slot = Resolve(reference.GetInstanceID(), command.klass);
            }
        }
    }

    // Curves, gradients, offsets and styles: the engine record behind the
    // managed object. True when a stored value was read into it.
    template<class Native>
    bool HolderValue(const ManagedFieldCommand& command, trx::Object** slot, const char* name, uint32_t metaFlags)
    {
        if constexpr (kRemap)
        {
            // Only styles hold references: a missing style is made, and its
            // references go through the walk.
            if constexpr (std::is_same_v<Native, GUIStyle>)
            {
                // The new style is stored in the field at once, whether or not the walk writes ids
                // back.
                if (*slot == nullptr)
                    *slot = NewConstructedObject(command.klass);
                if (Native* native = EnsureNativeOf<Native>(*slot, command.nativeOffset))
                    m_Transfer.Transfer(*native, name, metaFlags);
            }
            return false;
        }
        // The transfer works on a fresh value, not on the live record. A read therefore replaces
        // the whole record: a part of the curve or style that the data leaves out ends at its
        // default, not at the field's earlier value.
        Native value = DefaultNative<Native>();
        if constexpr (kWriting)
        {
            if (const Native* native = NativeOf<Native>(*slot, command.nativeOffset))
                value = *native;
        }
        m_Transfer.Transfer(value, name, metaFlags);
        if constexpr (kReading)
        {
            if (!m_Transfer.LastFieldWasRead())
                return false;
            // A null field gets its holder only now that data is known to exist, so an absent
            // field stays null.
            if (*slot == nullptr)
                *slot = NewConstructedObject(command.klass);
            if (Native* native = EnsureNativeOf<Native>(*slot, command.nativeOffset))
                *native = value;
            return true;
        }
        return false;
    }

    // A style filled from stored data refreshes what it caches of its record.
    static void StyleAfterDeserialize(trx::Object* style)
    {
        // The holder may be missing although a value was read, when the object could not be made.
        if (style == nullptr)
            return;
        ScriptingMethodPtr method = FindManagedMethodWithFlags(GetManagedObjectClass(style), "InternalOnAfterDeserialize", -1, kMethodSearchInstanceOnly);
        if (method == nullptr)
            return;
        ManagedInvocation invocation(style, method);
        invocation.Invoke();
    }

    // --- arrays and lists ---
    void Array(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        // The type tree needs no instance, so it is served before any address is asked for. The
        // reference walk handles just the two array kinds that can lead to engine objects here;
        // arrays of nested classes go to NestedArray instead.
        if constexpr (kTypeTree)
        {
            ArrayTypeTree(command);
        }
        else if constexpr (kRemap)
        {
            if (command.kind == ManagedCommandKind::kReference)
                RemapReferenceArray(command, target);
            else if (command.kind == ManagedCommandKind::kGUIStyle)
                RemapStyleArray(command, target);
        }
        else
        {
            if (FieldAddress(target, command.offset) == nullptr)
                return;
            // The flags offered by the dispatcher are dropped: an array is transferred under the
            // field's own flags.
            const bool handled = DispatchValueKind<kJson>(command.kind, [&](auto tag, uint32_t) {
                using Stored = typename decltype(tag)::type;
                ValueArray<Stored>(command, target);
            });
            if (handled)
                return;
            switch (command.kind)
            {
            case ManagedCommandKind::kString: StringArray(command, target); break;
            case ManagedCommandKind::kReference: ReferenceArray(command, target); break;
            case ManagedCommandKind::kAnimationCurve: HolderArray<AnimationCurve>(command, target); break;
            case ManagedCommandKind::kGradient: HolderArray<Gradient>(command, target); break;
            case ManagedCommandKind::kRectOffset: HolderArray<RectOffset>(command, target); break;
            case ManagedCommandKind::kGUIStyle:
                if (HolderArray<GUIStyle>(command, target))
                    StyleArrayAfterDeserialize(command, target);
                break;
            default: break;
            }
        }
    }

    // Arrays of fixed-size values are copied as one block in each direction, through a temporary
    // array that the back-end can resize.
    template<class Stored>
    void ValueArray(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        ManagedArrayView view = GetArray(command, target);
        // The block copies below are only right when a managed element and its stored type have
        // the same size, for example 12 bytes for a vector of three floats. On a mismatch nothing
        // is transferred.
        if (GetManagedArrayElementSize(command.klass) != int32_t(sizeof(Stored)))
            return;
        dynamic_array<Stored> values(kMemTempAlloc);
        if constexpr (kWriting)
        {
            // A null array has count -1 and leaves values empty, so it is written as an array of 0
            // elements and comes back as an empty array, not as null.
            if (view.count > 0)
                values.assign(static_cast<const Stored*>(view.array->RawData()), static_cast<const Stored*>(view.array->RawData()) + view.count);
            m_Transfer.Transfer(values, command.name, command.metaFlags);
            if (IsShortKind(command.kind))
                m_Transfer.Align();
        }
        else
        {
            m_Transfer.Transfer(values, command.name, command.metaFlags);
            // The alignment is taken before any early return, so the reader stands at the next
            // field even if the managed array cannot be made.
            if (IsShortKind(command.kind))
                m_Transfer.Align();
            const int32_t count = static_cast<int32_t>(values.size());
            ResizeView(view, command.klass, count);
            if (view.array == nullptr)
                return;
            if (count > 0)
                std::memcpy(view.array->RawData(), values.data(), size_t(count) * sizeof(Stored));
            // As for single values, each byte is brought to 0 or 1, because the block copy takes
            // whatever bytes were stored.
            if (command.kind == ManagedCommandKind::kBool)
            {
                auto* bytes = static_cast<uint8_t*>(view.array->RawData());
                for (int32_t i = 0; i < count; ++i)
                    bytes[i] = bytes[i] != 0 ? 1 : 0;
            }
            // Needed even when the array was reused: for a new array it links it to the field, and
            // for a list it also sets the count.
            SetArray(command, target, view);
        }
    }

    // Each element is converted by itself, since managed strings are separate objects and cannot
    // be copied as a block.
    void StringArray(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        ManagedArrayView view = GetArray(command, target);
        std::vector<std::string> texts;
        if constexpr (kWriting)
        {
            for (int32_t i = 0; i < view.count; ++i)
                texts.push_back(ManagedStringToUtf8(reinterpret_cast<trx::String*>(GetManagedArrayObject(view.array, i))));
            m_Transfer.Transfer(texts, command.name, command.metaFlags);
        }
        else
        {
            m_Transfer.Transfer(texts, command.name, command.metaFlags);
            // Field and array stay as they were when the data has no such member.
            if (!m_Transfer.LastFieldWasRead())
                return;
            ResizeView(view, command.klass, static_cast<int32_t>(texts.size()));
            if (view.array == nullptr)
                return;
            // Runs over view.count, which ResizeView has set to the number of texts, so both
            // indexes stay in range.
            for (int32_t i = 0; i < view.count; ++i)
                SetManagedArrayObject(view.array, i, reinterpret_cast<trx::Object*>(NewManagedStringWithLength(texts[size_t(i)].data(), texts[size_t(i)].size())));
            SetArray(command, target, view);
        }
    }

    // The ids of the elements are collected in a local list for the back-end. On reading, an id
    // that resolves to nothing or to an object of another class leaves null at its index, so the
    // positions of the other elements do not move.
    void ReferenceArray(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        ManagedArrayView view = GetArray(command, target);
        std::vector<PPtr<Object>> references;
        if constexpr (kWriting)
        {
            for (int32_t i = 0; i < view.count; ++i)
                references.emplace_back(GetInstanceIDFromManaged(GetManagedArrayObject(view.array, i)));
            m_Transfer.Transfer(references, command.name, command.metaFlags);
        }
        else
        {
            m_Transfer.Transfer(references, command.name, command.metaFlags);
            if (!m_Transfer.LastFieldWasRead())
                return;
            ResizeView(view, command.klass, static_cast<int32_t>(references.size()));
            if (view.array == nullptr)
                return;
            for (int32_t i = 0; i < view.count; ++i)
                SetManagedArrayObject(view.array, i, Resolve(references[size_t(i)].GetInstanceID(), command.klass));
            SetArray(command, target, view);
        }
    }

    void RemapReferenceArray(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        if constexpr (kRemap)
        {
            if (FieldAddress(target, command.offset) == nullptr)
                return;
            ManagedArrayView view = GetArray(command, target);
            // A null array is walked as an empty one, and only reaches the field through the
            // write-back step at the end.
            if (view.array == nullptr)
            {
                view.array = NewManagedArray(command.klass, 0);
                view.count = 0;
            }
            // Remap is called directly for each element and takes no flags, so the field's flags
            // are pushed around the loop. The pop uses the same condition, as an unmatched push
            // would affect the fields that follow.
            if (command.metaFlags != 0)
                m_Transfer.PushMetaFlag(command.metaFlags);
            for (int32_t i = 0; i < view.count; ++i)
            {
                InstanceID id = GetInstanceIDFromManaged(GetManagedArrayObject(view.array, i));
                // Remap is called in either case, so the walk sees each id. Its answer replaces
                // the id only with write-back; otherwise the element is resolved again from the id
                // it already had.
                const InstanceID result = m_Transfer.Remap(id);
                if (m_Transfer.IsWriteBack())
                    id = result;
                ScriptingObjectPtr resolved = Resolve(id, command.klass);
                if (resolved == nullptr)
                    ReportLostReference(id, command.name);
                SetManagedArrayObject(view.array, i, resolved);
            }
            if (command.metaFlags != 0)
                m_Transfer.PopMetaFlag();
            // Elements were changed in the array itself; this step matters for an array or list
            // that was null before, which now becomes an empty one in the copy.
            if (m_Transfer.IsWriteBack())
                SetArray(command, target, view);
        }
    }

    template<class Native>
    // True when stored elements were read into the array.
    bool HolderArray(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        ManagedArrayView view = GetArray(command, target);
        std::vector<Native> values;
        if constexpr (kWriting)
        {
            // A null array becomes 0 values, and a null holder keeps its default value at its
            // index, so the stored count always equals the used count.
            values.resize(size_t(view.count > 0 ? view.count : 0));
            for (int32_t i = 0; i < view.count; ++i)
            {
                if (const Native* native = NativeOf<Native>(GetManagedArrayObject(view.array, i), command.nativeOffset))
                    values[size_t(i)] = *native;
            }
            m_Transfer.Transfer(values, command.name, command.metaFlags);
            return false;
        }
        else
        {
            m_Transfer.Transfer(values, command.name, command.metaFlags);
            if (!m_Transfer.LastFieldWasRead())
                return false;
            ResizeView(view, command.klass, static_cast<int32_t>(values.size()));
            if (view.array == nullptr)
                return false;
            for (int32_t i = 0; i < view.count; ++i)
            {
                // Holders already in a reused array are kept and only their records are
                // overwritten. A new array starts with null elements, so each of those gets a
                // constructed holder first.
                trx::Object* holder = GetManagedArrayObject(view.array, i);
                if (holder == nullptr)
                {
                    holder = NewConstructedObject(command.klass);
                    SetManagedArrayObject(view.array, i, holder);
                }
                if (Native* native = EnsureNativeOf<Native>(holder, command.nativeOffset))
                    *native = values[size_t(i)];
            }
            SetArray(command, target, view);
            return true;
        }
    }

    void StyleArrayAfterDeserialize(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        // The array is read from the field again, because HolderArray may have replaced it; by now
        // the field holds the filled one.
        const ManagedArrayView view = GetArray(command, target);
        for (int32_t i = 0; i < view.count; ++i)
            StyleAfterDeserialize(GetManagedArrayObject(view.array, i));
    }

    // Each style's nine references go through the walk; a missing style is
    // made, and with write-back a missing array becomes an empty one.
    void RemapStyleArray(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        if constexpr (kRemap)
        {
            if (FieldAddress(target, command.offset) == nullptr)
                return;
            ManagedArrayView view = GetArray(command, target);
            if (view.array == nullptr)
            {
                view.array = NewManagedArray(command.klass, 0);
                // If no empty array could be made, -1 keeps the loop from running and SetArray
                // from storing anything.
                view.count = view.array != nullptr ? 0 : -1;
            }
            for (int32_t i = 0; i < view.count; ++i)
            {
                trx::Object* holder = GetManagedArrayObject(view.array, i);
                if (holder == nullptr)
                {
                    holder = NewConstructedObject(command.klass);
                    SetManagedArrayObject(view.array, i, holder);
                }
                if (GUIStyle* native = EnsureNativeOf<GUIStyle>(holder, command.nativeOffset))
                    m_Transfer.Transfer(*native, "data", command.metaFlags);
            }
            if (m_Transfer.IsWriteBack())
                SetArray(command, target, view);
        }
    }

    // Builds the nodes of an array without looking at an instance: the field's vector node, inside
    // it the array node with its size, and inside that a single data node that stands for all
    // elements. The field's flags go on the outer node and the element gets none of its own.
    void ArrayTypeTree(const ManagedFieldCommand& command)
    {
        if constexpr (kTypeTree)
        {
            int32_t size = 0;
            m_Transfer.BeginTransfer(command.name, "vector", &size, command.metaFlags);
            m_Transfer.BeginArrayTransfer("Array", "Array", &size, 0);
            Value(command, nullptr, "data", 0, true);
            m_Transfer.EndArrayTransfer();
            // Bool and unsigned byte arrays take an alignment step while the vector node is still
            // open and another after it is closed; the other one- and two-byte kinds take only the
            // later one.
            const bool byteSized = command.kind == ManagedCommandKind::kBool || command.kind == ManagedCommandKind::kU1;
            if (byteSized)
                m_Transfer.Align();
            m_Transfer.EndTransfer();
            if (IsShortKind(command.kind))
                m_Transfer.Align();
        }
    }

    // --- nested classes ---
    ManagedTarget NestedTarget(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        ManagedTarget nested;
        nested.klass = command.klass;
        if (command.elementCode == int(trx::ElementType::ValueType))
        {
            // A struct has no object of its own, so the containing object stays the base and only
            // the distance grows. With a header of 16 bytes, a struct at bias 24 holding another
            // at boxed offset 20 gives the inner one bias 24 + 20 - 16 = 28.
            nested.isObject = false;
            if (target.base != nullptr)
            {
                nested.base = target.base;
                nested.bias = target.isObject ? command.offset : target.bias + command.offset - trx::kHeaderSize;
            }
            return nested;
        }
        uint8_t* address = FieldAddress(target, command.offset);
        if (address == nullptr)
            return nested;
        trx::Object*& held = *reinterpret_cast<trx::Object**>(address);
        // A null nested object is made and stored in the instance, and this happens for writes as
        // well as reads: serializing an instance can fill its null fields. It ends because the
        // command list is finite, even for a class that contains itself.
        if (held == nullptr)
            held = NewConstructedObject(command.klass);
        nested.base = reinterpret_cast<uint8_t*>(held);
        return nested;
    }

    // The same fallback name is used by NestedValue when no type name is set.
    const char* NestedTypeName(const ManagedFieldCommand& command) const
    {
        return command.klass != nullptr ? GetManagedClassName(command.klass) : "Generic Managed";
    }

    // How a nested object appears in the data depends on the back-end: a node of its own for the
    // type tree and the converting reader, a composite value for JSON, and nothing at all for
    // streams and the reference walk, whose fields simply follow on.
    void Nested(const ManagedFieldCommand& command, const ManagedFieldCommand* begin, const ManagedFieldCommand* end, const ManagedTarget& target)
    {
        const ManagedTarget nested = NestedTarget(command, target);
        if constexpr (kTypeTree)
        {
            m_Transfer.BeginTransfer(command.name, NestedTypeName(command), nullptr, command.metaFlags);
            Run(begin, end, nested);
            m_Transfer.EndTransfer();
        }
        else if constexpr (kConverting)
        {
            // Zero means the data has no matching node, so the fields keep their values. A
            // successful begin has to be paired with EndTransfer, which is why the early return
            // comes before it.
            if (m_Transfer.BeginTransfer(command.name, NestedTypeName(command), nullptr, true) == 0)
                return;
            Run(begin, end, nested);
            m_Transfer.EndTransfer();
        }
        else if constexpr (kJson)
        {
            NestedValue<TransferFunction> value{this, begin, end, nested};
            // GetTypeString is static and cannot see the value, so the name goes through the
            // thread-local. It is saved and put back because a nested object inside this one sets
            // its own name while it runs.
            const char* previous = t_NestedTypeName;
            t_NestedTypeName = NestedTypeName(command);
            m_Transfer.Transfer(value, command.name, command.metaFlags);
            t_NestedTypeName = previous;
        }
        else
        {
            Run(begin, end, nested);
        }
    }

    // The target of element i; a null class element is made and stored.
    ManagedTarget ElementTarget(const ManagedFieldCommand& command, trx::ArrayBase* array, int32_t index, int32_t elementSize)
    {
        ManagedTarget element;
        element.klass = command.klass;
        if (command.elementCode == int(trx::ElementType::ValueType))
        {
            element.isObject = false;
            element.base = reinterpret_cast<uint8_t*>(array);
            // Distance from the array object's start to the element. With elements starting at
            // byte 32 and a size of 12, index 2 gives 56, and FieldAddress then works for it as
            // for any struct in an object.
            element.bias = int32_t(static_cast<uint8_t*>(array->ElementAddress(index, elementSize)) - reinterpret_cast<uint8_t*>(array));
            return element;
        }
        trx::Object* held = GetManagedArrayObject(array, index);
        if (held == nullptr)
        {
            held = NewConstructedObject(command.klass);
            SetManagedArrayObject(array, index, held);
        }
        element.base = reinterpret_cast<uint8_t*>(held);
        return element;
    }

    // Replays the same command range once per element, each time with a new target. A null array
    // or a count of -1 runs nothing.
    void RunElements(const ManagedFieldCommand& command, const ManagedFieldCommand* begin, const ManagedFieldCommand* end, const ManagedArrayView& view)
    {
        const int32_t elementSize = GetManagedArrayElementSize(command.klass);
        for (int32_t i = 0; i < view.count && view.array != nullptr; ++i)
            Run(begin, end, ElementTarget(command, view.array, i, elementSize));
    }

    // Arrays of nested classes or structs. The readers share one order: learn the count, bring the
    // array to that size, fill the elements and then set the field.
    void NestedArray(const ManagedFieldCommand& command, const ManagedFieldCommand* begin, const ManagedFieldCommand* end, const ManagedTarget& target)
    {
        if constexpr (kTypeTree)
        {
            int32_t size = 0;
            m_Transfer.BeginTransfer(command.name, NestedTypeName(command), nullptr, command.metaFlags);
            m_Transfer.BeginArrayTransfer("Array", "Array", &size, 0);
            m_Transfer.BeginTransfer("data", NestedTypeName(command), nullptr, 0);
            // With a null base the element's fields are described and not read, nested targets
            // stay null too, and callbacks are skipped.
            ManagedTarget described;
            described.isObject = false;
            described.klass = command.klass;
            Run(begin, end, described);
            m_Transfer.EndTransfer();
            m_Transfer.EndArrayTransfer();
            m_Transfer.EndTransfer();
            return;
        }
        if (FieldAddress(target, command.offset) == nullptr)
            return;
        ManagedArrayView view = GetArray(command, target);
        if constexpr (kRemap)
        {
            // The walk changes what the elements hold but not the array: its length stays the same
            // and a null array stays null.
            RunElements(command, begin, end, view);
        }
        else if constexpr (kWriting && !kJson)
        {
            // The count goes first because the stream reader needs it before the elements. A null
            // array is stored as 0.
            int32_t count = view.count > 0 ? view.count : 0;
            m_Transfer.Transfer(count, "size");
            RunElements(command, begin, end, view);
        }
        else if constexpr (IsStreamRead<TransferFunction>())
        {
            // Elements that store nothing cannot be counted by the data.
            const int32_t count = m_Transfer.ReadCount(begin < end ? 1 : 0);
            ResizeView(view, command.klass, count);
            if (view.array == nullptr)
                return;
            // The elements are filled, and their own callbacks run, before a new array is put in
            // the field; code called from an element still finds the old array there.
            RunElements(command, begin, end, view);
            SetArray(command, target, view);
        }
        else if constexpr (kConverting)
        {
            // No node of that name in the data leaves the field as it is.
            if (m_Transfer.BeginTransfer(command.name, NestedTypeName(command), nullptr, true) == 0)
                return;
            int32_t count = 0;
            if (m_Transfer.BeginArrayTransfer("Array", "Array", count))
            {
                // A count that the stored array cannot contain is taken as 0, so no large array is
                // allocated for it.
                if (!m_Transfer.CurrentArrayCountFits(count))
                    count = 0;
                ResizeView(view, command.klass, count);
                const int32_t elementSize = GetManagedArrayElementSize(command.klass);
                for (int32_t i = 0; i < view.count && view.array != nullptr; ++i)
                {
                    // The target is prepared before the data node is opened, so a class element
                    // exists even when its node cannot be read; it then holds its constructor's
                    // values.
                    const ManagedTarget element = ElementTarget(command, view.array, i, elementSize);
                    if (m_Transfer.BeginTransfer("data", NestedTypeName(command), nullptr, true) == 0)
                        continue;
                    Run(begin, end, element);
                    m_Transfer.EndTransfer();
                }
                m_Transfer.EndArrayTransfer();
                // Skipped when the array node could not be opened, which keeps the old array in
                // the field.
                SetArray(command, target, view);
            }
            m_Transfer.EndTransfer();
        }
        else if constexpr (kJson)
        {
            if constexpr (kReading)
            {
                const JsonValue* member = m_Transfer.FindMember(command.name);
                if (member == nullptr)
                    return;
                // An explicit null empties the array, whereas a missing member above keeps it.
                if (member->IsNull())
                {
                    ResizeView(view, command.klass, 0);
                    SetArray(command, target, view);
                    return;
                }
                // The managed array gets its size before the transfer, because each NestedValue
                // needs the address of a real element. A member of any other type leaves the size
                // as it is.
                if (member->IsArray())
                {
                    ResizeView(view, command.klass, static_cast<int32_t>(member->Size()));
                    if (view.array == nullptr)
                        return;
                }
            }
            const int32_t elementSize = GetManagedArrayElementSize(command.klass);
            std::vector<NestedValue<TransferFunction>> values;
            // Making the targets fills null class elements with new objects, on writing too, so
            // the JSON has an object at each index.
            for (int32_t i = 0; i < view.count && view.array != nullptr; ++i)
                values.push_back({this, begin, end, ElementTarget(command, view.array, i, elementSize)});
            const char* previous = t_NestedTypeName;
            // One name serves all elements, since they are of the same class; it is restored as in
            // Nested.
            t_NestedTypeName = NestedTypeName(command);
            m_Transfer.Transfer(values, command.name, command.metaFlags);
            t_NestedTypeName = previous;
            if constexpr (kReading)
                SetArray(command, target, view);
        }
    }

    // --- serialization callbacks ---
    void Callback(const ManagedFieldCommand& command, const ManagedTarget& target)
    {
        // The command's place in the list decides when the callback runs relative to the fields,
        // and its two flags decide for which direction. The reference walk acts as a write and,
        // with write-back, also as a read, so it may run both.
        bool invoke = false;
        if constexpr (kRemap)
            invoke = command.isBeforeSerialize || (command.isAfterDeserialize && m_Transfer.IsWriteBack());
        else if constexpr (kWriting)
            invoke = command.isBeforeSerialize;
        else if constexpr (kReading)
            invoke = command.isAfterDeserialize;
        // Nothing to call on when only a class is described or a nested object could not be made.
        if (!invoke || target.base == nullptr)
            return;
        // A struct's method runs on its storage inside the container, which
        // the runtime reaches as if it were boxed there.
        uint8_t* self = target.isObject ? target.base : target.base + target.bias - trx::kHeaderSize;
        // With a header of 16 bytes and the struct 40 bytes into its container, self is base + 24,
        // so the method finds the first member at self + 16. The changes it makes land in the
        // container, not in a copy.
        ManagedInvocation invocation(reinterpret_cast<trx::Object*>(self), command.method);
        invocation.Invoke();
    }

    TransferFunction& m_Transfer;
};

// Common entry behind the overloads: chooses the list, sets up the outermost target and runs the
// list once. Does nothing for a null class.
template<class TransferFunction>
void RunManagedFields(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record, ManagedTransferKind kind)
{
    if (klass == nullptr)
        return;
    bool warning = false;
    // The swapped reader does not look in the cache and builds its list on each call. For the
    // other kinds a null answer, as for a null record, also leads to a list built for this call.
    const ManagedFieldCommandList* list = kind != kManagedTransferSwappedRead ? GetManagedFieldCommands(record, kind, warning) : nullptr;
    // Declared outside the block below because list may point to it until the run is over.
    ManagedFieldCommandList temporary;
    if (list == nullptr)
    {
        BuildManagedFieldCommandList(klass, kind, temporary, warning);
        list = &temporary;
    }
    ManagedTarget target;
    // The target keeps isObject at true, so offsets count from the start of the instance. With a
    // null instance the base is null, and Single then does nothing except for the type tree.
    target.base = reinterpret_cast<uint8_t*>(instance);
    target.klass = klass;
    Runner<TransferFunction> runner(transfer);
    runner.Run(list->commands.data(), list->commands.data() + list->commands.size(), target);
}
} // namespace

// Turns a stored id into the managed object a field may hold. An expected class of null skips the
// class check, which ResolveDescribed uses to learn the class that was really found.
ScriptingObjectPtr GetManagedObjectForInstanceID(int32_t instanceID, uint32_t options, ScriptingClassPtr expected)
{
    if (instanceID == kInstanceIDNone)
        return nullptr;
    ScriptingObjectPtr wrapper = nullptr;
    // The option decides between resolving the id for a read and the ordinary lookup; both lead to
    // the object's managed wrapper, which then goes through the same check.
    if ((options & kThreadedDeferredReferences) != 0)
        wrapper = GetManagedWrapper(ResolveInstanceIDForRead(instanceID, true));
    else
        wrapper = GetManagedWrapperForInstanceID(instanceID);
    // A stored reference to an object of another class (damaged or edited
    // data) must not reach a field typed for a different class.
    if (wrapper != nullptr && expected != nullptr && !IsManagedSubclassOf(GetManagedObjectClass(wrapper), expected))
        return nullptr;
    return wrapper;
}

// The overloads are the only way in from outside, because the runner is local to this source file.
// A new back-end needs its own overload and list kind here.
void TransferManagedFields(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record)
{
    RunManagedFields(transfer, instance, klass, record, kManagedTransferWrite);
}

void TransferManagedFields(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record)
{
    RunManagedFields(transfer, instance, klass, record, kManagedTransferRead);
}

void TransferManagedFields(SwappedBinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record)
{
    RunManagedFields(transfer, instance, klass, record, kManagedTransferSwappedRead);
}

void TransferManagedFields(ConvertingReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record)
{
    RunManagedFields(transfer, instance, klass, record, kManagedTransferConverting);
}

// The kind that accepts a null instance: fields are described from scratch storage, and no nested
// object is made.
void TransferManagedFields(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record)
{
    RunManagedFields(transfer, instance, klass, record, kManagedTransferTypeTree);
}

// This list keeps only commands that may lead to engine objects, so most plain values never reach
// the runner during a walk.
void TransferManagedFields(PointerRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record)
{
    RunManagedFields(transfer, instance, klass, record, kManagedTransferRemap);
}

void TransferManagedFields(JsonReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record)
{
    RunManagedFields(transfer, instance, klass, record, kManagedTransferJsonRead);
}

void TransferManagedFields(JsonWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record)
{
    RunManagedFields(transfer, instance, klass, record, kManagedTransferJsonWrite);
}

namespace
{
// The JSON back-ends' lists: the same selection, kept in their own slots.
void BuildJsonReadCommands(ScriptingClassPtr klass, ManagedFieldCommandCache& cache, bool& depthWarningGiven)
{
    // The list is built locally and moved into the cache. If the cache refuses it, it is dropped
    // here, and depthWarningGiven still carries the state on to the next builder.
    ManagedFieldCommandList list;
    BuildManagedFieldCommandList(klass, kManagedTransferJsonRead, list, depthWarningGiven);
    AddManagedFieldCommandList(cache, kManagedTransferJsonRead, std::move(list));
}

void BuildJsonWriteCommands(ScriptingClassPtr klass, ManagedFieldCommandCache& cache, bool& depthWarningGiven)
{
    ManagedFieldCommandList list;
    BuildManagedFieldCommandList(klass, kManagedTransferJsonWrite, list, depthWarningGiven);
    AddManagedFieldCommandList(cache, kManagedTransferJsonWrite, std::move(list));
}
} // namespace

// A builder runs while a class's cache is being built, so a cache built before this call does not
// get lists from these two.
void JsonSerializationModuleInitialize()
{
    RegisterManagedFieldCommandBuilder(&BuildJsonReadCommands);
    RegisterManagedFieldCommandBuilder(&BuildJsonWriteCommands);
}

// Takes out the same two functions that the initialize step registered; a builder added there has
// to be removed here, or later cache builds would still call it.
void JsonSerializationModuleCleanup()
{
    UnregisterManagedFieldCommandBuilder(&BuildJsonReadCommands);
    UnregisterManagedFieldCommandBuilder(&BuildJsonWriteCommands);
}
