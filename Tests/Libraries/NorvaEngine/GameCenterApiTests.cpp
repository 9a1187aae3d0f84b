// NorvaEngine.SocialPlatforms.GameCenter over the shell's game-service layer:
// the absent service's answers through the platform class, the record
// conversions and the caches of its callback members.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/GameCenter.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/shell/GameCenter.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace NorvaEngine::SocialPlatforms;

// Declared by hand for this test, so the parameter types must match the definitions or the link
// fails.
void GameCenterPlatform_CUSTOM_Internal_LoadFriends(trx::Object* callback);
GameCenterDelivery& GetManagedGameCenterDelivery();

namespace
{
// What the callbacks of one test were told, one line for each call, in the order they came.
struct GameCenterHeard
{
    std::vector<std::string> lines;
};
// The callbacks are lambdas without captures, so they reach the running test's record through this
// pointer. It is null outside a test.
GameCenterHeard* s_GameCenterHeard = nullptr;

// A signed-in service that answers at once on the calling thread.
class SignedInGameKit : public GameKitBackend
{
public:
    bool IsAvailable() const override { return true; }
    bool IsAuthenticated() const override { return true; }
    GameCenterText LocalAlias() const override { return std::string("Ada"); }
    GameCenterText LocalPlayerID() const override { return std::string("G:1"); }
    bool LocalIsUnderage() const override { return false; }
    // A request with an empty body like this one drops its callback and never answers. The fake
    // replies just to friend, player and score requests; a test of another request needs a body
    // that calls its callback.
    void Authenticate(std::function<void(bool, GameKitError)>) override {}
    void LoadLocalPhoto(std::function<void(GameKitImage, GameKitError)>) override {}
    // An empty list with no error: the request succeeded and found nobody.
    void LoadFriendPlayers(std::function<void(std::vector<GameKitPlayer>, GameKitError)> done) override { done({}, std::nullopt); }
    void LoadPlayers(const std::vector<std::string>&, std::function<void(std::vector<GameKitPlayer>, GameKitError)> done) override
    {
        done({}, std::nullopt);
    }
    void LoadPhoto(const GameKitPlayer&, std::function<void(GameKitImage, GameKitError)>) override {}
    void LoadAchievementDescriptions(std::function<void(std::vector<GameKitAchievementDescription>, GameKitError)>) override {}
    void LoadDescriptionImage(size_t, std::function<void(GameKitImage, GameKitError)>) override {}
    void LoadAchievements(std::function<void(std::vector<GameKitAchievement>, GameKitError)>) override {}
    void ReportAchievement(const GameKitAchievement&, std::function<void(GameKitError)>) override {}
    void ResetAchievements(std::function<void(GameKitError)>) override {}
    void ReportScore(const std::string&, int64_t, std::function<void(GameKitError)>) override {}
    // Answers with one score built from the request itself: its leaderboard is the one asked for,
    // with value 42 and rank 1. The same score also serves as the local player's.
    void LoadScores(const GameKitLeaderboardRequest& request, std::function<void(GameKitLeaderboardResult, GameKitError)> done) override
    {
        // Kept before done is called, since done goes on into the platform's code before this
        // method returns.
        lastRequest = request;
        GameKitLeaderboardResult result;
        GameKitScore score;
        score.leaderboardIdentifier = request.identifier;
        score.value = 42;
        score.rank = 1;
        result.scores.push_back(score);
        result.localPlayerScore = score;
        result.maxRange = 9;
        result.title = std::string("Best times");
        done(result, std::nullopt);
    }
    bool PresentView(int32_t, const GameCenterText&, int32_t) override { return false; }
    // The last score request as the platform sent it, for the test to look into.
    GameKitLeaderboardRequest lastRequest;
};

// Starts each test with the game-service layer reset and the platform's static members emptied,
// and removes the textures the test brought into being.
class GameCenterApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        ResetGameCenterForTesting();
        // Installed after the reset, so the reset cannot undo it. This is the managed side through
        // which the service's answers reach GameCenterPlatform.
        SetGameCenterDelivery(&GetManagedGameCenterDelivery());
        // These members are static and would otherwise carry users, friends and a waiting callback
        // over from the test before. s_Leaderboards is not among them, so the test that fills it
        // clears it itself.
        GameCenterPlatform::s_AuthenticateCallback = nullptr;
        GameCenterPlatform::m_LocalUser = nullptr;
        GameCenterPlatform::s_FriendsCache = nullptr;
        GameCenterPlatform::s_UsersCache = nullptr;
        GameCenterPlatform::s_DescriptionCache = nullptr;
        s_GameCenterHeard = &m_Heard;
        // TearDown searches this list with binary_search, so it must come back in ascending order.
        FindObjectIDsOfType(TypeOf<Texture2D>(), m_TexturesBefore, true);
    }
    void TearDown() override
    {
        // The profile pictures the platform made go with the test.
        dynamic_array<InstanceID> textures(kMemTempAlloc);
        // Lists the textures again and destroys those that were not there at SetUp, leaving
        // textures from elsewhere alone.
        FindObjectIDsOfType(TypeOf<Texture2D>(), textures, true);
        for (InstanceID id : textures)
            if (!std::binary_search(m_TexturesBefore.begin(), m_TexturesBefore.end(), id))
                DestroyObjectByInstanceID(id);
        GameCenterPlatform::m_LocalUser = nullptr;
        ResetGameCenterForTesting();
        // m_Heard goes away with the fixture, so the pointer must not be left aimed at it.
        s_GameCenterHeard = nullptr;
        EngineApiTest::TearDown();
    }
    GameCenterHeard m_Heard;
    dynamic_array<InstanceID> m_TexturesBefore{kMemTempAlloc};
};

