// The play scene's behaviours on the scripting host: the control pad's
// mapping of held switches to the craft's actions, the craft's push
// directions, and the countdown's markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "Libraries/Game/play/ControlPad.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Tests/Libraries/Game/PlayTestSupport.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

namespace
{
using Game::ControlPad;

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
        EXPECT_EQ(ControlPad::ActionsFor(row.a, row.b, row.c, row.d), row.actions) << row.a << row.b << row.c << row.d;
}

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
        EXPECT_EQ(direction.x, row.x) << row.input;
        EXPECT_EQ(direction.y, row.y) << row.input;
    }
    EXPECT_FLOAT_EQ(PlayerBody::LevelFactor(1, 4, 7), 4.0f);
    EXPECT_FLOAT_EQ(PlayerBody::LevelFactor(4, 4, 7), 5.0f);
}

TEST_F(PlayTest, TheCountdownRemovesItsMarkersByNumberAndRaisesForAMissingOne)
{
    for (int32_t n : {1, 2, 3})
        Add<Game::CountdownMarker>(NewGameObject(("Marker" + std::to_string(n)).c_str()))->number = n;
    const Raised removed = RaisedBy([] { Game::RoundStartCountdown::RemoveMarker(2); });
    EXPECT_EQ(removed.className, "(nothing)") << removed.message;
    RunDelayedCalls();
    std::vector<int32_t> left;
    trx::Array<Game::CountdownMarker*>* markers = NorvaEngine::FindObjectsOfType<Game::CountdownMarker>();
    for (int32_t i = 0; markers != nullptr && i < markers->Length(); ++i)
        left.push_back((*markers)[i]->number);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int32_t>{1, 3}));
    const Raised missing = RaisedBy([] { Game::RoundStartCountdown::RemoveMarker(4); });
    EXPECT_EQ(missing.className, "NorvaEngine.NorvaException");
    EXPECT_NE(missing.message.find('4'), std::string::npos) << missing.message;
}

TEST_F(PlayTest, TheScoreIsAddedOnlyWhileTheRoundRunsAndKeepsTheBest)
{
    Game::ScoreKeeper* keeper = Add<Game::ScoreKeeper>(NewGameObject("Score"));
    Game::RoundController* round = Add<Game::RoundController>(NewGameObject("Round"));
    const Raised raised = RaisedBy([&] {
        Game::ScoreKeeper::AddPoints(20);
        Game::ScoreKeeper::AddPoints(5);
        EXPECT_EQ(keeper->score, 25);
        round->set_IsRoundOver(true);
        Game::ScoreKeeper::AddPoints(100);
        EXPECT_EQ(keeper->score, 25);
        EXPECT_EQ(Game::BestScoreStore::GetBest(), 25);
        // A score near the top saturates instead of wrapping.
        round->set_IsRoundOver(false);
        keeper->score = INT32_MAX - 1;
        Game::ScoreKeeper::AddPoints(10);
        EXPECT_EQ(keeper->score, INT32_MAX);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
} // namespace
