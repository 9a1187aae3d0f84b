// The rendering half of the application controller: the rendering-API
// choice, the display link and one engine frame per tick, the graphics-ready
// and present callbacks.
#include <algorithm>

#include "Classes/NorvaAppController.h"
#include "Classes/Norva/DisplayManager.h"
#include "Classes/Norva/GlesHelper.h"
#include "Classes/Norva/ShellGL.h"
#include "Platform/Metal/MetalKit.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellDiagnostics.h"
#include "Classes/UI/NorvaView.h"
#include "Runtime/GfxDevice/Screenshot.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/loop/PlayerLoop.h"

int32_t FrameIntervalForRate(int32_t rate)
{
    if (rate < 1)
        return 1;
    return std::max(1, int32_t(60.0f / float(rate)));
}

int32_t NorvaTargetFrameRate()
{
    const int32_t target = GetTargetFrameRate();
    if (target <= 0)
        return 30;
    return target > 60 ? 60 : target;
}

void NorvaAppController::SelectRenderingAPI()
{
    if (m_RenderingAPISelected)
    {
        ReportShellProgrammingError("[NorvaAppController selectRenderingApi] called twice");
        return;
    }
    m_RenderingAPISelected = true;
    m_RenderingAPI = 0;

    int apis[3] = {};
    const int count = NorvaPreferredRenderingAPIs(3, apis);
    // Tests that need no GL ask for the null device.
    const bool noGraphics = HasCommandLineArgument("force-gfx-null") || m_Platform.gl == nullptr;
    for (int i = 0; i < count && !noGraphics && m_RenderingAPI == 0; ++i)
    {
        switch (apis[i])
        {
            case 2:
                if (m_Platform.gl->CreateContext(2))
                    m_RenderingAPI = 2;
                break;
            case 3:
                if (GetOsVersionFlags().atLeast7_0 && m_Platform.gl->CreateContext(3))
                    m_RenderingAPI = 3;
                break;
            case 4:
                // The framework is the Metal kit stand-in; its system default
                // device exists whenever the kit does.
                if (GetOsVersionFlags().atLeast8_0 && mtl::GetFrameworkBundle() != nullptr)
                {
                    m_MetalDevice = mtl::CreateSystemDefaultDevice();
                    if (m_MetalDevice)
                        m_RenderingAPI = 4;
                }
                break;
            default:
                break;
        }
    }
    if (m_RenderingAPI == 0 || m_RenderingAPI == 4)
        return;
    m_MainContext = GetCurrentGraphicsContext();
    if (!LoadShellGL(*m_Platform.gl))
    {
        m_Platform.gl->DestroyContext();
        m_MainContext = kGLNoNativeContext;
        m_RenderingAPI = 0;
        return;
    }
    InstallMovieTextureFunctions();
}

int NorvaAppController::RenderingAPI() const
{
    if (!m_RenderingAPISelected)
    {
        ReportShellProgrammingError("[NorvaAppController renderingAPI] called before [NorvaAppController selectRenderingApi]");
        return 0;
    }
    return m_RenderingAPI;
}

void NorvaAppController::MakeMainContextCurrent()
{
    if (m_MainContext != kGLNoNativeContext && GetCurrentGraphicsContext() != m_MainContext)
        ActivateGraphicsContext();
}

bool NorvaAppController::RendersToWindow() const
{
    return m_Platform.gl != nullptr && m_RenderingAPI != 0 && m_Platform.gl->RendersToWindow();
}

bool NorvaAppController::PresentWindow()
{
    return m_Platform.gl != nullptr && m_Platform.gl->PresentWindow();
}

void NorvaAppController::CreateDisplayLink()
{
    m_DisplayLink = true;
    CallbackFramerateChange(NorvaTargetFrameRate());
}

void NorvaAppController::DestroyDisplayLink()
{
    m_DisplayLink = false;
}

void NorvaAppController::RepaintDisplayLink()
{
    ++m_Frame;
    PollEvents();
    if (m_Ended)
        return;
    m_DisplayLinkPaused = true;
    if (!GetShellState().renderingSuspended)
        Repaint();
    m_DisplayLinkPaused = false;
}

