/*
 * Hands out a course's piece layouts one at a time, a null layout marking the end. GetLayouts
 * makes a cursor and Next pulls from the one the course keeps, so progress lives in the cursor and
 * not in the course. One cursor reads levels by index from the file that Setup names; the other
 * builds numbered chunks from a table in code, using the small wall helpers of CourseBase.
 * CreateCourse picks the course for a world and level.
 */
#include "Libraries/Game/course/CourseBase.h"

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/LevelTextLoader.h"
#include "Libraries/Game/lessons/LessonCourses.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/WorldData.h"

namespace Game
{
namespace
{
// Piece kind of a wall, given to Add ahead of the x and y position.
constexpr int32_t kWall = 12;

std::shared_ptr<PieceLayout> Make(int32_t kind, bool last)
{
    return std::make_shared<PieceLayout>(kind, last);
}

// One wall at height 10 and one at height 0, each with its own x: Pair(11, 10) puts them at (11,
// 10) and (10, 0).
std::shared_ptr<PieceLayout> Pair(float topX, float bottomX)
{
    std::shared_ptr<PieceLayout> layout = Make(0, false);
    layout->Add(kWall, topX, 10).Add(kWall, bottomX, 0);
    return layout;
}

// The level file's levels one after another, until one is missing.
class TextFileSequence final : public LayoutSequence
{
public:
    // The cursor keeps a reference and no share in ownership, so the course must outlive it.
    explicit TextFileSequence(CourseBase& course) : m_Course(course) {}

    std::shared_ptr<PieceLayout> MoveNext() override
    {
        if (m_Done)
            return nullptr;
        // Setup has to run before levelFile is read, as it is what fills it in. The index leaves 0
        // only after a level has loaded, so later levels skip these checks.
        if (m_Index == 0)
        {
            m_Course.Setup();
            if (!m_Course.levelFile)
                Raise(GameErrorKind::General, "The course names no level file");
            if (!LevelTextLoader::Exists(*m_Course.levelFile))
                Raise(GameErrorKind::General, "There is no level file " + *m_Course.levelFile);
        }
        // Levels count from 0 and a null result is the normal end: with three levels in the file,
        // the fourth call asks for index 3, gets null and sets m_Done, after which the file is not
        // asked again.
        std::shared_ptr<PieceLayout> layout = LevelTextLoader::Load(*m_Course.levelFile, m_Index);
        if (!layout)
        {
            m_Done = true;
            return nullptr;
        }
        Log().Log("Course level " + std::to_string(m_Index) + " of " + *m_Course.levelFile);
        ++m_Index;
        return layout;
    }

private:
    CourseBase& m_Course;
    int32_t m_Index = 0;
    bool m_Done = false;
};
} // namespace

std::unique_ptr<LayoutSequence> CourseBase::GetLayouts()
{
    return std::make_unique<TextFileSequence>(*this);
}

// The cursor is made on the first call, and Begin must leave m_Cursor set because it is used
// straight after. A finished cursor is not replaced here, so further calls go on returning null.
std::shared_ptr<PieceLayout> CourseBase::Next()
{
    if (!m_Cursor)
        Begin();
    return m_Cursor->MoveNext();
}

// Each helper returns a new layout, so a caller may add pieces to it without changing another
// chunk.
std::shared_ptr<PieceLayout> CourseBase::Empty() { return Make(0, false); }
std::shared_ptr<PieceLayout> CourseBase::EmptyClosing() { return Make(0, true); }
std::shared_ptr<PieceLayout> CourseBase::EmptyOfKind1() { return Make(1, false); }
std::shared_ptr<PieceLayout> CourseBase::EmptyOfKind2() { return Make(2, false); }
std::shared_ptr<PieceLayout> CourseBase::RightPairTopOut() { return Pair(11, 10); }
std::shared_ptr<PieceLayout> CourseBase::RightPairBottomOut() { return Pair(10, 11); }
std::shared_ptr<PieceLayout> CourseBase::RightPair() { return Pair(10, 10); }
// On the left side, out means a smaller x: -1 against 0, where the right pairs use 11 against 10.
std::shared_ptr<PieceLayout> CourseBase::LeftPairTopOut() { return Pair(-1, 0); }
std::shared_ptr<PieceLayout> CourseBase::LeftPairBottomOut() { return Pair(0, -1); }
std::shared_ptr<PieceLayout> CourseBase::LeftPair() { return Pair(0, 0); }

// The walls of RightPair and LeftPair together, on a layout of the caller's kind.
std::shared_ptr<PieceLayout> CourseBase::CornersOfKind(int32_t kind)
{
    std::shared_ptr<PieceLayout> layout = Make(kind, false);
    layout->Add(kWall, 10, 10).Add(kWall, 10, 0).Add(kWall, 0, 10).Add(kWall, 0, 0);
    return layout;
}

void TextCourse1::Setup()
{
    levelFile = GameLiterals::kLevelFileNames[0];
}

// The cursor calls Setup again on its first step; that is harmless, since it only assigns the same
// name.
TextCourse2::TextCourse2()
{
    Log().Log("Course: the second level file");
    Setup();
}

void TextCourse2::Setup()
{
    levelFile = GameLiterals::kLevelFileNames[1];
}

// ---- the fixed level sequence -------------------------------------------------

namespace
{
class LevelSequence final : public LayoutSequence
{
public:
    std::shared_ptr<PieceLayout> MoveNext() override
    {
        // m_Chunk is raised before building, so chunks are numbered from 1 to kChunkCount. At the
        // end it stays at kChunkCount, and every later call returns null.
        if (m_Chunk >= LevelSequenceCourse::kChunkCount)
            return nullptr;
        ++m_Chunk;
        // Chunk 39 is the very object given out as chunk 38, not a copy, so a change made to one
        // shows in the other.
        if (m_Chunk == 39)
            return m_Saved;
        std::shared_ptr<PieceLayout> chunk = Build(m_Chunk);
        if (m_Chunk == 38)
            m_Saved = chunk;
        return chunk;
    }

private:
    using C = CourseBase;

