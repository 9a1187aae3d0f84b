/*
 * Takes a tap, a swipe or the back key to a new panel or scene of the menu. MainMenuController and
 * WorldPanelNavigator call each other: the navigator's world entries ask OpenWorld, which
 * refreshes the boards, saves and selects the world, then calls ShowWorldPanel to slide the new
 * panel in. The world has to be selected before that last call, because the level buttons read
 * SceneLoader::currentWorld. The navigator's isSliding flag holds back world steps while a slide
 * runs. Choices reach the next scene through statics such as openStartPanel and through the game
 * session.
 */
#include "Libraries/Game/menu/MenuScreens.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/SeededRandom.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/goals/GoalPanels.h"
#include "Libraries/Game/menu/BoardMode.h"
#include "Libraries/Game/menu/LevelButtons.h"
#include "Libraries/Game/menu/MenuButtons.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/play/SmallBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/ParticleSystem.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using NorvaEngine::RectTransform;

namespace
{
using Play::Exists;

// Pixels the notice's text keeps from the ends of its band and its top.
constexpr float kNoticeInset = 10.0f;

// The toast's band moved onto the menu's notice area (both canvases cover
// the screen, so the area's place in the scene's canvas is the band's in
// the toast's), its text wrapped and shrunk to fit there: a toast's own band
// lies over the level tiles and a long text runs past its ends. A scene
// without the area, or not laid out yet, keeps the toast's own band.
void PlaceOnNoticeArea(NorvaEngine::GameObject* toast)
{
    NorvaEngine::GameObject* area = NorvaEngine::GameObject::Find(trx::String::FromUtf8(GameLiterals::kMenuNoticeArea));
    NorvaEngine::Canvas* canvas = ToastSpawner::SceneCanvas();
    // The band to move is the toast's first child, so a toast without children is left as it is.
    if (!Exists(toast) || !Exists(area) || !Exists(canvas) || toast->get_transform()->get_childCount() < 1)
        return;
    auto* band = dynamic_cast<RectTransform*>(toast->get_transform()->GetChild(0));
    auto* place = NorvaEngine::GetComponent<RectTransform>(area);
    auto* screen = NorvaEngine::GetComponent<RectTransform>(canvas);
    if (!Exists(band) || !Exists(place) || !Exists(screen))
        return;
    const NorvaEngine::Rect whole = screen->get_rect();
    // A canvas not laid out yet has no size, and the anchor fractions below divide by it. Written
    // as a negated test, it also turns away a size that is not a number.
    if (!(whole.width > 0.0f && whole.height > 0.0f))
        return;
    trx::Array<NorvaEngine::Vector3>* corners = trx::Array<NorvaEngine::Vector3>::New(4);
    place->GetWorldCorners(corners);
    // Corners 0 and 2: the lower left and the upper right.
    const NorvaEngine::Vector3 low = screen->InverseTransformPoint((*corners)[0]);
    const NorvaEngine::Vector3 high = screen->InverseTransformPoint((*corners)[2]);
    const NorvaEngine::Vector2 origin = whole.get_min();
    // Anchors are fractions of the parent, counted from its lower left corner. With a canvas 1000
    // wide whose rect starts at -500, a corner at x -300 gives (-300 + 500) / 1000 = 0.2.
    band->set_anchorMin(NorvaEngine::Vector2{(low.x - origin.x) / whole.width, (low.y - origin.y) / whole.height});
    band->set_anchorMax(NorvaEngine::Vector2{(high.x - origin.x) / whole.width, (high.y - origin.y) / whole.height});
    // The anchors now hold the whole placement, so the band is stretched to fill them.
    RectStretch::Fill(band);
    NorvaUI::Text* label = NorvaEngine::GetComponentInChildren<NorvaUI::Text>(toast);
    if (!Exists(label))
        return;
    // Inside the rounded ends and under the gold accent along the top.
    if (auto* lines = NorvaEngine::GetComponent<RectTransform>(label); Exists(lines))
    {
        // The label is anchored to its whole parent and then drawn in: 10 pixels at the left,
        // right and top, and 10 * 0.4 = 4 at the bottom.
        lines->set_anchorMin(NorvaEngine::Vector2{0.0f, 0.0f});
        lines->set_anchorMax(NorvaEngine::Vector2{1.0f, 1.0f});
        lines->set_offsetMin(NorvaEngine::Vector2{kNoticeInset, kNoticeInset * 0.4f});
        lines->set_offsetMax(NorvaEngine::Vector2{-kNoticeInset, -kNoticeInset});
    }
    // The present font size becomes the upper limit before best fit is turned on, so a long text
    // may shrink but a short one does not grow.
    label->set_resizeTextMaxSize(label->get_fontSize());
    label->set_resizeTextForBestFit(true);
    label->set_horizontalOverflow(0);
    label->set_verticalOverflow(0);
}

// A short notice over the menu, where the game's data has toasts; the
// action it answers is done either way.
void ShowMenuNotice(const std::string& text)
{
    // The first toast prefab stands for the whole set: when it can't be loaded, no toast is asked
    // for and the notice is dropped silently.
    const std::string first = std::string(GameLiterals::kToastPrefabPrefix) + "0";
    if (NorvaEngine::Object::op_Implicit(NorvaEngine::Resources::Load(trx::String::FromUtf8(first))))
        PlaceOnNoticeArea(ToastSpawner::Show(text));
}

void SetUiText(NorvaEngine::Component* owner, const std::string& text)
{
    // The text must be on the owner's own object; one on a child is not looked for.
    NorvaUI::Text* label = NorvaEngine::GetComponent<NorvaUI::Text>(owner);
    if (!Exists(label))
        trx::RaiseNullReferenceException();
    label->set_text(trx::String::FromUtf8(text));
}

// The scene's canvas object; the null-reference error when there is none.
NorvaEngine::Transform* CanvasTransform()
{
    NorvaEngine::Canvas* canvas = ToastSpawner::SceneCanvas();
    if (!Exists(canvas))
        trx::RaiseNullReferenceException();
    return canvas->get_transform();
}

// A clone of a panel resource under the canvas, keeping its world pose;
// the clone must be a game object.
NorvaEngine::GameObject* InstantiateUnderCanvas(const char* path)
{
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(path));
    NorvaEngine::GameObject* panel = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(source));
    if (!Exists(panel))
        trx::RaiseNullReferenceException();
    // The canvas is looked up only after the clone is made, so a scene without a canvas raises
    // with the clone already in it.
    panel->get_transform()->SetParentKeeping(CanvasTransform(), true);
    return panel;
}
} // namespace

