#pragma once
// Reads one level of a level file (JSON in a text asset of the resources)
// into a layout: a scale, a turn word and rows of comma-separated cells,
// each cell naming the elements placed at it. Damaged rows are reported
// with the file and line and left out; the rest of the level still loads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Libraries/Game/course/PieceLayout.h"

namespace Game
{
// Where level files come from: the running game reads text assets of its
// resources; tests install their own. Answers nothing for a missing file.
using LevelTextSource = std::function<std::optional<std::string>(const std::string& path)>;
// Installs the source and answers the previous one.
LevelTextSource InstallLevelTextSource(LevelTextSource source);

struct PieceKindWords
{
    // The three turn words (any case) to kinds 0, 1, 2; any other word 0.
    static int32_t KindOfWord(const std::string& word);
};

struct LevelTextLoader
{
    // A level holds at most this many elements; further cells are reported
    // and left out, so a damaged file costs bounded work.
    static constexpr int32_t kMaxPlacements = 512;
    // A cells text longer than this is reported and left out.
    static constexpr size_t kMaxCellsLength = 4096;
    // Rows lie on the grid or next to it (side-wall cells).
    static constexpr int32_t kMinRow = -3;
    static constexpr int32_t kMaxRow = 13;
    // A level of more rows than this is damaged: the rest are skipped.
    static constexpr int32_t kMaxRows = 4096;
    // A level's scale lies above 0 and up to this.
    static constexpr float kMaxFactor = 4.0f;
    // Damaged rows of one level are reported one a line up to this many,
    // then counted on one line.
    static constexpr int32_t kMaxWarnings = 20;

    static std::string PathOf(const std::string& name);
    static bool Exists(const std::string& name);
    // Level index of the file, or null when the file holds no such level;
    // a missing file raises NorvaException naming it.
    static std::shared_ptr<PieceLayout> Load(const std::string& name, int32_t index);
    // Adds the elements of one row's cells to the layout. Cells that name
    // no element (but hold text) are reported against where (file and line).
    static PieceLayout& ParseRow(PieceLayout& layout, int32_t row, const std::string& cells, const std::string& where = std::string());
};
} // namespace Game
