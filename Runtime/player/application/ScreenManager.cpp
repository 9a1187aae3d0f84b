/*
 * Keeps the player's one screen manager and the state that the game and the shell exchange through
 * it. A resolution request waits in the base class, with -1 for "keep the current value", until
 * ApplyPendingResolution hands it over. The platform subclass also holds its own copy of the
 * requested size, swapped to suit the orientation, and answers width and height from that copy at
 * once. The shell reports the real size and orientation through SetScreenSize, which can turn the
 * copy and replace the requested orientation. InitScreenManager has to run before GetScreenManager
 * and before the two launch steps at the end, which otherwise do nothing.
 */
#include "Runtime/player/application/ScreenManager.h"

#include <utility>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/textures/LowerResBlitTexture.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
ScreenManagerPlatformHooks s_Hooks;

constexpr int32_t kAutoRotation = 5;
constexpr uint32_t kLowerResBlitTextureHideFlags = 61;

// Codes 0 and 5 are neither portrait nor landscape, so the code below leaves a size as it is for
// them.
bool IsPortrait(int32_t orientation)
{
    return orientation == 1 || orientation == 2;
}

bool IsLandscape(int32_t orientation)
{
    return orientation == 3 || orientation == 4;
}
} // namespace

void SetScreenManagerPlatformHooks(const ScreenManagerPlatformHooks& hooks)
{
    // The struct is copied, so the caller's may go away. Earlier choices are not replayed: a new
    // idle-timer hook first hears of one at the next SetSleepTimeout.
    s_Hooks = hooks;
}

ScreenManager::ScreenManager() = default;

ScreenManager::~ScreenManager()
{
    // Shutdown may have destroyed it with every other object already.
    if (Object* texture = FindObjectByInstanceID(m_LowerResBlitTexture, true))
        DestroyObject(texture);
}

int32_t ScreenManager::GetScreenOrientation() const
{
    return m_ScreenOrientation;
}

void ScreenManager::SetScreenOrientation(int32_t orientation)
{
    m_ScreenOrientation = orientation;
}

int32_t ScreenManager::GetSleepTimeout() const
{
    return -1;
}

void ScreenManager::SetSleepTimeout(int32_t)
{
}

