#include "Classes/Main/ShellPlayer.h"

#include <execinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Classes/Main/BundleInfo.h"
#include "Classes/Main/FrameAllocations.h"
#include "Classes/Main/ManagedRuntimeHost.h"
#include "Classes/Main/PlayerOptions.h"
#include "Classes/Main/StopSignals.h"
#include "Classes/NorvaAppController.h"
#include "Classes/Norva/DisplayManager.h"
#include "Classes/Norva/GlesHelper.h"
#include "Platform/Shell/EventTape.h"
#include "Platform/Shell/HeadlessShellPlatform.h"
#include "Platform/Shell/SdlShellPlatform.h"
#include "Platform/Shell/ShellClocks.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/ArchiveFileSystem.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/shell/DeviceInfo.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/MediaPlayback.h"
#include "Runtime/shell/VideoPlayer.h"
#include "Runtime/shell/TouchTable.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/application/PlayerStartup.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageFiles.h"

namespace
{
const ShellClock* s_Clock = nullptr;
std::terminate_handler s_PreviousTerminate = nullptr;
// Its address is what the module registration line prints.
const int s_RegisteredModules[1] = {0};

double ShellClockTime()
{
    return s_Clock != nullptr ? s_Clock->Now() : 0.0;
}

// Uncaught exceptions are logged with a stack before the previous handler runs.
void LogUncaughtException()
{
    std::string name = "unknown", reason;
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& exception)
        {
            name = typeid(exception).name();
            reason = exception.what();
        }
        catch (...)
        {
        }
    }
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::fprintf(stderr, "Uncaught exception: %s: %s\n", name.c_str(), reason.c_str());
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    if (s_PreviousTerminate != nullptr)
        s_PreviousTerminate();
    std::abort();
}

bool LogToSystemConsole(int, const char* format, va_list arguments)
{
    // This platform's system console is standard error.
    std::vfprintf(stderr, format, arguments);
    return false;
}

void InstallTrampoline()
{
    s_PreviousTerminate = std::set_terminate(&LogUncaughtException);
    // Standard output that is no regular file (a terminal, a pipe) loses
    // engine lines among the lifecycle lines: they go to the console instead.
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (std::ftell(stdout) < 0)
        NorvaSetLogHook(&LogToSystemConsole);
}

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    std::string folder(path);
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : ".") : folder.substr(0, slash);
}

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

void RequestQuit()
{
    if (InputManager* input = GetInputManager())
        input->RequestQuit();
}

const char* PhaseName(int32_t phase)
{
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    return phase >= 0 && phase <= 4 ? kNames[phase] : "unknown";
}

// The player's own work around the shell's frames: its frame count, the stop
// signals, screenshots and the touch log.
class PlayerFrames : public ShellFrameObserver
{
public:
    // screenshotDir: absolute, since the engine's working folder is its data folder.
    PlayerFrames(const PlayerOptions& options, const std::string& screenshotDir, NorvaAppController& controller)
        : m_Options(options), m_ScreenshotDir(screenshotDir), m_Controller(controller)
    {
    }

    int exitStatus() const { return m_ExitStatus; }

