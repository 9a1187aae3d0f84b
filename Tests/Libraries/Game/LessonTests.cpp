// The lessons of world 3 walked over a recording stage: the instructions
// and the switches they show, the count of held seconds, the chunks they
// yield and the round they end.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/course/CourseBase.h"
#include "Libraries/Game/lessons/LessonCourses.h"
#include "Libraries/Game/play/PromptKeys.h"
#include "Tests/Libraries/Game/GameModelTestSupport.h"

namespace Game
{
namespace
{
// A play scene in miniature: one popup on screen at a time with a queue
// behind it, four switches, a counter checked when the test says so.
class RecordingStage final : public LessonStage
{
public:
    // Log of what a lesson did to the stage, in call order. The tests compare whole sequences, so
    // a reordered call fails just as a missing one does.
    std::vector<std::string> calls;
    bool showing = false;
    bool closable = false;
    std::string onScreen;
    // Texts waiting behind the one on screen, oldest first. They come out closable, because
    // ShowNextMessage passes true to Show; a fixed message does not pass through here.
    std::deque<std::string> pending;
    bool shown[4] = {true, true, true, true};
    bool held[4] = {false, false, false, false};
    std::vector<std::function<void()>> watchers;
    int32_t rounds = 0;

    void Prepare() override { calls.push_back("prepare"); }
    bool IsPopupShowing() override { return showing; }
    void ShowMessage(const std::string& text) override { Show(text, true); }
    void EnqueueMessage(const std::string& text) override
    {
        if (showing)
            pending.push_back(text);
        else
            Show(text, true);
    }
    void ShowFixedMessage(const std::string& text) override { Show(text, false); }
    void ShowNextMessage() override
    {
        // An empty queue changes nothing: after the last Dismiss, showing stays false, which is
        // the state the lessons wait for.
        if (pending.empty())
            return;
        const std::string next = pending.front();
        pending.pop_front();
        Show(next, true);
    }
    void HideHudPanels() override { calls.push_back("hide hud"); }
    void ShowHudPanels() override { calls.push_back("show hud"); }
    void SetSwitchShown(int32_t index, bool on) override
    {
        shown[index] = on;
        // Hiding a switch also lets it go, so it does not come back as held when a later call
        // shows it again.
        if (!on)
            held[index] = false;
        // The index picks a letter out of the literal and must be 0 to 3: index 1 turned on gives
        // "show B". Index 4 would append the terminating zero.
        calls.push_back(std::string(on ? "show " : "hide ") + "ABCD"[index]);
    }
    bool IsSwitchHeld(int32_t index) override { return shown[index] && held[index]; }
    void AddBlink(int32_t pair) override { calls.push_back(pair == 0 ? "blink left" : "blink right"); }
    void RemoveBlink(int32_t pair) override { calls.push_back(pair == 0 ? "unblink left" : "unblink right"); }
    // Takes over the callbacks and resets the count, but no time runs by itself: a test plays one
    // interval by calling Check. Starting again replaces the previous count.
    void StartCounter(std::function<bool()> check, std::function<void()> done, std::function<void()> counted, int32_t countTarget,
                      float checkInterval) override
    {
        condition = std::move(check);
        onDone = std::move(done);
        onCount = std::move(counted);
        target = countTarget;
        interval = checkInterval;
        counter = 0;
        running = true;
        calls.push_back("count to " + std::to_string(countTarget));
    }
    bool IsCounterRunning() override { return running; }
    int32_t CountedSoFar() override { return counter; }
    void ShowCountdownTick(int32_t remaining) override { calls.push_back("tick " + std::to_string(remaining)); }
    void Shake() override { calls.push_back("shake"); }
    void EndRound() override
    {
        ++rounds;
        calls.push_back("end round");
    }
    void Watch(std::function<void()> advance) override { watchers.push_back(std::move(advance)); }