void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullscreenMode, int32_t refreshRate)
{
    // Overwrites a request that is still waiting, so the last one before ApplyPendingResolution
    // wins; passing -1 four times withdraws it.
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreenMode = fullscreenMode;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::IsResolutionRequestPending() const
{
    return m_RequestedWidth != -1 || m_RequestedHeight != -1 || m_RequestedFullscreenMode != -1 || m_RequestedRefreshRate != -1;
}

bool ScreenManager::ApplyPendingResolution()
{
    if (!IsResolutionRequestPending())
        return false;
    // Gaps are filled from the current state: with only a width of 1280 pending, height, mode and
    // refresh rate stay as they are. Mode 1 means fullscreen, any other value except -1 means
    // windowed.
    const int32_t width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullscreen = m_RequestedFullscreenMode == -1 ? IsFullscreen() : m_RequestedFullscreenMode == 1;
    const int32_t refresh = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    ApplyResolution(width, height, fullscreen, refresh);
    // Clearing all four makes the request one-shot. The true below says that a request was
    // consumed, whatever ApplyResolution answered.
    m_RequestedWidth = -1;
    m_RequestedHeight = -1;
    m_RequestedFullscreenMode = -1;
    m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::ApplyResolution(int32_t, int32_t, bool, int32_t)
{
    return false;
}

void ScreenManager::SetActiveDisplay(int32_t)
{
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    resolution.refreshRate = 0;
    return resolution;
}

void ScreenManager::SetShowCursor(bool)
{
}

int32_t ScreenManager::GetCursorLockMode() const
{
    return 0;
}

void ScreenManager::SetLockCursor(bool)
{
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // Put back afterwards, so that a SetShowCursor override which records its argument cannot
    // change what GetShowCursor answers.
    const bool previous = m_ShowCursor;
    // This platform always allows a visible cursor.
    SetShowCursor(GetCursorLockMode() != 1);
    m_ShowCursor = previous;
}

void ScreenManager::ReapplyResolution()
{
    const ScreenResolution current = GetCurrentResolution();
    // Replaces each "keep" by an explicit number, so a request becomes pending even if none was.
    // With nothing queued on a windowed 1136 x 640 screen at 60 Hz it asks for (1136, 640, 0, 60).
    // The call is virtual, so the platform also takes this as its requested size.
    RequestResolution(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(),
                      m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(),
                      m_RequestedFullscreenMode != -1 ? m_RequestedFullscreenMode : (IsFullscreen() ? 1 : 0),
                      m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : current.refreshRate);
}

float ScreenManager::GetDPI() const
{
    return 0.0f;
}

bool ScreenManager::IsFullscreen() const
{
    return m_Fullscreen;
}

bool ScreenManager::IsStereoscopic() const
{
    return false;
}

void ScreenManager::RequestOrientation(int32_t orientation)
{
    m_RequestedOrientation = orientation;
}

void ScreenManager::SetAllowedAutorotation(int32_t bits, bool enabled)
{
    // A mask of 15 with bits 8 and enabled false becomes 7.
    if (enabled)
        m_AllowedAutorotation |= bits;
    else
        m_AllowedAutorotation &= ~bits;
    // Runs even when the mask did not change.
    if (s_Hooks.attemptRotationToDeviceOrientation != nullptr)
        s_Hooks.attemptRotationToDeviceOrientation();
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    // Withdrawing the permission also releases the lock; granting it takes none.
    if (!allow)
        SetLockCursor(false);
}

LowerResBlitTexture* CreateLowerResBlitTexture(int awakeMode, MemoryLabel label)
{
    Object* object = Object::Produce(TypeOf<LowerResBlitTexture>(), kInstanceIDNone, label, kCreateOnMainThread);
    if (object == nullptr)
        return nullptr;
    LowerResBlitTexture* texture = static_cast<LowerResBlitTexture*>(object);
    texture->Reset();
    texture->AwakeAfterLoad(awakeMode);
    return texture;
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    // Once made, it is not made again: shutdown may have destroyed it with
    // every other object.
    if (m_LowerResBlitTexture != kInstanceIDNone)
    {
        // The type is checked as well as the ID, so an ID that leads to another kind of object
        // gives null instead of a wrong cast.
        Object* object = FindObjectByInstanceID(m_LowerResBlitTexture, true);
        return object != nullptr && object->Is<LowerResBlitTexture>() ? static_cast<LowerResBlitTexture*>(object) : nullptr;
    }
    // A failure leaves the ID unset, so the next call tries again. On success the recorded ID is
    // what the destructor uses to find the texture.
    LowerResBlitTexture* texture = CreateLowerResBlitTexture(4, kMemBaseObject);
    if (texture != nullptr)
    {
        texture->SetHideFlags(kLowerResBlitTextureHideFlags);
        m_LowerResBlitTexture = texture->GetInstanceID();
    }
    return texture;
}

// --- the platform subclass ---

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, int32_t fullscreenMode, int32_t refreshRate)
{
    // The base keeps the numbers as asked while the copies may be swapped: 640 x 960 with
    // orientation 3 requested makes GetWidth answer 960. ApplyPendingResolution does not clear the
    // copies, so the size stays in force after the queue is empty.
    ScreenManager::RequestResolution(width, height, fullscreenMode, refreshRate);
    m_OrientedWidth = width;
    m_OrientedHeight = height;
    OrientRequestedSize();
}

void ScreenManagerIPhone::OrientRequestedSize()
{
    OrientRequestedSizeTo(m_RequestedOrientation == kAutoRotation ? m_CurrentOrientation : m_RequestedOrientation);
}

void ScreenManagerIPhone::OrientRequestedSizeTo(int32_t orientation)
{
    // A dimension left at "keep the current one" has no orientation to follow.
    if (m_OrientedWidth <= 0 || m_OrientedHeight <= 0)
        return;
    // Orientation 1 turns 960 x 640 into 640 x 960; a square size is left alone.
    if ((IsPortrait(orientation) && m_OrientedWidth > m_OrientedHeight) || (IsLandscape(orientation) && m_OrientedHeight > m_OrientedWidth))
        std::swap(m_OrientedWidth, m_OrientedHeight);
}

bool ScreenManagerIPhone::ApplyResolution(int32_t, int32_t, bool, int32_t)
{
    // The requested size is already in force through GetWidth and GetHeight, so there is nothing
    // left to carry out.
    return true;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    ScreenResolution resolution;
    // The screen's own size, not the requested one: after a 640 x 960 request on a 1080 x 1920
    // screen this still gives 1080 x 1920.
    resolution.width = m_ScreenWidth;
    resolution.height = m_ScreenHeight;
    resolution.refreshRate = 60;
    return resolution;
}

int32_t ScreenManagerIPhone::GetWidth() const
{
    // Width and height fall back separately: a request of 800 and -1 gives 800 with the screen's
    // height.
    return m_OrientedWidth > 0 ? m_OrientedWidth : m_ScreenWidth;
}

int32_t ScreenManagerIPhone::GetHeight() const
{
    return m_OrientedHeight > 0 ? m_OrientedHeight : m_ScreenHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return m_DPI;
}

void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    // The base has to store the orientation first, because OrientRequestedSize reads it.
    ScreenManager::RequestOrientation(orientation);
    OrientRequestedSize();
}

