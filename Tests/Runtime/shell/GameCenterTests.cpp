// The game-service layer: the absent service's answers, and over a fake
// service whose answers arrive on threads of their own the order of the
// player and photo deliveries, the one-per-frame queue, the achievement
// cache's progress rule and the score's halves.
#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/shell/GameCenter.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Turns one argument into short text so that a test can compare a whole call as a string. The
// forms keep near values apart: an unsigned 7 prints as 7u and a signed one as 7, missing text
// prints as null and empty text as ''.
std::string Describe(const GameCenterArgument& argument)
{
    // std::visit needs an overload that accepts every alternative of the variant, so a new
    // argument type without one stops the build here.
    struct Visitor
    {
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(uint32_t v) const { return std::to_string(v) + "u"; }
        std::string operator()(const GameCenterText& t) const { return t ? "'" + *t + "'" : "null"; }
        std::string operator()(const GameCenterCallback& c) const { return "cb" + std::to_string(c.handle); }
        std::string operator()(const GcUserProfileData& p) const { return "player " + p.playerID.value_or("?") + " friend " + std::to_string(p.isFriend); }
        std::string operator()(const GameCenterTexture& t) const
        {
            // The placeholder flag is tested first, so a placeholder's size never reaches the
            // text.
            return t.placeholder ? "placeholder" : "photo " + std::to_string(t.width) + "x" + std::to_string(t.height);
        }
        std::string operator()(const GcAchievementDescriptionData& d) const { return "description " + d.identifier.value_or("?"); }
        std::string operator()(const std::vector<GcAchievementData>& a) const { return std::to_string(a.size()) + " achievements"; }
        std::string operator()(const std::vector<GcScoreData>& s) const { return std::to_string(s.size()) + " scores"; }
        std::string operator()(const GcScoreData& s) const { return "score " + std::to_string(s.valueLow) + "/" + std::to_string(s.valueHigh); }
    };
    return std::visit(Visitor{}, argument);
}

// Writes every delivery into one list in order of arrival. Calls may come from the fake's threads
// as well as from the test's own, so the list is touched only under the mutex.
class RecordingDelivery : public GameCenterDelivery
{
public:
    void Invoke(const char* method, const GameCenterArguments& arguments) override { Record(method, arguments); }
    void InvokeOnLeaderboard(uint64_t owner, const char* method, const GameCenterArguments& arguments) override
    {
        // The owner becomes part of the name: owner 5 with SetScores is recorded as
        // board5.SetScores(...), which shows which leaderboard was addressed.
        Record("board" + std::to_string(owner) + "." + method, arguments);
    }
    // Releases share the list with the callbacks, so the expected lists also check that a handle
    // is released once and after its callback has run.
    void ReleaseCallback(GameCenterCallback callback) override { Record("release", {callback}); }
    void SendApplicationFocus(bool focused) override { Record(focused ? "focus on" : "focus off", {}); }

