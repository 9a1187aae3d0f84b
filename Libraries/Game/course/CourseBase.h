#pragma once
// Hand-made courses: scripted sources of course chunks that the course
// builder asks for one layout at a time. A course's chunks are a lazily
// walked sequence; every walk starts at its first chunk.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Libraries/Game/course/PieceLayout.h"

namespace Game
{
// One walk over a course's chunks; null once it is exhausted (and after).
class LayoutSequence
{
public:
    virtual ~LayoutSequence() = default;
    virtual std::shared_ptr<PieceLayout> MoveNext() = 0;
};

class CourseBase
{
public:
    virtual ~CourseBase() = default;

    // A new walk; the default reads the chunks of the course's level file.
    virtual std::unique_ptr<LayoutSequence> GetLayouts();
    virtual void Setup() = 0;

    void Begin() { m_Cursor = GetLayouts(); }
    // The next chunk, or null when the walk is done (a course never begun
    // begins here).
    std::shared_ptr<PieceLayout> Next();

    std::optional<std::string> levelFile;

    // ---- the shared chunk shapes ----
    static std::shared_ptr<PieceLayout> Empty();
    static std::shared_ptr<PieceLayout> EmptyClosing();
    static std::shared_ptr<PieceLayout> EmptyOfKind1();
    static std::shared_ptr<PieceLayout> EmptyOfKind2();
    static std::shared_ptr<PieceLayout> RightPairTopOut();
    static std::shared_ptr<PieceLayout> RightPairBottomOut();
    static std::shared_ptr<PieceLayout> RightPair();
    static std::shared_ptr<PieceLayout> LeftPairTopOut();
    static std::shared_ptr<PieceLayout> LeftPairBottomOut();
    static std::shared_ptr<PieceLayout> LeftPair();
    static std::shared_ptr<PieceLayout> Corners() { return CornersOfKind(0); }
    static std::shared_ptr<PieceLayout> CornersOfKind(int32_t kind);

private:
    std::unique_ptr<LayoutSequence> m_Cursor;
};

// World 1 level 1 and level 2: the levels of their level files.
class TextCourse1 final : public CourseBase
{
public:
    TextCourse1() { Setup(); }
    void Setup() override;
};

class TextCourse2 final : public CourseBase
{
public:
    TextCourse2();
    void Setup() override;
};

// The fixed script of 76 chunks.
class LevelSequenceCourse final : public CourseBase
{
public:
    static constexpr int32_t kChunkCount = 76;
    std::unique_ptr<LayoutSequence> GetLayouts() override;
    void Setup() override {}
};

struct CourseFactory
{
    static std::shared_ptr<CourseBase> CreateLevelSequence();
    static std::shared_ptr<CourseBase> CreateTextCourse1();
    static std::shared_ptr<CourseBase> CreateTextCourse2();
    // The course of a level: world 1 levels 1 and 2 read their level files,
    // world 3 levels 1 to 8 are the lessons; null for a level without a course.
    static std::shared_ptr<CourseBase> CreateCourse(int32_t world, int32_t level);
};
} // namespace Game
