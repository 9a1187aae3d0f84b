/*
 * Builds and shares one record per managed class, holding the methods the engine may call on
 * scripts of that class. GetOrCreateManagedScriptCache finds the record by class or creates it; a
 * new one is classified, then its methods are gathered by name along the base-class chain and put
 * into slots, first the built-in ones, then one for each engine message. A method that breaks the
 * rules of its slot leaves the slot null. Records are counted, and lookup, creation and release
 * run under one recursive lock; the map holds no reference of its own.
 */
#include "Runtime/Managed/ManagedScriptCache.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// A message whose parameter type has this class ID takes a script method with any parameter class,
// see the end of AcceptsMessageParameter.
constexpr int32_t kManagedObjectPseudoClassID = 100003;

// The records alive, by class; a record leaves when its last user releases it.
std::map<ScriptingClassPtr, ManagedScriptCache*>& Records()
{
    // Created on first use. Callers must hold RecordsLock for as long as they use the map or an
    // iterator into it.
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

constexpr int kBuiltinSlotTableSize = kScriptMessageSlotBase + 1;

// The built-in slots' names and checks; modules name slots 22-28 at start-up.
const char* g_BuiltinSlotNames[kBuiltinSlotTableSize] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "__internalAwake", "Start", "Main", "OnRenderObject",
    "OnEnable", "OnDisable", "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI",
    "OnValidate", "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
// Parallel to g_BuiltinSlotNames: index 13 is OnRenderImage in both, 17 OnSerializeNetworkView, 18
// OnNetworkInstantiate and 20 OnAudioFilterRead. A null entry means the default rule of Build
// applies: no parameters, and a coroutine only for Start and Main.
ScriptCacheMethodValidator g_BuiltinSlotValidators[kBuiltinSlotTableSize] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    &ValidateOnRenderImage, nullptr, nullptr, nullptr, &ValidateOnSerializeNetworkView, &ValidateOnNetworkInstantiate, nullptr,
    &ValidateOnAudioFilterRead, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Null until a hook is set; Build then passes over the RPC methods. Records built before that do
// not report theirs later.
ScriptRPCMethodHook g_RPCMethodHook = nullptr;

InstanceID ContextID(const Object* context)
{
    return context != nullptr ? context->GetInstanceID() : kInstanceIDNone;
}

// A broken callback is an error of this file, on the context object, under
// the scripting manager's instance ID, so a console can group the reports of
// one script load.
void ReportScriptError(const std::string& text, const Object* context, int line = __builtin_LINE())
{
    const ManagedManager* manager = GetScriptingManager();
    // The default argument __builtin_LINE() is evaluated at the call, so the log shows the line of
    // the check that failed, not this one.
    LogString(text, 0, "Runtime/Managed/ManagedScriptCache", line, kLogModeErrorLevel3, ContextID(context),
              manager != nullptr ? manager->GetInstanceID() : 0);
}

const CommonScriptingClasses* CommonClasses()
{
    const ManagedManager* manager = GetScriptingManager();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

ScriptingClassPtr SystemObjectClass()
{
    const CommonScriptingClasses* common = CommonClasses();
    return common != nullptr ? common->systemObject : nullptr;
}

// The order decides which code a class gets when several fit: an abstract generic class is
// reported as abstract, and a generic behaviour as generic rather than as a valid behaviour. The
// base classes are compared last, each only if the engine's image supplied it.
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

// Orders names by their text. Comparing the pointers would keep equal names from different classes
// apart, and an override would not replace its base method.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// A message parameter of class P is accepted when P is what the message
// hands scripts.
bool AcceptsMessageParameter(const MessageRecord& record, const TypeRecord* parameterType, ScriptingClassPtr parameter)
{
    const CommonScriptingClasses* common = CommonClasses();
    // Some messages name their managed parameter class outright; it is looked up in the engine's
    // image and must match exactly.
    if (record.managedParameterTypeName != nullptr && common != nullptr && common->engineImage != nullptr && parameter != nullptr &&
        FindManagedClassInImage(common->engineImage, "NorvaEngine", record.managedParameterTypeName) == parameter)
        return true;
    // A parameter of type System.Object can receive whatever the message carries.
    if (parameter != nullptr && parameter == SystemObjectClass())
        return true;
    const ManagedManager* manager = GetScriptingManager();
    // Types from kFirstPseudoClassID up must map to exactly this managed class; no base class is
    // accepted for them.
    if (parameterType->classID >= ClassID::kFirstPseudoClassID && parameter != nullptr && manager != nullptr &&
        manager->FindNativeTypeOfClass(parameter) == parameterType)
        return true;
    // For the remaining native types the method may ask for the message's type or one of its
    // bases. If the message carries B, which derives from A, a parameter of class A is accepted,
    // while a method asking for B is refused when the message only promises an A.
    if (parameterType->classID < ClassID::kFirstPseudoClassID && parameter != nullptr)
    {
        const TypeRecord* native = GetNativeTypeOfManagedClass(parameter);
        if (native != nullptr && (native == parameterType || parameterType->IsDerivedFrom(native)))
            return true;
    }
    return parameterType->classID == kManagedObjectPseudoClassID;
}
// True when name is message spelt with one letter wrong, missing, added
// or two neighbours swapped, or in other case: a script that means the
// message but is never sent it.
bool NamedLikeMessage(std::string_view name, std::string_view message)
{
    if (name == message)
        return false;
    // tolower is defined only for values of unsigned char and EOF, so a plain char, which may be
    // negative, is converted first.
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const size_t n = name.size(), m = message.size();
    // Lengths more than one apart cannot differ by a single letter. The test adds rather than
    // subtracts, because a size_t difference would wrap below zero.
    if (n + 1 < m || m + 1 < n)
        return false;
    // Skips the common start; i is then the first position that differs, and the single permitted
    // edit must lie there.
    size_t i = 0;
    while (i < n && i < m && lower(name[i]) == lower(message[i]))
        ++i;
    if (i == n && i == m)
        return true; // differs only in case
    // True when both rests, from a in name and from b in message, are equal and end together.
    const auto sameFrom = [&](size_t a, size_t b) {
        for (; a < n && b < m; ++a, ++b)
            if (lower(name[a]) != lower(message[b]))
                return false;
        return a == n && b == m;
    };
    // Equal lengths allow one wrong letter or one swapped pair. "Udpate" against "Update" stops at
    // i = 1; skipping one letter compares "pate" with "date" and fails, but d and p match
    // crosswise and the rest from 3, "ate", is equal, so the name is reported.
    if (n == m)
        return sameFrom(i + 1, i + 1) || (i + 1 < n && lower(name[i]) == lower(message[i + 1]) && lower(name[i + 1]) == lower(message[i]) && sameFrom(i + 2, i + 2));
    // The longer word has one letter more, which is skipped. "Updte" against "Update" stops at i =
    // 3 and compares name from 3 with message from 4, "te" with "te". "Updates" stops at i = 6,
    // and both rests are empty.
    return n > m ? sameFrom(i + 1, i) : sameFrom(i, i + 1);
}

// As a script class's record is built (once, shared by every script of the
// class while one lives), each of its own methods named like a message it
// doesn't match is reported.
void WarnOfMethodsNamedLikeMessages(ScriptingClassPtr klass, const std::vector<const char*>& messages)
{
    // The walk up the base classes ends at the first class of the engine's image, so the engine's
    // own methods are not reported. Without the object class the image is null and the walk runs
    // to the root.
    const trx::Image* engine = GetCoreScriptingClasses().object != nullptr ? GetManagedClassImage(GetCoreScriptingClasses().object) : nullptr;
    // Holds the exact names. A method that is itself a message is passed over even if it resembles
    // another one, and a name listed twice, such as Start, counts once.
    std::set<std::string_view> known(messages.begin(), messages.end());
    std::vector<const trx::Method*> methods;
    for (ScriptingClassPtr declaring = klass; declaring != nullptr && GetManagedClassImage(declaring) != engine; declaring = GetManagedClassParent(declaring))
    {
        methods.clear();
        GetManagedClassMethods(declaring, methods);
        for (const trx::Method* method : methods)
        {
            const char* name = GetManagedMethodName(method);
            if (!IsManagedMethodInstance(method) || known.count(name) != 0)
                continue;
            for (const char* message : messages)
            {
                if (!NamedLikeMessage(name, message))
                    continue;
                WarningString(Format("The script %s.%s has a method %s, named like the message %s but not it: it is never called as that message.",
                                     GetManagedClassNamespace(declaring), GetManagedClassName(declaring), name, message));
                // One warning per method is enough; the first similar message in the list is the
                // one named.
                break;
            }
        }
    }
}
} // namespace

// The count is checked before any parameter type is read, so the index passed to
// GetManagedMethodParamType stays in range. A wrong count or type is reported on context; a
// missing expected class is refused silently, since the script is not at fault.
bool ValidateMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count, const Object* context)
{
    const char* className = GetManagedClassName(klass);
    const char* methodName = GetManagedMethodName(method);
    if (GetManagedMethodParamCount(method) != count)
    {
        ReportScriptError(Format("Script error (%s): %s.\nThe function must have exactly %i parameters.\nThe function will be ignored.", className, methodName, count),
                          context);
        return false;
    }
    // A class the engine's image lacks can never be handed to the method.
    for (int i = 0; i < count; ++i)
    {
        if (expected[i] == nullptr)
            return false;
    }
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = GetManagedClassFromType(GetManagedMethodParamType(method, i));
        // The test runs from the expected class to the declared one: a method may declare a base
        // class of what it is handed, or System.Object, but not a more derived class.
        if (parameter != nullptr && (parameter == SystemObjectClass() || IsManagedSubclassOf(expected[i], parameter)))
            continue;
        std::string text = Format("Script error(%s): %s.\nThe function parameters have to be of type: ", className, methodName);
        for (int j = 0; j < count; ++j)
        {
            text += GetManagedClassName(expected[j]);
            text += j + 1 < count ? " and " : ".";
        }
        text += "\nThe function will be ignored.";
        ReportScriptError(text, context);
        return false;
    }
    return true;
}

