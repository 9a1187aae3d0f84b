/*
 * Declares two lookup tables with different owners. One macro list expands here into the members
 * of CoreScriptingClasses and again in the implementation into the rows that fill them, so a class
 * or method is added in a single place. GetCoreScriptingClasses hands out the shared engine
 * record, whereas a CommonScriptingClasses belongs to its caller and is filled in place. Module
 * caches join through RegisterScriptingClassCache, and FillCommonScriptingClasses refreshes them
 * before it does its own lookups. ManagedAttributeManager takes its helper methods from the engine
 * record, so it can answer only as far as those were found.
 */
#pragma once
// Managed classes and methods that native code calls or recognises, looked
// up by name once and kept: the engine table (CoreScriptingClasses, from
// "NorvaEngine.dll"), the class-library table (CommonScriptingClasses, from
// "mscorlib.dll"), the registry through which every module's class cache is
// filled again when the assemblies load, and the attribute questions the
// engine asks of script classes.
#include <cstdint>

#include "Runtime/core/scripting/ScriptingTypes.h"

namespace trx
{
// A forward declaration is enough because the table below holds just a pointer; code that looks
// inside an image has to include the runtime's metadata header itself.
struct Image;
}

// The engine's own managed image, which holds the script API's classes.
constexpr const char* kEngineAssembly = "NorvaEngine.dll";