    // The movie of --play-movie starts once the first frame is shown; its
    // end is told once the engine runs again.
    void TurnMovie(const std::string& movieURL)
    {
        if (movieURL.empty() || m_Controller.CurrentFrame() < 1 || m_MovieState == kMovieOver)
            return;
        if (m_MovieState == kMovieNotStarted)
        {
            const bool started = m_Options.movieMediaPlayer ? PlayFullScreenMovieWithMediaPlayer(movieURL) : PlayFullScreenMovie(movieURL);
            m_MovieState = started ? kMoviePlaying : kMovieOver;
            if (m_MovieState == kMoviePlaying)
                std::printf("norva-player: the movie '%s' plays full screen; the engine is paused\n", m_Options.moviePath.c_str());
            // On a fixed step, frames do not wait for the real clock: the
            // movie's opening (a thread of its own) is waited for, so a run
            // shows the same frames every time.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            auto showing = [] {
                MoviePlayerViewController* presented = PresentedMovieViewController();
                return presented != nullptr && presented->view()->player() != nullptr;
            };
            while (m_MovieState == kMoviePlaying && m_Options.fixedDeltaTime > 0.0 && !showing() && IsMoviePlaybackRunning() && !StopSignalled() &&
                   std::chrono::steady_clock::now() < deadline)
            {
                RunVideoMainQueue();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        else if (!IsMoviePlaybackRunning() && !NorvaIsPaused())
        {
            m_MovieState = kMovieOver;
            std::printf("norva-player: the movie ended at frame %u; the engine runs again\n", m_Controller.CurrentFrame());
        }
        std::fflush(stdout);
    }
    // After the frame that asked the engine to quit, or one frame after a
    // stop signal, or once the engine is unloaded.
    bool ShouldEnd()
    {
        if (StopSignalled() && m_StopFrame == 0)
            m_StopFrame = m_Controller.CurrentFrame() + 1;
        return m_Controller.IsEngineUnloaded() || (m_StopFrame != 0 && m_Controller.CurrentFrame() >= m_StopFrame) ||
               (m_Options.frames > 0 && m_Controller.CurrentFrame() >= uint32_t(m_Options.frames));
    }

    void WillRunFrame(uint32_t frame) override
    {
        // The engine's own quit path, so scripts hear of it.
        if (!m_QuitRequested && (StopSignalled() || (m_Options.frames > 0 && frame >= uint32_t(m_Options.frames))))
        {
            m_QuitRequested = true;
            // The quitting frame's work is the engine's end, not a frame's.
            m_Allocations.End();
            RequestQuit();
        }
        if (!m_QuitRequested)
            m_Allocations.BeginFrame(frame);
    }
    void EndAllocationCount() { m_Allocations.End(); }

    void DidBeginFrame(uint32_t frame) override
    {
        if (!m_Options.logTouches)
            return;
        for (uint32_t i = 0; i < GetTouchSlotCount(); ++i)
        {
            NorvaEngine::Touch touch;
            if (GetTouchRecord(i, touch))
                std::printf("frame %u: touch %d %s at (%.1f, %.1f) delta (%.1f, %.1f)\n", frame, touch.fingerId, PhaseName(touch.phase),
                            double(touch.position.x), double(touch.position.y), double(touch.positionDelta.x),
                            double(touch.positionDelta.y));
        }
        std::fflush(stdout);
    }

    void BackBufferReady(uint32_t frame, DisplayConnection& display) override
    {
        // A script's request (Application.CaptureScreenshot) is the shell's
        // to capture, after this.
        if (m_ScreenshotsFailed || !IsScreenshotFrame(m_Options, frame))
            return;
        // Frame 0 is the launch screen, presented again while the first
        // scene loads as its indicator turns: the first picture is the
        // frame's, the next ones of a turn get their own files.
        if (frame == 0)
        {
            const uint32_t picture = m_LaunchPictures++;
            if (picture > 0 && picture < kLaunchPicturesKept)
                WriteFrameScreenshot(frame, display, Format("-%u", picture));
            if (picture > 0)
                return;
        }
        WriteFrameScreenshot(frame, display, std::string());
    }

    void WriteFrameScreenshot(uint32_t frame, DisplayConnection& display, const std::string& suffix)
    {
        NorvaDisplaySurfaceBase* surface = display.surface();
        if (surface == nullptr || (surface->api != 2 && surface->api != 3 && surface->api != 4))
            return;
        const std::string path = Format("%s/frame-%05u%s.png", m_ScreenshotDir.c_str(), frame, suffix.c_str());
        // Asked for, not thrown for: a scene that took the memory (a flood
        // of particles, say) costs the picture, not the run.
        dynamic_array<uint8_t> pixels(kMemTempAlloc);
        const size_t bytes = size_t(surface->systemW) * surface->systemH * 4;
        const bool room = pixels.try_reserve(bytes) && pixels.resize_uninitialized(bytes);
        // Metal presents from the thread that drives the device, which reads
        // the drawable back itself.
        const bool read = room && (surface->api == 4 ? IsGfxDeviceCreated() &&
                                                           GetRealGfxDevice().CaptureScreenshot(0, 0, int(surface->systemW), int(surface->systemH), pixels.data())
                                                     : ReadSystemPixelsGLES(display.surfaceGLES(), pixels.data()));
        // GL's rows come bottom first, as the PNG writer takes them.
        const ImageRef image(int(surface->systemW), int(surface->systemH), int(surface->systemW) * 4, kTexFormatRGBA32, pixels.data());
        if (!read || !ConvertImageToPNGFile(image, path))
        {
            // Once: a folder that cannot be written fails every frame alike.
            ErrorString(Format("Screenshot of frame %u could not be written to '%s': %s. No more screenshots are taken.", frame, path.c_str(),
                               !room  ? "no memory for its pixels could be had"
                               : read ? "the file could not be written"
                                      : "the back buffer could not be read"));
            m_ScreenshotsFailed = true;
            // The run was asked for pictures it did not make: not a success.
            m_ExitStatus = 1;
        }
    }

    void FirstSceneLoaded() override
    {
        // A launch screen with no image and no indicator is never drawn: the
        // run asked for a picture of it that it cannot make.
        if (m_LaunchPictures == 0 && !m_ScreenshotDir.empty() && IsScreenshotFrame(m_Options, 0) && m_Controller.SelectedRenderingAPI() != 0)
            std::printf("norva-player: no screenshot of frame 0 is written: %s\n",
                        m_Controller.HasLaunchArtwork() ? "the launch screen is drawn with OpenGL ES 3 only"
                                                        : "this bundle has no launch image and no activity indicator, so the launch screen shows nothing");
        if (DidFirstSceneLoad())
            return;
        PrintConsole("   %s\n", "first scene could not be loaded");
        NorvaShutdown();
        m_ExitStatus = 1;
        m_Controller.EndApplication();
    }

private:
    const PlayerOptions& m_Options;
    std::string m_ScreenshotDir;
    NorvaAppController& m_Controller;
    bool m_QuitRequested = false;
    FrameAllocations m_Allocations;
    uint32_t m_StopFrame = 0;
    // A turn of the launch screen's indicator: twelve spokes.
    static constexpr uint32_t kLaunchPicturesKept = 12;
    uint32_t m_LaunchPictures = 0;
    bool m_ScreenshotsFailed = false;
    int m_ExitStatus = 0;
    enum MovieState
    {
        kMovieNotStarted,
        kMoviePlaying,
        kMovieOver,
    };
    MovieState m_MovieState = kMovieNotStarted;
};

// A file URL of the movie's absolute path, its bytes beyond the unreserved
// ones escaped.
std::string MovieFileURL(const std::string& path)
{
    std::error_code ignored;
    const std::string absolute = std::filesystem::absolute(path, ignored).lexically_normal().string();
    std::string url = "file://";
    for (unsigned char c : absolute)
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            url.push_back(char(c));
        else
            url += Format("%%%02X", unsigned(c));
    }
    return url;
}
} // namespace