// ---- services ----------------------------------------------------------------

void GameServicesInstaller::Awake()
{
    // Done in Awake so that the services stand before the Start methods in this scene use them.
    InstallEngineServices();
}

// ---- the menu controller -----------------------------------------------------

bool MainMenuController::openStartPanel = false;

void MainMenuController::Update()
{
    // Each press closes one layer at most: every branch below returns once it has acted, so a
    // picker over a popup takes two presses to clear both.
    if (!BackKeyPressed())
        return;
    // The goal screens lie over the panels: they close first, the picker as
    // its Skip closes it.
    if (GoalRewardPicker* picker = NorvaEngine::FindObjectOfType<GoalRewardPicker>(); Exists(picker))
        return picker->Skip();
    if (NorvaEngine::Object::op_Implicit(NorvaEngine::FindObjectOfType<GoalPanel>()))
        return GoalPanel::Hide();
    // The board mode popup lies over the panels too: the back key closes it
    // as its toggle does.
    if (BoardModePanel* boards = NorvaEngine::FindObjectOfType<BoardModePanel>(); Exists(boards))
        return BoardModePanel::Close(boards);
    // A panel over the worlds goes back to the world shown before it, as its
    // "Worlds" does; removing it alone would leave the menu without a panel.
    MenuPanel* open = NorvaEngine::FindObjectOfType<MenuPanel>();
    // With a world panel open there is nothing to go back to, and the key does nothing.
    if (!Exists(open) || Exists(NorvaEngine::GetComponent<WorldPanel>(open)))
        return;
    WorldPanelNavigator* navigator = NorvaEngine::FindObjectOfType<WorldPanelNavigator>();
    if (Exists(navigator))
        navigator->ShowCurrentWorldAgain();
    else
        NorvaEngine::Object::Destroy(open->get_gameObject());
}

void MainMenuController::Start()
{
    // The menu may be entered from a paused round, whose stopped time would otherwise carry over.
    NorvaEngine::Time::set_timeScale(1.0f);
    // The saved world is put into both the scene loader and the session, so the level buttons and
    // the labels that read the session agree from the start.
    RunModel([] {
        const int32_t saved = SceneLoader::GetSavedWorld();
        SceneLoader::currentWorld = WorldCatalog::ByNumber(saved);
        GameSession& session = GameSession::Instance();
        session.mode = kModeLevel;
        session.world = saved;
        session.spawnTable = WorldSpawnTables::ForWorld(saved, 1);
    });
    navigator = NorvaEngine::FindObjectOfType<WorldPanelNavigator>();
    if (!Exists(navigator))
        trx::RaiseNullReferenceException();
    // Damaged stored progress starts afresh: the player hears of it once.
    static bool s_DamageTold = false;
    // The flag is static, so coming back to the menu in the same run does not repeat the notice.
    if (!s_DamageTold && NorvaEngine::PlayerPrefs::WasDamagedStoreMovedAside())
    {
        s_DamageTold = true;
        ShowMenuNotice(GameLiterals::kProgressLostText);
    }
    if (!openStartPanel)
    {
        // This path needs the navigator's menu, which WorldPanelNavigator::Start looks up, and
        // raises without it. Opening the start panel below does not need it.
        navigator->ShowCurrentWorld();
        return;
    }
    navigator->OpenStartPanel();
    // The request is used up here, so the next visit to the menu shows the current world again.
    openStartPanel = false;
}

