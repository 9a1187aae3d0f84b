#pragma once
// The GL rendering contexts as the platform provides them. The shell installs
// the provider for its window (or the headless EGL provider when it runs
// without one); the GL device and layer reach contexts only through here.
#include "Runtime/GfxDevice/opengles/GLTypesGLES.h"

class BlitterGLES;

struct GLContextPlatform
{
    // Makes the main display's context current on the calling thread,
    // creating it on first use for the API (2 OpenGL ES 2, 3 OpenGL ES 3, 0
    // the one the shell chose); answers it, or kGLNoNativeContext when none
    // can be made.
    GLNativeContext (*acquireMasterContext)(int api);
    // Makes a context current on the calling thread; false when it cannot be.
    bool (*makeCurrent)(GLNativeContext context);
    // The context current on the calling thread, or kGLNoNativeContext.
    GLNativeContext (*currentContext)();
    // Makes no context current on the calling thread.
    void (*releaseCurrent)();
    // The device generation code of the hardware; 0 when unknown. Optional.
    int (*deviceGeneration)();
};

// Installs the provider (copied); null removes it.
void SetGLContextPlatform(const GLContextPlatform* platform);
bool HasGLContextPlatform();

// Makes the main display's context current on the calling thread; answers
// whether there is one. Without a provider it logs an error and answers false.
bool CreateMasterGraphicsContext(int api);
// Makes the master context current on the calling thread, taking it from
// the provider when it is not known yet; false when there is none.
bool ActivateGraphicsContext();
// Whether the context is usable, and whether it was recreated since it was
// made; the contexts of this platform are never lost.
bool CheckGraphicsContextRecreated(bool& recreated);
// The context current on the calling thread (kGLNoNativeContext when none).
GLNativeContext GetCurrentGraphicsContext();
// Makes no context current on the calling thread.
void ReleaseCurrentGraphicsContext();
int QueryDeviceGeneration();

// The process-wide blit program the platform copies the engine's image to
// the display with; made on first use for the current context level.
BlitterGLES& GetSharedBlitterGLES();
// Releases the GL objects the platform glue keeps for the master context.
void ReleaseGraphicsContextResources();
