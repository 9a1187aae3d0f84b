// The lit-mesh content drawn as the player draws it, with two point lights
// handed to the camera's light culling the way the particle lights module
// hands its lights over: the wall's base pass and one additive pass per
// pixel light, and each light's falloff in the pixels read back.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/LightAttenuation.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/TextureBuiltins.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Tests/Tools/common/ContentSceneDrawTest.h"
#include "Tests/Tools/common/SceneLightFeed.h"
#include "Tests/common/LogCapture.h"

namespace
{
class LitMeshDraw : public ContentSceneDrawTest
{
protected:
    void ReleaseSceneLights() override { m_Feed.reset(); }

    // The bundle's "Good" quality level gives two pixel lights.
    void BuildAndLoad()
    {
        ASSERT_NO_FATAL_FAILURE(ContentSceneDrawTest::BuildAndLoad("lit-mesh"));
        ASSERT_EQ(m_Quality->GetCurrent().pixelLightCount, 2);
    }

    void AddPointLight(const Vector3f& position, float range, float intensity)
    {
        SharedLightData* light = m_Feed->Add(kLightPoint);
        light->range = range;
        light->intensity = intensity;
        light->localToWorld.SetTranslate(position);
    }

    // What the additive pass gives a wall point (x, y at z 4) of the lights
    // in front of it: the colour times the falloff times the facing.
    float ExpectedLight(float x, float y) const
    {
        float sum = 0.0f;
        for (const SharedLightData* light : m_Feed->Lights())
        {
            const Vector3f d = light->GetPosition() - Vector3f(x, y, 4.0f);
            const float facing = std::fabs(d.z) / std::sqrt(SqrMagnitude(d));
            sum += light->intensity * LightAttenuation(SqrMagnitude(d) / (light->range * light->range)) * facing;
        }
        return std::min(sum, 1.0f);
    }

    std::unique_ptr<SceneLightFeed> m_Feed = std::make_unique<SceneLightFeed>();
};
} // namespace

// The camera (orthographic, 8 x 4 units on the 32 x 16 target) sees the 4 x 4
// wall over pixel columns 8-23. Two point lights one unit in front of it,
// 2 units apart: the wall's base pass (no main light, no ambient) stays
// black, and an additive pass per light adds its falloff, brightest right
// under each light and dimming away from it.
TEST_F(LitMeshDraw, TwoPointLightsDrawTheBasePassAndOneAdditivePassEach)
{
    ASSERT_NO_FATAL_FAILURE(BuildAndLoad());
    AddPointLight(Vector3f(-1.0f, 0.0f, 3.0f), 2.0f, 4.0f);
    AddPointLight(Vector3f(1.0f, 0.0f, 3.0f), 2.0f, 4.0f);
    m_Camera->SetTargetSizeOverride(kWidth, kHeight);

    // Unlit first: the base pass alone.
    LogCapture log;
    RenderFrameOnce();
    EXPECT_EQ(Device().GetFrameStats().m_Draw.drawCalls, 1u);
    std::vector<int> unlit;
    for (int x = 8; x < 24; ++x)
        unlit.push_back(Pixel(x, 8)[0]);

    ASSERT_TRUE(m_Feed->Start());
    RenderFrameOnce();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    EXPECT_GE(m_Feed->Offers(), 1);
    // The base pass and two additive passes of two triangles each.
    EXPECT_EQ(Device().GetFrameStats().m_Draw.drawCalls, 3u);
    EXPECT_EQ(Device().GetFrameStats().m_Draw.triangles, 6u);

    // Outside the wall, the clear colour.
    EXPECT_EQ(Pixel(2, 8)[2], 51);
    EXPECT_EQ(Pixel(2, 8)[0], 0);
    // Pixel centres: world x = (px + 0.5) / 4 - 4, y = (py + 0.5) / 4 - 2.
    const auto world = [](int p, int size) { return (float(p) + 0.5f) * 8.0f / 32.0f - float(size) / 8.0f; };
    std::vector<int> row;
    for (int x = 8; x < 24; ++x)
    {
        const int measured = Pixel(x, 8)[0] - unlit[size_t(x - 8)];
        row.push_back(measured);
        const float expected = ExpectedLight(world(x, 32), world(8, 16));
        EXPECT_NEAR(measured, 255.0f * expected, 8.0f) << "column " << x;
        // A white light on a white wall: grey.
        EXPECT_NEAR(Pixel(x, 8)[1], Pixel(x, 8)[0], 2) << "column " << x;
    }
    // Under each light the brightest; the middle between them and the
    // wall's ends dimmer; symmetric about the middle.
    EXPECT_GT(row[11 - 8], row[8 - 8]);
    EXPECT_GT(row[11 - 8], row[15 - 8]);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(row[size_t(k)], row[size_t(15 - k)], 3) << k;
    // Further from the lights' row the light falls off too.
    EXPECT_LT(Pixel(11, 1)[0], Pixel(11, 8)[0]);
}
