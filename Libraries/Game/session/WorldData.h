#pragma once
// The fixed vocabulary of worlds and courses: world order codes, element
// kinds and their spawn order, spawn tables per world, world themes and the
// orientation rule of levels. Plain values, rebuilt on every request.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Game
{
constexpr int32_t kElementKindCount = 26;
constexpr int32_t kWorldCount = 10;

// The stored name of a world 1..10 (it appears in preference keys); an
// empty text for any other number.
const char* WorldEnumName(int32_t world);
// The enumerator text of a world: its name, or the number for a value
// that names no world.
std::string WorldEnumText(int32_t world);

struct PiecePlacement
{
    int32_t kind = 0;
    float x = 0;
    float y = 0;
    static PiecePlacement Create(int32_t kind, float x, float y) { return PiecePlacement{kind, x, y}; }
};

struct SpawnEntry
{
    SpawnEntry(int32_t kindValue, int32_t countValue, float chanceValue) : kind(kindValue), chance(chanceValue), count(countValue) {}
    int32_t kind = 0;
    float chance = 0;
    int32_t count = 0;
    bool operator==(const SpawnEntry&) const = default;
};

struct ElementKindTable
{
    static std::vector<int32_t> SpawnOrder();
    // Raises NotImplemented for a kind without a collectible name.
    static std::string CollectibleName(int32_t kind);
};

struct WorldOrderCode
{
    explicit WorldOrderCode(int32_t worldNumber) : world(worldNumber) {}
    int32_t world;

    static int32_t CodeOfWorld(int32_t world);
    // A code outside the table logs a warning and answers world 3.
    static int32_t WorldOfCode(int32_t code);
    static bool IsLaterWorld(int32_t a, int32_t b);
    bool IsBefore(int32_t other) const { return IsLaterWorld(world, other); }
};

class WorldSpawnTables
{
public:
    WorldSpawnTables(std::string name, std::vector<SpawnEntry> rows, float speed);

    std::vector<SpawnEntry> entries;
    std::string tableName;
    float speedFactor = 1;

    // World 1..10, else world 4's table with a warning; world 7 level 1
    // gets its own kind-7 row at the end.
    static std::shared_ptr<WorldSpawnTables> ForWorld(int32_t world, int32_t level);
    // The builder of one world 1..10 (null for any other number).
    static std::shared_ptr<WorldSpawnTables> TableOfWorld(int32_t world);

    const SpawnEntry* FindByKind(int32_t kind) const;
    void AddOrReplace(const SpawnEntry& row);
    static bool ContainsKind(const std::vector<SpawnEntry>& rows, const SpawnEntry& row);
    static std::vector<SpawnEntry>& AddIfMissing(std::vector<SpawnEntry>& rows, const SpawnEntry& row);
    static std::vector<SpawnEntry>& EnsureKindZero(std::vector<SpawnEntry>& rows);
};

struct Color
{
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

class WorldTheme
{
public:
    WorldTheme(std::string themeName, Color themeColor) : name(std::move(themeName)), color(themeColor) {}
    std::string name;
    Color color;

    // The resource path of the theme's scenery prefab.
    std::string ToString() const;
    // Preset 1..9; null for any other number.
    static std::shared_ptr<WorldTheme> Preset(int32_t number);
    static std::shared_ptr<WorldTheme> WeeklyPreset() { return Preset(3); }
    // Raises NorvaException for a world outside 1..10.
    static std::shared_ptr<WorldTheme> ForWorld(int32_t world);
};

struct Euler
{
    float x = 0, y = 0, z = 0;
    bool operator==(const Euler&) const = default;
};

struct LevelOrientation
{
    static Euler levelRotation; // (0, 0, -90) until a level starts
    static Euler AngleFor(int32_t world, int32_t level);
};

struct SessionDefaults
{
    static constexpr int32_t defaultLevel = 1;
    static constexpr int32_t defaultWorld = 4;
    static constexpr Euler defaultRotation{0, 0, 0};
    // Selects the first player type, then answers preset 1.
    static std::shared_ptr<WorldTheme> DefaultTheme();
};
} // namespace Game