    std::vector<std::string> Calls()
    {
        // Returns a copy made under the lock, so the caller can walk it while other threads go on
        // recording.
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }

private:
    void Record(const std::string& method, const GameCenterArguments& arguments)
    {
        // The text is built before the lock is taken, which leaves just the append inside it. A
        // comma goes before every argument but the first, as in SetFriends(player G:c friend 1,
        // 2).
        std::string text = method + "(";
        for (size_t i = 0; i < arguments.size(); ++i)
            text += (i ? ", " : "") + Describe(arguments[i]);
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(text + ")");
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

// Answers on a thread per request; photos arrive in reverse order.
class ThreadedFakeGameKit : public GameKitBackend
{
public:
    // The threads capture this, and destroying a std::thread that is still joinable ends the
    // process, so they are all joined before the members go.
    ~ThreadedFakeGameKit() override { Join(); }
    void Join()
    {
        // An answer may make the layer ask for more, which adds threads while earlier ones are
        // being joined, so passes repeat until one finds the list empty. The list is swapped out
        // under the lock and joined outside it: Later takes the same mutex, and a worker waiting
        // for it could never finish if it were held here.
        for (;;)
        {
            std::vector<std::thread> running;
            {
                std::lock_guard<std::mutex> lock(mutex);
                running.swap(threads);
            }
            if (running.empty())
                return;
            for (std::thread& thread : running)
                thread.join();
        }
    }
    bool IsAvailable() const override { return true; }
    bool IsAuthenticated() const override { return authenticated; }
    GameCenterText LocalAlias() const override { return std::string("Ada"); }
    GameCenterText LocalPlayerID() const override { return std::string("G:1"); }
    bool LocalIsUnderage() const override { return false; }
    void Authenticate(std::function<void(bool, GameKitError)> handler) override
    {
        // The handler runs twice: true asks for the sign-in view to be shown, false says the view
        // is done with. The flag is set between the two, so the second call already finds the
        // player authenticated.
        Later(0, [this, handler]() {
            handler(true, std::nullopt);
            authenticated = true;
            handler(false, std::nullopt);
        });
    }
    void LoadLocalPhoto(std::function<void(GameKitImage, GameKitError)> done) override
    {
        Later(0, [done]() { done(Photo(), std::nullopt); });
    }
    void LoadFriendPlayers(std::function<void(std::vector<GameKitPlayer>, GameKitError)> done) override
    {
        // The list is read when the thread runs, not when the request is made, so a test fills
        // friends before it asks.
        Later(0, [this, done]() { done(friends, std::nullopt); });
    }
    void LoadPlayers(const std::vector<std::string>& ids, std::function<void(std::vector<GameKitPlayer>, GameKitError)> done) override
    {
        // The answers are built here and captured by value, because the reference to ids may not
        // outlive the call. Every player is returned with the friend flag false, so a true flag in
        // a delivery must come from the friend list.
        std::vector<GameKitPlayer> players;
        bool unknown = false;
        for (const std::string& id : ids)
        {
            // A single unknown id fails the whole request: the answer is then an empty list with
            // an error, even if the other ids were good.
            unknown |= id == "G:unknown";
            players.push_back(GameKitPlayer{id + " alias", id, false});
        }
        if (unknown)
            Later(0, [done]() { done({}, GameKitError("no such player")); });
        else
            Later(0, [players, done]() { done(players, std::nullopt); });
    }
    // With three requests the waits are 30, 20 and 10 milliseconds, so the last one asked tends to
    // answer first. The waits make that order likely but do not guarantee it.
    void LoadPhoto(const GameKitPlayer& player, std::function<void(GameKitImage, GameKitError)> done) override
    {
        // Later players answer sooner.
        const int delay = 30 - 10 * int(photoRequests++);
        // This one id answers with an empty image and an error, which lets a test mix a failed
        // photo with good ones.
        const bool fails = player.playerID == std::string("G:broken");
        Later(delay, [done, fails]() { done(fails ? GameKitImage{} : Photo(), fails ? GameKitError("no photo") : std::nullopt); });
    }
    void LoadAchievementDescriptions(std::function<void(std::vector<GameKitAchievementDescription>, GameKitError)> done) override
    {
        Later(0, [done]() { done({}, std::nullopt); });
    }
    // Never answers. The description list above is empty, so it offers no image to ask for.
    void LoadDescriptionImage(size_t, std::function<void(GameKitImage, GameKitError)>) override {}
    void LoadAchievements(std::function<void(std::vector<GameKitAchievement>, GameKitError)> done) override
    {
        // Counted at the request rather than at the answer, so a test can tell a cached list from
        // a second load.
        ++achievementLoads;
        Later(0, [this, done]() { done(achievements, std::nullopt); });
    }
    void ReportAchievement(const GameKitAchievement& achievement, std::function<void(GameKitError)> done) override
    {
        {
            // The lock covers just the append. It has to be released before Later, which locks the
            // same non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex);
            reported.push_back(achievement.percentComplete);
        }
        Later(0, [done]() { done(std::nullopt); });
    }
    void ResetAchievements(std::function<void(GameKitError)> done) override
    {
        // Reset always fails, which gives the tests a queued result that carries a failure.
        Later(0, [done]() { done(GameKitError("offline")); });
    }
    void ReportScore(const std::string&, int64_t, std::function<void(GameKitError)> done) override
    {
        Later(0, [done]() { done(std::nullopt); });
    }
    void LoadScores(const GameKitLeaderboardRequest& request, std::function<void(GameKitLeaderboardResult, GameKitError)> done) override
    {
        // The request is kept so that a test can check the range, time scope and player ids the
        // layer really asked for.
        lastRequest = request;
        GameKitLeaderboardResult result;
        GameKitScore score;
        score.leaderboardIdentifier = request.identifier;
        // This is 2^32 + 1, so the low and the high 32 bits are both 1 and a lost half would show.
        score.value = 4294967297LL;
        score.playerID = std::string("G:1");
        score.formattedValue = std::string("4294967297 points");
        result.scores.push_back(score);
        // This is 2^32 + 7. The test expects 7u, so just the low 32 bits reach the leaderboard.
        result.maxRange = 0x100000007ULL;
        Later(0, [result, done]() { done(result, std::nullopt); });
    }
    // Answers at once without a thread, so tests of the views need no Join.
    bool PresentView(int32_t viewState, const GameCenterText&, int32_t) override
    {
        views.push_back(viewState);
        return true;
    }

    static GameKitImage Photo()
    {
        GameKitImage image;
        image.present = true;
        // Both sides have a fraction, and the expected text is 96x96: the size is cut down to
        // whole pixels, where rounding would make the width 97.
        image.width = 96.7;
        image.height = 96.2;
        image.png = {0x89, 'P', 'N', 'G'};
        return image;
    }

    std::vector<GameKitPlayer> friends;
    std::vector<GameKitAchievement> achievements;
    std::vector<double> reported;
    std::vector<int32_t> views;
    GameKitLeaderboardRequest lastRequest;
    // Written on the sign-in thread and read through IsAuthenticated from others, hence atomic.
    std::atomic<bool> authenticated{false};
    std::atomic<int> achievementLoads{0};
    size_t photoRequests = 0;

private:
    // Runs the work on a new thread after the wait. Even with a wait of 0 the answer comes from
    // another thread, and it may arrive before or after the requesting call returns, so a test
    // calls Join before it looks at results.
    void Later(int milliseconds, std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(mutex);
        threads.emplace_back([milliseconds, work]() {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            work();
        });
    }
    std::mutex mutex;
    std::vector<std::thread> threads;
};

// The layer's state outlives a single test, so it is reset both before and after each one. The
// recorder is installed after the first reset.
class GameCenterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameCenterForTesting();
        SetGameCenterDelivery(&delivery);
    }
    void TearDown() override
    {
        // The workers are joined while the backend, the layer and the recorder still exist, since
        // a late answer would touch all three. The reset comes after that.
        if (fake != nullptr)
            fake->Join();
        ResetGameCenterForTesting();
    }
    ThreadedFakeGameKit& InstallFake()
    {
        // The raw pointer is taken before the move, which leaves backend empty. Ownership goes to
        // the layer and fake merely observes.
        auto backend = std::make_unique<ThreadedFakeGameKit>();
        fake = backend.get();
        SetGameKitBackend(std::move(backend));
        return *fake;
    }
    // Runs frames until the queue is empty and returns their calls in order. The recorder is
    // cleared before each frame, so nothing is returned twice. Calls recorded before the first
    // frame are dropped, so a test must check those first.
    std::vector<std::string> DrainAll()
    {
        std::vector<std::string> frames;
        while (GetGameCenterQueueLength() > 0)
        {
            delivery.Clear();
            DrainGameCenterCallbackQueue();
            for (const std::string& call : delivery.Calls())
                frames.push_back(call);
        }
        return frames;
    }
    RecordingDelivery delivery;
    ThreadedFakeGameKit* fake = nullptr;
};

