/*
 * Checks the hashes that tell whether lighting inputs have changed. Materials are filled with the
 * same values in different orders and with different textures, which must not change the hash, and
 * then altered in texture offset or keywords, which must. The same rules are then checked through
 * the environment hash, which takes the skybox material as part of its input.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/GIMaterialHashes.h"
#include "Runtime/files/LightingInputHashes.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"

namespace
{
int32_t NameID(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

// Reversed writes the float before the colour, so two materials end with equal values set in
// opposite order. Clearing first lets a material be filled again without leftovers.
void Fill(Material& material, bool reversed, InstanceID texture)
{
    NorvaPropertySheet& saved = material.GetSavedProperties();
    saved.Clear();
    const int32_t names[2] = {NameID("_Tint"), NameID("_Exposure")};
    for (int k = 0; k < 2; ++k)
    {
        const int i = reversed ? 1 - k : k;
        if (i == 0)
            saved.m_Colors[names[0]] = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
        else
            saved.m_Floats[names[1]] = 1.3f;
    }
    NorvaTexEnv env;
    env.m_Texture = PPtr<Texture>(texture);
    saved.m_TexEnvs[NameID("_Tex")] = env;
}
} // namespace

TEST(GIMaterialHashes, ContentHashFollowsValuesNotTexturesOrOrder)
{
    ScopedManager<Material> a, b;
    // No material gives the default hash, and the check on the first material shows that a real
    // one does not collide with it.
    EXPECT_EQ(ComputeMaterialContentHash(nullptr), Hash128());
    Fill(*a, false, 11);
    Fill(*b, true, 12);
    const Hash128 first = ComputeMaterialContentHash(a.Get());
    EXPECT_NE(first, Hash128());
    EXPECT_EQ(ComputeMaterialContentHash(b.Get()), first);
    b->GetSavedProperties().m_TexEnvs[NameID("_Tex")].m_Offset = Vector2f(0.5f, 0);
    EXPECT_NE(ComputeMaterialContentHash(b.Get()), first);
    // The offset is put back so that the keyword is the only remaining difference.
    b->GetSavedProperties().m_TexEnvs[NameID("_Tex")].m_Offset = Vector2f(0, 0);
    b->SetShaderKeywords("SKY_ON");
    EXPECT_NE(ComputeMaterialContentHash(b.Get()), first);
}

TEST(GIMaterialHashes, DirectionHashQuantisesToThousandths)
{
    // 0.0004 is 0.4 thousandths and rounds to 0, while 0.0006 rounds to 1. Truncation would make
    // both 0 and fail the second check.
    EXPECT_EQ(ComputeDirectionHash(Vector3f(0.0004f, 0, -1)), ComputeDirectionHash(Vector3f(0, 0, -1)));
    EXPECT_NE(ComputeDirectionHash(Vector3f(0.0006f, 0, -1)), ComputeDirectionHash(Vector3f(0, 0, -1)));
}

TEST(GIMaterialHashes, TheEnvironmentHashFollowsTheSkyboxContent)
{
    ScopedManager<Material> sky;
    Fill(*sky, false, 11);
    EnvironmentLightingInput input;
    SetSkyboxHashInput(input, sky.Get());
    const Hash128 before = HashEnvironmentLighting(input);
    Fill(*sky, true, 13);
    // The input is filled again after every change to the material, before the hash is taken.
    SetSkyboxHashInput(input, sky.Get());
    EXPECT_EQ(HashEnvironmentLighting(input), before);
    sky->SetShaderKeywords("SKY_ON");
    SetSkyboxHashInput(input, sky.Get());
    EXPECT_NE(HashEnvironmentLighting(input), before);
}