// The engine table's entries in their fixed order: CLASS(member, namespace
// below "NorvaEngine", class, optional) and METHOD(member, namespace, class,
// method, optional). Required entries that are missing are reported once per
// build; optional ones are not.
#define NORVA_CORE_SCRIPTING_ENTRIES(CLASS, METHOD)                                                                  \
    CLASS(androidJNIHelperInternal, "", "_AndroidJNIHelper", true)                                                  \
    CLASS(androidJNIHelper, "", "AndroidJNIHelper", true)                                                           \
    CLASS(animationCurve, "", "AnimationCurve", false)                                                              \
    CLASS(animator, "", "Animator", true)                                                                           \
    METHOD(applicationCallLogCallback, "", "Application", "CallLogCallback", false)                                 \
    CLASS(assemblyIsEditorAssembly, "", "AssemblyIsEditorAssembly", false)                                          \
    CLASS(assetBundleCreateRequest, "", "AssetBundleCreateRequest", false)                                          \
    CLASS(assetBundleRequest, "", "AssetBundleRequest", false)                                                      \
    CLASS(asyncOperation, "", "AsyncOperation", false)                                                              \
    METHOD(checkIsEditorScript, "", "AttributeHelperEngine", "CheckIsEditorScript", false)                          \
    METHOD(getDefaultExecutionOrderFor, "", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", false)          \
    METHOD(getParentTypeDisallowingMultipleInclusion, "", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", false) \
    METHOD(getRequiredComponents, "", "AttributeHelperEngine", "GetRequiredComponents", false)                      \
    METHOD(invokeOnAudioConfigurationChanged, "", "AudioSettings", "InvokeOnAudioConfigurationChanged", false)      \
    CLASS(bitStream, "", "BitStream", false)                                                                        \
    CLASS(boneWeight, "", "BoneWeight", true)                                                                       \
    CLASS(bounds, "", "Bounds", true)                                                                               \
    CLASS(cacheIndex, "", "CacheIndex", true)                                                                       \
    CLASS(camera, "", "Camera", true)                                                                               \
    METHOD(cameraFireOnPostRender, "", "Camera", "FireOnPostRender", false)                                         \
    METHOD(cameraFireOnPreCull, "", "Camera", "FireOnPreCull", false)                                               \
    METHOD(cameraFireOnPreRender, "", "Camera", "FireOnPreRender", false)                                           \
    CLASS(color, "", "Color", true)                                                                                 \
    CLASS(color32, "", "Color32", true)                                                                             \
    CLASS(component, "", "Component", false)                                                                        \
    CLASS(coroutine, "", "Coroutine", false)                                                                        \
    METHOD(cullingGroupSendEvents, "", "CullingGroup", "SendEvents", false)                                         \
    CLASS(defaultExecutionOrder, "", "DefaultExecutionOrder", true)                                                 \
    CLASS(diagnosticSwitch, "", "DiagnosticSwitch", true)                                                           \
    METHOD(appendDiagnosticSwitchToList, "", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", true)              \
    CLASS(display, "", "Display", true)                                                                             \
    METHOD(displayFireDisplaysUpdated, "", "Display", "FireDisplaysUpdated", false)                                 \
    METHOD(displayRecreateDisplayList, "", "Display", "RecreateDisplayList", false)                                 \
    METHOD(createEnumInfoFromNativeEnum, "", "EnumInfo", "CreateEnumInfoFromNativeEnum", true)                      \
    CLASS(genericMixerPlayable, "Experimental.Director", "GenericMixerPlayable", false)                             \
    CLASS(playable, "Experimental.Director", "Playable", true)                                                      \
    CLASS(scriptPlayable, "Experimental.Director", "ScriptPlayable", false)                                          \
    CLASS(gradient, "", "Gradient", false)                                                                          \
    CLASS(gradientAlphaKey, "", "GradientAlphaKey", true)                                                           \
    CLASS(gradientColorKey, "", "GradientColorKey", true)                                                           \
    CLASS(hideInInspector, "", "HideInInspector", true)                                                             \
    CLASS(hostData, "", "HostData", false)                                                                          \
    CLASS(imageEffectOpaque, "", "ImageEffectOpaque", true)                                                         \
    CLASS(imageEffectTransformsToLDR, "", "ImageEffectTransformsToLDR", true)                                       \
    CLASS(localNotification, "iOS", "LocalNotification", false)                                                     \
    CLASS(onDemandResourcesRequest, "iOS", "OnDemandResourcesRequest", true)                                        \
    CLASS(remoteNotification, "iOS", "RemoteNotification", false)                                                   \
    CLASS(serializationCallbackReceiver, "", "ISerializationCallbackReceiver", false)                               \
    METHOD(onAfterDeserialize, "", "ISerializationCallbackReceiver", "OnAfterDeserialize", true)                    \
    METHOD(onBeforeSerialize, "", "ISerializationCallbackReceiver", "OnBeforeSerialize", true)                      \
    CLASS(keyframe, "", "Keyframe", false)                                                                          \
    CLASS(layerMask, "", "LayerMask", true)                                                                         \
    CLASS(lightmapData, "", "LightmapData", true)                                                                   \
    CLASS(lod, "", "LOD", true)                                                                                     \
    CLASS(matrix4x4, "", "Matrix4x4", true)                                                                         \
    CLASS(managedBehaviour, "", "ManagedBehaviour", false)                                                          \
    CLASS(networkMessageInfo, "", "NetworkMessageInfo", false)                                                      \
    CLASS(networkPlayer, "", "NetworkPlayer", false)                                                                \
    CLASS(networkViewID, "", "NetworkViewID", false)                                                                \
    CLASS(object, "", "Object", false)                                                                              \
    CLASS(preferBinarySerialization, "", "PreferBinarySerialization", false)                                        \
    CLASS(proceduralPropertyDescription, "", "ProceduralPropertyDescription", true)                                 \
    CLASS(sampler, "Profiling", "Sampler", true)                                                                    \
    CLASS(quaternion, "", "Quaternion", true)                                                                       \
    CLASS(rect, "", "Rect", true)                                                                                   \
    CLASS(rectOffset, "", "RectOffset", true)                                                                       \
    METHOD(sendReapplyDrivenProperties, "", "RectTransform", "SendReapplyDrivenProperties", false)                  \
    CLASS(commandBuffer, "Rendering", "CommandBuffer", true)                                                        \
    CLASS(graphicsDeviceType, "Rendering", "GraphicsDeviceType", true)                                              \
    CLASS(reflectionProbeBlendInfo, "Rendering", "ReflectionProbeBlendInfo", true)                                  \
    CLASS(sphericalHarmonicsL2, "Rendering", "SphericalHarmonicsL2", true)                                          \
    CLASS(renderTexture, "", "RenderTexture", true)                                                                 \
    CLASS(resolution, "", "Resolution", true)                                                                       \
    CLASS(resourceRequest, "", "ResourceRequest", false)                                                            \
    CLASS(rpc, "", "RPC", false)                                                                                    \
    CLASS(sceneManager, "SceneManagement", "SceneManager", false)                                                   \
    METHOD(internalActiveSceneChanged, "SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", false)     \
    METHOD(internalSceneLoaded, "SceneManagement", "SceneManager", "Internal_SceneLoaded", false)                   \
    METHOD(internalSceneUnloaded, "SceneManagement", "SceneManager", "Internal_SceneUnloaded", false)               \
    CLASS(scriptableObject, "", "ScriptableObject", false)                                                          \
    METHOD(doSendMouseEvents, "", "SendMouseEvents", "DoSendMouseEvents", false)                                    \
    METHOD(setMouseMoved, "", "SendMouseEvents", "SetMouseMoved", false)                                            \
    CLASS(formerlySerializedAsAttribute, "Serialization", "FormerlySerializedAsAttribute", false)                   \
    CLASS(serializeField, "", "SerializeField", false)                                                              \
    CLASS(serializePrivateVariables, "", "SerializePrivateVariables", false)                                        \
    CLASS(setupCoroutine, "", "SetupCoroutine", false)                                                              \
    METHOD(setupCoroutineInvokeMember, "", "SetupCoroutine", "InvokeMember", false)                                 \
    METHOD(setupCoroutineInvokeMoveNext, "", "SetupCoroutine", "InvokeMoveNext", false)                             \
    CLASS(sharedBetweenAnimatorsAttribute, "", "SharedBetweenAnimatorsAttribute", false)                            \
    CLASS(gameCenterPlatform, "SocialPlatforms.GameCenter", "GameCenterPlatform", false)                            \
    NORVA_GAME_CENTER_METHODS(METHOD)                                                                                \
    CLASS(gcAchievementData, "SocialPlatforms.GameCenter", "GcAchievementData", false)                              \
    CLASS(gcAchievementDescriptionData, "SocialPlatforms.GameCenter", "GcAchievementDescriptionData", false)        \
    CLASS(gcScoreData, "SocialPlatforms.GameCenter", "GcScoreData", false)                                          \
    CLASS(gcUserProfileData, "SocialPlatforms.GameCenter", "GcUserProfileData", false)                              \
    METHOD(extractStackTrace, "", "StackTraceUtility", "ExtractStackTrace", false)                                  \
    METHOD(postprocessStacktrace, "", "StackTraceUtility", "PostprocessStacktrace", false)                          \
    METHOD(extractStringFromExceptionInternal, "", "StackTraceUtility", "ExtractStringFromExceptionInternal", false) \
    METHOD(setProjectFolder, "", "StackTraceUtility", "SetProjectFolder", false)                                    \
    CLASS(stateMachineBehaviour, "", "StateMachineBehaviour", false)                                                \
    METHOD(registerUECatcher, "", "UnhandledExceptionHandler", "RegisterUECatcher", false)                          \
    CLASS(norvaException, "", "NorvaException", false)                                                              \
    CLASS(vector2, "", "Vector2", true)                                                                              \
    CLASS(vector3, "", "Vector3", true)                                                                             \
    CLASS(vector4, "", "Vector4", true)                                                                             \
    CLASS(waitForEndOfFrame, "", "WaitForEndOfFrame", false)                                                        \
    CLASS(waitForFixedUpdate, "", "WaitForFixedUpdate", false)                                                      \
    CLASS(waitForSeconds, "", "WaitForSeconds", false)                                                              \
    CLASS(www, "", "WWW", true)

// Builds a whole METHOD row from one word. AuthenticateCallbackWrapper gives the member
// gameCenterAuthenticateCallbackWrapper and the lookup string "AuthenticateCallbackWrapper", so
// the word must match the managed method's name letter for letter, case included. A misspelling
// still compiles; it shows up at run time as a null member and a missing entry. The false marks
// each of these methods as required.
#define NORVA_GAME_CENTER_METHOD(METHOD, name) METHOD(gameCenter##name, "SocialPlatforms.GameCenter", "GameCenterPlatform", #name, false)
// Takes the METHOD macro as a parameter and passes it on, so these rows become struct members or
// table rows along with the list around them. Being defined after the list that names it does no
// harm, since macros are expanded where they are used, but it has to stand before the struct
// below, which is the first use. Its 21 rows are part of the 129 checked in the implementation; a
// 22nd would make the total 130 and needs that number changed.
#define NORVA_GAME_CENTER_METHODS(METHOD)                                      \
    NORVA_GAME_CENTER_METHOD(METHOD, AchievementCallbackWrapper)               \
    NORVA_GAME_CENTER_METHOD(METHOD, AuthenticateCallbackWrapper)              \
    NORVA_GAME_CENTER_METHOD(METHOD, ClearAchievementDescriptions)             \
    NORVA_GAME_CENTER_METHOD(METHOD, ClearFriends)                             \
    NORVA_GAME_CENTER_METHOD(METHOD, ClearUsers)                               \
    NORVA_GAME_CENTER_METHOD(METHOD, LeaderboardCallbackWrapper)               \
    NORVA_GAME_CENTER_METHOD(METHOD, PopulateLocalUser)                        \
    NORVA_GAME_CENTER_METHOD(METHOD, ProgressCallbackWrapper)                  \
    NORVA_GAME_CENTER_METHOD(METHOD, SafeSetUserImage)                         \
    NORVA_GAME_CENTER_METHOD(METHOD, ScoreCallbackWrapper)                     \
    NORVA_GAME_CENTER_METHOD(METHOD, ScoreLoaderCallbackWrapper)               \
    NORVA_GAME_CENTER_METHOD(METHOD, SetAchievementDescription)                \
    NORVA_GAME_CENTER_METHOD(METHOD, SetAchievementDescriptionImage)           \
    NORVA_GAME_CENTER_METHOD(METHOD, SetFriendImage)                           \
    NORVA_GAME_CENTER_METHOD(METHOD, SetFriends)                               \
    NORVA_GAME_CENTER_METHOD(METHOD, SetUser)                                  \
    NORVA_GAME_CENTER_METHOD(METHOD, SetUserImage)                             \
    NORVA_GAME_CENTER_METHOD(METHOD, TriggerAchievementDescriptionCallback)    \
    NORVA_GAME_CENTER_METHOD(METHOD, TriggerFriendsCallbackWrapper)            \
    NORVA_GAME_CENTER_METHOD(METHOD, TriggerResetAchievementCallback)          \
    NORVA_GAME_CENTER_METHOD(METHOD, TriggerUsersCallbackWrapper)

// One process-wide record, built on first use and again whenever the class
// caches are filled; a missing entry stays null and its users go without.
struct CoreScriptingClasses
{
// Turns a CLASS row into a field that starts out null: the animator row becomes "ScriptingClassPtr
// animator = nullptr;". Namespace, class name and the optional flag are dropped here and matter
// only to the row macro in the implementation.
#define NORVA_CORE_CLASS_MEMBER(member, nameSpace, className, optional) ScriptingClassPtr member = nullptr;
// The same for a METHOD row, with the method pointer type: the cameraFireOnPreCull row becomes
// "ScriptingMethodPtr cameraFireOnPreCull = nullptr;". The type matters because the record is
// filled through raw offsets, and a row listed under the wrong kind would be written as the wrong
// pointer type.
#define NORVA_CORE_METHOD_MEMBER(member, nameSpace, className, methodName, optional) ScriptingMethodPtr member = nullptr;
    // Class and method fields alternate in list order, and a member name used twice fails to
    // compile. The filling code finds each field with offsetof, so the struct should stay plain
    // data: a virtual function, or a mix of public and private fields, would take away the
    // standard layout that offsetof relies on. Code using a field must be ready for null, for
    // required entries too, since a lookup that fails is reported but does not stop the build of
    // the record.
    NORVA_CORE_SCRIPTING_ENTRIES(NORVA_CORE_CLASS_MEMBER, NORVA_CORE_METHOD_MEMBER)
#undef NORVA_CORE_CLASS_MEMBER
#undef NORVA_CORE_METHOD_MEMBER
};

// The record; the first call builds it (logging missing required entries).
const CoreScriptingClasses& GetCoreScriptingClasses();
// The entries and how many are classes and methods (tests of the table).
int GetCoreScriptingEntryCount();

// Class-library classes and methods, kept by the scripting manager.
struct CommonScriptingClasses
{
    // The one field here that concerns the engine's assembly rather than the class library. It is
    // taken from the class NorvaEngine.Object in the engine record, which is why the record has to
    // be refreshed before this table is filled.
    trx::Image* engineImage = nullptr;
    // The class fields from here on are found by name in the class library, apart from floatArray.
    // Filling writes straight into this struct, so unlike a replaced engine record the earlier
    // values are gone afterwards, and a copy taken before a fill goes stale. As the base of all
    // enum types, this class is matched as a parent, not by equality.
    ScriptingClassPtr systemEnum = nullptr;
    // An interface, like iDictionary and iList below. No object has an interface as its own class,
    // so a plain pointer comparison with an object's class fails; the question to ask is whether
    // the class implements it.
    ScriptingClassPtr iEnumerator = nullptr;
    // The root of the managed class hierarchy. Not to be confused with the object entry of the
    // engine record, which is NorvaEngine.Object.
    ScriptingClassPtr systemObject = nullptr;
    // Its size follows the process, 4 bytes in 32-bit and 8 in 64-bit, unlike the integer classes
    // after it, whose widths are fixed.
    ScriptingClassPtr intPtr = nullptr;
    ScriptingClassPtr uInt16 = nullptr;
    ScriptingClassPtr uInt32 = nullptr;
    ScriptingClassPtr uInt64 = nullptr;
    ScriptingClassPtr int16 = nullptr;
    ScriptingClassPtr int32 = nullptr;
    ScriptingClassPtr int64 = nullptr;
    ScriptingClassPtr boolean = nullptr;
    // Delegate types declared in C# derive from this class, so a delegate is recognised by its
    // parent class, whatever its signature.
    ScriptingClassPtr multicastDelegate = nullptr;
    // Also implements IDictionary, so code that tells the two apart has to test for this class
    // before the interface.
    ScriptingClassPtr hashtable = nullptr;
    // Implements IList in the same way, and so do arrays; a test for iList alone does not single
    // out an ArrayList.
    ScriptingClassPtr arrayList = nullptr;
    // A value type, but not one of the primitives, so a check for primitive types does not cover
    // it.
    ScriptingClassPtr dateTime = nullptr;
    ScriptingClassPtr iDictionary = nullptr;
    ScriptingClassPtr iList = nullptr;
    // The signed 8-bit integer; the unsigned one is byte, the reverse of what the C++ habit of a
    // signed char may suggest.
    ScriptingClassPtr sByte = nullptr;
    ScriptingClassPtr byte = nullptr;
    // A UTF-16 code unit, 16 bits wide like uInt16 but a class of its own. Size alone cannot tell
    // the two apart, and a character outside the basic plane takes two of them.
    ScriptingClassPtr character = nullptr;
    ScriptingClassPtr string = nullptr;
    // What C# calls float. It is also the element class from which floatArray is made, so a
    // missing single leaves both null.
    ScriptingClassPtr single = nullptr;
    // The class of float[], of rank 1. Managed arrays of another rank, such as float[,], have a
    // different class and do not equal this one.
    ScriptingClassPtr floatArray = nullptr;
    ScriptingClassPtr doubleClass = nullptr;
    // Advances an enumerator and returns whether there is an element to read. A new enumerator
    // stands before the first element, so this has to be called before iEnumeratorGetCurrent gives
    // a meaningful value.
    ScriptingMethodPtr iEnumeratorMoveNext = nullptr;
    // The getter of the Current property; compiled C# properties carry the get_ prefix, which is
    // why the lookup uses "get_Current". It returns the element boxed as an object and does not
    // advance.
    ScriptingMethodPtr iEnumeratorGetCurrent = nullptr;
    // Comes from IDisposable, which the non-generic IEnumerator does not extend. An enumerator may
    // therefore lack it, and the object has to be checked for the interface before this is called.
    ScriptingMethodPtr iDisposableDispose = nullptr;
};

// Runs every registered fill routine (module caches built before the
// assemblies loaded are built again), then fills the table.
void FillCommonScriptingClasses(CommonScriptingClasses& classes);

// Module class caches: fill routines run at every awakening of the
// scripting manager. At most 64 of each; more are refused with the callback
// list's error.
typedef void (*ScriptingClassCacheRoutine)();
// Both routines take no arguments, so a module has to keep its cache in static storage.
// Registering does not run the fill routine: a cache registered after a fill stays empty until the
// next one unless the module builds it itself. GetCoreScriptingClasses shows the pattern: build
// and publish the record, then register the routines, once, on the path taken when no record
// exists yet.
void RegisterScriptingClassCache(ScriptingClassCacheRoutine fill, ScriptingClassCacheRoutine clear);

// Attribute questions about script classes, answered by the engine's
// managed helper; an exception is logged and gives the empty answer.
class ManagedAttributeManager
{
public:
    // The class in the chain that forbids a second component of its kind.
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) const;
    // An array of type objects (nulls included), or null.
    ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass) const;
    // Returns 0 when the class is null or the helper method was not found, so 0 does not prove
    // that the class was actually asked about.
    int32_t GetDefaultExecutionOrderFor(ScriptingClassPtr klass) const;
};

// Calling it again while a manager exists changes nothing. The manager has no fields and reads the
// engine record on every question, so it need not be created anew when assemblies are loaded
// again.
void CreateManagedAttributeManager();
// Player shutdown, before the runtime stops.
void ReleaseManagedAttributeManager();
// Null outside the engine's life.
ManagedAttributeManager* GetManagedAttributeManager();
