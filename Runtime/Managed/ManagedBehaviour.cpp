/*
 * Runs a managed script class as an engine component: it binds a script to a managed instance,
 * calls its event methods and drives its coroutines, delayed invokes and stored fields. Changing
 * the script goes through ChangeScriptInstance, which takes the component off the managers,
 * rebuilds cache, method table and instance, and puts it back. Awakening binds a script that
 * loading left pending; AddToManager registers the component by the methods it has and calls Awake
 * and OnEnable, and RunStart comes before the first update. Script code may destroy the component,
 * so callers keep its instance ID and ask StillAlive before going on.
 */
#include "Runtime/Managed/ManagedBehaviour.h"

#include <cstring>
#include <string>

#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/Coroutine.h"
#include "Runtime/Managed/LazyScriptCache.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/IAnimation.h"
#include "Runtime/core/object/IAudio.h"
#include "Runtime/core/object/IIMGUI.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/IPhysics2D.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/web/WWWWait.h"

NORVA_IMPLEMENT_OBJECT(ManagedBehaviour)
NORVA_IMPLEMENT_OBJECT_FACTORY(ManagedBehaviour)

namespace
{
// Start runs before everything else of the first frame that reaches it.
constexpr float kStartDelay = -10.0f;
// Unlike kInvokeMode below, this mode includes the startup frame, so a queued Start can run there
// as well.
constexpr int32_t kStartMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kRunStartupFrame;
} // namespace

// Each list node is given this object to call back. The method table and cache start null, so
// GetMethod answers null until a script is bound.
ManagedBehaviour::ManagedBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_DidAwake(false), m_DidStart(false), m_IsBeingDestroyed(false), m_ScriptPending(false), m_UseGUILayout(true),
      m_CalledByPasses(false), m_Methods(nullptr), m_UpdateNode(this), m_Cache(nullptr), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_Class(nullptr), m_RenderObjectNode(this), m_GUINode(this),
      m_GUILayoutValue(1), m_CoroutineHead(nullptr)
{
}

// Covers an object destroyed without CleanupBeforeDestroy. ReleaseScriptInstance nulls m_Cache
// after giving it back, so the reference is not released twice.
ManagedBehaviour::~ManagedBehaviour()
{
    if (m_Cache != nullptr)
        m_Cache->Release();
}

namespace
{
constexpr int32_t kEnabledBindingKind = 24;
constexpr int32_t kBoolPseudoClassID = 100001;

// Animation clips switch script components on and off through "m_Enabled".
class ManagedBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    ~ManagedBehaviourPropertyBinding() = default;
    float GetFloatValue(const BoundCurve& bound) const override
    {
        const auto* behaviour = static_cast<const ManagedBehaviour*>(bound.targetObject);
        return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
    }
    // Curves carry floats, so a value within 0.001 of zero counts as off: 0.0005 disables the
    // behaviour, while 0.5 and -1 enable it. A target that is null is skipped.
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        if (auto* behaviour = static_cast<ManagedBehaviour*>(bound.targetObject))
            behaviour->SetEnabled(value > 0.001f || value < -0.001f);
    }
    // The switch is a number, and GenerateBinding refuses pointer curves, so the two pointer
    // accessors have nothing to carry.
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding&) const override
    {
        return !isPPtrCurve && attribute == "m_Enabled";
    }
    // A target of another type is refused with -1; otherwise the value is bound as a bool,
    // although the curve itself supplies floats.
    int32_t BindValue(Object& target, const GenericBinding&, BoundCurve&) const override
    {
        return target.Is<ManagedBehaviour>() ? kBoolPseudoClassID : -1;
    }
};

// Set by InitializeClass when it registers the binding. The null test there prevents a second
// registration, and the one in CleanupClass skips the work when nothing was registered.
ManagedBehaviourPropertyBinding* s_PropertyBinding = nullptr;
} // namespace

void ManagedBehaviour::CleanupClass()
{
    SetCameraFilterSourcesHook(nullptr);
    if (s_PropertyBinding == nullptr)
        return;
    // Unregistered before it is freed: the module must not keep a freed binding.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterIAnimationBinding(ClassID::ManagedBehaviour, kEnabledBindingKind);
    NORVA_DELETE(s_PropertyBinding, kMemAnimation);
    s_PropertyBinding = nullptr;
}

namespace
{
// A camera added after its game object's scripts: the enabled ones with
// OnRenderImage join its filters now.
void CollectScriptFilters(Camera& camera)
{
    GameObject* owner = camera.GetGameObjectPtr();
    if (owner == nullptr)
        return;
    for (size_t i = 0; i < owner->GetComponentCount(); ++i)
    {
        Norva::Component& component = owner->GetComponentAtIndex(i);
        // A script that is not in the managers yet is skipped, because its own AddToManager adds
        // its filter later.
        if (component.Is<ManagedBehaviour>() && static_cast<ManagedBehaviour&>(component).IsAddedToManager())
            static_cast<ManagedBehaviour&>(component).UpdateCameraImageFilter(true);
    }
}
} // namespace

void ManagedBehaviour::InitializeClass()
{
    SetCameraFilterSourcesHook(&CollectScriptFilters);
    IAnimation* animation = GetIAnimation();
    // Without an animation module there is nothing to register with, and the component works
    // without the binding.
    if (animation != nullptr && s_PropertyBinding == nullptr)
    {
        s_PropertyBinding = NORVA_NEW(ManagedBehaviourPropertyBinding, kMemAnimation)();
        animation->RegisterIAnimationBinding(ClassID::ManagedBehaviour, kEnabledBindingKind, s_PropertyBinding);
    }
    // Engine messages to a script component come in through these two: CanHandleMessage tells
    // whether the script has a method for a message, and ForwardMessage calls it.
    GetMessageHandlerTable().SetForwarder(TypeOf<ManagedBehaviour>(), &ManagedBehaviour::ForwardMessage, &ManagedBehaviour::CanHandleMessage);
    // Lets the file writer learn which script an object runs; an object of another type answers
    // kInstanceIDNone.
    SerializedFileWriter::SetScriptOfObjectFunction([](Object& object) {
        return object.Is<ManagedBehaviour>() ? static_cast<ManagedBehaviour&>(object).GetScript().GetInstanceID() : kInstanceIDNone;
    });
}

const char* ManagedBehaviour::GetScriptClassName() const
{
    return GetManagedClassName(m_Class);
}

int32_t ManagedBehaviour::GetScriptType() const
{
    return m_Cache != nullptr ? m_Cache->GetScriptType() : kScriptTypeUnclassified;
}

// Without a cache the order is 0, the same value RebuildScriptInstance gives a class that has no
// script.
int32_t ManagedBehaviour::GetExecutionOrder() const
{
    return m_Cache != nullptr ? m_Cache->GetExecutionOrder() : 0;
}

// Answers null while no usable class is bound or the instance is gone. RebuildScriptInstance sets
// m_Methods only after m_Cache, so a non-null table means there is a cache to ask for message
// slots. Slots below kScriptMessageSlotBase index the table unchecked and must be valid slot
// constants.
ScriptingMethodPtr ManagedBehaviour::GetMethod(int slot) const
{
    if (m_Methods == nullptr || GetInstance() == nullptr)
        return nullptr;
    // Message slots are checked against the table's size.
    return slot < kScriptMessageSlotBase ? m_Methods[slot] : m_Cache->GetMethod(slot);
}

// The ID must have been read before the script was called. The registry is asked first because
// this object may already be freed, and GetInstance would then read freed memory.
bool ManagedBehaviour::StillAlive(InstanceID id) const
{
    return IsObjectStillRegistered(id, this) && GetInstance() != nullptr;
}

// --- binding the script ---

const char* ManagedBehaviour::GetName() const
{
    // An object without a game object, such as a scripted asset, has its own name in m_Name; a
    // component leaves the name to its base class.
    return GetGameObjectPtr() != nullptr ? Behaviour::GetName() : m_Name.c_str();
}

void ManagedBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        Behaviour::SetName(name);
    else
        m_Name.assign(name != nullptr ? name : "");
}

// Prefers the script's own full name and falls back to the class in the cache. A class Door in
// namespace Game gives "Game.Door", one without a namespace gives "Door", and with neither script
// nor class the result is empty.
std::string ManagedBehaviour::GetScriptDisplayName() const
{
    if (const ManagedScript* script = m_Script)
        return script->GetScriptFullClassName();
    ScriptingClassPtr klass = m_Cache != nullptr ? m_Cache->GetClass() : nullptr;
    if (klass == nullptr)
        return std::string();
    const char* nameSpace = GetManagedClassNamespace(klass);
    return nameSpace != nullptr && nameSpace[0] != 0 ? std::string(nameSpace) + "." + GetManagedClassName(klass) : std::string(GetManagedClassName(klass));
}

// Silent when a class is bound, so callers can use it after any assignment that changed nothing.
void ManagedBehaviour::WarnIfScriptMissing() const
{
    if (m_Cache != nullptr && m_Cache->GetClass() != nullptr)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    WarningStringObject(Format("The referenced script on this Behaviour (Game Object '%s') is missing!",
                               gameObject != nullptr && gameObject->GetName()[0] != 0 ? gameObject->GetName() : "<null>"),
                        GetInstanceID());
}

// Binds by class instead of by script. A null class leaves the current binding alone. A class that
// belongs to a usable script goes through SetScript, so that m_Script is recorded and can be
// stored; a class without a script gets its instance directly.
void ManagedBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    if (klass == nullptr)
    {
        WarnIfScriptMissing();
        return;
    }
    ManagedScript* script = FindScriptForClass(klass);
    if (script == nullptr)
    {
        ChangeScriptInstance(klass, existing, nullptr);
        return;
    }
    if (!IsValidScriptType(script->GetScriptType()))
    {
        ErrorStringObject(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", GetManagedClassName(klass)),
                          GetInstanceID());
        ChangeScriptInstance(klass, existing, nullptr);
        return;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorStringObject(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", GetManagedClassName(klass)),
                          GetInstanceID());
        ChangeScriptInstance(klass, existing, nullptr);
        return;
    }
    SetScript(PPtr<ManagedScript>(script), existing);
}

bool ManagedBehaviour::CanAssignScript(PPtr<ManagedScript> reference) const
{
    return CanAssignResolvedScript(reference);
}

// Null passes because it clears the component. Without a game object, an object that has no script
// yet takes any class, and one that runs a scripted asset takes anything but a behaviour class. In
// the remaining cases scripted assets and type 2 are refused.
bool ManagedBehaviour::CanAssignResolvedScript(const ManagedScript* script) const
{
    if (script == nullptr)
        return true;
    const int32_t type = script->GetScriptType();
    if (GetGameObjectPtr() == nullptr)
    {
        if (m_Script.IsNull())
            return true;
        if (m_Cache != nullptr && m_Cache->GetScriptType() == kScriptTypeScriptableObject)
            return type != kScriptTypeBehaviour;
    }
    // A script component cannot run a scripted asset's class.
    return type != kScriptTypeScriptableObject && type != 2;
}

void ManagedBehaviour::SetScript(PPtr<ManagedScript> reference, ScriptingObjectPtr existing)
{
    // Assigning the same script again must not rebuild the instance, since its field values would
    // be lost. BindPendingScript clears m_Script first to get past this test.
    if (reference == m_Script)
    {
        WarnIfScriptMissing();
        return;
    }
    AssignScript(reference, reference, existing);
}

// Takes the script already resolved, so that ApplyStoredScript can pass the one it found alive. A
// refused script is handled like null: the reference is cleared and the component ends up without
// an instance.
void ManagedBehaviour::AssignScript(PPtr<ManagedScript> reference, ManagedScript* script, ScriptingObjectPtr existing)
{
    if (!CanAssignResolvedScript(script))
    {
        ErrorStringObject(Format("The script '%s' can not be run by this component: its class is not a script component's.", script->GetScriptFullClassName().c_str()),
                          GetInstanceID());
        script = nullptr;
    }
    // Set before the rebuild, because the warnings given there name the script through m_Script.
    m_Script = script != nullptr ? reference : PPtr<ManagedScript>();
    ChangeScriptInstance(script != nullptr ? script->GetClass() : nullptr, existing, script);
}

// An object bound by class alone has no script reference to copy, so its class is used. Passing no
// existing object gives this one an instance of its own; field values are not copied here.
void ManagedBehaviour::CopyScriptFrom(const ManagedBehaviour& other)
{
    if (!other.m_Script.IsNull())
        SetScript(other.m_Script, nullptr);
    else
        SetScriptClass(other.m_Class, nullptr);
}

namespace
{
// Scripting from the reading thread: the main thread always may; another
// thread is attached for the read (the runtime counts nested attachments).
class ReadingThreadAttachment
{
public:
    // On the main thread nothing is attached, so m_Attached stays false and the destructor does
    // not detach that thread. Elsewhere managed code may be called only if a domain exists and
    // attaching succeeded.
    ReadingThreadAttachment() : m_Attached(false), m_Usable(Thread::CurrentThreadIsMainThread())
    {
        if (m_Usable)
            return;
        trx::Domain* domain = GetManagedDomain();
        m_Attached = domain != nullptr && AttachCurrentThreadToManagedRuntime(domain) != nullptr;
        m_Usable = m_Attached;
    }
    ~ReadingThreadAttachment()
    {
        if (m_Attached)
            DetachCurrentThreadFromManagedRuntime();
    }
    // A copy would detach the thread a second time, so copying is ruled out.
    ReadingThreadAttachment(const ReadingThreadAttachment&) = delete;
    ReadingThreadAttachment& operator=(const ReadingThreadAttachment&) = delete;
    bool CanCallManagedCode() const { return m_Usable; }

private:
    bool m_Attached;
    bool m_Usable;
};

// Whether the stored object goes on past the script reference: a stored
// binary object ends with it when its script had no instance to write.
template<class TransferFunction>
bool StoredFieldsFollow(TransferFunction& transfer)
{
    // Only a transfer whose cached reader can count the bytes left is able to tell. For the others
    // the answer is yes, so their warning does not depend on a size.
    if constexpr (requires { transfer.GetCachedReader().GetBytesLeft(); })
        return transfer.GetCachedReader().GetBytesLeft() > 0;
    else
        return true;
}

// The script of a reference when it is alive; never loads it (a reference
// read while loading must not start a load).
ManagedScript* FindLiveScript(InstanceID id)
{
    Object* object = id != kInstanceIDNone ? FindObjectByInstanceID(id, true) : nullptr;
    return object != nullptr && object->Is<ManagedScript>() ? static_cast<ManagedScript*>(object) : nullptr;
}
} // namespace

// Returns true when the reference was settled now, and false when it was only recorded for
// BindPendingScript to handle at awakening.
bool ManagedBehaviour::ApplyStoredScript(PPtr<ManagedScript> reference, bool canCreate)
{
    ManagedScript* script = FindLiveScript(reference.GetInstanceID());
    // The scripts are loaded before what uses them, so the script is
    // normally here and the instance is made now, ready for the stored
    // fields that follow. A missing reference is reported at awakening, on
    // the main thread.
    const bool bindNow = reference.IsNull() ? Thread::CurrentThreadIsMainThread() : canCreate && script != nullptr && script->HasResolvedClass();
    if (bindNow)
    {
        m_ScriptPending = false;
        if (reference == m_Script)
            WarnIfScriptMissing();
        else
            AssignScript(reference, script, nullptr);
        return true;
    }
    // Only the reference is kept here. The flag makes BindPendingScript build the instance later,
    // even though m_Script will then already hold this value.
    m_Script = reference;
    m_ScriptPending = true;
    return false;
}

