// The three routines the texture machinery takes from the GI glue: the EAC
// alpha decoder, the upload module's start-up globals and the render
// texture's second texture ID, which is never handed out again.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/player/application/SplashSequence.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/SplashLogoGlobals.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/TextureDecompression.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"

namespace
{
// Base, multiplier, table and one 3-bit index for every pixel.
uint64_t Block(uint64_t base, uint64_t multiplier, uint64_t table, uint64_t index)
{
    // The base byte takes bits 63-56, the multiplier bits 55-52 and the table bits 51-48, which
    // leaves 48 bits for sixteen 3-bit indices.
    uint64_t block = base << 56 | multiplier << 52 | table << 48;
    // Pixel 0 gets bits 47-45 and pixel 15 gets 45 - 3 * 15 = 0, so bits 2-0.
    for (int i = 0; i < 16; ++i)
        block |= index << (45 - 3 * i);
    return block;
}
} // namespace

TEST(EACAlphaBlock, DecodesTheTableCases)
{
    // The clamped cases put the base at an end of the byte range and use the largest multiplier,
    // so the sum leaves 0 to 255. With multiplier 0 the base must come through unchanged, whatever
    // the table and index.
    const struct
    {
        const char* label;
        uint64_t block;
        uint8_t alpha;
    } cases[] = {
        {"clamped high", Block(255, 15, 0, 7), 255},
        {"clamped low", Block(0, 15, 0, 3), 0},
        {"multiplier 0", Block(100, 0, 9, 5), 100},
        {"multiplier 0, table 0", Block(100, 0, 0, 0), 100},
    };
    for (const auto& c : cases)
    {
        uint8_t image[4 * 4 * 4];
        std::memset(image, 0x11, sizeof(image));
        // The output pointer starts at the alpha byte of pixel 0. The row pitch is 16 bytes, four
        // pixels of four bytes, so the other three bytes of a pixel must keep the 0x11 fill.
        DecodeEACAlphaBlock(c.block, image + 3, 16, 4, 4);
        for (int p = 0; p < 16; ++p)
        {
            EXPECT_EQ(image[p * 4 + 3], c.alpha) << c.label << " pixel " << p;
            EXPECT_EQ(image[p * 4], 0x11) << c.label;
        }
    }
    // The second index (bits 44-42) is pixel (0, 1), the first of row 1.
    uint64_t block = Block(100, 1, 0, 0);
    block = (block & ~(uint64_t(7) << 42)) | uint64_t(7) << 42;
    uint8_t image[4 * 4 * 4] = {};
    DecodeEACAlphaBlock(block, image + 3, 16, 4, 4);
    // Indices run down the columns: the second one changes the pixel 16 bytes on, in the next row,
    // while the right-hand neighbour 4 bytes on still equals pixel 0.
    EXPECT_NE(image[16 + 3], image[3]);
    EXPECT_EQ(image[4 + 3], image[3]);
    // A 2 x 3 corner writes six bytes and nothing else; 0 x 4 writes nothing.
    uint8_t corner[4 * 4 * 4];
    std::memset(corner, 0x22, sizeof(corner));
    DecodeEACAlphaBlock(Block(9, 0, 0, 0), corner + 3, 16, 2, 3);
    // The fill 0x22 is 34, so a byte of 9 can only come from the decoder.
    int written = 0;
    for (uint8_t byte : corner)
        written += byte == 9;
    EXPECT_EQ(written, 6);
    // Row 2, column 1 is the last pixel of a corner 2 wide and 3 high; row 3 must stay untouched.
    EXPECT_EQ(corner[2 * 16 + 4 + 3], 9);
    EXPECT_EQ(corner[3 * 16 + 3], 0x22);
    DecodeEACAlphaBlock(Block(9, 0, 0, 0), corner + 3, 16, 0, 4);
    EXPECT_EQ(corner[3 * 16 + 3], 0x22);
}

TEST(UploadModuleGlobals, TintsRectangleAndVertexFormat)
{
    EXPECT_EQ(gSplashWhiteLogoTint.r, 1.0f);
    // The dark tint is the byte colour 34, 44, 54 divided by 255, compared exactly.
    EXPECT_EQ(gSplashDarkLogoTint.r, 0.13333334f);
    EXPECT_EQ(gSplashDarkLogoTint.g, 0.17254902f);
    EXPECT_EQ(gSplashDarkLogoTint.b, 0.21176471f);
    EXPECT_EQ(gSplashDarkLogoTint.a, 1.0f);
    // 13 is 0x1 | 0x4 | 0x8, so channels 0, 2 and 3.
    EXPECT_EQ(gUploadVertexFormat.GetChannelMask(), 13u);
}

TEST(UploadModuleGlobals, SplashStepsChooseTheirTint)
{
    // The previous manager is put back at the end, before the scoped settings go out of scope.
    Object* saved = GetGameManager(kPlayerSettingsIndex);
    ScopedManager<PlayerSettings> settings;
    settings->GetSplashScreenSettings().m_SplashScreenLogos.push_back(SplashScreenLogo());
    SetGameManager(kPlayerSettingsIndex, settings.Get());
    for (int32_t style : {0, 1})
    {
        settings->GetSplashScreenSettings().m_SplashScreenLogoStyle = style;
        // The engine logo is chosen first, so that with style 0 the dark tint is in place and the
        // following SelectSplashLogo has to replace it.
        SelectEngineSplashLogo(nullptr);
        EXPECT_EQ(GetSplashLogoTint().r, style == 0 ? gSplashDarkLogoTint.r : 1.0f) << style;
        ASSERT_TRUE(SelectSplashLogo(0));
        EXPECT_EQ(GetSplashLogoTint().r, 1.0f) << style;
    }
    ResetSplashSequenceForTests();
    SetGameManager(kPlayerSettingsIndex, saved);
}

TEST(RenderTextureRelease, ItsSecondTextureIDIsNeverHandedOutAgain)
{
    TextureID second;
    {
        ScopedManager<RenderTexture> texture;
        second = texture->GetDepthTextureID();
        EXPECT_NE(second, texture->GetTextureID());
    }
    // The texture has been destroyed at the end of the block above, so a reused ID could show up
    // here; a larger one proves that the counter moved on.
    const TextureID next = CreateTextureIDForTexture();
    EXPECT_GT(next.m_ID, second.m_ID);
}