bool ValidateMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first, ScriptingClassPtr second, const Object* context)
{
    const ScriptingClassPtr expected[2] = {first, second};
    return ValidateMethodParameters(method, klass, expected, 2, context);
}

bool ValidateMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first, ScriptingClassPtr second, ScriptingClassPtr third,
                              const Object* context)
{
    const ScriptingClassPtr expected[3] = {first, second, third};
    return ValidateMethodParameters(method, klass, expected, 3, context);
}

bool ValidateMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first, ScriptingClassPtr second, ScriptingClassPtr third,
                              ScriptingClassPtr fourth, const Object* context)
{
    const ScriptingClassPtr expected[4] = {first, second, third, fourth};
    return ValidateMethodParameters(method, klass, expected, 4, context);
}

ScriptingMethodPtr ValidateOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context)
{
    ScriptingClassPtr renderTexture = GetCoreScriptingClasses().renderTexture;
    return ValidateMethodParameters(method, klass, renderTexture, renderTexture, context) ? method : nullptr;
}

ScriptingMethodPtr ValidateOnSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The message info is optional: one parameter must be the bit stream, while any other count
    // goes to the two-parameter check, so a method with none or three is told it needs exactly 2.
    if (GetManagedMethodParamCount(method) == 1)
        return ValidateMethodParameters(method, klass, &core.bitStream, 1, context) ? method : nullptr;
    return ValidateMethodParameters(method, klass, core.bitStream, core.networkMessageInfo, context) ? method : nullptr;
}

