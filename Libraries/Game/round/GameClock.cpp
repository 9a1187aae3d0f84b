/*
 * Measures a round's play time and derives the time texts, the time bonus and the weekly level
 * from clock or calendar. Start resets the shared state, StartTimer begins the count, and Update
 * shows it each frame until clockRunning is cleared. Pauses and read popups add their length to
 * pausedTotal, which Elapsed subtracts. The last frame's value stays in shownTime, which the
 * scoring reads after the clock has stopped. TimeWindow is separate and keeps its state per
 * object.
 */
#include "Libraries/Game/round/GameClock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "Libraries/Game/audio/Music.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
// Gates Update only. Elapsed does not look at it, so code that needs the time a round ended with
// reads shownTime.
bool GameClock::clockRunning = false;
bool GameClock::timerStarted = false;
float GameClock::startTime = 0.0f;
float GameClock::shownTime = 0.0f;
bool GameClock::paused = false;
float GameClock::pauseStartTime = 0.0f;
float GameClock::pausedTotal = 0.0f;
// Level time is not negative, so -1 cannot be mistaken for a popup opened at 0 s.
float GameClock::readingSince = -1.0f;
NorvaEngine::Object* GameClock::readingPopup = nullptr;

void GameClock::Start()
{
    // A round left from the pause (a restart) comes back with its time and
    // music running: the pause ends the one way every pause ends.
    Resume();
    // Resume may just have added a stretch to pausedTotal, so the values are zeroed after it and
    // not before.
    paused = false;
    pauseStartTime = 0.0f;
    pausedTotal = 0.0f;
    readingSince = -1.0f;
    clockRunning = true;
    // Until StartTimer runs, Elapsed gives 0 and the label reads "0.00".
    timerStarted = false;
    label = NorvaEngine::GetComponent<NorvaUI::Text>(this);
    if (!NorvaEngine::Object::op_Implicit(label))
        trx::Raise(trx::CreateEngineException("The game clock needs a text on its label"));
}

void GameClock::Update()
{
    if (!clockRunning)
        return;
    if (!NorvaEngine::Object::op_Implicit(label))
        trx::RaiseNullReferenceException();
    // This comes before the text is built, so a popup that opened or closed since the last frame
    // is already taken into account.
    HoldWhileReading();
    label->set_text(trx::String::FromUtf8(ElapsedText()));
    shownTime = Elapsed();
}

bool GameClock::IsReading()
{
    return NorvaEngine::Object::op_Implicit(readingPopup);
}

void GameClock::HoldWhileReading()
{
    // The time a lesson's text is read is not the player's: the clock
    // stands from the popup's first frame and takes the stretch off when it
    // closes, as a pause does.
    if (!timerStarted || paused)
        return;
    const bool reading = IsReading();
    const float now = NorvaEngine::Time::get_timeSinceLevelLoad();
    if (reading && readingSince < 0.0f)
        readingSince = now;
    else if (!reading && readingSince >= 0.0f)
    {
        pausedTotal += now - readingSince;
        readingSince = -1.0f;
    }
}

void GameClock::StartTimer()
{
    timerStarted = true;
    startTime = NorvaEngine::Time::get_timeSinceLevelLoad();
    // A popup already open at this moment is held from the start: readingSince then equals
    // startTime and Elapsed stays 0. HoldWhileReading does nothing without timerStarted, so that
    // flag is set first.
    readingSince = -1.0f;
    HoldWhileReading();
}

float GameClock::Elapsed()
{
    if (!timerStarted)
        return 0.0f;
    // While a popup is read, its opening time stands in for now. With a start at 2 s and a popup
    // from 20 s to 26 s, the clock stays at 18 s; on closing, 26 - 2 - 6 gives 18 again, so it
    // goes on without a jump.
    const float now = readingSince >= 0.0f ? readingSince : NorvaEngine::Time::get_timeSinceLevelLoad();
    return now - startTime - pausedTotal;
}

void GameClock::Pause()
{
    // A second call must not move pauseStartTime, or the first part of the pause would be lost
    // from the sum.
    if (paused)
        return;
    paused = true;
    pauseStartTime = NorvaEngine::Time::get_time();
    SoundController::PauseMusic();
    NorvaEngine::Time::set_timeScale(0.0f);
    // A player who pauses may well close the game from there.
    NorvaEngine::PlayerPrefs::Save();
}