void NorvaAppController::Repaint()
{
    CheckOrientationRequest();
    if (m_NorvaView != nullptr)
        m_NorvaView->RecreateGLESSurfaceIfNeeded();
    NorvaShowPendingKeyboard();
    if (!NorvaIsPaused())
        RunShellFrame();
    else
        RepaintMovie();
}

void NorvaAppController::RunShellFrame()
{
    // Metal objects the frame hands out autoreleased go with the frame; the
    // pool ends after the context scope.
    mtl::AutoreleasePool pool;
    SurfaceContextScope scope(m_MainDisplay != nullptr ? m_MainDisplay->surface() : nullptr);
    if (m_Observer != nullptr)
        m_Observer->WillRunFrame(m_Frame);
    NorvaFrameBegin();
    if (m_Observer != nullptr)
        m_Observer->DidBeginFrame(m_Frame);
    NorvaRunFrame();
    // The pump handles input already pending and never waits.
    if (m_InputPump && !m_Ended)
        PollEvents();
}

void NorvaAppController::CallbackGfxInited()
{
    if (m_RenderingAPI == 2 || m_RenderingAPI == 3)
        InitRenderingGLES(m_RenderingAPI);
    else if (m_RenderingAPI == 4)
        InitRenderingMetal();
    GetShellState().graphicsReady = true;
    if (m_MainDisplay != nullptr)
        m_MainDisplay->InitRendering();
    ShouldAttachRenderDelegate();
    if (renderDelegate != nullptr && m_MainDisplay != nullptr)
        renderDelegate->mainDisplayInited(m_MainDisplay->surface());
    if (m_NorvaView != nullptr)
        m_NorvaView->RecreateGLESSurface();
    if (m_MainDisplay != nullptr && m_MainDisplay->surface() != nullptr)
        m_MainDisplay->surface()->allowScreenshot = 1;
}

void NorvaAppController::CallbackPresent(const NorvaFrameStats*)
{
    {
        std::lock_guard<std::mutex> lock(m_PresentingLock);
        if (m_PresentingFrames.empty())
            m_PresentedFrame = m_Frame;
        else
        {
            m_PresentedFrame = m_PresentingFrames.front();
            m_PresentingFrames.pop_front();
        }
    }
    m_DevicePresented = true;
    const ShellState& state = GetShellState();
    if (state.presentSuppressed || state.renderingSuspended)
        return;
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->present();
}

void NorvaAppController::CallbackFramerateChange(int32_t rate)
{
    m_FrameInterval = FrameIntervalForRate(rate);
    m_InputPump = m_FrameInterval == 1 && GetProcessorCount() > 1;
}

void NorvaAppController::EnginePresentHook(bool beforePresent)
{
    if (beforePresent)
    {
        m_DevicePresented = false;
        std::lock_guard<std::mutex> lock(m_PresentingLock);
        // A device that skipped its presents must not leave every later
        // frame named after an old one.
        if (m_PresentingFrames.size() >= 4)
            m_PresentingFrames.pop_front();
        m_PresentingFrames.push_back(m_Frame);
        return;
    }
    // The Metal device presents every frame itself, possibly from its
    // render thread after this.
    if (m_DevicePresented || m_RenderingAPI == 4)
        return;
    // No device drew and presented: the frame shows the start-up colour.
    if (m_MainDisplay != nullptr && m_MainDisplay->surface() != nullptr &&
        (m_MainDisplay->surface()->api == 2 || m_MainDisplay->surface()->api == 3))
        ClearRenderingSurfaceGLES(m_MainDisplay->surfaceGLES(), kStartupClearColor);
    CallbackPresent(nullptr);
}

void NorvaAppController::BackBufferReady(DisplayConnection& display)
{
    if (&display != m_MainDisplay)
        return;
    if (m_Observer != nullptr)
        m_Observer->BackBufferReady(m_PresentedFrame, display);
    // A script's screenshot of the frame, before it is presented. After the
    // observer: a super-sized capture draws the back buffer again.
    if (IsScreenshotPending())
        CaptureScreenshotNow();
}