ScriptingMethodPtr ValidateOnNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context)
{
    return ValidateMethodParameters(method, klass, &GetCoreScriptingClasses().networkMessageInfo, 1, context) ? method : nullptr;
}

ScriptingMethodPtr ValidateOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, const Object* context)
{
    const CommonScriptingClasses* common = CommonClasses();
    // Without a manager both classes are null; a method with two parameters is then refused
    // without a report.
    ScriptingClassPtr floats = common != nullptr ? common->floatArray : nullptr;
    ScriptingClassPtr int32 = common != nullptr ? common->int32 : nullptr;
    return ValidateMethodParameters(method, klass, floats, int32, context) ? method : nullptr;
}

void RegisterScriptCacheMethod(int slot, ScriptCacheMethodValidator validator, const char* name)
{
    if (slot < 0 || slot >= kBuiltinSlotTableSize)
    {
        ErrorString(Format("Script method slot %d is outside the built-in table.", slot));
        return;
    }
    // The update passes call these slots every frame without arguments, so
    // they hold only parameterless methods and take no other rules.
    if (slot == kSlotUpdate || slot == kSlotLateUpdate || slot == kSlotFixedUpdate)
    {
        ErrorString(Format("Script method slot %d is an update slot and takes no validator.", slot));
        return;
    }
    // Records read these tables while they are built, so a change here reaches only the records
    // created afterwards. The name pointer is stored, not copied, and must stay valid.
    g_BuiltinSlotNames[slot] = name;
    g_BuiltinSlotValidators[slot] = validator;
}

void SetRPCMethodHook(ScriptRPCMethodHook hook)
{
    g_RPCMethodHook = hook;
}

