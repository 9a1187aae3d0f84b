#pragma once
// The game's time texts and the rules built on the clock: the round time as
// text, the time bonus at the end of a round and the week identifier of the
// weekly level.
#include <cstdint>
#include <memory>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace NorvaUI
{
class Text;
}

namespace Game
{
class LevelRecord;

// The round's play time, on the HUD's time label. Its state is the
// process's: any behaviour starts, reads or pauses the clock.
class GameClock : public NorvaEngine::ManagedBehaviour
{
public:
    static bool clockRunning;
    static bool timerStarted;
    static float startTime;
    static float shownTime;
    static bool paused;
    static float pauseStartTime;
    static float pausedTotal;
    // When the popup the player reads opened (negative: none shows).
    static float readingSince;
    // The popup shown to be read and tapped away (gone once closed); the
    // popups' library sets it, the clock waits while it is there.
    static NorvaEngine::Object* readingPopup;

    void Start();
    void Update();
    static bool IsClockRunning() { return clockRunning; }
    static void SetClockRunning(bool on) { clockRunning = on; }
    static float GetShownTime() { return shownTime; }
    static void StartTimer();
    static float Elapsed();
    static std::string ElapsedText() { return TimeToText(Elapsed()); }
    static void Pause();
    static void Resume();
    static bool IsPaused() { return paused; }
    static void HoldWhileReading();
    static bool IsReading();

    // "s.hh" below a minute, "m:ss.hh" from one; clamped to 0..99:59.99,
    // "--" for NaN (a time never set reads as no time, not as garbage).
    static std::string TimeToText(float seconds);

    TRX_DECLARE_CLASS(GameClock, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Update)

private:
    NorvaUI::Text* label = nullptr;
};

struct TimeBonusRule
{
    // RoundToInt(c × f) × 75 with c = worldFactor × (30 − ceil(shownTime)),
    // f = 0.5 for c ≥ 1, else 0.2; 0 once the round's time ran out.
    static int32_t TimeBonus(float shownTime, int32_t worldFactor, bool roundFinished);
};

struct WeeklyLevelSource
{
    // year × 52 + dayOfYear / 7 − 104832 (dayOfYear 1..366).
    static int32_t WeekNumberOf(int32_t year, int32_t dayOfYear);
    // Of the device's local date now.
    static int32_t WeekNumber();
    // A new record of this week's level: world 10, week id as level number
    // and seed, 26 pieces, world 10's spawn table, the weekly theme.
    static std::shared_ptr<LevelRecord> WeeklyLevel();
    static std::shared_ptr<LevelRecord> WeeklyLevelOfWeek(int32_t week);
};

// The device's local calendar: year and day of the year (1..366).
struct LocalDate
{
    int32_t year = 0;
    int32_t dayOfYear = 0;
    static LocalDate Now();
};
// Whether a request is the first within a number of seconds of the
// window's start (engine time).
class TimeWindow
{
public:
    TimeWindow();
    void Restart();
    bool IsUsed() const { return used; }
    // True once, for the first request no later than window seconds after
    // the start.
    bool TryUse(float window);

    float startTime = 0.0f;
    bool used = false;
};
} // namespace Game