void MainMenuController::OpenWorld(int32_t world)
{
    const bool panelOpen = Exists(NorvaEngine::FindObjectOfType<WorldPanel>());
    // The saved world alone is not enough to skip the work: when another kind of panel covers the
    // menu, the same world has to be opened again. The test comes before ApplyWorld, which saves
    // the new world and would make it true for every world with a panel open.
    if (panelOpen && RunModel([] { return SceneLoader::GetSavedWorld(); }) == world)
        return;
    BoardModeStore::RefreshBoards(world);
    ApplyWorld(world);
    // A level chosen in the world before must not stay selected in the new one.
    SceneLoader::currentLevel.reset();
    if (!Exists(navigator))
        trx::RaiseNullReferenceException();
    navigator->ShowWorldPanel(world);
}

void MainMenuController::OpenCurrentWorld()
{
    OpenWorld(WorldPanelNavigator::GetCurrentWorld());
}

void MainMenuController::OpenResultsPanel()
{
    if (!Exists(navigator))
        trx::RaiseNullReferenceException();
    navigator->OpenResultsPanel();
}

MainMenuController* MainMenuController::GetInstance()
{
    return NorvaEngine::FindObjectOfType<MainMenuController>();
}

void MainMenuController::PlayLevel(int32_t number)
{
    RunModel([number] {
        // Levels are taken from the selected world, so the number means nothing until a world is
        // chosen.
        if (!SceneLoader::currentWorld)
            Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
        std::shared_ptr<LevelRecord> level = SceneLoader::currentWorld->GetLevel(number);
        // The lock is tested here as well as shown on the button, since a tap on a locked level
        // still arrives. Nothing is changed before the return, so the player stays in the menu
        // with a notice.
        if (!level->IsUnlocked())
        {
            Log().Log("This level is locked: " + std::to_string(number));
            // A world's first level has no level before it: the start
            // panel opens it.
            ShowMenuNotice(number == 1 ? "Locked: Start, then Unlock first levels, opens it" : "Locked: finish the level before it first");
            return;
        }
        // The level is recorded and started before the entry scene is loaded, so the choice is in
        // place when that scene begins.
        SceneLoader::currentLevel = level;
        SceneLoader::StartLevel(level, kModeChoose);
        Log().Log("Opening level " + std::to_string(number) + " of " + level->GetWorldName());
        SceneLoader::LoadEntryScene();
    });
}

void MainMenuController::ApplyWorld(int32_t world)
{
    // The saved world, the loader's selection and the session's world change together; readers use
    // any of the three, and one left behind would show another world's levels or name.
    RunModel([world] {
        SceneLoader::SaveWorld(world);
        SceneLoader::SelectWorld(world);
        GameSession::Instance().world = world;
    });
}

void MainMenuController::SeedFromClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Only the local hour, 0 to 23, is the seed: 14:05 and 14:55 both seed 14, and so does the
    // same hour of the next day.
    RunModel([&] { SeededRandom::SetSeed(local.tm_hour); });
}

void MainMenuController::PlayDailyCourse()
{
    // The daily course is set up before its scene loads, since the scene has no other word from
    // the menu on what to build.
    RunModel([] { SceneLoader::StartDailyCourse(); });
    LoadCourseScene();
}

void MainMenuController::PrepareHourlyCourse()
{
    // This only prepares the seed and the mode; unlike PlayDailyCourse it loads no scene.
    SeedFromClock();
    RunModel([] { GameSession::Instance().mode = kModeLevel; });
}

void MainMenuController::LoadMenuScene()
{
    NorvaEngine::SceneManager::LoadScene(trx::String::FromUtf8(GameLiterals::kMenuScene));
}

void MainMenuController::LoadIntermediateScene()
{
    NorvaEngine::SceneManager::LoadScene(trx::String::FromUtf8(GameLiterals::kIntermediateScene));
}

void MainMenuController::LoadCourseScene()
{
    NorvaEngine::SceneManager::LoadScene(trx::String::FromUtf8(GameLiterals::kCourseScene));
}

// ---- the world panel navigator -----------------------------------------------

int32_t WorldPanelNavigator::currentWorld = 0;

int32_t WorldPanelNavigator::GetCurrentWorld()
{
    // Zero means not set yet. The session's world is tried first and 4 is the last resort. A
    // session in world 10 also ends at 4, because SetCurrentWorld refuses 10 and the value is
    // still zero at the second test.
    if (currentWorld == 0)
        SetCurrentWorld(RunModel([] { return GameSession::Instance().world; }));
    if (currentWorld == 0)
        currentWorld = 4;
    return currentWorld;
}

void WorldPanelNavigator::SetCurrentWorld(int32_t world)
{
    // World 10 can be shown but is never remembered, so the steps and the back key continue from
    // the world shown before it.
    if (world != 10)
        currentWorld = world;
}