void ManagedBehaviour::BindScriptWhileLoading(InstanceID script)
{
    // Must live until ApplyStoredScript returns, because that call may construct the managed
    // instance on this thread.
    const ReadingThreadAttachment attachment;
    ApplyStoredScript(PPtr<ManagedScript>(script), attachment.CanCallManagedCode());
}

void ManagedBehaviour::BindPendingScript()
{
    if (!m_ScriptPending)
        return;
    m_ScriptPending = false;
    const PPtr<ManagedScript> reference = m_Script;
    if (ManagedScript* script = reference)
    {
        // A script can be loaded without its class having been looked up. That has to happen
        // before SetScript, which takes the class from the script.
        if (!script->HasResolvedClass())
            script->FindClassAndRebuildCache();
    }
    // SetScript does nothing for a reference equal to m_Script, so the recorded one is taken out
    // first. Without this the component would keep its reference but never get an instance.
    m_Script = PPtr<ManagedScript>();
    if (reference.IsNull())
        WarnIfScriptMissing();
    else
        SetScript(reference, nullptr);
}

// The manager lists were joined according to the old class's methods, so a registered component
// leaves with its old instance and enters with the new one. OnDisable therefore goes to the old
// instance and OnEnable to the new. A component that was not registered is only rebuilt.
void ManagedBehaviour::ChangeScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, ManagedScript* script)
{
    const bool registered = IsAddedToManager();
    if (registered)
        RemoveFromManager();
    RebuildScriptInstance(klass, existing, script);
    if (registered)
        AddToManager();
}

void ManagedBehaviour::ReleaseScriptInstance()
{
    if (ScriptingObjectPtr instance = GetInstance())
    {
        // Scripts may still refer to the managed object after this one is gone, so its native
        // pointer is cleared before this side drops the link.
        SetNativeObject(instance, nullptr);
        SetScriptingObject(nullptr);
    }
    // The table belongs to the cache, so the pointer into it is dropped before the cache is
    // released. With m_CalledByPasses false the update passes leave the component alone.
    m_Methods = nullptr;
    m_CalledByPasses = false;
    if (m_Cache != nullptr)
    {
        m_Cache->Release();
        m_Cache = nullptr;
    }
}

// Leaves the object in one of two states: bound, with instance, table and m_CalledByPasses set up,
// or inert, with m_Methods null so that GetMethod finds nothing. An early return gives the inert
// state, though m_Class and m_Cache may still be set for names and type queries.
void ManagedBehaviour::RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, ManagedScript* script)
{
    ReleaseScriptInstance();
    m_Class = klass;
    // A script supplies its own execution order and editor flag. A bare class gets order 0, and
    // with neither there is nothing to build.
    if (script != nullptr)
        m_Cache = GetOrCreateManagedScriptCache(script->GetClass(), script->IsEditorScript(), this, script->GetExecutionOrder());
    else if (klass != nullptr)
        m_Cache = GetOrCreateManagedScriptCache(klass, false, this, 0);
    else
        return;
    if (!m_Cache->IsUsable())
    {
        WarningStringObject(GetScriptTypeWarning(m_Cache->GetScriptType(), GetScriptDisplayName()), GetInstanceID());
        return;
    }
    // A scripted asset's class gets no instance on a game object; it would be driven there as a
    // component.
    if (m_Cache->GetScriptType() == kScriptTypeScriptableObject && GetGameObjectPtr() != nullptr)
        return;
    // Points into the cache's own storage, so it is valid only while the reference in m_Cache is
    // held.
    m_Methods = m_Cache->GetMethods().data();
    m_CalledByPasses = !m_Cache->IsStateMachineBehaviour();
    // A managed object that exists already is only linked to this one; no second object is
    // constructed for it.
    if (existing != nullptr)
    {
        LinkManagedWrapper(existing, this);
        return;
    }
    // A constructor that throws still leaves a wrapper behind. Its exception is logged, whereas a
    // null result means there is no instance at all.
    ScriptingExceptionPtr exception = nullptr;
    if (CreateAndConstructManagedWrapper(klass, this, &exception) == nullptr)
        WarningStringObject(Format("The script behaviour '%s' could not be instantiated!", GetScriptDisplayName().c_str()), GetInstanceID());
    else if (exception != nullptr)
        LogManagedException(exception, GetInstanceID());
}

// --- life cycle ---

bool ManagedBehaviour::CallMethod(ScriptingMethodPtr method)
{
    // Succeeds only if the method ran to its end. No arguments are passed, so a method with
    // parameters is refused, and an exception is logged and reported as false, which CallAwake
    // uses to disable the component.
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr || GetManagedMethodParamCount(method) > 0)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    InvokeManagedMethod(method, instance, nullptr, 0, &exception, false);
    if (exception != nullptr)
    {
        LogManagedException(exception, GetInstanceID());
        return false;
    }
    return true;
}

void ManagedBehaviour::CallAwake()
{
    // Set before any script code runs, so that an AddToManager reached from inside Awake does not
    // call Awake a second time.
    m_DidAwake = true;
    const InstanceID id = GetInstanceID();
    if (ScriptingMethodPtr internalAwake = GetMethod(kSlotInternalAwake))
    {
        CallMethod(internalAwake);
        if (!StillAlive(id))
            return;
    }
    if (ScriptingMethodPtr awake = GetMethod(kSlotAwake))
    {
        const bool succeeded = CallMethod(awake);
        // A script whose Awake failed is switched off, so OnEnable does not follow on a
        // half-prepared object. If Awake destroyed the component, nothing may be set on it.
        if (!succeeded && StillAlive(id))
            SetEnabled(false);
    }
}

// Several messages may share one bit, so the mask tells which groups of messages the script takes.
// A script with OnCollisionStay and OnTriggerStay gives 0x1 | 0x200 = 0x201, and one without an
// instance gives 0.
uint32_t ManagedBehaviour::GetSupportedMessageMask() const
{
    if (GetInstance() == nullptr || m_Cache == nullptr)
        return 0;
    // Messages the dispatcher has not numbered have no slot.
    const auto handles = [this](const MessageRecord& message) {
        // A negative index would land below kScriptMessageSlotBase and pick an unrelated
        // life-cycle method from the table.
        return message.messageIndex >= 0 && GetMethod(kScriptMessageSlotBase + message.messageIndex) != nullptr;
    };
    uint32_t mask = 0;
    if (handles(Messages::kOnCollisionStay))
        mask |= 0x1;
    if (handles(Messages::kOnCollisionEnter) || handles(Messages::kOnCollisionExit))
        mask |= 0x2;
    if (handles(Messages::kOnWillRenderObject))
        mask |= 0x10;
    if (handles(Messages::kOnAnimatorMove))
        mask |= 0x40;
    if (handles(Messages::kOnAnimatorIK))
        mask |= 0x80;
    if (handles(Messages::kOnCollisionEnter2D) || handles(Messages::kOnCollisionExit2D) || handles(Messages::kOnCollisionStay2D))
        mask |= 0x100;
    if (handles(Messages::kOnTriggerStay))
        mask |= 0x200;
    return mask;
}