void GameClock::Resume()
{
    if (!paused)
        return;
    paused = false;
    pausedTotal += NorvaEngine::Time::get_time() - pauseStartTime;
    NorvaEngine::Time::set_timeScale(1.0f);
    SoundController::ResumeMusic();
}

std::string GameClock::TimeToText(float seconds)
{
    if (std::isnan(seconds))
        return "--";
    // The longest time a label shows; a larger one (1e10 for "no ghost")
    // would leave the int range when turned into hundredths.
    constexpr double kLongest = 5999.99;
    const double x = std::fmin(std::fmax(double(seconds), 0.0), kLongest);
    const int32_t whole = SaturatingTruncate(x);
    // Hundredths are cut off, not rounded: 9.999 reads "9.99". 75.5 gives whole 75 and 7550 % 100
    // = 50, so "1:15.50".
    const int32_t hundredths = SaturatingTruncate(double(float(x) * 100.0f)) % 100;
    char text[32];
    if (x >= 60.0)
        std::snprintf(text, sizeof(text), "%d:%02d.%02d", whole / 60, whole % 60, hundredths);
    else
        std::snprintf(text, sizeof(text), "%d.%02d", whole, hundredths);
    return text;
}

int32_t TimeBonusRule::TimeBonus(float shownTime, int32_t worldFactor, bool roundFinished)
{
    if (roundFinished)
        return 0;
    const int32_t t = SaturatingCeilToInt(shownTime);
    // The bonus turns negative after 30 s. With worldFactor 2, 12.3 s gives t = 13, c = 34 and 17
    // × 75 = 1275, while 40 s gives c = -20 and -4 × 75 = -300. INT32_MIN has no positive
    // counterpart in 32 bits, hence its own case.
    const int32_t c = SaturatingMultiply(worldFactor, SaturatingAdd(30, t == INT32_MIN ? INT32_MAX : -t));
    const double f = c >= 1 ? 0.5 : 0.2;
    return SaturatingMultiply(SaturatingRoundToInt(double(float(c) * float(f))), 75);
}

int32_t WeeklyLevelSource::WeekNumberOf(int32_t year, int32_t dayOfYear)
{
    // Day 100 of 2024 gives 105248 + 14 - 104832 = 430. The count runs on over the new year: day
    // 364 of 2024 and day 1 of 2025 both give 468.
    return SaturatingAdd(SaturatingAdd(SaturatingMultiply(year, 52), dayOfYear / 7), -104832);
}

int32_t WeeklyLevelSource::WeekNumber()
{
    const LocalDate today = LocalDate::Now();
    return WeekNumberOf(today.year, today.dayOfYear);
}

std::shared_ptr<LevelRecord> WeeklyLevelSource::WeeklyLevel()
{
    const int32_t week = WeekNumber();
    Log().Detail("Weekly level " + std::to_string(week));
    return WeeklyLevelOfWeek(week);
}

std::shared_ptr<LevelRecord> WeeklyLevelSource::WeeklyLevelOfWeek(int32_t week)
{
    return std::make_shared<LevelRecord>(week, week, 26, WorldSpawnTables::TableOfWorld(10), WorldTheme::WeeklyPreset(), 10);
}

LocalDate LocalDate::Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and days of the year from 0.
    return LocalDate{local.tm_year + 1900, local.tm_yday + 1};
}
// ---- a window of time -------------------------------------------------------------------

TimeWindow::TimeWindow()
{
    Restart();
    used = false;
}

void TimeWindow::Restart()
{
    const float now = NorvaEngine::Time::get_time();
    Log().Log("Time window opened at " + FormatInvariantFloat(now) + " s");
    startTime = now;
    used = false;
}

bool TimeWindow::TryUse(float window)
{
    const float now = NorvaEngine::Time::get_time();
    Log().Log("Time window asked at " + FormatInvariantFloat(now) + " s");
    // The last moment still counts: opened at 10 s with a window of 3, a request at 13 s succeeds.
    // A refused request does not use the window up.
    if (used || now > startTime + window)
        return false;
    used = true;
    return true;
}
} // namespace Game

TRX_DEFINE_CLASS(Game::GameClock)
