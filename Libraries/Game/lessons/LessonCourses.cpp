/*
 * Drives the eight lessons as state machines over the installed LessonStage. GetLayouts wraps a
 * TimedLesson or a ScriptedLesson in a LessonWalk, and two callers then move the same state: the
 * stage's watch through Advance, and the course builder through MoveNext, which advances first and
 * then picks a chunk for the state reached. Advance therefore has to be harmless when called again
 * while a step still waits. A stage must be installed before a walk is made and stay installed
 * while it runs.
 */
#include "Libraries/Game/lessons/LessonCourses.h"

#include <utility>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/play/PromptKeys.h"
#include "Libraries/Game/session/GameServices.h"

namespace Game
{
namespace
{
// Not owned: the installer keeps the stage alive for as long as it is installed here.
LessonStage* g_Stage = nullptr;

constexpr int32_t kLeftPair = 0;
constexpr int32_t kRightPair = 1;
constexpr int32_t kCountTarget = 4;
constexpr float kCountInterval = 1.0f;

std::shared_ptr<PieceLayout> Chunk(int32_t kind, std::initializer_list<PiecePlacement> placements = {}, float scale = 1.0f)
{
    auto layout = std::make_shared<PieceLayout>(kind, false);
    layout->WithScale(scale);
    for (const PiecePlacement& placement : placements)
        layout->Add(placement);
    return layout;
}

PiecePlacement At(int32_t kind, float x, float y)
{
    return PiecePlacement::Create(kind, x, y);
}

std::shared_ptr<PieceLayout> LeftWalled(int32_t kind)
{
    std::shared_ptr<PieceLayout> layout = Chunk(kind);
    layout->AddLeftWall();
    return layout;
}

std::shared_ptr<PieceLayout> RightWalled(int32_t kind)
{
    std::shared_ptr<PieceLayout> layout = Chunk(kind);
    layout->AddRightWall();
    return layout;
}

// ---- the timed lessons: 1, 2, 3 and 6 ---------------------------------------------

class TimedLesson
{
public:
    // Takes lessons 1, 2, 3 and 6 only: the steps below read three instruction texts and need a
    // condition in ControlsHeld.
    explicit TimedLesson(int32_t lesson) : m_Lesson(lesson) {}

    // Runs every step whose condition holds; stops at a step that waits.
    void Advance()
    {
        LessonStage& stage = CurrentLessonStage();
        for (;;)
        {
            switch (m_State)
            {
            case 0:
                // The first message goes up before state 1 tests for a popup. The loop carries on
                // in the same call, so without that message the count would start at once.
                Begin(stage);
                m_State = 1;
                continue;
            case 1:
                if (stage.IsPopupShowing())
                    return;
                StartCount(stage);
                m_State = 2;
                continue;
            case 2:
                // A stopped counter must mean that CountDone has already put up the closing text,
                // as ConditionCounter ensures by clearing its flag after Done. Otherwise state 3
                // could find no popup and end the round early.
                if (stage.IsCounterRunning())
                    return;
                m_State = 3;
                continue;
            case 3:
                if (stage.IsPopupShowing())
                    return;
                Log().Log("Lesson " + std::to_string(m_Lesson) + " is done");
                // The state moves on before EndRound, so a call that re-enters Advance, or a later
                // one from the watch, finds state 4 and the round is ended once.
                m_State = 4;
                stage.EndRound();
                return;
            default: return;
            }
        }
    }

    // Answers by state, not by position in a list: requests made during the instructions and the
    // count get a left-walled chunk, those made under the closing text a right-walled one, and
    // later ones an empty layout. State 0 cannot reach the switch, since Advance has just left it.
    std::shared_ptr<PieceLayout> Next()
    {
        Advance();
        switch (m_State)
        {
        case 1:
        case 2: return LeftWalled(0);
        case 3: return RightWalled(0);
        default: return CourseBase::Empty();
        }
    }

private:
    void Begin(LessonStage& stage)
    {
        stage.Prepare();
        stage.HideHudPanels();
        for (int32_t i = 0; i < 4; ++i)
            stage.SetSwitchShown(i, false);
        const std::vector<std::string>& texts = LessonTexts::Instructions(m_Lesson);
        stage.ShowMessage(texts[0]);
        stage.EnqueueMessage(texts[1]);
    }