TEST_F(GameCenterApiTest, SigningInWithoutTheServiceAnswersBeforeReturning)
{
    auto* platform = trx::New<GameCenterPlatform>();
    // The answer comes before Authenticate returns, so it can be checked below without draining
    // the queue. The callback writes "no " and then the error text, which together make the
    // expected line.
    platform->Authenticate(trx::MakeClosureDelegate<AuthenticateCallback>([](bool success, trx::String* error) {
        s_GameCenterHeard->lines.push_back(std::string(success ? "yes " : "no ") + (error != nullptr ? error->ToUtf8() : "null"));
    }));
    EXPECT_EQ(m_Heard.lines, (std::vector<std::string>{"no GameCenter is not supported"}));
    EXPECT_FALSE(GameCenterPlatform::get_localUser()->authenticated);
    // One answer per request: a second result finds no callback.
    GameCenterPlatform::AuthenticateCallbackWrapper(1, nullptr);
    EXPECT_EQ(m_Heard.lines.size(), 1u);

    // Opened after the sign-in, so that it holds just what LoadAchievements logs.
    LogCapture log;
    // Even without a signed-in player the callback is called, with an empty array and not null, so
    // a script may ask for its length straight away.
    platform->LoadAchievements(trx::MakeClosureDelegate<AchievementsCallback>([](trx::Array<SocialAchievement*>* achievements) {
        s_GameCenterHeard->lines.push_back(std::to_string(achievements->Length()) + " achievements");
    }));
    EXPECT_EQ(m_Heard.lines.back(), "0 achievements");
    EXPECT_EQ(log.Count("Game Center: the local player must be authenticated first."), 1u);
}

TEST_F(GameCenterApiTest, QueuedAnswersReachTheScriptsCallbackOnTheDrain)
{
    // Goes straight to the binding, without a platform object. The friends cache is filled in
    // during the call, but the script's callback waits in the queue until the drain.
    GameCenterPlatform_CUSTOM_Internal_LoadFriends(
        trx::MakeClosureDelegate<BoolCallback>([](bool result) { s_GameCenterHeard->lines.push_back(result ? "friends loaded" : "friends failed"); }));
    ASSERT_NE(GameCenterPlatform::s_FriendsCache, nullptr);
    EXPECT_EQ(GameCenterPlatform::s_FriendsCache->Length(), 0);
    // Checked before the drain: had the callback run inside the call, a line would be here
    // already.
    EXPECT_TRUE(m_Heard.lines.empty());
    DrainGameCenterCallbackQueue();
    EXPECT_EQ(m_Heard.lines, (std::vector<std::string>{"friends loaded"}));
    // Compares pointers: the local user is given the cache array itself and not a copy.
    EXPECT_EQ(GameCenterPlatform::get_localUser()->friends, GameCenterPlatform::s_FriendsCache);
}

TEST_F(GameCenterApiTest, RecordsConvertIntoTheSocialRecords)
{
    // The score travels as two 32-bit halves: high 1 and low 5 make 1 * 4294967296 + 5 =
    // 4294967301, a value that would not fit in either half.
    auto* scores = trx::Array<NorvaEngine::SocialPlatforms::GcScoreData>::New(1);
    (*scores)[0].m_ValueHigh = 1;
    (*scores)[0].m_ValueLow = 5;
    (*scores)[0].m_Category = trx::String::FromUtf8("board");
    GameCenterPlatform::ScoreLoaderCallbackWrapper(trx::MakeClosureDelegate<ScoresCallback>([](trx::Array<SocialScore*>* converted) {
        s_GameCenterHeard->lines.push_back(std::to_string((*converted)[0]->value) + " on " + (*converted)[0]->leaderboardID->ToUtf8());
    }), scores);
    // The date is a count of seconds from the start of 1970: 86400 is exactly one day, which gives
    // 2 January. The month and day are printed without leading zeros.
    auto* achievements = trx::Array<NorvaEngine::SocialPlatforms::GcAchievementData>::New(1);
    (*achievements)[0].m_LastReportedDate = 86400;
    (*achievements)[0].m_Completed = 1;
    GameCenterPlatform::AchievementCallbackWrapper(trx::MakeClosureDelegate<AchievementsCallback>([](trx::Array<SocialAchievement*>* converted) {
        const trx::DateTime date = (*converted)[0]->lastReportedDate;
        s_GameCenterHeard->lines.push_back(std::to_string(date.Year()) + "-" + std::to_string(date.Month()) + "-" + std::to_string(date.Day()) +
                                 ((*converted)[0]->completed ? " completed" : ""));
    }), achievements);
    EXPECT_EQ(m_Heard.lines, (std::vector<std::string>{"4294967301 on board", "1970-1-2 completed"}));
}