    // One interval of the counter gone by, as the counter's own check.
    void Check()
    {
        // ASSERT_TRUE leaves this function only, so the test goes on after the failure. The guard
        // also keeps the callbacks from being called before StartCounter has filled them.
        ASSERT_TRUE(running);
        if (!condition())
            return;
        // Counted before the callback, so CountedSoFar already includes this interval when onCount
        // runs. A check with the condition false has returned above and leaves the count where it
        // was: letting go pauses it and does not reset it.
        ++counter;
        onCount();
        if (counter >= target)
        {
            onDone();
            running = false;
        }
    }
    // The player taps the popup: it goes and the next queued one shows.
    void Dismiss()
    {
        ASSERT_TRUE(showing && closable) << onScreen;
        showing = false;
        calls.push_back("closed");
        ShowNextMessage();
    }
    void Frame()
    {
        // A watcher must not call Watch from here: the push_back could reallocate the vector this
        // loop walks.
        for (const auto& watcher : watchers)
            watcher();
    }
    std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

    std::function<bool()> condition;
    std::function<void()> onDone, onCount;
    int32_t target = 0, counter = 0;
    float interval = 0.0f;
    bool running = false;

private:
    void Show(const std::string& text, bool canClose)
    {
        showing = true;
        closable = canClose;
        onScreen = text;
        calls.push_back(std::string(canClose ? "popup: " : "fixed popup: ") + text);
    }
};

// Flattens a layout into one line, so that chunks compare as text and a mismatch is readable. A
// piece of kind 6 at 5,5 in a kind 0 layout of scale 1 gives "kind 0 scale 1 6@5,5". Placements
// keep their stored order, and a null layout gives "none".
std::string Describe(const std::shared_ptr<PieceLayout>& layout)
{
    if (!layout)
        return "none";
    std::ostringstream out;
    out << "kind " << layout->kind << " scale " << layout->scale << (layout->isLast ? " last" : "");
    for (const PiecePlacement& p : layout->placements)
        out << " " << p.kind << "@" << p.x << "," << p.y;
    return out.str();
}

// Expected text of a chunk with just one wall: true is the left wall, called preset A in the
// tests, false the right wall, preset B. Built with the layout's own methods, so no coordinates
// are repeated here.
std::string Preset(bool left)
{
    PieceLayout layout(0, false);
    left ? layout.AddLeftWall() : layout.AddRightWall();
    return Describe(std::make_shared<PieceLayout>(layout));
}

class LessonTest : public GameModelTest
{
protected:
    void SetUp() override
    {
        GameModelTest::SetUp();
        m_Previous = InstallLessonStage(&stage);
    }
    void TearDown() override
    {
        // The stage is a member of the fixture and goes with it, so the installed pointer has to
        // be replaced before that.
        InstallLessonStage(m_Previous);
        GameModelTest::TearDown();
    }

    std::shared_ptr<CourseBase> Begin(int32_t lesson)
    {
        std::shared_ptr<CourseBase> course = CourseFactory::CreateCourse(3, lesson);
        EXPECT_NE(dynamic_cast<LessonCourse*>(course.get()), nullptr) << lesson;
        course->Begin();
        return course;
    }

