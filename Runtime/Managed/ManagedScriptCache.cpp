#include "Runtime/Managed/ManagedScriptCache.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/utility/Format.h"

namespace
{
constexpr int32_t kManagedObjectPseudoClassID = 100003;

// The records alive, by class; a record leaves when its last user releases it.
std::map<ScriptingClassPtr, ManagedScriptCache*>& Records()
{
    static std::map<ScriptingClassPtr, ManagedScriptCache*> records;
    return records;
}

// Scripts read on the loading thread find and create records while the main
// thread's components take and give back theirs: the map, and each
// find-create-retain and release-erase step, run under this lock. Recursive:
// building a record may call managed code that adds a component.
std::recursive_mutex& RecordsLock()
{
    static std::recursive_mutex lock;
    return lock;
}

const char* const kBuiltinSlotNames[kScriptMessageSlotBase] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "__internalAwake", "Start", "Main", "OnRenderObject",
    "OnEnable", "OnDisable", "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI",
    "OnValidate", "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

InstanceID ContextID(const Object* context)
{
    return context != nullptr ? context->GetInstanceID() : kInstanceIDNone;
}

ScriptingClassPtr SystemObjectClass()
{
    const ManagedManager* manager = GetScriptingManager();
    return manager != nullptr ? manager->GetCommonClasses().systemObject : nullptr;
}

// The parameters are exactly the expected classes (or System.Object).
bool ValidateMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count, const Object* context)
{
    const char* className = GetManagedClassName(klass);
    const char* methodName = GetManagedMethodName(method);
    if (GetManagedMethodParamCount(method) != count)
    {
        ErrorStringObject(Format("Script error (%s): %s.\nThe function must have exactly %i parameters.\nThe function will be ignored.", className, methodName, count),
                          ContextID(context));
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = GetManagedClassFromType(GetManagedMethodParamType(method, i));
        if (parameter != nullptr && (parameter == SystemObjectClass() || IsManagedSubclassOf(expected[i], parameter)))
            continue;
        std::string text = Format("Script error(%s): %s.\nThe function parameters have to be of type: ", className, methodName);
        for (int j = 0; j < count; ++j)
        {
            text += GetManagedClassName(expected[j]);
            text += j + 1 < count ? " and " : ".";
        }
        text += "\nThe function will be ignored.";
        ErrorStringObject(text, ContextID(context));
        return false;
    }
    return true;
}

ScriptingMethodPtr ValidateOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context)
{
    ScriptingClassPtr renderTexture = GetCoreScriptingClasses().renderTexture;
    const ScriptingClassPtr expected[2] = {renderTexture, renderTexture};
    // Without render textures in the engine's image no method can take them.
    if (renderTexture == nullptr)
    {
        if (GetManagedMethodParamCount(method) != 2)
            ValidateMethodParameters(method, klass, expected, 2, context);
        return nullptr;
    }
    return ValidateMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

int32_t Classify(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptTypeNoClass;
    if (IsManagedClassAbstract(klass))
        return kScriptTypeAbstract;
    if (IsManagedGenericDefinition(klass) || IsManagedGenericInstance(klass))
        return kScriptTypeGeneric;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.managedBehaviour != nullptr && IsManagedSubclassOf(klass, core.managedBehaviour))
        return kScriptTypeBehaviour;
    if (core.scriptableObject != nullptr && IsManagedSubclassOf(klass, core.scriptableObject))
        return kScriptTypeScriptableObject;
    return kScriptTypeNeither;
}

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
} // namespace

bool IsCoroutineMethod(ScriptingMethodPtr method)
{
    const ManagedManager* manager = GetScriptingManager();
    const trx::Type* type = method != nullptr ? GetManagedMethodReturnType(method) : nullptr;
    return type != nullptr && manager != nullptr && manager->GetCommonClasses().iEnumerator != nullptr &&
           GetManagedClassFromType(type) == manager->GetCommonClasses().iEnumerator;
}

