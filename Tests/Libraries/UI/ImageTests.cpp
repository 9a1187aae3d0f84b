// The image's clamped fill values, stored values read back sane, borders
// shrunk to a rectangle too small for them, and the sprite-less fallbacks.
#include <gtest/gtest.h>

#include <limits>

#include "Libraries/UI/Image.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaUI::UIImage;

namespace
{
// Adds nothing to UITest; it gives these tests their own suite name while keeping the helpers used
// below, Add and NewGameObject.
class ImageTest : public UITest
{
};

TEST_F(ImageTest, FillValuesAreClampedAndANewMethodRestartsTheOrigin)
{
    auto* image = Add<UIImage>(NewGameObject("Image"));
    EXPECT_EQ(trx::ClassOf<UIImage>()->FullName(), "NorvaEngine.UI.Image");
    image->set_fillAmount(1.5f);
    EXPECT_FLOAT_EQ(image->get_fillAmount(), 1.0f);
    // NaN fails every ordered comparison, so a plain min/max clamp could let it through; the
    // setter is expected to turn it into 0.
    image->set_fillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(image->get_fillAmount(), 0.0f);
    image->set_fillOrigin(2);
    // Origin 2 survives this call but not the next one, so the reset depends on the method really
    // changing: a fresh image is expected to have this method already.
    image->set_fillMethod(NorvaUI::kFillRadial360);
    EXPECT_EQ(image->get_fillOrigin(), 2);
    image->set_fillMethod(NorvaUI::kFillHorizontal);
    EXPECT_EQ(image->get_fillOrigin(), 0);

    // Stored values out of range read back in range.
    image->m_FillOrigin = 3;
    image->m_FillAmount = -2.0f;
    // The two fields were written directly, past the clamping setters, so this call alone has to
    // bring them back into range.
    image->OnAfterDeserialize();
    EXPECT_EQ(image->get_fillOrigin(), 0);
    EXPECT_FLOAT_EQ(image->get_fillAmount(), 0.0f);
}

TEST_F(ImageTest, BordersTooWideForTheRectangleShrinkInProportion)
{
    // Left and right need 30 + 30 = 60 in a width of 40, so both scale by 40/60 to 20. Bottom and
    // top need 10 of 100 and stay at 5, which shows that the axes are scaled separately.
    const NorvaEngine::Vector4 fitted = UIImage::FitBordersToRect({30, 5, 30, 5}, {0, 0, 40, 100});
    EXPECT_FLOAT_EQ(fitted.x, 20.0f);
    EXPECT_FLOAT_EQ(fitted.z, 20.0f);
    EXPECT_FLOAT_EQ(fitted.y, 5.0f);
    EXPECT_FLOAT_EQ(fitted.w, 5.0f);
}

TEST_F(ImageTest, WithoutASpriteTheImageHasNoSizeAndTakesEveryHit)
{
    auto* image = Add<UIImage>(NewGameObject("Image"));
    EXPECT_EQ(image->get_overrideSprite(), nullptr);
    EXPECT_FLOAT_EQ(image->get_preferredWidth(), 0.0f);
    EXPECT_FLOAT_EQ(image->get_flexibleHeight(), -1.0f);
    EXPECT_FLOAT_EQ(image->get_pixelsPerUnit(), 1.0f);
    EXPECT_FALSE(image->get_useLegacyMeshGeneration());
    image->set_alphaHitTestMinimumThreshold(0.5f);
    EXPECT_TRUE(image->IsRaycastLocationValid({1, 1}, nullptr));
    // A threshold above 1 refuses the hit even with no sprite, so that test has to come before the
    // sprite-less fallback that accepts the 0.5 case.
    image->set_alphaHitTestMinimumThreshold(1.5f);
    EXPECT_FALSE(image->IsRaycastLocationValid({1, 1}, nullptr));
}
} // namespace
