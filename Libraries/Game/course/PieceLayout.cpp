/*
 * Places a piece's walls and posts and steps three seeded sequences that decide a course's piece
 * kinds, side walls and scale. Decorate and ApplyTo call Next themselves and write its result into
 * the layout they are given, so one call stands for one piece. The draws share SeededRandom's
 * state, so adding, dropping or reordering one shifts the later ones.
 */
#include "Libraries/Game/course/PieceLayout.h"

#include "Libraries/Game/course/SeededRandom.h"
#include "Libraries/Game/session/GameServices.h"

namespace Game
{
namespace
{
constexpr int32_t kSideWallKind = 12;
} // namespace

// The middle element at x 13 stands one unit further out than the two at x 12; AddLeftWall mirrors
// this about x = 5 as -2, -3, -2.
PieceLayout& PieceLayout::AddRightWall()
{
    return Add(kSideWallKind, 12, 12).Add(kSideWallKind, 12, -2).Add(kSideWallKind, 13, 5);
}

PieceLayout& PieceLayout::AddLeftWall()
{
    return Add(kSideWallKind, -2, -2).Add(kSideWallKind, -3, 5).Add(kSideWallKind, -2, 12);
}

PieceLayout& PieceLayout::AddCornerPosts()
{
    return Add(kSideWallKind, 11, 0).Add(kSideWallKind, -1, 0).Add(kSideWallKind, 11, 10).Add(kSideWallKind, -1, 10);
}

// ---- piece kinds -------------------------------------------------------------

int32_t PieceKindStream::ChooseSection()
{
    // The widths of the bands are the weights: a quarter each for 3 and 2, 15 of 40 for 1 and the
    // last 5 of 40 for 0. A draw of 12 gives 1.
    const float r = SeededRandom::Range(true, 0.0f, 40.0f);
    if (r > 30.0f)
        return 3;
    if (r > 20.0f)
        return 2;
    if (r > 5.0f)
        return 1;
    if (r <= 0.0f)
        return 1;
    return 0;
}

float PieceKindStream::ChangeChance(int32_t section)
{
    switch (section)
    {
    case 0: return 0.08f;
    case 1: return 0.15f;
    case 2: return 0.35f;
    case 3: return 0.75f;
    default: return 0.15f;
    }
}

int32_t PieceKindStream::ChooseKind()
{
    if (SeededRandom::Chance(true, 0.35f))
        return 1;
    if (SeededRandom::Chance(true, 0.45f))
        return 2;
    return 0;
}

const char* PieceKindStream::SectionName(int32_t section)
{
    switch (section)
    {
    case 0: return "long straights";
    case 1: return "gentle";
    case 2: return "winding";
    default: return "twisting";
    }
}

int32_t PieceKindStream::Next()
{
    if (m_Step == 0)
    {
        m_Step = 1;
        currentKind = 0;
        return currentKind;
    }
    if (m_Step == 1)
    {
        m_Step = 2;
        section = ChooseSection();
        Log().Detail(std::string("Course section: ") + SectionName(section));
        changeChance = ChangeChance(section);
        currentKind = ChooseKind();
        return currentKind;
    }
    // A redraw may pick the same kind again.
    if (SeededRandom::Chance(true, changeChance))
        currentKind = ChooseKind();
    return currentKind;
}

// ---- side walls --------------------------------------------------------------

int32_t SideWallSequence::Next()
{
    // A pattern stays until its chance comes up: 0.2 gives runs of about 5 calls, 0.1 about 10.
    // State 4 returns to 1, so the start state is passed once.
    switch (m_State)
    {
    case 0:
        m_State = 1;
        m_Current = 0;
        break;
    case 1:
        if (SeededRandom::Chance(true, 0.1f))
            m_Current = 3, m_State = 2;
        else
            m_Current = 0;
        break;
    case 2:
        if (SeededRandom::Chance(true, 0.2f))
            m_Current = 2, m_State = 3;
        else
            m_Current = 3;
        break;
    case 3:
        if (SeededRandom::Chance(true, 0.1f))
            m_Current = 4, m_State = 4;
        else
            m_Current = 2;
        break;
    default:
        if (SeededRandom::Chance(true, 0.1f))
            m_Current = 0, m_State = 1;
        else
            m_Current = 4;
        break;
    }
    return m_Current;
}

PieceLayout& SideWallSequence::Decorate(PieceLayout& layout)
{
    switch (Next())
    {
    case 1: return layout.AddSideWalls();
    case 2: return layout.AddSideWalls().AddCornerPosts();
    case 3: return layout.AddRightWall();
    case 4: return layout.AddLeftWall();
    default: return layout;
    }
}

// ---- difficulty --------------------------------------------------------------

int32_t DifficultySequence::NextDifficulty(int32_t currentWorld)
{
    if (currentWorld == 7)
        return 0;
    // Each chance applies to what the draws before it left: level 1 gets 0.35, 0 about 0.16, 2
    // about 0.12 and 3 about 0.37.
    if (SeededRandom::Chance(true, 0.35f))
        return 1;
    if (SeededRandom::Chance(true, 0.25f))
        return 0;
    if (SeededRandom::Chance(true, 0.25f))
        return 2;
    return 3;
}

int32_t DifficultySequence::Next(int32_t currentWorld)
{
    // The first call has no level to keep, so it skips the 0.1 draw.
    if (!m_Started || SeededRandom::Chance(true, 0.1f))
        m_Last = NextDifficulty(currentWorld);
    m_Started = true;
    return m_Last;
}

PieceLayout& DifficultySequence::ApplyTo(PieceLayout& layout, int32_t currentWorld)
{
    switch (Next(currentWorld))
    {
    case 0: return layout.WithScale(0.9f);
    case 2: return layout.WithScale(1.1f);
    case 3: return layout.WithScale(1.2f);
    default: return layout;
    }
}
} // namespace Game