int32_t ScreenManagerIPhone::GetSleepTimeout() const
{
    return m_IdleTimerEnabled ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int32_t timeout)
{
    // Only -1 is told apart from the rest, so a timeout of 30 reads back as 15.
    m_IdleTimerEnabled = timeout != -1;
    if (s_Hooks.setIdleTimerEnabled != nullptr)
        s_Hooks.setIdleTimerEnabled(m_IdleTimerEnabled);
}

int32_t ScreenManagerIPhone::GetScreenOrientation() const
{
    return m_CurrentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t)
{
    // The orientation follows the device and the requested orientation only.
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

int32_t ScreenManagerIPhone::SetScreenSize(int32_t width, int32_t height, int32_t orientation)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    m_CurrentOrientation = orientation;
    // Such a report also sets the current orientation to 0, but leaves the requested size and
    // orientation alone.
    if (orientation == 0)
        return 0;
    // When size and code disagree, the size decides: code 1 with 1920 x 1080 becomes 3, and code 3
    // with 1080 x 1920 becomes 2.
    if (IsPortrait(orientation) && height < width)
        orientation = orientation == 1 ? 3 : 4;
    else if (IsLandscape(orientation) && width < height)
        orientation = orientation == 3 ? 2 : 1;
    m_CurrentOrientation = orientation;
    // The requested size turns with the reported screen.
    OrientRequestedSizeTo(orientation);
    // A fixed request, or the initial 0, gives way to the reported orientation; 5 is kept, or
    // auto-rotation would end at the first report.
    if (m_RequestedOrientation != kAutoRotation)
        m_RequestedOrientation = orientation;
    return orientation;
}

void ScreenManagerIPhone::SetScreenResolution(int32_t width, int32_t height)
{
    // While a requested size is in force, GetWidth and GetHeight do not change through this.
    m_ScreenWidth = width;
    m_ScreenHeight = height;
}

// --- life and launch steps ---

void InitScreenManager()
{
    // A repeated call keeps the existing manager and its state.
    if (s_ScreenManager == nullptr)
        s_ScreenManager = new ScreenManagerIPhone();
}

void ReleaseScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    // No null check: valid only between InitScreenManager and ReleaseScreenManager. Code that may
    // run outside that span asks GetScreenManagerPtr.
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

int32_t GetRequestedOrientation()
{
    // The cast of a null pointer is null, so one test covers both a missing manager and one of
    // another class. With a manager the answer can still be 0, before any request or oriented
    // report.
    const ScreenManagerIPhone* screen = dynamic_cast<const ScreenManagerIPhone*>(s_ScreenManager);
    if (screen == nullptr)
        return 1;
    return screen->IsAutorotating() ? screen->GetCurrentOrientation() : screen->GetRequestedOrientation();
}

bool IsAutorotationRequested()
{
    const ScreenManagerIPhone* screen = dynamic_cast<const ScreenManagerIPhone*>(s_ScreenManager);
    return screen != nullptr && screen->IsAutorotating();
}

void ApplyAutorotationSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (settings == nullptr || screen == nullptr)
        return;
    // All four bits are written, so earlier choices do not survive: the two portrait settings
    // alone give a mask of 3. Each call also runs the rotation hook.
    screen->SetAllowedAutorotation(1, settings->allowedAutorotateToPortrait);
    screen->SetAllowedAutorotation(2, settings->allowedAutorotateToPortraitUpsideDown);
    screen->SetAllowedAutorotation(8, settings->allowedAutorotateToLandscapeRight);
    screen->SetAllowedAutorotation(4, settings->allowedAutorotateToLandscapeLeft);
}

void RequestDefaultOrientation(int32_t defaultScreenOrientation)
{
    static const int32_t kOrientationOfDefault[4] = {1, 2, 4, 3};
    ScreenManager* screen = GetScreenManagerPtr();
    // The range check protects the table index. The table holds no 5, so auto-rotation cannot be
    // requested from here.
    if (screen == nullptr || defaultScreenOrientation < 0 || defaultScreenOrientation > 3)
        return;
    screen->RequestOrientation(kOrientationOfDefault[defaultScreenOrientation]);
}
