/*
 * Gives the engine an OpenGL ES context that has no window or surface.
 * InstallHeadlessGLContextPlatform registers a table of functions, and the first request for the
 * master context opens the display, creates the context and makes it current. The context sits in
 * s_State until an install or a shutdown destroys it, while the display is opened at most once and
 * outlives it. The thread count for the software rasteriser goes into the environment before the
 * display is initialised, because the driver has to find it there when it loads.
 */
#include "Platform/Shell/EGLGraphicsContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/shell/DeviceInfo.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"

namespace
{
// Both fields are set together once a context exists; a context of EGL_NO_CONTEXT means there is
// nothing to make current or destroy.
struct EGLState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

EGLState s_State;

// Matches whole words in a blank-separated list. Looking for "EGL_KHR_image" in
// "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_' and rejected, the search
// resumes one character on, and the second hit ends the string and counts.
bool HasExtension(const char* list, const char* name)
{
    // eglQueryString answers null when it fails, for example where client extensions are not
    // supported.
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
    // eglGetError reports the latest EGL call of this thread and resets the code, so call this
    // directly after the failed step.
    ErrorString(Format("EGL: %s failed (error 0x%04X)", step, static_cast<unsigned>(eglGetError())));
}

GLNativeContext ToNative(EGLContext context)
{
    return context == EGL_NO_CONTEXT ? kGLNoNativeContext : reinterpret_cast<GLNativeContext>(context);
}

bool MakeCurrent(GLNativeContext context)
{
    // The first test matters when nothing has been created: ToNative would then turn the empty
    // state into kGLNoNativeContext, and a caller passing that value would match.
    if (s_State.context == EGL_NO_CONTEXT || context != ToNative(s_State.context))
        return false;
    // Binding without surfaces relies on EGL_KHR_surfaceless_context, which HeadlessDisplay has
    // checked.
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
    // The lambda runs once, on the first call, and its answer is kept even when it is
    // EGL_NO_DISPLAY, so a failed start is not tried again in this process.
    static EGLDisplay display = []() -> EGLDisplay {
        LimitRasteriserThreads(RasteriserUse::kHeadless);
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
        // The display's own extensions can be queried only after eglInitialize, unlike the client
        // extensions above.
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
    // eglCreateContext makes a context for the API bound to the calling thread, so this comes
    // first.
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
    // Stored only after success: a failed attempt leaves the state empty, and the next
    // AcquireMasterContext tries again.
    s_State.display = display;
    s_State.context = context;
    return true;
}

GLNativeContext AcquireMasterContext(int api)
{
    // The api counts only when a context is created. With an ES 3 context in place, a later
    // request for 2 gets that same context.
    if (s_State.context == EGL_NO_CONTEXT && !CreateHeadlessContext(api))
        return kGLNoNativeContext;
    return MakeCurrent(ToNative(s_State.context)) ? ToNative(s_State.context) : kGLNoNativeContext;
}

GLNativeContext CurrentContext() { return ToNative(eglGetCurrentContext()); }

void ReleaseCurrent()
{
    // Asks EGL for the thread's current display instead of using s_State, so it also works when
    // the stored state is empty.
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// The device's generation code (from its model) picks the GL device data set.
int DeviceGenerationCode()
{
    return static_cast<int>(GetDeviceGeneration());
}

// The entries are matched by position, so their order must follow the fields of GLContextPlatform.
// The table is static because its address is handed out.
const GLContextPlatform kPlatform = {&AcquireMasterContext, &MakeCurrent, &CurrentContext, &ReleaseCurrent, &DeviceGenerationCode};

void DestroyOwnedObjects()
{
    // EGL defers destroying a context while it is current, so it is released from this thread
    // first.
    if (eglGetCurrentContext() == s_State.context)
        eglMakeCurrent(s_State.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s_State.context != EGL_NO_CONTEXT)
        eglDestroyContext(s_State.display, s_State.context);
    // Clearing the state keeps a second call from destroying the same context twice.
    s_State = EGLState();
}
} // namespace

void InstallHeadlessGLContextPlatform()
{
    // Dropping an earlier context makes the next request create a fresh one, with the API asked
    // for then.
    DestroyOwnedObjects();
    SetGLContextPlatform(&kPlatform);
}

void ShutdownGLContextPlatform()
{
    DestroyOwnedObjects();
    SetGLContextPlatform(nullptr);
}

namespace
{
// Starts count threads that all live until the last has started; 0 when all
// started, else the system's reason for the first it refused.
int ProbeThreads(long count)
{
    // The pipe is a gate: nothing is ever written to it, so each thread blocks in read and stays
    // alive while the others are started.
    int gate[2];
    if (pipe(gate) != 0)
        return errno;
    std::vector<pthread_t> started;
    int refused = 0;
    for (long i = 0; i < count && refused == 0; ++i)
    {
        pthread_t thread;
        refused = pthread_create(&thread, nullptr, [](void* fd) -> void* {
            char byte;
            // A signal may interrupt the read; without the retry the thread would end early and
            // the count of simultaneous threads would be too low.
            while (read(static_cast<int>(reinterpret_cast<intptr_t>(fd)), &byte, 1) < 0 && errno == EINTR)
            {
            }
            return nullptr;
        }, reinterpret_cast<void*>(static_cast<intptr_t>(gate[0])));
        if (refused == 0)
            started.push_back(thread);
    }
    // Closing the write end gives the waiting reads end of file and lets the threads return.
    // Joining before this would wait forever, and the read end must stay open until the joins are
    // done.
    close(gate[1]);
    for (pthread_t thread : started)
        pthread_join(thread, nullptr);
    close(gate[0]);
    return refused;
}
}

void LimitRasteriserThreads(RasteriserUse use)
{
    static bool done = false;
    if (done || getenv("LP_NUM_THREADS") != nullptr)
        return;
    done = true;
    if (use == RasteriserUse::kHeadless)
    {
        setenv("LP_NUM_THREADS", "0", 1);
        return;
    }
    constexpr long kRasteriserThreads = 4;
    // The processors this process may run on (a taskset or a container
    // grants fewer than the machine has), as the job system counts them.
    const long processors = GetProcessorCount();
    // Two processors give 2 threads, fifteen give 4, and a count of 0 or less also gives 4. For 4
    // the probe below starts 2 * 4 + 1 = 9 threads.
    const long threads = processors > 0 && processors < kRasteriserThreads ? processors : kRasteriserThreads;
    // The driver waits forever for a rasteriser thread it could not start.
    // Its threads (rasteriser, compute pool, shader cache) are tried here
    // first; when the system refuses them it draws on the calling thread.
    if (const int refused = ProbeThreads(2 * threads + 1))
    {
        ErrorString(Format("Could not create thread 'llvmpipe': %s (error %d); the rasteriser draws on the rendering thread", std::strerror(refused), refused));
        setenv("LP_NUM_THREADS", "0", 1);
        return;
    }
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
}
