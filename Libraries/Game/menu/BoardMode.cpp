/*
 * Lets the player choose which board the level buttons go by, and fetches the boards after a
 * choice. A mode button's click stores the mode, which starts the download and redraws the level
 * buttons, and then closes the panel. The download answers later through OnBoardsLoaded or
 * OnBoardsFailed, which look up the scene's objects afresh because the menu may be gone by then.
 * The loading indicator follows along with two named coroutines, one animating and one hiding
 * after a delay, that share its running and hidePending flags.
 */
#include "Libraries/Game/menu/BoardMode.h"

#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/menu/LevelButtons.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/remote/RemoteDataLoader.h"
#include "Libraries/Game/remote/RemoteModel.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
using Play::Exists;

NorvaEngine::WaitForSeconds* BoardSeconds(float seconds)
{
    auto* wait = trx::New<NorvaEngine::WaitForSeconds>();
    wait->m_Seconds = seconds;
    return wait;
}

// These must match the names of the coroutine methods Animate and HideLater, which are started and
// stopped by name; a renamed method needs its string changed too.
constexpr const char* kAnimateRoutine = "Animate";
constexpr const char* kHideRoutine = "HideLater";
} // namespace

// ---- downloads -----------------------------------------------------------------

int32_t& BoardDownloads::runningRequests = RemoteState::runningRequests;

// Answers the stored function by reference, so assigning to it redirects the downloads. While it
// is empty, RefreshBoards goes to RemoteDataLoader.
BoardDownloads::Request& BoardDownloads::Requester()
{
    static Request request;
    return request;
}

// ---- the stored mode -------------------------------------------------------------

int32_t BoardModeStore::GetMode()
{
    return RunModel([] {
        // A first read only stores board 1: refreshing through SetMode here
        // would download, before any level is chosen, the boards of the
        // session's fallback level (world 4, whatever world the menu shows)
        // and warn that no level was chosen on every fresh install. Whoever
        // asked for the mode is about to refresh with it anyway.
        if (!Prefs().HasKey(GameLiterals::kBoardModeKey))
        {
            Prefs().SetString(GameLiterals::kBoardModeKey, GameLiterals::kBoardModeNames[kBoardModeBoard1]);
            return int32_t(kBoardModeBoard1);
        }
        // A stored text that matches neither name compared below reads as board 1.
        const std::string name = Prefs().GetString(GameLiterals::kBoardModeKey, "");
        if (name == GameLiterals::kBoardModeNames[kBoardModeBoard2])
            return int32_t(kBoardModeBoard2);
        if (name == GameLiterals::kBoardModeNames[kBoardModeOwnBest])
            return int32_t(kBoardModeOwnBest);
        return int32_t(kBoardModeBoard1);
    });
}

void BoardModeStore::SetMode(int32_t mode)
{
    // A mode outside 0..2, or one with an empty name, is stored as its number: 7 becomes the text
    // "7", and the range test keeps it from indexing past the names.
    const char* name = mode >= 0 && mode < 3 ? GameLiterals::kBoardModeNames[mode] : "";
    const std::string text = *name ? std::string(name) : std::to_string(mode);
    RunModel([&] { Prefs().SetString(GameLiterals::kBoardModeKey, text); });
    // The mode has to be stored by now, because RefreshBoards reads it back through GetMode. The 0
    // stands for the current level's world. The level buttons are redrawn at once below and again
    // when the boards arrive.
    RefreshBoards(0);
    RefreshLevelButtons();
}

void BoardModeStore::RefreshBoards(int32_t world)
{
    // The player's own best needs no download, so the indicator is not touched either.
    if (GetMode() == kBoardModeOwnBest)
        return;
    if (world == 0)
        world = RunModel([] { return GameSession::CurrentLevel()->world; });
    // The catalogue is not used here; should the lookup raise, it does so before the indicator is
    // shown.
    RunModel([world] { WorldCatalog::ByNumber(world); });
    LoadingIndicator* indicator = NorvaEngine::FindObjectOfType<LoadingIndicator>();
    if (!Exists(indicator))
        trx::RaiseNullReferenceException();
    // Shown before the request goes out, because the answer hides it: a request answered at once
    // would otherwise be followed by a Show that nothing ends.
    indicator->Show();
    BoardDownloads::Request& request = BoardDownloads::Requester();
    if (!request)
    {
        RemoteDataLoader::Get()->RequestWorldBoards(world, [] { OnBoardsLoaded(); }, [] { OnBoardsFailed(); });
        return;
    }
    request(world, [] { OnBoardsLoaded(); }, [] { OnBoardsFailed(); });
}

