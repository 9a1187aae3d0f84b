/*
 * Carries a round from its countdown through scoring to the results screen. RoundStartCountdown
 * holds the craft, then starts the clock and lets it go; ScoreKeeper adds points while the round
 * runs. RoundController::EndRound is the one place where a round is closed: it stops the clock,
 * books the result, sends and requests best times, saves, and shows the results after a short
 * wait. Its steps build on each other, so their order matters. RoundFinishFlag reaches the same
 * end through EndRound. GameSession, OptionFlags and GameClock hold the state these behaviours
 * share.
 */
#include "Libraries/Game/round/RoundBehaviours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/Backdrop.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/goals/Goals.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/remote/GameAnalytics.h"
#include "Libraries/Game/remote/RemoteDataLoader.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/UI/Selectable.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::FindOrCreate;
using Play::Required;
using Play::Seconds;
namespace L = GameLiterals;

// ---- countdown -----------------------------------------------------------------------

void RoundStartCountdown::Start()
{
    PlayerBody* player = Required(NorvaEngine::FindObjectOfType<PlayerBody>());
    body = NorvaEngine::GetComponent<NorvaEngine::Rigidbody2D>(player);
    // The craft is held with this body type until Countdown sets 0 at the end.
    Required(body)->set_bodyType(1);
    StartCoroutine(Countdown().Get());
}

// The scene must hold markers numbered 3, 2 and 1. A missing one raises inside Countdown, before
// the controls are enabled and the craft is released.
void RoundStartCountdown::RemoveMarker(int32_t number)
{
    trx::Array<CountdownMarker*>* markers = NorvaEngine::FindObjectsOfType<CountdownMarker>();
    for (int32_t i = 0; markers != nullptr && i < markers->Length(); ++i)
        if ((*markers)[i]->number == number)
        {
            NorvaEngine::Object::Destroy((*markers)[i]->get_gameObject());
            return;
        }
    trx::Raise(trx::CreateEngineException(("The countdown has no marker " + std::to_string(number)).c_str()));
}

void RoundStartCountdown::EnableControls(bool on)
{
    Required(NorvaEngine::FindObjectOfType<RestartButton>())->SetButtonEnabled(on);
}

// There are four waits of 0.65 s: the markers go at about 0.65, 1.3 and 1.95 s, and the craft is
// released at about 2.6 s.
trx::Ref<trx::IEnumerator> RoundStartCountdown::Countdown()
{
    co_yield Seconds(0.65f);
    for (int32_t number = 3; number >= 1; --number)
    {
        RemoveMarker(number);
        co_yield Seconds(0.65f);
    }
    EnableControls(true);
    // The timer starts in the same step as the release, with no wait between them, so the player's
    // time covers just the flight.
    GameClock::StartTimer();
    Required(body)->set_bodyType(0);
    Log().Log("The round starts: the craft is released");
    // This object has nothing left to do and goes last, after every step that the coroutine
    // running on it has to finish.
    NorvaEngine::Object::Destroy(get_gameObject());
}

// ---- recovery time -------------------------------------------------------------------

void RecoveryTimer::Start()
{
    // The upgrade lengthens whatever duration was set before: level 2 adds 2 / 3.4, about 0.59 s.
    // timeLeft is filled afterwards so that it includes the addition.
    duration += RunModel([] { return UpgradeStore::GetLevel(4); }) / 3.4f;
    timeLeft = duration;
    get_gameObject()->set_name(trx::String::FromUtf8(L::kRecoveryTimerName));
}

// The caller supplies the passing time. The result is false from the call that brings timeLeft to
// exactly 0 or below.
bool RecoveryTimer::Tick(float dt)
{
    timeLeft -= dt;
    return timeLeft > 0.0f;
}

// ---- score -----------------------------------------------------------------------------

ScoreKeeper* ScoreKeeper::Instance()
{
    return FindOrCreate<ScoreKeeper>(L::kScoreKeeperName);
}

// Replaces the score without refreshing the label; AddPoints does both.
void ScoreKeeper::SetScore(int32_t value)
{
    RunModel([&] { BestScoreStore::SetBestIfHigher(value); });
    score = value;
}

