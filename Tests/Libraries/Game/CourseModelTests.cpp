/*
 * Tests how courses are built from layouts of placed pieces, both generated ones and ones read
 * from level files. The generators (walls, kinds, difficulty) draw from one global SeededRandom,
 * so tests that depend on the draws set and reset the seed first. Level files come from an
 * in-memory map that the fixture installs as the text source, and what the loader complains about
 * is read back from the captured log. The last tests follow a course through level records and the
 * scene loader, where it is cached, cleared and built again.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBase.h"
#include "Libraries/Game/course/LevelTextLoader.h"
#include "Libraries/Game/course/PieceLayout.h"
#include "Libraries/Game/course/SeededRandom.h"
#include "Libraries/Game/json/JsonTree.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Tests/Libraries/Game/GameModelTestSupport.h"

namespace Game
{
namespace
{
using Placements = std::vector<std::tuple<int32_t, float, float>>;

// Flattens a layout into tuples that compare with ==. The order of the pieces and the exact float
// values both count.
Placements PlacementsOf(const PieceLayout& layout)
{
    Placements out;
    for (const PiecePlacement& p : layout.placements)
        out.emplace_back(p.kind, p.x, p.y);
    return out;
}

// Level files served from memory, as the resources serve text assets.
class CourseModel : public GameModelTest
{
protected:
    void SetUp() override
    {
        GameModelTest::SetUp();
        // The source captures this fixture, so it must not stay installed after the test; TearDown
        // puts the previous one back.
        m_Previous = InstallLevelTextSource([this](const std::string& path) -> std::optional<std::string> {
            auto found = files.find(path);
            // An unknown path gives no value, which the loader turns into a GameError.
            if (found == files.end())
                return std::nullopt;
            return found->second;
        });
    }
    void TearDown() override
    {
        InstallLevelTextSource(m_Previous);
        GameModelTest::TearDown();
    }
    // The key goes through PathOf so that it matches the path the loader asks for. Adding a name
    // again replaces its text.
    void AddFile(const std::string& name, const std::string& text) { files[LevelTextLoader::PathOf(name)] = text; }

    std::map<std::string, std::string> files;

private:
    LevelTextSource m_Previous;
};

TEST_F(CourseModel, SideWallPatternsAndLayoutShapes)
{
    PieceLayout plain;
    EXPECT_EQ(plain.kind, 0);
    EXPECT_FALSE(plain.isLast);
    EXPECT_EQ(plain.scale, 1.0f);
    EXPECT_FALSE(plain.popup);
    plain.AddSideWalls();
    EXPECT_EQ(PlacementsOf(plain), (Placements{{12, 12, 12}, {12, 12, -2}, {12, 13, 5}, {12, -2, -2}, {12, -3, 5}, {12, -2, 12}}));
    PieceLayout posts;
    posts.AddSideWalls().AddCornerPosts();
    // The six wall pieces plus four corner posts.
    EXPECT_EQ(posts.placements.size(), 10u);

    // The first pattern never has walls and draws nothing; later ones walk
    // none -> right -> both with posts -> left -> none.
    SeededRandom::SetSeed(256);
    SeededRandom::Reset();
    SideWallSequence walls;
    PieceLayout first;
    walls.Decorate(first);
    EXPECT_TRUE(first.placements.empty());
    // The state still equals the seed, which proves that the first pattern used no random number.
    EXPECT_EQ(SeededRandom::state, 256);
    // Decorate above already took the first pattern, so the list starts with its 0. Repeats are
    // collapsed below, leaving only the changes from one pattern to another.
    std::vector<int32_t> order = {0};
    for (int i = 0; i < 400; ++i)
    {
        const int32_t value = walls.Next();
        if (order.empty() || order.back() != value)
            order.push_back(value);
    }
    // Five entries are one full cycle and the return to 0, so the wrap-around is tested too.
    ASSERT_GE(order.size(), 5u);
    const std::vector<int32_t> cycle = {0, 3, 2, 4};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], cycle[i % 4]) << i;
}

TEST_F(CourseModel, KindStreamStartsStraightAndDrawsOnlySeeded)
{
    SeededRandom::SetSeed(256);
    // SetSeed stores the seed and Reset rewinds the state to it, so a later Reset alone replays
    // the same draws.
    SeededRandom::Reset();
    PieceKindStream stream;
    EXPECT_EQ(stream.Next(), 0);
    EXPECT_EQ(SeededRandom::state, 256) << "the first kind draws nothing";
    // The first kind came without a section; the second call picks one, and its change chance
    // follows from it.
    stream.Next();
    EXPECT_GE(stream.section, 0);
    EXPECT_LE(stream.section, 3);
    EXPECT_EQ(stream.changeChance, PieceKindStream::ChangeChance(stream.section));
    for (int i = 0; i < 50; ++i)
    {
        const int32_t kind = stream.Next();
        EXPECT_TRUE(kind >= 0 && kind <= 2);
    }
    // Sections outside 0 to 3, on either side, fall back to the same chance.
    EXPECT_EQ(PieceKindStream::ChangeChance(4), 0.15f);
    EXPECT_EQ(PieceKindStream::ChangeChance(-1), 0.15f);
    // Replayed from the same seed, the same kinds come out.
    auto kinds = [] {
        SeededRandom::Reset();
        PieceKindStream again;
        std::vector<int32_t> out;
        for (int i = 0; i < 30; ++i)
            out.push_back(again.Next());
        return out;
    };
    EXPECT_EQ(kinds(), kinds());
}

TEST_F(CourseModel, DifficultyRunsScaleChunks)
{
    // World 7 gives 0.9 every time, so this part needs no seed.
    DifficultySequence world7;
    for (int i = 0; i < 20; ++i)
    {
        PieceLayout layout;
        world7.ApplyTo(layout, 7);
        EXPECT_EQ(layout.scale, 0.9f);
    }
    SeededRandom::SetSeed(512);
    SeededRandom::Reset();
    DifficultySequence runs;
    for (int i = 0; i < 100; ++i)
    {
        PieceLayout layout;
        runs.ApplyTo(layout, 4);
        // World 4 draws its scale, so only membership in the set of four is checked.
        EXPECT_TRUE(layout.scale == 0.9f || layout.scale == 1.0f || layout.scale == 1.1f || layout.scale == 1.2f) << layout.scale;
    }
}

TEST_F(CourseModel, LevelSequenceHasSeventySixChunks)
{
    LevelSequenceCourse course;
    course.Begin();
    std::vector<std::shared_ptr<PieceLayout>> chunks;
    // Next returns null once the walk has ended, which ends the loop.
    while (std::shared_ptr<PieceLayout> chunk = course.Next())
        chunks.push_back(chunk);
    ASSERT_EQ(chunks.size(), 76u);
    EXPECT_EQ(course.Next(), nullptr) << "an ended walk stays ended";
    // Indexes are one below the chunk numbers. Both entries are the same object, so a change made
    // through one would show in the other.
    EXPECT_EQ(chunks[37], chunks[38]) << "chunk 39 is chunk 38 again";
    EXPECT_NE(chunks[36], chunks[37]);
    EXPECT_EQ(chunks[37]->placements.size(), 14u);
    // Three pieces of the chunk's own come first, then the six that AddSideWalls appends.
    EXPECT_EQ(PlacementsOf(*chunks[6]), (Placements{{12, 10, 10}, {12, 10, 0}, {12, 9, 5}, {12, 12, 12}, {12, 12, -2}, {12, 13, 5}, {12, -2, -2},
                                                    {12, -3, 5}, {12, -2, 12}}));
    EXPECT_EQ(chunks[11]->kind, 1);
    EXPECT_EQ(chunks[13]->kind, 2);
    EXPECT_EQ(chunks[65]->scale, 1.1f);
    EXPECT_EQ(chunks[66]->scale, 1.3f);
    EXPECT_EQ(chunks[67]->placements.size(), 6u + 12u);
    for (size_t i = 67; i < 76; ++i)
        EXPECT_EQ(chunks[i]->scale, 1.4f) << i;
    // A second walk starts again at chunk 1 with new objects.
    course.Begin();
    // The vector still owns the first walk's objects, so a new chunk cannot happen to reuse the
    // old address.
    EXPECT_NE(course.Next(), chunks[0]);
}

TEST_F(CourseModel, LevelFilesGiveOneLayoutPerLevel)
{
    // Three levels: the first has pieces and a turn, the second a turn but no rows, and the third
    // has rows but no "id", the marker without which a level does not count.
    AddFile("Course", R"({"levels":[{"id":1,"factor":1.1,"turn":"LEFT","rows":[{"y":2,"cells":"coin,,gem"},{"y":9,"cells":",,,spark star"}]},)"
                      R"({"id":2,"factor":0.9,"turn":"right","rows":[]},{"factor":1,"rows":[{"y":1,"cells":"coin"}]}]})");
    std::shared_ptr<PieceLayout> first = LevelTextLoader::Load("Course", 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, 1);
    EXPECT_EQ(first->scale, 1.1f);
    EXPECT_FALSE(first->isLast);
    // Cell i stands at x = (i - 3) / 3; an empty cell keeps its place; one
    // cell with two tokens places both, in the tokens' test order.
    EXPECT_EQ(PlacementsOf(*first), (Placements{{6, -1.0f, 2}, {1, -1.0f / 3.0f, 2}, {0, 0.0f, 9}, {2, 0.0f, 9}}));
    EXPECT_EQ(LevelTextLoader::Load("Course", 1)->kind, 2);
    EXPECT_EQ(LevelTextLoader::Load("Course", 2), nullptr) << "a level without its marker does not exist";
    // An index past the end gives null too, and neither case logs a warning; null is how a course
    // finds its end.
    EXPECT_EQ(LevelTextLoader::Load("Course", 7), nullptr);
    EXPECT_TRUE(log.warnings.empty());
    // A missing file raises instead, so it cannot be mistaken for the end of a course.
    EXPECT_THROW(LevelTextLoader::Load("Missing", 0), GameError);
    EXPECT_EQ(PieceKindWords::KindOfWord("Straight"), 0);
    EXPECT_EQ(PieceKindWords::KindOfWord("lEfT"), 1);
    EXPECT_EQ(PieceKindWords::KindOfWord("RIGHT"), 2);
    // Case is ignored, and an unknown word means straight.
    EXPECT_EQ(PieceKindWords::KindOfWord("up"), 0);
}

TEST_F(CourseModel, DamagedLevelRowsAreReportedWithTheirLineAndSkipped)
{
    // One character over the limit, which gives the 4097 in the warning below.
    const std::string hugeCells(LevelTextLoader::kMaxCellsLength + 1, ',');
    std::string manyCoins;
    for (int i = 0; i < 600; ++i)
        manyCoins += "coin,";
    // Each row stands on its own text line after the level's opening line, so row n is reported on
    // line n + 2.
    AddFile("Damaged", "{\"levels\":[{\"id\":1,\"factor\":1,\"turn\":\"straight\",\"rows\":[\n"
                       "{\"y\":5,\"cells\":\"coin,teapot,gem\"},\n"
                       "{\"cells\":\"star\"},\n"
                       "{\"y\":4},\n"
                       "{\"y\":2000000000,\"cells\":\"coin\"},\n"
                       "{\"y\":3,\"cells\":\"" + hugeCells + "\"},\n"
                       "{\"y\":6,\"cells\":\"" + manyCoins + "\"},\n"
                       "{\"y\":7,\"cells\":\"spark\"}]}]}");
    std::shared_ptr<PieceLayout> layout = LevelTextLoader::Load("Damaged", 0);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->placements.size(), size_t(LevelTextLoader::kMaxPlacements));
    // The unknown "teapot" costs only its own cell: the coin before it and the gem after it are
    // both placed.
    EXPECT_EQ(std::get<0>(PlacementsOf(*layout)[0]), 6);
    EXPECT_EQ(std::get<0>(PlacementsOf(*layout)[1]), 1);
    // One warning for each of the seven rows. The first row leaves 510 of the 512 places, so the
    // 600 coins overflow the layout, yet that row is reported once and not for each coin left
    // over. The last row finds the layout full and gets its own warning.
    ASSERT_EQ(log.warnings.size(), 7u);
    const std::string file = std::string("Level file ") + GameLiterals::kLevelFileFolder + GameLiterals::kLevelFileSeparator + "Damaged";
    EXPECT_EQ(log.warnings[0], file + " line 2 (level 0, row 0): unknown cell 'teapot' skipped");
    EXPECT_EQ(log.warnings[1].rfind(file + " line 3 (level 0, row 1): a row needs both", 0), 0u) << log.warnings[1];
    EXPECT_NE(log.warnings[2].find("(level 0, row 2): a row needs both"), std::string::npos) << log.warnings[2];
    EXPECT_EQ(log.warnings[3], file + " line 5 (level 0, row 3): row 2000000000 lies off the course; skipped");
    EXPECT_EQ(log.warnings[4].rfind(file + " line 6 (level 0, row 4): 4097 characters", 0), 0u) << log.warnings[4];
    EXPECT_NE(log.warnings[5].find("line 7 (level 0, row 5): more than 512 elements"), std::string::npos) << log.warnings[5];
    EXPECT_NE(log.warnings[6].find("line 8 (level 0, row 6): more than 512 elements"), std::string::npos) << log.warnings[6];
}

TEST_F(CourseModel, BadFactorsKeepScaleOneAndRowsOffTheGridAreSkipped)
{
    // factor text -> one warning naming the file and the level's line, scale 1.
    const char* factors[] = {"0", "-50", "3e38", "\"nan\"", "\"inf\"", nullptr};
    const std::string file = std::string("Level file ") + GameLiterals::kLevelFileFolder + GameLiterals::kLevelFileSeparator + "Factors";
    for (const char* factor : factors)
    {
        log.warnings.clear();
        // A null entry leaves the member out altogether. 3e38 still fits in a float, so a check
        // for finite values alone would let it through.
        const std::string member = factor != nullptr ? std::string("\"factor\":") + factor + "," : std::string();
        AddFile("Factors", "{\"levels\":[\n{\"id\":1," + member + "\"rows\":[{\"y\":5,\"cells\":\"coin\"}]}]}");
        std::shared_ptr<PieceLayout> layout = LevelTextLoader::Load("Factors", 0);
        const std::string name = factor != nullptr ? factor : "(missing)";
        ASSERT_TRUE(layout) << name;
        EXPECT_EQ(layout->scale, 1.0f) << name;
        // Only the scale is replaced; the level's pieces are still placed.
        EXPECT_EQ(layout->placements.size(), 1u) << name;
        ASSERT_EQ(log.warnings.size(), 1u) << name;
        EXPECT_EQ(log.warnings[0].rfind(file + " line 2 (level 0): the factor ", 0), 0u) << log.warnings[0];
    }
    // A row number past 32 bits is off the grid, not wrapped onto it.
    log.warnings.clear();
    // Three bad rows (too large, negative, not a number) and one good one. The star's row
    // survives, with cell 0 at x = (0 - 3) / 3 = -1.
    AddFile("Rows", R"({"levels":[{"id":1,"factor":1,"rows":[{"y":99999999999,"cells":"coin"},{"y":-4,"cells":"gem"},{"y":"x","cells":"gem"},{"y":13,"cells":"star"}]}]})");
    std::shared_ptr<PieceLayout> layout = LevelTextLoader::Load("Rows", 0);
    ASSERT_TRUE(layout);
    EXPECT_EQ(PlacementsOf(*layout), (Placements{{2, -1.0f, 13}}));
    ASSERT_EQ(log.warnings.size(), 3u);
    EXPECT_NE(log.warnings[0].find("(level 0, row 0): row "), std::string::npos) << log.warnings[0];
    EXPECT_NE(log.warnings[0].find(" lies off the course; skipped"), std::string::npos) << log.warnings[0];
}

TEST_F(CourseModel, AFileDamagedAllOverCostsABoundedNumberOfLines)
{
    // Rows up to the size limit, every one off the course.
    std::string text = "{\"levels\":[{\"id\":1,\"factor\":1,\"rows\":[\n";
    const std::string row = "{\"y\":99,\"cells\":\"coin\"},\n";
    // The loop stops while there is still room for another row, so the closing brackets fit below
    // the byte limit and the file is read, not refused.
    while (text.size() + 2 * row.size() < kLevelFileLimits.maxBytes)
        text += row;
    text += "]}]}";
    AddFile("Damaged", text);
    std::shared_ptr<PieceLayout> layout = LevelTextLoader::Load("Damaged", 0);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->placements.empty());
    // Up to the cap one line a row, then one line counting the rest.
    EXPECT_EQ(log.warnings.size(), size_t(LevelTextLoader::kMaxWarnings) + 1);
    EXPECT_NE(log.warnings.back().find("further damaged cells or rows were skipped"), std::string::npos) << log.warnings.back();
    // The other log output must stay bounded too, not grow with the rows.
    EXPECT_LE(log.lines.size(), 1u);
    // A file past the limit is refused in one line, unread.
    log.warnings.clear();
    // The added spaces alone equal the limit, so the text is certain to exceed it by size.
    AddFile("Huge", text + std::string(kLevelFileLimits.maxBytes, ' '));
    // An oversized file gives null with a warning, unlike a missing file, which raises.
    EXPECT_EQ(LevelTextLoader::Load("Huge", 0), nullptr);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("Huge holds"), std::string::npos) << log.warnings[0];
}

TEST_F(CourseModel, TextCoursesWalkTheirLevelFiles)
{
    // Only the first level's file is served; the second level's is left out for the check further
    // down.
    AddFile(GameLiterals::kLevelFileNames[0], R"({"levels":[{"id":1,"factor":1,"rows":[{"y":5,"cells":"coin"}]},{"id":2,"factor":1.2,"rows":[]}]})");
    std::shared_ptr<LevelRecord> level = WorldCatalog::ByNumber(1)->GetLevel(1);
    std::shared_ptr<CourseBase> course = level->GetCourse();
    ASSERT_TRUE(course);
    EXPECT_EQ(level->GetCourse(), course) << "kept until cleared";
    course->Begin();
    EXPECT_EQ(course->Next()->placements.size(), 1u);
    EXPECT_EQ(course->Next()->scale, 1.2f);
    EXPECT_EQ(course->Next(), nullptr);
    // Asking again after the end must not restart the walk.
    EXPECT_EQ(course->Next(), nullptr);
    level->ClearCourse();
    // The old course is still held here, so a different pointer really means a new object.
    EXPECT_NE(level->GetCourse(), course);
    // The second file is missing: the course raises on its first chunk.
    std::shared_ptr<CourseBase> second = WorldCatalog::ByNumber(1)->GetLevel(2)->GetCourse();
    ASSERT_TRUE(second);
    // Making the course reads nothing, so the missing file shows only when a chunk is asked for.
    EXPECT_THROW(second->Next(), GameError);
    // This world's levels have no course at all, so callers must expect null.
    EXPECT_EQ(WorldCatalog::ByNumber(4)->GetLevel(1)->GetCourse(), nullptr);
}

TEST_F(CourseModel, ReloadingThePlaySceneWalksTheCourseAgain)
{
    // No level file is added: the course object can be made without one, and this test never asks
    // it for a chunk. StartLevel replaces kModeChoose with the mode that suits the level, here
    // kModeCrafted.
    SceneLoader::StartLevel(WorldCatalog::ByNumber(1)->GetLevel(1), kModeChoose);
    EXPECT_EQ(GameSession::Instance().mode, kModeCrafted);
    std::shared_ptr<CourseBase> before = GameSession::CurrentLevel()->GetCourse();
    ASSERT_TRUE(before);
    // Reloading drops the cached course; otherwise the replay would go on from where the last walk
    // stopped.
    SceneLoader::ReloadPlayScene();
    EXPECT_NE(GameSession::CurrentLevel()->GetCourse(), before);
}
} // namespace
} // namespace Game