int32_t WorldPanelNavigator::NextOf(int32_t world)
{
    // The order is not numeric: 3, 4, 5, 6, 2, 7, 8, 9. World 1 steps to the same neighbours as
    // world 2, and 0 or 10 enters at 4. A result of 0 means there is no step, as after 9, or after
    // 8 until that world is complete.
    switch (world)
    {
    case 0: return 4;
    case 1: return 7;
    case 2: return 7;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 2;
    case 7: return 8;
    case 8: return RunModel([] { return WorldCatalog::IsComplete(8); }) ? 9 : 0;
    case 10: return 4;
    default: return 0;
    }
}

int32_t WorldPanelNavigator::PreviousOf(int32_t world)
{
    // The same order read backwards: from 9 through 8, 7, 2, 6, 5 and 4 to 3, where the default
    // ends it with 0. A change to one table needs the matching change in the other.
    switch (world)
    {
    case 0: return 3;
    case 1: return 6;
    case 2: return 6;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 2;
    case 8: return 7;
    case 9: return 8;
    case 10: return 3;
    default: return 0;
    }
}

void WorldPanelNavigator::HighlightWorldButtons(int32_t world)
{
    // Sprite toggles that are not world buttons are switched off too, because the search takes
    // every one in the scene.
    trx::Array<SpriteToggle*>* toggles = NorvaEngine::FindObjectsOfType<SpriteToggle>();
    for (int32_t i = 0; i < toggles->Length(); ++i)
    {
        WorldButton* button = NorvaEngine::GetComponent<WorldButton>((*toggles)[i]);
        (*toggles)[i]->SetOn(Exists(button) && button->worldNumber == world);
    }
}

void WorldPanelNavigator::ClearWorldButtons()
{
    trx::Array<SpriteToggle*>* toggles = NorvaEngine::FindObjectsOfType<SpriteToggle>();
    for (int32_t i = 0; i < toggles->Length(); ++i)
        (*toggles)[i]->SetOn(false);
}

void WorldPanelNavigator::RefreshLevelButtons(NorvaEngine::Component* panel)
{
    if (!Exists(panel))
        trx::RaiseNullReferenceException();
    // Each button reads SceneLoader::currentWorld, so the wanted world must be selected before
    // this call.
    trx::Array<LevelButton*>* buttons = NorvaEngine::GetComponentsInChildren<LevelButton>(panel);
    for (int32_t i = 0; i < buttons->Length(); ++i)
        (*buttons)[i]->Refresh();
}

void WorldPanelNavigator::ShowOverlay()
{
    // Last among its siblings, the overlay is drawn over everything else on the canvas.
    InstantiateUnderCanvas(GameLiterals::kOverlayResource)->get_transform()->SetAsLastSibling();
}

RectTransform* WorldPanelNavigator::OpenPanelRect()
{
    // Null when no menu panel is open, which the callers either accept or turn into an error.
    MenuPanel* open = NorvaEngine::FindObjectOfType<MenuPanel>();
    return Exists(open) ? NorvaEngine::GetComponent<RectTransform>(open) : nullptr;
}

void WorldPanelNavigator::Start()
{
    // The saved world is taken over at once, so GetCurrentWorld needs its fallbacks only when it
    // is asked earlier or nothing useful is saved.
    SetCurrentWorld(RunModel([] { return SceneLoader::GetSavedWorld(); }));
    menu = NorvaEngine::FindObjectOfType<MainMenuController>();
    if (!Exists(menu))
        trx::RaiseException("System", "NullReferenceException", "The world panel navigator needs the menu controller in its scene");
}

// A step opens the world through the menu, as the world entries do, so
// the current world (whose records the level buttons show) and the saved
// world follow the carousel.
void WorldPanelNavigator::NextWorld()
{
    // At the end of the order the step is 0 and nothing opens.
    if (const int32_t world = NextOf(GetCurrentWorld()); world != 0)
        OpenThroughMenu(world);
}

void WorldPanelNavigator::PreviousWorld()
{
    if (const int32_t world = PreviousOf(GetCurrentWorld()); world != 0)
        OpenThroughMenu(world);
}

void WorldPanelNavigator::OpenThroughMenu(int32_t world)
{
    // Tested before the menu is asked: OpenWorld saves the new world first and only then reaches
    // ShowWorldPanel, which refuses during a slide. The saved world would move on while the old
    // panel stayed.
    if (isSliding)
        return;
    if (!Exists(menu))
        trx::RaiseNullReferenceException();
    menu->OpenWorld(world);
}

void WorldPanelNavigator::ShowCurrentWorld()
{
    if (!Exists(menu))
        trx::RaiseNullReferenceException();
    // The menu asks GetCurrentWorld and comes back through ShowWorldPanel. When that world's panel
    // is already open, the call changes nothing.
    menu->OpenCurrentWorld();
}

// One method without parameters for each world. World 9 is written out below because it has a
// condition of its own.
#define GAME_OPEN_WORLD(n)                       \
    void WorldPanelNavigator::OpenWorld##n()     \
    {                                            \
        if (!Exists(menu))                        \
            trx::RaiseNullReferenceException();  \
        menu->OpenWorld(n);                      \
    }
