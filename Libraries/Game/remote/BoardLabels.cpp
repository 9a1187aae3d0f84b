/*
 * Fills the labels that show best times and their holders, and moves or removes the panels and
 * objects around them. The values come from the game's model through RunModel, and a missing one
 * becomes a null text, a dash text or a destroyed object, depending on the label. The weekly
 * labels draw what the model holds at once, then ask for the boards and redraw when the answer
 * arrives. The mode labels share one choice of board, so a time and its caption agree.
 */
#include "Libraries/Game/remote/BoardLabels.h"

#include <optional>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/ghost/GhostStore.h"
#include "Libraries/Game/menu/BoardMode.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/remote/RemoteDataLoader.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
constexpr const char* kNoTimeText = "--";
constexpr const char* kGhostCaption = "Your best";
constexpr const char* kBoard1Caption = "Board 1 best";
constexpr const char* kBoard2Caption = "Board 2 best";

// Label needs a Refresh that can be called from here. The search may give null, so the loop tests
// that before it asks for the length.
template<class Label>
void RefreshAll()
{
    trx::Array<Label*>* labels = NorvaEngine::FindObjectsOfType<Label>();
    for (int32_t i = 0; labels != nullptr && i < labels->Length(); ++i)
        (*labels)[i]->Refresh();
}

// The weekly level's boards, asked for again; the labels refresh once
// each board is in.
void DownloadWeeklyBoards(RemoteCallback onLoaded)
{
    RemoteDataLoader* loader = RemoteDataLoader::Get();
    // World and level are read before the request goes out, so the download is for the level that
    // was the weekly one at that moment.
    const int32_t world = RunModel([] { return WeeklyLevelSource::WeeklyLevel()->world; });
    const int32_t level = RunModel([] { return WeeklyLevelSource::WeeklyLevel()->levelNumber; });
    loader->DownloadBoards(world, level, std::move(onLoaded), nullptr);
}

NorvaEngine::RectTransform* LabelsOwnRect(NorvaEngine::Component* self)
{
    return NorvaEngine::GetComponent<NorvaEngine::RectTransform>(self);
}
} // namespace

void WeeklyBoardNameLabel::Start()
{
    Refresh();
    // The callback captures no label: it looks up those that exist when the boards arrive, so one
    // destroyed during the download is never touched.
    DownloadWeeklyBoards([] { OnBoardsLoaded(); });
}

void WeeklyBoardNameLabel::Refresh()
{
    const std::optional<std::string> name = RunModel([] { return WeeklyLevelSource::WeeklyLevel()->GetBoard2Name(); });
    // Without a name the text is set to null, while the time label below shows dashes in the same
    // case.
    SetText(name ? trx::String::FromUtf8(*name) : nullptr);
}

void WeeklyBoardNameLabel::OnBoardsLoaded()
{
    RefreshAll<WeeklyBoardNameLabel>();
}

void WeeklyBoardTimeLabel::Start()
{
    Refresh();
    DownloadWeeklyBoards([] { OnBoardsLoaded(); });
}

void WeeklyBoardTimeLabel::Refresh()
{
    const std::optional<float> time = RunModel([] { return WeeklyLevelSource::WeeklyLevel()->GetBoard2Time(); });
    SetTextUtf8(time ? GameClock::TimeToText(*time) : std::string(kNoTimeText));
}

void WeeklyBoardTimeLabel::OnBoardsLoaded()
{
    RefreshAll<WeeklyBoardTimeLabel>();
}

void LocalBestNameLabel::StoreEnteredName()
{
    // The name has to be stored before Refresh, which reads it back from the session and not from
    // the entry.
    RunModel([] { GameSession::SetLevelPlayerName(PlayerName::Get()); });
    Refresh();
}

void LocalBestNameLabel::Refresh()
{
    const std::optional<std::string> name = RunModel([] { return GameSession::LocalBestName(); });
    SetText(name ? trx::String::FromUtf8(*name) : nullptr);
}

void LocalBestTimeLabel::Start()
{
    const std::optional<float> time = RunModel([] { return GameSession::LocalBestTime(); });
    if (time)
    {
        SetTextUtf8(GameClock::TimeToText(*time));
        return;
    }
    Log().Detail("The level has no local best time to show");
    // With no time the whole game object goes, not just its text.
    NorvaEngine::Object::Destroy(get_gameObject());
}

