/*
 * Answers lookups about the ten worlds from constants: names, order codes, spawn tables, themes
 * and level rotation. For a spawn table, ForWorld asks TableOfWorld, which takes the rows from
 * SpecOf, and the constructor adds a kind 0 row if the list has none. Tables and themes are new
 * objects on each request, so changing one doesn't affect the next. What a world outside 1..10
 * gets depends on the function: a placeholder, null, a fallback with a warning, or a raised error.
 */
#include "Libraries/Game/session/WorldData.h"

#include <algorithm>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/session/GameServices.h"

namespace Game
{
const char* WorldEnumName(int32_t world)
{
    return world >= 1 && world <= kWorldCount ? GameLiterals::kWorldNames[world] : "";
}

// Keeps an unknown number readable, 12 becoming "12", so the messages below still show which world
// was asked for.
std::string WorldEnumText(int32_t world)
{
    return world >= 1 && world <= kWorldCount ? std::string(GameLiterals::kWorldNames[world]) : std::to_string(world);
}

std::vector<int32_t> ElementKindTable::SpawnOrder()
{
    // Holds each kind 0..25 exactly once, though not in numeric order: 21 and 22 come before 6,
    // and 9 before 8. A new kind needs a place here as well as a higher kElementKindCount.
    return {0, 1, 2, 3, 4, 5, 21, 22, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 20, 18, 19, 24, 23, 25};
}

std::string ElementKindTable::CollectibleName(int32_t kind)
{
    switch (kind)
    {
    case 0: return "Spark";
    case 1: return "Gem";
    case 2: return "Star";
    case 3: return "Target";
    case 6: return "Coin";
    default: Raise(GameErrorKind::NotImplemented, "No collectible name for kind " + std::to_string(kind));
    }
}

namespace
{
// Indexed by world number, with slot 0 as filler. The size of a code gives the world's place in
// the order: world 3 (0) is first, worlds 1 and 2 (35, 36) fall between worlds 6 (30) and 7 (40),
// and world 10 (101) is last.
constexpr int32_t kWorldCodes[11] = {-1, 35, 36, 0, 10, 20, 30, 40, 50, 60, 101};
} // namespace

int32_t WorldOrderCode::CodeOfWorld(int32_t world)
{
    return world >= 1 && world <= kWorldCount ? kWorldCodes[world] : -1;
}

int32_t WorldOrderCode::WorldOfCode(int32_t code)
{
    // Starts at 1 so that code -1, which CodeOfWorld gives for an invalid world, can't match the
    // filler slot and ends in the fallback instead.
    for (int32_t world = 1; world <= kWorldCount; ++world)
        if (kWorldCodes[world] == code)
            return world;
    Log().LogWarning("Unknown world code " + std::to_string(code) + ", using world 3");
    return 3;
}

bool WorldOrderCode::IsLaterWorld(int32_t a, int32_t b)
{
    // Compares codes, not world numbers: for a = 6 and b = 1 it is 35 > 30, so world 1 is later.
    // Equal worlds give false, and an invalid world (-1) comes before every real one.
    return float(CodeOfWorld(b)) > float(CodeOfWorld(a));
}

// ---- spawn tables ----------------------------------------------------------

WorldSpawnTables::WorldSpawnTables(std::string name, std::vector<SpawnEntry> rows, float speed)
    : entries(std::move(rows)), speedFactor(speed)
{
    // Must work on the member, since rows has already been moved from. Of the built-in tables,
    // those of worlds 6 and 7 have no kind 0 and get the extra row here.
    EnsureKindZero(entries);
    tableName = std::move(name);
}

namespace
{
struct TableSpec
{
    const char* name;
    float speed;
    std::vector<SpawnEntry> rows; // kind, count, chance
};

// Rows as kind / chance / count, in list order.
std::vector<SpawnEntry> Rows(std::initializer_list<std::array<float, 3>> rows)
{
    std::vector<SpawnEntry> out;
    out.reserve(rows.size());
    // The literals put chance before count, but SpawnEntry takes count before chance, so the last
    // two values swap: {7, 0.05f, 2} becomes SpawnEntry(7, 2, 0.05f).
    for (const auto& row : rows)
        out.emplace_back(int32_t(row[0]), int32_t(row[2]), row[1]);
    return out;
}

// The default case is world 10's table and would also catch invalid numbers, so TableOfWorld
// checks the range before calling.
TableSpec SpecOf(int32_t world)
{
    switch (world)
    {
    case 1: return {GameLiterals::kSpawnTableNames[1], 5.0f, Rows({{7, 0.05f, 2}, {0, 0.2f, 1}, {1, 0.03f, 1}, {14, 0.1f, 1}, {16, 0.02f, 1}, {15, 0.02f, 1}, {17, 0.3f, 2}, {19, 0.2f, 1}, {18, 0.6f, 2}, {20, 0.1f, 1}, {12, 0.02f, 1}, {10, 0.1f, 1}, {11, 0.03f, 10}, {12, 0.02f, 1}, {6, 0.4f, 2}, {23, 0.2f, 9}, {3, 0.3f, 1}, {5, 0.005f, 1}})};
    case 2: return {GameLiterals::kSpawnTableNames[2], 5.75f, Rows({{0, 0.2f, 3}, {1, 0.2f, 1}, {14, 0.2f, 2}, {18, 0.25f, 2}, {9, 0.1f, 2}, {23, 0.3f, 3}, {3, 0.4f, 1}, {4, 0.4f, 1}})};
    case 3: return {GameLiterals::kSpawnTableNames[3], 2.5f, Rows({{0, 0.2f, 1}, {14, 0.1f, 1}, {23, 0.1f, 1}, {18, 0.06f, 1}, {6, 0.5f, 1}, {3, 0.3f, 1}, {4, 0.3f, 1}})};
    case 4: return {GameLiterals::kSpawnTableNames[4], 4.0f, Rows({{0, 0.2f, 2}, {14, 0.1f, 1}, {23, 0.1f, 1}, {18, 0.2f, 1}, {6, 0.3f, 1}, {3, 0.2f, 1}, {4, 0.1f, 1}})};
    case 5: return {GameLiterals::kSpawnTableNames[5], 5.5f, Rows({{7, 0.1f, 2}, {0, 0.1f, 2}, {1, 0.3f, 1}, {14, 0.4f, 1}, {21, 0.1f, 1}, {16, 0.08f, 1}, {15, 0.08f, 1}, {19, 0.1f, 1}, {3, 0.2f, 1}, {4, 0.1f, 1}, {6, 0.3f, 1}})};
    case 6: return {GameLiterals::kSpawnTableNames[6], 6.0f, Rows({{2, 0.3f, 1}, {21, 0.1f, 1}, {14, 0.2f, 2}, {20, 0.1f, 1}, {17, 0.2f, 1}, {19, 0.2f, 3}, {18, 0.2f, 2}, {12, 0.2f, 1}, {6, 0.3f, 1}, {3, 0.2f, 1}, {4, 0.1f, 1}, {5, 0.2f, 2}})};
    case 7: return {GameLiterals::kSpawnTableNames[7], 6.5f, Rows({{7, 0.5f, 4}, {2, 0.2f, 3}, {21, 0.1f, 1}, {14, 0.1f, 1}, {16, 0.05f, 1}, {15, 0.05f, 1}, {17, 0.1f, 1}, {19, 0.5f, 2}, {20, 0.05f, 1}, {3, 0.2f, 1}, {6, 0.3f, 1}, {12, 0.01f, 1}, {5, 0.0035f, 2}})};
    case 8: return {GameLiterals::kSpawnTableNames[8], 7.5f, Rows({{7, 0.2f, 5}, {0, 0.2f, 1}, {1, 0.2f, 4}, {2, 0.5f, 2}, {21, 0.1f, 1}, {22, 0.005f, 1}, {14, 0.1f, 5}, {15, 0.1f, 1}, {16, 0.1f, 1}, {17, 0.5f, 1}, {19, 0.3f, 2}, {18, 0.4f, 2}, {12, 0.1f, 1}, {3, 0.2f, 1}, {6, 0.3f, 1}, {23, 0.2f, 4}, {5, 0.1f, 5}})};
    case 9: return {GameLiterals::kSpawnTableNames[9], 9.0f, Rows({{7, 0.4f, 3}, {0, 0.7f, 2}, {1, 0.2f, 2}, {2, 0.4f, 2}, {21, 0.1f, 1}, {14, 0.1f, 3}, {15, 0.3f, 1}, {17, 0.2f, 1}, {19, 0.2f, 1}, {18, 0.2f, 5}, {12, 0.05f, 1}, {13, 0.0f, 1}, {3, 0.2f, 1}, {4, 0.1f, 1}, {6, 0.3f, 2}, {23, 0.5f, 2}, {5, 0.01f, 1}})};
    default: return {GameLiterals::kSpawnTableNames[10], 6.0f, Rows({{2, 0.3f, 1}, {0, 0.3f, 1}, {21, 0.1f, 1}, {14, 0.15f, 1}, {20, 0.05f, 1}, {17, 0.05f, 1}, {16, 0.001f, 1}, {15, 0.001f, 1}, {19, 0.1f, 1}, {18, 0.2f, 1}, {23, 0.1f, 2}, {12, 0.04f, 1}, {7, 0.04f, 2}, {11, 0.05f, 2}, {6, 0.1f, 1}, {3, 0.05f, 1}, {4, 0.01f, 1}, {5, 0.001f, 7}})};
    }
}
} // namespace

std::shared_ptr<WorldSpawnTables> WorldSpawnTables::TableOfWorld(int32_t world)
{
    if (world < 1 || world > kWorldCount)
        return nullptr;
    TableSpec spec = SpecOf(world);
    return std::make_shared<WorldSpawnTables>(spec.name, std::move(spec.rows), spec.speed);
}

std::shared_ptr<WorldSpawnTables> WorldSpawnTables::ForWorld(int32_t world, int32_t level)
{
    std::shared_ptr<WorldSpawnTables> table = TableOfWorld(world);
    if (!table)
    {
        Log().LogWarning("No spawn table for world " + WorldEnumText(world) + ", using world 4's");
        table = TableOfWorld(4);
    }
    // Swaps world 7's usual kind 7 row (count 4, chance 0.5) for a smaller one on level 1. This
    // changes only the table just built, so other levels keep the usual row.
    if (world == 7 && level == 1)
        table->AddOrReplace(SpawnEntry(7, 2, 0.3f));
    return table;
}

// The first row of the kind wins. The pointer leads into entries, so it must not be kept across a
// call to AddOrReplace, which erases and appends.
const SpawnEntry* WorldSpawnTables::FindByKind(int32_t kind) const
{
    for (const SpawnEntry& row : entries)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

// The new row goes to the end rather than into the old row's place, so replacing also changes the
// list order.
void WorldSpawnTables::AddOrReplace(const SpawnEntry& row)
{
    auto same = std::find_if(entries.begin(), entries.end(), [&](const SpawnEntry& e) { return e.kind == row.kind; });
    if (same != entries.end())
        entries.erase(same);
    entries.push_back(row);
}

bool WorldSpawnTables::ContainsKind(const std::vector<SpawnEntry>& rows, const SpawnEntry& row)
{
    return std::any_of(rows.begin(), rows.end(), [&](const SpawnEntry& e) { return e.kind == row.kind; });
}

// A row of the same kind stays as it is, even if its count and chance differ; AddOrReplace is the
// one that overwrites.
std::vector<SpawnEntry>& WorldSpawnTables::AddIfMissing(std::vector<SpawnEntry>& rows, const SpawnEntry& row)
{
    if (!ContainsKind(rows, row))
        rows.push_back(row);
    return rows;
}

std::vector<SpawnEntry>& WorldSpawnTables::EnsureKindZero(std::vector<SpawnEntry>& rows)
{
    return AddIfMissing(rows, SpawnEntry(0, 2, 0.1f));
}

// ---- themes ----------------------------------------------------------------

std::string WorldTheme::ToString() const
{
    return std::string(GameLiterals::kThemeResourcePrefix) + name;
}

std::shared_ptr<WorldTheme> WorldTheme::Preset(int32_t number)
{
    const Color green{51 / 255.0f, 119 / 255.0f, 51 / 255.0f, 0};
    const Color rust{162 / 255.0f, 62 / 255.0f, 33 / 255.0f, 0};
    const Color steel{155 / 255.0f, 169 / 255.0f, 168 / 255.0f, 0};
    const Color sand{1.0f, 233 / 255.0f, 131 / 255.0f, 0};
    switch (number)
    {
    case 1: return std::make_shared<WorldTheme>(GameLiterals::kThemePresetNames[1], green);
    case 2: return std::make_shared<WorldTheme>(GameLiterals::kThemePresetNames[2], green);
    case 3: return std::make_shared<WorldTheme>(GameLiterals::kThemePresetNames[3], green);
    case 4: return std::make_shared<WorldTheme>(GameLiterals::kThemePresetNames[4], green);
    case 5: return std::make_shared<WorldTheme>(GameLiterals::kThemePresetNames[5], rust);
    case 6: return std::make_shared<WorldTheme>(GameLiterals::kThemePresetNames[6], steel);
    case 7: return std::make_shared<WorldTheme>(GameLiterals::kThemePresetNames[7], sand);
    case 8: return std::make_shared<WorldTheme>(GameLiterals::kThemePresetNames[8], sand);
    case 9: return std::make_shared<WorldTheme>(GameLiterals::kThemePresetNames[9], sand);
    default: return nullptr;
    }
}

std::shared_ptr<WorldTheme> WorldTheme::ForWorld(int32_t world)
{
    if (world < 1 || world > kWorldCount)
        Raise(GameErrorKind::General, "No theme for world " + WorldEnumText(world));
    // World 10 has no preset of its own and borrows number 3; passed on as 10 it would give null.
    // With the range check above, the result is never null.
    return Preset(world == 10 ? 3 : world);
}

// ---- orientation -----------------------------------------------------------

Euler LevelOrientation::levelRotation{0, 0, -90};

// Worlds 3 and 4 stay at -90 on every level; elsewhere levels 5 to 9 have their own angle. Level 6
// gives 225 in world 5 but -90 in world 3. The result is only returned, so levelRotation changes
// only if the caller stores it.
Euler LevelOrientation::AngleFor(int32_t world, int32_t level)
{
    float angle = -90;
    if (world != 3 && world != 4)
    {
        switch (level)
        {
        case 5: angle = -45; break;
        case 6: angle = 225; break;
        case 7: angle = 0; break;
        case 8: angle = 180; break;
        case 9: angle = 90; break;
        default: angle = -90; break;
        }
    }
    return Euler{0, 0, angle};
}
} // namespace Game
