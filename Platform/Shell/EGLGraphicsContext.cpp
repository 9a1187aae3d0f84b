#include "Platform/Shell/EGLGraphicsContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/shell/DeviceInfo.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"

namespace
{
struct EGLState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

EGLState s_State;

bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[length] == '\0' || at[length] == ' '))
            return true;
    return false;
}

void ReportEGLFailure(const char* step)
{
    ErrorString(Format("EGL: %s failed (error 0x%04X)", step, static_cast<unsigned>(eglGetError())));
}

GLNativeContext ToNative(EGLContext context)
{
    return context == EGL_NO_CONTEXT ? kGLNoNativeContext : reinterpret_cast<GLNativeContext>(context);
}

bool MakeCurrent(GLNativeContext context)
{
    if (s_State.context == EGL_NO_CONTEXT || context != ToNative(s_State.context))
        return false;
    if (eglMakeCurrent(s_State.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s_State.context) != EGL_TRUE)
    {
        ReportEGLFailure("eglMakeCurrent");
        return false;
    }
    return true;
}

// The surfaceless display, initialised once and kept for the life of the
// process: terminating it unloads the driver, and the driver's process-wide
// caches would go with it unreleased.
EGLDisplay HeadlessDisplay()
{
    static EGLDisplay display = []() -> EGLDisplay {
        LimitRasteriserThreads();
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        {
            ErrorString("EGL: the surfaceless platform (EGL_MESA_platform_surfaceless) is not available");
            return EGL_NO_DISPLAY;
        }
        EGLDisplay created = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (created == EGL_NO_DISPLAY)
        {
            ReportEGLFailure("eglGetPlatformDisplay");
            return EGL_NO_DISPLAY;
        }
        EGLint major = 0, minor = 0;
        if (eglInitialize(created, &major, &minor) != EGL_TRUE)
        {
            ReportEGLFailure("eglInitialize");
            return EGL_NO_DISPLAY;
        }
        const char* displayExtensions = eglQueryString(created, EGL_EXTENSIONS);
        if (!HasExtension(displayExtensions, "EGL_KHR_no_config_context") ||
            !HasExtension(displayExtensions, "EGL_KHR_surfaceless_context"))
        {
            ErrorString("EGL: contexts without config and surface (EGL_KHR_no_config_context, EGL_KHR_surfaceless_context) are not available");
            return EGL_NO_DISPLAY;
        }
        return created;
    }();
    return display;
}

bool CreateHeadlessContext(int api)
{
    EGLDisplay display = HeadlessDisplay();
    if (display == EGL_NO_DISPLAY)
        return false;
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        ReportEGLFailure("eglBindAPI");
        return false;
    }
    // Without a choice (api 0) headless runs take OpenGL ES 3.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api == 2 ? 2 : 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        ReportEGLFailure(api == 2 ? "eglCreateContext (OpenGL ES 2)" : "eglCreateContext (OpenGL ES 3)");
        return false;
    }
    s_State.display = display;
    s_State.context = context;
    return true;
}

GLNativeContext AcquireMasterContext(int api)
{
    if (s_State.context == EGL_NO_CONTEXT && !CreateHeadlessContext(api))
        return kGLNoNativeContext;
    return MakeCurrent(ToNative(s_State.context)) ? ToNative(s_State.context) : kGLNoNativeContext;
}

GLNativeContext CurrentContext() { return ToNative(eglGetCurrentContext()); }

void ReleaseCurrent()
{
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// The device's generation code (from its model) picks the GL device data set.
int DeviceGenerationCode()
{
    return static_cast<int>(GetDeviceGeneration());
}

const GLContextPlatform kPlatform = {&AcquireMasterContext, &MakeCurrent, &CurrentContext, &ReleaseCurrent, &DeviceGenerationCode};

void DestroyOwnedObjects()
{
    if (eglGetCurrentContext() == s_State.context)
        eglMakeCurrent(s_State.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s_State.context != EGL_NO_CONTEXT)
        eglDestroyContext(s_State.display, s_State.context);
    s_State = EGLState();
}
} // namespace

void InstallHeadlessGLContextPlatform()
{
    DestroyOwnedObjects();
    SetGLContextPlatform(&kPlatform);
}

void ShutdownGLContextPlatform()
{
    DestroyOwnedObjects();
    SetGLContextPlatform(nullptr);
}

void LimitRasteriserThreads()
{
    constexpr long kRasteriserThreads = 4;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    const long threads = processors > 0 && processors < kRasteriserThreads ? processors : kRasteriserThreads;
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}
