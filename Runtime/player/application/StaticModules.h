#pragma once
// The statically linked engine modules and the lists through which start-up
// and shutdown reach them.
#include "Runtime/core/object/CallbackArray.h"

struct ModuleCallbacks
{
    CallbackArray initialize;
    CallbackArray secondPhase;
    CallbackArray cleanup;
    CallbackArray afterRegistration;  // run once after registration
};

// The process-wide record, created on first use.
ModuleCallbacks& GetModuleCallbacks();

// Adds one initialise, second-phase and cleanup step per module, in the order
// animation, audio, cloud web services, particle systems, 3D physics, 2D
// physics, text rendering, UI, analytics, connect services, immediate-mode
// GUI, JSON serialization of managed objects, web requests; then the realtime
// GI manager's start-up and shutdown steps.
void RegisterStaticModules();

// Number of modules RegisterStaticModules registers.
constexpr int kStaticModuleCount = 13;
