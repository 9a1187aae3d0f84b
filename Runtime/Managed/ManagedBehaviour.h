#pragma once
// ManagedBehaviour: the component that runs a script class. It binds the
// class's shared method table to one managed instance and turns the engine's
// life cycle (awake, enable, the update passes, disable, destroy) into calls
// of the script's methods.
#include <atomic>
#include <memory>
#include <string>

#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/player/loop/BehaviourManager.h"

class ManagedScript;
class ManagedScriptCache;
struct Coroutine;
struct MessageData;
struct ManagedGUIState;
class AudioCustomFilter;
namespace audiokit
{
class DSP;
}

class RenderTexture;

class ManagedBehaviour : public Behaviour
{
    NORVA_DECLARE_OBJECT(ManagedBehaviour, Behaviour)
    NORVA_DECLARE_TRANSFER(ManagedBehaviour)
public:
    ManagedBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~ManagedBehaviour() override;

    // Installs the message forwarder of script components and, with an
    // animation module, the binding through which clips switch them on and off.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void WillDestroyGameObject() override;
    void Deactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The gated messages the script implements (collisions, will-render,
    // animator moves); 0 without an instance.
    uint32_t GetSupportedMessageMask() const override;
    // Nothing: the engine is always playing, and a new script object keeps
    // the values its class gives it.
    void ResetForNewObject() override {}
    // Before an asset nothing references is unloaded: a scripted asset is
    // disabled (OnDisable, OnDisableINTERNAL). False when that destroyed it.
    bool DisableBeforeUnload();
    bool ClassTraitB() const override { return true; }
    // The game object's name; the component's own without one.
    const char* GetName() const override;
    void SetName(const char* name) override;

    // The script class; null without one.
    ScriptingClassPtr GetClass() const { return m_Class; }
    // Binds the class (null for none) and makes its instance; the add rules
    // have already refused classes that cannot be hosted.
    void SetClass(ScriptingClassPtr klass) { SetScriptClass(klass, nullptr); }
    // Runs the class's listed script when it has one, else the bare class.
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    // Switches to the script named (0 for none) and rebuilds the instance;
    // a script this component cannot run is refused and leaves none.
    void SetScript(PPtr<ManagedScript> script, ScriptingObjectPtr existing);
    bool CanAssignScript(PPtr<ManagedScript> script) const;
    PPtr<ManagedScript> GetScript() const { return m_Script; }
    // The script a file names for this component, before its data is read
    // (on the loading thread too): bound now when the script is loaded and
    // knows its class, else when the component awakens.
    void BindScriptWhileLoading(InstanceID script);
    void CopyScriptFrom(const ManagedBehaviour& other);
    // The script's full class name, else the class's; "" without either.
    std::string GetScriptDisplayName() const;
    // The script class's name; "" without one.
    const char* GetScriptClassName() const;
    // The cache's classification; -1 without one.
    int32_t GetScriptType() const;
    int32_t GetExecutionOrder() const;
    const ManagedScriptCache* GetScriptCache() const { return m_Cache; }
    ScriptingMethodPtr GetMethod(int slot) const;

    // The script instance: the component's managed object (null until bound).
    ScriptingObjectPtr GetInstance() const { return GetScriptingObject(); }
    // Calls a method of the instance without arguments; a method that needs
    // parameters is not called. Exceptions are logged with this behaviour's
    // instance ID; true when the call raised nothing.
    bool CallMethod(ScriptingMethodPtr method);

    bool IsBeingDestroyed() const { return m_IsBeingDestroyed; }
    void SetBeingDestroyed() { m_IsBeingDestroyed = true; }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }

    // The engine-message forwarder of script components.
    static bool CanHandleMessage(Norva::Component* receiver, int messageIndex, MessageData& data);
    static void ForwardMessage(Norva::Component* receiver, int messageIndex, MessageData& data);

    // Told just before the object is destroyed: OnDestroy (after Awake ran);
    // a second call is refused.
    void WillDestroy();