    void StartCount(LessonStage& stage)
    {
        for (int32_t i : Shown())
            stage.SetSwitchShown(i, true);
        stage.AddBlink(m_Lesson == 6 ? kRightPair : kLeftPair);
        // The third instruction is held back until now because it asks for the hold being counted.
        // The closing texts queue behind it and wait for CountDone to bring up the first.
        stage.ShowFixedMessage(LessonTexts::Instructions(m_Lesson)[2]);
        for (const std::string& text : LessonTexts::Closing(m_Lesson))
            stage.EnqueueMessage(text);
        const int32_t lesson = m_Lesson;
        // The callbacks capture the stage and the lesson number, not this object, so they stay
        // valid if the walk is dropped during a count. The stage itself must outlive the counter.
        LessonStage* on = &stage;
        // The arguments are the condition, the completion step and the step per count. With a
        // target of 4 and counts of 1, 2, 3 and 4, the tick shows 5 minus the count: 4, 3, 2, 1.
        stage.StartCounter([lesson, on] { return LessonCourse::ControlsHeld(lesson, *on); }, [on] { CountDone(*on); },
                           [on] { on->ShowCountdownTick(5 - on->CountedSoFar()); }, kCountTarget, kCountInterval);
    }

    static void CountDone(LessonStage& stage)
    {
        stage.ShowNextMessage();
        stage.RemoveBlink(kLeftPair);
        for (int32_t i = 0; i < 4; ++i)
            stage.SetSwitchShown(i, false);
        stage.Shake();
        stage.Burst(0.67f);
    }

    // These must cover the switches ControlsHeld tests for the same lesson, as Begin has hidden
    // all four and a hidden one would be needed to finish the count.
    std::vector<int32_t> Shown() const
    {
        switch (m_Lesson)
        {
        case 1: return {1};
        case 2: return {0};
        case 3: return {0, 1};
        default: return {2, 3};
        }
    }

    int32_t m_Lesson;
    // 0 not begun, 1 instructions up, 2 counting, 3 closing text up, 4 over.
    int32_t m_State = 0;
};

// ---- the scripted lessons: 4, 5, 7 and 8 -------------------------------------------

struct ScriptedPlan
{
    // Null in the plan of lesson 4, which makes Advance start in kWaiting instead of kOpening.
    std::shared_ptr<PieceLayout> opening;
    // Handed out again on each request until the release, as one shared layout and not a fresh
    // copy.
    std::shared_ptr<PieceLayout> waiting;
    std::shared_ptr<PieceLayout> release;
    std::vector<std::shared_ptr<PieceLayout>> further;
};

// The default branch is lesson 8: the LessonCourse constructor refuses numbers outside 1 to 8, and
// GetLayouts sends the timed ones elsewhere.
ScriptedPlan PlanOf(int32_t lesson)
{
    ScriptedPlan plan;
    switch (lesson)
    {
    case 4:
        plan.waiting = LeftWalled(0);
        plan.release = Chunk(0, {At(6, 5, 5)});
        plan.further = {Chunk(0), Chunk(0, {At(6, 5, 5)}), Chunk(0, {At(3, 4, 5)})};
        break;
    case 5:
        plan.opening = Chunk(0, {At(20, 1, 0)});
        plan.waiting = LeftWalled(0);
        plan.release = Chunk(2, {At(6, 5, 5)});
        plan.further = {Chunk(2, {At(0, 5, 1), At(23, 1, 3), At(12, 9, 9)}), Chunk(2, {At(6, 5, 5)}), Chunk(2, {At(3, 4, 5)})};
        break;
    case 7:
        plan.opening = Chunk(0, {At(2, 1, 10)}, 0.8f);
        plan.waiting = Chunk(0, {}, 0.9f);
        plan.release = Chunk(0, {At(3, 5, 5)});
        plan.further = {Chunk(0, {At(4, 7, 5)}), Chunk(0)};
        break;
    default:
    {
        plan.opening = Chunk(2, {At(2, 1, 10)}, 0.8f);
        plan.waiting = Chunk(1, {}, 0.9f);
        plan.release = Chunk(2, {At(3, 5, 5)});
        std::shared_ptr<PieceLayout> walled = Chunk(2);
        // The walls and the piece are chained on a named layout because the list below needs the
        // shared pointer, not the result of the chain.
        walled->AddRightWall().AddLeftWall().Add(3, 6, 5);
        plan.further = {Chunk(0, {At(4, 3, 0)}), Chunk(0), Chunk(2, {At(6, 5, 5)}), walled, Chunk(0, {At(6, 7, 5)})};
        break;
    }
    }
    return plan;
}

class ScriptedLesson
{
public:
    explicit ScriptedLesson(int32_t lesson) : m_Lesson(lesson), m_Plan(PlanOf(lesson)) {}

