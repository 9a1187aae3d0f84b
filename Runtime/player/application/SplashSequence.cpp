/*
 * Runs the splash as a small state machine over one file-wide record. BeginSplashSequence starts
 * the clock and picks the first logo; from then on IsSplashSequenceFinished drives
 * UpdateSplashSequence, which moves one step on when the phase's time is up: next logo, closing,
 * finished. Selecting a logo sets its duration and tint, and also the shared
 * gSplashLogoTextureRect when the logo is a sprite of a sized texture. There is no timer behind
 * it, so the sequence stands still unless it is polled.
 */
#include "Runtime/player/application/SplashSequence.h"

#include <cmath>
#include <vector>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/textures/SplashLogoGlobals.h"
#include "Runtime/textures/Texture2D.h"

namespace
{
constexpr double kMinimumLogoDuration = 2.0;
constexpr double kClosingDuration = 0.5;

struct SplashSequenceRecord
{
    SplashState state = kSplashNotStarted;
    // Both times are in seconds; the start is taken from GetTimeSinceStartup.
    double phaseStart = 0.0;
    double phaseDuration = 0.0;
    uint64_t currentLogo = 0;
    // Instance IDs, not pointers: shutdown destroys every object while the
    // record lives on.
    InstanceID engineLogo = kInstanceIDNone;
    bool engineLogoCurrent = false;
    std::vector<InstanceID> resolvedLogos;
};

SplashSequenceRecord s_Splash;
ColorRGBAf s_CurrentLogoTint(1.0f, 1.0f, 1.0f, 1.0f);

// The logo's rectangle in its texture over the texture's size; unchanged for
// a logo that is not a sprite of a sized texture.
void SetLogoTextureRect(InstanceID logo)
{
    Object* object = logo != kInstanceIDNone ? ResolvePPtrInstanceID(logo) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<Sprite>()))
        return;
    Sprite& sprite = *static_cast<Sprite*>(object);
    const Texture2D* texture = sprite.GetRenderData().texture;
    // Both sizes are divisors below, so zero has to be ruled out here.
    if (texture == nullptr || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
        return;
    const Rectf& rect = sprite.GetRect();
    const float w = float(texture->GetDataWidth()), h = float(texture->GetDataHeight());
    // A rectangle at (256, 0) of 512 x 512 in a 1024 x 1024 texture gives (0.25, 0, 0.5, 0.5).
    gSplashLogoTextureRect = Vector4f(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
}

// NaN compares false, so it gives the minimum.
double AtLeastMinimum(float duration)
{
    // 1.5 gives 2.0, while 3.25 stays 3.25.
    return double(duration) > kMinimumLogoDuration ? double(duration) : kMinimumLogoDuration;
}

// Points into the player settings and is null without them; callers fetch it anew for each use
// instead of keeping it.
const SplashScreenSettings* Settings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? &settings->GetSplashScreenSettings() : nullptr;
}
} // namespace

bool IsSplashScreenEnabled()
{
    const SplashScreenSettings* settings = Settings();
    return settings != nullptr && settings->m_ShowNorvaSplashScreen;
}

bool SelectSplashLogo(uint64_t index)
{
    const SplashScreenSettings* settings = Settings();
    // Checked before anything is written, so a failed call leaves duration, tint and rectangle as
    // they were. UpdateSplashSequence takes the false as the end of the list.
    if (settings == nullptr || index >= settings->m_SplashScreenLogos.size())
        return false;
    s_Splash.engineLogoCurrent = false;
    s_Splash.phaseDuration = AtLeastMinimum(settings->m_SplashScreenLogos[size_t(index)].duration);
    // The project's own logos are drawn untinted.
    s_CurrentLogoTint = gSplashWhiteLogoTint;
    SetLogoTextureRect(settings->m_SplashScreenLogos[size_t(index)].logo.instanceID);
    return true;
}

void SelectEngineSplashLogo(const SplashScreenLogo* logo)
{
    s_Splash.engineLogoCurrent = true;
    s_Splash.phaseDuration = logo != nullptr ? AtLeastMinimum(logo->duration) : kMinimumLogoDuration;
    // The engine's logo is dark on the light style (0) and white otherwise.
    const SplashScreenSettings* settings = Settings();
    s_CurrentLogoTint = settings != nullptr && settings->m_SplashScreenLogoStyle == 0 ? gSplashDarkLogoTint : gSplashWhiteLogoTint;
    SetLogoTextureRect(s_Splash.engineLogo);
}