void ManagedBehaviour::AwakeAfterLoad(int mode)
{
    // Comes first, because the message mask, the method lookups and the script type below depend
    // on the bound instance.
    BindPendingScript();
    // Renderers and physics ask the game object which gated messages its
    // components take; the script's answer is known only now. A behaviour
    // that only adds messages adds them to the game object's set, so an
    // object of many behaviours wakes in time linear in their number; one
    // that dropped some has the set made again from every component.
    if (GameObject* owner = GetGameObjectPtr())
    {
        const uint32_t messages = GetSupportedMessageMask();
        // True when no announced bit was lost. Going from 0x3 to 0x13 only adds 0x10, so the cheap
        // path serves; going from 0x3 to 0x1 drops 0x2, which another component may still need, so
        // the set is made again.
        if ((messages & m_AnnouncedMessages) == m_AnnouncedMessages)
            owner->AddSupportedMessages(messages);
        else
            owner->UpdateSupportedMessages();
        m_AnnouncedMessages = messages;
    }
    if (GetInstance() == nullptr || m_Cache == nullptr || m_Cache->IsStateMachineBehaviour())
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }
    const InstanceID id = GetInstanceID();
    const bool activeObject = GetGameObjectPtr() != nullptr && IsActive();
    // Animation wrote fields of this script directly.
    if ((mode & 0x10) != 0 && activeObject)
    {
        if (ScriptingMethodPtr applied = GetMethod(kSlotOnDidApplyAnimationProperties))
        {
            CallMethod(applied);
            if (!StillAlive(id))
                return;
        }
    }
    // An enabled component on an active object gets its Awake from AddToManager, so this branch
    // serves the rest. A disabled component on an active object gets Awake but no OnEnable, a
    // scripted asset gets both, and a component on an inactive object waits.
    if (!(GetEnabled() && activeObject))
    {
        const bool scriptedAsset = GetScriptType() == kScriptTypeScriptableObject;
        const bool needsAwake = !m_DidAwake && (scriptedAsset || activeObject);
        if (needsAwake)
        {
            CallAwake();
            if (!StillAlive(id))
                return;
            if (scriptedAsset)
            {
                if (ScriptingMethodPtr onEnable = GetMethod(kSlotOnEnable))
                {
                    CallMethod(onEnable);
                    if (!StillAlive(id))
                        return;
                }
            }
        }
    }
    Behaviour::AwakeAfterLoad(mode);
}

// Joins the lists first, then calls Awake and OnEnable, and adds the image and audio filters last.
// After each call into the script it stops if the component was destroyed or disabled.
void ManagedBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || m_Cache == nullptr || m_Cache->IsStateMachineBehaviour())
        return;
    const InstanceID id = GetInstanceID();
    // Start is queued, not called, so it runs after Awake and OnEnable. If a pass reaches the
    // component earlier, that pass runs Start itself and m_DidStart turns the queued call into a
    // no-op.
    if (GetMethod(kSlotStart) != nullptr || GetMethod(kSlotMain) != nullptr)
    {
        if (DelayedCallManager* delayed = GetDelayedCallManager())
            delayed->CallDelayed(&ManagedBehaviour::DelayedStartCall, id, nullptr, nullptr, kStartMode, kStartDelay);
    }
    const int32_t order = m_Cache->GetExecutionOrder();
    // A list is joined only if the class has its method, so a script without Update costs nothing
    // in that pass. The execution order decides its place there.
    if (GetMethod(kSlotUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kSlotFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kSlotLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kSlotOnRenderObject) != nullptr)
        AddRenderObjectListener(m_RenderObjectNode);
    if (GetMethod(kSlotOnGUI) != nullptr)
    {
        if (IIMGUI* gui = GetIIMGUI())
        {
            // Asked of the class at registration, before the node is in the list and a GUI pass
            // can reach the component.
            m_GUILayoutValue = gui->GetGUILayoutValue(m_Class);
            gui->RegisterGUIBehaviour(m_GUINode);
        }
        else
            LogString("OnGUI function detected on ManagedBehaviour, but not called, because IMGUI module is stripped.\n", 0, __FILE__, __LINE__, kLogModeLog, kInstanceIDNone, 0);
    }

    if (!m_DidAwake)
    {
        CallAwake();
        // Awake may have disabled the component, and CallAwake does so after an exception.
        // OnEnable must not follow in either case.
        if (!StillAlive(id) || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr onEnable = GetMethod(kSlotOnEnable))
    {
        if (IsActive())
        {
            CallMethod(onEnable);
            if (!StillAlive(id) || !GetEnabled())
                return;
        }
    }
    UpdateCameraImageFilter(true);
    if (IAudio* audio = GetIAudio())
    {
        // RemoveFromManager bypasses the filter's DSP and keeps it, so enabling the component
        // again has to switch it back in. The first time, it is created here.
        if (audiokit::DSP* unit = GetOrCreateAudioFilter())
            audio->SetDSPBypass(unit, false);
    }
}

audiokit::DSP* ManagedBehaviour::GetOrCreateAudioFilter()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    AudioCustomFilter* filter = GetAudioFilter();
    // Created once, and only for an active component whose script has OnAudioFilterRead. Others
    // get null and take no part in audio.
    if (filter == nullptr && GetMethod(kSlotOnAudioFilterRead) != nullptr && IsActive())
    {
        filter = audio->CreateAudioCustomFilter(*this);
        // The release order makes the finished filter visible to a thread that reads the pointer
        // with acquire order, as the exchange in CleanupBeforeDestroy does.
        m_AudioFilter.store(filter, std::memory_order_release);
    }
    return filter != nullptr ? audio->GetOrCreateFilterDSP(filter) : nullptr;
}

// Does nothing unless the script has OnRenderImage and its game object has a camera. GetMethod
// needs the instance, so a filter must be removed before ReleaseScriptInstance;
// ChangeScriptInstance keeps that order by leaving the managers first.
void ManagedBehaviour::UpdateCameraImageFilter(bool add)
{
    ScriptingMethodPtr method = GetMethod(kSlotOnRenderImage);
    GameObject* owner = GetGameObjectPtr();
    Camera* camera = method != nullptr && owner != nullptr ? owner->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return;
    ImageFilter filter;
    // The filter records the component by instance ID, not by address, so a destroyed component
    // leaves no dangling pointer in the camera's list.
    filter.component = GetInstanceID();
    filter.renderFunction = &ManagedBehaviour::ImageFilterCallback;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    filter.transformsToLDR = ManagedMethodHasAttribute(method, core.imageEffectTransformsToLDR);
    filter.afterOpaque = ManagedMethodHasAttribute(method, core.imageEffectOpaque);
    if (add)
        GetCameraImageFilters(*camera).AddImageFilter(filter);
    else if (ImageFilters* filters = FindCameraImageFilters(*camera))
        filters->RemoveImageFilter(filter);
}

void ManagedBehaviour::ImageFilterCallback(Object* object, RenderTexture* source, RenderTexture* destination)
{
    if (object == nullptr || !object->Is<ManagedBehaviour>())
        return;
    ManagedBehaviour& self = *static_cast<ManagedBehaviour*>(object);
    if (self.GetInstance() == nullptr || self.m_Cache == nullptr || self.m_Cache->IsStateMachineBehaviour())
        return;
    const InstanceID id = self.GetInstanceID();
    // Rendering can reach a component before its first update, and OnRenderImage must not run
    // ahead of Start.
    self.RunStart();
    if (!self.StillAlive(id) || self.GetInstance() == nullptr)
        return;
    // Looked up only after Start has run, since Start may have changed what is bound to this
    // component.
    ScriptingMethodPtr method = self.GetMethod(kSlotOnRenderImage);
    if (method == nullptr)
        return;
    ManagedInvocation invocation(self.GetInstance(), method);
    // A missing source or destination reaches the script as a managed null, so the argument count
    // stays at two.
    invocation.AddObject(source != nullptr ? GetManagedWrapper(source) : nullptr);
    invocation.AddObject(destination != nullptr ? GetManagedWrapper(destination) : nullptr);
    invocation.contextInstanceID = id;
    invocation.Invoke();
}

// AddToManager links only the nodes whose methods exist, so some of these may not be in a list.
// Removing such a node has to remain harmless.
void ManagedBehaviour::UnlinkLists()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    m_GUINode.RemoveFromList();
}

void ManagedBehaviour::CallOnRenderObject()
{
    // Shares the path of the updates, so Start runs first if needed and an inactive game object is
    // skipped.
    CallUpdateMethod(kSlotOnRenderObject);
}