// With no backend installed the failure is delivered inside the call itself: the wrapper is
// already recorded and the queue stays empty.
TEST_F(GameCenterTest, WithoutTheServiceAuthenticationFailsBeforeReturning)
{
    GameCenterAuthenticate();
    EXPECT_EQ(delivery.Calls(), (std::vector<std::string>{"AuthenticateCallbackWrapper(0, 'GameCenter is not supported')"}));
    EXPECT_EQ(GetGameCenterQueueLength(), 0u);
    EXPECT_FALSE(GameCenterIsAuthenticated());
    EXPECT_EQ(GameCenterLocalUserName(), "");
    EXPECT_FALSE(GameCenterLocalUserIsUnderage());
    EXPECT_TRUE(GameCenterLocalUserImage().placeholder);
}

// The answers come in two ways. The empty achievement and score lists are delivered at once, while
// the friends, users, progress and score results wait in the queue. Either way cb7 is released
// after each use.
TEST_F(GameCenterTest, WithoutTheServiceEveryRequestStillAnswers)
{
    const GameCenterCallback cb{7};
    GameCenterLoadFriends(cb);
    const std::vector<std::string> ids = {"G:2"};
    GameCenterLoadUsers(&ids, cb);
    GameCenterLoadAchievements(cb);
    GameCenterReportProgress("first", 10.0, cb);
    GameCenterReportScore(5, "board", cb);
    GameCenterLoadScores("board", cb);
    EXPECT_EQ(delivery.Calls(), (std::vector<std::string>{"ClearFriends(0)", "ClearUsers(0)", "AchievementCallbackWrapper(cb7, 0 achievements)",
                                                          "release(cb7)", "ScoreLoaderCallbackWrapper(cb7, 0 scores)", "release(cb7)"}));
    EXPECT_EQ(DrainAll(), (std::vector<std::string>{"TriggerFriendsCallbackWrapper(cb7, 1)", "release(cb7)", "TriggerUsersCallbackWrapper(cb7)",
                                                    "release(cb7)", "ProgressCallbackWrapper(cb7, 0)", "release(cb7)",
                                                    "ScoreCallbackWrapper(cb7, 0)", "release(cb7)"}));
    GameCenterShowAchievementsUI();
    EXPECT_TRUE(DrainAll().empty());
}

