#include "Libraries/Game/panels/ResultsScreen.h"

#include <cmath>
#include <string>

#include "Libraries/Game/GameLinks.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/menu/MenuButtons.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/play/ControlPad.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/remote/BoardTabs.h"
#include "Libraries/Game/remote/RemoteDataLoader.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/Selectable.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
namespace L = GameLiterals;

// The round end opens this screen; its library links apart from the
// round's, so it installs itself where the round looks for it.
void GameLinks::LinkResultsToRound()
{
    RoundController::showResultsScreen = &ResultsScreen::Show;
    RoundController::refreshRoundLabels = &RoundLabels::RefreshAll;
}

namespace
{
constexpr const char* kTimeUpText = "Time up";
constexpr const char* kLockedNotice = "Finish this level with a star to unlock the next";
constexpr const char* kRoundFinishedText = "The recovery time ran out: this round is not booked";

std::string RoundTotalText()
{
    return std::to_string(ScoreKeeper::Instance()->TotalWithBonus());
}

template<class T>
void Slide(T* element, int32_t direction, float delay, float duration)
{
    if (Exists(element))
        SlideInAfterDelay::Attach(element->get_gameObject(), direction, delay, duration);
}
} // namespace

// ---- the screen ------------------------------------------------------------------

void ResultsScreen::Show()
{
    if (Exists(NorvaEngine::FindObjectOfType<ResultsScreen>()))
        return;
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(L::kResultsScreenResource));
    if (!Exists(source))
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8(std::string("The results screen can't open: the game's data has no ") + L::kResultsScreenResource));
        return;
    }
    NorvaEngine::CastTo<NorvaEngine::GameObject>(source);
    NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(source));
}

void ResultsScreen::Start()
{
    const std::optional<float> best = RunModel([] { return GameSession::LocalBestTime(); });
    const int32_t grade = RunModel([] { return GameSession::Grade(ScoreKeeper::Instance()->TotalWithBonus()); });
    Log().Log("Results: time " + GameClock::TimeToText(GameClock::GetShownTime()) + ", best " + RoundLabels::TimeText(best) + ", score " +
              RoundTotalText() + ", grade " + std::to_string(grade) + (NextLevelLocked() ? ", next level locked" : ""));
    // The selection keeps to this screen's buttons: the HUD's under it
    // take no key or controller.
    if (RestartButton* restart = NorvaEngine::FindObjectOfType<RestartButton>(); Exists(restart))
        restart->SetButtonEnabled(false);
    if (PauseButton* pause = NorvaEngine::FindObjectOfType<PauseButton>(); Exists(pause))
        if (NorvaUI::Selectable* button = NorvaEngine::GetComponent<NorvaUI::Selectable>(pause); Exists(button))
            button->set_interactable(false);
    // The round's toasts are done with: one still showing (a stun's hint,
    // low on the screen) would stand over this screen's buttons.
    if (trx::Array<ToastSlot*>* toasts = NorvaEngine::FindObjectsOfType<ToastSlot>(); toasts != nullptr)
        for (int32_t i = 0; i < toasts->Length(); ++i)
            NorvaEngine::Object::Destroy((*toasts)[i]->get_gameObject());
    // A round that is not booked (its recovery ran out) has no time to
    // put on a board: its name entry and Send go.
    if (OptionFlags::roundFinished)
        if (BoardSubmitPanelMark* entry = NorvaEngine::GetComponentInChildren<BoardSubmitPanelMark>(this); Exists(entry))
            entry->get_gameObject()->SetActive(false);
    // Keys held from the flight (a push over the line) wait to be let go
    // before they walk or press this screen's buttons: its selected button
    // (SelectOnShow) sees to that, as every panel's does.
    // The craft a completed world unlocks is announced on this screen.
    if (OptionFlags::unlockPending)
        if (UnlockAnnouncement* banner = NorvaEngine::GetComponentInChildren<UnlockAnnouncement>(this, true); Exists(banner))
            banner->get_gameObject()->SetActive(true);
}

void ResultsScreen::PlayIntro()
{
    Slide(Required(NorvaEngine::GetComponentInChildren<ResultsElement1>(this)), 1, 0.0f, 0.03f);
    Slide(NorvaEngine::GetComponentInChildren<ResultsElement4>(this), 1, 0.03f, 0.03f);
    Slide(NorvaEngine::GetComponentInChildren<ResultsElement2>(this), 1, 0.06f, 0.03f);
    Slide(NorvaEngine::GetComponentInChildren<ResultsElement5>(this), 3, 0.03f, 0.03f);
    Slide(NorvaEngine::GetComponentInChildren<ResultsElement3>(this), 3, 0.03f, 0.03f);
}