void BoardModeStore::RefreshLevelButtons()
{
    trx::Array<LevelButton*>* buttons = NorvaEngine::FindObjectsOfType<LevelButton>();
    for (int32_t i = 0; i < buttons->Length(); ++i)
        (*buttons)[i]->Refresh();
}

void BoardModeStore::OnBoardsLoaded()
{
    RefreshLevelButtons();
    // Boards still answer after the player has left the menu (its
    // indicator went with it): nothing is left to refresh then.
    LoadingIndicator* indicator = NorvaEngine::FindObjectOfType<LoadingIndicator>();
    if (Exists(indicator))
        indicator->Hide();
}

void BoardModeStore::OnBoardsFailed()
{
    // The level buttons are left as they are, since a failed download brings them nothing new.
    LoadingIndicator* indicator = NorvaEngine::FindObjectOfType<LoadingIndicator>();
    if (Exists(indicator))
        indicator->HideWithError();
}

// ---- the mode buttons and panel ----------------------------------------------------

int32_t BoardModeButton::GetMode()
{
    // Derived buttons must override this. Both Click and the panel's MarkCurrent call it, so a
    // plain BoardModeButton raises in either.
    trx::Raise(trx::CreateEngineException("A board mode button must say its mode"));
}

void BoardModeButton::Click()
{
    const int32_t mode = GetMode();
    // The mode indexes the names directly, so an override of GetMode must answer 0, 1 or 2.
    NorvaEngine::Debug::Log(trx::String::FromUtf8(std::string("Board mode: ") + GameLiterals::kBoardModeNames[mode]));
    BoardModeStore::SetMode(mode);
    // The new mode is already stored and its refresh begun, so a missing panel raises without
    // undoing the choice.
    BoardModePanel* panel = NorvaEngine::FindObjectOfType<BoardModePanel>();
    if (!Exists(panel))
        trx::RaiseNullReferenceException();
    BoardModePanel::Close(panel);
}

// Tints the button of the stored mode and does not clear an earlier tint. That is enough because
// Start runs it once for a new panel, and a click on a mode closes that panel.
void BoardModePanel::MarkCurrent()
{
    const int32_t mode = BoardModeStore::GetMode();
    trx::Array<BoardModeButton*>* buttons = NorvaEngine::GetComponentsInChildren<BoardModeButton>(this);
    for (int32_t i = 0; buttons != nullptr && i < buttons->Length(); ++i)
        if (BoardModeButton* button = (*buttons)[i]; button->GetMode() == mode)
        {
            Play::Required(NorvaEngine::GetComponent<NorvaUI::Graphic>(button))->set_color(NorvaEngine::Color{0.45f, 0.75f, 1.0f, 1.0f});
            Log().Log("The board mode panel marks mode " + std::to_string(mode));
        }
}

void BoardModePanel::Start()
{
    MarkCurrent();
    ResetOwnPlace();
    SlideInFrom(NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this), kSlideLeft, 0.5f, 1.0f);
    get_transform()->SetAsLastSibling();
}

void BoardModePanel::Open()
{
    // A panel that is still sliding out counts as well, and the toggle depends on this.
    if (Exists(NorvaEngine::FindObjectOfType<BoardModePanel>()))
        return;
    // The canvas is checked before the panel is made, so this error leaves no panel without a
    // parent.
    NorvaEngine::Canvas* canvas = ToastSpawner::SceneCanvas();
    if (!Exists(canvas))
        trx::Raise(trx::CreateEngineException("The board mode panel needs a canvas in the scene"));
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(GameLiterals::kBoardModePanelResource));
    auto* panel = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(source));
    if (!Exists(panel))
        trx::RaiseNullReferenceException();
    panel->get_transform()->SetParent(canvas->get_transform());
}

