#pragma once
// The menu scene's behaviours: the menu controller and its verbs, the
// world panel navigator with its carousel of worlds, the scene navigator
// that buttons change scenes through, and the small buttons, markers and
// labels of the menu's panels.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/menu/PanelSlider.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
class WorldPanelNavigator;

// Installs the game's model services over the engine (preferences, log,
// random generator, scene loads) when its scene wakes; every scene of the
// game carries one, so the model is ready before any start message.
class GameServicesInstaller : public NorvaEngine::ManagedBehaviour
{
public:
    void Awake();

    TRX_DECLARE_CLASS(GameServicesInstaller, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake)
};

// The panel component every menu panel's root carries: the open panel is
// the one object that has it.
class MenuPanel : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(MenuPanel, NorvaEngine::ManagedBehaviour)
};

// Marks the world panel among the menu panels.
class WorldPanel : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(WorldPanel, NorvaEngine::ManagedBehaviour)
};

// Marks the guarded panel (it guards on itself, not on the busy flag).
class GuardedPanel : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(GuardedPanel, NorvaEngine::ManagedBehaviour)
};

class MainMenuController : public NorvaEngine::ManagedBehaviour
{
public:
    WorldPanelNavigator* navigator = nullptr;
    // Set just before the menu scene loads to open the start panel once.
    static bool openStartPanel;

    void Start();
    void OpenWorld(int32_t world);
    void OpenCurrentWorld();
    void OpenResultsPanel();
    void Touch() {}
    // The back key closes the open panel.
    void Update();

    static MainMenuController* GetInstance();
    // Plays the current world's level of that number when it is unlocked;
    // a locked level is logged and changes nothing.
    static void PlayLevel(int32_t number);
    static void ApplyWorld(int32_t world);
    static void SeedFromClock();
    static void PlayDailyCourse();
    static void PrepareHourlyCourse();
    static void LoadMenuScene();
    static void LoadIntermediateScene();
    static void LoadCourseScene();

    TRX_DECLARE_CLASS(MainMenuController, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(navigator)
    TRX_METHODS(Start, OpenWorld, OpenCurrentWorld, OpenResultsPanel, Touch, Update, PlayLevel, PlayDailyCourse, PrepareHourlyCourse, LoadMenuScene,
                LoadIntermediateScene, LoadCourseScene)
};

class WorldPanelNavigator : public PanelSlider
{
public:
    MainMenuController* menu = nullptr;
    // The world the carousel shows; 0 until chosen. Never 10.
    static int32_t currentWorld;

    static int32_t GetCurrentWorld();
    static void SetCurrentWorld(int32_t world);
    // The carousel's step from a world: 0 when there is none.
    static int32_t NextOf(int32_t world);
    static int32_t PreviousOf(int32_t world);
    static void HighlightWorldButtons(int32_t world);
    static void ClearWorldButtons();
    static void RefreshLevelButtons(NorvaEngine::Component* panel);
    static void ShowOverlay();
    static NorvaEngine::RectTransform* OpenPanelRect();

    void Start();
    void NextWorld();
    void PreviousWorld();
    void ShowCurrentWorld();
    void ShowCurrentWorldAgain() { ShowCurrentWorld(); }
    void OpenWorld1();
    void OpenWorld2();
    void OpenWorld3();
    void OpenWorld4();
    void OpenWorld5();
    void OpenWorld6();
    void OpenWorld7();
    void OpenWorld8();
    void OpenWorld9();
    void ShowWorldPanel(int32_t world);
    void OpenStartPanel();
    void OpenGuardedPanel();
    void OpenSidePanel();
    void OpenExtraPanel();
    void OpenResultsPanel();
    void ResumeAndOpenGuardedPanel();
    void OpenSidePanelEntry() { OpenSidePanel(); }
    void OpenStartPanelEntry() { OpenStartPanel(); }
    void PlayDaily();
    void PrepareHourly();
    void OpenScene3();
    void Touch() {}

private:
    // Loads a panel resource under the canvas and slides it in over the
    // open one; answers the new panel's rectangle.
    NorvaEngine::RectTransform* OpenFromResource(const char* path, bool moveRight);
    void OpenThroughMenu(int32_t world);
    void Transition(NorvaEngine::RectTransform* oldPanel, NorvaEngine::RectTransform* newPanel, bool moveRight);

    TRX_DECLARE_CLASS(WorldPanelNavigator, PanelSlider)
    TRX_FIELDS(menu)
    TRX_METHODS(Start, NextWorld, PreviousWorld, ShowCurrentWorld, ShowCurrentWorldAgain, OpenWorld1, OpenWorld2, OpenWorld3, OpenWorld4,
                OpenWorld5, OpenWorld6, OpenWorld7, OpenWorld8, OpenWorld9, ShowWorldPanel, OpenStartPanel, OpenGuardedPanel, OpenSidePanel,
                OpenExtraPanel, OpenResultsPanel, ResumeAndOpenGuardedPanel, OpenSidePanelEntry, OpenStartPanelEntry, PlayDaily, PrepareHourly,
                OpenScene3, Touch)
};

// Dragging the open panel sideways with one finger: more than a quarter of
// the screen width steps the carousel; between drags the panel eases back
// to its stretched place.
class WorldPanelSwipe : public NorvaEngine::ManagedBehaviour
{
public:
    bool tracking = false;
    // Horizontal drag since it began, in screen widths (right positive).
    float dragTotal = 0;
    NorvaEngine::RectTransform* panel = nullptr;
    WorldPanelNavigator* navigator = nullptr;

