/*
 * Fills the callback lists through which the engine starts and stops its built-in modules. Each
 * module is a number that selects three template functions; the general versions are empty, and a
 * specialisation supplies the real call where a module has one. RegisterStaticModules puts their
 * addresses into the shared ModuleCallbacks object, so the modules themselves start only when
 * those lists are run.
 */
#include "Runtime/player/application/StaticModules.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/animation/VantimAnimation.h"
#include "Runtime/audio/AudioModule.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/physics/PhysicsModule.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/services/NorvaConnect.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Runtime/web/WebRequestModule.h"

namespace
{
// Each module's steps do nothing until the module's own code exists; the
// module then creates its interface object or registers its hooks here.
template<int kModule>
void ModuleInitialize() {}
// No module specialises this one, so all thirteen register an empty second phase.
template<int kModule>
void ModuleSecondPhase() {}
template<int kModule>
void ModuleCleanup() {}

// Taking the addresses instantiates the three functions for this number, so a module without
// specialisations still registers valid, empty callbacks.
template<int kModule>
void RegisterModule(ModuleCallbacks& callbacks)
{
    callbacks.initialize.Register(&ModuleInitialize<kModule>);
    callbacks.secondPhase.Register(&ModuleSecondPhase<kModule>);
    callbacks.cleanup.Register(&ModuleCleanup<kModule>);
}

// The values run from 0 without gaps, and the count check in RegisterStaticModules relies on that.
// A new module therefore goes at the end, with the check moved to its name.
enum StaticModule
{
    kModuleAnimation,
    kModuleAudio,
    kModuleCloudWebServices,
    kModuleParticleSystem,
    kModulePhysics,
    kModulePhysics2D,
    kModuleTextRendering,
    kModuleUI,
    kModuleAnalytics,
    kModuleConnectServices,
    kModuleIMGUI,
    kModuleJSONSerialize,
    kModuleWebRequest,
};

// Specialisations have to stand above RegisterStaticModules: its RegisterModule calls instantiate
// the templates, and C++ requires a specialisation to be declared before that first use.
template<>
void ModuleInitialize<kModuleAnimation>()
{
    CreateAnimationModule();
}
template<>
void ModuleCleanup<kModuleAnimation>()
{
    DestroyAnimationModule();
}
template<>
void ModuleInitialize<kModuleAudio>()
{
    AudioModuleInitialize();
}
template<>
void ModuleCleanup<kModuleAudio>()
{
    AudioModuleCleanup();
}
template<>
void ModuleInitialize<kModulePhysics>()
{
    PhysicsModuleInitialize();
}
template<>
void ModuleCleanup<kModulePhysics>()
{
    PhysicsModuleCleanup();
}
template<>
void ModuleInitialize<kModulePhysics2D>()
{
    Physics2DModuleInitialize();
}
template<>
void ModuleCleanup<kModulePhysics2D>()
{
    Physics2DModuleCleanup();
}
template<>
void ModuleInitialize<kModuleTextRendering>()
{
    TextRendering::CreateTextRenderingModule();
}
template<>
void ModuleCleanup<kModuleTextRendering>()
{
    TextRendering::DestroyTextRenderingModule();
}
template<>
void ModuleInitialize<kModuleIMGUI>()
{
    IMGUIModuleInitialize();
}
template<>
void ModuleCleanup<kModuleIMGUI>()
{
    IMGUIModuleCleanup();
}
template<>
void ModuleInitialize<kModuleJSONSerialize>()
{
    JsonSerializationModuleInitialize();
}
template<>
void ModuleCleanup<kModuleJSONSerialize>()
{
    JsonSerializationModuleCleanup();
}
template<>
void ModuleInitialize<kModuleWebRequest>()
{
    WebRequestModuleInitialize();
}
template<>
void ModuleCleanup<kModuleWebRequest>()
{
    WebRequestModuleShutdown();
}
// The session record follows the engine's start, pause and quit; the
// service addresses come from the command line (empty: nothing is sent).
template<>
void ModuleInitialize<kModuleConnectServices>()
{
    // A reference to the shared endpoints, filled in before the service is created so that it
    // finds the addresses in place. The command line has to be available by the time this callback
    // runs.
    NorvaEngine::Connect::ConnectEndpoints& endpoints = NorvaEngine::Connect::GetConnectEndpoints();
    endpoints.configBase = GetFirstCommandLineValue("cloudConfigBase");
    endpoints.statsBase = GetFirstCommandLineValue("cloudStatsBase");
    NorvaEngine::Connect::CreateNorvaConnectService();
}
template<>
void ModuleCleanup<kModuleConnectServices>()
{
    NorvaEngine::Connect::DestroyNorvaConnectService();
    NorvaEngine::Connect::DestroyNorvaConnectClient();
}
} // namespace

ModuleCallbacks& GetModuleCallbacks()
{
    // Built on the first call, so it can be used from any start-up code without depending on the
    // order in which static objects are constructed.
    static ModuleCallbacks s_Callbacks;
    return s_Callbacks;
}

void RegisterStaticModules()
{
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    // CloudWebServices, ParticleSystem, UI and Analytics have no specialisation above, so their
    // entries do nothing when run.
    RegisterModule<kModuleAnimation>(callbacks);
    RegisterModule<kModuleAudio>(callbacks);
    RegisterModule<kModuleCloudWebServices>(callbacks);
    RegisterModule<kModuleParticleSystem>(callbacks);
    RegisterModule<kModulePhysics>(callbacks);
    RegisterModule<kModulePhysics2D>(callbacks);
    RegisterModule<kModuleTextRendering>(callbacks);
    RegisterModule<kModuleUI>(callbacks);
    RegisterModule<kModuleAnalytics>(callbacks);
    RegisterModule<kModuleConnectServices>(callbacks);
    RegisterModule<kModuleIMGUI>(callbacks);
    RegisterModule<kModuleJSONSerialize>(callbacks);
    RegisterModule<kModuleWebRequest>(callbacks);
    // Compares the enum with the constant: the last value, 12, plus 1 must equal it. It does not
    // see the calls above, so a new module needs its own RegisterModule line as well.
    static_assert(kModuleWebRequest + 1 == kStaticModuleCount, "one registration per module");
    // Realtime GI: its manager lives from start-up to shutdown.
    callbacks.initialize.Register(&EnlightenModuleStartup);
    // Registered directly and not as a numbered module, so it is outside the count and has no
    // second phase: 14 callbacks each for initialize and cleanup, 13 for the second phase.
    callbacks.cleanup.Register(&EnlightenModuleShutdown);
}
