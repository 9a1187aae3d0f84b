/*
 * Puts the classes of the "NorvaEngine.dll" managed image into the runtime's class table. A
 * constant at the end hands RegisterNorvaEngineImage to the runtime while the program's static
 * data is being set up, and that function later calls one registration function per area of the
 * API. RegisterEngineObjectClasses is the part whose body is here: it enters asset, animation and
 * attribute classes and calls a few smaller registration functions on its way. The empty classes
 * at the top exist so that RegisterClass has a C++ type to work with for names that carry no
 * members.
 */
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/Audio.h"

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GameCenter.h"
#include "Libraries/NorvaEngine/Analytics.h"
#include "Libraries/NorvaEngine/Notifications.h"
#include "Libraries/NorvaEngine/Playables.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/SerializationAttributes.h"
#include "Libraries/NorvaEngine/ValueHolders.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
namespace
{
// Short local name for the image string that the RegisterClass calls below pass first, so the
// classes registered here all land in the same image.
constexpr const char* kImage = kNorvaEngineImageName;

// Classes the engine's class table names whose members arrive with the
// script API that uses them; until then they are known by name and place in
// the class tree only.
class ScriptPlayable : public trx::Object
{
};
// Animation assets scripts load and hand on.
class Motion : public Object
{
};
// Deriving from Motion mirrors the Parent<Motion>() call made at registration; the C++ base and
// the registered parent have to be changed together.
class AnimationClip : public Motion
{
};

// Attributes read by field serialization and the message table.
class SerializePrivateVariables : public trx::Attribute
{
};
// Empty like its neighbours: the attribute's presence on a field is all the information it can
// carry.
class HideInInspector : public trx::Attribute
{
};
class PreferBinarySerialization : public trx::Attribute
{
};
class AssemblyIsEditorAssembly : public trx::Attribute
{
};
} // namespace

// Where a class and its parent are both registered in this function, the parent comes first:
// ScriptableObject before StateMachineBehaviour, and Motion before AnimationClip. Object itself
// was entered earlier by RegisterObjectApi. Keep to that order when adding a class.
void RegisterEngineObjectClasses()
{
    using trx::RegisterClass;
    RegisterBehaviourApi();
    // Two C++ functions share the managed name CreateInstance, so the overloads are told apart by
    // their parameters and not by name.
    RegisterClass<ScriptableObject>(kImage, "NorvaEngine", "ScriptableObject")
        .Parent<Object>()
        .Constructor(&ScriptableObject::Construct)
        .Method("CreateInstance", &ScriptableObject::CreateInstance)
        .Method("CreateInstance", &ScriptableObject::CreateInstanceFromType);
    RegisterClass<StateMachineBehaviour>(kImage, "NorvaEngine", "StateMachineBehaviour").Parent<ScriptableObject>();
    // Gives the class its name and its place under Component; no members are listed in this
    // statement.
    RegisterClass<Transform>(kImage, "NorvaEngine", "Transform").Parent<Component>();
    // ToString is given the virtual flag explicitly, as it takes part in the overriding of the
    // base class's text form, while get_text goes with the default flags.
    RegisterClass<TextAsset>(kImage, "NorvaEngine", "TextAsset")
        .Parent<Object>()
        .Method("get_text", &TextAsset::get_text)
        .Method("ToString", &TextAsset::ToString, trx::kMethodPublic | trx::kMethodVirtual);

    RegisterValueHolderApi();
    RegisterNotificationApi();
    Analytics::RegisterAnalyticsApi();
    // Registered without a Parent call, unlike its neighbours, and in the namespace
    // NorvaEngine.Experimental.Director.
    RegisterClass<ScriptPlayable>(kImage, "NorvaEngine.Experimental.Director", "ScriptPlayable");
    RegisterPlayablesApi();
    RegisterClass<Motion>(kImage, "NorvaEngine", "Motion").Parent<Object>();
    RegisterClass<AnimationClip>(kImage, "NorvaEngine", "AnimationClip").Parent<Motion>();
    RegisterGameCenterApi();

    RegisterClass<SerializeField>(kImage, "NorvaEngine", "SerializeField").Parent<trx::Attribute>();
    RegisterClass<SerializePrivateVariables>(kImage, "NorvaEngine", "SerializePrivateVariables").Parent<trx::Attribute>();
    RegisterClass<HideInInspector>(kImage, "NorvaEngine", "HideInInspector").Parent<trx::Attribute>();
    RegisterClass<PreferBinarySerialization>(kImage, "NorvaEngine", "PreferBinarySerialization").Parent<trx::Attribute>();
    RegisterClass<SharedBetweenAnimatorsAttribute>(kImage, "NorvaEngine", "SharedBetweenAnimatorsAttribute").Parent<trx::Attribute>();
    RegisterClass<AssemblyIsEditorAssembly>(kImage, "NorvaEngine", "AssemblyIsEditorAssembly").Parent<trx::Attribute>();
    RegisterClass<RPC>(kImage, "NorvaEngine", "RPC").Parent<trx::Attribute>();
    // The one attribute in this group with data: its constructor and getter work on the private
    // field m_oldName, so field, getter and constructor are all registered. It also sits in the
    // NorvaEngine.Serialization namespace, not in NorvaEngine.
    RegisterClass<FormerlySerializedAsAttribute>(kImage, "NorvaEngine.Serialization", "FormerlySerializedAsAttribute")
        .Parent<trx::Attribute>()
        .Field("m_oldName", &FormerlySerializedAsAttribute::m_oldName, trx::kFieldPrivate)
        .Method("get_oldName", &FormerlySerializedAsAttribute::get_oldName)
        .Constructor(&FormerlySerializedAsAttribute::Construct);
}

void RegisterNorvaEngineImage()
{
    // Object goes first because classes registered by the later steps, such as ScriptableObject
    // and TextAsset, name it as their parent.
    RegisterObjectApi();
    RegisterGameObjectApi();
    RegisterEngineObjectClasses();
    RegisterMathApi();
    RegisterInputApi();
    RegisterTouchScreenKeyboardApi();
    RegisterApplicationApi();
    RegisterMeshApi();
    RegisterRenderingApi();
    RegisterSceneApi();
    RegisterAsyncOperationApi();
    RegisterAssetBundleApi();
    RegisterScriptEventApi();
    RegisterSendMouseEventsApi();
    RegisterPlayerPrefsApi();
    RegisterWWWApi();
    RegisterTransformApi();
    RegisterCameraApi();
    RegisterAudioApi();
    RegisterAnimationApi();
    RegisterGraphicsApi();
    RegisterRectTransformApi();
    RegisterCanvasApi();
    RegisterDebugApi();
    RegisterExceptionClasses();
    RegisterStackTraceUtility();
    RegisterUnhandledExceptionHandler();
    RegisterAttributeHelperEngine();
    RegisterCoroutineSupport();
    RegisterSupportClasses();
    RegisterCullingGroupApi();
    RegisterPhysics2DApi();
    RegisterParticleSystemApi();
    RegisterPhysicsApi();
    RegisterNetworkApi();
}

// Before the images the engine's own classes are named from: every program
// that links the managed layer has it.
[[maybe_unused]] const bool kNorvaEngineImageAdded = trx::AddImageRegistration(&RegisterNorvaEngineImage);
} // namespace NorvaEngine
