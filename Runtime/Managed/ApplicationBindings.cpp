// Native bodies of NorvaEngine.Application, NorvaEngine.Time and
// NorvaEngine.Screen: the quit request, the platform, screenshot requests,
// opening web addresses, the time manager's clocks and the screen's size.
#include "Runtime/Managed/ApplicationBindings.h"


#include "Libraries/NorvaEngine/ApplicationCalls.h"
#include "Runtime/GfxDevice/Screenshot.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/player/application/PlatformIdentity.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/shell/UrlOpener.h"

namespace
{
// A ".." component would take the file out of the documents folder.
bool LeavesItsFolder(const std::string& name)
{
    // Walks the name one component at a time, with both slashes as separators. In "a/../b" the
    // components are "a", then "..", which ends the walk with true. Only a whole component counts,
    // so "..shot.png" and "a..b" pass.
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        // Steps over the separator. After the last component this is size + 1, which ends the
        // loop.
        start = end + 1;
    }
    return false;
}

std::string JoinOnce(std::string folder, const std::string& name)
{
    // Slashes are trimmed on both sides so that one remains: "/docs/" and "/shot.png" give
    // "/docs/shot.png". A folder of only "/" is trimmed to nothing and gets its slash back from
    // the join.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    size_t first = 0;
    while (first < name.size() && name[first] == '/')
        ++first;
    return folder + "/" + name.substr(first);
}
} // namespace

bool PeekScreenshotRequest(ScreenshotRequest& request)
{
    // Leaves the request pending, so peeking again finds it still there.
    return GetPendingScreenshot(request.path, request.superSize);
}

bool TakeScreenshotRequest(ScreenshotRequest& request)
{
    // The request is filled in before the pending one is dropped, since dropping first would lose
    // the path. With nothing pending it returns false and drops nothing.
    if (!PeekScreenshotRequest(request))
        return false;
    DropPendingScreenshot();
    return true;
}

void Application_CUSTOM_Quit()
{
    // Only asks for the quit; without an input manager the call does nothing.
    if (InputManager* input = GetInputManager())
        input->RequestQuit();
}

bool Application_CUSTOM_get_isPlaying()
{
    return IsPlaying();
}

bool Application_CUSTOM_get_isEditor()
{
    return false;
}

int32_t Application_CUSTOM_get_platform()
{
    return GetRuntimePlatform();
}

void Application_CUSTOM_CaptureScreenshot(ScriptingStringPtr filename, int32_t superSize)
{
    const std::string name = ManagedStringArg(filename).ToUtf8();
    // Tested on the script's own name before it is joined, so a refused name creates no folder and
    // queues no request.
    if (LeavesItsFolder(name))
    {
        ErrorString(Format("The screenshot '%s' is not taken: its name leads out of the documents folder.", name.c_str()));
        return;
    }
    const std::string folder = DocumentsPath();
    if (folder.empty())
    {
        ErrorString(Format("The screenshot '%s' is not taken: there is no documents folder.", name.c_str()));
        return;
    }
    // The documents folder is always there on the device; here it is made on first use.
    CreateDirectoryRecursive(folder);
    // Only queues the shot; it is picked up later through TakeScreenshotRequest, so the file
    // should not be expected when this call returns.
    RequestScreenshot(JoinOnce(folder, name), superSize);
}

void Application_CUSTOM_OpenURL(ScriptingStringPtr url)
{
    OpenURL(ManagedStringArg(url).ToUtf8());
}

float Time_CUSTOM_get_time()
{
    const TimeManager* time = GetTimeManager();
    // Scripts get a float, whose steps grow with the value: from 262144 seconds, about three days,
    // neighbouring values are 1/32 second apart. Differences of large times are therefore coarser
    // than deltaTime.
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

float Time_CUSTOM_get_timeSinceLevelLoad()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
}

float Time_CUSTOM_get_deltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float Time_CUSTOM_get_unscaledTime()
{
    const TimeManager* time = GetTimeManager();
    // Returns the real time stored at the last update, whereas realtimeSinceStartup asks the
    // manager for GetRealtime.
    return time != nullptr ? static_cast<float>(time->GetRealtimeAtLastUpdate()) : 0.0f;
}

float Time_CUSTOM_get_unscaledDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
}

float Time_CUSTOM_get_timeScale()
{
    const TimeManager* time = GetTimeManager();
    // Falls back to 1, not 0 like the clocks, so a script that multiplies by the scale before the
    // manager exists is not frozen.
    return time != nullptr ? time->GetTimeScale() : 1.0f;
}

void Time_CUSTOM_set_timeScale(float value)
{
    // Without a time manager the value is dropped, and the getter goes on answering 1.
    if (TimeManager* time = GetTimeManager())
        time->SetTimeScale(value);
}

int32_t Time_CUSTOM_get_frameCount()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Time_CUSTOM_get_realtimeSinceStartup()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetRealtime()) : 0.0f;
}

int32_t Screen_CUSTOM_get_width()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // A size of 0 means there is no screen manager yet, so scripts dividing by width or height
    // must allow for it.
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_CUSTOM_get_height()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_CUSTOM_get_dpi()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the density reads as 0, so it cannot be used as a divisor
    // unchecked.
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

InternalCallBindingTable GetApplicationBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_APPLICATION_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
