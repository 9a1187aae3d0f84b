#pragma once
// The core reaches optional engine modules only through these process-wide
// slots. A module stores its implementation when it initialises and null when
// it shuts down; every caller tests the slot and skips its work when it is
// null, so leaving a module out of the build needs no other change.
//
// Each interface is declared in its own header (IAudio.h, ...) so that a
// module can grow its operations without touching its neighbours; code that
// only tests for presence needs nothing beyond this header.

class IAnimation;
class IAnimationStateNetworkProvider;
class IAudio;
class IEnlighten;
class IIMGUI;
class IParticleSystem;
class IPhysics;
class IPersistentObjects;
class IPhysics2D;
class IRaycast;
namespace TextRendering { class ITextRendering; }

// Interfaces of modules that this build never contains: their slots exist so
// that callers can be written against them, and always answer null.
class IMeshPhysics;
class ITerrain;
class IVRDevice;
class IOcclusionCulling;
class IFrameStartHook;
class IGIAndFocusHook;
class IPhysicsSimulationHook;

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module);
IAudio* GetIAudio();
void SetIAudio(IAudio* module);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* module);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
IPersistentObjects* GetIPersistentObjects();
void SetIPersistentObjects(IPersistentObjects* manager);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* module);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* module);
TextRendering::ITextRendering* GetITextRendering();
void SetITextRendering(TextRendering::ITextRendering* module);

IMeshPhysics* GetMeshPhysicsInterface();
ITerrain* GetTerrainInterface();
IVRDevice* GetVRDeviceInterface();
IOcclusionCulling* GetOcclusionCullingInterface();
IFrameStartHook* GetFrameStartHookInterface();
IGIAndFocusHook* GetGIAndFocusHookInterface();
IPhysicsSimulationHook* GetPhysicsSimulationHookInterface();

// True from start-up to shutdown: this runtime is always a player.
bool IsPlaying();
