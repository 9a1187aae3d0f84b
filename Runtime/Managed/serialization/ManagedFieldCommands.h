#pragma once
// Serialization of a script instance's managed fields. For each script class
// and transfer back-end one flat list of field commands is built from the
// class's field metadata (the expensive part, done once and cached with the
// class's script record); running a list transfers every serialized field of
// an instance, the fields of nested serializable classes and structs, arrays
// and generic lists, and calls the serialization callbacks.
//
// The stored layout depends on the runtime's field order: writing and reading
// must see the same registration order.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/scripting/ScriptingTypes.h"

namespace trx
{
struct Field;
}
class ManagedScriptCache;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class SwappedBinaryReadTransfer;
class ConvertingReadTransfer;
class TypeTreeBuildTransfer;
class PointerRemapTransfer;
class JsonReadTransfer;
class JsonWriteTransfer;

// Keys a list in the cache: the low byte names the back-end; a high byte of
// 1 keeps only commands that can hold engine-object references.
enum ManagedTransferKind : uint16_t
{
    kManagedTransferNone = 0,
    kManagedTransferRead = 1,
    kManagedTransferSwappedRead = 2,
    kManagedTransferWrite = 3,
    kManagedTransferConverting = 5,
    kManagedTransferTypeTree = 6,
    kManagedTransferRemap = 0x107,
    kManagedTransferJsonWrite = 8,
    kManagedTransferJsonRead = 9,
};

enum class ManagedCommandKind : uint8_t
{
    kBool,
    kChar,
    kI1,
    kU1,
    kI2,
    kU2,
    kI4,
    kU4,
    kI8,
    kU8,
    kR4,
    kR8,
    kString,
    kVector3,
    kVector2,
    kVector4,
    kRect,
    kQuaternion,
    kMatrix4x4,
    kBounds,
    kColor,
    kColor32,
    kLayerMask,
    kAnimationCurve,
    kGradient,
    kRectOffset,
    kGUIStyle,
    kReference,
    kNested,
    kCallback,
};

// One fixed-size record; the list runs them in order. A nested class (or an
// array of one) owns the `following` records after it.
struct ManagedFieldCommand
{
    ManagedCommandKind kind = ManagedCommandKind::kBool;
    bool isArray = false;
    bool isList = false;
    // Callbacks: which of the two this is.
    bool isBeforeSerialize = false;
    bool isAfterDeserialize = false;
    const trx::Field* field = nullptr;
    const char* name = "";
    // From the object's start, header included (struct fields as if boxed).
    int32_t offset = 0;
    uint32_t metaFlags = 0;
    // The field's class, or the element class of an array or list.
    ScriptingClassPtr klass = nullptr;
    int32_t elementCode = 0;
    // Lists: offset of the item array inside the list object; the count is
    // the 32-bit field after it.
    int32_t listItemsOffset = 0;
    // Engine value holders (curves, gradients, offsets, styles): offset of
    // the native pointer.
    int32_t nativeOffset = -1;
    int32_t following = 0;
    ScriptingMethodPtr method = nullptr;
};

struct ManagedFieldCommandList
{
    std::vector<ManagedFieldCommand> commands;
    // Set once the depth-limit warning was given during the build.
    bool depthWarningGiven = false;
};

constexpr int kManagedFieldCommandCacheSlots = 9;

struct ManagedFieldCommandCache
{
    struct Slot
    {
        ManagedTransferKind kind = kManagedTransferNone;
        ManagedFieldCommandList list;
    };
    int32_t count = 0;
    Slot slots[kManagedFieldCommandCacheSlots];
};

// The deepest nesting whose class-typed and array fields are still serialized.
constexpr int kManagedSerializationDepthLimit = 7;

// --- building ---
// One list for the class (depth 0, no containing field); the warning byte
// passes in and out, so a cycle is reported once per cache build.
void BuildManagedFieldCommandList(ScriptingClassPtr klass, ManagedTransferKind kind, ManagedFieldCommandList& list, bool& depthWarningGiven);
ManagedFieldCommandCache* BuildManagedFieldCommandCache(ScriptingClassPtr klass, bool& depthWarningGiven);
void FreeManagedFieldCommandCache(ManagedFieldCommandCache* cache);
// Adds a slot; false when the kind is there already or the cache is full.
bool AddManagedFieldCommandList(ManagedFieldCommandCache& cache, ManagedTransferKind kind, ManagedFieldCommandList&& list);
const ManagedFieldCommandList* FindManagedFieldCommandList(const ManagedFieldCommandCache& cache, ManagedTransferKind kind);
// The record's list of that kind, building and publishing the cache on
// first use; null for a null record.
const ManagedFieldCommandList* GetManagedFieldCommands(const ManagedScriptCache* record, ManagedTransferKind kind, bool& depthWarningGiven);

// Extra builders (the JSON back-ends): called after the cache's own kinds,
// ordered by address; registering twice keeps one.
typedef void (*ManagedFieldCommandBuilder)(ScriptingClassPtr klass, ManagedFieldCommandCache& cache, bool& depthWarningGiven);
void RegisterManagedFieldCommandBuilder(ManagedFieldCommandBuilder builder);
void UnregisterManagedFieldCommandBuilder(ManagedFieldCommandBuilder builder);
size_t GetManagedFieldCommandBuilderCount();
// The JSON-serialization module's steps: its back-ends' command builders.
void JsonSerializationModuleInitialize();
void JsonSerializationModuleCleanup();

// "Namespace::Class.field" ("Class.field" without a namespace).
std::string DescribeManagedField(const trx::Field* field);

// --- running: the instance's fields through the back-end ---
// The record may be null: the list is then built for this call only.
void TransferManagedFields(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record);
void TransferManagedFields(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record);
void TransferManagedFields(SwappedBinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record);
void TransferManagedFields(ConvertingReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record);
// A null instance describes the class alone.
void TransferManagedFields(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record);
void TransferManagedFields(PointerRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record);
void TransferManagedFields(JsonReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record);
void TransferManagedFields(JsonWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, const ManagedScriptCache* record);

// The managed object of an engine object for a stored reference, under the
// transfer's options (bit 0x800000: never loads); null for 0, for nothing
// found and for an object whose class is not expected (or below it).
ScriptingObjectPtr GetManagedObjectForInstanceID(int32_t instanceID, uint32_t options, ScriptingClassPtr expected);
