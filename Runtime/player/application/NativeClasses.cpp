// The one list of every native class. Persistent class IDs, names, namespaces
// and bases live here; each class supplies its record, size, factory and
// class callbacks through NORVA_CLASS_IMPLEMENTATION.
#include "Runtime/player/application/NativeClasses.h"

#include <cstring>

#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/TextAsset.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/DirectorPlayer.h"
#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioListener.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/FlareLayer.h"
#include "Runtime/camera/effects/GUILayer.h"
#include "Runtime/camera/renderloop/SkyboxComponent.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/EditorExtension.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/network/MasterServerInterface.h"
#include "Runtime/services/CloudService.h"
#include "Runtime/services/NorvaAnalytics.h"
#include "Runtime/services/NorvaConnectSettings.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/meshes/renderers/MeshFilter.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/physics2d/AreaEffector2D.h"
#include "Runtime/physics2d/BoxCollider2D.h"
#include "Runtime/physics2d/CircleCollider2D.h"
#include "Runtime/physics2d/Physics2DSettings.h"
#include "Runtime/physics2d/PhysicsMaterial2D.h"
#include "Runtime/physics2d/PointEffector2D.h"
#include "Runtime/physics2d/PolygonCollider2D.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/loading/PreloadData.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/player/settings/ResourceManager.h"
#include "Runtime/player/settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderVariantCollection.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteRenderer.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMesh.h"
#include "Runtime/textures/LowerResBlitTexture.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/CubemapArray.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture2DArray.h"
#include "Runtime/textures/Texture3D.h"