TEST_F(GameCenterTest, FriendsArriveInOrderAndTheTriggerWaitsForTheLastPhoto)
{
    // The failing photo belongs to the middle friend, so its placeholder must land on index 1
    // without shifting the others.
    ThreadedFakeGameKit& kit = InstallFake();
    kit.friends = {GameKitPlayer{std::string("A"), std::string("G:a"), true}, GameKitPlayer{std::string("B"), std::string("G:broken"), true},
                   GameKitPlayer{std::string("C"), std::string("G:c"), true}};
    GameCenterLoadFriends(GameCenterCallback{3});
    kit.Join();
    // The photos come back on threads of their own (last asked, first
    // answered when the machine is idle): their order is the scheduler's.
    std::vector<std::string> calls = delivery.Calls();
    // One clear, three friends and three images make seven. The first four are compared in the
    // order they came. The images are sorted first, which puts the placeholder last because "ph"
    // sorts before "pl".
    ASSERT_EQ(calls.size(), 7u);
    std::sort(calls.begin() + 4, calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"ClearFriends(3)", "SetFriends(player G:a friend 1, 0)", "SetFriends(player G:broken friend 1, 1)",
                                               "SetFriends(player G:c friend 1, 2)", "SetFriendImage(photo 96x96, 0)",
                                               "SetFriendImage(photo 96x96, 2)", "SetFriendImage(placeholder, 1)"}));
    // A single trigger waits for all three photos, and it still reports success although one of
    // them failed.
    EXPECT_EQ(GetGameCenterQueueLength(), 1u);
    EXPECT_EQ(DrainAll(), (std::vector<std::string>{"TriggerFriendsCallbackWrapper(cb3, 1)", "release(cb3)"}));
}

TEST_F(GameCenterTest, OtherPlayersAreMarkedByTheFriendList)
{
    ThreadedFakeGameKit& kit = InstallFake();
    // The fake marks loaded players as no friends, so the 1 expected for G:b can come only from
    // this list.
    kit.friends = {GameKitPlayer{std::string("B"), std::string("G:b"), true}};
    const std::vector<std::string> ids = {"G:a", "G:b"};
    GameCenterLoadUsers(&ids, GameCenterCallback{4});
    kit.Join();
    const std::vector<std::string> calls = delivery.Calls();
    // Photo calls may follow the first three in any order, so the size is checked as a minimum and
    // just the fixed part is compared.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "ClearUsers(2)");
    EXPECT_EQ(calls[1], "SetUser(player G:a friend 0, 0)");
    EXPECT_EQ(calls[2], "SetUser(player G:b friend 1, 1)");
    delivery.Clear();
    // A null id list clears nothing and loads nothing, but the callback still has to be answered
    // through the queue, behind cb4.
    GameCenterLoadUsers(nullptr, GameCenterCallback{5});
    EXPECT_TRUE(delivery.Calls().empty());
    EXPECT_EQ(DrainAll(), (std::vector<std::string>{"TriggerUsersCallbackWrapper(cb4)", "release(cb4)", "TriggerUsersCallbackWrapper(cb5)",
                                                    "release(cb5)"}));
}

