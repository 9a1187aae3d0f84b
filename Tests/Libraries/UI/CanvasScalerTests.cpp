// The canvas scaler's scale for a screen in each match mode, its physical
// units and its setters' floors.
#include <gtest/gtest.h>

#include <cmath>

#include "Libraries/UI/CanvasScaler.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaUI::CanvasScaler;

namespace
{
class CanvasScalerTest : public UITest
{
};

TEST_F(CanvasScalerTest, TheMatchModesBlendWidthAndHeightOnALogScale)
{
    auto* scaler = Add<CanvasScaler>(NewGameObject("Scaler"));
    struct Case
    {
        // A match of 0 follows the width alone, 1 the height alone, and values between blend the
        // two.
        float width, height, match;
        int32_t mode;
        float scale;
    };
    // The scaler keeps its default reference resolution, which these numbers put at 800 x 600. A
    // 1600 x 600 screen thus has the ratios 2 and 1. Half way on a log scale is 2^0.5, about
    // 1.414, where a linear blend would give 1.5. Expand takes the smaller ratio, Shrink the
    // larger, and the unknown mode 7 gives 0.
    const Case cases[] = {
        {1600, 1200, 0.0f, NorvaUI::kMatchWidthOrHeight, 2.0f}, {1600, 1200, 0.7f, NorvaUI::kMatchWidthOrHeight, 2.0f},
        {1600, 600, 0.0f, NorvaUI::kMatchWidthOrHeight, 2.0f},  {1600, 600, 1.0f, NorvaUI::kMatchWidthOrHeight, 1.0f},
        {1600, 600, 0.5f, NorvaUI::kMatchWidthOrHeight, std::sqrt(2.0f)},
        {1600, 600, 0.0f, NorvaUI::kExpand, 1.0f},               {1600, 600, 0.0f, NorvaUI::kShrink, 2.0f},
        {1600, 600, 0.0f, 7, 0.0f},
    };
    for (const Case& c : cases)
    {
        scaler->set_matchWidthOrHeight(c.match);
        scaler->set_screenMatchMode(c.mode);
        EXPECT_NEAR(scaler->ScaleForScreen({c.width, c.height}), c.scale, 1e-5f) << c.width << "x" << c.height << " " << c.match << " " << c.mode;
    }
}

TEST_F(CanvasScalerTest, SettersKeepTheirFloorsAndUnitsConvertInches)
{
    auto* scaler = Add<CanvasScaler>(NewGameObject("Scaler"));
    scaler->set_scaleFactor(0.0f);
    EXPECT_FLOAT_EQ(scaler->get_scaleFactor(), 0.01f);
    // Each component is kept away from zero by magnitude: 0 becomes 0.00001 and -0.000001 becomes
    // -0.00001, so the sign survives. The scale divides by these values. The y of 600 passes
    // unchanged.
    scaler->set_referenceResolution({0.0f, 600.0f});
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().x, 0.00001f);
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().y, 600.0f);
    scaler->set_referenceResolution({-0.000001f, 600.0f});
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().x, -0.00001f);
    scaler->set_defaultSpriteDPI(0.0f);
    EXPECT_FLOAT_EQ(scaler->get_defaultSpriteDPI(), 1.0f);
    EXPECT_FLOAT_EQ(CanvasScaler::UnitsPerInch(NorvaUI::kPoints), 72.0f);
    EXPECT_FLOAT_EQ(CanvasScaler::UnitsPerInch(NorvaUI::kCentimeters), 2.54f);
    // A unit outside the known values falls back to 1 per inch.
    EXPECT_FLOAT_EQ(CanvasScaler::UnitsPerInch(99), 1.0f);
}
} // namespace