void ScoreKeeper::ResetScore()
{
    SetScore(0);
}

void ScoreKeeper::AddScore(int32_t points, float x, float y, float z)
{
    // The popup appears even when AddPoints then ignores the points because the round is over.
    ShowPopup(points, x, y, z);
    AddPoints(points);
}

NorvaEngine::GameObject* ScoreKeeper::ShowPopup(int32_t points, float x, float y, float z)
{
    return ScorePopup::Spawn(std::to_string(points), x, y, z);
}

void ScoreKeeper::AddPoints(int32_t points)
{
    // The total is read again after booking, for the medal and the results. Points added late
    // would make it differ from the coins already credited.
    if (OptionFlags::roundFinished || RoundController::Instance()->get_IsRoundOver())
        return;
    // The points go to the shared keeper, which need not be the object this was called on.
    ScoreKeeper* keeper = Instance();
    // Scores saturate: a long round never wraps to a negative score.
    const int32_t total = SaturatingAdd(keeper->score, points);
    RunModel([&] { BestScoreStore::SetBestIfHigher(total); });
    keeper->score = total;
    ScoreLabel* label = NorvaEngine::FindObjectOfType<ScoreLabel>();
    // A scene without a score label is allowed; the score counts all the same.
    if (Exists(label))
        label->Refresh();
}

// Works the total out without storing it, so the booking, the medal and the log can each ask and
// get the same answer once the clock has stopped.
int32_t ScoreKeeper::TotalWithBonus()
{
    const int32_t bonus = RunModel([] {
        return TimeBonusRule::TimeBonus(GameClock::GetShownTime(), GameSession::Instance().WorldFactor(), OptionFlags::roundFinished);
    });
    return SaturatingAdd(score, bonus);
}

// Stores the bonus in the score, so it belongs after all uses of TotalWithBonus. A score of 1000
// with a bonus of 300 becomes 1300, and TotalWithBonus would then return 1600.
void ScoreKeeper::AddTimeBonus()
{
    const int32_t total = TotalWithBonus();
    SetScore(total);
}

void ScoreLabel::Start()
{
    label = NorvaEngine::GetComponent<NorvaUI::Text>(this);
    Refresh();
}

void ScoreLabel::Refresh()
{
    Required(label)->set_text(trx::String::FromUtf8(std::to_string(ScoreKeeper::Instance()->score)));
}

void RestartButton::SetButtonEnabled(bool enabled)
{
    Required(NorvaEngine::GetComponent<NorvaUI::Button>(this))->set_enabled(enabled);
}

void RestartButton::Restart()
{
    // Once the round is over the button does nothing, which leaves ShowResultsAfterDelay to finish
    // its wait.
    if (RoundController::Instance()->get_IsRoundOver())
        return;
    NorvaEngine::SceneManager::LoadScene(trx::String::FromUtf8(L::kIntermediateScene));
}

// ---- round end ----------------------------------------------------------------------------

void (*RoundController::showResultsScreen)() = nullptr;
// Null until a screen sets it. RefreshRoundLabels then does nothing, so answers may arrive with no
// labels to update.
void (*RoundController::refreshRoundLabels)() = nullptr;

namespace
{
void RefreshRoundLabels()
{
    if (RoundController::refreshRoundLabels != nullptr)
        RoundController::refreshRoundLabels();
}
} // namespace

RoundController* RoundController::Instance()
{
    return FindOrCreate<RoundController>(L::kRoundControllerName);
}

void RoundController::Start()
{
    trx::Array<RoundController*>* all = NorvaEngine::FindObjectsOfType<RoundController>();
    // The search finds this controller too, so a count of one is the normal case.
    if (all != nullptr && all->Length() > 1)
        trx::Raise(trx::CreateEngineException("The scene holds more than one round controller"));
    // The daily course's goals are checked (and claimed) every 5 s while
    // it is flown, not only when it ends.
    if (GameSession::Instance().mode == kModeDaily)
        NorvaEngine::AddComponent<GoalChecker>(get_gameObject());
    if (GameSession::Instance().mode == kModeCrafted)
        NorvaEngine::AddComponent<RoundFinishFlag>(get_gameObject());
    ended = false;
}