    // Changes the layout it is given and returns the same pointer, so calls can be nested.
    static std::shared_ptr<PieceLayout> Walled(std::shared_ptr<PieceLayout> layout)
    {
        layout->AddSideWalls();
        return layout;
    }

    // Builds chunk n from scratch. The range tests rely on their order: n <= 6 means 5 and 6 only
    // because smaller numbers have already returned.
    static std::shared_ptr<PieceLayout> Build(int32_t n)
    {
        if (n <= 3)
            return Walled(C::Empty());
        if (n == 4)
            return Walled(C::RightPairTopOut());
        if (n <= 6)
            return Walled(C::RightPair());
        std::shared_ptr<PieceLayout> layout;
        switch (n)
        {
        case 7:
            layout = C::RightPair();
            layout->Add(kWall, 9, 5).AddSideWalls();
            return layout;
        case 8: return C::RightPair();
        case 9: return C::RightPairBottomOut();
        case 10: return Walled(C::Empty());
        case 11: return C::LeftPairTopOut();
        case 12:
            layout = C::EmptyOfKind1();
            layout->Add(19, 5, 10).Add(kWall, 0, 10).Add(kWall, 0, 0);
            return layout;
        case 13:
            layout = C::Empty();
            layout->Add(19, 5, 10).Add(kWall, 0, 10).Add(kWall, 0, 0);
            return layout;
        case 14:
            layout = C::EmptyOfKind2();
            layout->Add(kWall, 0, 10).Add(kWall, 0, 0);
            return layout;
        case 15:
            layout = C::Empty();
            layout->Add(18, 10, 10).Add(kWall, 0, 10).Add(kWall, 0, 0);
            return layout;
        case 16: return C::LeftPairBottomOut();
        case 17:
            layout = C::Empty();
            layout->Add(18, 9, 10).Add(0, 7, 5);
            return layout;
        case 18:
        case 19:
            layout = C::Empty();
            layout->Add(18, 10, 5);
            return layout;
        case 20: return C::RightPairTopOut();
        case 21:
        case 22: return C::RightPair();
        case 23:
            layout = C::Empty();
            layout->Add(kWall, 9, 10).Add(kWall, 8, 0);
            return layout;
        case 24:
            layout = C::EmptyOfKind2();
            layout->Add(kWall, 8, 10).Add(kWall, 7, 0).Add(0, 0, 2).Add(0, 1, 4).Add(0, 2, 5).Add(0, 3, 4);
            return layout;
        case 25:
            layout = C::EmptyOfKind1();
            layout->Add(kWall, 7, 10).Add(kWall, 7, 0);
            return layout;
        case 26:
        case 27:
        case 28:
        case 29:
        {
            // Bands of a narrowing wall with kind-18 pieces on the far side.
            static constexpr float kTop[4] = {8, 7, 6, 8};
            // Indexed by n - 26, like kTop: chunk 27 takes index 1, so its inner walls stand at
            // (7, 10) and (6, 0), with a further pair at x 9.
            static constexpr float kBottom[4] = {7, 6, 6, 8};
            layout = C::Empty();
            layout->Add(kWall, kTop[n - 26], 10).Add(kWall, kBottom[n - 26], 0).Add(kWall, 9, 10).Add(kWall, 9, 0).Add(18, 0, 10).Add(18, 0, 0);
            return layout;
        }
        case 30:
            layout = C::Empty();
            layout->Add(kWall, 8, 10).Add(kWall, 9, 0).Add(kWall, 9, 10).Add(kWall, 9, 0);
            return layout;
        case 31:
        case 32:
            layout = C::Empty();
            layout->Add(kWall, 9, 10).Add(kWall, 9, 0);
            return layout;
        case 33:
            layout = C::Empty();
            layout->Add(kWall, 9, 10).Add(kWall, 10, 0);
            return layout;
        case 34: return C::RightPairBottomOut();
        case 35:
        case 36:
        case 37: return C::Empty();
        // MoveNext keeps this layout for chunk 39, which is why the switch has no case for 39.
        case 38:
            layout = C::Empty();
            layout->Add(0, 10, 11).Add(0, 9, 10).Add(0, 9, 5).Add(0, 8, 10).Add(0, 7, 3).Add(0, 6, 10).Add(0, 5, 3).Add(0, 4, 10);
            layout->Add(0, 8, -1).Add(0, 7, 5).Add(0, 6, -1).Add(0, 5, 5).Add(0, 4, -1).Add(19, 8, 10);
            return layout;
        case 40:
        case 41: return C::Empty();
        case 42:
        case 43: return C::RightPairTopOut();
        case 44:
            layout = C::RightPair();
            layout->Add(1, 7, 10).Add(3, 4, 9);
            return layout;
        case 45:
            layout = C::RightPair();
            layout->Add(1, 6, 3).Add(1, 0.5f, 0);
            return layout;
        case 46: return C::Empty();
        case 47:
        case 48: return Walled(C::Empty());
        case 49: return Walled(C::EmptyOfKind1());
        case 50: return Walled(C::EmptyOfKind2());
        default: break;
        }
        // 51-65: walled runs, straight with single left turns between.
        if (n <= 65)
        {
            // The even numbers from 54 to 62 take kind 1: chunk 56 turns, while 57 is straight.
            const bool turn = n == 54 || n == 56 || n == 58 || n == 60 || n == 62;
            return Walled(turn ? C::EmptyOfKind1() : C::Empty());
        }
        if (n == 66)
            return ScaledWalled(1.1f);
        if (n == 67)
            return ScaledWalled(1.3f);
        // Chunk 68 and any after it share this scale; only 68 gets the extra pieces.
        layout = ScaledWalled(1.4f);
        if (n == 68)
        {
            layout->Add(18, 10, 10).Add(18, 5, 8).Add(18, 6, 0).Add(7, 11, 10).Add(7, 9, 10).Add(7, 8, 8).Add(7, 6, 7);
            layout->Add(7, 4, 4).Add(7, 3, 0).Add(7, 5, 0).Add(7, 7, 0).Add(7, 6, -6);
        }
        return layout;
    }

