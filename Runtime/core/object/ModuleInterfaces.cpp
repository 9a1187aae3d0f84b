/*
 * Holds one global pointer per engine module, so that code can call a module through its interface
 * without depending on its implementation. A module's setter stores the pointer and the matching
 * getter hands it out, with null meaning that none is set. Some further interfaces have no slot
 * and are permanently absent.
 */
#include "Runtime/core/object/ModuleInterfaces.h"

// Slots are written on the main thread during start-up and shutdown only and
// read from any thread in between, so plain pointers suffice.
namespace
{
// The slots do not own their modules: replacing or clearing one deletes nothing, so the object
// must outlive its registration.
IAnimation* s_Animation = nullptr;
IAnimationStateNetworkProvider* s_AnimationStateNetworkProvider = nullptr;
IAudio* s_Audio = nullptr;
IEnlighten* s_Enlighten = nullptr;
IIMGUI* s_IMGUI = nullptr;
IParticleSystem* s_ParticleSystem = nullptr;
IPhysics* s_Physics = nullptr;
IPersistentObjects* s_PersistentObjects = nullptr;
IPhysics2D* s_Physics2D = nullptr;
IRaycast* s_Raycast = nullptr;
TextRendering::ITextRendering* s_TextRendering = nullptr;

// Nothing in this runtime clears it.
constexpr bool kPlaying = true;
}

// Getters return the slot unchecked, so callers must handle null before start-up has filled it and
// after shutdown. Passing null to a setter withdraws the module.
IAnimation* GetIAnimation() { return s_Animation; }
void SetIAnimation(IAnimation* module) { s_Animation = module; }
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return s_AnimationStateNetworkProvider; }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module) { s_AnimationStateNetworkProvider = module; }
IAudio* GetIAudio() { return s_Audio; }
void SetIAudio(IAudio* module) { s_Audio = module; }
IEnlighten* GetIEnlighten() { return s_Enlighten; }
void SetIEnlighten(IEnlighten* module) { s_Enlighten = module; }
IIMGUI* GetIIMGUI() { return s_IMGUI; }
void SetIIMGUI(IIMGUI* module) { s_IMGUI = module; }
IParticleSystem* GetIParticleSystem() { return s_ParticleSystem; }
void SetIParticleSystem(IParticleSystem* module) { s_ParticleSystem = module; }
IPhysics* GetIPhysics() { return s_Physics; }
void SetIPhysics(IPhysics* module) { s_Physics = module; }
IPersistentObjects* GetIPersistentObjects() { return s_PersistentObjects; }
void SetIPersistentObjects(IPersistentObjects* manager) { s_PersistentObjects = manager; }
IPhysics2D* GetIPhysics2D() { return s_Physics2D; }
void SetIPhysics2D(IPhysics2D* module) { s_Physics2D = module; }
IRaycast* GetIRaycast() { return s_Raycast; }
void SetIRaycast(IRaycast* module) { s_Raycast = module; }
TextRendering::ITextRendering* GetITextRendering() { return s_TextRendering; }
void SetITextRendering(TextRendering::ITextRendering* module) { s_TextRendering = module; }

// These have no setter and always return null, so callers always take their path for a missing
// module.
IMeshPhysics* GetMeshPhysicsInterface() { return nullptr; }
ITerrain* GetTerrainInterface() { return nullptr; }
IVRDevice* GetVRDeviceInterface() { return nullptr; }
IOcclusionCulling* GetOcclusionCullingInterface() { return nullptr; }
IFrameStartHook* GetFrameStartHookInterface() { return nullptr; }
IGIAndFocusHook* GetGIAndFocusHookInterface() { return nullptr; }
IPhysicsSimulationHook* GetPhysicsSimulationHookInterface() { return nullptr; }

// Constant for the whole run, so code that depends on a false result is never reached.
bool IsPlaying() { return kPlaying; }