    void BeginDrag();
    void DragStep();
    // Once a frame.
    void Update();
    void EndDrag();
    void Touch() {}
    void StopNamed(trx::String* routine) { StopCoroutineNamed(routine); }

    TRX_DECLARE_CLASS(WorldPanelSwipe, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(tracking, dragTotal, panel, navigator)
    TRX_METHODS(BeginDrag, DragStep, Update, EndDrag, Touch, StopNamed)
};

// The sparkle that follows the finger for a second after a swipe begins.
// Its effects are the particle systems below it once the engine plays
// them; starting them also closes the board mode panel.
class TouchSparkle : public NorvaEngine::ManagedBehaviour
{
public:
    float depth = 0;

    void Start();
    void Play();
    void Follow();
    void StartEffects();
    void StopEffects();
    void OnDisable() { StopEffects(); }

    trx::Ref<trx::IEnumerator> Sparkle();

    TRX_DECLARE_CLASS(TouchSparkle, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(depth)
    TRX_METHODS(Start, Play, Follow, StartEffects, StopEffects, OnDisable)
};

// Scene changes by name: six named scenes, the lessons and quitting.
class SceneNavigator
{
public:
    static SceneNavigator& Instance();
    void LoadScene1();
    void LoadScene2();
    void LoadScene3();
    void LoadMenuScene();
    void LoadScene5();
    void LoadScene6();
    void OpenMenuStartPanel();
    void StartLessons();
    void Go(int32_t target);
    void Touch() {}
};

// Button handlers of the menu.
class MenuShortcuts : public NorvaEngine::ManagedBehaviour
{
public:
    void PlayLevel(int32_t number);
    // The navigator's daily course, started when the navigator has its menu.
    void QuickPlay();
    void Touch() {}

    TRX_DECLARE_CLASS(MenuShortcuts, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(PlayLevel, QuickPlay, Touch)
};

// The world arrows.
class WorldStepButtons : public NorvaEngine::ManagedBehaviour
{
public:
    static WorldPanelNavigator* FindNavigator();
    void Next();
    void Previous();

    TRX_DECLARE_CLASS(WorldStepButtons, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Next, Previous)
};

// One of a few navigation actions: 1 the menu, 2 the course scene.
class NavigationButton : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t action = 0;

    void Click();
    void Touch() {}
    // Waits delay seconds, then calls action once (to be started as a
    // coroutine).
    static trx::Ref<trx::IEnumerator> Delayed(void (*action)(), float delay);
    // The back key is the menu action's button.
    void Update();

    TRX_DECLARE_CLASS(NavigationButton, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(action)
    TRX_METHODS(Click, Touch, Update)
};

// The buttons of the start panel and the menu's scene buttons.
class MenuNavButtons : public NorvaEngine::ManagedBehaviour
{
public:
    void LoadMenu();
    void StartLessons();
    void LoadScene1();
    void PlayWeeklyLevel();

    TRX_DECLARE_CLASS(MenuNavButtons, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(LoadMenu, StartLessons, LoadScene1, PlayWeeklyLevel)
};

class StartPanelButton : public NorvaEngine::ManagedBehaviour
{
public:
    void Click();

    TRX_DECLARE_CLASS(StartPanelButton, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Click)
};

// Unlocks level 1 of worlds 3 and 4: the first-run path into play.
class UnlockFirstLevels : public NorvaEngine::ManagedBehaviour
{
public:
    void Apply();

    TRX_DECLARE_CLASS(UnlockFirstLevels, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Apply)
};

// The intermediate scene's one behaviour. No other code restarts a level
// from this scene, so its start message does: loaded alone (the restart
// button, the menu's LoadIntermediateScene) it reloads the play scene;
// loaded as part of that reload, the play scene replaces it before any
// start message runs.
class IntermediateRestart : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(IntermediateRestart, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// The name of the session's world on the object's UI text.
class WorldNameLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(WorldNameLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// "Best " + the best score on the object's UI text.
class BestScoreLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(BestScoreLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// Removes its object in the weekly mode.
class ModeZeroRemover : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(ModeZeroRemover, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// Empty markers other code finds by type.
class MenuMarker1 : public NorvaEngine::ManagedBehaviour
{
public:
    void Touch() {}
    TRX_DECLARE_CLASS(MenuMarker1, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Touch)
};

class MenuMarker2 : public NorvaEngine::ManagedBehaviour
{
public:
    void Touch() {}
    TRX_DECLARE_CLASS(MenuMarker2, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Touch)
};

class MenuMarker3 : public NorvaEngine::ManagedBehaviour
{
public:
    void Touch() {}
    TRX_DECLARE_CLASS(MenuMarker3, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Touch)
};

class MenuMarker4 : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(MenuMarker4, NorvaEngine::ManagedBehaviour)
};

class MenuMarker5 : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(MenuMarker5, NorvaEngine::ManagedBehaviour)
};

// "Level " + the current level's number on the object's UI text.
class LevelNumberLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(LevelNumberLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace Game