GAME_OPEN_WORLD(1)
GAME_OPEN_WORLD(2)
GAME_OPEN_WORLD(3)
GAME_OPEN_WORLD(4)
GAME_OPEN_WORLD(5)
GAME_OPEN_WORLD(6)
GAME_OPEN_WORLD(7)
GAME_OPEN_WORLD(8)
#undef GAME_OPEN_WORLD

void WorldPanelNavigator::OpenWorld9()
{
    // The tap is ignored without a notice until every level of world 8 is passed.
    if (!WorldEightPassed())
        return;
    if (!Exists(menu))
        trx::RaiseNullReferenceException();
    menu->OpenWorld(9);
}

void WorldPanelNavigator::Transition(RectTransform* oldPanel, RectTransform* newPanel, bool moveRight)
{
    // Raised before either slide starts, so no second opening that tests the flag gets in between.
    // The old panel may be missing, in which case the new one simply slides in.
    isSliding = true;
    if (Exists(oldPanel))
        SlideOut(oldPanel, moveRight, true);
    SlideIn(newPanel, moveRight);
}

RectTransform* WorldPanelNavigator::OpenFromResource(const char* path, bool moveRight)
{
    // Looked up before the new panel is made, since afterwards the search could return the new one
    // and slide it out again.
    RectTransform* oldPanel = OpenPanelRect();
    NorvaEngine::GameObject* panel = InstantiateUnderCanvas(path);
    RectTransform* rect = NorvaEngine::GetComponent<RectTransform>(panel);
    Transition(oldPanel, rect, moveRight);
    return rect;
}

void WorldPanelNavigator::ShowWorldPanel(int32_t world)
{
    if (isSliding)
        return;
    isSliding = true;
    // The direction compares the world shown until now with the new one, so it is worked out
    // before SetCurrentWorld overwrites the old value.
    const bool moveRight = !RunModel([world] { return WorldOrderCode::IsLaterWorld(GetCurrentWorld(), world); });
    SetCurrentWorld(world);
    RectTransform* panel = OpenFromResource(GameLiterals::kWorldPanelResource, moveRight);
    // The buttons are filled in the same call that creates the panel. This gives each one its
    // world number before its Start asks for the stars.
    RefreshLevelButtons(panel);
    HighlightWorldButtons(world);
    // The selector is optional; without one in the scene there are no world sprites to change.
    if (Exists(NorvaEngine::FindObjectOfType<WorldSpriteSelector>()))
        WorldSpriteSelector::ApplyWorld();
}

void WorldPanelNavigator::OpenStartPanel()
{
    if (isSliding)
        return;
    OpenFromResource(GameLiterals::kStartPanelResource, false);
    // The start panel belongs to no world, so no world button may stay lit.
    ClearWorldButtons();
}

void WorldPanelNavigator::OpenGuardedPanel()
{
    // A second tap must not stack another copy, so an open panel of this kind ends the call.
    if (Exists(NorvaEngine::FindObjectOfType<GuardedPanel>()))
        return;
    OpenFromResource(GameLiterals::kGuardedPanelResource, true);
    ClearWorldButtons();
}

void WorldPanelNavigator::OpenSidePanel()
{
    if (isSliding)
        return;
    // This panel replaces an open one; with none open the call raises instead of sliding in alone.
    if (OpenPanelRect() == nullptr)
        trx::RaiseNullReferenceException();
    OpenFromResource(GameLiterals::kSidePanelResource, false);
    ClearWorldButtons();
}

void WorldPanelNavigator::OpenExtraPanel()
{
    if (isSliding)
        return;
    OpenFromResource(GameLiterals::kExtraPanelResource, false);
    ClearWorldButtons();
}

void WorldPanelNavigator::OpenResultsPanel()
{
    if (Exists(NorvaEngine::FindObjectOfType<ResultsPanel>()))
        return;
    // As in OpenFromResource, the old panel is found before the new one exists. The results panel
    // makes its own clone, so only the slide is shared.
    RectTransform* oldPanel = OpenPanelRect();
    ResultsPanel* results = ResultsPanel::Create();
    Transition(oldPanel, NorvaEngine::GetComponent<RectTransform>(results), true);
    ClearWorldButtons();
}

void WorldPanelNavigator::ResumeAndOpenGuardedPanel()
{
    // A paused game would stop the slide's clock, so time is set running before the panel opens.
    NorvaEngine::Time::set_timeScale(1.0f);
    OpenGuardedPanel();
}

void WorldPanelNavigator::PlayDaily()
{
    if (!Exists(menu))
        trx::RaiseNullReferenceException();
    // The course is started by a static method; the menu is only required to be present.
    MainMenuController::PlayDailyCourse();
}

void WorldPanelNavigator::PrepareHourly()
{
    if (!Exists(menu))
        trx::RaiseNullReferenceException();
    MainMenuController::PrepareHourlyCourse();
}

void WorldPanelNavigator::OpenScene3()
{
    SceneNavigator::Instance().LoadScene3();
}

// ---- the swipe -----------------------------------------------------------------

