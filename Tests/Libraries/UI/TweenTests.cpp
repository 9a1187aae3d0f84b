// Colour tweens by channel mode, and a runner whose container is inactive
// delivering the final value at once.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/UI/Tweens.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Color;
using NorvaUI::ColorTween;

namespace
{
// The colours the tween callback delivered, in order. The callback captures nothing, so it can
// reach the test only through this shared list, which has to be emptied before each check that
// counts entries.
std::vector<Color>& Heard()
{
    static std::vector<Color> s_Heard;
    return s_Heard;
}

class TweenTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        Heard().clear();
    }

    // Runs from opaque red to transparent blue, so red, blue and alpha all change and a half-way
    // value shows which of them the mode let through.
    static ColorTween Tween(int32_t mode, float duration)
    {
        ColorTween tween;
        tween.m_StartColor = {1, 0, 0, 1};
        tween.m_TargetColor = {0, 0, 1, 0};
        tween.m_TweenMode = mode;
        tween.m_Duration = duration;
        tween.AddOnChangedCallback(trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<Color>>([](Color c) { Heard().push_back(c); }));
        return tween;
    }
};

TEST_F(TweenTest, ChannelModesKeepTheOtherChannelsAtTheStart)
{
    struct Case
    {
        int32_t mode;
        Color expected;
    };
    // At 0.5 a moving channel stands at 0.5, while a channel the mode leaves out keeps its start
    // value: red 1, blue 0, alpha 1.
    const Case cases[] = {
        {NorvaUI::kTweenAll, {0.5f, 0, 0.5f, 0.5f}},
        {NorvaUI::kTweenRGB, {0.5f, 0, 0.5f, 1}},
        {NorvaUI::kTweenAlpha, {1, 0, 0, 0.5f}},
    };
    for (const Case& c : cases)
    {
        Heard().clear();
        Tween(c.mode, 1.0f).TweenValue(0.5f);
        ASSERT_EQ(Heard().size(), 1u);
        EXPECT_FLOAT_EQ(Heard()[0].r, c.expected.r);
        EXPECT_FLOAT_EQ(Heard()[0].b, c.expected.b);
        EXPECT_FLOAT_EQ(Heard()[0].a, c.expected.a);
    }
    // Without a callback nothing happens.
    ColorTween bare;
    bare.TweenValue(0.5f);
}

// With a duration of 5 seconds, a value delivered during StartTween itself can only be the end
// value: blue 1 and alpha 0.
TEST_F(TweenTest, ARunnerOnAnInactiveObjectAppliesTheEndAtOnce)
{
    NorvaEngine::GameObject* holder = NewGameObject("Holder");
    auto* container = Add<UITests::TriggerListener>(holder);
    // Deactivated before StartTween, since the runner's choice depends on the container's state at
    // that moment.
    holder->SetActive(false);
    auto* runner = NorvaUI::TweenRunner<ColorTween>::New();
    runner->Init(container);
    runner->StartTween(Tween(NorvaUI::kTweenAll, 5.0f));
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_FLOAT_EQ(Heard()[0].b, 1.0f);
    EXPECT_FLOAT_EQ(Heard()[0].a, 0.0f);

    // Without a container: a warning, nothing delivered.
    Heard().clear();
    // Opened only now, so the count covers just the runner that never had Init called.
    LogCapture log;
    NorvaUI::TweenRunner<ColorTween>::New()->StartTween(Tween(NorvaUI::kTweenAll, 5.0f));
    EXPECT_EQ(log.Count("Coroutine container not configured"), 1u);
    EXPECT_TRUE(Heard().empty());
}
} // namespace