    static std::shared_ptr<PieceLayout> ScaledWalled(float scale)
    {
        std::shared_ptr<PieceLayout> layout = Walled(C::Empty());
        layout->WithScale(scale);
        return layout;
    }

    // Number of the chunk last handed out; 0 before the first.
    int32_t m_Chunk = 0;
    std::shared_ptr<PieceLayout> m_Saved;
};
} // namespace

// The sequence needs nothing from the course, so each one made starts again at chunk 1, and no
// level file is involved.
std::unique_ptr<LayoutSequence> LevelSequenceCourse::GetLayouts()
{
    return std::make_unique<LevelSequence>();
}

std::shared_ptr<CourseBase> CourseFactory::CreateLevelSequence() { return std::make_shared<LevelSequenceCourse>(); }
std::shared_ptr<CourseBase> CourseFactory::CreateTextCourse1() { return std::make_shared<TextCourse1>(); }
std::shared_ptr<CourseBase> CourseFactory::CreateTextCourse2() { return std::make_shared<TextCourse2>(); }

// Returns null for any pair not listed, so callers must check: world 3 level 8 gives a lesson,
// while world 3 level 9 and all of world 2 give null. The fixed sequence is never chosen here; it
// comes only from CreateLevelSequence.
std::shared_ptr<CourseBase> CourseFactory::CreateCourse(int32_t world, int32_t level)
{
    Log().Log("Course of " + WorldEnumText(world) + " level " + std::to_string(level));
    if (world == 1 && level == 1)
        return CreateTextCourse1();
    if (world == 1 && level == 2)
        return CreateTextCourse2();
    if (world == 3 && level >= 1 && level <= 8)
        return std::make_shared<LessonCourse>(level);
    return nullptr;
}
} // namespace Game