void WorldPanelSwipe::BeginDrag()
{
    // The panel is kept for the whole drag, so the later steps move the one the finger came down
    // on even if another opens meanwhile.
    panel = WorldPanelNavigator::OpenPanelRect();
    if (!Exists(panel))
        trx::RaiseNullReferenceException();
    navigator = NorvaEngine::FindObjectOfType<WorldPanelNavigator>();
    tracking = true;
    dragTotal = 0;
    TouchSparkle* sparkle = NorvaEngine::FindObjectOfType<TouchSparkle>();
    if (!Exists(sparkle))
        trx::RaiseNullReferenceException();
    sparkle->Play();
}

void WorldPanelSwipe::DragStep()
{
    if (!tracking)
        return;
    if (NorvaEngine::Input::get_touchCount() < 1)
        return;
    const int32_t width = NorvaEngine::Screen::get_width();
    // Movement is measured as a share of the screen width, so the drag feels the same on every
    // screen. A width of zero gives no movement instead of a division by zero.
    const float dx = width > 0 ? NorvaEngine::Input::GetTouch(0).positionDelta.x / float(width) : 0.0f;
    if (!Exists(panel))
        trx::RaiseNullReferenceException();
    const NorvaEngine::Vector2 min = panel->get_anchorMin();
    const NorvaEngine::Vector2 max = panel->get_anchorMax();
    // Both anchors move by the same share, so the panel follows the finger without changing its
    // width.
    panel->set_anchorMin(NorvaEngine::Vector2{min.x + dx, min.y});
    panel->set_anchorMax(NorvaEngine::Vector2{max.x + dx, max.y});
    dragTotal += dx;
    // A step needs more than a quarter of the screen. On a screen 1000 pixels wide, dragging 300
    // to the left totals -0.3 and opens the next world, while 250 is not enough.
    const bool next = dragTotal < -0.25f;
    if (!next && !(dragTotal > 0.25f))
        return;
    // A step waits for a running slide to end; the drag keeps counting.
    if (Exists(navigator) && navigator->isSliding)
        return;
    if (!Exists(navigator))
        trx::RaiseNullReferenceException();
    if (next)
        navigator->NextWorld();
    else
        navigator->PreviousWorld();
    // One drag makes one step at most. Where the order has no further world, the step does nothing
    // and Update eases the panel back.
    tracking = false;
    dragTotal = 0;
}

void WorldPanelSwipe::Update()
{
    // Easing back waits for the finger and for a running slide, as both move the same anchors.
    if (tracking || !Exists(navigator) || navigator->isSliding || !Exists(panel))
        return;
    const NorvaEngine::Vector2 min = panel->get_anchorMin();
    const NorvaEngine::Vector2 max = panel->get_anchorMax();
    // Each frame covers 12% of the way left, so a panel 0.2 off its place is 0.176 off after one
    // frame and about 0.155 after two. It slows as it nears the full width from 0 to 1.
    panel->set_anchorMin(NorvaEngine::Vector2::Lerp(min, NorvaEngine::Vector2{0, 0}, 0.12f));
    panel->set_anchorMax(NorvaEngine::Vector2::Lerp(max, NorvaEngine::Vector2{1, max.y}, 0.12f));
}

void WorldPanelSwipe::EndDrag()
{
    // The panel is kept, so that Update can ease it back after a drag too short for a step.
    tracking = false;
    dragTotal = 0;
}

// ---- the touch sparkle -----------------------------------------------------------

void TouchSparkle::Start()
{
    // Kept because a touch has no depth: Follow changes x and y and puts this value back each
    // time.
    depth = get_transform()->get_position().z;
}

void TouchSparkle::Play()
{
    StartCoroutine(Sparkle().Get());
}

void TouchSparkle::Follow()
{
    // Without a touch the sparkle stays where it last was, and it follows only in scenes that have
    // the swipe.
    if (!Exists(NorvaEngine::FindObjectOfType<WorldPanelSwipe>()) || NorvaEngine::Input::get_touchCount() < 1)
        return;
    const NorvaEngine::Vector2 touch = NorvaEngine::Input::GetTouch(0).position;
    NorvaEngine::Camera* camera = NorvaEngine::Camera::get_main();
    if (!Exists(camera))
        trx::RaiseNullReferenceException();
    const NorvaEngine::Vector3 world = camera->ScreenToWorldPoint(NorvaEngine::Vector3{touch.x, touch.y, 0});
    get_transform()->set_position(NorvaEngine::Vector3{world.x, world.y, depth});
}

void TouchSparkle::StartEffects()
{
    trx::Array<NorvaEngine::ParticleSystem*>* systems = NorvaEngine::GetComponentsInChildren<NorvaEngine::ParticleSystem>(this);
    for (int32_t i = 0; systems != nullptr && i < systems->Length(); ++i)
        Play::Required((*systems)[i])->Play();
    // A drag that begins while the board mode popup is open also closes it, since BeginDrag plays
    // the sparkle.
    if (BoardModePanel* boards = NorvaEngine::FindObjectOfType<BoardModePanel>(); Exists(boards))
        BoardModePanel::Close(boards);
}

