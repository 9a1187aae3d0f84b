// The best-time client's rules apart from the engine: the request texts,
// the back-off after a failure and what an answer writes into a level's
// record; and the stored ghosts' saving rules and format-version purge.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/ghost/GhostStore.h"
#include "Libraries/Game/remote/RemoteModel.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/json/JsonTree.h"
#include "Tests/Libraries/Game/GameModelTestSupport.h"

namespace Game
{
namespace
{
namespace L = GameLiterals;

// RemoteState is static and outlives a test, so it is reset on both sides: a failure marked in one
// test would otherwise hold back downloads in the next, whatever order they run in.
class RemoteModel : public GameModelTest
{
protected:
    void SetUp() override
    {
        GameModelTest::SetUp();
        RemoteState::ResetForTests();
    }
    void TearDown() override
    {
        RemoteState::ResetForTests();
        GameModelTest::TearDown();
    }
};

TEST_F(RemoteModel, RequestTextsNameTheBoardWorldAndLevel)
{
    // The arguments run board kind, world, level: 1, 4, 7 becomes board1, MEADOW, 7. The world
    // goes into the address by name, not by number.
    EXPECT_EQ(RemoteTexts::DownloadAddress("https://h/t", 1, 4, 7), "https://h/t/board1/MEADOW/7/");
    EXPECT_EQ(RemoteTexts::DownloadAddress("https://h/t", 2, 10, 1), "https://h/t/board2/SUMMIT/1/");
    // A kind other than 1 or 2 is not refused here but gives the path /board0, while
    // BoardAnswer::Apply raises for kind 3.
    for (int32_t kind : {0, 3, -1})
        EXPECT_EQ(RemoteTexts::BoardPath(kind), "/board0") << kind;
    // The nonce must be plain digits: 1.0e8f may not come out with an exponent or a fraction, and
    // a NaN becomes "0" instead of the text "nan".
    EXPECT_EQ(RemoteTexts::NonceText(1.0e8f), "100000000");
    EXPECT_EQ(RemoteTexts::NonceText(std::numeric_limits<float>::quiet_NaN()), "0");
}

TEST_F(RemoteModel, TheUploadBodyEscapesTheNameAndWritesNumbersWithAFullStop)
{
    // The name goes cleaned (its control characters dropped) and escaped.
    const std::string body = RemoteTexts::UploadBody(4, 2, L::kDataVersion, "A\"B\\C&D\n", 12.5f, "123456789");
    // The quote and the backslash each gain a backslash, the ampersand goes through as it is, and
    // the trailing newline is gone.
    EXPECT_EQ(body, "{\"world\":\"MEADOW\",\"level\":2,\"version\":160717,\"name\":\"A\\\"B\\\\C&D\",\"time\":12.5,\"nonce\":\"123456789\"}");
    // The escaped body reads back as the same values.
    const JsonNodePtr parsed = JsonTreeNode::Parse(body);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->GetByKey("name")->GetValue(), "A\"B\\C&D");
    EXPECT_EQ(parsed->GetByKey("time")->GetValue(), "12.5");
    // JSON has no way to write infinity, so the whole body comes back empty; a caller has to take
    // an empty body as nothing to send.
    EXPECT_EQ(RemoteTexts::UploadBody(4, 2, L::kDataVersion, "AAA", std::numeric_limits<float>::infinity(), "1"), "");
}

TEST_F(RemoteModel, AFailureHoldsDownloadsBackForFiveSeconds)
{
    // With no failure marked, even time 0 may send, so the reset state must not look like a
    // failure at second 0.
    EXPECT_TRUE(RemoteState::CanSend(0.0f));
    RemoteState::MarkOffline(10.0f);
    // now -> may send.
    const std::pair<float, bool> table[] = {{10.0f, false}, {12.0f, false}, {15.0f, false}, {15.01f, true}, {15.02f, true}};
    // The wait ends strictly after five seconds: a failure at 10 still blocks at 15.0 and first
    // lets a request through at 15.01.
    for (const auto& [now, expected] : table)
        EXPECT_EQ(RemoteState::CanSend(now), expected) << now;
    // Once the wait is over the flag is down, though nothing but CanSend was called since the
    // failure.
    EXPECT_FALSE(RemoteState::offline);
}

TEST_F(RemoteModel, AnAnswerFillsOrClearsOneBoardOfTheLevel)
{
    // Apply is handed numbers and not this object, so the reads through it show that both reach
    // the same stored record.
    const std::shared_ptr<LevelRecord> level = WorldCatalog::ByNumber(4)->GetLevel(3);
    // The two answers give their fields in opposite order, and the second has a whole number as
    // its time; neither may matter to the reader.
    BoardAnswer::Apply(4, 3, 1, "[{\"time\":12.5,\"name\":\"ABC\"}]");
    BoardAnswer::Apply(4, 3, 2, "[{\"name\":\"XY\",\"time\":7}]");
    EXPECT_EQ(level->GetBoard1Time(), 12.5f);
    EXPECT_EQ(level->GetBoard1Name(), "ABC");
    EXPECT_EQ(level->GetBoard2Time(), 7.0f);
    EXPECT_EQ(level->GetBoard2Name(), "XY");
    // An empty list clears that board alone.
    BoardAnswer::Apply(4, 3, 1, "[]");
    EXPECT_EQ(level->GetBoard1Time(), std::nullopt);
    EXPECT_EQ(level->GetBoard1Name(), std::nullopt);
    EXPECT_EQ(level->GetBoard2Name(), "XY");
    BoardAnswer::Apply(4, 3, 2, "[]");
    EXPECT_EQ(level->GetBoard2Time(), std::nullopt);
    // Names from the service lose control characters and stop at 32 characters.
    BoardAnswer::Apply(4, 3, 1, "[{\"time\":1,\"name\":\"A\\u0007B" + std::string(40, 'x') + "\"}]");
    // The control character goes before the cut: 43 characters become 42, and the first 32 of
    // those are A, B and 30 x. Cutting first would leave only 29 x.
    EXPECT_EQ(level->GetBoard1Name(), "AB" + std::string(30, 'x'));
}

TEST_F(RemoteModel, AnAnswerThatCannotBeUsedRaisesAndChangesNothing)
{
    const std::shared_ptr<LevelRecord> level = WorldCatalog::ByNumber(4)->GetLevel(3);
    // A known time and name are stored first, so that each bad answer below can be shown to leave
    // both alone.
    BoardAnswer::Apply(4, 3, 1, "[{\"time\":12.5,\"name\":\"ABC\"}]");
    const struct
    {
        // Only the last row has a good text and fails by its kind. An empty text raises, unlike
        // the empty list "[]", which is a proper answer and clears the board.
        int32_t kind;
        const char* text;
    } table[] = {
        {1, ""},
        {1, "not json"},
        {1, "{\"time\":1,\"name\":\"A\"}"},
        {1, "[{\"time\":null,\"name\":\"A\"}]"},
        {1, "[{\"time\":-1,\"name\":\"A\"}]"},
        {1, "[{\"time\":1e9,\"name\":\"A\"}]"},
        {1, "[{\"time\":\"soon\",\"name\":\"A\"}]"},
        {1, "[{\"name\":\"A\"}]"},
        {1, "[{\"time\":3}]"},
        {1, "[5]"},
        {3, "[{\"time\":3,\"name\":\"A\"}]"},
    };
    for (const auto& row : table)
    {
        EXPECT_THROW(BoardAnswer::Apply(4, 3, row.kind, row.text), GameError) << row.text;
        // Everything has to be checked before anything is written: for the row with a time but no
        // name, an early write would leave 3 beside the old name ABC.
        EXPECT_EQ(level->GetBoard1Time(), 12.5f) << row.text;
        EXPECT_EQ(level->GetBoard1Name(), "ABC") << row.text;
    }
}

// Starts world 4 level 1, because HasGhost, LoadGhostText and SaveIfBetter take no key and work on
// the session's current course. The key is kept for the calls that do take one.
class GhostModel : public GameModelTest
{
protected:
    void SetUp() override
    {
        GameModelTest::SetUp();
        SceneLoader::StartLevel(WorldCatalog::ByNumber(4)->GetLevel(1), kModeLevel);
        key = *GameSession::Instance().CourseKey();
    }
    std::string key;
};

TEST_F(GhostModel, TheFirstSaveRegistersASlowerRunKeepsAndAnEqualOneReplaces)
{
    EXPECT_FALSE(GhostStore::HasGhost());
    // A course without a ghost answers with a sentinel value and not an empty optional, so callers
    // must compare with kNoBestTime before using the time.
    EXPECT_EQ(GhostStore::BestTime(key), GhostStore::kNoBestTime);
    GhostStore::SaveIfBetter("1^0,0,0^0,0,0;", 20.0f);
    EXPECT_TRUE(GhostStore::HasGhost());
    EXPECT_EQ(GhostStore::LoadGhostText(), "1^0,0,0^0,0,0;");
    // Each entry in the list ends with a semicolon, the last one too.
    EXPECT_EQ(GhostStore::KeyList(), key + ";");
    EXPECT_EQ(GhostStore::FormatVersion(), L::kDataVersion);
    GhostStore::SaveIfBetter("slower", 20.5f);
    EXPECT_EQ(GhostStore::LoadGhostText(), "1^0,0,0^0,0,0;");
    // The rule is "not slower" rather than "faster": 20.5 was refused against 20.0, but an equal
    // 20.0 replaces the stored run.
    GhostStore::SaveIfBetter("equal", 20.0f);
    EXPECT_EQ(GhostStore::LoadGhostText(), "equal");
    // A NaN compares false with everything, so a test written as "refuse if slower" would let it
    // through; it has to be turned away on its own.
    GhostStore::SaveIfBetter("nan", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(GhostStore::LoadGhostText(), "equal");
    EXPECT_EQ(GhostStore::KeyList(), key + ";");
    EXPECT_EQ(GhostStore::BestTime(key), 20.0f);
}

TEST_F(GhostModel, AnotherFormatVersionPurgesEveryListedGhostUntilTheNextSave)
{
    prefs.SetString("ghost.a", "x");
    prefs.SetFloat(std::string("ghost.a") + L::kGhostBestTimeSuffix, 3.0f);
    prefs.SetString("ghost.b", "y");
    prefs.SetString("ghost.unlisted", "z");
    // The list holds an empty entry and ghost.c, which has nothing stored; the purge must pass
    // over both.
    GhostStore::SetKeyList("ghost.a;ghost.b;;ghost.c;");
    GhostStore::SetFormatVersion(1);
    // This query sets off the purge: a stored version other than kDataVersion makes the ghosts
    // unreadable, so looking for one deletes the listed ones and their times.
    EXPECT_FALSE(GhostStore::HasGhost());
    EXPECT_FALSE(prefs.HasKey("ghost.a"));
    EXPECT_FALSE(prefs.HasKey(std::string("ghost.a") + L::kGhostBestTimeSuffix));
    EXPECT_FALSE(prefs.HasKey("ghost.b"));
    // The purge finds ghosts by the list alone, so a ghost saved without being registered would
    // stay for good.
    EXPECT_TRUE(prefs.HasKey("ghost.unlisted"));
    // Purging leaves the version and the list as they were. Only the save below stamps the current
    // version, and it appends its key behind the old entries.
    EXPECT_EQ(GhostStore::FormatVersion(), 1);
    GhostStore::SaveIfBetter("run", 9.0f);
    EXPECT_EQ(GhostStore::FormatVersion(), L::kDataVersion);
    EXPECT_EQ(GhostStore::KeyList(), "ghost.a;ghost.b;;ghost.c;" + key + ";");
}

TEST_F(GhostModel, TheKeyListMatchesWholeEntriesOnly)
{
    EXPECT_FALSE(GhostStore::KeyListContains(key));
    // The key is the start of one entry and the end of the other, so a plain substring search
    // would wrongly find it in both.
    GhostStore::SetKeyList(key + "0;x" + key + ";");
    // Part of a listed key is not listed, so it is added (and purged later).
    EXPECT_FALSE(GhostStore::KeyListContains(key));
    GhostStore::RegisterKey(key);
    EXPECT_TRUE(GhostStore::KeyListContains(key));
    GhostStore::RegisterKey(key);
    EXPECT_EQ(GhostStore::KeyList(), key + "0;x" + key + ";" + key + ";");
}
// A damaged save: every stored time the game computes with or sends, and
// every stored name, read as the game reads it. A time outside 0..the most a
// round can take is no time (one warning per key), is never booked over nor
// sent; a name is cleaned to what the name entry makes.
class DamagedSave : public GhostModel
{
protected:
    // The same level that the base SetUp starts, so this record and the inherited key belong to
    // one course. The initializer runs at construction, before SetUp.
    std::shared_ptr<LevelRecord> level = WorldCatalog::ByNumber(4)->GetLevel(1);
};

TEST_F(DamagedSave, EveryStoredTimeOutsideARoundsRangeIsNoTime)
{
    const std::string levelKey = level->LevelKey();
    const struct
    {
        const char* name;
        std::string key;
        std::function<std::optional<float>()> read;
    } times[] = {
        {"local best", levelKey + L::kBestTimeSuffix, [&] { return level->GetLocalBestTime(); }},
        {"board 1", levelKey + L::kBestTimeSuffix + L::kBoard1TimeSuffix, [&] { return level->GetBoard1Time(); }},
        {"board 2", levelKey + L::kBestTimeSuffix + L::kBoard2TimeSuffix, [&] { return level->GetBoard2Time(); }},
        {"ghost best", key + L::kGhostBestTimeSuffix,
         [&]() -> std::optional<float> {
             // The sentinel is turned into an empty optional so that the ghost time can be checked
             // against the same table as the three level times.
             const float best = GhostStore::BestTime(key);
             return best == GhostStore::kNoBestTime ? std::nullopt : std::optional<float>(best);
         }},
    };
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct
    {
        // Both ends of the range, 0 and kMaxStoredTime, count as times; -0.001 is already out. The
        // text "12" and the integer 5 fail by their type, though their values would fit.
        MemoryPrefStore::Value stored;
        std::optional<float> read;
    } values[] = {
        {0.0f, 0.0f},
        {12.5f, 12.5f},
        {kMaxStoredTime, kMaxStoredTime},
        {-1.0f, std::nullopt},
        {-0.001f, std::nullopt},
        {kMaxStoredTime * 1.01f, std::nullopt},
        {3.4e38f, std::nullopt},
        {-3.4e38f, std::nullopt},
        {kInf, std::nullopt},
        {-kInf, std::nullopt},
        {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        {std::string("12"), std::nullopt},
        {int32_t(5), std::nullopt},
    };
    for (const auto& time : times)
        for (const auto& value : values)
        {
            // Written straight into the store's map, which lets one loop plant floats, text and
            // integers alike.
            prefs.values[time.key] = value.stored;
            const size_t warnings = log.warnings.size();
            EXPECT_EQ(time.read(), value.read) << time.name << " " << std::visit([](const auto& v) { return ::testing::PrintToString(v); }, value.stored);
            // A second read says nothing more: each damaged key is said once.
            EXPECT_EQ(time.read(), value.read) << time.name;
            EXPECT_LE(log.warnings.size(), warnings + 1) << time.name;
        }
    // Each of the keys was damaged in turn, and each said so once.
    EXPECT_EQ(log.warnings.size(), std::size(times));
}

TEST_F(DamagedSave, ADamagedBestIsReplacedByTheNextRunAndNeverSent)
{
    const std::string levelKey = level->LevelKey();
    // Both planted values are lower than any real time, so a bare "is it lower" test would keep
    // them for ever.
    prefs.SetFloat(levelKey + L::kBestTimeSuffix, -1.0f);
    prefs.SetFloat(key + L::kGhostBestTimeSuffix, -std::numeric_limits<float>::infinity());
    // The round's own time is booked, and its ghost saved.
    level->SetLocalBestTimeIfLower(2.18f);
    EXPECT_EQ(level->GetLocalBestTime(), 2.18f);
    GhostStore::SaveIfBetter("1^0,0,0^0,0,0;", 2.18f);
    EXPECT_EQ(GhostStore::BestTime(key), 2.18f);
    // A time that is no time is never booked, saved or sent.
    for (const float bad : {-1.0f, 1.0e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        // The -1 is the telling case: it is lower than 2.18 and would win if only the comparison
        // were made.
        level->SetLocalBestTimeIfLower(bad);
        EXPECT_EQ(level->GetLocalBestTime(), 2.18f) << bad;
        GhostStore::SaveIfBetter("bad", bad);
        EXPECT_EQ(GhostStore::LoadGhostText(), "1^0,0,0^0,0,0;") << bad;
        EXPECT_EQ(RemoteTexts::UploadBody(4, 1, L::kDataVersion, "AAA", bad, "1"), "") << bad;
    }
}

TEST_F(DamagedSave, StoredNamesAreReadCleaned)
{
    const std::string levelKey = level->LevelKey();
    const struct
    {
        const char* name;
        std::string key;
        std::function<std::string()> read;
    } names[] = {
        {"player", L::kPlayerNameKey, [] { return PlayerName::Get(); }},
        {"local best", levelKey + L::kBestNameSuffix, [&] { return level->GetLocalBestName().value_or("none"); }},
        {"board 1", levelKey + L::kBestTimeSuffix + L::kBoard1NameSuffix, [&] { return level->GetBoard1Name().value_or("none"); }},
        {"board 2", levelKey + L::kBestTimeSuffix + L::kBoard2NameSuffix, [&] { return level->GetBoard2Name().value_or("none"); }},
    };
    const struct
    {
        // The limit counts characters, not bytes: the two-byte é takes one place and leaves
        // kMaxNameLength - 1 for the rest. In the row before it, "<color=red>" and "[2J" make 11 +
        // 3 = 14 places once the escape and the newline are dropped; the markup itself stays.
        std::string stored;
        std::string read;
    } values[] = {
        {"ABC", "ABC"},
        {std::string(8 << 20, 'W'), std::string(kMaxNameLength, 'W')},
        {"<color=red>\x1b[2J\n" + std::string(40, 'x'), "<color=red>[2J" + std::string(kMaxNameLength - 14, 'x')},
        {"\xc3\xa9" + std::string(40, 'e'), "\xc3\xa9" + std::string(kMaxNameLength - 1, 'e')},
    };
    for (const auto& name : names)
        for (const auto& value : values)
        {
            // Stored directly, past any cleaning on the way in, so the getters have to clean on
            // each read.
            prefs.SetString(name.key, value.stored);
            EXPECT_EQ(name.read(), value.read) << name.name << " " << value.stored.substr(0, 20);
        }
    // The upload sends the cleaned name, whatever it was given.
    const JsonNodePtr body = JsonTreeNode::Parse(RemoteTexts::UploadBody(4, 1, L::kDataVersion, std::string(1000, 'N') + "\x01", 3.0f, "1"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->GetByKey("name")->GetValue(), std::string(kMaxNameLength, 'N'));
}
} // namespace
} // namespace Game
