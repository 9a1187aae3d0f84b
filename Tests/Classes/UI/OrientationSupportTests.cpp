// Orientation arithmetic: the turn table, transforms between orientations,
// turning a view, and the screen manager's answer to a size report.
#include <gtest/gtest.h>

#include "Classes/UI/OrientationSupport.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Tests/common/LogCapture.h"

namespace
{
TEST(OrientationSupport, TurningAnOrientationFollowsTheTable)
{
    struct Case
    {
        int32_t orientation;
        double degrees;
        int32_t expected;
    };
    // Positive quarter turns run 1, 3, 2, 4 and back to 1; negative ones run the other way. A half
    // turn is two such steps, pairing 1 with 2 and 3 with 4.
    const Case cases[] = {
        {4, 90, 1}, {1, -90, 4}, {1, 90, 3}, {2, 90, 4}, {3, 90, 2}, {3, -90, 1}, {2, -90, 3}, {4, -90, 2},
        {1, 180, 2}, {2, -180, 1}, {3, 180, 4}, {4, 180, 3}, {3, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, OrientationAfterTransform(c.orientation, MakeRotationTransform(c.degrees * M_PI / 180.0)))
            << c.orientation << " by " << c.degrees;
}

TEST(OrientationSupport, OddTurnsAndUnknownOrientationsLeaveTheOrientation)
{
    LogCapture log;
    // 45 degrees is no quarter turn: the assertion text is logged and the orientation comes back
    // unchanged.
    EXPECT_EQ(3, OrientationAfterTransform(3, MakeRotationTransform(M_PI / 4.0)));
    EXPECT_TRUE(log.Contains("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180"));
    // Here the angle is valid but orientation 0 is not in the table; that case reports on standard
    // output, not through the log.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, OrientationAfterTransform(0, MakeRotationTransform(M_PI / 2.0)));
    EXPECT_EQ("rotation unhandled: 90\n", testing::internal::GetCapturedStdout());
}

TEST(OrientationSupport, TransformsBetweenOrientationsCompose)
{
    // Out of range falls back to 1, not to the nearest bound, 4.
    EXPECT_EQ(1, ClampOrientation(5));
    EXPECT_EQ(4, ClampOrientation(4));
    // From landscape right to portrait is a quarter turn back.
    EXPECT_EQ(1, OrientationAfterTransform(3, TransformBetweenOrientations(3, 1)));
    EXPECT_EQ(4, OrientationAfterTransform(1, TransformBetweenOrientations(1, 4)));
    // A transform is relative, so it applies to any start: 3 to 4 is a half turn, which takes 1 to
    // 2.
    EXPECT_EQ(2, OrientationAfterTransform(1, TransformBetweenOrientations(3, 4)));
    EXPECT_EQ(8u, OrientationMaskBit(3));
}

TEST(OrientationSupport, TurningAViewToLandscapeSwapsItsBounds)
{
    ShellViewGeometry view;
    view.width = 320;
    view.height = 480;
    OrientView(1, view, 3);
    EXPECT_NEAR(480.0, view.width, 1e-9);
    EXPECT_NEAR(320.0, view.height, 1e-9);
    // The view already stands at 3, so reaching 2 is one more quarter turn and the bounds swap
    // back. Measured from 1 it would be a half turn and they would stay 480 by 320.
    OrientView(1, view, 2);
    EXPECT_NEAR(320.0, view.width, 1e-9) << "measured from the view's current transform";
    EXPECT_NEAR(480.0, view.height, 1e-9);
}

TEST(OrientationSupport, TheScreenManagerCorrectsAnOrientationToTheSizesAspect)
{
    InitScreenManager();
    struct Case
    {
        int32_t width, height, orientation, expected;
    };
    // Where aspect and orientation disagree, the answer is one positive quarter turn on: 1 gives
    // 3, 2 gives 4, 3 gives 2, 4 gives 1. A matching orientation is kept, and so is the unknown 0.
    for (const Case& c : {Case{480, 320, 1, 3}, Case{480, 320, 2, 4}, Case{320, 480, 3, 2}, Case{320, 480, 4, 1}, Case{320, 480, 1, 1},
                          Case{320, 480, 0, 0}})
        EXPECT_EQ(c.expected, NorvaSetScreenSize(c.width, c.height, c.orientation)) << c.width << "x" << c.height << " " << c.orientation;
    ReleaseScreenManager();
}
} // namespace