void TouchSparkle::StopEffects()
{
    trx::Array<NorvaEngine::ParticleSystem*>* systems = NorvaEngine::GetComponentsInChildren<NorvaEngine::ParticleSystem>(this);
    for (int32_t i = 0; systems != nullptr && i < systems->Length(); ++i)
        Play::Required((*systems)[i])->Stop();
}

trx::Ref<trx::IEnumerator> TouchSparkle::Sparkle()
{
    StartEffects();
    float elapsed = 0;
    for (;;)
    {
        // The place is updated before the time test, so the sparkle sits under the finger from its
        // first pass. It ends once more than one second has been added up: with frames of 0.25
        // seconds the sum is exactly 1.0 after four passes, and the fifth one stops it.
        Follow();
        elapsed += NorvaEngine::Time::get_deltaTime();
        if (elapsed > 1.0f)
            break;
        co_yield nullptr;
    }
    StopEffects();
}

// ---- the scene navigator -----------------------------------------------------

namespace
{
void Load(const char* scene)
{
    NorvaEngine::SceneManager::LoadScene(trx::String::FromUtf8(scene));
}
} // namespace

SceneNavigator& SceneNavigator::Instance()
{
    // Made on first use and kept for the whole run. It holds no scene object, so it stays valid
    // across scene loads.
    static SceneNavigator instance;
    return instance;
}

void SceneNavigator::LoadScene1()
{
    Load(GameLiterals::kEndingScene);
}

void SceneNavigator::LoadScene2()
{
    Load(GameLiterals::kCreditsScene);
}

void SceneNavigator::LoadScene3()
{
    Load(GameLiterals::kExtrasScene);
}

void SceneNavigator::LoadMenuScene()
{
    Load(GameLiterals::kMenuScene);
}

void SceneNavigator::LoadScene5()
{
    Load(GameLiterals::kLessonsScene);
}

void SceneNavigator::LoadScene6()
{
    Load(GameLiterals::kCourseScene);
}

void SceneNavigator::OpenMenuStartPanel()
{
    // Set before the load, because MainMenuController::Start reads it in the new scene.
    MainMenuController::openStartPanel = true;
    LoadMenuScene();
}

void SceneNavigator::StartLessons()
{
    RunModel([] {
        // The lessons play in world 3; the session's world is the saved
        // one, so world 3 is saved first (the loader's own rule).
        SceneLoader::SaveWorld(3);
        SceneLoader::StartLevel(WorldCatalog::ByNumber(3)->GetLevel(1), kModeChoose);
        SceneLoader::ReloadPlayScene();
    });
}

void SceneNavigator::Go(int32_t target)
{
    // These target numbers are not the numbers in the method names: 0 loads scene 1 and 1 loads
    // scene 3. An unknown target does nothing.
    switch (target)
    {
    case 0: LoadScene1(); break;
    case 1: LoadScene3(); break;
    case 2: LoadMenuScene(); break;
    case 3: NorvaEngine::Application::Quit(); break;
    default: break;
    }
}

// ---- buttons -------------------------------------------------------------------

void MenuShortcuts::PlayLevel(int32_t number)
{
    // PlayLevel is static and would run without a controller; the check limits it to scenes that
    // have the menu.
    if (!Exists(MainMenuController::GetInstance()))
        trx::RaiseNullReferenceException();
    MainMenuController::PlayLevel(number);
}

void MenuShortcuts::QuickPlay()
{
    // Quick play is the daily course, reached through the navigator and not through the level
    // buttons.
    WorldPanelNavigator* navigator = WorldStepButtons::FindNavigator();
    if (!Exists(navigator))
        trx::RaiseNullReferenceException();
    navigator->PlayDaily();
}

WorldPanelNavigator* WorldStepButtons::FindNavigator()
{
    return NorvaEngine::FindObjectOfType<WorldPanelNavigator>();
}

void WorldStepButtons::Next()
{
    WorldPanelNavigator* navigator = FindNavigator();
    if (!Exists(navigator))
        trx::RaiseNullReferenceException();
    navigator->NextWorld();
}

void WorldStepButtons::Previous()
{
    WorldPanelNavigator* navigator = FindNavigator();
    if (!Exists(navigator))
        trx::RaiseNullReferenceException();
    navigator->PreviousWorld();
}

trx::Ref<trx::IEnumerator> NavigationButton::Delayed(void (*action)(), float delay)
{
    // The action is a plain function pointer that hides the member of the same name. A null one
    // leaves just the wait.
    co_yield Play::Seconds(delay);
    if (action != nullptr)
        action();
}

void NavigationButton::Update()
{
    // Only a button that leads to the menu also answers the back key; the others need a tap.
    if (action == 1 && BackKeyPressed())
        Click();
}