    // --- calls by name, coroutines and invokes ---
    // Calls a method of the instance with at most one argument (null for
    // none), converted to the parameter's type: int, float and double among
    // each other, strings, values of the exact value type, objects of the
    // parameter's class or below; anything else goes through the managed
    // SetupCoroutine.InvokeMember. A method needing more than the argument is
    // refused with an error naming it.
    // The method's result; exceptions are handed back, not logged.
    ScriptingObjectPtr InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument, ScriptingExceptionPtr* exception);
    // Calls the method; an enumerator it returns starts running as a
    // coroutine. The coroutine while it still runs, else null.
    Coroutine* CallMethodOrStartCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    // Starts the coroutine a method handed back (when it returns IEnumerator).
    Coroutine* StartCoroutineFromResult(ScriptingMethodPtr method, ScriptingObjectPtr result);
    // Runs the first step at once. False when it could not start or its
    // first step raised; the record when still running, else null.
    bool CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod, Coroutine** recordOut);
    ScriptingObjectPtr WrapCoroutine(Coroutine* record);
    ScriptingMethodPtr FindMethodForCoroutine(const char* name) const;
    Coroutine* StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineWithEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineRecord(Coroutine* record);
    void StopAllCoroutines();
    // Leaves the list and the behaviour; the wait it held is dropped.
    void UnlinkCoroutine(Coroutine* record);
    // Only leaves the list (the record's own release).
    void UnlinkCoroutineRecord(Coroutine* record);
    // Raises into the calling script for a repeat rate of 0.00001 or less (other than 0).
    void InvokeDelayed(const char* name, float delay, float repeatRate);
    void CancelInvoke(const char* name);
    void CancelAllInvokes();
    bool IsInvoking(const char* name) const;
    bool IsInvokingAny() const;
    // The first method of that name without parameters; false when none.
    bool CallMethodByName(const char* name);
    // The script's "OnRenderObject", called by the camera registry after a
    // camera's render.
    void CallOnRenderObject();
    // The camera's image filter of a script with "OnRenderImage": Start
    // first when it has not run, then OnRenderImage(source, destination).
    static void ImageFilterCallback(Object* behaviour, RenderTexture* source, RenderTexture* destination);

    // One OnGUI call through the GUI module (Start first when it has not
    // run); false without an instance or OnGUI, else whether a control used
    // the event.
    bool DoGUI(void* eventArgument, void* arguments);
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    // The component's GUI state between OnGUI calls, made on first use.
    ManagedGUIState& GetObjectGUIState();
    void SetUseGUILayout(bool value) { m_UseGUILayout = value; }
    // The audio module's filter for OnAudioFilterRead (made when the module
    // exists, the script has the method and the game object is active) and
    // its processing unit; null otherwise.
    audiokit::DSP* GetOrCreateAudioFilter();
    // The filter as made so far; the audio module reads it from its thread.
    AudioCustomFilter* GetAudioFilter() const { return m_AudioFilter.load(std::memory_order_acquire); }

    // The GUI module's layout value for the script class, stored when the
    // component joins the OnGUI list; 1 until then.
    int32_t GetGUILayoutValue() const { return m_GUILayoutValue; }

    // Joins or leaves the image filters of the camera on the game object.
    void UpdateCameraImageFilter(bool add);

private:
    void ChangeScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, ManagedScript* script);
    void RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, ManagedScript* script);
    void WarnIfScriptMissing() const;
    // SetScript with the reference already resolved to script: the loading
    // thread resolves it under the creation lock and must not resolve it
    // again through the registry, which only the main thread reads unlocked.
    void AssignScript(PPtr<ManagedScript> reference, ManagedScript* script, ScriptingObjectPtr existing);
    bool CanAssignResolvedScript(const ManagedScript* script) const;
    // The script reference just read: bound now, on whatever thread reads,
    // when its script is loaded and knows its class (canCreate: the thread
    // may make script instances), else at awakening. True when bound now.
    bool ApplyStoredScript(PPtr<ManagedScript> script, bool canCreate);
    void BindPendingScript();
    template<class TransferFunction>
    void TransferScriptFields(TransferFunction& transfer);
    void ReleaseScriptInstance();
    void CallAwake();
    // Main then Start, once.
    void RunStart();
    static int DelayedStartCall(Object* object, void* userData);
    static int InvokeByNameCallback(Object* object, void* name);
    // Inline in each pass's operation: the list walk's virtual call reaches
    // the script's thunk without a call in between.
    inline void CallUpdateMethod(int slot);
    // Main and Start before the first update; false when the component is
    // gone or no longer called by the passes afterwards.
    bool StartBeforeFirstUpdate();
    // Whether this behaviour (by its ID) is still alive after script code ran.
    bool StillAlive(InstanceID id) const;
    void UnlinkLists();

    // What every update pass reads sits together, right after the base
    // class's fields (the flags in its tail padding), so a pass over many
    // script components touches few cache lines of each.
    bool m_DidAwake;
    bool m_DidStart;
    bool m_IsBeingDestroyed;
    // m_Script was read but not bound yet.
    bool m_ScriptPending;
    bool m_UseGUILayout;
    // m_Methods is set and the class is not a state-machine behaviour (which
    // the animation module drives): one test per update call.
    bool m_CalledByPasses;
    // The cache's method table while there is an instance, else null; with
    // the flags, the instance and the game object in the object's first 64
    // bytes.
    const ScriptingMethodPtr* m_Methods;
    BehaviourListNode m_UpdateNode;
    ManagedScriptCache* m_Cache;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    PPtr<ManagedScript> m_Script;
    ScriptingClassPtr m_Class;
    std::string m_Name;
    // In the camera registry's render-object listeners while enabled.
    BehaviourListNode m_RenderObjectNode;
    // In the GUI module's OnGUI list while enabled.
    BehaviourListNode m_GUINode;
    std::unique_ptr<ManagedGUIState> m_GUIState;
    int32_t m_GUILayoutValue;
    std::atomic<AudioCustomFilter*> m_AudioFilter{nullptr};
    Coroutine* m_CoroutineHead;
    // The gated messages this behaviour last told its game object it takes.
    uint32_t m_AnnouncedMessages = 0;
};

// Finishes a script object made from code (a scripted asset created by its
// class or name): the object's reset steps, then, with awake set, its
// awakening as a created object.
void FinishScriptObjectCreation(ManagedBehaviour& behaviour, bool awake);