void EmptiedLabel::Start()
{
    SetTextUtf8(std::string());
}

void SlideUpPanel::Start()
{
    HideOffscreen(LabelsOwnRect(this));
}

// Showing and hiding use opposite direction constants, and SlideDownPanel has the same pair
// swapped.
void SlideUpPanel::SetShown(bool show)
{
    if (show)
        SlideInFrom(LabelsOwnRect(this), kSlideUp, 0.5f, 0.7f);
    else
        SlideOutTo(LabelsOwnRect(this), kSlideDown, false, 0.5f, 0.7f);
}

void SlideDownPanel::SetShown(bool show)
{
    if (show)
        SlideInFrom(LabelsOwnRect(this), kSlideDown, 0.5f, 0.7f);
    else
        SlideOutTo(LabelsOwnRect(this), kSlideUp, false, 0.5f, 0.7f);
}

// Picks the source of the best time: 0 is the ghost's, 1 and 2 are the remote boards. Weekly mode
// overrides the stored choice, so a stored 0 still gives 2 there.
int32_t ShownBestTimeKind()
{
    if (GameSession::Instance().mode == kModeWeekly)
        return 2;
    return BoardModeStore::GetMode();
}

void ModeBestTimeLabel::Start()
{
    const int32_t kind = ShownBestTimeKind();
    // For another kind the text stays as it was and the label field is not set.
    if (kind != 0 && kind != 1 && kind != 2)
        return;
    label = NorvaEngine::GetComponent<NorvaUI::Text>(this);
    const std::string head = prefix != nullptr ? prefix->ToUtf8() : std::string();
    std::optional<float> time;
    if (kind == 0)
    {
        if (!RunModel([] { return GhostStore::HasGhost(); }))
        {
            NorvaEngine::Object::Destroy(get_gameObject());
            Play::Required(label)->set_text(trx::String::FromUtf8(head + GameClock::TimeToText(GhostStore::kNoBestTime)));
            return;
        }
        // The key is dereferenced unchecked, so this line relies on the HasGhost test above.
        time = RunModel([] { return GhostStore::BestTime(*GhostStore::CurrentCourseKey()); });
    }
    else
    {
        time = RunModel([kind] {
            const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
            // No current level counts as no time and ends as dashes.
            if (level == nullptr)
                return std::optional<float>();
            return kind == 1 ? level->GetBoard1Time() : level->GetBoard2Time();
        });
    }
    // The prefix goes only before a real time; the dashes stand alone.
    Play::Required(label)->set_text(trx::String::FromUtf8(time ? head + GameClock::TimeToText(*time) : std::string(kNoTimeText)));
}

void ModeBestTimeCaption::Start()
{
    const int32_t kind = ShownBestTimeKind();
    if (kind == 0)
        SetTextUtf8(kGhostCaption);
    else if (kind == 1)
        SetTextUtf8(kBoard1Caption);
    else if (kind == 2)
        SetTextUtf8(kBoard2Caption);
}

void NewBestGate::Start()
{
    // With hideOnNewBest true the object goes after a new best, with false it goes when there was
    // none, so two objects with opposite flags leave exactly one.
    if (GameSession::newBest == hideOnNewBest)
        NorvaEngine::Object::DestroyImmediate(get_gameObject());
}
} // namespace Game

TRX_DEFINE_CLASS(Game::WeeklyBoardNameLabel)
TRX_DEFINE_CLASS(Game::WeeklyBoardTimeLabel)
TRX_DEFINE_CLASS(Game::LocalBestNameLabel)
TRX_DEFINE_CLASS(Game::LocalBestTimeLabel)
TRX_DEFINE_CLASS(Game::EmptiedLabel)
TRX_DEFINE_CLASS(Game::SlideUpPanel)
TRX_DEFINE_CLASS(Game::SlideDownPanel)
TRX_DEFINE_CLASS(Game::ModeBestTimeLabel)
TRX_DEFINE_CLASS(Game::ModeBestTimeCaption)
TRX_DEFINE_CLASS(Game::NewBestGate)
TRX_DEFINE_CLASS(Game::EmptyLabelA)
TRX_DEFINE_CLASS(Game::EmptyLabelB)
TRX_DEFINE_CLASS(Game::EmptyMarker)
