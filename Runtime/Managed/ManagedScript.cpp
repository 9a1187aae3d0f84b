/*
 * Ties a script asset's stored names to its managed class and answers the engine's questions about
 * script classes. Awakening, on the main thread or on a loading thread attached to the runtime,
 * looks the class up through the scripting manager and takes a counted reference to the class's
 * shared cache record. Init lists a script in the manager's m_Scripts, and the find functions
 * search that list by class or by name. The seam functions build on them: they find or create the
 * script of a class and hand out attribute answers that are kept until the seam is removed.
 */
#include "Runtime/Managed/ManagedScript.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(ManagedScript)
NORVA_IMPLEMENT_OBJECT_FACTORY(ManagedScript)

template<>
const TypeRecord* TypeOf<ManagedScript>()
{
    return &ManagedScript::s_TypeRecord;
}

ManagedScript::ManagedScript(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_ExecutionOrder(0), m_Cache(nullptr), m_IsEditorScript(false)
{
}

ManagedScript::~ManagedScript()
{
    ReleaseCache();
}

void ManagedScript::CleanupBeforeDestroy()
{
    // The base destructor path may come here again through ~ManagedScript; ReleaseCache nulls
    // m_Cache, so the reference is given back once.
    ReleaseCache();
    Super::CleanupBeforeDestroy();
}

// The mode bit of value 2 means the threaded awake came first. Mode 4, which
// CreateManagedScriptForClass passes, has it clear, so the lookup runs; mode 2 or 6 skips the
// lookup when m_Cache is already set.
void ManagedScript::AwakeAfterLoad(int mode)
{
    // A script whose loading thread could not call into the runtime has no
    // cache yet: it is built here instead.
    if ((mode & 2) == 0 || m_Cache == nullptr)
        FindClassAndRebuildCache();
}

void ManagedScript::AwakeAfterLoadThreaded()
{
    if (Thread::CurrentThreadIsMainThread())
    {
        FindClassAndRebuildCache();
        return;
    }
    // Building the record may run managed code (the class's execution-order
    // attribute): the loading thread must be known to the runtime first.
    trx::Domain* domain = GetManagedDomain();
    // Returning here leaves m_Cache as it was; when it is null, AwakeAfterLoad builds the record
    // later. No detach is due, because no attachment was made.
    if (domain == nullptr || AttachCurrentThreadToManagedRuntime(domain) == nullptr)
        return;
    FindClassAndRebuildCache();
    // Pairs with the successful attach above. Attachment slots are few, so one that is not given
    // back would keep later loading threads out.
    DetachCurrentThreadFromManagedRuntime();
}

// Only the names change here: a record already held still belongs to the old class until
// FindClassAndRebuildCache runs.
void ManagedScript::Init(std::string_view scriptText, std::string_view className, std::string_view nameSpace, std::string_view assemblyName, bool isEditorScript)
{
    SetScriptText(scriptText, false);
    m_ClassName.assign(className);
    m_Namespace.assign(nameSpace);
    m_AssemblyName.assign(assemblyName);
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    // The manager keeps a set, so a script initialised twice is still listed once.
    RegisterScript(*this);
}

// A null class gives empty names. The image's name becomes the assembly name, which
// FindClassInAssembly matches when the script is awakened.
void ManagedScript::InitFromClass(ScriptingClassPtr klass)
{
    const trx::Image* image = klass != nullptr ? GetManagedClassImage(klass) : nullptr;
    const char* imageName = image != nullptr ? GetManagedImageName(image) : "";
    // The names end up in string_view parameters, which must not be made from a null pointer;
    // hence the empty string for a missing image name.
    Init("", klass != nullptr ? GetManagedClassName(klass) : "", klass != nullptr ? GetManagedClassNamespace(klass) : "", imageName != nullptr ? imageName : "",
         false);
}

ScriptingClassPtr ManagedScript::GetClass() const
{
    return m_Cache != nullptr ? m_Cache->GetClass() : nullptr;
}

int32_t ManagedScript::GetScriptType() const
{
    return m_Cache != nullptr ? m_Cache->GetScriptType() : kScriptTypeUnclassified;
}

std::string ManagedScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

// Without a manager, or when no class matches, klass is null and the record of the null class is
// taken. m_Cache is then set all the same, GetClass answers null and GetScriptType answers
// kScriptTypeNoClass instead of kScriptTypeUnclassified.
void ManagedScript::FindClassAndRebuildCache()
{
    const ManagedManager* manager = GetScriptingManager();
    ScriptingClassPtr klass =
        manager != nullptr ? manager->FindClassInAssembly(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassName().c_str()) : nullptr;
    RebuildCache(klass);
}

void ManagedScript::RebuildCache(ScriptingClassPtr klass)
{
    // The new record first: releasing the old one may free it when both are
    // the same record.
    ManagedScriptCache* cache = GetOrCreateManagedScriptCache(klass, m_IsEditorScript, this, m_ExecutionOrder);
    ReleaseCache();
    m_Cache = cache;
}

void ManagedScript::ReleaseCache()
{
    if (m_Cache != nullptr)
    {
        m_Cache->Release();
        m_Cache = nullptr;
    }
}

template<class TransferFunction>
void ManagedScript::Transfer(TransferFunction& transfer)
{
    // The text fields of a text asset are not stored for scripts.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    // A remap pass skips all the fields below, none of which is an object reference.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 0x10);
        StoredHash128 hash{m_PropertiesHash};
        transfer.Transfer(hash, "m_PropertiesHash", 0x10);
        transfer.Transfer(m_ClassName, "m_ClassName", 0x10);
        transfer.Transfer(m_Namespace, "m_Namespace", 0x10);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", 0x10);
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
        if constexpr (TransferFunction::kIsConverting)
        {
            // Version 1 data names the assembly by an identifier instead of a file name. An
            // identifier "Foo" becomes "Assembly - Foo.dll", while the two special names map to
            // the engine's and the editor's own assemblies and also set the namespace. Later
            // versions already hold the file name and must not pass through here, or it would be
            // wrapped a second time.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                std::string identifier;
                transfer.Transfer(identifier, "m_AssemblyIdentifier");
                if (transfer.LastFieldWasRead())
                    m_AssemblyName = identifier;
                if (m_AssemblyName == "Norva Engine Special")
                {
                    m_AssemblyName = kEngineAssembly;
                    m_Namespace = "NorvaEngine";
                }
                else if (m_AssemblyName == "Norva Editor Special")
                {
                    m_AssemblyName = "NorvaEditor.dll";
                    m_Namespace = "NorvaEditor";
                }
                else
                    m_AssemblyName = "Assembly - " + m_AssemblyName + ".dll";
            }
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(ManagedScript)

ManagedScript* CreateManagedScriptForClass(ScriptingClassPtr klass)
{
    auto* script = static_cast<ManagedScript*>(Object::Produce(TypeOf<ManagedScript>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    // Lists the script before it has a record. FindScriptForClass does not match it until the next
    // call has built one, since GetClass answers null without a record.
    script->InitFromClass(klass);
    // Mode 4 lacks the bit of value 2, so the class lookup and the cache build happen here and
    // now.
    script->AwakeAfterLoad(4);
    return script;
}

void RegisterScript(ManagedScript& script)
{
    if (ManagedManager* manager = GetScriptingManager())
        manager->m_Scripts.insert(PPtr<ManagedScript>(&script));
}

namespace
{
// Walks the listed scripts in the set's order and returns the first that satisfies the predicate.
// The predicate gets a resolved script, never null.
template<class Matches>
ManagedScript* FindListedScript(const Matches& matches)
{
    ManagedManager* manager = GetScriptingManager();
    if (manager == nullptr)
        return nullptr;
    // A copy: resolving a script may load it, and loading may list more.
    const std::vector<PPtr<ManagedScript>> listed(manager->m_Scripts.begin(), manager->m_Scripts.end());
    for (const PPtr<ManagedScript>& entry : listed)
    {
        // The conversion to a plain pointer resolves the reference, which may load the object.
        ManagedScript* script = entry;
        if (script != nullptr && matches(*script))
            return script;
    }
    return nullptr;
}
} // namespace

ManagedScript* FindScriptForClass(ScriptingClassPtr klass)
{
    // A script whose class is missing also answers null from GetClass, so a null klass would match
    // the first broken script.
    if (klass == nullptr)
        return nullptr;
    return FindListedScript([klass](const ManagedScript& script) { return script.GetClass() == klass; });
}

// Compares the bare class name. When two namespaces hold a class of the same name, the one listed
// first is returned.
ManagedScript* FindScriptByClassName(std::string_view name)
{
    return FindListedScript([name](const ManagedScript& script) { return script.GetScriptClassName() == name; });
}

std::string GetScriptTypeWarning(int32_t code, std::string_view className)
{
    const std::string name = className.empty() ? std::string("Unknown") : std::string(className);
    switch (code)
    {
    case -1: return Format("The class named '%s' is not yet initialized!", name.c_str());
    case -2: return Format("The class named '%s' is not derived from ManagedBehaviour or ScriptableObject!", name.c_str());
    case -3: return Format("The class named '%s' does not exist!", name.c_str());
    case -4: return Format("The class named '%s' is abstract. The script class can't be abstract!", name.c_str());
    case -5: return Format("The class named '%s' is an interface. The script can't be an interface!", name.c_str());
    case -6: return Format("The class named '%s' is generic. Generic ManagedBehaviours are not supported!", name.c_str());
    case -7: return "The referenced script on this Behaviour is missing!";
    default: return std::string();
    }
}

namespace
{
// A class's attributes never change while the runtime runs, and the add
// rules hold on to one answer while they recurse into the classes it
// names: each class is asked once and its answer stays where it is.
struct ScriptAttributeAnswers
{
    ScriptingClassPtr singleInstanceClass = nullptr;
    std::vector<ScriptingClassPtr> requiredTypes;
};

std::unordered_map<ScriptingClassPtr, ScriptAttributeAnswers>& AttributeAnswers()
{
    // Allocated once and never destroyed, so no destructor runs at program exit. References to
    // elements of an unordered_map survive rehashing, which lets callers keep pointers into an
    // answer while others are added.
    static auto* answers = new std::unordered_map<ScriptingClassPtr, ScriptAttributeAnswers>();
    return *answers;
}

const ScriptAttributeAnswers& AnswersFor(ScriptingClassPtr klass)
{
    auto& answers = AttributeAnswers();
    auto found = answers.find(klass);
    if (found != answers.end())
        return found->second;
    // Filled as a local and stored at the end, so no half-filled answer can be found in the map
    // while the attribute manager is being asked.
    ScriptAttributeAnswers answer;
    if (const ManagedAttributeManager* attributes = GetManagedAttributeManager())
    {
        answer.singleInstanceClass = attributes->GetParentTypeDisallowingMultipleInclusion(klass);
        if (ScriptingArrayPtr required = attributes->GetRequiredComponents(klass))
        {
            const int64_t count = GetManagedArrayLength(required);
            for (int64_t i = 0; i < count; ++i)
            {
                ScriptingObjectPtr type = *static_cast<ScriptingObjectPtr*>(GetManagedArrayElementPtr(required, i, sizeof(ScriptingObjectPtr)));
                // A null entry keeps its place as a null class, so requiredTypes is as long as the
                // managed array.
                answer.requiredTypes.push_back(type != nullptr ? GetClassFromSystemType(type) : nullptr);
            }
        }
    }
    // emplace leaves an entry that is already there untouched, so the reference returned is to the
    // stored answer in either case.
    return answers.emplace(klass, std::move(answer)).first->second;
}

bool GetScriptInfoForRules(ScriptingClassPtr klass, ManagedScriptInfo& out)
{
    ManagedScript* script = FindScriptForClass(klass);
    // A script component runs a listed script: a behaviour class that has
    // none (added by type, or required by another script) gets one.
    ScriptingClassPtr behaviourClass = GetCoreScriptingClasses().managedBehaviour;
    // The behaviour base class itself gets no script, and neither does a class outside it, such as
    // a ScriptableObject; for those the function answers false unless a script is already listed.
    if (script == nullptr && behaviourClass != nullptr && klass != behaviourClass && IsManagedSubclassOf(klass, behaviourClass))
        script = CreateManagedScriptForClass(klass);
    if (script == nullptr)
        return false;
    out.state = script->GetScriptType();
    out.isEditorScript = script->IsEditorScript();
    // Points into the script's own string, so it holds only while the script lives and keeps its
    // name.
    out.scriptName = script->GetScriptClassName().c_str();
    const ScriptAttributeAnswers& answers = AnswersFor(klass);
    out.singleInstanceClass = answers.singleInstanceClass;
    // Points into the stored answer, which stays in place until RemoveManagedScriptSeam clears the
    // map.
    out.requiredTypes = answers.requiredTypes.data();
    out.requiredTypeCount = answers.requiredTypes.size();
    return true;
}

ScriptingClassPtr FindListedScriptClass(const char* name)
{
    // The name becomes a string_view, so it must not be null.
    ManagedScript* script = FindScriptByClassName(name);
    return script != nullptr ? script->GetClass() : nullptr;
}

ScriptingClassPtr ManagedClassOfClassID(int32_t classID)
{
    const TypeRecord* type = FindTypeByClassID(classID);
    return type != nullptr ? GetManagedClassOfNativeType(type) : nullptr;
}

const ManagedScriptSeam kScriptSeam = {&GetScriptInfoForRules, &FindListedScriptClass, &ManagedClassOfClassID};
} // namespace

void InstallManagedScriptSeam()
{
    SetManagedScriptSeam(&kScriptSeam);
}

void RemoveManagedScriptSeam()
{
    // The seam goes first, so that no rule can ask through it once the answers, and the pointers
    // handed out from them, are gone. The answers are keyed by class pointers of the running
    // runtime and must not outlive it.
    SetManagedScriptSeam(nullptr);
    AttributeAnswers().clear();
}