void RoundController::EndRound()
{
    // One round is booked once, whoever else asks for its end afterwards.
    if (ended)
        return;
    const int32_t world = GameSession::Instance().world;
    // Read before RecordResult, which may complete the world. The unlock below needs both the
    // state before and the state after to see the change.
    const bool wasComplete = RunModel([&] { return WorldCatalog::IsComplete(world); });
    // Set before the booking starts, so a call to EndRound from within any later step returns at
    // once.
    ended = true;
    // The ghost and the effects stop with the round, however it ended.
    GameSession::roundOver = true;
    // Update stops writing shownTime from here on, so the bonus, the upload and the results all
    // use the same time.
    GameClock::SetClockRunning(false);
    const int32_t mode = GameSession::Instance().mode;
    // Modes other than these three and the daily one book nothing here, but still go through the
    // unlock check, the uploads and the results.
    if (mode == 0 || mode == 2 || mode == 4)
        RecordResult();
    else if (mode == kModeDaily)
        UpdateGoals();
    RunModel([&] {
        OptionFlags::unlockPending = false;
        // Only the round that completes the world announces a reward. Replaying a level in a world
        // that was already complete leaves unlockPending false.
        if (wasComplete || !WorldCatalog::IsComplete(world) || !WorldCatalog::HasCompletionReward(world))
            return;
        OptionFlags::unlockPending = true;
        for (const std::shared_ptr<PlayerType>& type : PlayerType::All())
            if (type != nullptr && IsUnlockedHere(*type))
            {
                UnlockAnnouncement::unlockedTypeIndex = type->index;
                Log().Log("World " + std::to_string(world) + " is complete: the " + type->displayName + " is unlocked");
                // One announcement has room for one type, so the first match is taken.
                break;
            }
    });
    // The upload reads what the booking leaves in the session and in the level's record, so it
    // comes after RecordResult.
    SubmitResults();
    RequestBoards();
    // The booked round outlives a crash.
    NorvaEngine::PlayerPrefs::Save();
    StartCoroutine(ShowResultsAfterDelay().Get());
}

bool RoundController::IsUnlockedHere(const PlayerType& type)
{
    // A type without a required world is never unlocked by completing one.
    return type.requiredWorld.has_value() && *type.requiredWorld == GameSession::Instance().world;
}

void RoundController::SubmitResults()
{
    const std::shared_ptr<LevelRecord> level = RunModel([] { return GameSession::CurrentLevel(); });
    if (level == nullptr)
        return;
    // Both uploads share the level's handlers: a failure leaves the level
    // waiting, so the next round end sends its stored best first.
    auto onSuccess = [level] {
        Log().Log("The round's best time is on the service");
        RunModel([&] { level->SetSubmitPending(false); });
        RefreshRoundLabels();
    };
    auto onFailure = [level] {
        Log().Log("The round's best time waits for the next upload");
        RunModel([&] { level->SetSubmitPending(true); });
    };
    // A waiting level without a stored best has nothing to send (not a 0 s best).
    const std::optional<float> stored = RunModel([&] { return level->IsSubmitPending() ? level->GetLocalBestTime() : std::nullopt; });
    if (stored)
        RemoteDataLoader::Get()->UploadBest(level->world, level->levelNumber, RunModel([&] { return level->GetLocalBestName().value_or(std::string()); }),
                                            onSuccess, onFailure, *stored);
    // A stored best and this round's time are separate uploads, and both may go out. The stored
    // one carries the name saved with it, this one the player's current name.
    if (!GameSession::newBest && !GameSession::beatBoard1 && !GameSession::beatBoard2)
        return;
    RemoteDataLoader::Get()->UploadBest(level->world, level->levelNumber, RunModel([] { return PlayerName::Get(); }), onSuccess, onFailure,
                                        GameClock::GetShownTime());
}