    // Begins the lesson on the first call and releases the controls once, guarded by m_Released.
    // It never moves past kWaiting; only Next does, as chunks are handed out.
    void Advance()
    {
        LessonStage& stage = CurrentLessonStage();
        if (m_State == kStart)
        {
            Begin(stage);
            m_State = m_Plan.opening ? kOpening : kWaiting;
        }
        // The release follows the last instruction's dismissal, even while
        // the opening chunk still waits for the builder.
        if ((m_State == kOpening || m_State == kWaiting) && !m_Released && !stage.IsPopupShowing())
            Release(stage);
    }

    // Lesson 4, with its messages dismissed after the second request, yields waiting, waiting,
    // release, its three further chunks, one closing layout, then empty ones. If the dismissal
    // comes while an opening chunk is still due, that chunk goes out first and the waiting chunk
    // is skipped.
    std::shared_ptr<PieceLayout> Next()
    {
        Advance();
        switch (m_State)
        {
        case kOpening:
            m_State = kWaiting;
            return m_Plan.opening;
        case kWaiting:
            if (!m_Released)
                return m_Plan.waiting;
            m_State = kFurther;
            return m_Plan.release;
        case kFurther:
            if (m_Further < m_Plan.further.size())
                return m_Plan.further[m_Further++];
            m_State = kDone;
            return CourseBase::EmptyClosing();
        default: return CourseBase::Empty();
        }
    }

private:
    enum State
    {
        kStart,
        kOpening,
        kWaiting,
        kFurther,
        kDone
    };

    void Begin(LessonStage& stage)
    {
        stage.Prepare();
        stage.SetSwitchShown(2, false);
        stage.SetSwitchShown(3, false);
        stage.SetSwitchShown(0, false);
        stage.SetSwitchShown(1, false);
        stage.HideHudPanels();
        const std::vector<std::string>& texts = LessonTexts::Instructions(m_Lesson);
        stage.ShowMessage(texts[0]);
        // Starts at 1 because the first text is already showing; the number of texts differs by
        // lesson, from two in lesson 4 to five in lesson 8.
        for (size_t i = 1; i < texts.size(); ++i)
            stage.EnqueueMessage(texts[i]);
    }

    // Switches 0 and 1 come back in every scripted lesson, 2 and 3 only in lessons 7 and 8. The
    // HUD panels return in 4, 5 and 8 and stay hidden in 7.
    void Release(LessonStage& stage)
    {
        m_Released = true;
        if (m_Lesson == 4 || m_Lesson == 5)
            stage.ShowHudPanels();
        stage.SetSwitchShown(0, true);
        stage.SetSwitchShown(1, true);
        if (m_Lesson == 7 || m_Lesson == 8)
        {
            stage.SetSwitchShown(2, true);
            stage.SetSwitchShown(3, true);
        }
        if (m_Lesson == 8)
            stage.ShowHudPanels();
        Log().Log("Lesson " + std::to_string(m_Lesson) + " hands over the controls");
    }