TEST_F(GameCenterTest, SignInShowsItsViewThenQueuesTheResult)
{
    ThreadedFakeGameKit& kit = InstallFake();
    GameCenterAuthenticate();
    kit.Join();
    // The focus goes off for the sign-in view and comes back when it is done. The result itself is
    // still waiting in the queue.
    EXPECT_EQ(delivery.Calls(), (std::vector<std::string>{"focus off()", "focus on()"}));
    ASSERT_EQ(GetGameCenterQueueLength(), 1u);
    DrainGameCenterCallbackQueue();
    EXPECT_EQ(delivery.Calls().back(), "AuthenticateCallbackWrapper(1, null)");
    EXPECT_FALSE(GameCenterLocalUserImage().placeholder);
    EXPECT_EQ(GameCenterLocalUserName(), "Ada");
    delivery.Clear();
    // Once signed in, a second request is answered within the call, with no view and so no focus
    // change.
    GameCenterAuthenticate();
    EXPECT_EQ(delivery.Calls(), (std::vector<std::string>{"AuthenticateCallbackWrapper(1, null)"}));
}

TEST_F(GameCenterTest, QueuedResultsArriveOnePerFrameOldestFirst)
{
    ThreadedFakeGameKit& kit = InstallFake();
    GameCenterReportScore(1, "board", GameCenterCallback{1});
    // Each answer comes on its own thread, so joining between the two requests is what fixes their
    // order in the queue.
    kit.Join();
    GameCenterResetAllAchievements();
    kit.Join();
    ASSERT_EQ(GetGameCenterQueueLength(), 2u);
    DrainGameCenterCallbackQueue();
    // A callback and the release of its handle share one queue entry and arrive in the same frame.
    EXPECT_EQ(delivery.Calls(), (std::vector<std::string>{"ScoreCallbackWrapper(cb1, 1)", "release(cb1)"}));
    EXPECT_EQ(GetGameCenterQueueLength(), 1u);
    delivery.Clear();
    DrainGameCenterCallbackQueue();
    EXPECT_EQ(delivery.Calls(), (std::vector<std::string>{"TriggerResetAchievementCallback(0)"}));
}

TEST_F(GameCenterTest, ProgressIsReportedOnlyWhenItGrows)
{
    ThreadedFakeGameKit& kit = InstallFake();
    GameKitAchievement half;
    half.identifier = "half";
    half.percentComplete = 50.0;
    GameKitAchievement done = half;
    done.identifier = "done";
    done.percentComplete = 100.0;
    // The service starts with half at 50 and done at 100, and the reports below are measured
    // against these values.
    kit.achievements = {half, done};

    // Before any load, the achievements are loaded first.
    GameCenterReportProgress("half", 50.0, GameCenterCallback{1});
    kit.Join();
    EXPECT_EQ(kit.achievementLoads.load(), 1);
    // done already stands at 100, so 120 is not sent and answers 0. For half, 60 is above 50, so
    // it is sent and answers 1.
    GameCenterReportProgress("done", 120.0, GameCenterCallback{2});
    GameCenterReportProgress("half", 60.0, GameCenterCallback{3});
    kit.Join();
    // 55 is above the loaded 50 but below the 60 just reported. Its refusal shows that the cache
    // took over the new value, which is why the report of 60 is joined first.
    GameCenterReportProgress("half", 55.0, GameCenterCallback{4});
    kit.Join();
    EXPECT_EQ(kit.achievementLoads.load(), 1);
    EXPECT_EQ(kit.reported, (std::vector<double>{60.0}));
    EXPECT_EQ(DrainAll(), (std::vector<std::string>{"ProgressCallbackWrapper(cb1, 0)", "release(cb1)", "ProgressCallbackWrapper(cb2, 0)",
                                                    "release(cb2)", "ProgressCallbackWrapper(cb3, 1)", "release(cb3)",
                                                    "ProgressCallbackWrapper(cb4, 0)", "release(cb4)"}));
}