void RoundController::RequestBoards()
{
    const int32_t world = GameSession::Instance().world;
    const int32_t level = RunModel([] { return GameSession::CurrentLevelNumber(); });
    RemoteDataLoader* loader = RemoteDataLoader::Get();
    // A board's answer shows on the round's labels as soon as it is in.
    static const RemoteCallback onBoard = [] { RefreshRoundLabels(); };
    // Only kinds 1 and 2 are asked for, since BoardAnswer::Apply raises an error for any other.
    // There is no failure handler: the labels simply keep what they show.
    loader->StartDownload(world, level, 1, onBoard, nullptr);
    loader->StartDownload(world, level, 2, onBoard, nullptr);
}

void RoundController::UpdateGoals()
{
    GoalBoard& board = GoalBoard::Instance();
    board.CheckAll();
    board.CheckAndClaimAll();
}

void RoundController::RecordResult()
{
    // The bonus is counted in without being stored in the score, so later callers of
    // TotalWithBonus do not get it twice.
    const int32_t total = ScoreKeeper::Instance()->TotalWithBonus();
    PlayStatsStore* stats = PlayStatsStore::Instance();
    stats->SetCoins(SaturatingAdd(stats->GetCoins(), total));
    const float time = GameClock::GetShownTime();
    RunModel([&] {
        // With roundFinished set, the round still earns its coins and play time, but no finish,
        // round count, level maximum or next level.
        if (OptionFlags::roundFinished)
            return;
        GameSession::RecordFinish(std::nullopt, time);
        IntPref& rounds = PlayStatsStore::RoundsPlayed();
        rounds.Set(SaturatingAdd(rounds.Get(), 1));
        GameSession::RaiseLevelMaximum(total);
        const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        // Grade 3 does not open the next level. The event below also reports 3 when there is no
        // current level.
        if (level != nullptr && level->GetGrade() != 3)
            SceneLoader::UnlockNextLevel();
    });
    // A damaged clock never makes the lifetime total unreadable.
    if (std::isfinite(time) && time > 0.0f)
        stats->SetPlayTime(stats->GetPlayTime() + time);
    struct RoundEvent
    {
        std::string world, grade, playerType;
        int32_t level = 0, experience = 0;
    };
    // The values are copied out in one go, so the event is sent from plain data and not from live
    // session objects.
    const RoundEvent event = RunModel([] {
        RoundEvent values;
        const int32_t world = GameSession::Instance().world;
        // Worlds outside 1 to 10, such as 12, are reported by number, which keeps WorldName to the
        // worlds it is asked for here.
        values.world = world >= 1 && world <= 10 ? LevelRecord::WorldName(world) : std::to_string(world);
        values.level = GameSession::CurrentLevelNumber();
        const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        const int32_t grade = level != nullptr ? level->GetGrade() : 3;
        // The range check keeps the index inside the name table; another grade is sent as its
        // number, and an unknown player type below as an empty text.
        values.grade = grade >= 0 && grade <= 3 ? L::kGradeNames[grade] : std::to_string(grade);
        values.experience = ExperienceStore::GetExperience();
        const std::shared_ptr<PlayerType> type = PlayerType::Current();
        values.playerType = type != nullptr && type->id >= 1 && type->id <= 6 ? L::kPlayerTypeNames[type->id] : std::string();
        return values;
    });
    RoundAnalytics::SendRoundEvent(event.world, event.level, total, event.grade, event.experience, event.playerType, time);
}

int32_t RoundController::CurrentMedalGrade()
{
    const int32_t total = ScoreKeeper::Instance()->TotalWithBonus();
    return RunModel([&] { return GameSession::Grade(total); });
}

std::shared_ptr<WorldTheme> RoundController::ThemeForWorld(int32_t world)
{
    // World 2 and worlds 5 to 9 use the preset of their own number, all others preset 4: world 7
    // gives 7, world 3 gives 4.
    const int32_t preset = world == 2 ? 2 : world >= 5 && world <= 9 ? world : 4;
    return RunModel([&] { return WorldTheme::Preset(preset); });
}

// Several worlds share the result 9 (world 3 and everything outside 2 to 7), so the world cannot
// be found again from the mapped number.
int32_t RoundController::MappedWorldNumber()
{
    switch (GameSession::Instance().world)
    {
    case 2: return 7;
    case 3: return 9;
    case 4: return 5;
    case 5: return 6;
    case 6: return 2;
    case 7: return 8;
    default: return 9;
    }
}