    int32_t m_Lesson;
    ScriptedPlan m_Plan;
    State m_State = kStart;
    bool m_Released = false;
    size_t m_Further = 0;
};

// A walk is watched from the start: its first steps show the instructions
// even while the builder, its pieces all placed, asks for none.
template<class Lesson>
class LessonWalk final : public LayoutSequence
{
public:
    explicit LessonWalk(int32_t lesson) : m_Lesson(std::make_shared<Lesson>(lesson))
    {
        // The watch holds the lesson weakly, so it does not keep a dropped walk's lesson alive and
        // then does nothing. The lock keeps the lesson alive through one Advance, even if that
        // step drops the walk.
        std::weak_ptr<Lesson> watched = m_Lesson;
        CurrentLessonStage().Watch([watched] {
            if (std::shared_ptr<Lesson> walked = watched.lock())
                walked->Advance();
        });
    }
    std::shared_ptr<PieceLayout> MoveNext() override { return m_Lesson->Next(); }

private:
    std::shared_ptr<Lesson> m_Lesson;
};
} // namespace

// Returns the stage it replaces so the caller can put it back; null uninstalls, after which
// CurrentLessonStage raises.
LessonStage* InstallLessonStage(LessonStage* stage)
{
    LessonStage* previous = g_Stage;
    g_Stage = stage;
    return previous;
}

LessonStage& CurrentLessonStage()
{
    if (g_Stage == nullptr)
        Raise(GameErrorKind::General, "The lessons have no play scene to run in: no lesson stage is installed");
    return *g_Stage;
}

const std::vector<std::string>& LessonTexts::Instructions(int32_t lesson)
{
    // Entry 0 is an empty filler so that the lesson number is the index. The table is static, so
    // the returned references stay valid.
    static const std::vector<std::string> kTexts[9] = {
        {},
        {"Welcome aboard! The switches along the bottom of the screen fly your craft", "Tap a message to close it",
         "Hold the blinking switch B and count to four"},
        {"Switch A turns your craft the other way", "Tap a message to close it", "Hold the blinking switch A and count to four"},
        {"Held together, A and B push your craft backwards, tail first", "Tap a message to close it",
         "Hold both blinking switches and count to four"},
        {"Now fly! Hold A or B for about a second to turn your craft round, then push tail first with both", "Pick up the coins on the way. A slow bump into a wall stuns the craft: tap it to recover"},
        {"Hold one switch to turn, both to push", "Steer around what blocks the track", "Reach the finish line"},
        {"The right pair pushes the other way: forward, nose first", "Tap a message to close it",
         "Hold both blinking switches C and D and count to four"},
        {"Both pairs are yours now", "Left pair and right pair push in turn", "Collect the targets on the way"},
        {"The last lesson: all four switches", "Turns come fast here", "Mind the walls", "Targets score more when passed in order",
         "Reach the finish line"},
    };
    if (lesson < 1 || lesson > 8)
        Raise(GameErrorKind::IndexOutOfRange, "There is no lesson " + std::to_string(lesson));
    return kTexts[lesson];
}

// Does not check the range, unlike Instructions: a number without closing texts gets the empty
// list.
const std::vector<std::string>& LessonTexts::Closing(int32_t lesson)
{
    static const std::vector<std::string> kShared = {"Well done! Tap to finish the lesson"};
    static const std::vector<std::string> kSixth = {"Well done! The right pair pushes you ahead", "Tap to finish the lesson"};
    static const std::vector<std::string> kNone;
    if (lesson == 6)
        return kSixth;
    return lesson == 1 || lesson == 2 || lesson == 3 ? kShared : kNone;
}

// The phrases have to follow the wording in Instructions, including capitals. The trailing "and"
// of the last phrase keeps it to lesson 3: lesson 6 says "both blinking switches C and D" and
// takes its keys from the phrase for C and D.
std::string LessonTexts::ForDesktop(const std::string& text)
{
    // The phrases of the lessons that name switches, and the keys after
    // them (A S and K L hold switches A to D).
    static const std::pair<const char*, const char*> kNamed[] = {
        {"switch B", "switch B (key S)"},
        {"Switch A", "Switch A (key A)"},
        {"switch A", "switch A (key A)"},
        {"A and B push", "A and B (keys A and S) push"},
        {"Hold A or B", "Hold A or B (key A or S)"},
        {"switches C and D", "switches C and D (keys K and L)"},
        {"both blinking switches and", "both blinking switches (keys A and S) and"},
    };
    // What a lesson asks a tap for names the prompt key, as every prompt does.
    return PromptKey::NamedFor(PromptKey::WithPhrases(text, kNamed), true);
}

LessonCourse::LessonCourse(int32_t lesson) : m_Lesson(lesson)
{
    if (lesson < 1 || lesson > 8)
        Raise(GameErrorKind::IndexOutOfRange, "There is no lesson " + std::to_string(lesson));
}

// Answers false for a lesson that counts nothing, so a count begun for one would never complete.
bool LessonCourse::ControlsHeld(int32_t lesson, LessonStage& stage)
{
    switch (lesson)
    {
    case 1: return stage.IsSwitchHeld(1);
    case 2: return stage.IsSwitchHeld(0);
    case 3: return stage.IsSwitchHeld(0) && stage.IsSwitchHeld(1);
    case 6: return stage.IsSwitchHeld(2) && stage.IsSwitchHeld(3);
    default: return false;
    }
}

// Each call makes a new walk with its own state and registers another watch on the current stage,
// so it raises when none is installed.
std::unique_ptr<LayoutSequence> LessonCourse::GetLayouts()
{
    if (IsTimed(m_Lesson))
        return std::make_unique<LessonWalk<TimedLesson>>(m_Lesson);
    return std::make_unique<LessonWalk<ScriptedLesson>>(m_Lesson);
}
} // namespace Game