void BeginSplashSequence()
{
    s_Splash.state = kSplashShowingLogos;
    s_Splash.phaseStart = GetTimeSinceStartup();
    // A missing engine logo is reported by the lookup; the configured logos
    // still run from the first one.
    const Object* engineLogo = GetBuiltinResourceManager().GetResource(FindTypeByClassID(ClassID::Sprite), "NorvaSplash-cube.png");
    // Has to be recorded before SelectEngineSplashLogo, which takes the texture rectangle from
    // this ID.
    s_Splash.engineLogo = engineLogo != nullptr ? engineLogo->GetInstanceID() : kInstanceIDNone;

    const SplashScreenSettings* settings = Settings();
    s_Splash.resolvedLogos.clear();
    if (settings != nullptr)
    {
        for (const SplashScreenLogo& logo : settings->m_SplashScreenLogos)
        {
            const Object* resolved = logo.logo.instanceID != 0 ? ResolvePPtrInstanceID(logo.logo.instanceID) : nullptr;
            s_Splash.resolvedLogos.push_back(resolved != nullptr ? resolved->GetInstanceID() : kInstanceIDNone);
        }
    }
    const bool showEngineLogo = settings != nullptr && settings->m_ShowNorvaSplashLogo;

    s_Splash.currentLogo = 0;
    // The engine's logo stands in only when no logo is configured. If it is switched off too, a
    // fresh record keeps a duration of 0, and the first update goes straight to closing.
    if (!SelectSplashLogo(0) && showEngineLogo)
        SelectEngineSplashLogo(nullptr);
}

void UpdateSplashSequence()
{
    if (s_Splash.state == kSplashFinished)
        return;
    const double now = GetTimeSinceStartup();
    const float elapsed = float(now - s_Splash.phaseStart);
    // A phase ends once its full duration has been reached, so a duration of 0 ends at the first
    // update.
    if (double(elapsed) < s_Splash.phaseDuration)
        return;
    if (s_Splash.state == kSplashShowingLogos)
    {
        ++s_Splash.currentLogo;
        // After the engine's logo alone, index 1 is past the empty list as well, so this also
        // leads to closing.
        if (!SelectSplashLogo(s_Splash.currentLogo))
        {
            // A failed selection does not clear the flag, so it is done here.
            s_Splash.engineLogoCurrent = false;
            s_Splash.state = kSplashClosing;
            s_Splash.phaseDuration = kClosingDuration;
        }
    }
    else
    {
        s_Splash.state = kSplashFinished;
    }
    // The next phase counts from now, not from when the last one should have ended. After a
    // 10-second stall only one step is taken, and the next logo still gets its full time.
    s_Splash.phaseStart = now;
}

bool IsSplashSequenceFinished()
{
    // Only a started sequence may be advanced: the update treats every state other than showing
    // logos as the closing phase and would finish a record that has not begun.
    if (s_Splash.state != kSplashNotStarted)
    {
        UpdateSplashSequence();
        return s_Splash.state == kSplashFinished;
    }
    const SplashScreenSettings* settings = Settings();
    // Not begun yet: input passes only if no splash is wanted, and waits if one is still to come.
    return settings == nullptr || !settings->m_ShowNorvaSplashScreen;
}

SplashState GetSplashState()
{
    return s_Splash.state;
}

double GetSplashPhaseDuration()
{
    // Still 0.5 after the sequence has finished, as the last step does not change it.
    return s_Splash.phaseDuration;
}

uint64_t GetCurrentSplashLogoIndex()
{
    return s_Splash.currentLogo;
}

bool IsEngineSplashLogoCurrent()
{
    return s_Splash.engineLogoCurrent;
}

Object* GetEngineSplashLogo()
{
    // Looked up on each call, so the answer becomes null once shutdown has destroyed the sprite.
    return s_Splash.engineLogo != kInstanceIDNone ? FindObjectByInstanceID(s_Splash.engineLogo, true) : nullptr;
}

const ColorRGBAf& GetSplashLogoTint()
{
    return s_CurrentLogoTint;
}

void ResetSplashSequenceForTests()
{
    s_Splash = SplashSequenceRecord();
    // The tint lives outside the record and needs its own reset.
    s_CurrentLogoTint = gSplashWhiteLogoTint;
}
