#pragma once
// The engine's one view of the screen: size and density, queued resolution
// requests applied at frame end, requested orientation and the orientations
// the application may rotate to, and the cursor state. The base class keeps
// the bookkeeping; ScreenManagerIPhone answers from what the shell reports.
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/object/InstanceID.h"

class LowerResBlitTexture;

struct ScreenResolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager();
    virtual ~ScreenManager();

    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullscreenMode, int32_t refreshRate);
    // Applies a pending request once; true when there was one.
    virtual bool ApplyPendingResolution();
    virtual bool ApplyResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate);
    virtual void SetActiveDisplay(int32_t displayIndex);
    virtual ScreenResolution GetCurrentResolution() const;
    virtual void SetShowCursor(bool show);
    virtual int32_t GetCursorLockMode() const;
    virtual void SetLockCursor(bool lock);
    virtual void SetCursorInsideWindow(bool inside);
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void ReapplyResolution();
    virtual float GetDPI() const;
    virtual bool IsFullscreen() const;
    virtual bool IsStereoscopic() const;
    virtual void RequestOrientation(int32_t orientation);
    virtual void SetAllowedAutorotation(int32_t bits, bool enabled);
    // The screen's orientation code (1 portrait until changed). The platform
    // answers the device's and refuses a direct change.
    virtual int32_t GetScreenOrientation() const;
    virtual void SetScreenOrientation(int32_t orientation);
    // Seconds before the display sleeps, -1 for never; the base keeps no timer.
    virtual int32_t GetSleepTimeout() const;
    virtual void SetSleepTimeout(int32_t timeout);

    void SetAllowCursorLock(bool allow);
    // Created on first use (hide flags 61); the screen manager owns it.
    LowerResBlitTexture* GetLowerResBlitTexture();

    bool IsResolutionRequestPending() const;
    int32_t GetAllowedAutorotationMask() const { return m_AllowedAutorotation; }
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    bool GetShowCursor() const { return m_ShowCursor; }
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    bool IsCursorInsideWindow() const { return m_CursorInsideWindow; }

protected:
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullscreenMode = -1;
    int32_t m_RequestedRefreshRate = -1;
    bool m_ShowCursor = true;
    bool m_AllowCursorLock = true;
    bool m_CursorInsideWindow = false;
    bool m_Fullscreen = false;
    int32_t m_AllowedAutorotation = 0;
    int32_t m_ScreenOrientation = 1;
    int32_t m_RequestedOrientation = 0;
    // By instance ID: shutdown destroys all objects before the screen manager.
    InstanceID m_LowerResBlitTexture = kInstanceIDNone;
};

// The platform's screen manager: the size the shell reports, the requested
// size oriented to the requested orientation, and the idle-timer rule.
class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int32_t width, int32_t height, int32_t fullscreenMode, int32_t refreshRate) override;
    bool ApplyResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override;
    ScreenResolution GetCurrentResolution() const override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int32_t orientation) override;

    int32_t GetScreenOrientation() const override;
    void SetScreenOrientation(int32_t orientation) override;
    // 15 while the idle timer is enabled, -1 otherwise.
    int32_t GetSleepTimeout() const override;
    void SetSleepTimeout(int32_t timeout) override;

    bool IsAutorotating() const { return m_RequestedOrientation == 5; }

    // The shell's size report; answers the orientation code it stored (0 for
    // a report without orientation, which only records the size).
    int32_t SetScreenSize(int32_t width, int32_t height, int32_t orientation);
    // The size of the back buffer the shell installed; the orientation stays.
    void SetScreenResolution(int32_t width, int32_t height);
    int32_t GetCurrentOrientation() const { return m_CurrentOrientation; }
    void SetDPI(float dpi) { m_DPI = dpi; }
    bool IsIdleTimerEnabled() const { return m_IdleTimerEnabled; }
    int32_t GetRequestedWidth() const { return m_OrientedWidth; }
    int32_t GetRequestedHeight() const { return m_OrientedHeight; }

private:
    // Swaps the requested size when it does not suit the orientation: by
    // default the effective requested one (the device's while auto-rotating).
    void OrientRequestedSize();
    void OrientRequestedSizeTo(int32_t orientation);

    int32_t m_ScreenWidth = 0;
    int32_t m_ScreenHeight = 0;
    int32_t m_OrientedWidth = 0;   // 0 or below: no request
    int32_t m_OrientedHeight = 0;
    int32_t m_CurrentOrientation = 0;  // 0 until the shell's first report
    float m_DPI = 0.0f;
    bool m_IdleTimerEnabled = true;
};

// The orientation the game asks for: the device's while it asks for
// automatic rotation (5); 1 before a screen manager exists.
int32_t GetRequestedOrientation();
bool IsAutorotationRequested();

void InitScreenManager();
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();

// The two launch steps that take the player settings' orientation choices.
void ApplyAutorotationSettings();
// 0 requests orientation 1, 1 requests 2, 2 requests 4, 3 requests 3; other values nothing.
void RequestDefaultOrientation(int32_t defaultScreenOrientation);

// A new blit texture, registered under a run-time ID, reset and awoken with
// the given mode; null when it cannot be made.
LowerResBlitTexture* CreateLowerResBlitTexture(int awakeMode, MemoryLabel label);

// The shell's hooks: re-evaluating the interface orientation, and the
// system's idle timer (off: the screen never sleeps).
struct ScreenManagerPlatformHooks
{
    void (*attemptRotationToDeviceOrientation)() = nullptr;
    void (*setIdleTimerEnabled)(bool enabled) = nullptr;
};
void SetScreenManagerPlatformHooks(const ScreenManagerPlatformHooks& hooks);