std::shared_ptr<WorldSpawnTables> RoundController::SpawnTableFor(int32_t world, int32_t level)
{
    return RunModel([&] { return WorldSpawnTables::ForWorld(world, level); });
}

void RoundController::FadeBackgroundToTheme()
{
    const std::shared_ptr<WorldTheme>& theme = GameSession::Instance().theme;
    if (theme == nullptr)
        trx::RaiseNullReferenceException();
    BackgroundColorCycler* cycler = Required(NorvaEngine::FindObjectOfType<BackgroundColorCycler>());
    // The fade takes five seconds and ends fully opaque, because only the theme's red, green and
    // blue are used.
    cycler->FadeTo(NorvaEngine::Color{theme->color.r, theme->color.g, theme->color.b, 1.0f}, 5.0f);
}

trx::Ref<trx::IEnumerator> RoundController::ShowResultsAfterDelay()
{
    co_yield Seconds(0.4f);
    Log().Log("The round is over: time " + GameClock::TimeToText(GameClock::GetShownTime()) + ", score " +
              std::to_string(ScoreKeeper::Instance()->TotalWithBonus()));
    // The round is already booked and saved at this point, so a missing screen is logged and not
    // raised as an error.
    if (showResultsScreen == nullptr)
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("The round is over, but no results screen is linked into this game"));
    else
        showResultsScreen();
}

int32_t UnlockAnnouncement::unlockedTypeIndex = 0;

void UnlockAnnouncement::Start()
{
    // Time may still be stopped or slowed when this opens, so it is set running before the
    // two-second wait begins.
    NorvaEngine::Time::set_timeScale(1.0f);
    RunModel([] {
        // An index that matches no type leaves the player's present choice alone.
        if (const std::shared_ptr<PlayerType> type = PlayerType::ByIndex(unlockedTypeIndex))
            PlayerType::Select(*type);
    });
    StartCoroutine(FollowUpLater().Get());
}

trx::Ref<trx::IEnumerator> UnlockAnnouncement::FollowUpLater()
{
    co_yield Seconds(2.0f);
    // The follow-up gets an object of its own, so it does not depend on the announcement's object
    // staying in the scene.
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8(L::kUnlockFollowUpName));
    NorvaEngine::AddComponent<UnlockFollowUp>(holder);
}

void UnlockFollowUp::Start()
{
    Log().Log("The unlocked player type is chosen");
}

RoundFinishFlag* RoundFinishFlag::Instance()
{
    return FindOrCreate<RoundFinishFlag>(L::kRoundFinishFlagName);
}

// Setting true twice runs FinishRound twice, but EndRound books only the first. Setting false just
// stores the value and does not reopen a round.
void RoundFinishFlag::set_Finished(bool value)
{
    finished = value;
    if (value)
        FinishRound();
}

void RoundFinishFlag::FinishRound()
{
    // The clock is stopped before anything else, so shownTime keeps the finishing time while the
    // round is booked.
    GameClock::SetClockRunning(false);
    GameSession::roundOver = true;
    // The round may end while time is stopped; it runs again before EndRound starts the wait for
    // the results.
    NorvaEngine::Time::set_timeScale(1.0f);
    RoundController::Instance()->EndRound();
}
} // namespace Game

TRX_DEFINE_CLASS(Game::CountdownMarker)
TRX_DEFINE_CLASS(Game::RoundStartCountdown)
TRX_DEFINE_CLASS(Game::RecoveryTimer)
TRX_DEFINE_CLASS(Game::ScoreKeeper)
TRX_DEFINE_CLASS(Game::ScoreLabel)
TRX_DEFINE_CLASS(Game::RestartButton)
TRX_DEFINE_CLASS(Game::RoundController)
TRX_DEFINE_CLASS(Game::UnlockAnnouncement)
TRX_DEFINE_CLASS(Game::UnlockFollowUp)
TRX_DEFINE_CLASS(Game::RoundFinishFlag)
