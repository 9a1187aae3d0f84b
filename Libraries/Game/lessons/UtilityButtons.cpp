/*
 * Handlers that each pass one press or request on to the session, a store or the engine. Session
 * and store calls go through RunModel, while the two reset buttons both call DeleteGameData
 * directly. The best-score text keeps its formatting in a static function apart from the
 * component, so it needs no scene object.
 */
#include "Libraries/Game/lessons/UtilityButtons.h"

#include "Libraries/Game/goals/Goals.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Required;

namespace
{
constexpr const char* kDefaultExceptionMessage = "The exception button was pressed";
constexpr const char* kBestScorePrefix = "Best: ";
} // namespace

GoalChecker* CourseFlagHolder::Create()
{
    return GoalChecker::Create();
}

CourseFlagHolder* CourseFlagHolder::SceneHolder()
{
    return Play::FindOrCreate<CourseFlagHolder>("CourseFlags");
}

void CourseFlagHolder::GoToNextWorld()
{
    RunModel([this] {
        GameSession& session = GameSession::Instance();
        // Worked out from the session's present world before the new level is started, and kept in
        // the field, which therefore already names the new world while StartLevelInWorld runs.
        nextWorld = GameSession::NextWorld(session.world);
        session.StartLevelInWorld(nextWorld, 1);
    });
}

int32_t CourseFlagHolder::DayOfYear()
{
    return LocalDate::Now().dayOfYear;
}

void ExceptionButton::Raise()
{
    // Only a null message falls back to the default; an empty one is raised as it stands. The
    // converted string is a temporary that lives until the whole statement ends, so its c_str() is
    // valid during the call.
    trx::Raise(trx::CreateEngineException(message != nullptr ? trx::ToUtf8(message).c_str() : kDefaultExceptionMessage));
}

void OptionsLogButton::LogUpgrades()
{
    Log().Log(RunModel([] { return UpgradeStore::Describe(); }));
}

void PrefsResetButton::ResetAll()
{
    DeleteGameData();
}

void DataResetButton::ResetAll()
{
    DeleteGameData();
}

std::string BestScoreText::TextFor(int32_t best)
{
    // The sign is taken off the text, not by negating the number, because the lowest int32_t has
    // no positive counterpart: -2147483648 still gives 2,147,483,648 with the minus put back in
    // front. It also keeps the sign out of the digit count below.
    const bool negative = best < 0;
    std::string digits = std::to_string(best);
    if (negative)
        digits.erase(0, 1);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three. For 1234567 that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567.
        // The i > 0 test keeps 123 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return std::string(kBestScorePrefix) + (negative ? "-" : "") + grouped;
}

void BestScoreText::Refresh()
{
    const int32_t best = RunModel([] { return BestScoreStore::GetBest(); });
    // The text changes only when Refresh is called, so a new best score needs another call to
    // appear.
    Required(NorvaEngine::GetComponent<NorvaUI::Text>(this))->set_text(trx::String::FromUtf8(TextFor(best)));
}

void RetryButton::Retry()
{
    RunModel([] { SceneLoader::ReloadPlayScene(); });
}

void PlayCountButton::CountPlay()
{
    RunModel([] { PlayStatsStore::CountPlay(); });
}
} // namespace Game

TRX_DEFINE_CLASS(Game::CourseFlagHolder)
TRX_DEFINE_CLASS(Game::ExceptionButton)
TRX_DEFINE_CLASS(Game::OptionsLogButton)
TRX_DEFINE_CLASS(Game::PrefsResetButton)
TRX_DEFINE_CLASS(Game::DataResetButton)
TRX_DEFINE_CLASS(Game::UtilityMarker)
TRX_DEFINE_CLASS(Game::UtilityHook)
TRX_DEFINE_CLASS(Game::BestScoreText)
TRX_DEFINE_CLASS(Game::RetryButton)
TRX_DEFINE_CLASS(Game::PlayCountButton)