// The return type must be IEnumerator itself; a method returning a class that implements it does
// not count. Without a manager nothing is a coroutine.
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
    // Built-in slots come first, then message i at kScriptMessageSlotBase + i. While the message
    // table is uninitialised the count is 0 and the record has only the built-in slots.
    m_Methods.assign(size_t(kScriptMessageSlotBase + messageCount), nullptr);

    // The most derived declaration of each instance method, the first of
    // several overloads in one class.
    std::vector<const trx::Method*> chain;
    // The engine's object class is still collected before the walk ends, but nothing above it is,
    // so methods of the root class fill no slot.
    ScriptingClassPtr stop = GetCoreScriptingClasses().object;
    for (ScriptingClassPtr klass = m_Class; klass != nullptr; klass = GetManagedClassParent(klass))
    {
        GetManagedClassMethods(klass, chain);
        if (klass == stop)
            break;
    }
    std::map<const char*, ScriptingMethodPtr, NameLess> byName;
    // Goes backwards so that the entry nearest the front is written last and wins. With
    // Derived.Update at 0 and Base.Update at 1, Base is stored first and Derived then replaces it;
    // of two overloads in one class the earlier one stays. Counting down inside the condition also
    // copes with an empty chain.
    for (size_t i = chain.size(); i-- > 0;)
    {
        if (IsManagedMethodInstance(chain[i]))
            byName[GetManagedMethodName(chain[i])] = chain[i];
    }
    const char* className = GetManagedClassName(m_Class);
    for (int slot = 0; slot < kScriptMessageSlotBase; ++slot)
    {
        const char* name = g_BuiltinSlotNames[slot];
        auto found = name != nullptr ? byName.find(name) : byName.end();
        if (found == byName.end())
            continue;
        ScriptingMethodPtr method = found->second;
        // A validator takes over all the checks of its slot, so the parameter and coroutine rules
        // below do not apply. It answers null for a refused method, which leaves the slot empty.
        if (ScriptCacheMethodValidator validator = g_BuiltinSlotValidators[slot])
        {
            m_Methods[size_t(slot)] = validator(method, m_Class, context);
            continue;
        }
        if (GetManagedMethodParamCount(method) > 0)
        {
            ReportScriptError(Format("Script error (%s): %s() can not take parameters.", className, name), context);
            continue;
        }
        // Start and Main each have two slots. A plain Start fills both kSlotStart and
        // kSlotStartNotCoroutine; one returning IEnumerator fills only the first, and the second
        // is passed over without an error, as the method is valid. Under any other name a
        // coroutine is reported and dropped.
        if (IsCoroutineMethod(method))
        {
            if (slot == kSlotStart || slot == kSlotMain)
                m_Methods[size_t(slot)] = method;
            else if (slot != kSlotStartNotCoroutine && slot != kSlotMainNotCoroutine)
                ReportScriptError(Format("Script error (%s): %s() can not be a coroutine.", className, name), context);
            continue;
        }
        m_Methods[size_t(slot)] = method;
    }

    for (int i = 0; i < messageCount; ++i)
    {
        const MessageRecord record = messages.GetMessageRecord(i);
        if ((record.options & MessageRecord::kSendToScripts) == 0 || record.name == nullptr)
            continue;
        auto found = byName.find(record.name);
        if (found == byName.end())
            continue;
        // Only a warning: the method still goes through the checks below and gets its slot.
        if (std::strcmp(record.name, "OnLevelWasLoaded") == 0)
            LogString(Format("%s was found on %s\n%s", record.name, className,
                                 "This message has been deprecated and will be removed in a later version of Norva.\nAdd a delegate to SceneManager.sceneLoaded "
                                 "instead to get notifications after scene loading has completed"),
                      0, "", 0, kLogModeWarning, 0, 0);
        ScriptingMethodPtr method = found->second;
        const std::string prefix = std::string("Script error: ") + record.name + "\n";
        const int parameterCount = GetManagedMethodParamCount(method);
        if (parameterCount >= 2)
        {
            ReportScriptError(prefix + "The message must have 0 or 1 parameters.\nThe message will be ignored.", context);
            continue;
        }
        if (parameterCount == 1)
        {
            // A null type means the message carries nothing, so a parameter could not be filled. A
            // method without parameters is accepted for either kind of message.
            const TypeRecord* parameterType = messages.GetMessageParameterType(i);
            if (parameterType == nullptr)
            {
                ReportScriptError(prefix + "The message may not have any parameters.\nThe message will be ignored.", context);
                continue;
            }
            ScriptingClassPtr parameter = GetManagedClassFromType(GetManagedMethodParamType(method, 0));
            if (!AcceptsMessageParameter(record, parameterType, parameter))
            {
                ReportScriptError(prefix + "This message parameter has to be of type: " + parameterType->name + "\nThe message will be ignored.", context);
                continue;
            }
        }
        m_Methods[size_t(kScriptMessageSlotBase + i)] = method;
    }

    // The messages this build sends scripts, without the host's own names.
    std::vector<const char*> messageNames;
    for (int slot = 0; slot < kScriptMessageSlotBase; ++slot)
    {
        const char* name = g_BuiltinSlotNames[slot];
        if (name != nullptr && std::strcmp(name, "Main") != 0 && std::strncmp(name, "__", 2) != 0 && std::strstr(name, "INTERNAL") == nullptr)
            messageNames.push_back(name);
    }
    for (int i = 0; i < messageCount; ++i)
    {
        const MessageRecord record = messages.GetMessageRecord(i);
        if ((record.options & MessageRecord::kSendToScripts) != 0 && record.name != nullptr)
            messageNames.push_back(record.name);
    }
    WarnOfMethodsNamedLikeMessages(m_Class, messageNames);

    ScriptingClassPtr rpc = GetCoreScriptingClasses().rpc;
    if (g_RPCMethodHook != nullptr && rpc != nullptr)
    {
        // Runs over the whole chain rather than byName, so overloads and overridden base methods
        // carrying the attribute reach the hook too.
        for (ScriptingMethodPtr method : chain)
        {
            if (IsManagedMethodInstance(method) && ManagedMethodHasAttribute(method, rpc))
                g_RPCMethodHook(GetManagedMethodName(method));
        }
    }

    // Zero stands for "no order given", and only then is the class's attribute asked. An order
    // stored with the script therefore wins over the attribute.
    if (m_ExecutionOrder == 0)
    {
        if (const ManagedAttributeManager* attributes = GetManagedAttributeManager())
            m_ExecutionOrder = attributes->GetDefaultExecutionOrderFor(m_Class);
    }
    ScriptingClassPtr stateMachine = GetCoreScriptingClasses().stateMachineBehaviour;
    m_IsStateMachineBehaviour = stateMachine != nullptr && IsManagedSubclassOf(m_Class, stateMachine);
    ScriptingClassPtr shared = GetCoreScriptingClasses().sharedBetweenAnimatorsAttribute;
    m_IsSharedBetweenAnimators = shared != nullptr && ManagedClassHasAttribute(m_Class, shared);
}