void NavigationButton::Click()
{
    // Values 3 to 5 raise an error, while those outside 1 to 5 are ignored.
    switch (action)
    {
    case 1: SceneNavigator::Instance().LoadMenuScene(); break;
    case 2: SceneNavigator::Instance().LoadScene6(); break;
    case 3:
    case 4:
    case 5: trx::RaiseException("System", "NotImplementedException", "This navigation action is not available");
    default: break;
    }
}

void MenuNavButtons::LoadMenu()
{
    SceneNavigator::Instance().LoadMenuScene();
}

void MenuNavButtons::StartLessons()
{
    SceneNavigator::Instance().StartLessons();
}

void MenuNavButtons::LoadScene1()
{
    SceneNavigator::Instance().LoadScene1();
}

void MenuNavButtons::PlayWeeklyLevel()
{
    RunModel([] { SceneLoader::PlayWeeklyLevel(); });
}

void StartPanelButton::Click()
{
    SceneNavigator::Instance().OpenMenuStartPanel();
}

void UnlockFirstLevels::Apply()
{
    RunModel([] {
        // Worlds 3 and 4 stand first in the carousel's order. Their first levels have no earlier
        // level whose completion could open them.
        WorldCatalog::ByNumber(3)->GetLevel(1)->SetUnlocked(1);
        WorldCatalog::ByNumber(4)->GetLevel(1)->SetUnlocked(1);
    });
    // The answer shows: the levels it opened lie behind the panel.
    ShowMenuNotice("The first levels are open");
}

void IntermediateRestart::Start()
{
    // This scene is only a stop on the way: its start at once loads the play scene again.
    RunModel([] { SceneLoader::ReloadPlayScene(); });
}

// ---- labels --------------------------------------------------------------------

void WorldNameLabel::Start()
{
    // Read once at the start, so a world chosen later does not change a label already shown.
    SetUiText(this, RunModel([] { return LevelRecord::WorldName(GameSession::Instance().world); }));
}

void BestScoreLabel::Start()
{
    // The best total a booked round made, as the results and the level's
    // best call it: not the running score a round passed on its way (the
    // stored best score), which the time bonus may still take from.
    const std::string text = "Best " + std::to_string(RunModel([] {
                                 // Starting from zero, a player without any result sees "Best 0".
                                 // With level bests of 120, 450 and 300 the label reads "Best
                                 // 450"; the scores are compared, not added up.
                                 int32_t most = 0;
                                 for (int32_t world = 1; world <= kWorldCount; ++world)
                                 {
                                     // Held here: the catalogue is made afresh for each call.
                                     const std::shared_ptr<WorldCatalog> catalogue = WorldCatalog::ByNumber(world);
                                     for (const std::shared_ptr<LevelRecord>& level : catalogue->levels)
                                         most = std::max(most, level->GetBestScore());
                                 }
                                 return most;
                             }));
    SetUiText(this, text);
    Log().Detail("The menu shows " + text);
}

void ModeZeroRemover::Start()
{
    // Despite the class's name, the object is removed in the weekly mode and stays in the others.
    if (RunModel([] { return GameSession::Instance().mode; }) == kModeWeekly)
        NorvaEngine::Object::Destroy(get_gameObject());
}

void LevelNumberLabel::Start()
{
    // This needs a current level in the session; the number is its place within the world, so it
    // does not tell the world.
    SetUiText(this, "Level " + std::to_string(RunModel([] { return GameSession::CurrentLevel()->levelNumber; })));
}
} // namespace Game

TRX_DEFINE_CLASS(Game::GameServicesInstaller)
TRX_DEFINE_CLASS(Game::MenuPanel)
TRX_DEFINE_CLASS(Game::WorldPanel)
TRX_DEFINE_CLASS(Game::GuardedPanel)
TRX_DEFINE_CLASS(Game::MainMenuController)
TRX_DEFINE_CLASS(Game::WorldPanelNavigator)
TRX_DEFINE_CLASS(Game::WorldPanelSwipe)
TRX_DEFINE_CLASS(Game::TouchSparkle)
TRX_DEFINE_CLASS(Game::MenuShortcuts)
TRX_DEFINE_CLASS(Game::WorldStepButtons)
TRX_DEFINE_CLASS(Game::NavigationButton)
TRX_DEFINE_CLASS(Game::MenuNavButtons)
TRX_DEFINE_CLASS(Game::StartPanelButton)
TRX_DEFINE_CLASS(Game::UnlockFirstLevels)
TRX_DEFINE_CLASS(Game::IntermediateRestart)
TRX_DEFINE_CLASS(Game::WorldNameLabel)
TRX_DEFINE_CLASS(Game::BestScoreLabel)
TRX_DEFINE_CLASS(Game::ModeZeroRemover)
TRX_DEFINE_CLASS(Game::MenuMarker1)
TRX_DEFINE_CLASS(Game::MenuMarker2)
TRX_DEFINE_CLASS(Game::MenuMarker3)
TRX_DEFINE_CLASS(Game::MenuMarker4)
TRX_DEFINE_CLASS(Game::MenuMarker5)
TRX_DEFINE_CLASS(Game::LevelNumberLabel)
