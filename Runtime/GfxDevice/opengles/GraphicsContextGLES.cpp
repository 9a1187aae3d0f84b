/*
 * Keeps the installed context provider, the master context it yielded and the shared blitter, and
 * answers the GL device's context requests from them. SetGLContextPlatform has to come first: it
 * replaces the provider and forgets the cached context, so the next activation acquires one
 * afresh. Requests that need the provider's mandatory callbacks pass one guard that logs and
 * fails, while the optional callbacks are skipped quietly when absent.
 */
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/player/settings/PlayerSettings.h"

namespace
{
GLContextPlatform s_Platform = {};
bool s_HasPlatform = false;
GLNativeContext s_MasterContext = kGLNoNativeContext;
BlitterGLES* s_SharedBlitter = nullptr;

bool RequirePlatform(const char* operation)
{
    if (s_HasPlatform && s_Platform.acquireMasterContext != nullptr && s_Platform.makeCurrent != nullptr &&
        s_Platform.currentContext != nullptr)
        return true;
    ErrorString(std::string("OpenGL: ") + operation + " needs a GL context provider, and the shell installed none");
    return false;
}
} // namespace

void SetGLContextPlatform(const GLContextPlatform* platform)
{
    s_HasPlatform = platform != nullptr;
    s_Platform = platform != nullptr ? *platform : GLContextPlatform{};
    s_MasterContext = kGLNoNativeContext;
}

bool HasGLContextPlatform() { return s_HasPlatform; }

bool CreateMasterGraphicsContext(int api)
{
    if (!RequirePlatform("creating the master context"))
        return false;
    s_MasterContext = s_Platform.acquireMasterContext(api);
    return s_MasterContext != kGLNoNativeContext;
}

bool ActivateGraphicsContext()
{
    if (!RequirePlatform("activating the master context"))
        return false;
    if (s_MasterContext == kGLNoNativeContext)
    {
        // Acquiring already makes the context current, so makeCurrent is needed only on the path
        // below, where the context is known from an earlier call.
        s_MasterContext = s_Platform.acquireMasterContext(0);
        return s_MasterContext != kGLNoNativeContext;
    }
    return s_Platform.makeCurrent(s_MasterContext);
}

bool CheckGraphicsContextRecreated(bool& recreated)
{
    recreated = false;
    return true;
}

GLNativeContext GetCurrentGraphicsContext()
{
    if (!RequirePlatform("asking for the current context"))
        return kGLNoNativeContext;
    return s_Platform.currentContext();
}

void ReleaseCurrentGraphicsContext()
{
    if (s_HasPlatform && s_Platform.releaseCurrent != nullptr)
        s_Platform.releaseCurrent();
}

int QueryDeviceGeneration()
{
    return s_HasPlatform && s_Platform.deviceGeneration != nullptr ? s_Platform.deviceGeneration() : 0;
}

BlitterGLES& GetSharedBlitterGLES()
{
    if (s_SharedBlitter == nullptr)
        s_SharedBlitter = NORVA_NEW(BlitterGLES, kMemGfxDevice)();
    const bool linear = GetActiveColorSpace() == 1 && GetGraphicsCaps().gles.hasSRGB;
    // Create runs on every call, not just the first, so the blitter is set up again after
    // ReleaseGraphicsContextResources and is told the current colour space.
    s_SharedBlitter->Create(false, linear);
    return *s_SharedBlitter;
}

void ReleaseGraphicsContextResources()
{
    // Only the GL objects go; the blitter object stays allocated for the next
    // GetSharedBlitterGLES.
    if (s_SharedBlitter != nullptr)
        s_SharedBlitter->Release();
}