void BoardModePanel::Close(BoardModePanel* panel)
{
    if (!Exists(panel))
        trx::RaiseNullReferenceException();
    // One close a panel: a second press while it slides out changes nothing.
    if (panel->closing)
        return;
    // Set before the coroutine starts, so it covers the 0.2 seconds of waiting as well as the
    // slide. Nothing here clears it: a closing panel cannot be kept, and Open makes a new one once
    // it is gone.
    panel->closing = true;
    Log().Log("The board mode panel closes");
    panel->StartCoroutine(panel->CloseSlide().Get());
}

trx::Ref<trx::IEnumerator> BoardModePanel::CloseSlide()
{
    co_yield BoardSeconds(0.2f);
    SlideOutTo(NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this), kSlideRight, true, 0.5f, 1.0f);
}

// Close only starts the slide, so the panel still exists when Open is called and Open returns at
// once: a press with a panel showing just closes it. With none showing, Open makes one. A press
// during the slide does nothing in either call.
void BoardModePanelToggle::Click()
{
    if (BoardModePanel* panel = NorvaEngine::FindObjectOfType<BoardModePanel>(); Exists(panel))
        BoardModePanel::Close(panel);
    BoardModePanel::Open();
}

// ---- the loading indicator -----------------------------------------------------------

void LoadingIndicator::Awake()
{
    cycler = NorvaEngine::GetComponent<SpriteCycler>(this);
}

// Raises when Awake found no cycler, so callers can use the answer untested.
SpriteCycler* LoadingIndicator::Cycler()
{
    if (!Exists(cycler))
        trx::RaiseNullReferenceException();
    return cycler;
}

void LoadingIndicator::Show()
{
    // Cleared even when the animation is already running, because that path returns without
    // stopping the hide routine. With a Hide at 0 seconds and a Show at 0.3, HideLater wakes at
    // 0.5, finds the flag false and leaves the animation going.
    hidePending = false;
    if (running)
        return;
    StartCoroutineNamed(trx::String::FromUtf8(kAnimateRoutine));
    StopCoroutineNamed(trx::String::FromUtf8(kHideRoutine));
}

void LoadingIndicator::Hide()
{
    // With two or more requests counted, another download is still under way and the indicator
    // stays. A count of one still lets it hide.
    if (BoardDownloads::runningRequests >= 2)
        return;
    hidePending = true;
    StartCoroutineNamed(trx::String::FromUtf8(kHideRoutine));
}

void LoadingIndicator::HideWithError()
{
    Hide();
    Cycler()->SetIndex(2);
}

trx::Ref<trx::IEnumerator> LoadingIndicator::Animate()
{
    // The flag both keeps the loop below going and makes a further Show return early, so that a
    // second animation is not started.
    running = true;
    Cycler()->SetIndex(frame);
    co_yield BoardSeconds(0.15f);
    while (running)
    {
        // The last sprite is left out of the cycle, since HideLater shows it at rest. With four
        // sprites the frames go 0, 1, 2, 0 and index 3 is the resting one. The test for frames > 0
        // avoids a remainder by zero when there is a single sprite.
        const int32_t frames = Cycler()->Count() - 1;
        frame = frames > 0 ? (frame + 1) % frames : frame + 1;
        Cycler()->SetIndex(frame);
        co_yield BoardSeconds(0.15f);
    }
}

trx::Ref<trx::IEnumerator> LoadingIndicator::HideLater()
{
    co_yield BoardSeconds(0.5f);
    // Both conditions are tested again after the half second, because a request may have started
    // or Show may have been called meanwhile.
    if (BoardDownloads::runningRequests <= 1 && hidePending)
    {
        // The animation is stopped before the resting sprite is set, or its next step could draw
        // over it. Clearing running lets the next Show start it again.
        StopCoroutineNamed(trx::String::FromUtf8(kAnimateRoutine));
        running = false;
        Cycler()->SetIndex(Cycler()->Count() - 1);
        hidePending = false;
    }
}
} // namespace Game

TRX_DEFINE_CLASS(Game::BoardModeStore)
TRX_DEFINE_CLASS(Game::BoardModeButton)
TRX_DEFINE_CLASS(Game::OwnBestModeButton)
TRX_DEFINE_CLASS(Game::Board1ModeButton)
TRX_DEFINE_CLASS(Game::Board2ModeButton)
TRX_DEFINE_CLASS(Game::BoardModePanel)
TRX_DEFINE_CLASS(Game::BoardModePanelToggle)
TRX_DEFINE_CLASS(Game::LoadingIndicator)
