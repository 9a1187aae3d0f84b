#include "Libraries/Game/course/LevelTextLoader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/json/JsonTree.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/util/InvariantNumber.h"

namespace Game
{
namespace L = GameLiterals;

namespace
{
LevelTextSource g_Source;

std::optional<std::string> ReadLevelText(const std::string& path)
{
    if (!g_Source)
        Raise(GameErrorKind::General, "No level file source is installed");
    return g_Source(path);
}

// Finds where the levels and rows stand in the raw text, so a damaged one
// can be reported by its line: rows are met in file order, so each search
// starts after the last one found and the line count grows with the scan,
// and the walk over one level stays linear in the text.
class RowLocator
{
public:
    RowLocator(const std::string& text, int32_t levelIndex) : m_Text(text)
    {
        const std::string marker = std::string("\"") + L::kLevelMarkerKey + "\"";
        size_t at = 0;
        for (int32_t i = 0; i <= levelIndex && at != std::string::npos; ++i)
            at = m_Text.find(marker, i == 0 ? 0 : at + 1);
        m_LevelLine = LineAt(at == std::string::npos ? 0 : at);
    }

    // The line of the level's marker.
    int32_t LevelLine() const { return m_LevelLine; }

    // The line of the row whose next cells key comes after the last one.
    int32_t NextRowLine()
    {
        const std::string key = std::string("\"") + L::kCellsKey + "\"";
        const size_t at = m_Text.find(key, m_From);
        if (at == std::string::npos)
            return m_Line;
        const int32_t line = LineAt(at);
        m_From = at + key.size();
        return line;
    }

private:
    // The 1-based line of offset, counted on from the last offset asked.
    int32_t LineAt(size_t offset)
    {
        offset = std::min(offset, m_Text.size());
        if (offset > m_Counted)
        {
            m_Line += int32_t(std::count(m_Text.begin() + std::ptrdiff_t(m_Counted), m_Text.begin() + std::ptrdiff_t(offset), '\n'));
            m_Counted = offset;
        }
        m_From = std::max(m_From, offset);
        return m_Line;
    }

    const std::string& m_Text;
    size_t m_From = 0;
    size_t m_Counted = 0;
    int32_t m_Line = 1;
    int32_t m_LevelLine = 1;
};

// Says what is wrong with a level's rows, up to a fixed number of lines a
// level; a file damaged all over costs one more line, not one a row.
class LevelWarnings
{
public:
    explicit LevelWarnings(std::string file) : m_File(std::move(file)) {}
    ~LevelWarnings()
    {
        if (m_Count > LevelTextLoader::kMaxWarnings)
            Log().LogWarning(m_File + ": " + std::to_string(m_Count - LevelTextLoader::kMaxWarnings) + " further damaged cells or rows were skipped");
    }
    void Warn(const std::string& text)
    {
        if (++m_Count <= LevelTextLoader::kMaxWarnings)
            Log().LogWarning(text);
    }

private:
    std::string m_File;
    int32_t m_Count = 0;
};

// The last level file parsed, kept while its text stays the same: a course
// reads its levels one index after another from one file.
struct ParsedFile
{
    std::string path;
    std::string text;
    JsonNodePtr root;
};

ParsedFile& LastParsed()
{
    static ParsedFile parsed;
    return parsed;
}

PieceLayout& ParseCells(PieceLayout& layout, int32_t row, const std::string& cells, const std::string& where, LevelWarnings& warnings);

// A cut of outside text fit for a log line.
std::string Excerpt(const std::string& text)
{
    return text.size() <= 24 ? text : text.substr(0, 24) + "...";
}

std::string Trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}
} // namespace

LevelTextSource InstallLevelTextSource(LevelTextSource source)
{
    std::swap(g_Source, source);
    return source;
}

int32_t PieceKindWords::KindOfWord(const std::string& word)
{
    std::string lower = word;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (int32_t kind = 0; kind < 3; ++kind)
        if (lower == L::kDirectionWords[kind])
            return kind;
    return 0;
}

std::string LevelTextLoader::PathOf(const std::string& name)
{
    return std::string(L::kLevelFileFolder) + L::kLevelFileSeparator + name;
}

bool LevelTextLoader::Exists(const std::string& name)
{
    return ReadLevelText(PathOf(name)).has_value();
}