int RunShellPlayer(const PlayerOptions& options)
{
    InstallTrampoline();
    InstallStopSignalHandlers();

    // A shell with an OpenGL ES context selects API 2 or 3 and gets the GL
    // device; without a context, or under "-force-gfx-null", it selects no
    // API and the engine draws through the null device.
    SetGfxDeviceFactory(kGfxRendererNull, &CreateNullGfxDevice);
    SetGfxDeviceFactory(kGfxRendererOpenGLES20, &CreateGLES2GfxDevice);
    SetGfxDeviceFactory(kGfxRendererOpenGLES3x, &CreateGLES3GfxDevice);
    SetGfxDeviceFactory(kGfxRendererMetal, &CreateMetalGfxDevice);
    SetGfxDeviceClientFactory(&CreateGfxDeviceClient);
    SetPlayerDataArchiveFactory(&CreatePlayerDataArchiveHandler);
    EngineEntryPhases hostPhases = {};
    hostPhases.startScripting = &StartManagedRuntime;
    hostPhases.stopScripting = &StopManagedRuntime;
    InstallPlayerEngine(&hostPhases);

    std::vector<const char*> arguments;
    for (const std::string& argument : options.engineArguments)
        arguments.push_back(argument.c_str());
    NorvaSetCommandLine(static_cast<int>(arguments.size()), arguments.data());
    std::fprintf(stderr, "-> registered managed modules %p\n", static_cast<const void*>(s_RegisteredModules));
    std::signal(SIGPIPE, SIG_IGN);
    ResetShellFeatureFlags();

    std::vector<TapeEvent> tape;
    if (!options.eventsPath.empty())
    {
        std::string error;
        if (!LoadEventTape(options.eventsPath, tape, error))
        {
            std::fprintf(stderr, "norva-player: cannot read the event file '%s': %s\n", options.eventsPath.c_str(), error.c_str());
            return 2;
        }
    }
    std::string screenshotDir;
    if (!options.screenshotDir.empty())
    {
        std::error_code ignored;
        screenshotDir = std::filesystem::absolute(options.screenshotDir, ignored).lexically_normal().string();
        if (mkdir(screenshotDir.c_str(), 0755) != 0 && errno != EEXIST)
            ErrorString(Format("The screenshot folder '%s' could not be made: %s.", screenshotDir.c_str(), std::strerror(errno)));
    }

    // Made absolute before the engine moves to its data folder.
    const std::string movieURL = options.moviePath.empty() ? std::string() : MovieFileURL(options.moviePath);
    // The engine changes the working folder to the data folder during start-up,
    // so a relative bundle path would name another place afterwards.
    std::error_code absoluteError;
    const std::filesystem::path absoluteBundle =
        options.bundlePath.empty() ? std::filesystem::path(ExecutableFolder()) : std::filesystem::absolute(options.bundlePath, absoluteError);
    const std::string bundle = absoluteError ? options.bundlePath : absoluteBundle.lexically_normal().string();
    // The folders and the preferences store are the bundle's own, so two
    // games never share a save.
    const ApplicationInfo info = ReadApplicationInfo(bundle);
    SetApplicationBundle(bundle.c_str(), info.bundleIdentifier.c_str());

    std::unique_ptr<ShellClock> clock;
    if (options.fixedDeltaTime > 0.0)
        clock = std::make_unique<FixedStepShellClock>(options.fixedDeltaTime);
    else
        clock = std::make_unique<RealShellClock>();
    s_Clock = clock.get();
    SetTimeSinceStartupSource(&ShellClockTime);
    // Frames on a fixed step record their own audio, not the wall clock's.
    SetAudioFrameClock(options.fixedDeltaTime);

    std::unique_ptr<ShellBackend> backend;
    bool windowed = false;
    if (!options.headless && HasDisplay())
    {
        std::string error;
        backend = SdlShellPlatform::Create(options.width, options.height, error);
        windowed = backend != nullptr;
        if (!windowed)
            std::fprintf(stderr, "norva-player: %s; running headless\n", error.c_str());
        else if (!tape.empty())
            std::fprintf(stderr, "norva-player: the event file is replayed headless only; the window takes its events from you\n");
    }
    if (backend == nullptr)
    {
        backend = std::make_unique<HeadlessShellPlatform>(options.width, options.height, std::move(tape));
        // The virtual screen is a touch screen, unless asked to be a desktop's.
        SetMousePresent(options.noTouchScreen);
    }
    const ShellPlatform platform = backend->Platform(clock.get());

    int status = 0;
    {
        NorvaAppController controller(platform, bundle, info);
        PlayerFrames frames(options, screenshotDir, controller);
        controller.SetFrameObserver(&frames);
        controller.quitHandler = [&controller] { controller.EndApplication(); };

        controller.WillFinishLaunching();
        controller.DidFinishLaunching();
        const int api = controller.SelectedRenderingAPI();
        const bool presentsLater = api != 0 && platform.gl != nullptr && platform.gl->PresentsLater();
        std::printf("norva-player: %s %dx%d %s%s\n", api == 0 ? "no OpenGL ES," : api == 2 ? "OpenGL ES 2 in" : api == 4 ? "Metal in" : "OpenGL ES 3 in",
                    int(options.width), int(options.height), windowed ? "window" : "virtual screen",
                    presentsLater ? ", frames shown from a presenting thread" : "");
        std::fflush(stdout);
        // Without OpenGL ES no frame reaches a back buffer the player could read.
        if (api == 0 && !screenshotDir.empty())
            WarningString(Format("No screenshots are written to '%s': the player draws without OpenGL ES, so there is no back buffer to read.",
                                 screenshotDir.c_str()));
        controller.DidBecomeActive();

        while (controller.RunLoopTurn())
        {
            frames.TurnMovie(movieURL);
            // Once frames run, a first stop signal ends the run after its frame.
            if (controller.HasDisplayLink())
                SetStopSignalsDeferred(true);
            // A quit the scripts called off, a paused player or an unloaded
            // engine leave the run going; the host's own end still ends it.
            if (frames.ShouldEnd())
                controller.WillTerminate();
        }
        frames.EndAllocationCount();
        SetStopSignalsDeferred(false);
        status = frames.exitStatus();
        controller.SetFrameObserver(nullptr);
    }
    SetTimeSinceStartupSource(nullptr);
    s_Clock = nullptr;
    StopManagedRuntime();
    return status;
}
