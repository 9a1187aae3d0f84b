#pragma once
// The start-up splash timer: each configured logo is current for its time,
// a half-second closing phase follows, and input is held back until the
// sequence has finished. It only decides what is current and for how long;
// drawing belongs elsewhere.
#include <cstdint>

class Object;
struct ColorRGBAf;
struct SplashScreenLogo;

enum SplashState : int32_t
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashClosing = 2,
    kSplashFinished = 3,
};

bool IsSplashScreenEnabled();
void BeginSplashSequence();
// False (nothing current) when the index is past the configured logos.
bool SelectSplashLogo(uint64_t index);
void SelectEngineSplashLogo(const SplashScreenLogo* logo);
void UpdateSplashSequence();
// Whether input may proceed this frame; advances the sequence.
bool IsSplashSequenceFinished();

SplashState GetSplashState();
double GetSplashPhaseDuration();
uint64_t GetCurrentSplashLogoIndex();
// True while the engine's own logo is the current one.
bool IsEngineSplashLogoCurrent();
Object* GetEngineSplashLogo();
// The tint the current logo is drawn with (see SplashLogoGlobals.h).
const ColorRGBAf& GetSplashLogoTint();
// Back to the state at program start (tests).
void ResetSplashSequenceForTests();
