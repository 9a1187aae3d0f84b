// The menu's behaviours on the scripting host: the world carousel, the
// stored board display mode and a level button's labels and lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/play/SmallBehaviours.h"
#include "Libraries/Game/menu/BoardMode.h"
#include "Libraries/Game/menu/LevelButtons.h"
#include "Libraries/Game/menu/MenuButtons.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/panels/Experience.h"
#include "Libraries/Game/panels/NameEntry.h"
#include "Libraries/Game/panels/Popups.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/panels/ResultsWidgets.h"
#include "Libraries/Game/remote/RemoteDataLoader.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/remote/RemoteModel.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Text.h"
#include "Libraries/UI/Toggle.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Platform/Trevix/Gc.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Platform/Trevix/String.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/Game/PlayTestSupport.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Shared ground for the menu tests. The carousel's world and the remote state are static and would
// carry over from one test to the next, so both are reset on the way in and on the way out.
class MenuTest : public PlayTest
{
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        Game::RemoteState::ResetForTests();
        // 0 means no world is chosen yet: GetCurrentWorld then takes one from the session.
        Game::WorldPanelNavigator::currentWorld = 0;
    }
    void TearDown() override
    {
        Game::WorldPanelNavigator::currentWorld = 0;
        Game::RemoteState::ResetForTests();
        PlayTest::TearDown();
    }

    // Makes an object and hangs it below the parent through their transforms, so that a component
    // on the parent can find its labels and markers among its children.
    NorvaEngine::GameObject* Child(const char* name, NorvaEngine::GameObject* parent)
    {
        NorvaEngine::GameObject* child = NewGameObject(name);
        child->get_transform()->SetParent(parent->get_transform());
        return child;
    }
};