ManagedScriptCache::~ManagedScriptCache()
{
    // The exchange empties the member as it takes the pointer out, so the cache freed here can no
    // longer be reached through the record.
    FreeManagedFieldCommandCache(m_FieldCommands.exchange(nullptr));
}

void ManagedScriptCache::Release()
{
    // The count drops under the same lock that lookups hold, so no other thread can find the
    // record and retain it between the last release and the erase. The lock is not part of the
    // record, so it can still be held while the record is deleted.
    std::lock_guard<std::recursive_mutex> guard(RecordsLock());
    if (--m_RefCount > 0)
        return;
    auto& records = Records();
    auto found = records.find(m_Class);
    // Erases the entry only if it is this very record, so another record under the same class
    // would stay listed.
    if (found != records.end() && found->second == this)
        records.erase(found);
    delete this;
}

ManagedScriptCache* GetOrCreateManagedScriptCache(ScriptingClassPtr klass, bool /*isEditorScript*/, const Object* context, int32_t executionOrder)
{
    std::lock_guard<std::recursive_mutex> guard(RecordsLock());
    auto& records = Records();
    auto found = records.find(klass);
    if (found != records.end())
    {
        // The record is shared by every script of the class, so the latest non-zero order applies
        // to all of them; a script with order 0 leaves the present value, which may come from the
        // attribute.
        if (executionOrder != 0)
            found->second->m_ExecutionOrder = executionOrder;
        // Retained before the lock is let go, and balanced by the caller's Release.
        found->second->Retain();
        return found->second;
    }
    ManagedScriptCache* cache = new ManagedScriptCache();
    cache->m_Class = klass;
    // Must be set before Build, which asks the class's attribute when the order is 0.
    cache->m_ExecutionOrder = executionOrder;
    // This first reference belongs to the caller; the map's entry does not count, so the record
    // goes away when its last user releases it.
    cache->m_RefCount = 1;
    cache->Build(context);
    records.emplace(klass, cache);
    return cache;
}