// Returns false when OnGUI was not run: no method, no instance, no GUI module, or a Start that
// destroyed the component. Otherwise the answer is the GUI module's.
bool ManagedBehaviour::DoGUI(void* eventArgument, void* arguments)
{
    ScriptingMethodPtr onGUI = GetMethod(kSlotOnGUI);
    if (GetInstance() == nullptr || onGUI == nullptr)
        return false;
    if (!m_DidStart)
    {
        const InstanceID id = GetInstanceID();
        RunStart();
        if (!StillAlive(id))
            return false;
    }
    IIMGUI* gui = GetIIMGUI();
    if (gui == nullptr)
        return false;
    // Created at the first GUI event, so that scripts without OnGUI do not carry this state.
    // GetObjectGUIState does the same for other users of it.
    if (m_GUIState == nullptr)
        m_GUIState = std::make_unique<ManagedGUIState>();
    return gui->RunOnGUI(eventArgument, *m_GUIState, arguments, onGUI, GetInstanceID());
}

ManagedGUIState& ManagedBehaviour::GetObjectGUIState()
{
    if (m_GUIState == nullptr)
        m_GUIState = std::make_unique<ManagedGUIState>();
    return *m_GUIState;
}

void ManagedBehaviour::RemoveFromManager()
{
    // The lists come first: OnDisable may destroy the component, and no pass may find its nodes
    // afterwards.
    UnlinkLists();
    if (GetInstance() != nullptr)
        UpdateCameraImageFilter(false);
    if (GetInstance() == nullptr || m_Cache == nullptr || m_Cache->IsStateMachineBehaviour())
        return;
    const InstanceID id = GetInstanceID();
    // OnDisable answers an Awake that took place. A component that was never awakened gets neither
    // of the two calls.
    if (m_DidAwake)
    {
        if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable))
        {
            CallMethod(onDisable);
            if (!StillAlive(id))
                return;
        }
        if (ScriptingMethodPtr onDisableInternal = GetMethod(kSlotOnDisableInternal))
        {
            CallMethod(onDisableInternal);
            if (!StillAlive(id))
                return;
        }
    }
    // A Start still waiting must not run on a component that left the managers. AddToManager
    // queues it again, and m_DidStart keeps it from running twice.
    if (GetMethod(kSlotStart) != nullptr || GetMethod(kSlotMain) != nullptr)
    {
        if (DelayedCallManager* delayed = GetDelayedCallManager())
            delayed->CancelCallDelayed(id, &ManagedBehaviour::DelayedStartCall, nullptr, nullptr);
    }
    IAudio* audio = GetIAudio();
    // Bypassed, not destroyed, so the filter is there when the component is enabled again.
    // CleanupBeforeDestroy is what destroys it.
    if (AudioCustomFilter* filter = GetAudioFilter(); filter != nullptr && audio != nullptr)
        audio->SetDSPBypass(audio->GetFilterDSP(filter), true);
}

void ManagedBehaviour::RunStart()
{
    if (m_DidStart)
        return;
    // Set before the script runs, so that a pass or GUI event reached from inside Start does not
    // start it again. An exception does not reset it: Start is not retried.
    m_DidStart = true;
    const InstanceID id = GetInstanceID();
    if (ScriptingMethodPtr main = GetMethod(kSlotMain))
    {
        // Both methods may be coroutines, in which case this call runs them to their first wait
        // and the rest follows later.
        CallMethodOrStartCoroutine(main, nullptr);
        if (!StillAlive(id))
            return;
    }
    if (ScriptingMethodPtr start = GetMethod(kSlotStart))
        CallMethodOrStartCoroutine(start, nullptr);
}

int ManagedBehaviour::DelayedStartCall(Object* object, void*)
{
    // The object may be null or of another type by the time the queued call comes due.
    if (object != nullptr && object->Is<ManagedBehaviour>())
        static_cast<ManagedBehaviour*>(object)->RunStart();
    return 1;
}

bool ManagedBehaviour::StartBeforeFirstUpdate()
{
    const InstanceID id = GetInstanceID();
    RunStart();
    // Start may destroy the component, or bind a script that the passes must not call, so both are
    // checked again before the update goes on.
    return StillAlive(id) && m_CalledByPasses;
}

// The slot indexes m_Methods directly, without GetMethod's null test. That holds because
// RebuildScriptInstance sets the table just before m_CalledByPasses and ReleaseScriptInstance
// clears the two together.
[[gnu::always_inline]] inline void ManagedBehaviour::CallUpdateMethod(int slot)
{
    // Every frame for every script component: the instance and one flag
    // (a usable class the passes call), no lookups.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || !m_CalledByPasses)
        return;
    if (!m_DidStart) [[unlikely]]
    {
        if (!StartBeforeFirstUpdate())
            return;
        // Start may have replaced the instance, and the pointer read before it would then be
        // stale.
        instance = GetInstance();
    }
    // The table holds only methods without parameters in these slots, so the
    // call needs no argument checks.
    ScriptingMethodPtr method = m_Methods[slot];
    // The active state is read at each call, since another script may have deactivated the game
    // object earlier in the same pass.
    const GameObject* gameObject = GetGameObjectPtr();
    if (method == nullptr || gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // An exception is logged and the component stays enabled, so the next pass calls the method
    // again.
    if (ScriptingExceptionPtr exception = trx::InvokeWithoutArguments(method, instance)) [[unlikely]]
        LogManagedException(exception, GetInstanceID());
}

void ManagedBehaviour::Update()
{
    CallUpdateMethod(kSlotUpdate);
}

void ManagedBehaviour::FixedUpdate()
{
    CallUpdateMethod(kSlotFixedUpdate);
}

void ManagedBehaviour::LateUpdate()
{
    CallUpdateMethod(kSlotLateUpdate);
}

// Coroutines end when the game object is deactivated. Merely disabling the component goes through
// RemoveFromManager, which leaves them running.
void ManagedBehaviour::Deactivate(int mode)
{
    StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

void ManagedBehaviour::WillDestroyGameObject()
{
    Behaviour::WillDestroyGameObject();
    WillDestroy();
}

void ManagedBehaviour::WillDestroy()
{
    if (m_IsBeingDestroyed)
    {
        ErrorString("DestroyImmediate should not be called on the same game object when destroying a ManagedBehaviour");
        return;
    }
    // Set before OnDisable and OnDestroy, so that a script destroying its own object from inside
    // them comes back here and is turned away with the error above.
    m_IsBeingDestroyed = true;
    // A script that never had its Awake is not told of its destruction either.
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    const InstanceID id = GetInstanceID();
    // A component receives OnDisable from RemoveFromManager. A scripted asset got its OnEnable at
    // awakening and not from a manager, so the matching OnDisable is sent here, ahead of
    // OnDestroy.
    if (GetScriptType() == kScriptTypeScriptableObject)
    {
        if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable))
            CallMethod(onDisable);
        if (!StillAlive(id))
            return;
        if (ScriptingMethodPtr onDisableInternal = GetMethod(kSlotOnDisableInternal))
            CallMethod(onDisableInternal);
        if (!StillAlive(id))
            return;
    }
    if (ScriptingMethodPtr onDestroy = GetMethod(kSlotOnDestroy))
        CallMethod(onDestroy);
}

// Returns false when the script destroyed the object in one of its two disable methods, and the
// caller must then not touch it. Components and objects without an instance have nothing to do
// here and answer true.
bool ManagedBehaviour::DisableBeforeUnload()
{
    if (m_Script.IsNull() || GetInstance() == nullptr)
        return true;
    if (GetScriptType() != kScriptTypeScriptableObject)
        return true;
    const InstanceID id = GetInstanceID();
    if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable))
        CallMethod(onDisable);
    if (!StillAlive(id))
        return false;
    if (ScriptingMethodPtr onDisableInternal = GetMethod(kSlotOnDisableInternal))
        CallMethod(onDisableInternal);
    return StillAlive(id);
}

void FinishScriptObjectCreation(ManagedBehaviour& behaviour, bool awake)
{
    // The awakening mode of an object made from code.
    constexpr int kAwakeCreatedFromCode = 4;
    // The resets have to come before awakening, which hands the object to script code. Awake may
    // also destroy it, so nothing may use the behaviour after that call.
    behaviour.Reset();
    behaviour.ResetForNewObject();
    if (awake)
        behaviour.AwakeAfterLoad(kAwakeCreatedFromCode);
}

