#pragma once
// What one course piece will be before it is built: its turn kind, the
// elements on its grid, whether it ends the level, its scale and an
// optional message; and the seeded streams that shape generated courses:
// the piece kinds, the side-wall patterns and the difficulty runs. Plain
// values over SeededRandom, so a course is a function of its seed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Libraries/Game/session/WorldData.h"

namespace Game
{
// A message to show when the piece is placed.
// A message to show in a popup: style 0 the first popup prefab, any other
// the second.
struct PopupRequest
{
    std::string text;
    int32_t style = 0;

    PopupRequest(std::string message, int32_t popupStyle = 0) : text(std::move(message)), style(popupStyle) {}
};

class PieceLayout
{
public:
    PieceLayout() = default;
    PieceLayout(int32_t layoutKind, bool last) : kind(layoutKind), isLast(last) {}

    int32_t kind = 0;
    std::vector<PiecePlacement> placements;
    bool isLast = false;
    float scale = 1.0f;
    std::optional<PopupRequest> popup;

    PieceLayout& Add(const PiecePlacement& placement)
    {
        placements.push_back(placement);
        return *this;
    }
    PieceLayout& Add(int32_t elementKind, float x, float y) { return Add(PiecePlacement::Create(elementKind, x, y)); }
    PieceLayout& WithScale(float value)
    {
        scale = value;
        return *this;
    }
    PieceLayout& AddRightWall();
    PieceLayout& AddLeftWall();
    // Right wall, then left wall.
    PieceLayout& AddSideWalls() { return AddRightWall().AddLeftWall(); }
    PieceLayout& AddCornerPosts();
    void SetPopup(std::string text, int32_t value) { popup = PopupRequest(std::move(text), value); }
};

// The endless sequence of piece kinds: the first piece is straight, then
// one seeded section type fixes how often the kind is drawn again.
class PieceKindStream
{
public:
    static int32_t ChooseSection();
    static float ChangeChance(int32_t section);
    static int32_t ChooseKind();
    static const char* SectionName(int32_t section);

    // Advances one step and answers the kind it yields.
    int32_t Next();
    int32_t Current() const { return currentKind; }

    int32_t section = 0;
    float changeChance = 0.0f;
    int32_t currentKind = 0;

private:
    int32_t m_Step = 0;
};

// The side walls of streamed pieces: none, right, both with corner posts,
// left, none again, each stretch of a seeded length. 0 none, 1 both walls,
// 2 both walls and posts, 3 right wall, 4 left wall.
class SideWallSequence
{
public:
    int32_t Next();
    int32_t Current() const { return m_Current; }
    // Adds the walls of the next pattern to the layout.
    PieceLayout& Decorate(PieceLayout& layout);

private:
    int32_t m_State = 0;
    int32_t m_Current = 0;
};

// Difficulty in runs: a level 0..3 drawn again with chance 0.1 per chunk,
// mapped to the chunk's scale 0.9, unchanged, 1.1, 1.2.
class DifficultySequence
{
public:
    // World 7 always plays at level 0; elsewhere seeded: 1, 0, 2, else 3.
    static int32_t NextDifficulty(int32_t currentWorld);
    int32_t Next(int32_t currentWorld);
    PieceLayout& ApplyTo(PieceLayout& layout, int32_t currentWorld);

private:
    bool m_Started = false;
    int32_t m_Last = 0;
};
} // namespace Game