    RecordingStage stage;

private:
    LessonStage* m_Previous = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(LessonTest, LessonOneCountsFourHeldSecondsOfSwitchBThenEndsTheRoundOnceTheClosingTextGoes)
{
    std::shared_ptr<CourseBase> course = Begin(1);
    const std::vector<std::string>& texts = LessonTexts::Instructions(1);
    // Nothing runs before the first look: the walk is lazy.
    EXPECT_TRUE(stage.TakeCalls().empty());
    // Begin leaves one watcher behind, which is how the lesson moves on in frames where no piece
    // is asked for.
    ASSERT_EQ(stage.watchers.size(), 1u);
    EXPECT_EQ(Describe(course->Next()), Preset(true));
    EXPECT_EQ(stage.TakeCalls(), (Calls{"prepare", "hide hud", "hide A", "hide B", "hide C", "hide D", "popup: " + texts[0]}));
    // While instructions stay on screen, the walk keeps yielding preset A
    // and starts no count.
    stage.Frame();
    EXPECT_EQ(Describe(course->Next()), Preset(true));
    stage.Dismiss();
    EXPECT_EQ(stage.onScreen, texts[1]);
    stage.Frame();
    EXPECT_FALSE(stage.running);
    stage.Dismiss();
    stage.TakeCalls();
    // The last dismissal starts the count in the next frame, with no piece asked for.
    stage.Frame();
    // The third instruction is fixed, so no tap can remove it while the player holds the switch.
    // The count starts last, when switch, blink and text are in place.
    EXPECT_EQ(stage.TakeCalls(), (Calls{"show B", "blink left", "fixed popup: " + texts[2], "count to 4"}));
    // The closing text waits behind the fixed one.
    EXPECT_EQ(stage.pending, (std::deque<std::string>{LessonTexts::Closing(1)[0]}));
    ASSERT_TRUE(stage.running);
    EXPECT_EQ(stage.interval, 1.0f);
    EXPECT_EQ(stage.onScreen, texts[2]);
}

TEST_F(LessonTest, TheCountShowsFourThreeTwoOneOnlyOnHeldSecondsAndLettingGoPausesIt)
{
    std::shared_ptr<CourseBase> course = Begin(1);
    course->Next();
    stage.Dismiss();
    stage.Dismiss();
    stage.Frame();
    stage.TakeCalls();
    // Four of the eight checks are held, the second, fifth, sixth and eighth, so the count reaches
    // its target of 4 exactly on the last one. The gaps show that a missed check costs nothing
    // already counted.
    const bool heldAtCheck[] = {false, true, false, false, true, true, false, true};
    for (bool held : heldAtCheck)
    {
        stage.held[1] = held;
        stage.Check();
        stage.Frame();
        EXPECT_EQ(stage.rounds, 0);
    }
    // The ticks go down once for each held check. On the last one the closing text takes the place
    // of the fixed popup, logged as a plain popup because it can be dismissed, before the blink
    // and the switches go.
    EXPECT_EQ(stage.TakeCalls(), (Calls{"tick 4", "tick 3", "tick 2", "tick 1", "popup: " + LessonTexts::Closing(1)[0], "unblink left",
                                        "hide A", "hide B", "hide C", "hide D", "shake"}));
    EXPECT_FALSE(stage.running);
    // The closing text is up: preset B until it goes, then the round ends once.
    EXPECT_EQ(Describe(course->Next()), Preset(false));
    stage.Frame();
    EXPECT_EQ(stage.rounds, 0);
    stage.Dismiss();
    stage.Frame();
    EXPECT_EQ(stage.rounds, 1);
    for (int i = 0; i < 3; ++i)
    {
        stage.Frame();
        EXPECT_EQ(Describe(course->Next()), "kind 0 scale 1");
    }
    EXPECT_EQ(stage.rounds, 1);
}

TEST_F(LessonTest, EachTimedLessonCountsItsOwnSwitchesAndLessonSixWaitsForBothClosingTexts)
{
    // lesson -> switches shown, blinking pair, the held sets that count / do not.
    const struct
    {
        int32_t lesson;
        Calls shownAndBlink;
        // Switch indices, from 0 for A to 3 for D. The doesNot switches stay held when those of
        // counts are added, so lessons 3 and 6 make the first check with half of their pair and
        // the later ones with both.
        std::vector<int32_t> counts, doesNot;
    } table[] = {
        {1, {"show B", "blink left"}, {1}, {0}},
        {2, {"show A", "blink left"}, {0}, {1}},
        {3, {"show A", "show B", "blink left"}, {0, 1}, {1}},
        {6, {"show C", "show D", "blink right"}, {2, 3}, {2}},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.lesson);
        // Assigning keeps the stage's address, so the installed pointer stays valid, while the
        // last row's watchers, switches and queue are dropped.
        stage = RecordingStage();
        std::shared_ptr<CourseBase> course = Begin(row.lesson);
        course->Next();
        stage.Dismiss();
        stage.Dismiss();
        stage.TakeCalls();
        stage.Frame();
        Calls calls = stage.TakeCalls();
        // Cuts the log down to the switches and the blink; the popup and the count that follow are
        // checked for lesson 1. A log that is too short is padded with empty strings and so fails
        // the comparison.
        calls.resize(row.shownAndBlink.size());
        EXPECT_EQ(calls, row.shownAndBlink);
        for (int32_t i : row.doesNot)
            stage.held[i] = true;
        stage.Check();
        EXPECT_EQ(stage.counter, 0);
        for (int32_t i : row.counts)
            stage.held[i] = true;
        // Exactly four checks: after three the counter would still run, and a fifth would hit the
        // assertion in Check.
        for (int i = 0; i < 4; ++i)
            stage.Check();
        EXPECT_FALSE(stage.running);
        const std::vector<std::string>& closing = LessonTexts::Closing(row.lesson);
        ASSERT_EQ(closing.size(), row.lesson == 6 ? 2u : 1u);
        for (size_t i = 0; i < closing.size(); ++i)
        {
            EXPECT_EQ(stage.onScreen, closing[i]);
            stage.Frame();
            EXPECT_EQ(stage.rounds, 0) << "closing text " << i << " is still up";
            stage.Dismiss();
        }
        stage.Frame();
        EXPECT_EQ(stage.rounds, 1);
    }
}

TEST_F(LessonTest, ScriptedLessonsYieldTheirChunksAfterTheInstructionsAndHandOverTheirSwitches)
{
    PieceLayout walled(2, false);
    walled.AddRightWall().AddLeftWall().Add(3, 6, 5);
    const std::string eighthWalled = Describe(std::make_shared<PieceLayout>(walled));
    // lesson -> the chunks while the instructions are up (two looks), what
    // their dismissal shows, and the chunks after it.
    const struct
    {
        int32_t lesson;
        // Lesson 5 opens with a chunk of its own and falls back to preset A at the second look;
        // lessons 7 and 8 start at scale 0.8 and grow to 0.9 before their full-size chunks.
        std::vector<std::string> whileShown;
        Calls release;
        std::vector<std::string> after;
    } table[] = {
        {4, {Preset(true), Preset(true)}, {"show hud", "show A", "show B"},
         {"kind 0 scale 1 6@5,5", "kind 0 scale 1", "kind 0 scale 1 6@5,5", "kind 0 scale 1 3@4,5"}},
        {5, {"kind 0 scale 1 20@1,0", Preset(true)}, {"show hud", "show A", "show B"},
         {"kind 2 scale 1 6@5,5", "kind 2 scale 1 0@5,1 23@1,3 12@9,9", "kind 2 scale 1 6@5,5", "kind 2 scale 1 3@4,5"}},
        {7, {"kind 0 scale 0.8 2@1,10", "kind 0 scale 0.9"}, {"show A", "show B", "show C", "show D"},
         {"kind 0 scale 1 3@5,5", "kind 0 scale 1 4@7,5", "kind 0 scale 1"}},
        {8, {"kind 2 scale 0.8 2@1,10", "kind 1 scale 0.9"}, {"show A", "show B", "show C", "show D", "show hud"},
         {"kind 2 scale 1 3@5,5", "kind 0 scale 1 4@3,0", "kind 0 scale 1", "kind 2 scale 1 6@5,5", eighthWalled, "kind 0 scale 1 6@7,5"}},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.lesson);
        stage = RecordingStage();
        std::shared_ptr<CourseBase> course = Begin(row.lesson);
        std::vector<std::string> chunks;
        for (size_t i = 0; i < row.whileShown.size(); ++i)
            chunks.push_back(Describe(course->Next()));
        EXPECT_EQ(chunks, row.whileShown);
        const std::vector<std::string>& texts = LessonTexts::Instructions(row.lesson);
        // The whole set of instructions is handed over at the first look: one shows, the others
        // wait, and the second look adds nothing to the log.
        EXPECT_EQ(stage.TakeCalls(), (Calls{"prepare", "hide C", "hide D", "hide A", "hide B", "hide hud", "popup: " + texts[0]}));
        EXPECT_EQ(stage.pending.size(), texts.size() - 1);
        for (size_t i = 0; i < texts.size(); ++i)
            stage.Dismiss();
        stage.TakeCalls();
        stage.Frame();
        EXPECT_EQ(stage.TakeCalls(), row.release);
        stage.Frame();
        EXPECT_TRUE(stage.TakeCalls().empty()) << "the release runs once";
        chunks.clear();
        for (size_t i = 0; i < row.after.size(); ++i)
            chunks.push_back(Describe(course->Next()));
        EXPECT_EQ(chunks, row.after);
        // Once the script runs out, one empty piece is marked as last and the look after it gives
        // an unmarked one.
        EXPECT_EQ(Describe(course->Next()), "kind 0 scale 1 last");
        EXPECT_EQ(Describe(course->Next()), "kind 0 scale 1");
        EXPECT_EQ(stage.rounds, 0) << "a scripted lesson leaves the end to the finish line";
    }
}

TEST_F(LessonTest, AnOpeningChunkStillComesFirstWhenTheInstructionsWentBeforeTheBuilderAsked)
{
    std::shared_ptr<CourseBase> course = Begin(5);
    stage.Frame();
    while (stage.showing)
        stage.Dismiss();
    stage.Frame();
    EXPECT_EQ(Describe(course->Next()), "kind 0 scale 1 20@1,0");
    // In the test above the second look of lesson 5 gave preset A because texts were up. With none
    // left the walk goes from the opening chunk straight to the script.
    EXPECT_EQ(Describe(course->Next()), "kind 2 scale 1 6@5,5");
}

TEST_F(LessonTest, ALessonWithoutAPlaySceneRaisesAndWorldThreeHasEightLessons)
{
    InstallLessonStage(nullptr);
    std::shared_ptr<CourseBase> course = CourseFactory::CreateCourse(3, 1);
    EXPECT_THROW(course->Begin(), GameError);
    InstallLessonStage(&stage);
    for (int32_t level = 1; level <= 9; ++level)
    {
        std::shared_ptr<CourseBase> lesson = CourseFactory::CreateCourse(3, level);
        auto* typed = dynamic_cast<LessonCourse*>(lesson.get());
        // Level 9 gives no lesson course. A dynamic_cast of a null pointer is null too, so the
        // check holds whether the factory returns nothing or another kind of course.
        EXPECT_EQ(typed != nullptr, level <= 8) << level;
        if (typed != nullptr)
            EXPECT_EQ(typed->Lesson(), level);
    }
}
TEST(LessonTexts, ADesktopNamesTheKeysWhereTheLessonsNameSwitches)
{
    // Pairs of a lesson's own text and its desktop wording. Taking the first half from the lesson
    // ties the two together: an instruction reworded so that ForDesktop no longer recognises it
    // fails here.
    const std::pair<std::string, std::string> cases[] = {
        {LessonTexts::Instructions(1)[2], "Hold the blinking switch B (key S) and count to four"},
        {LessonTexts::Instructions(2)[0], "Switch A (key A) turns your craft the other way"},
        {LessonTexts::Instructions(3)[0], "Held together, A and B (keys A and S) push your craft backwards, tail first"},
        {LessonTexts::Instructions(3)[2], "Hold both blinking switches (keys A and S) and count to four"},
        {LessonTexts::Instructions(6)[2], "Hold both blinking switches C and D (keys K and L) and count to four"},
        {LessonTexts::Instructions(1)[1], "Tap a message or press Space to close it"},
        // The first lesson that flies free says how a stun is recovered, by
        // a key on a desktop.
        {LessonTexts::Instructions(4)[1],
         "Pick up the coins on the way. A slow bump into a wall stuns the craft: tap it or press Space to recover"},
    };
    for (const auto& [text, desktop] : cases)
        EXPECT_EQ(LessonTexts::ForDesktop(text), desktop) << text;
}

// Every prompt's tap phrase names the prompt key on a desktop, and only there.
TEST(PromptKey, EveryTapPhraseNamesTheKeyOnADesktop)
{
    // The last pair has no tap phrase and must come through unchanged even on a desktop.
    const std::pair<const char*, const char*> cases[] = {
        {"Tap to close", "Press Space to close"},
        {"Tap the craft to recover", "Tap the craft or press Space to recover"},
        {"Well done! Tap to finish the lesson", "Well done! Press Space to finish the lesson"},
        {"Tap a message to close it", "Tap a message or press Space to close it"},
        {"A slow bump stuns the craft: tap it to recover", "A slow bump stuns the craft: tap it or press Space to recover"},
        {"Hold the blinking switch B and count to four", "Hold the blinking switch B and count to four"},
    };
    for (const auto& [touch, desktop] : cases)
    {
        EXPECT_EQ(PromptKey::NamedFor(touch, true), desktop) << touch;
        EXPECT_EQ(PromptKey::NamedFor(touch, false), touch) << touch;
    }
}
} // namespace
} // namespace Game
