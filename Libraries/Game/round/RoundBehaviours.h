#pragma once
// The round of the play scene: the countdown that holds the craft still and
// then starts the clock, the score, the recovery time, the buttons the
// countdown enables, and the controller through which every round ends.
#include <cstdint>
#include <memory>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Platform/Trevix/Coroutine.h"

namespace NorvaEngine
{
class Collider2D;
class Rigidbody2D;
} // namespace NorvaEngine

namespace NorvaUI
{
class Text;
}

namespace Game
{
class PlayerType;
class WorldSpawnTables;
class WorldTheme;

// One of the countdown's numbered markers (3, 2 and 1).
class CountdownMarker : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t number = 0;

    TRX_DECLARE_CLASS(CountdownMarker, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(number)
};

class RoundStartCountdown : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Rigidbody2D* body = nullptr;

    void Start();
    static void RemoveMarker(int32_t number);
    static void EnableControls(bool on);
    trx::Ref<trx::IEnumerator> Countdown();

    TRX_DECLARE_CLASS(RoundStartCountdown, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(body)
    TRX_METHODS(Start)
};

// The time the stunned craft has to recover in.
class RecoveryTimer : public NorvaEngine::ManagedBehaviour
{
public:
    float timeLeft = 0.0f;
    float duration = 3.5f;

    void Start();
    // Spends dt of the time; whether any is left.
    bool Tick(float dt);

    TRX_DECLARE_CLASS(RecoveryTimer, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(timeLeft, duration)
    TRX_METHODS(Start, Tick)
};

class ScoreKeeper : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t score = 0;

    static ScoreKeeper* Instance();
    int32_t get_Score() { return score; }
    void SetScore(int32_t value);
    void ResetScore();
    static void AddScore(int32_t points, float x, float y, float z);
    static NorvaEngine::GameObject* ShowPopup(int32_t points, float x, float y, float z);
    static void AddPoints(int32_t points);
    void AddTimeBonus();
    int32_t TotalWithBonus();

    TRX_DECLARE_CLASS(ScoreKeeper, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(score)
    TRX_METHODS(SetScore, ResetScore)
};

class ScoreLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    void Refresh();

    TRX_DECLARE_CLASS(ScoreLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Refresh)

private:
    NorvaUI::Text* label = nullptr;
};

// The HUD's restart button; the countdown enables its button.
class RestartButton : public NorvaEngine::ManagedBehaviour
{
public:
    void SetButtonEnabled(bool enabled);
    // Loads the intermediate scene, which starts the level again; nothing
    // once the round is over.
    void Restart();

    TRX_DECLARE_CLASS(RestartButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(SetButtonEnabled, Restart)
};

class RoundController : public NorvaEngine::ManagedBehaviour
{
public:
    bool ended = false;
    // The results screen's opening, installed by the library that has it;
    // unset, the round's end says so as an error.
    static void (*showResultsScreen)();
    // The round's labels read again, installed by the library that has
    // them; unset, the round's labels keep what they showed.
    static void (*refreshRoundLabels)();

    static RoundController* Instance();
    bool get_IsRoundOver() { return ended; }
    void set_IsRoundOver(bool value) { ended = value; }
    void Start();
    void EndRound();
    void RecordResult();
    // The waiting best and this round's time go to the best-time service,
    // and the level's boards are asked for again.
    static void SubmitResults();
    static void RequestBoards();
    // The daily course's goals are checked and the completed ones claimed.
    static void UpdateGoals();
    trx::Ref<trx::IEnumerator> ShowResultsAfterDelay();
    // Whether the type's unlocking world is the session's world.
    static bool IsUnlockedHere(const PlayerType& type);
    // The grade of the score with the time bonus (the star display's).
    static int32_t CurrentMedalGrade();
    // The theme a world's results show: worlds 2 and 5 to 9 their own
    // presets, every other world preset 4.
    static std::shared_ptr<WorldTheme> ThemeForWorld(int32_t world);
    // The session's world mapped to another world number (9 for any world
    // the map does not name).
    static int32_t MappedWorldNumber();
    static std::shared_ptr<WorldSpawnTables> SpawnTableFor(int32_t world, int32_t level);
    // The scene's background fades to the session theme's colour.
    static void FadeBackgroundToTheme();

    TRX_DECLARE_CLASS(RoundController, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(ended)
    TRX_METHODS(Start, EndRound)
};

// Shown when a round has unlocked a new player type: that type becomes the
// chosen one, and after a while the announcement hands over to its
// follow-up.
class UnlockAnnouncement : public NorvaEngine::ManagedBehaviour
{
public:
    // The unlocked type's index, written by the round's end.
    static int32_t unlockedTypeIndex;

    void Start();
    trx::Ref<trx::IEnumerator> FollowUpLater();

    TRX_DECLARE_CLASS(UnlockAnnouncement, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// What the unlock announcement leaves behind once it has been read.
class UnlockFollowUp : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(UnlockFollowUp, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// Once set, the round is finished (the finish line sets it).
class RoundFinishFlag : public NorvaEngine::ManagedBehaviour
{
public:
    bool finished = false;

    static RoundFinishFlag* Instance();
    bool get_Finished() { return finished; }
    void set_Finished(bool value);
    static void FinishRound();

    TRX_DECLARE_CLASS(RoundFinishFlag, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(finished)
};
} // namespace Game
