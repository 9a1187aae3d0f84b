#include "Classes/KeyTouches.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/player/input/KeyNames.h"
#include "Tests/common/LogCapture.h"

namespace
{
struct Emitted
{
    PlatformTouchHandle handle;
    int32_t phase;
    float x, y;
    bool operator==(const Emitted& other) const
    {
        return handle == other.handle && phase == other.phase && x == other.x && y == other.y;
    }
};

class KeyTouchesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuildKeyNameMap();
        // The left point under A and the right arrow, the right one under
        // L, the up arrow and a controller's right shoulder.
        touches.Configure({KeyTouchBinding{0.25f, 0.5f, {"a", "right"}, {"lshoulder"}},
                           KeyTouchBinding{0.75f, 0.5f, {"l", "up"}, {"rshoulder"}}});
        touches.SetViewSize(400.0f, 200.0f);
    }

    KeyTouches::Emit Recorder()
    {
        return [this](PlatformTouchHandle handle, int32_t phase, float x, float y) { emitted.push_back({handle, phase, x, y}); };
    }

    std::vector<PlatformTouchHandle> Live() const
    {
        std::vector<PlatformTouchHandle> live;
        touches.AppendLive(live);
        return live;
    }

    KeyTouches touches;
    std::vector<Emitted> emitted;
    const PlatformTouchHandle left = KeyTouches::kFirstHandle;
    const PlatformTouchHandle right = KeyTouches::kFirstHandle + 1;
};

TEST_F(KeyTouchesTest, TwoHeldKeysAreTwoTouchesAtTheirPoints)
{
    touches.OnKey(StringToKey("a"), true, Recorder());
    touches.OnKey(StringToKey("l"), true, Recorder());
    EXPECT_EQ(Live(), (std::vector<PlatformTouchHandle>{left, right}));
    touches.OnKey(StringToKey("a"), false, Recorder());
    touches.OnKey(StringToKey("l"), false, Recorder());
    const std::vector<Emitted> expected = {{left, kTouchBegan, 100.0f, 100.0f}, {right, kTouchBegan, 300.0f, 100.0f},
                                           {left, kTouchEnded, 100.0f, 100.0f}, {right, kTouchEnded, 300.0f, 100.0f}};
    EXPECT_EQ(emitted, expected);
    EXPECT_TRUE(Live().empty());
}

TEST_F(KeyTouchesTest, APointStaysDownWhileAnyOfItsKeysOrButtonsIsHeld)
{
    // A repeating key, a second key and a controller's button on one point:
    // one touch, which ends when the last of them lets go.
    touches.OnKey(StringToKey("a"), true, Recorder());
    touches.OnKey(StringToKey("a"), true, Recorder());
    touches.OnKey(StringToKey("right"), true, Recorder());
    GamepadState pad = {};
    pad.hasExtendedGamepad = true;
    pad.leftShoulder = {true, 1.0f};
    touches.OnGamepads(&pad, 1, Recorder());
    touches.OnKey(StringToKey("a"), false, Recorder());
    touches.OnKey(StringToKey("right"), false, Recorder());
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].phase, kTouchBegan);
    // The controller is unplugged: it holds nothing any more.
    touches.OnGamepads(nullptr, 0, Recorder());
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[1].handle, left);
    EXPECT_EQ(emitted[1].phase, kTouchEnded);
}

TEST_F(KeyTouchesTest, LosingFocusCancelsTheHeldPointsAndForgetsTheirKeys)
{
    touches.OnKey(StringToKey("up"), true, Recorder());
    touches.CancelAll(Recorder());
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[1].phase, kTouchCancelled);
    // The key's release after the focus came back starts nothing.
    touches.OnKey(StringToKey("up"), false, Recorder());
    EXPECT_EQ(emitted.size(), 2u);
}

TEST_F(KeyTouchesTest, UnknownKeysButtonsAndFloodsAreBounded)
{
    LogCapture log;
    KeyTouches odd;
    odd.Configure({KeyTouchBinding{0.5f, 0.5f, {"no such key", "a"}, {"paddle"}}, KeyTouchBinding{2.0f, -1.0f, {"nothing"}, {"a"}}});
    EXPECT_TRUE(log.Contains("The key touches name 'no such key', which is no key"));
    EXPECT_TRUE(log.Contains("The key touches name 'paddle', which is no controller button"));
    // A key no point names changes nothing; ten thousand presses of one that
    // does make one touch at most.
    odd.SetViewSize(100.0f, 100.0f);
    odd.OnKey(StringToKey("z"), true, Recorder());
    for (int i = 0; i < 10000; ++i)
        odd.OnKey(StringToKey("a"), i % 2 == 0, Recorder());
    EXPECT_EQ(emitted.size(), 10000u);
    std::vector<PlatformTouchHandle> live;
    odd.AppendLive(live);
    EXPECT_TRUE(live.empty());
    // More controllers than a point can tell apart are not looked at; a
    // point off the view is kept on its edge.
    std::vector<GamepadState> many(100, GamepadState{});
    many[99].buttonA = {true, 1.0f};
    emitted.clear();
    odd.OnGamepads(many.data(), many.size(), Recorder());
    EXPECT_TRUE(emitted.empty());
    many[0].buttonA = {true, 1.0f};
    odd.OnGamepads(many.data(), many.size(), Recorder());
    const std::vector<Emitted> expected = {{KeyTouches::kFirstHandle + 1, kTouchBegan, 100.0f, 0.0f}};
    EXPECT_EQ(emitted, expected);
}
} // namespace
