#pragma once
// The lessons of world 3: eight hand-made courses that teach the control
// pad. Each walk is a small state machine over the play scene: it shows
// instruction messages, shows, hides and blinks the pad's switches, hides
// and shows the HUD panels and yields the chunks the course builder
// places. Lessons 1, 2, 3 and 6 count four held seconds and end the round
// once their closing text is dismissed; lessons 4, 5, 7 and 8 yield a fixed
// list of chunks and leave the end to the finish line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Libraries/Game/course/CourseBase.h"
#include "Libraries/Game/lessons/LessonScene.h"

namespace Game
{
struct LessonTexts
{
    // Instruction texts of lesson n (1..8), in the order they show.
    static const std::vector<std::string>& Instructions(int32_t lesson);
    // Closing texts of a timed lesson, queued while the count runs.
    static const std::vector<std::string>& Closing(int32_t lesson);
    // A lesson text as a desktop shows it: where it names switches, the
    // keys that hold them follow in brackets. A touch screen keeps the text.
    static std::string ForDesktop(const std::string& text);
};

class LessonCourse final : public CourseBase
{
public:
    explicit LessonCourse(int32_t lesson);

    int32_t Lesson() const { return m_Lesson; }
    static bool IsTimed(int32_t lesson) { return lesson == 1 || lesson == 2 || lesson == 3 || lesson == 6; }
    // Whether the pad's switches that lesson n counts are held.
    static bool ControlsHeld(int32_t lesson, LessonStage& stage);

    std::unique_ptr<LayoutSequence> GetLayouts() override;
    void Setup() override {}

private:
    int32_t m_Lesson;
};
} // namespace Game
