#pragma once
// What the shell's tests share: a window system and event source of the
// test's choosing, a clock that never waits, engine phases that record what
// the shell asks of the engine, and the reset of everything process-wide the
// shell and the entry points keep.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Classes/Norva/DisplayManager.h"
#include "Classes/Norva/GlesHelper.h"
#include "Classes/NorvaAppController.h"
#include "Classes/Sensors.h"
#include "Classes/ShellPlatform.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"

class FakeWindowing : public ShellWindowing
{
public:
    std::vector<ShellScreen> screens = {ShellScreen{1, 320, 480, 1.0f}};
    int32_t viewWidth = 320;
    int32_t viewHeight = 480;
    int shown = 0;

    size_t GetScreenCount() const override { return screens.size(); }
    ShellScreen GetScreen(size_t index) const override { return index < screens.size() ? screens[index] : ShellScreen(); }
    void GetMainViewSize(int32_t& width, int32_t& height) const override
    {
        width = viewWidth;
        height = viewHeight;
    }
    void SetMainViewSize(int32_t width, int32_t height) override
    {
        viewWidth = width;
        viewHeight = height;
    }
    void ShowMainWindow() override { ++shown; }
    std::vector<bool> screenSaver;  // each switch, in order
    void SetScreenSaverEnabled(bool enabled) override { screenSaver.push_back(enabled); }
};

// Delivers, at each poll, the events scheduled for frames up to the one asked.
class FakeEvents : public ShellEventSource
{
public:
    std::multimap<uint32_t, std::function<void(ShellEventSink&)>> scheduled;
    std::vector<GamepadState> pads;
    bool accelerometer = false;
    bool accelerometerEnabled = false;

    void PollEvents(uint32_t frame, ShellEventSink& sink) override
    {
        while (!scheduled.empty() && scheduled.begin()->first <= frame)
        {
            auto event = scheduled.begin()->second;
            scheduled.erase(scheduled.begin());
            event(sink);
        }
    }
    size_t GetGamepads(GamepadState* controllers, size_t capacity) override
    {
        size_t count = 0;
        for (; count < pads.size() && count < capacity; ++count)
            controllers[count] = pads[count];
        return count;
    }
    bool HasAccelerometer() const override { return accelerometer; }
    void SetAccelerometerEnabled(bool enabled, float) override { accelerometerEnabled = enabled; }
};

class NoWaitClock : public ShellClock
{
public:
    double now = 0.0;
    int waits = 0;
    double Now() const override { return now; }
    void WaitForNextFrame(int interval) override
    {
        ++waits;
        now += interval / 60.0;
    }
};

// Puts back everything process-wide the shell and the entry points keep.
inline void ResetShellProcessState()
{
    StopMotionSensors();
    DisplayManager::Destroy();
    ResetRenderingGLESFlags();
    ResetEntryPointLatchesForTesting();
    SetEngineEntryPhases(nullptr);
    SetShellCallbacks(nullptr);
    SetFramePresentationServices(nullptr);
    ClearPlayerLoopCallbacks();
    SetPlayerPauseState(0);
    GetShellState().Reset();
}

// A null device for every renderer, created for the shell's chosen API and
// destroyed with the holder: engine render surfaces need a device.
class ScopedNullDevice
{
public:
    ScopedNullDevice()
    {
        for (GfxRendererType renderer : {kGfxRendererNull, kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x})
            SetGfxDeviceFactory(renderer, &CreateNullGfxDevice);
        InitializeGfxDevice(0);
    }
    ~ScopedNullDevice()
    {
        DestroyGfxDevice();
        for (GfxRendererType renderer : {kGfxRendererNull, kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x})
            SetGfxDeviceFactory(renderer, nullptr);
    }
    ScopedNullDevice(const ScopedNullDevice&) = delete;
    ScopedNullDevice& operator=(const ScopedNullDevice&) = delete;
};
