// The behaviours around the lessons on the scripting host: the counter of
// held checks, the doubling staged target, the special level's object, the
// progress filler and debug panel over the preferences, and the small
// utility behaviours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/lessons/ConditionCounter.h"
#include "Libraries/Game/lessons/LessonScene.h"
#include "Libraries/Game/lessons/LessonStage.h"
#include "Libraries/Game/lessons/SupportBehaviours.h"
#include "Libraries/Game/lessons/UtilityButtons.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/UI/Text.h"
#include "Tests/Libraries/Game/PlayTestSupport.h"

namespace
{
// Fixture for the lesson tests. The filler's flag, the condition counter and the selected world
// and level are static, so they outlive a test and are cleared here to keep the tests independent
// of their order.
class LessonBehaviourTest : public PlayTest
{
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        // A filler that ran in an earlier test would otherwise make the next one do nothing.
        Game::ProgressFiller::alreadyRun = false;
        Game::ConditionCounter::SetCounter(0);
    }
    void TearDown() override
    {
        Game::ProgressFiller::alreadyRun = false;
        Game::ConditionCounter::SetCounter(0);
        // These are let go before the base fixture is taken down, the reverse of the order in
        // SetUp.
        Game::SceneLoader::currentWorld.reset();
        Game::SceneLoader::currentLevel.reset();
        PlayTest::TearDown();
    }
};

// Answers a fixed list of checks and notes what it is told.
struct ScriptedCount final : Game::CountCallbacks
{
    std::vector<bool> answers;
    size_t asked = 0;
    std::vector<std::string> events;
    // Hands out the answers in turn. Asking beyond the list throws out_of_range, so a counter that
    // asks too often fails the test.
    bool Holds() override { return answers.at(asked++); }
    // Records the counter's value at the moment of the call, which shows that the count has
    // already been raised by then.
    void Counted() override { events.push_back("count " + std::to_string(Game::ConditionCounter::GetCounter())); }
    void Done() override { events.push_back("done"); }
};