void ManagedBehaviour::CleanupBeforeDestroy()
{
    // Coroutine records point back to this object, so they are stopped while it is still whole.
    // Released later, they could be resumed on an object that is gone.
    StopAllCoroutines();
    UnlinkLists();
    // The exchange takes the pointer out in one step, so a thread looking for the filter from now
    // on finds null and not a filter being destroyed.
    if (AudioCustomFilter* filter = m_AudioFilter.exchange(nullptr, std::memory_order_acq_rel))
    {
        if (IAudio* audio = GetIAudio())
            audio->DestroyAudioCustomFilter(filter);
    }
    // Only cuts the links; no script method is called here. OnDisable and OnDestroy belong to
    // RemoveFromManager and WillDestroy, which need the instance this call drops.
    ReleaseScriptInstance();
    Behaviour::CleanupBeforeDestroy();
}

// --- coroutines ---

Coroutine* ManagedBehaviour::CallMethodOrStartCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, GetInstanceID());
        return nullptr;
    }
    // The result is null for a failed call, for a plain method and for a coroutine that finished
    // in its first step, so callers cannot take null as an error.
    return result != nullptr ? StartCoroutineFromResult(method, result) : nullptr;
}

Coroutine* ManagedBehaviour::StartCoroutineFromResult(ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    // An ordinary method may return an object too. Only the result of a coroutine method is run as
    // an enumerator.
    if (!IsCoroutineMethod(method))
        return nullptr;
    Coroutine* record = nullptr;
    CreateCoroutine(result, method, &record);
    return record;
}

// Returns true when the enumerator was started and its first step raised nothing. The record is
// handed out only if the coroutine is still waiting, so true with a null record means that it is
// already finished.
bool ManagedBehaviour::CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod, Coroutine** recordOut)
{
    *recordOut = nullptr;
    const ManagedManager* manager = GetScriptingManager();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (manager != nullptr && enumerator != nullptr)
    {
        // Looked up on the enumerator object itself, because each iterator class has its own
        // implementation of the two interface methods.
        moveNext = GetManagedVirtualMethod(enumerator, manager->GetCommonClasses().iEnumeratorMoveNext);
        current = GetManagedVirtualMethod(enumerator, manager->GetCommonClasses().iEnumeratorGetCurrent);
    }
    if (moveNext == nullptr || current == nullptr)
    {
        const std::string text = startMethod != nullptr ? Format("Coroutine '%s' couldn't be started!", GetManagedMethodName(startMethod))
                                                        : std::string("Coroutine couldn't be started!");
        LogString(text, 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID(), 0);
        return false;
    }
    auto* record = new Coroutine();
    record->enumerator = enumerator;
    // The record lives in native memory, so this handle is what keeps the enumerator from being
    // collected while the coroutine waits.
    record->enumeratorHandle = NewManagedGCHandle(enumerator);
    record->startMethod = startMethod;
    record->moveNext = moveNext;
    record->current = current;
    record->behaviour = this;
    // This reference belongs to the creation and is given back below. It keeps the record readable
    // after Run, even if the coroutine ends at once.
    record->refCount = 1;
    // Append at the tail.
    if (m_CoroutineHead == nullptr)
        m_CoroutineHead = record;
    else
    {
        // New records go to the end, so the stop methods, which search from the head, meet the
        // oldest match first.
        Coroutine* tail = m_CoroutineHead;
        while (tail->next != nullptr)
            tail = tail->next;
        tail->next = record;
        record->previous = tail;
    }
    bool raised = false;
    Coroutine::Run(record, &raised);
    // Read before Release, which may free the record. A coroutine that ended in its first step
    // leaves 1 and yields null; one that waits holds a further reference, leaving 2, and its
    // record is returned.
    const int32_t count = record->refCount;
    Coroutine::Release(record);
    if (raised)
        return false;
    *recordOut = count > 1 ? record : nullptr;
    return true;
}

// Joins the neighbours around the record and clears its links, without touching the reference
// count. A record with no previous one moves the head only if it is the head, so unlinking it a
// second time changes nothing.
void ManagedBehaviour::UnlinkCoroutineRecord(Coroutine* record)
{
    if (record->previous != nullptr)
        record->previous->next = record->next;
    else if (m_CoroutineHead == record)
        m_CoroutineHead = record->next;
    if (record->next != nullptr)
        record->next->previous = record->previous;
    record->previous = nullptr;
    record->next = nullptr;
}

// Ends the record's wait on another coroutine, an engine operation or a web request, and gives
// back the reference that wait held. A wait in the delayed-call manager is not handled here: the
// stop methods cancel it before they call this.
void ManagedBehaviour::UnlinkCoroutine(Coroutine* record)
{
    UnlinkCoroutineRecord(record);
    // A managed wrapper can keep the record beyond this component, so it must not go on pointing
    // here.
    record->behaviour = nullptr;
    if (Coroutine* awaited = record->waitingFor)
    {
        // The awaited coroutine would otherwise continue this one when it finishes. Both links go
        // before Release, which may free the record, and nothing may read it after that.
        awaited->continueWhenFinished = nullptr;
        record->waitingFor = nullptr;
        Coroutine::Release(record);
        return;
    }
    if (record->CancelOperationWait())
    {
        Coroutine::Release(record);
        return;
    }
    // The wait's cleanup gives back the reference it held.
    CancelWaitForWWW(GetInstanceID(), record);
}

ScriptingObjectPtr ManagedBehaviour::WrapCoroutine(Coroutine* record)
{
    ScriptingClassPtr klass = GetCoreScriptingClasses().coroutine;
    // A coroutine that finished in its first step, or failed to start, has no record, and the
    // script receives null for it.
    if (record == nullptr || klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = NewManagedObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    record->referencedByManaged = true;
    // Writes the record's address into the bytes right after the object header, so the managed
    // class must have a pointer-sized field in first place.
    std::memcpy(reinterpret_cast<char*>(wrapper) + trx::kHeaderSize, &record, sizeof(record));
    return wrapper;
}

ScriptingMethodPtr ManagedBehaviour::FindMethodForCoroutine(const char* name) const
{
    // Does not settle whether the argument fits: InvokeMethodWithArgument compares the method's
    // parameters with it later.
    return GetInstance() != nullptr ? FindManagedMethodWithFlags(m_Class, name, -1, 1) : nullptr;
}

Coroutine* ManagedBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    // Deactivate is what stops coroutines, so one begun on an inactive object would escape it. The
    // component's own enabled state is not asked, and a disabled script may start coroutines.
    if (GetGameObjectPtr() != nullptr && IsActive())
    {
        if (ScriptingMethodPtr method = FindMethodForCoroutine(name))
            return CallMethodOrStartCoroutine(method, argument);
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName()), GetInstanceID());
    return nullptr;
}

ScriptingObjectPtr ManagedBehaviour::StartCoroutineWithEnumerator(ScriptingObjectPtr enumerator)
{
    if (GetGameObjectPtr() == nullptr || !IsActive())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()), GetInstanceID());
        return nullptr;
    }
    Coroutine* record = nullptr;
    // An enumerator passed in directly has no start method to record, so a failure here is logged
    // without a name.
    CreateCoroutine(enumerator, nullptr, &record);
    return WrapCoroutine(record);
}

void ManagedBehaviour::StopCoroutineByName(const char* name)
{
    // A waiting coroutine may have its continuation queued here. It is cancelled before the record
    // is unlinked, or it could resume a coroutine that was stopped.
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::Continue, &Coroutine::StartedFromMethod, const_cast<char*>(name));
    for (Coroutine* record = m_CoroutineHead; record != nullptr; record = record->next)
    {
        if (Coroutine::StartedFromMethod(record, const_cast<char*>(name)))
        {
            // Returns right after this, because UnlinkCoroutine clears the record's links and may
            // free it, so the loop could not go on from it.
            UnlinkCoroutine(record);
            return;
        }
    }
}

void ManagedBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::Continue, &Coroutine::RunsEnumerator, &enumerator);
    for (Coroutine* record = m_CoroutineHead; record != nullptr; record = record->next)
    {
        // Compares the objects themselves, so two enumerators made by the same method are told
        // apart.
        if (record->enumerator == enumerator)
        {
            UnlinkCoroutine(record);
            return;
        }
    }
}

void ManagedBehaviour::StopCoroutineRecord(Coroutine* record)
{
    if (record == nullptr)
        return;
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::Continue, &Coroutine::IsSame, record);
    // The record is searched for in the list before it is used, by comparing addresses alone. One
    // that has ended, or that belongs to another component, is not found and nothing is unlinked.
    for (Coroutine* linked = m_CoroutineHead; linked != nullptr; linked = linked->next)
    {
        if (linked == record)
        {
            UnlinkCoroutine(record);
            return;
        }
    }
}

void ManagedBehaviour::StopAllCoroutines()
{
    if (m_CoroutineHead == nullptr)
        return;
    // No predicate is given, so the continuations of this object go together. Its delayed invokes
    // stay, as they use a different callback.
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::Continue, nullptr, nullptr);
    // Each round takes off the head and moves it to the next record, so the loop ends. The head is
    // read anew because the record before it may have been freed.
    while (m_CoroutineHead != nullptr)
        UnlinkCoroutine(m_CoroutineHead);
}

// --- invokes by name ---

namespace
{
// Leaves out the startup frame, which kStartMode has, so delayed invokes do not run there.
constexpr int32_t kInvokeMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;

// Has to match the new char[] in InvokeDelayed, which passes this function along with its copy of
// the name.
void FreeInvokeName(void* name)
{
    delete[] static_cast<char*>(name);
}

// Compares the text, since each delayed call holds its own copy of the name and the addresses
// differ.
bool InvokeNameEquals(void* userData, void* name)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(name)) == 0;
}
} // namespace

int ManagedBehaviour::InvokeByNameCallback(Object* object, void* name)
{
    if (object != nullptr && object->Is<ManagedBehaviour>())
    {
        auto* behaviour = static_cast<ManagedBehaviour*>(object);
        // The instance may have been released between the request and the call, for example by a
        // script change; the call is then dropped.
        if (behaviour->GetInstance() != nullptr)
            behaviour->CallMethodByName(static_cast<const char*>(name));
    }
    return 1;
}

bool ManagedBehaviour::CallMethodByName(const char* name)
{
    if (GetInstance() == nullptr)
        return false;
    // The cached nearest method of the name serves when it takes nothing;
    // otherwise a parameterless one further up is searched for.
    // A class without the name at all is not searched again.
    ScriptingMethodPtr method = LazyScriptCache::FindMethod(m_Class, name);
    // With Fire(int) in a derived class and Fire() in its base, the cache gives the one with a
    // parameter, and this search then looks for the other.
    if (method != nullptr && GetManagedMethodParamCount(method) != 0)
        method = FindManagedMethodWithFlags(m_Class, name, 0, 4);
    if (method == nullptr)
        return false;
    // True tells the caller that a method was found and called, even if it threw; CallMethod has
    // logged the exception by then.
    CallMethod(method);
    return true;
}

void ManagedBehaviour::InvokeDelayed(const char* name, float delay, float repeatRate)
{
    // Accepts exactly 0 or a rate above 0.00001: 0 and 0.5 pass, 0.000005 and -1 raise. Written as
    // a negation, the test also catches NaN, for which both comparisons are false.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseNorvaException("Invoke repeat rate has to be larger than 0.00001F)");
    const size_t length = std::strlen(name);
    // The caller's string need not last until the call, so the delayed call gets a copy and, with
    // FreeInvokeName, the duty to free it.
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CallDelayed(&ManagedBehaviour::InvokeByNameCallback, GetInstanceID(), copy, &FreeInvokeName, kInvokeMode, delay, repeatRate);
    else
    {
        ErrorString("Invoke needs the delayed-call manager; the call is not made.");
        // No delayed call took over the copy, so it is freed here.
        FreeInvokeName(copy);
    }
}

// Matches on callback and name together, so a waiting coroutine started from a method of the same
// name is not affected. The cast is harmless because InvokeNameEquals only reads the text.
void ManagedBehaviour::CancelInvoke(const char* name)
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &ManagedBehaviour::InvokeByNameCallback, &InvokeNameEquals, const_cast<char*>(name));
}

// Without a predicate the name does not matter; the callback still limits this to delayed invokes
// and leaves coroutine continuations alone.
void ManagedBehaviour::CancelAllInvokes()
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &ManagedBehaviour::InvokeByNameCallback, nullptr, nullptr);
}

bool ManagedBehaviour::IsInvoking(const char* name) const
{
    const DelayedCallManager* delayed = GetDelayedCallManager();
    return delayed != nullptr && delayed->HasDelayedCall(GetInstanceID(), &ManagedBehaviour::InvokeByNameCallback, &InvokeNameEquals, const_cast<char*>(name));
}

bool ManagedBehaviour::IsInvokingAny() const
{
    const DelayedCallManager* delayed = GetDelayedCallManager();
    return delayed != nullptr && delayed->HasDelayedCall(GetInstanceID(), &ManagedBehaviour::InvokeByNameCallback, nullptr, nullptr);
}

// --- engine messages ---

bool ManagedBehaviour::CanHandleMessage(Norva::Component* receiver, int messageIndex, MessageData&)
{
    // The cast is unchecked and relies on InitializeClass having registered this function for
    // ManagedBehaviour and no other type.
    auto* behaviour = static_cast<ManagedBehaviour*>(receiver);
    return behaviour->GetMethod(kScriptMessageSlotBase + messageIndex) != nullptr;
}

// Turns the message's payload into an argument by the name of its type and calls the script's
// method. A method without parameters is called and the payload dropped. One with several
// parameters, or with one when the message carries nothing, is not called, and nothing is logged.
void ManagedBehaviour::ForwardMessage(Norva::Component* receiver, int messageIndex, MessageData& data)
{
    auto* behaviour = static_cast<ManagedBehaviour*>(receiver);
    ScriptingMethodPtr method = behaviour->GetMethod(kScriptMessageSlotBase + messageIndex);
    if (method == nullptr || behaviour->m_Cache->IsStateMachineBehaviour())
        return;
    const MessageRecord record = GetMessageHandlerTable().GetMessageRecord(messageIndex);
    // Some messages reach a disabled script and others do not; the message's own options decide.
    if (!behaviour->GetEnabled() && (record.options & MessageRecord::kSendToScriptsOnlyWhenEnabled) != 0)
        return;
    void* arguments[1] = {nullptr};
    int argumentCount = 0;
    // Numbers and bools are passed to the runtime by address, so these locals have to stay in
    // scope until the invoke below.
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    if (GetManagedMethodParamCount(method) == 1 && data.type != nullptr)
    {
        argumentCount = 1;
        const char* typeName = data.type->name;
        if (std::strcmp(typeName, "int") == 0)
        {
            intValue = data.GetInt();
            arguments[0] = &intValue;
        }
        else if (std::strcmp(typeName, "float") == 0)
        {
            floatValue = data.GetFloat();
            arguments[0] = &floatValue;
        }
        else if (std::strcmp(typeName, "bool") == 0)
        {
            boolValue = data.GetBool();
            arguments[0] = &boolValue;
        }
        else if (std::strcmp(typeName, "ManagedObject") == 0)
        {
            auto* value = static_cast<ScriptingObjectPtr>(data.GetManagedObject());
            ScriptingClassPtr parameterClass = GetManagedClassFromType(GetManagedMethodParamType(method, 0));
            // The class is compared here so that a mismatch is reported by name and the method
            // never sees an object of the wrong type. Null fits any parameter and passes.
            if (value != nullptr && parameterClass != nullptr && !IsManagedSubclassOf(GetManagedObjectClass(value), parameterClass))
            {
                ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.", GetManagedMethodName(method),
                                         GetManagedClassName(parameterClass), GetManagedClassName(GetManagedObjectClass(value))),
                                  behaviour->GetInstanceID());
                return;
            }
            arguments[0] = value;
        }
        else if (std::strcmp(typeName, "Collision") == 0)
        {
            // The record is made managed only for a script that takes it.
            IPhysics* physics = GetIPhysics();
            const auto* record = reinterpret_cast<const Collision*>(uintptr_t(data.payload.raw));
            // Without a physics module or a record the script is still called, with null for the
            // collision.
            arguments[0] = physics != nullptr && record != nullptr ? static_cast<ScriptingObjectPtr>(physics->ConvertCollision(*record)) : nullptr;
        }
        else if (std::strcmp(typeName, "Collision2D") == 0)
        {
            // The record is made managed only for a script that takes it.
            IPhysics2D* physics = GetIPhysics2D();
            const void* record = reinterpret_cast<const void*>(uintptr_t(data.payload.raw));
            arguments[0] = physics != nullptr ? static_cast<ScriptingObjectPtr>(physics->MakeCollision2D(record)) : nullptr;
        }
        else
            arguments[0] = GetManagedWrapper(data.GetObject());
    }
    else if (GetManagedMethodParamCount(method) > 0)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeManagedMethod(method, behaviour->GetInstance(), argumentCount > 0 ? arguments : nullptr, argumentCount, &exception, false);
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviour->GetInstanceID());
        return;
    }
    // A message method may be a coroutine. Its first step runs now, and no one takes the record,
    // so it goes on by itself.
    if (result != nullptr)
        behaviour->StartCoroutineFromResult(method, result);

}