std::shared_ptr<PieceLayout> LevelTextLoader::Load(const std::string& name, int32_t index)
{
    const std::string path = PathOf(name);
    const std::optional<std::string> text = ReadLevelText(path);
    if (!text)
        Raise(GameErrorKind::General, "There is no level file " + name);
    if (text->size() > kLevelFileLimits.maxBytes)
    {
        Log().LogWarning("Level file " + path + " holds " + std::to_string(text->size()) + " bytes, more than the " +
                         std::to_string(kLevelFileLimits.maxBytes) + " a level file may have; its levels are not read");
        return nullptr;
    }
    ParsedFile& parsed = LastParsed();
    if (parsed.path != path || parsed.text != *text)
    {
        parsed = ParsedFile{};
        JsonNodePtr fresh = JsonTreeParser::Parse(*text, kLevelFileLimits);
        parsed = ParsedFile{path, *text, fresh};
    }
    JsonNodePtr root = parsed.root;
    if (!root)
        return nullptr;
    JsonNodePtr level = root->GetByKey(L::kLevelsKey)->GetAt(index);
    if (level->GetByKey(L::kLevelMarkerKey)->IsPending())
        return nullptr;
    RowLocator rows(*text, index);
    LevelWarnings warnings("Level file " + path + " (level " + std::to_string(index) + ")");
    const std::string levelWhere = "Level file " + path + " line " + std::to_string(rows.LevelLine()) + " (level " + std::to_string(index) + ")";
    const JsonNodePtr factorNode = level->GetByKey(L::kLevelFactorKey);
    float factor = factorNode->IsPending() ? 0.0f : factorNode->AsFloat();
    // A scale of nothing, of less or of no number leaves a piece no track
    // to drive on: the level keeps its natural size.
    if (!std::isfinite(factor) || factor <= 0.0f || factor > kMaxFactor)
    {
        warnings.Warn(levelWhere + ": the " + L::kLevelFactorKey + " '" + Excerpt(factorNode->GetValue()) + "' is no scale above 0 and up to " +
                      FormatInvariantFloat(kMaxFactor) + "; the level keeps scale 1");
        factor = 1.0f;
    }
    const int32_t kind = PieceKindWords::KindOfWord(level->GetByKey(L::kLevelKindKey)->GetValue());
    auto layout = std::make_shared<PieceLayout>(kind, false);
    layout->WithScale(factor);
    JsonNodePtr rowList = level->GetByKey(L::kLevelRowsKey);
    for (int32_t i = 0;; ++i)
    {
        JsonNodePtr row = rowList->GetAt(i);
        if (row->IsPending())
            break;
        const JsonNodePtr cellsNode = row->GetByKey(L::kCellsKey);
        const JsonNodePtr rowNode = row->GetByKey(L::kRowKey);
        const bool hasCells = !cellsNode->IsPending();
        const std::string where = "Level file " + path + " line " + std::to_string(hasCells ? rows.NextRowLine() : rows.LevelLine()) +
                                  " (level " + std::to_string(index) + ", row " + std::to_string(i) + ")";
        if (i >= kMaxRows)
        {
            warnings.Warn(where + ": more than " + std::to_string(kMaxRows) + " rows on one level; the rest skipped");
            break;
        }
        if (!hasCells || rowNode->IsPending())
        {
            warnings.Warn(where + ": a row needs both its " + L::kRowKey + " and its " + L::kCellsKey + "; skipped");
            continue;
        }
        // The row is read as a number first, so a row far off the grid is
        // not taken for one that wrapped onto it.
        const std::string rowText = rowNode->GetValue();
        const std::optional<double> y = ParseInvariantDouble(rowText);
        if (!y || !std::isfinite(*y) || *y < double(kMinRow) || *y > double(kMaxRow))
        {
            warnings.Warn(where + ": row " + Excerpt(rowText) + " lies off the course; skipped");
            continue;
        }
        const std::string cells = cellsNode->GetValue();
        if (cells.size() > kMaxCellsLength)
        {
            warnings.Warn(where + ": " + std::to_string(cells.size()) + " characters of cells is more than a row holds; skipped");
            continue;
        }
        ParseCells(*layout, rowNode->AsInt(), cells, where, warnings);
    }
    Log().Log("Course level scale " + FormatInvariantFloat(factor));
    return layout;
}

PieceLayout& LevelTextLoader::ParseRow(PieceLayout& layout, int32_t row, const std::string& cells, const std::string& where)
{
    LevelWarnings warnings(where.empty() ? std::string("Level row") : where);
    return ParseCells(layout, row, cells, where, warnings);
}

namespace
{
PieceLayout& ParseCells(PieceLayout& layout, int32_t row, const std::string& cells, const std::string& where, LevelWarnings& warnings)
{
    const std::string place = where.empty() ? std::string("Level row") : where;
    size_t start = 0;
    for (int32_t i = 0;; ++i)
    {
        const size_t comma = cells.find(',', start);
        const std::string cell = cells.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const float x = float(i - 3) / 3.0f;
        bool placed = false;
        for (int32_t token = 0; token < 19; ++token)
        {
            if (cell.find(L::kCellTokens[token]) == std::string::npos)
                continue;
            placed = true;
            if (int32_t(layout.placements.size()) >= LevelTextLoader::kMaxPlacements)
            {
                warnings.Warn(place + ": more than " + std::to_string(LevelTextLoader::kMaxPlacements) + " elements on one level; the rest skipped");
                return layout;
            }
            layout.Add(L::kCellTokenKinds[token], x, float(row));
        }
        if (!placed && !Trimmed(cell).empty())
            warnings.Warn(place + ": unknown cell '" + cell.substr(0, 40) + "' skipped");
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return layout;
}
} // namespace
} // namespace Game
