#pragma once
// The shared method table of a script class: every engine callback the class
// implements, looked up and checked once when the first behaviour or script
// needs the class, so the per-frame calls never search by name.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/scripting/ScriptingTypes.h"

class Object;
struct ManagedFieldCommandCache;

// Fixed slots of the built-in callbacks; message i of the engine's message
// table is slot kScriptMessageSlotBase + i.
enum ManagedScriptSlot : int
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    kSlotStartNotCoroutine = 5,
    kSlotMainNotCoroutine = 6,
    kSlotOnRenderObject = 7,
    kSlotOnEnable = 8,
    kSlotOnDisable = 9,
    kSlotOnDisableInternal = 10,
    kSlotStart = 11,
    kSlotMain = 12,
    kSlotOnRenderImage = 13,
    kSlotOnGUI = 15,
    kSlotOnDestroy = 19,
    kSlotOnAudioFilterRead = 20,
    kSlotOnDidApplyAnimationProperties = 21,
    kScriptMessageSlotBase = 29,
};

// Classification of a script class.
enum ManagedScriptType : int32_t
{
    kScriptTypeBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeUnclassified = -1,
    kScriptTypeNeither = -2,
    kScriptTypeAbstract = -4,
    kScriptTypeGeneric = -6,
    kScriptTypeNoClass = -7,
};

class ManagedScriptCache
{
public:
    ScriptingClassPtr GetClass() const { return m_Class; }
    int32_t GetScriptType() const { return m_ScriptType; }
    bool IsUsable() const { return m_ScriptType == kScriptTypeBehaviour || m_ScriptType == kScriptTypeScriptableObject; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour; }
    bool IsSharedBetweenAnimators() const { return m_IsSharedBetweenAnimators; }
    // The table; empty when the class is not usable.
    const std::vector<ScriptingMethodPtr>& GetMethods() const { return m_Methods; }
    ScriptingMethodPtr GetMethod(int slot) const
    {
        return slot >= 0 && size_t(slot) < m_Methods.size() ? m_Methods[size_t(slot)] : nullptr;
    }
    int32_t GetRefCount() const { return m_RefCount; }

    // The field command lists of the class, built by the first transfer of
    // an instance and published once; freed with the record.
    std::atomic<ManagedFieldCommandCache*>& FieldCommandCacheSlot() const { return m_FieldCommands; }

    // Only under the record lock: GetOrCreateManagedScriptCache retains.
    void Retain() { ++m_RefCount; }
    // The last release forgets the record.
    void Release();

private:
    friend ManagedScriptCache* GetOrCreateManagedScriptCache(ScriptingClassPtr klass, bool isEditorScript, const Object* context, int32_t executionOrder);
    ManagedScriptCache() = default;
    ~ManagedScriptCache();
    void Build(const Object* context);

    int32_t m_RefCount = 0;
    ScriptingClassPtr m_Class = nullptr;
    std::vector<ScriptingMethodPtr> m_Methods;
    int32_t m_ScriptType = kScriptTypeUnclassified;
    bool m_IsStateMachineBehaviour = false;
    bool m_IsSharedBetweenAnimators = false;
    int32_t m_ExecutionOrder = 0;
    mutable std::atomic<ManagedFieldCommandCache*> m_FieldCommands{nullptr};
};

// The record of the class, shared by all its users; the caller holds one
// reference and gives it back with Release. A non-zero execution order
// overrides the class's. The context only names the object that the build's
// messages are attached to (may be null). Editor scripts get the same record
// as any other: the player never runs them apart.
ManagedScriptCache* GetOrCreateManagedScriptCache(ScriptingClassPtr klass, bool isEditorScript, const Object* context, int32_t executionOrder);

// A slot's check of its method; answers the method to store, or null (after
// reporting why) to leave the slot empty.
using ScriptCacheMethodValidator = ScriptingMethodPtr (*)(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context);

// Names a built-in slot (0-29) for the records built from now on, with the
// check that replaces the default rule (null keeps the default). Modules call
// it while the engine starts, before any record exists.
void RegisterScriptCacheMethod(int slot, ScriptCacheMethodValidator validator, const char* name);

// Called with the name of every method of a script class that carries the
// RPC attribute, once per declaration, when the class's record is built.
using ScriptRPCMethodHook = void (*)(const char* methodName);
void SetRPCMethodHook(ScriptRPCMethodHook hook);

// The parameters are exactly the expected classes (a parameter of a base
// class or System.Object accepts them); reports the mismatch otherwise.
bool ValidateMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count, const Object* context);
bool ValidateMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first, ScriptingClassPtr second, const Object* context);
bool ValidateMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first, ScriptingClassPtr second, ScriptingClassPtr third,
                              const Object* context);
bool ValidateMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first, ScriptingClassPtr second, ScriptingClassPtr third,
                              ScriptingClassPtr fourth, const Object* context);

// The checks of the built-in slots that take parameters.
ScriptingMethodPtr ValidateOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context);
ScriptingMethodPtr ValidateOnSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context);
ScriptingMethodPtr ValidateOnNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context);
ScriptingMethodPtr ValidateOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context);

// True when the method returns exactly System.Collections.IEnumerator.
bool IsCoroutineMethod(ScriptingMethodPtr method);
