#include "Libraries/Game/course/LevelTextLoader.h"

#include <algorithm>
#include <cctype>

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

// The 1-based line of offset in text.
int32_t LineAt(const std::string& text, size_t offset)
{
    offset = std::min(offset, text.size());
    return int32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n')) + 1;
}

// Finds where the rows of a level stand in the raw text, so a damaged row
// can be reported by its line: rows are met in file order, so each search
// starts after the last row found, and the walk over one level stays
// linear in the text.
class RowLocator
{
public:
    RowLocator(const std::string& text, int32_t levelIndex) : m_Text(text)
    {
        const std::string marker = std::string("\"") + L::kLevelMarkerKey + "\"";
        size_t at = 0;
        for (int32_t i = 0; i <= levelIndex && at != std::string::npos; ++i)
        {
            at = m_Text.find(marker, i == 0 ? 0 : at + 1);
        }
        m_From = at == std::string::npos ? 0 : at;
    }

    // The line of the row whose next cells key comes after the last one.
    int32_t NextRowLine()
    {
        const std::string key = std::string("\"") + L::kCellsKey + "\"";
        const size_t at = m_Text.find(key, m_From);
        if (at == std::string::npos)
            return LineAt(m_Text, m_From);
        m_From = at + key.size();
        return LineAt(m_Text, at);
    }

private:
    const std::string& m_Text;
    size_t m_From = 0;
};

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
    const std::optional<std::string> text = ReadLevelText(PathOf(name));
    if (!text)
        Raise(GameErrorKind::General, "There is no level file " + name);
    JsonNodePtr root = JsonTreeParser::Parse(*text);
    if (!root)
        return nullptr;
    JsonNodePtr level = root->GetByKey(L::kLevelsKey)->GetAt(index);
    if (level->GetByKey(L::kLevelMarkerKey)->IsPending())
        return nullptr;
    const float factor = level->GetByKey(L::kLevelFactorKey)->AsFloat();
    const int32_t kind = PieceKindWords::KindOfWord(level->GetByKey(L::kLevelKindKey)->GetValue());
    auto layout = std::make_shared<PieceLayout>(kind, false);
    layout->WithScale(factor);
    RowLocator rows(*text, index);
    JsonNodePtr rowList = level->GetByKey(L::kLevelRowsKey);
    for (int32_t i = 0;; ++i)
    {
        JsonNodePtr row = rowList->GetAt(i);
        if (row->IsPending())
            break;
        const JsonNodePtr cellsNode = row->GetByKey(L::kCellsKey);
        const JsonNodePtr rowNode = row->GetByKey(L::kRowKey);
        const bool hasCells = !cellsNode->IsPending();
        const std::string where = "Level file " + PathOf(name) + " line " + std::to_string(hasCells ? rows.NextRowLine() : LineAt(*text, 0)) +
                                  " (level " + std::to_string(index) + ", row " + std::to_string(i) + ")";
        if (!hasCells || rowNode->IsPending())
        {
            Log().LogWarning(where + ": a row needs both its " + L::kRowKey + " and its " + L::kCellsKey + "; skipped");
            continue;
        }
        const int32_t y = rowNode->AsInt();
        const std::string cells = cellsNode->GetValue();
        if (y < kMinRow || y > kMaxRow)
        {
            Log().LogWarning(where + ": row " + std::to_string(y) + " lies off the course; skipped");
            continue;
        }
        if (cells.size() > kMaxCellsLength)
        {
            Log().LogWarning(where + ": " + std::to_string(cells.size()) + " characters of cells is more than a row holds; skipped");
            continue;
        }
        ParseRow(*layout, y, cells, where);
    }
    Log().Log("Course level scale " + FormatInvariantFloat(factor));
    return layout;
}

PieceLayout& LevelTextLoader::ParseRow(PieceLayout& layout, int32_t row, const std::string& cells, const std::string& where)
{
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
            if (int32_t(layout.placements.size()) >= kMaxPlacements)
            {
                Log().LogWarning((where.empty() ? std::string("Level row") : where) + ": more than " + std::to_string(kMaxPlacements) +
                                 " elements on one level; the rest skipped");
                return layout;
            }
            layout.Add(L::kCellTokenKinds[token], x, float(row));
        }
        if (!placed && !Trimmed(cell).empty())
            Log().LogWarning((where.empty() ? std::string("Level row") : where) + ": unknown cell '" + cell.substr(0, 40) + "' skipped");
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return layout;
}
} // namespace Game