void ResultsScreen::CloseOverlay()
{
    PopupHost* host = NorvaEngine::FindObjectOfType<PopupHost>();
    if (Exists(host))
        NorvaEngine::Object::Destroy(host->get_gameObject());
}

void ResultsScreen::GoToMenu()
{
    // The menu's music and time run, as every way out of a round leaves them.
    GameClock::Resume();
    MainMenuController::LoadMenuScene();
}

void ResultsScreen::Retry()
{
    RunModel([] {
        if (GameSession::Instance().mode == kModeDaily)
            GameSession::Instance().StartDailyCourse();
        GameSession::newBest = false;
        SceneLoader::ReloadPlayScene();
    });
}

void ResultsScreen::NextLevel()
{
    if (NextLevelLocked())
    {
        if (LockedLevelNotice* notice = NorvaEngine::FindObjectOfType<LockedLevelNotice>(); Exists(notice))
            notice->Toggle();
        return;
    }
    RunModel([] { SceneLoader::PlayNextLevel(); });
}

void ResultsScreen::AfterLastWorld()
{
    if (RunModel([] { return WorldEightPassed(); }))
        SceneNavigator::Instance().LoadScene1();
}

void ResultsScreen::OpenScene2()
{
    SceneNavigator::Instance().LoadScene2();
}

std::shared_ptr<LevelRecord> ResultsScreen::NextLevelRecord()
{
    return RunModel([] { return WorldCatalog::NextOfCurrent(); });
}

bool ResultsScreen::NextLevelLocked()
{
    // A course of no level (the daily one) has no next level to lock.
    if (!SceneLoader::currentLevel)
        return false;
    return RunModel([] { return !WorldCatalog::NextOfCurrent()->IsUnlocked(); });
}

bool ResultsScreen::NextLevelIntroPlayed()
{
    return RunModel([] { return WorldCatalog::NextOfCurrent()->IsIntroPlayed(); });
}

// ---- the notice and the stars ------------------------------------------------------

void LockedLevelNotice::Start()
{
    text = Required(NorvaEngine::GetComponent<NorvaUI::Text>(this));
    Required(NorvaEngine::GetComponentInParent<ResultsScreen>(this));
    // The notice says how far the round's total was from its next star (a
    // course of no level has no stars to tell of).
    const bool locked = ResultsScreen::NextLevelLocked();
    // A round that is not booked earns no star: the round's own notice
    // stands in this one's place.
    if (OptionFlags::roundFinished)
    {
        message = trx::String::FromUtf8("");
        SetOn(false);
        return;
    }
    ScoreKeeper* keeper = NorvaEngine::FindObjectOfType<ScoreKeeper>();
    const std::string need = RunModel([&] {
        const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        return level != nullptr && SceneLoader::currentLevel && Exists(keeper) ? LevelRecord::StarNeedText(level->world, keeper->TotalWithBonus(), locked)
                                                                               : std::string();
    });
    message = trx::String::FromUtf8(need.empty() ? kLockedNotice : need);
    if (!need.empty())
        Log().Log("Results notice: " + need);
    SetOn(locked || !need.empty());
}

void LockedLevelNotice::SetOn(bool value)
{
    on = value;
    Required(text)->set_text(on ? message : trx::String::FromUtf8(""));
}

bool StarSlotMarker::Kept(int32_t grade, int32_t index)
{
    if (grade == 1)
        return index > 2;
    if (grade == 2)
        return index > 1;
    return grade != 0;
}

void StarSlotMarker::Start()
{
    const int32_t grade = RunModel([] { return GameSession::Grade(ScoreKeeper::Instance()->TotalWithBonus()); });
    if (!Kept(grade, starIndex))
        NorvaEngine::Object::Destroy(get_gameObject());
}

void StarScoresLabel::Start()
{
    const std::string scores = RunModel([] {
        const std::shared_ptr<LevelRecord> level = SceneLoader::currentLevel ? GameSession::CurrentLevel() : nullptr;
        return level != nullptr ? LevelRecord::StarScoresText(level->world) : std::string();
    });
    Required(NorvaEngine::GetComponent<NorvaUI::Text>(this))->set_text(trx::String::FromUtf8(scores));
    if (!scores.empty())
        Log().Log("Results star scores: " + scores);
}

// ---- the round's labels ---------------------------------------------------------------

void TimeLabel::Refresh()
{
    SetTextUtf8(OptionFlags::roundFinished ? kTimeUpText : GameClock::TimeToText(GameClock::GetShownTime()));
}

void ResultScoreLabel::Refresh()
{
    SetTextUtf8(OptionFlags::roundFinished ? kTimeUpText : std::to_string(ScoreKeeper::Instance()->score));
}