TEST_F(MenuTest, TheCarouselStepsThroughTheWorldsInTheirOrder)
{
    using Game::WorldPanelNavigator;
    // current world -> next, previous (0: no step).
    const int32_t table[][3] = {{0, 4, 3}, {1, 7, 6}, {2, 7, 6}, {3, 4, 0}, {4, 5, 3}, {5, 6, 4}, {6, 2, 5},
                                {7, 8, 2}, {8, 0, 7}, {9, 0, 8}, {10, 4, 3}, {11, 0, 0}, {-1, 0, 0}};
    // RaisedBy runs the body and reports the scripting exception that left it; the class name
    // "(nothing)" means that none did.
    const Raised raised = RaisedBy([&] {
        // The two columns are not inverses: worlds 1 and 2 both step on to 7, while 7 steps back
        // to 2. World 8 leads to 0 as long as world 9 is closed, and 11 and -1 give no step either
        // way.
        for (const auto& row : table)
        {
            EXPECT_EQ(WorldPanelNavigator::NextOf(row[0]), row[1]) << row[0];
            EXPECT_EQ(WorldPanelNavigator::PreviousOf(row[0]), row[2]) << row[0];
        }
        // World 9 follows world 8 once every level of world 8 is passed.
        auto eight = Game::WorldCatalog::ByNumber(8);
        // A best score of 1000000 is enough to pass each of the nine levels, which turns the step
        // after world 8 from 0 into 9.
        for (int32_t n = 1; n <= 9; ++n)
            eight->GetLevel(n)->RaiseBestScore(1000000);
        EXPECT_EQ(WorldPanelNavigator::NextOf(8), 9);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(MenuTest, TheCarouselNeverStoresWorldTenAndStartsFromTheSession)
{
    using Game::WorldPanelNavigator;
    const Raised raised = RaisedBy([&] {
        // With no world stored in the carousel, the fresh session leads to world 4.
        EXPECT_EQ(WorldPanelNavigator::GetCurrentWorld(), 4);
        // Back to 0, so that the next read has to go to the session again, whatever the first one
        // stored.
        WorldPanelNavigator::currentWorld = 0;
        Game::GameSession::Instance().world = 6;
        EXPECT_EQ(WorldPanelNavigator::GetCurrentWorld(), 6);
        // World 10 is dropped without an error and the world from before stays, whereas 7 is taken
        // below.
        WorldPanelNavigator::SetCurrentWorld(10);
        EXPECT_EQ(WorldPanelNavigator::GetCurrentWorld(), 6);
        WorldPanelNavigator::SetCurrentWorld(7);
        EXPECT_EQ(WorldPanelNavigator::GetCurrentWorld(), 7);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

// Counts the calls made by the callback below, which captures nothing and so needs a variable
// outside the test body.
int g_DelayedCalls = 0;

TEST_F(MenuTest, ADelayedCallWaitsItsTimeThenCallsOnce)
{
    g_DelayedCalls = 0;
    const Raised raised = RaisedBy([&] {
        // The steps are driven by hand: the first MoveNext hands out the wait, the second makes
        // the call and ends. The 0.5 seconds do not pass here, as no scheduler looks at the wait.
        trx::Ref<trx::IEnumerator> steps = Game::NavigationButton::Delayed([] { ++g_DelayedCalls; }, 0.5f);
        EXPECT_TRUE(steps->MoveNext()) << "the wait comes first";
        EXPECT_EQ(g_DelayedCalls, 0);
        EXPECT_FALSE(steps->MoveNext());
        EXPECT_EQ(g_DelayedCalls, 1);
        // A finished sequence stays finished, so stepping it once more must not call again.
        EXPECT_FALSE(steps->MoveNext());
        EXPECT_EQ(g_DelayedCalls, 1);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(MenuTest, TheStoredBoardModeReadsByItsName)
{
    // The match is exact: a lower-case name, a digit or an empty value is no mode name and gives
    // 1, the same as "Remote".
    struct Case
    {
        const char* stored;
        int32_t mode;
    } cases[] = {{"Local", 0}, {"Remote", 1}, {"Both", 2}, {"", 1}, {"local", 1}, {"7", 1}};
    for (const Case& c : cases)
    {
        const Raised raised = RaisedBy([&] {
            Game::Prefs().SetString(GameLiterals::kBoardModeKey, c.stored);
            EXPECT_EQ(Game::BoardModeStore::GetMode(), c.mode) << c.stored;
        });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    }
    // The first read stores board 1 and nothing more: no download (which,
    // with no loading indicator in the scene, would be the null-reference
    // error), and no question for a level none has chosen yet.
    LogCapture log;
    // Without the key the read has no stored name to go by and has to fall back on its own answer.
    Game::Prefs().DeleteKey(GameLiterals::kBoardModeKey);
    Game::SceneLoader::currentLevel.reset();
    const Raised first = RaisedBy([] { EXPECT_EQ(Game::BoardModeStore::GetMode(), 1); });
    EXPECT_EQ(first.className, "(nothing)") << first.message;
    // Read with an empty default, so "Remote" can only come from what GetMode stored.
    EXPECT_EQ(Game::Prefs().GetString(GameLiterals::kBoardModeKey, ""), "Remote");
    EXPECT_FALSE(log.Contains("No level was chosen"));
}

TEST_F(MenuTest, ALevelButtonShowsItsLevelByTheDisplayModeAndItsLock)
{
    NorvaEngine::GameObject* root = NewGameObject("Level2");
    // The button stands for level 2 of whichever world is selected; its labels and its lock are
    // separate components on children, which Refresh has to reach from here.
    Game::LevelButton* button = Add<Game::LevelButton>(root);
    button->levelNumber = 2;
    NorvaEngine::GameObject* name = Child("Name", root);
    auto* nameText = Add<NorvaUI::Text>(name);
    Add<Game::LevelNameLabel>(name);
    NorvaEngine::GameObject* time = Child("Time", root);
    auto* timeText = Add<NorvaUI::Text>(time);
    Add<Game::LevelTimeLabel>(time);
    NorvaEngine::GameObject* lock = Child("Lock", root);
    auto* lockImage = Add<NorvaUI::UIImage>(lock);
    Add<Game::PanelBackground>(lock);

    const Raised raised = RaisedBy([&] {
        Game::SceneLoader::SelectWorld(4);
        auto level = Game::WorldCatalog::ByNumber(4)->GetLevel(2);
        level->SetLocalBestTimeIfLower(12.5f);
        level->SetLocalBestName("ABC");
        level->SetBoard1Time(71.25f);
        // In local mode the labels show the local name and the local time; 12.5 is written with
        // two decimals as 12.50.
        Game::Prefs().SetString(GameLiterals::kBoardModeKey, "Local");
        button->Refresh();
        EXPECT_EQ(trx::ToUtf8(nameText->get_text()), "ABC");
        EXPECT_EQ(trx::ToUtf8(timeText->get_text()), "12.50");
        EXPECT_TRUE(lockImage->get_enabled());
        // Board 1 has a time and no name; a locked level shows no badge.
        Game::Prefs().SetString(GameLiterals::kBoardModeKey, "Remote");
        level->SetUnlocked(1);
        button->Refresh();
        // The empty board name is shown as it is and not filled in from the local "ABC": the two
        // sources do not mix.
        EXPECT_EQ(trx::ToUtf8(nameText->get_text()), "");
        // 71.25 s is 1 minute and 11.25 s, hence 1:11.25.
        EXPECT_EQ(trx::ToUtf8(timeText->get_text()), "1:11.25");
        // The lock image follows the level's unlocked flag when the button is refreshed: on before
        // SetUnlocked(1), off after it.
        EXPECT_FALSE(lockImage->get_enabled());
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The texts' generators hold native memory until they are disposed.
    for (NorvaUI::Text* text : {nameText, timeText})
    {
        // A text has two generators, one of them for layout, and both need disposing. It is done
        // outside RaisedBy, so it happens even if the body raised.
        text->get_cachedTextGenerator()->Dispose();
        text->get_cachedTextGeneratorForLayout()->Dispose();
    }
}

TEST_F(MenuTest, ALevelButtonWithoutItsChildrenOrRecordIsANullReference)
{
    Game::LevelButton* button = Add<Game::LevelButton>(NewGameObject("Bare"));
    button->levelNumber = 1;
    EXPECT_EQ(RaisedBy([&] { button->ShowStars(); }).className, "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { button->Refresh(); }).className, "System.NullReferenceException");
    // With a world selected the level has a record, yet Refresh still raises: the children are
    // missing as well.
    Game::SceneLoader::SelectWorld(4);
    EXPECT_EQ(RaisedBy([&] { button->Refresh(); }).className, "System.NullReferenceException");
}
} // namespace

namespace
{
TEST_F(MenuTest, AnOptionToggleShowsItsOptionAndStoresItsChanges)
{
    NorvaEngine::GameObject* holder = NewGameObject("ClassicCamera");
    auto* toggle = Add<NorvaUI::Toggle>(holder);
    // The toggle starts on while the stored option is off, so Refresh has something to correct.
    toggle->set_isOn(true);
    Game::ClassicCameraToggle* option = Add<Game::ClassicCameraToggle>(holder);
    const Raised raised = RaisedBy([&] {
        option->Refresh();
        EXPECT_FALSE(toggle->get_isOn());
        toggle->set_isOn(true);
        // Called by hand in place of the toggle's own event; it stores the state the toggle has at
        // this moment, so the toggle must be set first.
        option->OnToggleChanged();
        EXPECT_TRUE(Game::OptionFlags::Get(Game::GameOption::ClassicCamera));
        // The classic camera and the camera framing are one choice.
        EXPECT_FALSE(Game::OptionFlags::Get(Game::GameOption::CameraFraming));
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
} // namespace

namespace
{
// A UI panel: a game object whose transform is a rectangle, with a slider.
struct SlidingPanel
{
    // Three views of one object. The pointers own nothing: the fixture keeps the instance id and
    // destroys the object by it.
    NorvaEngine::GameObject* gameObject = nullptr;
    NorvaEngine::RectTransform* rect = nullptr;
    Game::PanelSlider* slider = nullptr;
};

class PanelSliderTest : public MenuTest
{
protected:
    SlidingPanel NewPanel()
    {
        ::GameObject* native = CreateGameObject("Panel", "RectTransform", nullptr);
        // Kept as an id and not as a pointer, because a finished slide may destroy its panel:
        // TearDown looks the id up and skips what is gone already.
        m_Panels.push_back(native->GetInstanceID());
        SlidingPanel panel;
        panel.gameObject = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(native));
        // The cast holds because the object was created with RectTransform named among its
        // components.
        panel.rect = static_cast<NorvaEngine::RectTransform*>(GetManagedWrapper(native->GetTransform()));
        panel.slider = Add<Game::PanelSlider>(panel.gameObject);
        return panel;
    }
    void TearDown() override
    {
        for (const int32_t id : m_Panels)
            if (Object* object = FindObjectByInstanceID(id))
                DestroyObjectChecked(object);
        MenuTest::TearDown();
    }

private:
    std::vector<int32_t> m_Panels;
};

TEST_F(PanelSliderTest, ASlideStartsAtItsStartOffsetAndLeavesTheBusyFlagToItsEnd)
{
    SlidingPanel panel = NewPanel();
    const Raised raised = RaisedBy([&] {
        // The caller raises the flag. It must still be up after SlideIn, as taking it down belongs
        // to the slide's end.
        panel.slider->isSliding = true;
        panel.slider->SlideIn(panel.rect, true);
        const NorvaEngine::Vector2 start = Game::PanelSlider::ScreenOffset(Game::kSlideRight, 1.0f);
        EXPECT_EQ(panel.rect->get_offsetMin().x, start.x);
        // Both corners move by the same x, so the panel is shifted aside and keeps its width.
        EXPECT_EQ(panel.rect->get_offsetMax().x, start.x);
        EXPECT_EQ(panel.rect->get_offsetMax().y, 0.0f);
        EXPECT_TRUE(panel.slider->isSliding);
        // The slide waits for the next frame, which this test does not run.
        panel.slider->StopAllCoroutines();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The stopped slide's record goes with its collected handle.
    RunDelayedCalls();
    // The order matters: the collection finds the handle unreachable, its finalizer queues the
    // native release, and the last call works that queue off. Leaving out a step would leave the
    // record alive.
    trx::CollectGarbage();
    trx::WaitForPendingFinalizers();
    RunQueuedNativeReleases();
}

// With time stopped a slide's duration is 0 (it is scaled by the time
// scale when it starts): the slide ends at its end offset at once.
TEST_F(PanelSliderTest, ASlideWithoutDurationEndsAtOnce)
{
    SlidingPanel panel = NewPanel();
    const Raised raised = RaisedBy([&] {
        panel.slider->isSliding = true;
        // With a duration of 0 the call itself places the panel at its end, -5, 7, without a frame
        // in between; the start of 30, 40 must not be what remains. One coordinate of each corner
        // is looked at.
        panel.slider->StartSlide(panel.rect, true, NorvaEngine::Vector2{30, 40}, NorvaEngine::Vector2{-5, 7}, 0.0f);
        EXPECT_EQ(panel.rect->get_offsetMin().x, -5.0f);
        EXPECT_EQ(panel.rect->get_offsetMax().y, 7.0f);
        EXPECT_FALSE(panel.slider->isSliding);
        // A slide out of nothing (a destroyed panel) is no slide.
        panel.slider->isSliding = true;
        // The flag was raised again just before, so a change would show: the null rectangle raises
        // no error and starts no slide, hence nothing takes the flag down.
        panel.slider->SlideOutTo(nullptr, Game::kSlideDown, true, 0.4f, 1.0f);
        EXPECT_TRUE(panel.slider->isSliding);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The stopped slide's record goes with its collected handle.
    RunDelayedCalls();
    trx::CollectGarbage();
    trx::WaitForPendingFinalizers();
    RunQueuedNativeReleases();
    // The wrapper outlives its native object, and op_Implicit is false once that is destroyed.
    // TearDown will not find this panel's id any more.
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(panel.gameObject));
}

TEST_F(PanelSliderTest, TheScreenOffsetsFollowTheDirections)
{
    // Taken from the running screen, so the table holds for whatever size the test host has.
    const float w = float(NorvaEngine::Screen::get_width());
    const float h = float(NorvaEngine::Screen::get_height());
    struct Case
    {
        int32_t direction;
        float x, y;
    } cases[] = {{0, 0, h}, {1, 0, -h}, {2, w, 0}, {3, -w, 0}, {4, 0, 0}, {-1, 0, 0}};
    // Directions 0 to 3 move along one axis: up, down, right and left. The values 4 and -1 give no
    // offset. At a factor of 0.5 a screen 800 wide gives -400 for direction 3.
    for (const Case& c : cases)
    {
        const NorvaEngine::Vector2 offset = Game::PanelSlider::ScreenOffset(c.direction, 0.5f);
        EXPECT_EQ(offset.x, c.x * 0.5f) << c.direction;
        EXPECT_EQ(offset.y, c.y * 0.5f) << c.direction;
    }
}
} // namespace

namespace
{
// A fresh install has nothing unlocked: playing a level is refused with a
// log line and changes nothing; unlocking the first levels opens level 1
// of worlds 3 and 4 only.
TEST_F(MenuTest, ALockedLevelIsRefusedUntilTheFirstLevelsAreUnlocked)
{
    LogCapture log;
    Game::UnlockFirstLevels* unlock = Add<Game::UnlockFirstLevels>(NewGameObject("Unlock"));
    const Raised raised = RaisedBy([&] {
        Game::SceneLoader::SelectWorld(4);
        Game::MainMenuController::PlayLevel(1);
        EXPECT_FALSE(Game::SceneLoader::currentLevel);
        unlock->Apply();
        EXPECT_TRUE(Game::WorldCatalog::ByNumber(3)->GetLevel(1)->IsUnlocked());
        EXPECT_TRUE(Game::WorldCatalog::ByNumber(4)->GetLevel(1)->IsUnlocked());
        EXPECT_FALSE(Game::WorldCatalog::ByNumber(4)->GetLevel(2)->IsUnlocked());
        EXPECT_FALSE(Game::WorldCatalog::ByNumber(5)->GetLevel(1)->IsUnlocked());
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // One refused PlayLevel call must leave exactly one line. The unlocking that follows adds
    // none, as it does not try to play the level again.
    EXPECT_EQ(log.Count("This level is locked: 1"), 1u);
}
} // namespace

// ---- the results screen ------------------------------------------------------------

namespace
{
TEST_F(MenuTest, TheStarCoversLeftStandingAreTheStarsNotEarned)
{
    // grade -> whether the covers of stars 1, 2 and 3 stay.
    const struct
    {
        int32_t grade;
        bool kept[3];
    } table[] = {{0, {false, false, false}}, {1, {false, false, true}}, {2, {false, true, true}}, {3, {true, true, true}}, {7, {true, true, true}}};
    // The rows follow star > 3 - grade: grade 1 keeps the cover of star 3 alone, as 3 > 2, and
    // grade 2 those of stars 2 and 3. Grade 7 behaves like 3.
    for (const auto& row : table)
        for (int32_t star = 1; star <= 3; ++star)
            EXPECT_EQ(Game::StarSlotMarker::Kept(row.grade, star), row.kept[star - 1]) << row.grade << " " << star;
}

// A toast brings a canvas of its own that goes away after its delay: the
// panels placed under the scene's canvas must never land under it, made
// before or after the scene's.
TEST_F(MenuTest, TheSceneCanvasIsNeverAToasts)
{
    // Both orders are tried because a search that simply took the first or the last canvas it met
    // would still pass in one of them.
    for (const bool toastFirst : {true, false})
    {
        SCOPED_TRACE(toastFirst ? "toast first" : "scene first");
        NorvaEngine::GameObject* toast = nullptr;
        NorvaEngine::GameObject* scene = nullptr;
        auto makeToast = [&] {
            toast = NewGameObject("Toast0");
            Add<NorvaEngine::Canvas>(toast);
            // ToastSlot is what tells this canvas from the scene's; apart from it and the name,
            // both objects are built alike.
            Add<Game::ToastSlot>(toast);
        };
        if (toastFirst)
        {
            makeToast();
            EXPECT_EQ(Game::ToastSpawner::SceneCanvas(), nullptr);
        }
        scene = NewGameObject("Canvas");
        NorvaEngine::Canvas* canvas = Add<NorvaEngine::Canvas>(scene);
        if (!toastFirst)
            makeToast();
        EXPECT_EQ(Game::ToastSpawner::SceneCanvas(), canvas);
        // Destroyed at once and not at the end of the frame, so the second pass starts without a
        // canvas.
        NorvaEngine::Object::DestroyImmediate(toast);
        NorvaEngine::Object::DestroyImmediate(scene);
    }
}

TEST_F(MenuTest, TheResultsScreenOpensOnceAndAMissingPrefabIsAnError)
{
    LogCapture log;
    // No screen exists and there is no prefab to make one from, so Show logs an error and returns
    // without raising.
    Game::ResultsScreen::Show();
    EXPECT_TRUE(log.Contains("The results screen can't open: the game's data has no Menu/ResultsScreen"));
    log.Clear();
    // With a screen already in the scene Show does not get as far as the missing prefab, hence no
    // message and still one screen.
    Add<Game::ResultsScreen>(NewGameObject("Results"));
    Game::ResultsScreen::Show();
    EXPECT_FALSE(log.Contains("can't open"));
    trx::Array<Game::ResultsScreen*>* screens = NorvaEngine::FindObjectsOfType<Game::ResultsScreen>();
    ASSERT_NE(screens, nullptr);
    EXPECT_EQ(screens->Length(), 1);
}

TEST_F(MenuTest, TheIntroSlidesTheElementsThereAreAndNeedsTheFirst)
{
    NorvaEngine::GameObject* root = NewGameObject("Results");
    Game::ResultsScreen* screen = Add<Game::ResultsScreen>(root);
    NorvaEngine::GameObject* score = Child("Score", root);
    Add<Game::ResultsElement4>(score);
    // Element 4 is there but element 1 is not, and the intro can't be timed without the first
    // element.
    EXPECT_EQ(RaisedBy([&] { screen->PlayIntro(); }).className, "System.NullReferenceException");
    NorvaEngine::GameObject* title = Child("Title", root);
    Add<Game::ResultsElement1>(title);
    EXPECT_EQ(RaisedBy([&] { screen->PlayIntro(); }).className, "(nothing)");
    // The score's slide counts from the title's end; element 1 rises at once.
    auto* titleSlide = NorvaEngine::GetComponent<Game::SlideInAfterDelay>(title);
    auto* scoreSlide = NorvaEngine::GetComponent<Game::SlideInAfterDelay>(score);
    ASSERT_TRUE(NorvaEngine::Object::op_Implicit(titleSlide));
    ASSERT_TRUE(NorvaEngine::Object::op_Implicit(scoreSlide));
    EXPECT_EQ(titleSlide->direction, 1);
    EXPECT_FLOAT_EQ(titleSlide->delay, 0.0f);
    // Although it is element 4, the score waits just 0.03, the length of one slide: elements that
    // are not in the scene add no delay.
    EXPECT_FLOAT_EQ(scoreSlide->delay, 0.03f);
    EXPECT_FLOAT_EQ(scoreSlide->duration, 0.03f);
}

TEST_F(MenuTest, NextLevelOnALockedLevelTogglesTheNoticeOnly)
{
    NorvaEngine::GameObject* root = NewGameObject("Results");
    Game::ResultsScreen* screen = Add<Game::ResultsScreen>(root);
    NorvaEngine::GameObject* noticeObject = Child("Notice", root);
    auto* text = Add<NorvaUI::Text>(noticeObject);
    Game::LockedLevelNotice* notice = Add<Game::LockedLevelNotice>(noticeObject);
    const Raised raised = RaisedBy([&] {
        // The daily course is of no level: nothing is locked after it.
        EXPECT_FALSE(Game::ResultsScreen::NextLevelLocked());
        Game::SceneLoader::SelectWorld(4);
        // Level 1 is current, so the next level is 2, which is still locked here.
        Game::SceneLoader::currentLevel = Game::WorldCatalog::ByNumber(4)->GetLevel(1);
        EXPECT_TRUE(Game::ResultsScreen::NextLevelLocked());
        notice->Start();
        EXPECT_TRUE(notice->IsOn());
        EXPECT_NE(trx::ToUtf8(text->get_text()), "");
        // On a locked level a press flips the notice: on after Start, off with an empty text after
        // the first press, on again after the second.
        screen->NextLevel();
        EXPECT_FALSE(notice->IsOn());
        EXPECT_EQ(trx::ToUtf8(text->get_text()), "");
        screen->NextLevel();
        EXPECT_TRUE(notice->IsOn());
        // The level stays where it was: nothing was played.
        EXPECT_EQ(Game::SceneLoader::currentLevel->levelNumber, 1);
        // Unlocked, the next level needs no word; the notice tells what the
        // next star needs, and nothing after a three-star round.
        Game::WorldCatalog::ByNumber(4)->GetLevel(2)->SetUnlocked(1);
        Game::GameClock::shownTime = 30.0f; // a round of 30 s earns no time bonus
        Game::ScoreKeeper* keeper = Add<Game::ScoreKeeper>(root);
        // 500 points leave a star to earn, so the notice talks of points; at 100000 with the same
        // 30 s there is none left to earn and it goes off.
        keeper->score = 500;
        notice->Start();
        EXPECT_TRUE(notice->IsOn());
        EXPECT_NE(trx::ToUtf8(text->get_text()).find("more points earn a second star; pickups add points"), std::string::npos);
        EXPECT_EQ(trx::ToUtf8(text->get_text()).find("open the next level"), std::string::npos);
        keeper->score = 100000;
        notice->Start();
        EXPECT_FALSE(notice->IsOn());
        // shownTime is static, so it is put back for the tests that follow.
        Game::GameClock::shownTime = 0.0f;
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    text->get_cachedTextGenerator()->Dispose();
    text->get_cachedTextGeneratorForLayout()->Dispose();
}

TEST_F(MenuTest, TheRoundLabelsShowTheLevelsBestAndBoards)
{
    struct Row
    {
        const char* name;
        NorvaUI::Text* text;
    };
    std::vector<Row> rows;
    // The second parameter just carries the type: a null pointer cast to the label's class lets T
    // be deduced and is not dereferenced. The text sits on the same object as the label and is
    // found later by its row's name.
    auto make = [&]<class T>(const char* name, T*) {
        NorvaEngine::GameObject* holder = NewGameObject(name);
        rows.push_back({name, Add<NorvaUI::Text>(holder)});
        Add<T>(holder);
    };
    make("Board1Name", static_cast<Game::Board1NameLabel*>(nullptr));
    make("Board1Time", static_cast<Game::Board1TimeLabel*>(nullptr));
    make("Board2Name", static_cast<Game::Board2NameLabel*>(nullptr));
    make("BestName", static_cast<Game::BestNameLabel*>(nullptr));
    make("BestTime", static_cast<Game::BestTimeLabel*>(nullptr));
    auto shown = [&](const char* name) {
        for (const Row& row : rows)
            if (std::string(row.name) == name)
                return trx::ToUtf8(row.text->get_text());
        return std::string("(no label)");
    };
    const Raised raised = RaisedBy([&] {
        Game::SceneLoader::SelectWorld(4);
        auto level = Game::WorldCatalog::ByNumber(4)->GetLevel(3);
        Game::SceneLoader::currentLevel = level;
        Game::RoundLabels::RefreshAll();
        // No stored time is not a time of 0; no holder is the placeholder.
        EXPECT_EQ(shown("Board1Name"), Game::RoundLabels::kNoHolder);
        EXPECT_EQ(shown("Board1Time"), Game::RoundLabels::kNoTime);
        EXPECT_EQ(shown("BestTime"), Game::RoundLabels::kNoTime);
        // After a failed request a board without a holder tells why; the
        // local best is no board and keeps the placeholder.
        Game::RemoteDataLoader::SetLastError(std::string(Game::RemoteState::kRequestFailedText));
        // Board 2 gets a holder before the refresh, which shows that the error text fills a gap
        // and does not cover a name.
        level->SetBoard2Name("XYZ");
        Game::RoundLabels::RefreshAll();
        EXPECT_EQ(shown("Board1Name"), Game::RemoteState::kRequestFailedText);
        EXPECT_EQ(shown("Board2Name"), "XYZ");
        EXPECT_EQ(shown("BestName"), Game::RoundLabels::kNoHolder);
        Game::RemoteDataLoader::SetLastError(std::nullopt);
        Game::RoundLabels::RefreshAll();
        EXPECT_EQ(shown("Board1Name"), Game::RoundLabels::kNoHolder);
        level->SetLocalBestTimeIfLower(12.5f);
        level->SetLocalBestName("OLD");
        level->SetBoard1Time(71.25f);
        level->SetBoard1Name("ABC");
        Game::RoundLabels::RefreshAll();
        EXPECT_EQ(shown("Board1Name"), "ABC");
        EXPECT_EQ(shown("Board1Time"), "1:11.25");
        EXPECT_EQ(shown("BestTime"), "12.50");
        EXPECT_EQ(shown("BestName"), "OLD");
        // Right after a new best the player's own name shows.
        Game::PlayerName::Set("NEW");
        // The stored name is still OLD; with newBest set the label takes the player's name in its
        // place.
        Game::GameSession::newBest = true;
        Game::RoundLabels::RefreshAll();
        EXPECT_EQ(shown("BestName"), "NEW");
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    for (const Row& row : rows)
    {
        row.text->get_cachedTextGenerator()->Dispose();
        row.text->get_cachedTextGeneratorForLayout()->Dispose();
    }
}
} // namespace

namespace
{
TEST_F(MenuTest, TheExperienceBarTakesItsShareOfAFrameCappedByWhatIsPending)
{
    // need, pending, speed, dt, bar maximum -> the amount added.
    const struct
    {
        // The step is need * speed * dt rounded up, then capped by what is pending and by the
        // bar's maximum. The last row makes that product far larger than an int32_t holds and must
        // still end at the maximum, 1000000000.
        int32_t need, pending, speed;
        float dt, maximum;
        int32_t added;
    } table[] = {
        {8000, 500, 1, 1.0f / 60.0f, 8000, 134},  // ceil(8000 / 60): 500 flows in over 4 frames
        {8000, 32, 1, 1.0f / 60.0f, 8000, 32},    // the last frame takes only what is left
        {8000, 500, 10, 1.0f / 60.0f, 8000, 500}, // sped up ten times
        {8000, 20000, 1, 1.0f, 8000, 8000},       // never past the bar's maximum
        {8000, 500, 1, 0.0f, 8000, 0},            // a paused frame adds nothing
        {8000, 0, 1, 1.0f / 60.0f, 8000, 0},      // an award of 0 still steps once
        {8000, -50, 1, 1.0f / 60.0f, 8000, -50},  // a negative award drains at once
        {INT32_MAX, INT32_MAX, INT32_MAX, 1.0f, 1e9f, 1000000000},
    };
    for (const auto& row : table)
        EXPECT_EQ(Game::ExperienceBar::StepAmount(row.need, row.pending, row.speed, row.dt, row.maximum), row.added) << row.need << " " << row.pending;
    int32_t pending = 500;
    int32_t frames = 0;
    // 500 goes to 366, 232, 98 and 0: three steps of 134 and one of the 98 left. A step of 0 with
    // points pending would keep this loop from ending.
    for (; pending > 0; ++frames)
        pending -= Game::ExperienceBar::StepAmount(8000, pending, 1, 1.0f / 60.0f, 8000);
    EXPECT_EQ(frames, 4);
}
} // namespace

// ---- message popups ----------------------------------------------------------------

namespace
{
TEST_F(MenuTest, QueuedMessagesWaitForThePopupOnScreenAndShowOneByOne)
{
    // The queue is one shared instance, so it is emptied at both ends of the test.
    Game::PopupQueue& queue = Game::PopupQueue::Instance();
    queue.Clear();
    // Nothing on screen and no host: a message shows (to nobody) at once.
    queue.Enqueue("first");
    EXPECT_EQ(queue.PendingCount(), 0u);
    // The mere presence of a MessagePopup counts as a popup on screen; from here on messages are
    // queued.
    Add<Game::MessagePopup>(NewGameObject("Shown"));
    ASSERT_TRUE(Game::PopupQueue::IsPopupShowing());
    queue.Enqueue("second");
    queue.Enqueue("third", 1);
    queue.Enqueue(Game::PopupRequest("fourth", 5));
    EXPECT_EQ(queue.PendingCount(), 3u);
    // ShowNext takes one message at a time even though the popup still stands. The fourth call
    // meets an empty queue and must neither raise nor wrap the unsigned count.
    for (size_t left : {2u, 1u, 0u, 0u})
    {
        const Raised raised = RaisedBy([&] { queue.ShowNext(); });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
        EXPECT_EQ(queue.PendingCount(), left);
    }
    queue.Clear();
}

TEST_F(MenuTest, APopupThatCanNotBeClosedEmptiesItsHintOrRaises)
{
    NorvaEngine::GameObject* root = NewGameObject("Popup");
    Game::MessagePopup* popup = Add<Game::MessagePopup>(root);
    NorvaEngine::GameObject* body = Child("Body", root);
    auto* bodyText = Add<NorvaUI::Text>(body);
    // No child has the hint's name yet, and a missing hint is reported instead of being passed
    // over.
    EXPECT_EQ(RaisedBy([&] { popup->ClearNamedLabel(); }).className, "System.InvalidOperationException");
    NorvaEngine::GameObject* hint = Child(GameLiterals::kPopupHintLabelName, root);
    auto* hintText = Add<NorvaUI::Text>(hint);
    hintText->set_text(trx::String::FromUtf8("Tap to close"));
    const Raised raised = RaisedBy([&] {
        popup->SetText(trx::String::FromUtf8("Hello"));
        popup->ClearNamedLabel();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The message goes to the first text below the popup, the hint is emptied.
    EXPECT_EQ(trx::ToUtf8(bodyText->get_text()), "Hello");
    EXPECT_EQ(trx::ToUtf8(hintText->get_text()), "");
    for (NorvaUI::Text* text : {bodyText, hintText})
    {
        text->get_cachedTextGenerator()->Dispose();
        text->get_cachedTextGeneratorForLayout()->Dispose();
    }
}

TEST_F(MenuTest, MilestonesShowTheirMessagesOrTheRatingPrompt)
{
    // plays, world, level, the level's plays -> a message, the rating prompt.
    const struct
    {
        int32_t plays, world, level, levelPlays;
        bool message, rate;
    } table[] = {{30, 4, 1, 1, true, false},  {70, 4, 1, 1, true, false},  {40, 4, 1, 1, false, true}, {81, 4, 1, 1, false, true},
                 {122, 9, 10, 1, false, true}, {5, 9, 10, 1, true, false}, {5, 9, 10, 2, false, false}, {29, 4, 1, 1, false, false}};
    // The number of plays goes first: 122 asks for a rating even on the first play of level 10 of
    // world 9, which at 5 plays brings a message. No row gives both.
    for (const auto& row : table)
    {
        // An out parameter, cleared for each row so that a prompt from the row before can't show
        // up in the next.
        bool rate = false;
        const std::string text = Game::MilestoneMessages::MessageFor(row.plays, row.world, row.level, row.levelPlays, rate);
        EXPECT_EQ(!text.empty(), row.message) << row.plays;
        EXPECT_EQ(rate, row.rate) << row.plays;
    }
}
} // namespace

namespace
{
TEST_F(MenuTest, TheUnlockFanfarePlaysOncePerLevelAndNotForALockedOne)
{
    NorvaEngine::GameObject* root = NewGameObject("Results");
    // Only found, never started: its start would open a round's score keeper.
    Add<Game::ResultsScreen>(root)->set_enabled(false);
    NorvaEngine::GameObject* lock = Child("Lock", root);
    auto* image = Add<NorvaUI::UIImage>(lock);
    // Picture, display and fanfare share one object; Start of the fanfare settles whether the
    // display and the picture stay.
    Game::FanfareDisplay* display = Add<Game::FanfareDisplay>(lock);
    Game::UnlockFanfare* fanfare = Add<Game::UnlockFanfare>(lock);
    const Raised raised = RaisedBy([&] {
        Game::SceneLoader::SelectWorld(4);
        auto level = Game::WorldCatalog::ByNumber(4)->GetLevel(1);
        // The mark is kept on the current level, 1, while the lock on show belongs to the level
        // after it, 2.
        Game::SceneLoader::currentLevel = level;
        Game::GameSession::Instance().mode = Game::kModeLevel;
        // The next level is locked: the lock stays and nothing is marked.
        fanfare->Start();
        EXPECT_TRUE(display->get_enabled());
        EXPECT_FALSE(level->IsIntroPlayed());
        // Unlocked for the first time: the fanfare starts and is marked played.
        Game::WorldCatalog::ByNumber(4)->GetLevel(2)->SetUnlocked(1);
        fanfare->Start();
        // Marked as soon as the fanfare starts and not when it ends, so leaving the screen midway
        // does not bring it back.
        EXPECT_TRUE(level->IsIntroPlayed());
        EXPECT_TRUE(display->get_enabled());
        // Played before: the lock goes at once.
        fanfare->Start();
        EXPECT_FALSE(display->get_enabled());
        EXPECT_FALSE(image->get_enabled());
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The started fanfare's record goes with its collected handle, before
    // the leak check.
    fanfare->StopAllCoroutines();
    RunDelayedCalls();
    trx::CollectGarbage();
    trx::WaitForPendingFinalizers();
    RunQueuedNativeReleases();
}
} // namespace

// ---- the name entry ------------------------------------------------------------------

namespace
{
TEST_F(MenuTest, TheNameRingStepsThroughTheLettersAndTheBlank)
{
    using Game::PlayerNameEntry;
    // text -> after, before.
    const char* table[][3] = {{"A", "B", "-"}, {"Z", "-", "Y"}, {"-", "A", "Z"}, {"M", "N", "L"}, {"?", "A", "A"}, {"", "A", "A"}, {"AB", "A", "A"}};
    // The ring runs from A to Z, then the blank "-", then A again. Text that is not exactly one
    // ring symbol, such as "?", "AB" or nothing, leads to A both ways.
    for (const auto& row : table)
    {
        EXPECT_EQ(PlayerNameEntry::SymbolAfter(row[0]), row[1]) << row[0];
        EXPECT_EQ(PlayerNameEntry::SymbolBefore(row[0]), row[2]) << row[0];
    }
}

// Builds a name entry with three slots and three cursor markers below it. Slot and marker texts
// are stored in turn, so the slots sit at the even positions of texts, which is why Shown steps by
// two.
class NameEntryTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        NorvaEngine::GameObject* root = NewGameObject("Name");
        entry = Add<Game::PlayerNameEntry>(root);
        for (int32_t i = 0; i < 3; ++i)
        {
            NorvaEngine::GameObject* slot = Child("Slot", root);
            texts.push_back(Add<NorvaUI::Text>(slot));
            Add<Game::NameSlotLabel>(slot)->index = i;
            NorvaEngine::GameObject* marker = Child("Marker", root);
            texts.push_back(Add<NorvaUI::Text>(marker));
            Add<Game::NameCursorMarker>(marker)->index = i;
        }
    }
    void TearDown() override
    {
        for (NorvaUI::Text* text : texts)
        {
            text->get_cachedTextGenerator()->Dispose();
            text->get_cachedTextGeneratorForLayout()->Dispose();
        }
        MenuTest::TearDown();
    }
    std::string Shown()
    {
        std::string name;
        for (size_t i = 0; i < texts.size(); i += 2)
            name += trx::ToUtf8(texts[i]->get_text());
        return name;
    }

    Game::PlayerNameEntry* entry = nullptr;
    std::vector<NorvaUI::Text*> texts;
};

TEST_F(NameEntryTest, KeysPressedOnTheRelayBelowTheEntryTypeAndErase)
{
    // The relay hangs below the entry and is given no reference to it, so the router has to find
    // the entry by itself.
    NorvaEngine::GameObject* keys = Child("Keys", entry->get_gameObject());
    Game::KeyRouter* router = Add<Game::KeyRouter>(keys);
    const Raised raised = RaisedBy([&] {
        entry->Start();
        router->Press(trx::String::FromUtf8("Q"));
        // Just the first character of a key's text is typed, so Rook adds R; the third letter is
        // still the default A.
        router->Press(trx::String::FromUtf8("Rook"));
        EXPECT_EQ(Game::PlayerNameEntry::GetName(), "QRA");
        // After two letters the cursor is on slot 2. Erasing blanks that slot and steps back to 1.
        router->Press(trx::String::FromUtf8(GameLiterals::kKeyRouterSpecialKey));
        EXPECT_EQ(Shown(), "QR-");
        EXPECT_EQ(entry->cursor, 1);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(NameEntryTest, TypedLettersFillTheSlotsAndOnlyRingSymbolsAreTaken)
{
    LogCapture log;
    const Raised raised = RaisedBy([&] {
        // A fresh install shows the default name.
        entry->LoadFromPrefs();
        entry->Refresh();
        EXPECT_EQ(Shown(), "AAA");
        // X and Y each move the cursor on; Z lands in slot 2, where the cursor stays, so W
        // overwrites it and the name is XYW.
        for (char c : std::string("XYZW"))
            entry->TypeCharacter(c);
        EXPECT_EQ(Shown(), "XYW");
        EXPECT_EQ(entry->cursor, 2);
        EXPECT_EQ(Game::PlayerNameEntry::GetName(), "XYW");
        // A quote, a lower-case letter or a character past ASCII never reaches the name.
        for (int32_t c : {int32_t('"'), int32_t('&'), int32_t('q'), 0x263A, -1})
            entry->TypeCharacter(c);
        EXPECT_EQ(Game::PlayerNameEntry::GetName(), "XYW");
        // Steps back the symbol under the cursor: W in slot 2 becomes V.
        entry->PreviousSymbol();
        EXPECT_EQ(Shown(), "XYV");
        entry->MoveLeft();
        entry->MoveLeft();
        // The third step left has nowhere to go: from 2 the cursor reaches 0 after two steps and
        // stays there.
        entry->MoveLeft();
        EXPECT_EQ(entry->cursor, 0);
        // Erase on slot 0 blanks it and keeps the cursor there.
        entry->TypeCharacter(Game::PlayerNameEntry::kEraseCharacter);
        EXPECT_EQ(Shown(), "-YV");
        EXPECT_EQ(entry->cursor, 0);
        EXPECT_EQ(Game::PlayerNameEntry::GetName(), "-YV");
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_TRUE(log.Contains("typed character 34 ignored"));
}

TEST_F(NameEntryTest, ACursorOffTheSlotsIsAnError)
{
    // Slots run from 0 to 2, so 3 is the first value past them. The error has to name the bad
    // cursor, which the search in its message checks.
    entry->cursor = 3;
    const Raised raised = RaisedBy([&] { entry->Refresh(); });
    EXPECT_EQ(raised.className, "NorvaEngine.NorvaException");
    EXPECT_NE(raised.message.find("3"), std::string::npos) << raised.message;
}

// Whatever offset the panel is given, it goes back to x 0 and its start height.
TEST_F(MenuTest, AnAnchoredOffsetKeepsItsPanelAtItsStartHeight)
{
    ::GameObject* native = CreateGameObject("Panel", "RectTransform", nullptr);
    const int32_t id = native->GetInstanceID();
    auto* gameObject = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(native));
    auto* rect = static_cast<NorvaEngine::RectTransform*>(GetManagedWrapper(native->GetTransform()));
    LogCapture log;
    const Raised raised = RaisedBy([&] {
        // Set before Start, which takes the height of 34 from here as the one to return to.
        rect->set_anchoredPosition(NorvaEngine::Vector2{12, 34});
        Game::AnchoredOffset* offset = Add<Game::AnchoredOffset>(gameObject);
        offset->Start();
        EXPECT_FLOAT_EQ(offset->startY, 34.0f);
        for (float x : {-250.0f, 0.0f, 3.5f})
        {
            // x goes into both coordinates, so over the three values the checks fail if either
            // coordinate is left alone.
            rect->set_anchoredPosition(NorvaEngine::Vector2{x, x});
            offset->SetOffset(x);
            EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, 0.0f);
            EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, 34.0f);
        }
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The line comes from the last pass of the loop, with offset 3.5; the height is still the
    // start value of 34.
    EXPECT_TRUE(log.Contains("Anchored offset: start 34.000000, factor 0.000000, offset 3.500000, height 34.000000"));
    // This object was made natively and not by NewGameObject, so the test destroys it itself, by
    // id in case it is gone already.
    if (Object* object = FindObjectByInstanceID(id))
        DestroyObjectChecked(object);
}

// Quick play needs the scene's navigator, and the navigator its menu.
TEST_F(MenuTest, QuickPlayWithoutANavigatorOrMenuRaises)
{
    Game::MenuShortcuts* shortcuts = Add<Game::MenuShortcuts>(NewGameObject("Shortcuts"));
    EXPECT_EQ(RaisedBy([&] { shortcuts->QuickPlay(); }).className, "System.NullReferenceException");
    // Supplies what the first call missed. The navigator has no menu to work with, so the second
    // call raises the same class.
    Add<Game::WorldPanelNavigator>(NewGameObject("Navigator"));
    EXPECT_EQ(RaisedBy([&] { shortcuts->QuickPlay(); }).className, "System.NullReferenceException");
}
} // namespace

namespace
{
TEST_F(MenuTest, WorldEightIsPassedOnceEveryOneOfItsLevelsIs)
{
    EXPECT_FALSE(Game::WorldEightCheck::WorldEightPassed());
    // Writes the best scores straight into the preferences: eight levels passed and the ninth at
    // 0, so a check that stopped before the last level would fail.
    for (int32_t n = 1; n <= 9; ++n)
        Game::Prefs().SetInt("level." + std::to_string(n) + ".Ember.best", n == 9 ? 0 : 1000000);
    EXPECT_FALSE(Game::WorldEightCheck::WorldEightPassed());
    Game::Prefs().SetInt("level.9.Ember.best", 1000000);
    EXPECT_TRUE(Game::WorldEightCheck::WorldEightPassed());
    // The scores are taken out again, so that world 8 does not count as passed afterwards.
    for (int32_t n = 1; n <= 9; ++n)
        Game::Prefs().DeleteKey("level." + std::to_string(n) + ".Ember.best");
}
} // namespace

namespace
{
TEST_F(MenuTest, BoardsAnsweringAfterTheMenuWentRefreshNothingAndRaiseNothing)
{
    // No loading indicator and no level buttons: the menu has been left.
    const Raised raised = RaisedBy([] {
        // Called directly, one after the other: success and failure each have to cope with a
        // missing indicator and with no buttons to refresh.
        Game::BoardModeStore::OnBoardsLoaded();
        Game::BoardModeStore::OnBoardsFailed();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
} // namespace