TEST_F(GameCenterApiTest, ALeaderboardHearsItsScoresTitleAndRange)
{
    auto backend = std::make_unique<SignedInGameKit>();
    // The raw pointer is taken before the unique_ptr is moved away. The layer owns the backend
    // from then on, so the pointer is good only while that backend stays installed.
    SignedInGameKit* kit = backend.get();
    SetGameKitBackend(std::move(backend));
    auto* platform = trx::New<GameCenterPlatform>();
    SocialLeaderboard* board = platform->NewLeaderboard();
    board->id = trx::String::FromUtf8("times");
    // The fake answers at once, so the board already has its scores, title and range when this
    // call returns. The checks before the drain rely on that.
    platform->LoadLeaderboardScores(board, trx::MakeClosureDelegate<BoolCallback>([](bool result) {
        s_GameCenterHeard->lines.push_back(result ? "loaded" : "failed");
    }));
    EXPECT_EQ(kit->lastRequest.identifier, std::optional<std::string>("times"));
    EXPECT_FALSE(kit->lastRequest.playerIDs.has_value());  // an empty filter passes none
    // The test sets no range on the board, so 10 is the length a new leaderboard asks for.
    EXPECT_EQ(kit->lastRequest.rangeLength, 10);
    ASSERT_EQ(board->scores->Length(), 1);
    EXPECT_EQ((*board->scores)[0]->value, 42);
    EXPECT_EQ(board->localUserScore->rank, 1);
    EXPECT_EQ(board->maxRange, 9u);
    EXPECT_EQ(board->title->ToUtf8(), "Best times");
    // Loading ends when the service's answer arrives, before the script's own callback has been
    // drained.
    EXPECT_FALSE(platform->IsLoading(board));
    DrainGameCenterCallbackQueue();
    EXPECT_EQ(m_Heard.lines, (std::vector<std::string>{"loaded"}));
    // The platform keeps a static list of the native leaderboards behind its requests. Each is
    // disposed before the list is dropped, so that none stays behind for the next test.
    for (int32_t i = 0; i < GameCenterPlatform::s_Leaderboards->get_Count(); ++i)
        static_cast<GcLeaderboard*>(GameCenterPlatform::s_Leaderboards->get_Item(i))->Dispose();
    GameCenterPlatform::s_Leaderboards = nullptr;
}

TEST_F(GameCenterApiTest, CachesAreKeptForTheSameSizeAndIndicesAreChecked)
{
    // Clearing to the length the cache already has keeps the same array, as the equal pointers
    // show. Going from 3 to 2 makes a new one.
    GameCenterPlatform::ClearFriends(3);
    trx::Array<SocialUserProfile*>* first = GameCenterPlatform::s_FriendsCache;
    GameCenterPlatform::ClearFriends(3);
    EXPECT_EQ(GameCenterPlatform::s_FriendsCache, first);
    GameCenterPlatform::ClearFriends(2);
    EXPECT_NE(GameCenterPlatform::s_FriendsCache, first);

    NorvaEngine::SocialPlatforms::GcUserProfileData data;
    data.userName = trx::String::FromUtf8("Ada");
    data.userID = trx::String::FromUtf8("G:1");
    data.isFriend = 1;
    // Index 1 is the last valid slot, since the cache was just cleared to a length of 2.
    GameCenterPlatform::SetFriends(data, 1);
    ASSERT_NE((*GameCenterPlatform::s_FriendsCache)[1], nullptr);
    EXPECT_TRUE((*GameCenterPlatform::s_FriendsCache)[1]->isFriend);
    // The data names no state, so 3 is what a record with its default state converts to.
    EXPECT_EQ((*GameCenterPlatform::s_FriendsCache)[1]->state, 3);

    LogCapture log;
    // Index 5 lies outside the cache of 2. The call logs two messages and raises nothing, so a bad
    // index from the service does not end in an exception.
    GameCenterPlatform::SetFriendImage(nullptr, 5);
    EXPECT_EQ(log.Messages().size(), 2u);
}
} // namespace
