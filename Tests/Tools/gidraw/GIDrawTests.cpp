// Realtime GI's inputs drawn on the real OpenGL ES device (headless on
// Mesa) over Content/realtime-gi: a white floor, a dark wall emitting red
// (lightmap flags 1) and a grey back wall, all of the lit shader with its
// META pass.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIInputRendering.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Tests/Tools/common/ContentSceneDrawTest.h"
#include "Tests/common/LogCapture.h"

namespace
{
class GIDraw : public ContentSceneDrawTest
{
protected:
    GIDraw() { m_WantsTemporaryPool = true; }

    InstanceID RendererOf(const char* name) const
    {
        for (GameObject* gameObject : m_GameObjects)
            if (std::string(gameObject->GetName()) == name)
                if (MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
                    return renderer->GetInstanceID();
        return kInstanceIDNone;
    }

    // w x h texels of colour and coverage, or empty when nothing was made.
    std::vector<uint8_t> Render(int target, const char* renderer, int32_t w = 8, int32_t h = 8)
    {
        MetaInstance instance;
        instance.renderer = RendererOf(renderer);
        EXPECT_NE(instance.renderer, kInstanceIDNone) << renderer;
        std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 0xEE);
        if (!RenderMetaImage(target, w, h, &instance, 1, 1.0f, nullptr, out.data()))
            out.clear();
        return out;
    }

    static void ExpectEveryTexel(const std::vector<uint8_t>& texels, uint8_t r, uint8_t g, uint8_t b, uint8_t coverage, const char* what)
    {
        ASSERT_FALSE(texels.empty()) << what;
        for (size_t i = 0; i < texels.size(); i += 4)
        {
            const int got[4] = {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
            const int want[4] = {r, g, b, coverage};
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(got[k], want[k], 1) << what << ": texel " << i / 4 << " channel " << k;
        }
    }
};

TEST_F(GIDraw, AlbedoIsEveryMaterialsColourCappedByTheMaximumOutputWithFullCoverage)
{
    BuildAndLoad("realtime-gi");
    // White is held at 0.97; the dark wall's 0.2 passes as it is.
    ExpectEveryTexel(Render(kMetaTargetAlbedo, "Floor"), 247, 247, 247, 255, "floor");
    ExpectEveryTexel(Render(kMetaTargetAlbedo, "Wall"), 51, 51, 51, 255, "wall");
    ExpectEveryTexel(Render(kMetaTargetAlbedo, "Back", 4, 16), 128, 128, 128, 255, "back wall");
}

TEST_F(GIDraw, EmissionDrawsOnlyEmissiveMaterials)
{
    BuildAndLoad("realtime-gi");
    // The wall's flags are 1 (emissive); the floor keeps the default 5 (bit 2,
    // no realtime emission), so nothing covers its texels.
    ExpectEveryTexel(Render(kMetaTargetEmission, "Wall"), 255, 0, 0, 255, "wall");
    ExpectEveryTexel(Render(kMetaTargetEmission, "Floor"), 0, 0, 0, 0, "floor");
}

TEST_F(GIDraw, EverySlotIsDrawnEvenBeyondTheMeshsSubMeshes)
{
    BuildAndLoad("realtime-gi");
    MetaInstance instance;
    instance.renderer = RendererOf("Floor");
    MeshRenderer* floor = dynamic_cast<MeshRenderer*>(FindObjectByInstanceID(instance.renderer));
    ASSERT_NE(floor, nullptr);
    const PPtr<Material> material = floor->GetMaterial(0);
    // Three slots over a mesh of one sub-mesh: the extra slots draw its last one.
    floor->SetMaterialCount(3);
    for (int32_t slot = 1; slot < 3; ++slot)
        floor->SetMaterial(material, slot);
    EXPECT_EQ(RenderMetaPass(kMetaTargetAlbedo, &instance, 1, 1.0f), 3);
    // Only the emissive materials count for the emission (the floor's flags are 5).
    EXPECT_EQ(RenderMetaPass(kMetaTargetEmission, &instance, 1, 1.0f), 0);
}

TEST_F(GIDraw, ASkyboxGivesEveryEnvironmentFaceItsLinearColour)
{
    BuildAndLoad("realtime-gi");
    Shader* unlit = PPtr<Shader>(m_Manager->GetInstanceIDFromPathAndLocalID("library/norva default resources", 10851));
    ASSERT_NE(unlit, nullptr);
    m_ToDestroy.insert(m_ToDestroy.begin(), unlit->GetInstanceID());
    Material* sky = Material::CreateMaterial(unlit, 61);
    ASSERT_NE(sky, nullptr);
    m_ToDestroy.push_back(sky->GetInstanceID());
    sky->SetColor(MakeFastPropertyName("_Color"), ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    const int32_t r = 8;
    std::vector<float> faces(size_t(6) * r * r * 4, -1.0f);
    // The sky is drawn as an environment under the sun's direction, (0, 0, -1)
    // without a sun; the device's flag is cleared again.
    GetGfxDevice().SetMainLightDirection(Vector3f(1, 0, 0));
    ASSERT_TRUE(RenderSkyboxEnvironment(*sky, r, faces.data()));
    EXPECT_FALSE(GetGfxDevice().IsRenderingEnvironment());
    EXPECT_EQ(Vector3f(0, 0, -1), GetGfxDevice().GetMainLightDirection());
    const float want[4] = {GIToLinear(0.2f), GIToLinear(0.4f), GIToLinear(0.6f), 1.0f};
    for (size_t t = 0; t < faces.size() / 4; ++t)
        for (int k = 0; k < 4; ++k)
            ASSERT_NEAR(faces[t * 4 + size_t(k)], want[k], 0.01f) << faces[t * 4] << "," << faces[t * 4 + 1] << "," << faces[t * 4 + 2] << "," << faces[t * 4 + 3] << " face " << t / (r * r) << " texel " << t % (r * r) << " channel " << k;
}
} // namespace