TEST_F(LessonBehaviourTest, TheCounterCountsOnlyHeldChecksAndFinishesAtItsTarget)
{
    Game::ConditionCounter* counter = Add<Game::ConditionCounter>(NewGameObject("Counter"));
    ScriptedCount count;
    count.answers = {true, false, true, false, false, true, true, true, true};
    const Raised raised = RaisedBy([&] {
        // Before Begin there is nothing to count, so Start must leave the counter idle.
        counter->Start();
        EXPECT_FALSE(counter->running);
        counter->Begin(&count, 5, 1.0f);
        EXPECT_TRUE(counter->running);
        // Added and begun in one frame, it starts in the next.
        counter->Start();
        EXPECT_TRUE(counter->running);
        EXPECT_EQ(counter->interval, 1.0f);
        // The checks of the intervals: a failed one does not reset the count.
        std::vector<bool> finished;
        // The cap of 20 ends the loop if the counter never stops by itself.
        while (counter->running && finished.size() < 20)
            finished.push_back(counter->Check());
        // The fifth held answer is the eighth in the list, after three failed ones. A count that
        // started again after a failure would not reach five here.
        EXPECT_EQ(finished, (std::vector<bool>{false, false, false, false, false, false, false, true}));
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(count.events, (std::vector<std::string>{"count 1", "count 2", "count 3", "count 4", "count 5", "done"}));
    // Finishing does not clear the static count; the next user must set it back.
    EXPECT_EQ(Game::ConditionCounter::GetCounter(), 5);
}

TEST_F(LessonBehaviourTest, ASecondCounterInTheSceneRaisesAtItsStartAndACounterWithoutAConditionKeepsRunning)
{
    Game::ConditionCounter* first = Add<Game::ConditionCounter>(NewGameObject("First"));
    Game::ConditionCounter* second = Add<Game::ConditionCounter>(NewGameObject("Second"));
    // The first counter already exists in the scene, so the second one raises in its Start.
    const Raised duplicate = RaisedBy([&] { second->Start(); });
    EXPECT_EQ(duplicate.className, "NorvaEngine.NorvaException");
    const Raised idle = RaisedBy([&] {
        // Without callbacks there is nothing to ask: Begin must not dereference the null pointer,
        // and the count stays at 0.
        first->Begin(nullptr, 4, 1.0f);
        EXPECT_TRUE(first->running);
        EXPECT_EQ(Game::ConditionCounter::GetCounter(), 0);
    });
    EXPECT_EQ(idle.className, "(nothing)") << idle.message;
}

TEST_F(LessonBehaviourTest, TheDoublingTargetIsKindFourAndItsWorthDoublesWithEachReset)
{
    Game::DoublingStagedTarget* target = Add<Game::DoublingStagedTarget>(NewGameObject("Target"));
    const Raised raised = RaisedBy([&] {
        EXPECT_EQ(target->Kind(), 4);
        std::vector<int32_t> worth{target->Points()};
        // A stage other than 0 is set first so that the reset below has something to undo.
        target->stage = 2;
        for (int i = 0; i < 2; ++i)
        {
            target->ResetTarget();
            EXPECT_EQ(target->stage, 0);
            worth.push_back(target->Points());
        }
        // The points double with each reset: 75, then 150, then 300.
        EXPECT_EQ(worth, (std::vector<int32_t>{75, 150, 300}));
        // This is 1073741824. Doubled it would be 2147483648, one more than an int32 can hold, so
        // the points stay at the maximum instead of wrapping to a negative number.
        target->points = INT32_MAX / 2 + 1;
        target->ResetTarget();
        EXPECT_EQ(target->points, INT32_MAX);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(LessonBehaviourTest, OnlyWorldThreeLevelFiveGetsItsSpecialObjectOnePerCall)
{
    const Raised raised = RaisedBy([&] {
        Game::SpecialLevelMarker* first = Game::SpecialLevelObject::CreateFor(3, 5);
        Game::SpecialLevelMarker* second = Game::SpecialLevelObject::CreateFor(3, 5);
        // Inside the lambda a failed ASSERT only leaves the lambda, and the check after it still
        // runs.
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // A repeated call builds a new object and does not hand back the first one.
        EXPECT_NE(first->get_gameObject(), second->get_gameObject());
        EXPECT_EQ(Game::SpecialLevelObject::CreateFor(3, 4), nullptr);
        EXPECT_EQ(Game::SpecialLevelObject::CreateFor(4, 5), nullptr);
        // The objects were made inside CreateFor and not through NewGameObject, so the test
        // destroys them itself.
        NorvaEngine::Object::DestroyImmediate(first->get_gameObject());
        NorvaEngine::Object::DestroyImmediate(second->get_gameObject());
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(LessonBehaviourTest, TheProgressFillerFillsWorldsFourToEightOnceAndLeavesTheirLastLevelToTheUnlock)
{
    const Raised raised = RaisedBy([&] {
        Add<Game::ProgressFiller>(NewGameObject("Filler"))->Start();
        for (int32_t world = 4; world <= 8; ++world)
        {
            const auto catalog = Game::WorldCatalog::ByNumber(world);
            EXPECT_TRUE(catalog->IsUnlocked()) << world;
            // Level 8 is the last one that gets a score and a time. Level 9 is opened but stays
            // unplayed: its best score reads as 0 and its best time is empty.
            const auto eighth = catalog->GetLevel(8);
            EXPECT_EQ(eighth->GetBestScore(), 2000) << world;
            EXPECT_EQ(eighth->GetLocalBestTime(), std::optional<float>(20.0f)) << world;
            const auto ninth = catalog->GetLevel(9);
            EXPECT_TRUE(ninth->IsUnlocked()) << world;
            EXPECT_EQ(ninth->GetBestScore(), 0) << world;
            EXPECT_FALSE(ninth->GetLocalBestTime().has_value()) << world;
        }
        EXPECT_FALSE(Game::WorldCatalog::ByNumber(9)->IsUnlocked());
        // A second filler in the same run does nothing.
        Game::ProgressFiller* again = Add<Game::ProgressFiller>(NewGameObject("Again"));
        // The changed score acts as a marker: if the second filler ran, level 1 of world 4 would
        // show 9999 instead of 2000.
        again->bestScore = 9999;
        again->Start();
        EXPECT_EQ(Game::WorldCatalog::ByNumber(4)->GetLevel(1)->GetBestScore(), 2000);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(LessonBehaviourTest, TheDebugPanelSetsEveryUpgradeToTheTopOrToFiveAndUnlocksTheTwoLastLevels)
{
    const Raised raised = RaisedBy([&] {
        Game::DebugPanel::MaxUpgrades();
        // Goes through the game's own list of upgrade indices, so an index added there is checked
        // too.
        for (int32_t k : Game::UpgradeIndices::All())
            EXPECT_EQ(Game::UpgradeStore::GetLevel(k), 10.0f) << k;
        Game::DebugPanel::ResetUpgrades();
        for (int32_t k : Game::UpgradeIndices::All())
            EXPECT_EQ(Game::UpgradeStore::GetLevel(k), 5.0f) << k;
        Game::DebugPanel::UnlockLastLevels();
        EXPECT_TRUE(Game::WorldCatalog::ByNumber(4)->GetLevel(9)->IsUnlocked());
        EXPECT_TRUE(Game::WorldCatalog::ByNumber(7)->GetLevel(9)->IsUnlocked());
        // World 5 serves as the counter-check: its last level must stay locked, so the panel does
        // not simply open level 9 everywhere.
        EXPECT_FALSE(Game::WorldCatalog::ByNumber(5)->GetLevel(9)->IsUnlocked());
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(LessonBehaviourTest, TheUtilityBehavioursRaiseGroupTheBestScoreAndStepToTheNextWorld)
{
    // Covers both sides of the first separator, 999 and 1000, two separators, and a negative
    // number whose sign must not count as a digit.
    const struct
    {
        int32_t best;
        const char* text;
    } scores[] = {{0, "Best: 0"}, {999, "Best: 999"}, {1000, "Best: 1,000"}, {1234567, "Best: 1,234,567"}, {-4500, "Best: -4,500"}};
    for (const auto& row : scores)
        EXPECT_EQ(Game::BestScoreText::TextFor(row.best), row.text);
    Game::ExceptionButton* button = Add<Game::ExceptionButton>(NewGameObject("Raise"));
    const Raised fixed = RaisedBy([&] { button->Raise(); });
    EXPECT_EQ(fixed.className, "NorvaEngine.NorvaException");
    EXPECT_EQ(fixed.message, "The exception button was pressed");
    // A text set on the button replaces the built-in message tested just above.
    button->message = trx::String::FromUtf8("Own words");
    EXPECT_EQ(RaisedBy([&] { button->Raise(); }).message, "Own words");
    // world -> the world its next-world step starts.
    const int32_t steps[][2] = {{4, 5}, {7, 8}, {8, 9}, {10, 9}, {3, 9}};
    // Declared outside the lambda so that the holder can still be destroyed at the end when
    // something in between raises.
    Game::CourseFlagHolder* holder = nullptr;
    const Raised raised = RaisedBy([&] {
        holder = Game::CourseFlagHolder::SceneHolder();
        // A second call must find the holder of the first one and not make another.
        EXPECT_EQ(Game::CourseFlagHolder::SceneHolder(), holder);
        for (const auto& step : steps)
        {
            // The step reads the world from the shared session and writes the new one back there,
            // so the starting world is set anew for each row. Worlds 4, 7 and 8 move up by one,
            // while 10 and 3 both land on 9.
            Game::GameSession::Instance().world = step[0];
            holder->GoToNextWorld();
            EXPECT_EQ(holder->nextWorld, step[1]) << step[0];
            EXPECT_EQ(Game::GameSession::Instance().world, step[1]) << step[0];
        }
        const int32_t day = Game::CourseFlagHolder::DayOfYear();
        // The value depends on the clock, so just its range is checked; 366 is the last day of a
        // leap year.
        EXPECT_GE(day, 1);
        EXPECT_LE(day, 366);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The pointer is still null if the lambda raised before the holder was found.
    if (holder != nullptr)
        NorvaEngine::Object::DestroyImmediate(holder->get_gameObject());
}
TEST_F(LessonBehaviourTest, OnlyTheCraftPassingTheStartLineMarksTheCourseStarted)
{
    Game::StartLine* line = Add<Game::StartLine>(NewGameObject("StartLine"));
    NorvaEngine::GameObject* wall = NewGameObject("Wall");
    NorvaEngine::GameObject* craft = NewGameObject("Craft");
    // Wall and craft get the same kind of collider, so the player body added below is what tells
    // them apart.
    auto* wallCollider = NorvaEngine::AddComponent<NorvaEngine::CircleCollider2D>(wall);
    auto* craftCollider = NorvaEngine::AddComponent<NorvaEngine::CircleCollider2D>(craft);
    Game::CourseFlagHolder* holder = nullptr;
    const Raised raised = RaisedBy([&] {
        Add<Game::PlayerBody>(craft);
        holder = Game::CourseFlagHolder::SceneHolder();
        // The wall goes first, while the flag is still false. After the craft has set it, a wall
        // that wrongly counted would go unnoticed.
        line->OnTriggerEnter2D(wallCollider);
        EXPECT_FALSE(holder->started);
        line->OnTriggerEnter2D(craftCollider);
        EXPECT_TRUE(holder->started);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // A null collider is not skipped: the trigger raises the null-reference error.
    EXPECT_EQ(RaisedBy([&] { line->OnTriggerEnter2D(nullptr); }).className, "System.NullReferenceException");
    if (holder != nullptr)
        NorvaEngine::Object::DestroyImmediate(holder->get_gameObject());
}
TEST_F(LessonBehaviourTest, ALessonInASceneWithoutItsControlPadRaisesTheNullReferenceError)
{
    // The play scene's library installs the stage the lessons run on.
    const Raised raised = RaisedBy([] { Game::CurrentLessonStage().Prepare(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException") << raised.message;
}
TEST_F(LessonBehaviourTest, TheNextLevelsLockTextGoesOnlyWhileThatLevelIsLocked)
{
    NorvaEngine::GameObject* screen = NewGameObject("Results");
    NorvaEngine::GameObject* label = NewGameObject("LockText");
    Add<Game::ResultsScreen>(screen);
    auto* text = NorvaEngine::AddComponent<NorvaUI::Text>(label);
    Game::NextLevelLockText* lock = Add<Game::NextLevelLockText>(label);
    // Not under a results screen: the null-reference error.
    EXPECT_EQ(RaisedBy([&] { lock->Start(); }).className, "System.NullReferenceException");
    label->get_transform()->SetParentKeeping(screen->get_transform(), false);
    // locked next level -> the text afterwards.
    const struct
    {
        bool unlocked;
        const char* text;
    } table[] = {{true, "Level 2 is open"}, {false, ""}};
    for (const auto& row : table)
    {
        const Raised raised = RaisedBy([&] {
            // Start works from the selected world and level, so both are set before it. Level 1 is
            // current, which makes level 2 the next one, and its lock is what the row changes.
            Game::SceneLoader::SelectWorld(4);
            Game::SceneLoader::currentLevel = Game::WorldCatalog::ByNumber(4)->GetLevel(1);
            Game::WorldCatalog::ByNumber(4)->GetLevel(2)->SetUnlocked(row.unlocked ? 1 : 0);
            // The text is put back for every row, since a locked level clears it and the result
            // would otherwise carry over.
            text->set_text(trx::String::FromUtf8("Level 2 is open"));
            lock->Start();
            EXPECT_EQ(trx::ToUtf8(text->get_text()), row.text) << row.unlocked;
        });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    }
}
} // namespace

// Needs no fixture, as ShouldShow is a static call that gets all it depends on as arguments. The
// table holds the four combinations of the two inputs, and just a desktop that has not shown the
// hint yet gives true.
TEST(KeyHint, OnlyADesktopsFirstRoundShowsTheKeysAndOnlyOnce)
{
    const struct
    {
        bool desktop, shownBefore, shown;
    } table[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto& row : table)
        EXPECT_EQ(Game::KeyHint::ShouldShow(row.desktop, row.shownBefore), row.shown) << row.desktop << " " << row.shownBefore;
}