void ManagedScriptCache::Build(const Object* context)
{
    m_ScriptType = Classify(m_Class);
    if (!IsUsable())
        return;
    const MessageHandlerTable& messages = GetMessageHandlerTable();
    const int messageCount = messages.IsInitialized() ? messages.GetMessageCount() : 0;
    m_Methods.assign(size_t(kScriptMessageSlotBase + messageCount), nullptr);

    // The most derived declaration of each instance method, the first of
    // several overloads in one class.
    std::vector<const trx::Method*> chain;
    ScriptingClassPtr stop = GetCoreScriptingClasses().object;
    for (ScriptingClassPtr klass = m_Class; klass != nullptr; klass = GetManagedClassParent(klass))
    {
        GetManagedClassMethods(klass, chain);
        if (klass == stop)
            break;
    }
    std::map<const char*, ScriptingMethodPtr, NameLess> byName;
    for (size_t i = chain.size(); i-- > 0;)
    {
        if (IsManagedMethodInstance(chain[i]))
            byName[GetManagedMethodName(chain[i])] = chain[i];
    }
    const char* className = GetManagedClassName(m_Class);
    for (int slot = 0; slot < kScriptMessageSlotBase; ++slot)
    {
        const char* name = kBuiltinSlotNames[slot];
        auto found = name != nullptr ? byName.find(name) : byName.end();
        if (found == byName.end())
            continue;
        ScriptingMethodPtr method = found->second;
        if (slot == kSlotOnRenderImage)
        {
            m_Methods[size_t(slot)] = ValidateOnRenderImage(method, m_Class, context);
            continue;
        }
        if (GetManagedMethodParamCount(method) > 0)
        {
            ErrorStringObject(Format("Script error (%s): %s() can not take parameters.", className, name), ContextID(context));
            continue;
        }
        if (IsCoroutineMethod(method))
        {
            if (slot == kSlotStart || slot == kSlotMain)
                m_Methods[size_t(slot)] = method;
            else if (slot != kSlotStartNotCoroutine && slot != kSlotMainNotCoroutine)
                ErrorStringObject(Format("Script error (%s): %s() can not be a coroutine.", className, name), ContextID(context));
            continue;
        }
        m_Methods[size_t(slot)] = method;
    }

    ScriptingClassPtr systemObject = SystemObjectClass();
    for (int i = 0; i < messageCount; ++i)
    {
        const MessageRecord record = messages.GetMessageRecord(i);
        if ((record.options & MessageRecord::kSendToScripts) == 0 || record.name == nullptr)
            continue;
        auto found = byName.find(record.name);
        if (found == byName.end())
            continue;
        ScriptingMethodPtr method = found->second;
        const std::string prefix = std::string("Script error: ") + record.name + "\n";
        const int parameterCount = GetManagedMethodParamCount(method);
        if (parameterCount >= 2)
        {
            ErrorStringObject(prefix + "The message must have 0 or 1 parameters.\nThe message will be ignored.", ContextID(context));
            continue;
        }
        if (parameterCount == 1)
        {
            const TypeRecord* parameterType = messages.GetMessageParameterType(i);
            if (parameterType == nullptr)
            {
                ErrorStringObject(prefix + "The message may not have any parameters.\nThe message will be ignored.", ContextID(context));
                continue;
            }
            ScriptingClassPtr parameter = GetManagedClassFromType(GetManagedMethodParamType(method, 0));
            const TypeRecord* native = parameter != nullptr ? GetNativeTypeOfManagedClass(parameter) : nullptr;
            const bool accepted = parameter != nullptr && (parameter == systemObject || parameterType->classID == kManagedObjectPseudoClassID ||
                                                           native == parameterType || (native != nullptr && parameterType->IsDerivedFrom(native)));
            if (!accepted)
            {
                ErrorStringObject(prefix + "This message parameter has to be of type: " + parameterType->name + "\nThe message will be ignored.", ContextID(context));
                continue;
            }
        }
        m_Methods[size_t(kScriptMessageSlotBase + i)] = method;
    }

    if (m_ExecutionOrder == 0)
    {
        if (const ManagedAttributeManager* attributes = GetManagedAttributeManager())
            m_ExecutionOrder = attributes->GetDefaultExecutionOrderFor(m_Class);
    }
    ScriptingClassPtr stateMachine = GetCoreScriptingClasses().stateMachineBehaviour;
    m_IsStateMachineBehaviour = stateMachine != nullptr && IsManagedSubclassOf(m_Class, stateMachine);
}

void ManagedScriptCache::Release()
{
    std::lock_guard<std::recursive_mutex> guard(RecordsLock());
    if (--m_RefCount > 0)
        return;
    auto& records = Records();
    auto found = records.find(m_Class);
    if (found != records.end() && found->second == this)
        records.erase(found);
    delete this;
}

ManagedScriptCache* GetOrCreateManagedScriptCache(ScriptingClassPtr klass, const Object* context, int32_t executionOrder)
{
    std::lock_guard<std::recursive_mutex> guard(RecordsLock());
    auto& records = Records();
    auto found = records.find(klass);
    if (found != records.end())
    {
        if (executionOrder != 0)
            found->second->m_ExecutionOrder = executionOrder;
        found->second->Retain();
        return found->second;
    }
    ManagedScriptCache* cache = new ManagedScriptCache();
    cache->m_Class = klass;
    cache->m_ExecutionOrder = executionOrder;
    cache->m_RefCount = 1;
    cache->Build(context);
    records.emplace(klass, cache);
    return cache;
}
