// The play scene's behaviours on the scripting host: the control pad's
// mapping of held switches to the craft's actions, the craft's push
// directions, and the countdown's markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <cmath>
#include <string>
#include <vector>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/course/SeededRandom.h"
#include "Libraries/Game/fx/ContactEffects.h"
#include "Libraries/Game/lessons/SupportBehaviours.h"
#include "Libraries/Game/lessons/UtilityButtons.h"
#include "Libraries/Game/play/CameraBehaviours.h"
#include "Libraries/Game/play/ControlPad.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/play/SmallBehaviours.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/remote/RemoteDataLoader.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/UI/Image.h"
#include "Tests/Libraries/Game/PlayTestSupport.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

namespace
{
using Game::ControlPad;

// The rows cover all sixteen combinations of the four flags. The expected lists are ordered and
// keep repeats: B with C must give 4, 4, 4, 5, so the same actions in another order or a shorter
// run fail the row.
TEST(ControlPad, HeldSwitchesMapToTheCraftsActions)
{
    // held A, B, C, D -> the actions of one frame (none: the release). A
    // lone left switch beside the pushing right pair turns once, not thrice.
    const struct
    {
        bool a, b, c, d;
        std::vector<int32_t> actions;
    } table[] = {
        {false, false, false, false, {}},    {false, false, false, true, {4}},     {false, false, true, false, {5}},
        {false, false, true, true, {1}},     {false, true, false, false, {4}},     {false, true, false, true, {4, 4}},
        {false, true, true, false, {4, 4, 4, 5}}, {false, true, true, true, {4, 1}}, {true, false, false, false, {5}},
        {true, false, false, true, {5, 5, 5, 4}}, {true, false, true, false, {5, 5}},   {true, false, true, true, {5, 1}},
        {true, true, false, false, {0}},     {true, true, false, true, {0, 4}},    {true, true, true, false, {0, 5}},
        {true, true, true, true, {0, 1}},
    };
    for (const auto& row : table)
    {
        // The actions are copied into a vector through begin and end, which lets one comparison
        // check both their number and their order.
        const ControlPad::Actions actions = ControlPad::ActionsFor(row.a, row.b, row.c, row.d);
        // A failing row prints its flags run together, so 0110 is the row with B and C held.
        EXPECT_EQ(std::vector<int32_t>(actions.begin(), actions.end()), row.actions) << row.a << row.b << row.c << row.d;
    }
}

// Inputs 0 to 3 push along one axis with the full strength passed in. Numbers outside that range,
// among them 4 and 5, which the pad table also uses, must give a zero vector.
TEST(PlayerBody, PushesRunInTheCraftsOwnFrameAndLevelsScaleByThirds)
{
    using Game::PlayerBody;
    const struct
    {
        int32_t input;
        float x, y;
    } table[] = {{0, 0, -3}, {1, 0, 3}, {2, -3, 0}, {3, 3, 0}, {4, 0, 0}, {5, 0, 0}, {-1, 0, 0}, {99, 0, 0}};
    for (const auto& row : table)
    {
        const NorvaEngine::Vector2 direction = PlayerBody::InputDirection(row.input, 3.0f);
        // Exact equality is fine for the zero components too, because a negative zero compares
        // equal to zero.
        EXPECT_EQ(direction.x, row.x) << row.input;
        EXPECT_EQ(direction.y, row.y) << row.input;
    }
    // Level 1 gives the lower bound, 4. Three levels further the factor is 5, which is one third
    // of the way from 4 to 7.
    EXPECT_FLOAT_EQ(PlayerBody::LevelFactor(1, 4, 7), 4.0f);
    EXPECT_FLOAT_EQ(PlayerBody::LevelFactor(4, 4, 7), 5.0f);
}

TEST_F(PlayTest, TheCountdownRemovesItsMarkersByNumberAndRaisesForAMissingOne)
{
    for (int32_t n : {1, 2, 3})
        Add<Game::CountdownMarker>(NewGameObject(("Marker" + std::to_string(n)).c_str()))->number = n;
    // RaisedBy turns an exception from the call into data the test can compare. The class name
    // "(nothing)" means that none was raised, and the message is printed if one was.
    const Raised removed = RaisedBy([] { Game::RoundStartCountdown::RemoveMarker(2); });
    EXPECT_EQ(removed.className, "(nothing)") << removed.message;
    // Pending delayed calls run before the markers are searched, so a removal that is put off
    // until later has taken effect by then.
    RunDelayedCalls();
    std::vector<int32_t> left;
    // The loop tests the array for null before reading its length. If no marker were found, the
    // list would stay empty and the comparison below would fail without a crash.
    trx::Array<Game::CountdownMarker*>* markers = NorvaEngine::FindObjectsOfType<Game::CountdownMarker>();
    for (int32_t i = 0; markers != nullptr && i < markers->Length(); ++i)
        left.push_back((*markers)[i]->number);
    // Sorting keeps the check independent of the order in which the search returns the markers.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int32_t>{1, 3}));
    // No marker has number 4, so this call must raise, and the message has to name the number that
    // was asked for.
    const Raised missing = RaisedBy([] { Game::RoundStartCountdown::RemoveMarker(4); });
    EXPECT_EQ(missing.className, "NorvaEngine.NorvaException");
    EXPECT_NE(missing.message.find('4'), std::string::npos) << missing.message;
}

TEST_F(PlayTest, TheScoreIsAddedOnlyWhileTheRoundRunsAndKeepsTheBest)
{
    // AddPoints is static and gets no keeper, yet its effect is read from this component. Both the
    // keeper and the round controller must therefore exist before the first points are added.
    Game::ScoreKeeper* keeper = Add<Game::ScoreKeeper>(NewGameObject("Score"));
    Game::RoundController* round = Add<Game::RoundController>(NewGameObject("Round"));
    const Raised raised = RaisedBy([&] {
        Game::ScoreKeeper::AddPoints(20);
        Game::ScoreKeeper::AddPoints(5);
        EXPECT_EQ(keeper->score, 25);
        // Once the round is over, the 100 points must be dropped. The score stays at 20 + 5 = 25,
        // and the stored best is that same 25.
        round->set_IsRoundOver(true);
        Game::ScoreKeeper::AddPoints(100);
        EXPECT_EQ(keeper->score, 25);
        EXPECT_EQ(Game::BestScoreStore::GetBest(), 25);
        // A score near the top saturates instead of wrapping.
        round->set_IsRoundOver(false);
        // Adding 10 to 2147483646 would pass the largest 32-bit value by 9, and signed overflow is
        // undefined in C++, so the sum has to be limited before it is stored.
        keeper->score = INT32_MAX - 1;
        Game::ScoreKeeper::AddPoints(10);
        EXPECT_EQ(keeper->score, INT32_MAX);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
// The stunned craft hides the switches whole: their frames and faces.
TEST_F(PlayTest, AStunHidesTheSwitchFacesWithTheirFrames)
{
    NorvaEngine::GameObject* holder = NewGameObject(GameLiterals::kSwitchNames[0]);
    auto* frame = Add<NorvaUI::UIImage>(holder);
    auto* button = Add<Game::SwitchA>(holder);
    // The face is a child of the switch's object and bears the switch's name plus the face suffix.
    // The switch is handed no pointer to it, so a change to the name or the parent here can break
    // the link under test.
    NorvaEngine::GameObject* faceHolder = NewGameObject((std::string(GameLiterals::kSwitchNames[0]) + GameLiterals::kSwitchFaceSuffix).c_str());
    faceHolder->get_transform()->SetParent(holder->get_transform());
    auto* face = Add<NorvaUI::UIImage>(faceHolder);
    const Raised raised = RaisedBy([&] {
        button->SetGraphicEnabled(false);
        EXPECT_FALSE(face->get_enabled());
        EXPECT_FALSE(frame->get_enabled());
        button->SetGraphicEnabled(true);
        EXPECT_TRUE(face->get_enabled());
        EXPECT_TRUE(frame->get_enabled());
        // The held look darkens the frame under the face.
        button->SetSelected(false);
        // One half is exact in binary floating point, so the alpha can be compared without a
        // tolerance.
        EXPECT_EQ(frame->get_color().a, 0.5f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(PlayTest, ATimeWindowGrantsOnlyItsFirstRequestInTime)
{
    const Raised raised = RaisedBy([&] {
        LogCapture quiet;
        Game::TimeWindow window;
        EXPECT_FALSE(window.IsUsed());
        EXPECT_TRUE(window.TryUse(2.0f));
        EXPECT_TRUE(window.IsUsed());
        // The same limit that was granted a moment ago is now refused, because the first grant
        // used the window up. Only Restart makes it available again.
        EXPECT_FALSE(window.TryUse(2.0f));
        window.Restart();
        EXPECT_FALSE(window.TryUse(-1.0f)) << "a window that closed before it opened grants nothing";
        // The refused request before this one did not use up the window, or this one would fail as
        // well. A limit of zero is still granted.
        EXPECT_TRUE(window.TryUse(0.0f));
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(PlayTest, AMusicOnlyObjectGoesWhileTheMusicIsOffAndTheLevelStateIsOneLine)
{
    NorvaEngine::GameObject* kept = NewGameObject("Kept");
    NorvaEngine::GameObject* gone = NewGameObject("Gone");
    // The capture has to open before the body runs, since the level state line checked at the end
    // is logged inside it.
    LogCapture log;
    const Raised raised = RaisedBy([&] {
        Add<Game::MusicOnlyObject>(kept)->Start();
        Game::OptionFlags::Set(Game::GameOption::Music, false);
        Add<Game::MusicOnlyObject>(gone)->Start();
        // Music is on again before the delayed calls run, and the second object must still go:
        // what counts is the option at the time of its Start.
        Game::OptionFlags::Set(Game::GameOption::Music, true);
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(2), Game::kModeLevel);
        Game::DebugKeys::LogLevelState();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    RunDelayedCalls();
    EXPECT_TRUE(NorvaEngine::Object::op_Implicit(kept));
    // The pointer itself is not null after the object is destroyed. The engine's conversion to
    // bool is what tells a live object from a destroyed one.
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(gone));
    EXPECT_TRUE(log.Contains(Game::LevelRecord::WorldName(4) + " level 2, best score 0"));
}

TEST(CameraFollow, TheFramingWindowsProgressIsFiniteForAnyWindow)
{
    // travelled, window span -> progress.
    const struct
    {
        // Progress is travelled divided by span, as in 2 / 8 = 0.25, and stops at 1. A zero,
        // negative or NaN span counts as finished, where a plain division of 0 by 0 would give
        // NaN.
        float travelled, span, progress;
    } table[] = {
        {2.0f, 8.0f, 0.25f}, {8.0f, 8.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.0f}, {3.0f, -2.5f, 1.0f}, {3.0f, NAN, 1.0f}, {INFINITY, 8.0f, 1.0f},
    };
    // Exact comparison also catches a NaN result, since NaN equals nothing, not even itself.
    for (const auto& row : table)
        EXPECT_EQ(Game::CameraFollow::FramingProgress(row.travelled, row.span), row.progress) << row.travelled << " " << row.span;
}

TEST(CameraFollow, ARecentreKeepsACraftReversingFromTheEdgeOnScreen)
{
    // The craft starts near the right edge of a view 10 units wide and runs
    // away from the camera at 10 units a second for the whole 5 s recentre
    // at 50 frames a second, the blend rising as the recentre raises it.
    const float dt = 0.02f;
    // With the raw blend as weight, the gap would be 4.8 after one step, about 4.995 after two and
    // about 5.18 after three, already off screen. A weight of 0.1 at the start instead brings 4.8
    // down to 4.32 in the first step.
    float camera = 0.0f, craft = 4.6f, blend = 0.0f, farthest = 0.0f;
    for (float left = 5.0f; left > 0.0f; left -= dt)
    {
        craft += 10.0f * dt;
        // The craft moves first and the camera then closes a share of the new gap, so the distance
        // recorded below is the one left after the camera's move in that step.
        camera += (craft - camera) * Game::CameraFollow::RecentreWeight(blend);
        blend += 0.05f * dt;
        farthest = std::max(farthest, craft - camera);
    }
    // Half of the view's 10 units lies on each side of the camera, so a gap of 5 would put the
    // craft's centre on the edge.
    EXPECT_LT(farthest, 5.0f);
    // A blend of 0.5 passes through unchanged, while NaN falls back to 0.1, so the camera goes on
    // following with a damaged blend.
    EXPECT_FLOAT_EQ(Game::CameraFollow::RecentreWeight(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Game::CameraFollow::RecentreWeight(NAN), 0.1f);
}

TEST(CameraLens, TheSizeShowsTheShortSideAndScalesWithTheCamerasDistance)
{
    // short side, screen, distance, rest distance, gain -> orthographic size.
    const struct
    {
        // Orthographic size is half the view's height. In landscape the short side is the height,
        // so 14 gives 7; on a 640 by 1136 portrait screen it is the width, and 7 * 1136 / 640 =
        // 12.425.
        float shortSide;
        int32_t width, height;
        // The scale is 1 + gain * (distance / rest - 1): 10.25 over 10 with gain 4 gives 1.1,
        // hence 7.7. The extreme rows show its limits: distance 100 would give 37 but stops at 4,
        // hence 28, and distance 0 would give -3 but stops at a quarter, hence 1.75.
        float distance, rest, gain, size;
    } table[] = {
        {14.0f, 1280, 720, 10.0f, 10.0f, 4.0f, 7.0f},    {14.0f, 640, 360, 10.0f, 10.0f, 4.0f, 7.0f},
        {14.0f, 640, 1136, 10.0f, 10.0f, 4.0f, 12.425f}, {14.0f, 720, 720, 10.0f, 10.0f, 4.0f, 7.0f},
        // Pulled back a quarter unit: four times the 2.5% of a perspective view.
        {14.0f, 1280, 720, 10.25f, 10.0f, 4.0f, 7.7f},   {14.0f, 1280, 720, 9.75f, 10.0f, 1.0f, 6.825f},
        // Damaged screens, distances and gains keep a size that shows something.
        {14.0f, 0, 720, 10.0f, 10.0f, 4.0f, 7.0f},       {14.0f, 1280, 720, NAN, 10.0f, 4.0f, 7.0f},
        {14.0f, 1280, 720, 10.0f, 0.0f, 4.0f, 7.0f},     {14.0f, 1280, 720, 100.0f, 10.0f, 4.0f, 28.0f},
        {14.0f, 1280, 720, 0.0f, 10.0f, 4.0f, 1.75f},    {NAN, 1280, 720, 10.0f, 10.0f, 4.0f, 0.5f},
    };
    for (const auto& row : table)
        EXPECT_NEAR(Game::CameraLens::SizeFor(row.shortSide, row.width, row.height, row.distance, row.rest, row.gain), row.size, 1e-4f)
            << row.width << "x" << row.height << " at " << row.distance;
}

TEST(CameraLens, TheLeadIsAShareOfTheVelocityNoLongerThanItsReach)
{
    // The velocity 2 times 0.3 is 0.6, within the reach of 1, so it is not shortened.
    const NorvaEngine::Vector2 slow = Game::CameraLens::LeadFor(NorvaEngine::Vector2{0.0f, 2.0f}, 0.3f, 1.0f);
    EXPECT_FLOAT_EQ(slow.y, 0.6f);
    // The speed is 10, so the lead would be 3 long. It is cut to the reach of 1 with its direction
    // kept, which gives -0.6 and 0.8.
    const NorvaEngine::Vector2 fast = Game::CameraLens::LeadFor(NorvaEngine::Vector2{-6.0f, 8.0f}, 0.3f, 1.0f);
    EXPECT_FLOAT_EQ(fast.x, -0.6f);
    EXPECT_FLOAT_EQ(fast.y, 0.8f);
    // One NaN component clears the whole lead, including the axis whose value was usable.
    const NorvaEngine::Vector2 broken = Game::CameraLens::LeadFor(NorvaEngine::Vector2{NAN, 1.0f}, 0.3f, 1.0f);
    EXPECT_EQ(broken.x, 0.0f);
    EXPECT_EQ(broken.y, 0.0f);
}

TEST(WallScrape, ThePushOffPointsFromTheContactToTheCraftsCentre)
{
    // The first point is the craft's centre and the second the contact. The 0.4 between them sets
    // only the direction, as the impulse has the full strength of 120.
    const NorvaEngine::Vector2 push = Game::WallScrape::PushOffImpulse(NorvaEngine::Vector2{1.0f, 1.0f}, NorvaEngine::Vector2{1.4f, 1.0f}, 120.0f);
    EXPECT_FLOAT_EQ(push.x, -120.0f);
    EXPECT_FLOAT_EQ(push.y, 0.0f);
    // When the two points coincide there is no direction to normalise, and the result must be zero
    // rather than NaN.
    const NorvaEngine::Vector2 none = Game::WallScrape::PushOffImpulse(NorvaEngine::Vector2{1.0f, 1.0f}, NorvaEngine::Vector2{1.0f, 1.0f}, 120.0f);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

// The round's end books by game mode: the coin balance, the rounds played
// and the play time reach the preferences, read back as the statistics
// screen reads them.
class RoundEndTest : public PlayTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the components added below need its script host and
        // fresh session.
        PlayTest::SetUp();
        NorvaEngine::GameObject* holder = NewGameObject("Stats");
        Add<Game::BurstWatcher>(holder);
        Add<Game::PlayStatsStore>(holder);
        m_Score = Add<Game::ScoreKeeper>(NewGameObject("Score"));
    }
    void TearDown() override
    {
        // These are static values, which outlive the objects of a case. Left as they are, they
        // would carry over into whichever test runs next.
        Game::OptionFlags::roundFinished = false;
        Game::OptionFlags::unlockPending = false;
        Game::GameClock::shownTime = 0.0f;
        // A round's end makes the remote loader, which outlives scene loads:
        // made by these rounds, it goes with them, whatever runs next.
        if (Game::RemoteDataLoader* loader = NorvaEngine::FindObjectOfType<Game::RemoteDataLoader>())
            NorvaEngine::Object::DestroyImmediate(loader->get_gameObject());
        // The base tear-down comes last, as finding and destroying the loader above still needs
        // the engine that it takes down.
        PlayTest::TearDown();
    }
    // One round of world 4's level 1 in the mode, ended with the score at
    // the shown time; a fresh controller, as a new scene load has.
    void PlayRound(int32_t mode, int32_t score, float time)
    {
        // The menu saves the shown world before it starts one of its levels.
        Game::SceneLoader::SaveWorld(4);
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(1), Game::kModeLevel);
        // The level is started in the ordinary mode and the session's mode is then overwritten, so
        // each mode runs on the same world and level. Score and time are also written after the
        // start, so nothing it does can replace them.
        Game::GameSession::Instance().mode = mode;
        m_Score->score = score;
        Game::GameClock::shownTime = time;
        Add<Game::RoundController>(NewGameObject("Round"))->EndRound();
    }

    // Set by SetUp and owned by the engine through its game object, so it is valid only within one
    // case.
    Game::ScoreKeeper* m_Score = nullptr;
};

TEST_F(RoundEndTest, ABookedRoundStoresCoinsRoundsAndPlayTimeByMode)
{
    const struct
    {
        // Booked means that coins and play time are stored, counted that the round adds to the
        // rounds played. The two differ in the third row: a round whose time ran out still pays
        // but is not counted.
        int32_t mode;
        bool timeUp;
        bool booked;
        bool counted;
    } table[] = {
        {Game::kModeLevel, false, true, true},
        {Game::kModeWeekly, false, true, true},
        {Game::kModeLevel, true, true, false},
        {Game::kModeEndless, false, false, false},
        {Game::kModeDaily, false, false, false},
    };
    for (const auto& row : table)
    {
        const Raised raised = RaisedBy([&] {
            // Balance and totals add up across rounds, so each row has to start from empty
            // preferences for its expected values to hold.
            NorvaEngine::PlayerPrefs::DeleteAll();
            Game::OptionFlags::roundFinished = row.timeUp;
            Game::GameSession::roundOver = false;
            PlayRound(row.mode, 400, 12.2f);
            // The expected bonus comes from the game's own rule, with the world factor read after
            // PlayRound has chosen the world. The test thus checks that the bonus is booked, not
            // how large it is.
            const int32_t bonus = Game::TimeBonusRule::TimeBonus(12.2f, Game::GameSession::Instance().WorldFactor(), row.timeUp);
            Game::PlayStatsStore* stats = Game::PlayStatsStore::Instance();
            EXPECT_EQ(stats->GetCoins(), row.booked ? 400 + bonus : 0) << row.mode << row.timeUp;
            EXPECT_FLOAT_EQ(stats->GetPlayTime(), row.booked ? 12.2f : 0.0f) << row.mode << row.timeUp;
            EXPECT_EQ(Game::PlayStatsStore::RoundsPlayed().Get(), row.counted ? 1 : 0) << row.mode << row.timeUp;
            // However it ended, the round is over for the ghost and the effects.
            EXPECT_TRUE(Game::GameSession::roundOver) << row.mode;
        });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    }
}

TEST_F(RoundEndTest, SecondRoundAddsToTheBalanceAndTheTotals)
{
    const Raised raised = RaisedBy([&] {
        PlayRound(Game::kModeLevel, 100, 40.0f);
        PlayRound(Game::kModeLevel, 250, 40.0f);
        const int32_t bonus = Game::TimeBonusRule::TimeBonus(40.0f, Game::GameSession::Instance().WorldFactor(), false);
        Game::PlayStatsStore* stats = Game::PlayStatsStore::Instance();
        // The preferences are not cleared between the rounds: the scores make 100 + 250 = 350, and
        // each round adds the same bonus because both end at the same shown time.
        EXPECT_EQ(stats->GetCoins(), 350 + 2 * bonus);
        EXPECT_FLOAT_EQ(stats->GetPlayTime(), 80.0f);
        EXPECT_EQ(Game::PlayStatsStore::RoundsPlayed().Get(), 2);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(RoundEndTest, OnlyTheRoundThatCompletesAWorldAnnouncesItsPlayerType)
{
    const Raised raised = RaisedBy([&] {
        // Every level of world 4 but the first has its three stars.
        const std::shared_ptr<Game::WorldCatalog> world = Game::WorldCatalog::ByNumber(4);
        // With the other levels raised far up, the world's completion depends on level 1 alone,
        // the level that PlayRound plays.
        for (const auto& level : world->levels)
            if (level->levelNumber != 1)
                level->RaiseBestScore(100000);
        // Cleared first, so that an index left by an earlier test is not taken for the one this
        // round announces.
        Game::UnlockAnnouncement::unlockedTypeIndex = 0;
        // Ten points are too few to complete level 1, so nothing may be pending yet.
        PlayRound(Game::kModeLevel, 10, 40.0f);
        EXPECT_FALSE(Game::OptionFlags::unlockPending);
        PlayRound(Game::kModeLevel, 100000, 20.0f);
        EXPECT_TRUE(Game::OptionFlags::unlockPending);
        // World 4 unlocks the type that names it; the announcement selects by index.
        const std::shared_ptr<Game::PlayerType> unlocked = Game::PlayerType::ByIndex(Game::UnlockAnnouncement::unlockedTypeIndex);
        // A failed ASSERT returns from the lambda only. That is enough to avoid reading through a
        // null pointer on the next line, and the test's last check still runs.
        ASSERT_NE(unlocked, nullptr);
        EXPECT_EQ(unlocked->requiredWorld, 4);
        // A world already complete announces nothing again.
        PlayRound(Game::kModeLevel, 100000, 20.0f);
        // The flag was true after the previous round and the test does not clear it, so playing
        // this round must itself set it back to false.
        EXPECT_FALSE(Game::OptionFlags::unlockPending);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
TEST_F(RoundEndTest, TheRoundsStaticHelpersMapWorldsToThemesAndWorlds)
{
    const Raised raised = RaisedBy([&] {
        // world -> theme preset, mapped world.
        const struct
        {
            int32_t world, preset, mapped;
        } table[] = {{1, 4, 9}, {2, 2, 7}, {3, 4, 9}, {4, 4, 5}, {5, 5, 6}, {6, 6, 2}, {7, 7, 8}, {8, 8, 9}, {9, 9, 9}, {10, 4, 9}};
        for (const auto& row : table)
        {
            // ThemeForWorld takes the world as an argument, but MappedWorldNumber takes none and
            // reads the session, so the session has to be set for each row.
            Game::GameSession::Instance().world = row.world;
            EXPECT_EQ(Game::RoundController::ThemeForWorld(row.world)->name, Game::WorldTheme::Preset(row.preset)->name) << row.world;
            EXPECT_EQ(Game::RoundController::MappedWorldNumber(), row.mapped) << row.world;
        }
        // The loop leaves the session on world 10, so a real level is started before the grade is
        // asked for.
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(1), Game::kModeLevel);
        m_Score->score = 0;
        Game::GameClock::shownTime = 40.0f;
        // With a score of 0 the total consists of the time bonus alone, so a grade taken from the
        // bare score could differ from this one.
        EXPECT_EQ(Game::RoundController::CurrentMedalGrade(), Game::GameSession::Grade(m_Score->TotalWithBonus()));
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

// Every reset entry of the game deletes the game's keys, whatever they are,
// and leaves the engine's own.
TEST_F(PlayTest, TheResetEntriesWipeTheGamesKeysAndKeepTheEngines)
{
    using Prefs = NorvaEngine::PlayerPrefs;
    auto text = [](const char* value) { return trx::String::FromUtf8(value); };
    NorvaEngine::GameObject* host = NewGameObject("Reset");
    Game::PrefsResetButton* first = Add<Game::PrefsResetButton>(host);
    Game::DataResetButton* second = Add<Game::DataResetButton>(host);
    // The three entries share one signature so that the same checks run on each. The lambdas hold
    // references to the local pointers and must not outlive this test.
    const std::function<void()> entries[] = {[&] { first->ResetAll(); }, [&] { second->ResetAll(); }, [] { Game::DebugPanel::DeleteAllData(); }};
    for (size_t i = 0; i < std::size(entries); ++i)
    {
        const Raised raised = RaisedBy([&] {
            // The keys are written again on each pass, because the entry tried before has wiped
            // the game's part of them.
            Prefs::SetString(text("NorvaGraphicsQuality"), text("2"));
            Prefs::SetInt(text("Screenmanager Resolution Width"), 640);
            Prefs::SetInt(text("stats.coins"), 55);
            Game::OptionFlags::Set(Game::GameOption::Music, false);
            Game::WorldCatalog::ByNumber(4)->GetLevel(2)->SetUnlocked(1);
            Prefs::SetString(text("ghost.course.4.1"), text("frames"));
            entries[i]();
            EXPECT_EQ(trx::ToUtf8(Prefs::GetString(text("NorvaGraphicsQuality"))), "2") << i;
            EXPECT_EQ(Prefs::GetInt(text("Screenmanager Resolution Width")), 640) << i;
            for (const char* key : {"stats.coins", "opt.music", "ghost.course.4.1"})
                EXPECT_FALSE(Prefs::HasKey(text(key))) << key << " " << i;
            // The level is looked up again after the wipe, so the answer does not come from a
            // pointer taken before it.
            EXPECT_FALSE(Game::WorldCatalog::ByNumber(4)->GetLevel(2)->IsUnlocked()) << i;
        });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    }
}

// The loose copies beside a piece land in their two side bands, turned with
// the piece and scaled within their range.
TEST_F(PlayTest, AScatteredCopyLiesBesideItsPiece)
{
    NorvaEngine::GameObject* piece = NewGameObject("Piece");
    piece->get_transform()->set_position(NorvaEngine::Vector3{3, 4, 0});
    piece->get_transform()->set_eulerDegrees(NorvaEngine::Vector3{0, 0, 30});
    const Raised raised = RaisedBy([&] {
        // A fixed seed makes the forty placements repeatable, so the final check that both sides
        // were used cannot fail by chance.
        Game::SeededRandom::SetSeed(7);
        int left = 0, right = 0;
        for (int i = 0; i < 40; ++i)
        {
            NorvaEngine::GameObject* copy = NewGameObject("Copy");
            Game::LevelBuilder::ScatterPosition(piece->get_transform(), copy);
            NorvaEngine::Transform* transform = copy->get_transform();
            // The local position below is measured from the parent, so the bands mean nothing
            // unless the copy hangs under the piece. A wrong parent therefore ends the body here.
            ASSERT_EQ(transform->get_parent(), piece->get_transform());
            const NorvaEngine::Vector3 local = transform->get_localPosition();
            // The bands are checked in the piece's own frame, which makes them independent of its
            // place at 3, 4 and its turn of 30 degrees.
            const bool onLeft = local.x >= -9.0f && local.x <= -7.0f;
            EXPECT_TRUE(onLeft || (local.x >= 4.0f && local.x <= 6.0f)) << local.x;
            (onLeft ? left : right)++;
            EXPECT_TRUE(local.y == -1.0f || local.y == 0.0f) << local.y;
            const float scale = transform->get_localScale().x;
            EXPECT_GE(scale, 0.8f - 1e-4f);
            EXPECT_LE(scale, 1.9f + 1e-4f);
            // Adding 360 before the remainder brings a negative angle into range: -330 becomes 30,
            // and 390 becomes 30 as well.
            EXPECT_NEAR(std::fmod(transform->get_eulerDegrees().z + 360.0f, 360.0f), 30.0f, 1e-3f);
        }
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
} // namespace