TEST_F(GameCenterTest, ScoresSplitIntoHalvesAndLeaderboardsHearTheirResults)
{
    ThreadedFakeGameKit& kit = InstallFake();
    GameKitScore score;
    // 4294967297 is 1 * 2^32 + 1, so both halves must be 1.
    score.value = 4294967297LL;
    score.date = 1.9e9;
    const GcScoreData data = ScoreToData(score);
    EXPECT_EQ(data.valueLow, 1);
    EXPECT_EQ(data.valueHigh, 1);
    EXPECT_EQ(data.date, 1900000000);
    // All 64 bits of -1 are set, so the high half must keep the sign and read -1.
    score.value = -1;
    EXPECT_EQ(ScoreToData(score).valueHigh, -1);

    LogCapture log;
    GameCenterLoadScores("board", GameCenterCallback{8});
    kit.Join();
    // The plain load passes no range of its own, and these are the values the layer fills in.
    EXPECT_EQ(kit.lastRequest.rangeStart, 1);
    EXPECT_EQ(kit.lastRequest.rangeLength, 1);
    EXPECT_EQ(kit.lastRequest.timeScope, 2);
    EXPECT_EQ(delivery.Calls(), (std::vector<std::string>{"ScoreLoaderCallbackWrapper(cb8, 1 scores)", "release(cb8)"}));
    EXPECT_TRUE(log.Contains("Nr 0: G:1 - 4294967297 points - "));

    delivery.Clear();
    GcLeaderboardNative board;
    // The owner number is what shows up as board5 in the recorded names.
    board.owner->store(5);
    const std::vector<std::string> players = {"G:1"};
    GameCenterLeaderboardLoadScores(board, "board", 1, 10, &players, 0, 1, GameCenterCallback{9});
    kit.Join();
    EXPECT_FALSE(GameCenterLeaderboardIsLoading(board));
    EXPECT_EQ(kit.lastRequest.rangeLength, 10);
    // The board gets its data directly while the callback waits in the queue. The title is empty
    // because the fake sets none.
    EXPECT_EQ(delivery.Calls(), (std::vector<std::string>{"board5.SetScores(1 scores)", "board5.SetMaxRange(7u)", "board5.SetTitle('')"}));
    EXPECT_EQ(DrainAll(), (std::vector<std::string>{"LeaderboardCallbackWrapper(cb9, 1)", "release(cb9)"}));
    ASSERT_TRUE(kit.lastRequest.playerIDs.has_value());
    EXPECT_EQ(*kit.lastRequest.playerIDs, players);

    // Players the service cannot load: one line, and a leaderboard of everyone.
    delivery.Clear();
    const std::vector<std::string> unknown = {"G:unknown"};
    GameCenterLeaderboardLoadScores(board, "board", 1, 10, &unknown, 0, 1, GameCenterCallback{10});
    kit.Join();
    EXPECT_TRUE(log.Contains("Failed to init leaderboard with player ids no such player"));
    // The ids are dropped instead of failing the request, so the callback below still answers 1.
    EXPECT_FALSE(kit.lastRequest.playerIDs.has_value());
    EXPECT_FALSE(GameCenterLeaderboardIsLoading(board));
    EXPECT_EQ(DrainAll(), (std::vector<std::string>{"LeaderboardCallbackWrapper(cb10, 1)", "release(cb10)"}));
}

TEST_F(GameCenterTest, ViewsTakeTheFocusWhileTheyAreUp)
{
    ThreadedFakeGameKit& kit = InstallFake();
    GameCenterShowAchievementsUI();
    GameCenterShowSpecificLeaderboardUI("board", 1);
    GameCenterViewDidFinish();
    // The achievements view is presented as 1 and the leaderboard as 0, in the order of the calls.
    EXPECT_EQ(kit.views, (std::vector<int32_t>{1, 0}));
    // Every view shown turns the focus off by itself, and one finish turns it back on.
    EXPECT_EQ(delivery.Calls(), (std::vector<std::string>{"focus off()", "focus off()", "focus on()"}));
}
} // namespace
