#include "Libraries/Game/round/RoundBehaviours.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/goals/Goals.h"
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
    Required(body)->set_bodyType(1);
    StartCoroutine(Countdown().Get());
}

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

trx::Ref<trx::IEnumerator> RoundStartCountdown::Countdown()
{
    co_yield Seconds(0.65f);
    for (int32_t number = 3; number >= 1; --number)
    {
        RemoveMarker(number);
        co_yield Seconds(0.65f);
    }
    EnableControls(true);
    GameClock::StartTimer();
    Required(body)->set_bodyType(0);
    Log().Log("The round starts: the craft is released");
    NorvaEngine::Object::Destroy(get_gameObject());
}

// ---- recovery time -------------------------------------------------------------------

void RecoveryTimer::Start()
{
    duration += RunModel([] { return UpgradeStore::GetLevel(4); }) / 3.4f;
    timeLeft = duration;
    get_gameObject()->set_name(trx::String::FromUtf8(L::kRecoveryTimerName));
}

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
    ShowPopup(points, x, y, z);
    AddPoints(points);
}

NorvaEngine::GameObject* ScoreKeeper::ShowPopup(int32_t points, float x, float y, float z)
{
    return ScorePopup::Spawn(std::to_string(points), x, y, z);
}

void ScoreKeeper::AddPoints(int32_t points)
{
    if (OptionFlags::roundFinished || RoundController::Instance()->get_IsRoundOver())
        return;
    ScoreKeeper* keeper = Instance();
    // Scores saturate: a long round never wraps to a negative score.
    const int64_t sum = int64_t(keeper->score) + int64_t(points);
    const int32_t total = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, sum)));
    RunModel([&] { BestScoreStore::SetBestIfHigher(total); });
    keeper->score = total;
    ScoreLabel* label = NorvaEngine::FindObjectOfType<ScoreLabel>();
    if (Exists(label))
        label->Refresh();
}

int32_t ScoreKeeper::TotalWithBonus()
{
    const int32_t bonus = RunModel([] {
        return TimeBonusRule::TimeBonus(GameClock::GetShownTime(), GameSession::Instance().WorldFactor(), OptionFlags::roundFinished);
    });
    const int64_t sum = int64_t(score) + int64_t(bonus);
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, sum)));
}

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
    if (RoundController::Instance()->get_IsRoundOver())
        return;
    NorvaEngine::SceneManager::LoadScene(trx::String::FromUtf8(L::kIntermediateScene));
}

// ---- round end ----------------------------------------------------------------------------

void (*RoundController::showResultsScreen)() = nullptr;

RoundController* RoundController::Instance()
{
    return FindOrCreate<RoundController>(L::kRoundControllerName);
}

void RoundController::Start()
{
    trx::Array<RoundController*>* all = NorvaEngine::FindObjectsOfType<RoundController>();
    if (all != nullptr && all->Length() > 1)
        trx::Raise(trx::CreateEngineException("The scene holds more than one round controller"));
    if (GameSession::Instance().mode == kModeCrafted)
        NorvaEngine::AddComponent<RoundFinishFlag>(get_gameObject());
    ended = false;
}

void RoundController::EndRound()
{
    // One round is booked once, whoever else asks for its end afterwards.
    if (ended)
        return;
    ended = true;
    GameClock::SetClockRunning(false);
    const int32_t mode = GameSession::Instance().mode;
    if (mode == 0 || mode == 2 || mode == 4)
        RecordResult();
    else if (mode == kModeDaily)
        UpdateGoals();
    SubmitResults();
    RequestBoards();
    // The booked round outlives a crash.
    NorvaEngine::PlayerPrefs::Save();
    StartCoroutine(ShowResultsAfterDelay().Get());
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
    loader->StartDownload(world, level, 1, nullptr, nullptr);
    loader->StartDownload(world, level, 2, nullptr, nullptr);
}

void RoundController::UpdateGoals()
{
    GoalBoard& board = GoalBoard::Instance();
    board.CheckAll();
    board.CheckAndClaimAll();
}

void RoundController::RecordResult()
{
    const int32_t total = ScoreKeeper::Instance()->TotalWithBonus();
    const float time = GameClock::GetShownTime();
    RunModel([&] {
        if (OptionFlags::roundFinished)
            return;
        GameSession::RecordFinish(std::nullopt, time);
        GameSession::RaiseLevelMaximum(total);
        const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        if (level != nullptr && level->GetGrade() != 3)
            SceneLoader::UnlockNextLevel();
    });
    struct RoundEvent
    {
        std::string world, grade, playerType;
        int32_t level = 0, experience = 0;
    };
    const RoundEvent event = RunModel([] {
        RoundEvent values;
        const int32_t world = GameSession::Instance().world;
        values.world = world >= 1 && world <= 10 ? LevelRecord::WorldName(world) : std::to_string(world);
        values.level = GameSession::CurrentLevelNumber();
        const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        const int32_t grade = level != nullptr ? level->GetGrade() : 3;
        values.grade = grade >= 0 && grade <= 3 ? L::kGradeNames[grade] : std::to_string(grade);
        values.experience = ExperienceStore::GetExperience();
        const std::shared_ptr<PlayerType> type = PlayerType::Current();
        values.playerType = type != nullptr && type->id >= 1 && type->id <= 6 ? L::kPlayerTypeNames[type->id] : std::string();
        return values;
    });
    RoundAnalytics::SendRoundEvent(event.world, event.level, total, event.grade, event.experience, event.playerType, time);
}

trx::Ref<trx::IEnumerator> RoundController::ShowResultsAfterDelay()
{
    co_yield Seconds(0.4f);
    Log().Log("The round is over: time " + GameClock::TimeToText(GameClock::GetShownTime()) + ", score " +
              std::to_string(ScoreKeeper::Instance()->TotalWithBonus()));
    if (showResultsScreen == nullptr)
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("The round is over, but no results screen is linked into this game"));
    else
        showResultsScreen();
}

RoundFinishFlag* RoundFinishFlag::Instance()
{
    return FindOrCreate<RoundFinishFlag>(L::kRoundFinishFlagName);
}

void RoundFinishFlag::set_Finished(bool value)
{
    finished = value;
    if (value)
        FinishRound();
}

void RoundFinishFlag::FinishRound()
{
    GameClock::SetClockRunning(false);
    GameSession::roundOver = true;
    NorvaEngine::Time::set_timeScale(1.0f);
    RoundController::Instance()->EndRound();
}
} // namespace Game
