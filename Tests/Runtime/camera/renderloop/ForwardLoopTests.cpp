// The forward loop's pass filter and the camera clear mask.
#include <gtest/gtest.h>

#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"

TEST(ForwardLoop, PassFilterAcceptsTheLightModesOfItsMode)
{
    using namespace Lumicode;
    struct Case
    {
        int32_t mode;
        bool lightmapped, rgbm, vertexLit, pixelLights, used;
    };
    const Case cases[] = {
        {kPassAlways, false, false, false, false, true},
        {kPassForwardBase, false, false, false, false, true},
        {kPassForwardAdd, false, false, false, false, false},
        {kPassForwardAdd, false, false, false, true, true},
        {kPassVertex, false, false, false, false, false},
        {kPassVertex, false, false, true, false, true},
        {kPassVertex, true, false, true, false, false},
        {kPassVertexLM, true, false, true, false, true},
        {kPassVertexLM, true, true, true, false, false},
        {kPassVertexLMRGBM, true, true, true, false, true},
        {kPassForwardBase, false, false, true, false, false},
        {kPassShadowCaster, false, false, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.used, IsForwardPassUsed(true, 0, c.mode, c.lightmapped, c.rgbm, c.vertexLit, c.pixelLights))
            << c.mode << " lm " << c.lightmapped << " rgbm " << c.rgbm << " vl " << c.vertexLit;
    // A pass that needs soft vegetation is never drawn while the quality level has it off.
    EXPECT_FALSE(IsForwardPassUsed(false, kPassFlagSoftVegetation, kPassAlways, false, false, false, false));
    EXPECT_TRUE(IsForwardPassUsed(true, kPassFlagSoftVegetation, kPassAlways, false, false, false, false));
}

TEST(ForwardLoop, CameraClearMaskTable)
{
    struct Case
    {
        int32_t kind;
        bool skybox, fullClear;
        uint32_t mask;
    };
    const Case cases[] = {
        {1, true, false, 6}, {1, true, true, 7}, {1, false, false, 7}, {2, false, false, 7}, {3, true, false, 6}, {4, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, GetCameraClearMask(c.kind, c.skybox, c.fullClear)) << c.kind;
}