namespace
{
// These are element type codes of the CLI metadata standard, as the runtime reports them for
// parameter and argument types.
constexpr int kElementInt32 = 0x08;
constexpr int kElementSingle = 0x0c;
constexpr int kElementDouble = 0x0d;
constexpr int kElementString = 0x0e;
constexpr int kElementValueType = 0x11;
constexpr int kElementClass = 0x12;
constexpr int kElementObject = 0x1c;

// Conversion is offered between these three kinds alone. A long given to an int parameter, for
// instance, is not converted on this path.
bool IsNumber(int kind)
{
    return kind == kElementInt32 || kind == kElementSingle || kind == kElementDouble;
}
} // namespace

// Calls the method directly when the argument fits its single parameter, and otherwise hands the
// call to the managed InvokeMember helper. A method without parameters is called and the argument
// ignored. A wrong number of parameters is logged and gives null without an exception, so callers
// must not read null as success.
ScriptingObjectPtr ManagedBehaviour::InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    const int parameterCount = GetManagedMethodParamCount(method);
    void* arguments[1] = {nullptr};
    int argumentCount = 0;
    bool added = true;
    if (parameterCount > 0)
    {
        // One argument at most can be supplied, so a method needing two fails with or without it;
        // the message differs to tell the two cases apart.
        if (argument == nullptr || parameterCount > 1)
        {
            const char* name = GetManagedMethodName(method);
            ErrorStringObject(Format("Failed to call function %s of class %s\n", name, GetManagedClassName(GetManagedObjectClass(instance))) +
                                  (argument == nullptr ? Format("Calling function %s with no parameters but the function requires %d.", name, parameterCount)
                                                       : Format("Calling function %s with 1 parameter but the function requires %d.", name, parameterCount)),
                              GetInstanceID());
            return nullptr;
        }
        const trx::Type* parameterType = GetManagedMethodParamType(method, 0);
        const int p = GetManagedTypeKind(parameterType);
        ScriptingClassPtr parameterClass = GetManagedTypeClassOrElementClass(parameterType);
        ScriptingClassPtr argumentClass = GetManagedObjectClass(argument);
        const int v = GetManagedTypeKind(GetManagedClassType(argumentClass));
        argumentCount = 1;
        // The codes from 0x02 to 0x0d are the primitive value types, bool through double. They are
        // passed by address, which is why the argument is unboxed when the kinds are equal.
        if (p >= 0x02 && p <= kElementDouble)
        {
            if (v == p)
                arguments[0] = UnboxManagedValue(argument);
            else if (IsNumber(p) && IsNumber(v))
            {
                // The runtime's converting call: it truncates toward zero and
                // raises ArgumentException for NaN, infinities and values the
                // parameter cannot hold.
                void* boxed[1] = {argument};
                // Takes the boxed object, not its value, and returns at once because the
                // conversion and the call are one step. A boxed 2.9 for an int parameter arrives
                // as 2, and -2.9 as -2.
                return InvokeManagedMethod(method, instance, boxed, 1, exception, true);
            }
            else
                added = false;
        }
        else if (p == kElementString)
        {
            added = v == kElementString;
            arguments[0] = argument;
        }
        else if (p == kElementValueType)
        {
            // A struct must be of exactly the parameter's class, since its bytes are handed over
            // as they are and another layout would be misread.
            added = argumentClass == parameterClass;
            arguments[0] = added ? UnboxManagedValue(argument) : nullptr;
        }
        else if (p == kElementClass)
        {
            // A reference needs no unboxing, and an object of a derived class serves for a
            // parameter of its base class.
            added = IsManagedSubclassOf(argumentClass, parameterClass);
            arguments[0] = argument;
        }
        else if (p == kElementObject)
            arguments[0] = argument;
        else
            added = false;
    }
    if (added)
        return InvokeManagedMethod(method, instance, argumentCount > 0 ? arguments : nullptr, argumentCount, exception, false);
    if (ScriptingMethodPtr invokeMember = GetCoreScriptingClasses().setupCoroutineInvokeMember)
    {
        // The helper is called without an instance, so the target object travels as the first
        // argument, followed by the method's name and the original argument.
        void* memberArguments[3] = {instance, NewManagedString(GetManagedMethodName(method)), argument};
        return InvokeManagedMethod(invokeMember, nullptr, memberArguments, 3, exception, false);
    }
    return nullptr;
}

// The order of these calls is the stored layout: base data, script reference, name, padding, then
// the script's own fields. The script has to be bound before its fields are read, because its
// class decides which fields there are.
template<class TransferFunction>
void ManagedBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read into a copy: binding compares the new reference with the old.
    PPtr<ManagedScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", 1);
    // The name varies in length, so the position is aligned again before the script's fields.
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // A loading thread makes the instance and reads the fields into it;
        // it must be known to the runtime while it does.
        const ReadingThreadAttachment attachment;
        // ApplyStoredScript stands first because it must run in every case. The warning is for a
        // real reference that could not be bound while stored data remains; a null reference is
        // reported by WarnIfScriptMissing.
        if (!ApplyStoredScript(script, attachment.CanCallManagedCode()) && !script.IsNull() && StoredFieldsFollow(transfer))
            WarningStringObject("The stored fields of this script component are not read: its script is not loaded or has no class yet.",
                                GetInstanceID());
        // Called inside this block so that the attachment still holds while the fields are read
        // into the managed instance.
        TransferScriptFields(transfer);
        return;
    }
    else if constexpr (TransferFunction::kIsRemap)
    {
        // Only a reference that the remapping changed needs a new instance; an unchanged one keeps
        // the instance and its field values.
        if (script != m_Script)
            SetScript(script, nullptr);
    }
    TransferScriptFields(transfer);
}

// Without an instance nothing is transferred, so a written object ends after its name.
// StoredFieldsFollow relies on that to tell such an object from one whose fields could not be
// read.
template<class TransferFunction>
void ManagedBehaviour::TransferScriptFields(TransferFunction& transfer)
{
    // The script's own fields follow, read into the instance of the script
    // just bound.
    if (ScriptingObjectPtr instance = GetInstance(); instance != nullptr && m_Class != nullptr)
        TransferManagedFields(transfer, instance, m_Class, m_Cache);
}

NORVA_IMPLEMENT_TRANSFER(ManagedBehaviour)