namespace
{
// Builds a descriptor and returns it by value, so a caller may overwrite fields without changing
// the class or the table. The macro's lambdas capture nothing and therefore convert to plain
// function pointers, which lets the table be constexpr; their bodies run only when registration or
// a record lookup calls them.
typedef TypeRegistrationDescriptor ImplementationFunction();

// The step of a class that keeps nothing of its own for it (its handlers
// leave with the message table, and it holds no globals): the row still
// names the step, so every class supplies the steps the class list gives it.
void NoClassStep() {}

// The class ID, names, abstractness and second flag come from the row; base,
// size, record and factory from the C++ class.
#define NORVA_CLASS_IMPLEMENTATION(TYPE, INIT, POST, CLEANUP) \
    []() { return MakeTypeDescriptor<TYPE>(0, nullptr, nullptr, INIT, POST, CLEANUP); }

// One class as the table states it. The row owns the persistent identity (ID, name, namespace) and
// the second flag, while the C++ type behind the implementation pointer owns record, size, factory
// and class steps. Base and abstractness are stated on both sides, so that RegisterNativeClasses
// can compare them and report a class whose C++ declaration has drifted from its row.
struct NativeClassRow
{
    // The base is given as an ID and not as a record pointer, so a row may name a base that stands
    // further down the table. RecordOfClassID takes the first row with a matching ID, so each ID
    // must occur only once.
    int32_t classID;
    const char* name;
    const char* nameSpace;
    int32_t baseClassID;
    bool isAbstract;
    bool secondFlag;
    ImplementationFunction* implementation;
};

// clang-format off
constexpr NativeClassRow kNativeClasses[] = {
    {ClassID::GameObject, "GameObject", "", ClassID::EditorExtension, false, false, NORVA_CLASS_IMPLEMENTATION(GameObject, &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass)},
    {ClassID::Component, "Component", "Norva", ClassID::EditorExtension, false, false, NORVA_CLASS_IMPLEMENTATION(Norva::Component, nullptr, nullptr, nullptr)},
    {ClassID::LevelGameManager, "LevelGameManager", "", ClassID::GameManager, true, false, NORVA_CLASS_IMPLEMENTATION(LevelGameManager, nullptr, nullptr, nullptr)},
    {ClassID::Transform, "Transform", "", ClassID::Component, false, false, NORVA_CLASS_IMPLEMENTATION(Transform, &Transform::InitializeClass, nullptr, &Transform::CleanupClass)},
    {ClassID::TimeManager, "TimeManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(TimeManager, nullptr, nullptr, nullptr)},
    {ClassID::GlobalGameManager, "GlobalGameManager", "", ClassID::GameManager, true, false, NORVA_CLASS_IMPLEMENTATION(GlobalGameManager, nullptr, nullptr, nullptr)},
    {ClassID::Behaviour, "Behaviour", "", ClassID::Component, true, false, NORVA_CLASS_IMPLEMENTATION(Behaviour, &InitializeBehaviourManagers, nullptr, &CleanupBehaviourManagers)},
    {ClassID::GameManager, "GameManager", "", ClassID::Object, true, false, NORVA_CLASS_IMPLEMENTATION(GameManager, nullptr, nullptr, nullptr)},
    {ClassID::AudioManager, "AudioManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(AudioManager, &NoClassStep, nullptr, &NoClassStep)},
    {ClassID::InputManager, "InputManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(InputManager, &InputManager::InitializeClass, nullptr, &InputManager::CleanupClass)},
    {ClassID::EditorExtension, "EditorExtension", "", ClassID::Object, true, false, NORVA_CLASS_IMPLEMENTATION(EditorExtension, nullptr, nullptr, nullptr)},
    {ClassID::Physics2DSettings, "Physics2DSettings", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(Physics2DSettings, &Physics2DSettings::InitializeClass, nullptr, &Physics2DSettings::CleanupClass)},
    {ClassID::Camera, "Camera", "", ClassID::Behaviour, false, true, NORVA_CLASS_IMPLEMENTATION(Camera, &Camera::InitializeClass, nullptr, &Camera::CleanupClass)},
    {ClassID::Material, "Material", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(Material, &Material::InitializeClass, nullptr, &Material::CleanupClass)},
    {ClassID::MeshRenderer, "MeshRenderer", "", ClassID::Renderer, false, true, NORVA_CLASS_IMPLEMENTATION(MeshRenderer, &MeshRenderer::InitializeClass, nullptr, nullptr)},
    {ClassID::Renderer, "Renderer", "", ClassID::Component, true, false, NORVA_CLASS_IMPLEMENTATION(Renderer, &Renderer::InitializeClass, &Renderer::PostInitializeClass, &Renderer::CleanupClass)},
    {ClassID::Texture, "Texture", "", ClassID::NamedObject, true, false, NORVA_CLASS_IMPLEMENTATION(Texture, &Texture::InitializeClass, nullptr, &Texture::CleanupClass)},
    {ClassID::Texture2D, "Texture2D", "", ClassID::Texture, false, false, NORVA_CLASS_IMPLEMENTATION(Texture2D, &NoClassStep, nullptr, &NoClassStep)},
    {ClassID::GraphicsSettings, "GraphicsSettings", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(GraphicsSettings, &GraphicsSettings::InitializeClass, nullptr, &GraphicsSettings::CleanupClass)},
    {ClassID::MeshFilter, "MeshFilter", "", ClassID::Component, false, false, NORVA_CLASS_IMPLEMENTATION(MeshFilter, &MeshFilter::InitializeClass, nullptr, &MeshFilter::CleanupClass)},
    {ClassID::Mesh, "Mesh", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(Mesh, nullptr, nullptr, nullptr)},
    {ClassID::Skybox, "Skybox", "", ClassID::Behaviour, false, false, NORVA_CLASS_IMPLEMENTATION(Skybox, nullptr, nullptr, nullptr)},
    {ClassID::QualitySettings, "QualitySettings", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(QualitySettings, &NoClassStep, nullptr, &QualitySettings::CleanupClass)},
    {ClassID::Shader, "Shader", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(Shader, nullptr, nullptr, nullptr)},
    {ClassID::TextAsset, "TextAsset", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(TextAsset, nullptr, nullptr, nullptr)},
    {ClassID::Rigidbody2D, "Rigidbody2D", "", ClassID::Component, false, true, NORVA_CLASS_IMPLEMENTATION(Rigidbody2D, &Rigidbody2D::InitializeClass, nullptr, &NoClassStep)},
    {ClassID::Collider2D, "Collider2D", "", ClassID::Behaviour, true, false, NORVA_CLASS_IMPLEMENTATION(Collider2D, &Collider2D::InitializeClass, nullptr, &NoClassStep)},
    {ClassID::PhysicsManager, "PhysicsManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(PhysicsManager, &PhysicsManager::InitializeClass, nullptr, &PhysicsManager::CleanupClass)},
    {ClassID::Collider, "Collider", "", ClassID::Component, true, false, NORVA_CLASS_IMPLEMENTATION(Collider, &Collider::InitializeClass, nullptr, &NoClassStep)},
    {ClassID::CircleCollider2D, "CircleCollider2D", "", ClassID::Collider2D, false, true, NORVA_CLASS_IMPLEMENTATION(CircleCollider2D, nullptr, nullptr, nullptr)},
    {ClassID::PolygonCollider2D, "PolygonCollider2D", "", ClassID::Collider2D, false, true, NORVA_CLASS_IMPLEMENTATION(PolygonCollider2D, &PolygonCollider2D::InitializeClass, nullptr, &PolygonCollider2D::CleanupClass)},
    {ClassID::BoxCollider2D, "BoxCollider2D", "", ClassID::Collider2D, false, true, NORVA_CLASS_IMPLEMENTATION(BoxCollider2D, nullptr, nullptr, nullptr)},
    {ClassID::PhysicsMaterial2D, "PhysicsMaterial2D", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(PhysicsMaterial2D, nullptr, nullptr, nullptr)},
    {ClassID::AnimationClip, "AnimationClip", "", ClassID::Motion, false, false, NORVA_CLASS_IMPLEMENTATION(AnimationClip, &AnimationClip::InitializeClass, nullptr, &AnimationClip::CleanupClass)},
    {ClassID::TagManager, "TagManager", "", ClassID::GlobalGameManager, false, true, NORVA_CLASS_IMPLEMENTATION(TagManager, nullptr, nullptr, nullptr)},
    {ClassID::AudioListener, "AudioListener", "", ClassID::AudioBehaviour, false, false, NORVA_CLASS_IMPLEMENTATION(AudioListener, &AudioListener::InitializeClass, nullptr, &NoClassStep)},
    {ClassID::AudioSource, "AudioSource", "", ClassID::AudioBehaviour, false, false, NORVA_CLASS_IMPLEMENTATION(AudioSource, &AudioSource::InitializeClass, nullptr, &NoClassStep)},
    {ClassID::AudioClip, "AudioClip", "", ClassID::SampleClip, false, false, NORVA_CLASS_IMPLEMENTATION(AudioClip, &NoClassStep, nullptr, &NoClassStep)},
    {ClassID::RenderTexture, "RenderTexture", "", ClassID::Texture, false, false, NORVA_CLASS_IMPLEMENTATION(RenderTexture, nullptr, nullptr, nullptr)},
    {ClassID::Cubemap, "Cubemap", "", ClassID::Texture2D, false, false, NORVA_CLASS_IMPLEMENTATION(Cubemap, nullptr, nullptr, nullptr)},
    {ClassID::AnimatorController, "AnimatorController", "", ClassID::RuntimeAnimatorController, false, false, NORVA_CLASS_IMPLEMENTATION(AnimatorController, &NoClassStep, nullptr, &NoClassStep)},
    {ClassID::GUILayer, "GUILayer", "", ClassID::Behaviour, false, false,
     NORVA_CLASS_IMPLEMENTATION(GUILayer, &GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass)},
    {ClassID::RuntimeAnimatorController, "RuntimeAnimatorController", "", ClassID::NamedObject, true, false, NORVA_CLASS_IMPLEMENTATION(RuntimeAnimatorController, nullptr, nullptr, nullptr)},
    {ClassID::ScriptMapper, "ScriptMapper", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(ScriptMapper, nullptr, nullptr, nullptr)},
    {ClassID::Animator, "Animator", "", ClassID::DirectorPlayer, false, false, NORVA_CLASS_IMPLEMENTATION(Animator, &Animator::InitializeClass, nullptr, &Animator::CleanupClass)},
    {ClassID::DelayedCallManager, "DelayedCallManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(DelayedCallManager, nullptr, nullptr, nullptr)},
    {ClassID::TextMesh, "TextMesh", "TextRenderingPrivate", ClassID::Component, false, false, NORVA_CLASS_IMPLEMENTATION(TextRenderingPrivate::TextMesh, &TextRenderingPrivate::TextMesh::InitializeClass, nullptr, &NoClassStep)},
    {ClassID::RenderSettings, "RenderSettings", "", ClassID::LevelGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(RenderSettings, &RenderSettings::InitializeClass, &RenderSettings::PostInitializeClass, &RenderSettings::CleanupClass)},
    {ClassID::Animation, "Animation", "", ClassID::Behaviour, false, true, NORVA_CLASS_IMPLEMENTATION(Animation, &Animation::InitializeClass, nullptr, &Animation::CleanupClass)},
    {ClassID::ManagedBehaviour, "ManagedBehaviour", "", ClassID::Behaviour, false, true, NORVA_CLASS_IMPLEMENTATION(ManagedBehaviour, &ManagedBehaviour::InitializeClass, nullptr, &ManagedBehaviour::CleanupClass)},
    {ClassID::ManagedScript, "ManagedScript", "", ClassID::TextAsset, false, false, NORVA_CLASS_IMPLEMENTATION(ManagedScript, nullptr, nullptr, nullptr)},
    {ClassID::ManagedManager, "ManagedManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(ManagedManager, nullptr, nullptr, nullptr)},
    {ClassID::Texture3D, "Texture3D", "", ClassID::Texture, false, false, NORVA_CLASS_IMPLEMENTATION(Texture3D, nullptr, nullptr, nullptr)},
    {ClassID::FlareLayer, "FlareLayer", "", ClassID::Behaviour, false, false, NORVA_CLASS_IMPLEMENTATION(FlareLayer, nullptr, nullptr, nullptr)},
    {ClassID::Font, "Font", "TextRendering", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(TextRendering::Font, &TextRendering::Font::InitializeClass, nullptr, &TextRendering::Font::CleanupClass)},
    {ClassID::PlayerSettings, "PlayerSettings", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(PlayerSettings, &PlayerSettings::InitializeClass, &NoClassStep, &PlayerSettings::CleanupClass)},
    {ClassID::NamedObject, "NamedObject", "", ClassID::EditorExtension, true, false, NORVA_CLASS_IMPLEMENTATION(NamedObject, nullptr, nullptr, nullptr)},
    {ClassID::BuildSettings, "BuildSettings", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(BuildSettings, nullptr, nullptr, nullptr)},
    {ClassID::AssetBundle, "AssetBundle", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(AssetBundle, nullptr, nullptr, nullptr)},
    {ClassID::ResourceManager, "ResourceManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(ResourceManager, nullptr, nullptr, nullptr)},
    {ClassID::NetworkView, "NetworkView", "", ClassID::Behaviour, false, false, NORVA_CLASS_IMPLEMENTATION(NetworkView, &NoClassStep, nullptr, &NoClassStep)},
    {ClassID::NetworkManager, "NetworkManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(NetworkManager, &NoClassStep, nullptr, &NoClassStep)},
    {ClassID::PreloadData, "PreloadData", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(PreloadData, nullptr, nullptr, nullptr)},
    {ClassID::MasterServerInterface, "MasterServerInterface", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(MasterServerInterface, nullptr, nullptr, nullptr)},
    {ClassID::LightmapSettings, "LightmapSettings", "", ClassID::LevelGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(LightmapSettings, &LightmapSettings::InitializeClass, nullptr, &LightmapSettings::CleanupClass)},
    {ClassID::AudioBehaviour, "AudioBehaviour", "", ClassID::Behaviour, true, false, NORVA_CLASS_IMPLEMENTATION(AudioBehaviour, nullptr, nullptr, nullptr)},
    {ClassID::Texture2DArray, "Texture2DArray", "", ClassID::Texture, false, false, NORVA_CLASS_IMPLEMENTATION(Texture2DArray, nullptr, nullptr, nullptr)},
    {ClassID::ParticleSystem, "ParticleSystem", "", ClassID::Component, false, true, NORVA_CLASS_IMPLEMENTATION(ParticleSystem, &ParticleSystem::InitializeClass, &ParticleSystem::PostInitializeClass, &ParticleSystem::CleanupClass)},
    {ClassID::ParticleSystemRenderer, "ParticleSystemRenderer", "", ClassID::Renderer, false, true, NORVA_CLASS_IMPLEMENTATION(ParticleSystemRenderer, &ParticleSystemRenderer::InitializeClass, nullptr, nullptr)},
    {ClassID::ShaderVariantCollection, "ShaderVariantCollection", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(ShaderVariantCollection, nullptr, nullptr, nullptr)},
    {ClassID::Motion, "Motion", "", ClassID::NamedObject, true, false, NORVA_CLASS_IMPLEMENTATION(Motion, nullptr, nullptr, nullptr)},
    {ClassID::SpriteRenderer, "SpriteRenderer", "", ClassID::Renderer, false, true, NORVA_CLASS_IMPLEMENTATION(SpriteRenderer, &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass)},
    {ClassID::Sprite, "Sprite", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(Sprite, nullptr, nullptr, nullptr)},
    {ClassID::CanvasRenderer, "CanvasRenderer", "UI", ClassID::Component, false, true, NORVA_CLASS_IMPLEMENTATION(UI::CanvasRenderer, &UI::CanvasRenderer::InitializeClass, nullptr, &UI::CanvasRenderer::CleanupClass)},
    {ClassID::Canvas, "Canvas", "UI", ClassID::Behaviour, false, true, NORVA_CLASS_IMPLEMENTATION(UI::Canvas, &UI::Canvas::InitializeClass, nullptr, &UI::Canvas::CleanupClass)},
    {ClassID::RectTransform, "RectTransform", "UI", ClassID::Transform, false, true, NORVA_CLASS_IMPLEMENTATION(UI::RectTransform, &UI::RectTransform::InitializeClass, nullptr, &UI::RectTransform::CleanupClass)},
    {ClassID::CanvasGroup, "CanvasGroup", "UI", ClassID::Behaviour, false, true, NORVA_CLASS_IMPLEMENTATION(UI::CanvasGroup, &UI::CanvasGroup::InitializeClass, nullptr, &UI::CanvasGroup::CleanupClass)},
    {ClassID::Effector2D, "Effector2D", "", ClassID::Behaviour, true, false, NORVA_CLASS_IMPLEMENTATION(Effector2D, nullptr, nullptr, nullptr)},
    {ClassID::AreaEffector2D, "AreaEffector2D", "", ClassID::Effector2D, false, true, NORVA_CLASS_IMPLEMENTATION(AreaEffector2D, &AreaEffector2D::InitializeClass, nullptr, &AreaEffector2D::CleanupClass)},
    {ClassID::PointEffector2D, "PointEffector2D", "", ClassID::Effector2D, false, true, NORVA_CLASS_IMPLEMENTATION(PointEffector2D, nullptr, nullptr, nullptr)},
    {ClassID::SampleClip, "SampleClip", "", ClassID::NamedObject, false, false, NORVA_CLASS_IMPLEMENTATION(SampleClip, &NoClassStep, nullptr, &NoClassStep)},
    {ClassID::RuntimeInitializeOnLoadManager, "RuntimeInitializeOnLoadManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(RuntimeInitializeOnLoadManager, &RuntimeInitializeOnLoadManager::RegisterSceneLoadHandlers, nullptr, &RuntimeInitializeOnLoadManager::UnregisterSceneLoadHandlers)},
    {ClassID::CloudWebServicesManager, "CloudWebServicesManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(CloudWebServicesManager, nullptr, nullptr, nullptr)},
    {ClassID::NorvaAnalyticsManager, "NorvaAnalyticsManager", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(NorvaAnalyticsManager, nullptr, nullptr, nullptr)},
    {ClassID::NorvaConnectSettings, "NorvaConnectSettings", "", ClassID::GlobalGameManager, false, false, NORVA_CLASS_IMPLEMENTATION(NorvaConnectSettings, nullptr, nullptr, nullptr)},
    {ClassID::DirectorPlayer, "DirectorPlayer", "", ClassID::Behaviour, true, false, NORVA_CLASS_IMPLEMENTATION(DirectorPlayer, &DirectorPlayer::InitializeClass, nullptr, &DirectorPlayer::CleanupClass)},
    {ClassID::LowerResBlitTexture, "LowerResBlitTexture", "", ClassID::Texture, false, false, NORVA_CLASS_IMPLEMENTATION(LowerResBlitTexture, nullptr, nullptr, nullptr)},
};
// clang-format on

constexpr size_t kNativeClassRowCount = sizeof(kNativeClasses) / sizeof(kNativeClasses[0]);
// Adding or removing a row must change this number on purpose; a row lost in an edit or merge
// stops the build. Object is handled apart in RecordOfClassID and counted separately in
// GetNativeClassCount, which therefore answers 88.
static_assert(kNativeClassRowCount == 87, "every native class except Object has one row");

// Evaluated by the compiler, so an incomplete row fails the build instead of calling through a
// null pointer during registration. It compares the function pointers without calling them: the
// descriptors themselves are not needed at compile time.
constexpr bool EveryRowHasItsClass()
{
    for (const NativeClassRow& row : kNativeClasses)
    {
        // A row that ends early still compiles, because aggregate initialisation fills omitted
        // trailing fields with null; a row that stopped after its second flag would be caught
        // here.
        if (row.implementation == nullptr)
            return false;
    }
    return true;
}
// A row without its class's code would leave a hole in the type numbering
// that stored files rely on.
static_assert(EveryRowHasItsClass(), "every native class row supplies its class");

// A name and ID for a type that has no C++ class in this table. There is no base, size, factory or
// class step to supply, which is why these rows go through RegisterPseudoType and not through a
// descriptor.
struct PseudoTypeRow
{
    int32_t classID;
    const char* name;
};

// Registration order matters: pseudo types are numbered in the order the
// class-ID map yields them, after the Object tree.
const PseudoTypeRow kPseudoTypes[] = {
    {ClassID::PseudoInt, "int"},
    {ClassID::PseudoBool, "bool"},
    {ClassID::PseudoFloat, "float"},
    {ClassID::PseudoVoid, "void"},
    {ClassID::PseudoPolygon2D, "Polygon2D"},
    {ClassID::PseudoVector3f, "Vector3f"},
    {ClassID::PseudoAudioMixerLiveUpdateBool, "AudioMixerLiveUpdateBool"},
    {ClassID::PseudoAudioMixerLiveUpdateFloat, "AudioMixerLiveUpdateFloat"},
    {ClassID::PseudoCollision, "Collision"},
    {ClassID::PseudoCollision2D, "Collision2D"},
    {ClassID::PseudoManagedObject, "ManagedObject"},
    {ClassID::PseudoRootMotionData, "RootMotionData"},
};

// Storage for the records that the registry is given by pointer, with static lifetime so that
// those pointers stay valid after RegisterPseudoTypes returns. Entry i belongs to row i of
// kPseudoTypes, and the size follows that table, so a new pseudo type gets its record without a
// change here.
TypeRecord s_PseudoTypeRecords[sizeof(kPseudoTypes) / sizeof(kPseudoTypes[0])] = {};

// Builds the row's whole descriptor and keeps only the record pointer. This works before the class
// has been registered, because the pointer comes from the C++ type and not from the registry. The
// pointer must be the same on every call, since the base check in RegisterNativeClasses compares
// records by address.
TypeRecord* RecordOfRow(size_t row)
{
    return kNativeClasses[row].implementation().record;
}

// Turns a persistent class ID into the record of its C++ class without asking the registry, so
// bases can be resolved in any row order. The scan is linear and runs once per registered row, at
// most 87 steps for each of 87 rows, which is small for start-up work. It covers neither pseudo
// types nor code-only types.
const TypeRecord* RecordOfClassID(int32_t classID)
{
    // Object has no row, so without this case GameManager and EditorExtension, whose base is
    // Object, would get null and be reported as mismatched.
    if (classID == ClassID::Object)
        return &Object::s_TypeRecord;
    for (size_t row = 0; row < kNativeClassRowCount; ++row)
    {
        // Only the matching row has its implementation called; the others cost one integer
        // comparison.
        if (kNativeClasses[row].classID == classID)
            return RecordOfRow(row);
    }
    // An ID that no row carries. In RegisterNativeClasses this null then differs from the base
    // record of any class that has one, so a mistyped base ID shows up as a mismatch report.
    return nullptr;
}
} // namespace

// RegisterNativeClasses already calls this, so code that uses that function must not register the
// pseudo types a second time.
void RegisterPseudoTypes()
{
    for (size_t i = 0; i < sizeof(kPseudoTypes) / sizeof(kPseudoTypes[0]); ++i)
        TypeRegistry::RegisterPseudoType(kPseudoTypes[i].classID, &s_PseudoTypeRecords[i], kPseudoTypes[i].name, "");
}

// Hands every type to the registry in three groups: the pseudo types, the classes of the table,
// and the types that only code creates. The registrars run last. It only registers; the class
// steps named in the rows are passed along in the descriptors and run later, when
// TypeRegistry::InitializeClasses is called.
void RegisterNativeClasses()
{
    // Going first here does not give the pseudo types the lowest type numbers, since they are
    // numbered after the Object tree whenever they are registered. What counts is their order
    // among themselves.
    RegisterPseudoTypes();

    // Rows need not be sorted with bases first. GameObject, for example, is row 0 while its base
    // EditorExtension is row 10: the base's record is found through its C++ class, and GameObject
    // is registered with that pointer ten rows before EditorExtension itself.
    for (size_t row = 0; row < kNativeClassRowCount; ++row)
    {
        const NativeClassRow& entry = kNativeClasses[row];
        // Found from the row's ID independently of the C++ class, which is what gives the
        // comparison below something to check. For Cubemap this is the record of Texture2D, not of
        // Texture.
        const TypeRecord* base = RecordOfClassID(entry.baseClassID);
        // A private copy whose ID is 0 and whose names are null, as the macro passes them. It must
        // not reach the registry before the assignments below have filled those fields from the
        // row.
        TypeRegistrationDescriptor d = entry.implementation();
        // Catches edits made on one side only: if a class gained a pure virtual method or a new
        // parent in C++ while its row stayed as it was, the two would differ here. The message
        // names the class by its row. Nothing is skipped after the report: registration continues
        // with the base and abstractness of the C++ class, because the row's values are compared
        // but never copied into the descriptor.
        if (d.base != base || d.isAbstract != entry.isAbstract)
            ErrorString(Format("Native class %s does not match its registration row (base or abstractness).", entry.name));
        // The plain class name without its C++ qualifier; for TextRendering::Font the row supplies
        // "Font" here and "TextRendering" as the namespace. The registry gets the string literal's
        // own pointer, which stays valid for the whole run.
        d.name = entry.name;
        d.nameSpace = entry.nameSpace;
        // Replaces the 0 from the macro. Two rows sharing an ID would both be registered under it,
        // and the static checks above do not look for that.
        d.classID = entry.classID;
        // The index and the descendant count depend on the finished tree, which cannot be known
        // while rows are still being added, so both are set to a neutral start value here. Code
        // that needs real values has to wait until the types have been initialised.
        d.runtimeTypeIndex = kInvalidRuntimeTypeIndex;
        d.descendantCount = 0;
        // Taken from the row alone; unlike abstractness it is not compared with anything in the
        // C++ class, so a wrong value in the table goes unnoticed here.
        d.secondFlag = entry.secondFlag;
        // From here the registry has the complete descriptor, including the class steps; a null
        // step means that the row names none for that phase.
        TypeRegistry::RegisterType(d);
    }
    // Only the built-in default cube-map array is ever made of this class, from
    // code; no stored file may produce one.
    TypeRegistry::RegisterCodeOnlyType(MakeTypeDescriptor<CubemapArray>(-1, "CubemapArray", ""));
    // Procedural materials and their textures come only from cloning, and
    // their packages only from code: no stored file produces any of them.
    TypeRegistry::RegisterCodeOnlyType(MakeTypeDescriptor<ProceduralMaterial>(-1, "ProceduralMaterial", ""));
    // Like the other code-only types it passes -1 in place of a persistent ID. The value is shared
    // by all four, so it cannot tell them apart; use the record or the name instead.
    TypeRegistry::RegisterCodeOnlyType(MakeTypeDescriptor<ProceduralTexture>(-1, "ProceduralTexture", ""));
    // A further code-only class is added in this group and not as a row. It then needs no ID and
    // leaves the asserted row count and GetNativeClassCount unchanged.
    TypeRegistry::RegisterCodeOnlyType(MakeTypeDescriptor<SubstanceArchive>(-1, "SubstanceArchive", ""));

    // Kept at the end so that whatever the registrars do finds the pseudo types, the table's
    // classes and the code-only types already registered.
    NativeClassRegistrar::RunAll();
}

// Derived from the table, so it is right even before registration: 87 rows plus one make 88. The
// 12 pseudo types and the 4 code-only types are left out, so the number is smaller than the count
// of everything RegisterNativeClasses hands over.
int GetNativeClassCount()
{
    // The rows plus Object itself.
    return static_cast<int>(kNativeClassRowCount) + 1;
}

// Brings up the type system on its own, without the rest of the player. Each step relies on those
// before it: types are registered, then initialised, then the message table is prepared for them,
// and only then do the class steps run. CleanupEngineTypesForTests is its counterpart and should
// follow once the test is done.
void InitializeEngineTypesForTests()
{
    RegisterNativeClasses();
    // Must come after all registrations, because the tree under Object has to be complete before
    // it can be numbered; a type registered later would miss this pass.
    InitializeAllTypes();
    // The message table has to be set up before the class steps run, since a class's
    // InitializeClass may add its handlers to it. TypeOf<Object>() passes the root of the class
    // tree.
    GetMessageHandlerTable().Setup(TypeOf<Object>());
    FillGameManagerTypes();
    // Runs the first step of the rows that name one, for example GameObject::InitializeClass; rows
    // with null there, such as Mesh, have nothing to run.
    TypeRegistry::InitializeClasses();
    // A separate pass, so that a post step can count on the first step of every class having run,
    // whatever the order of the classes. Only Renderer, RenderSettings, PlayerSettings and
    // ParticleSystem name one, and that of PlayerSettings does nothing.
    TypeRegistry::PostInitializeClasses();
    // Left until both class passes are over, so that handlers added by either of them are in the
    // table when it is finalised.
    GetMessageHandlerTable().Initialize();
}

// Undoes the message table and the class steps of InitializeEngineTypesForTests, and expects that
// function to have run before.
void CleanupEngineTypesForTests()
{
    // Clearing the table drops the handlers of all classes at once. That is why many rows can name
    // NoClassStep as their clean-up: nothing of theirs is left to remove one by one.
    GetMessageHandlerTable().Clear();
    // Runs the clean-up steps from the rows, which release what the classes hold themselves, such
    // as the behaviour managers created by the Behaviour row's first step.
    TypeRegistry::CleanupClasses();
}