int32_t TimeBonusLabel::TimeBonus()
{
    return RunModel([] {
        return TimeBonusRule::TimeBonus(GameClock::GetShownTime(), GameSession::Instance().WorldFactor(), OptionFlags::roundFinished);
    });
}

void TimeBonusLabel::Refresh()
{
    SetTextUtf8(std::to_string(TimeBonus()));
}

std::string RoundLabels::TimeText(const std::optional<float>& time)
{
    return time ? GameClock::TimeToText(*time) : kNoTime;
}

namespace
{
// The current level's record; a round without one is the null-reference error.
std::shared_ptr<LevelRecord> Current()
{
    return RunModel([] {
        std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        if (!level)
            Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
        return level;
    });
}

// A board without a holder tells why when the last request to the board
// failed, so an offline player sees that rather than an empty board.
std::string BoardHolderText(const std::optional<std::string>& name)
{
    if (name)
        return *name;
    const std::optional<std::string> error = RemoteDataLoader::LastError();
    return error ? *error : RoundLabels::kNoHolder;
}

std::string HolderText(const std::optional<std::string>& name)
{
    return name ? *name : RoundLabels::kNoHolder;
}
} // namespace

void Board2NameLabel::Refresh()
{
    SetTextUtf8(BoardHolderText(Current()->GetBoard2Name()));
}

void Board2TimeLabel::Refresh()
{
    SetTextUtf8(RoundLabels::TimeText(Current()->GetBoard2Time()));
}

void Board1NameLabel::Refresh()
{
    SetTextUtf8(BoardHolderText(Current()->GetBoard1Name()));
}

void Board1TimeLabel::Refresh()
{
    SetTextUtf8(RoundLabels::TimeText(Current()->GetBoard1Time()));
}

void BestNameLabel::Refresh()
{
    const std::shared_ptr<LevelRecord> level = Current();
    SetTextUtf8(GameSession::newBest ? RunModel([] { return PlayerName::Get(); }) : HolderText(level->GetLocalBestName()));
}

void BestTimeLabel::Refresh()
{
    SetTextUtf8(RoundLabels::TimeText(Current()->GetLocalBestTime()));
}

void LevelTitleLabel::Start()
{
    SetTextUtf8(Current()->GetTitle());
}

void RoundFinishedNotice::Start()
{
    SetTextUtf8(OptionFlags::roundFinished ? kRoundFinishedText : "");
    if (OptionFlags::roundFinished)
        Log().Log(std::string("Results notice: ") + kRoundFinishedText);
}

namespace
{
template<class T>
void RefreshFirst()
{
    if (T* label = NorvaEngine::FindObjectOfType<T>(); Exists(label))
        label->Refresh();
}
} // namespace

void RoundLabels::RefreshAll()
{
    RefreshFirst<Board2NameLabel>();
    RefreshFirst<Board2TimeLabel>();
    RefreshFirst<Board1NameLabel>();
    RefreshFirst<Board1TimeLabel>();
    // The best labels stand on the board panel: while it shows a remote
    // board, that board is read again instead.
    if (BoardTab::RereadShown())
        return;
    RefreshFirst<BestNameLabel>();
    RefreshFirst<BestTimeLabel>();
}
} // namespace Game

TRX_DEFINE_CLASS(Game::ResultsElement1)
TRX_DEFINE_CLASS(Game::ResultsElement2)
TRX_DEFINE_CLASS(Game::ResultsElement3)
TRX_DEFINE_CLASS(Game::ResultsElement4)
TRX_DEFINE_CLASS(Game::ResultsElement5)
TRX_DEFINE_CLASS(Game::PopupHost)
TRX_DEFINE_CLASS(Game::ResultsScreen)
TRX_DEFINE_CLASS(Game::LockedLevelNotice)
TRX_DEFINE_CLASS(Game::StarSlotMarker)
TRX_DEFINE_CLASS(Game::StarScoresLabel)
TRX_DEFINE_CLASS(Game::TimeLabel)
TRX_DEFINE_CLASS(Game::ResultScoreLabel)
TRX_DEFINE_CLASS(Game::TimeBonusLabel)
TRX_DEFINE_CLASS(Game::BoardLabel)
TRX_DEFINE_CLASS(Game::Board2NameLabel)
TRX_DEFINE_CLASS(Game::Board2TimeLabel)
TRX_DEFINE_CLASS(Game::Board1NameLabel)
TRX_DEFINE_CLASS(Game::Board1TimeLabel)
TRX_DEFINE_CLASS(Game::BestNameLabel)
TRX_DEFINE_CLASS(Game::BestTimeLabel)
TRX_DEFINE_CLASS(Game::LevelTitleLabel)
TRX_DEFINE_CLASS(Game::RoundFinishedNotice)
