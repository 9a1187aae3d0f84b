#pragma once
// One-purpose behaviours the scenes wire to buttons and start-up: the
// holder of the course's started flag and the next world, a button that
// raises, the upgrade log, the preference reset, the best-score text, the
// retry and the play count.
#include <cstdint>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/goals/Goals.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
class CourseFlagHolder : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t nextWorld = 0;
    bool started = false;

    bool get_started() { return started; }
    void set_started(bool value) { started = value; }
    // The goal checker on an object of its own, as its factory makes it.
    static GoalChecker* Create();
    // The scene's holder, made on its own object when there is none.
    static CourseFlagHolder* SceneHolder();
    // Level 1 of the world after the session's.
    void GoToNextWorld();
    // 1..366 of the device's local date, the daily course's seed.
    static int32_t DayOfYear();

    TRX_DECLARE_CLASS(CourseFlagHolder, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(nextWorld, started)
    TRX_METHODS(get_started, set_started, Create, GoToNextWorld, DayOfYear)
};

class ExceptionButton : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* message = nullptr;

    void Raise();

    TRX_DECLARE_CLASS(ExceptionButton, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(message)
    TRX_METHODS(Raise)
};

class OptionsLogButton : public NorvaEngine::ManagedBehaviour
{
public:
    void LogUpgrades();

    TRX_DECLARE_CLASS(OptionsLogButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(LogUpgrades)
};

// The two reset buttons wipe the game's own keys: progress, statistics,
// settings and ghosts; the engine's keys stay.
class PrefsResetButton : public NorvaEngine::ManagedBehaviour
{
public:
    void ResetAll();

    TRX_DECLARE_CLASS(PrefsResetButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(ResetAll)
};

class DataResetButton : public NorvaEngine::ManagedBehaviour
{
public:
    void ResetAll();

    TRX_DECLARE_CLASS(DataResetButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(ResetAll)
};

// Markers the scenes carry; the hook's entry does nothing.
class UtilityMarker : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(UtilityMarker, NorvaEngine::ManagedBehaviour)
};

class UtilityHook : public NorvaEngine::ManagedBehaviour
{
public:
    void Touch() {}

    TRX_DECLARE_CLASS(UtilityHook, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Touch)
};

class BestScoreText : public NorvaEngine::ManagedBehaviour
{
public:
    void Refresh();
    // The prefix and the score with its thousands grouped.
    static std::string TextFor(int32_t best);

    TRX_DECLARE_CLASS(BestScoreText, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Refresh)
};

class RetryButton : public NorvaEngine::ManagedBehaviour
{
public:
    void Retry();

    TRX_DECLARE_CLASS(RetryButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Retry)
};

class PlayCountButton : public NorvaEngine::ManagedBehaviour
{
public:
    void CountPlay();

    TRX_DECLARE_CLASS(PlayCountButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(CountPlay)
};
} // namespace Game
