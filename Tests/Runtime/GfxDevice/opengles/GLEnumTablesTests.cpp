// Translation tables: format rows by level and capabilities, bounds of every
// lookup, and the blend and stencil records.
#include <climits>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLEnumTablesGLES.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

namespace
{
// Builds translation tables for a chosen level from hand-set capabilities, without a GL context,
// and compares rows and codes with the GL constants expected. BuildTables starts from defaults,
// switches storage, swizzle, framebuffer and 3D texture support by level, and builds the tables
// last, so an optional callback can still override a capability. The format tests read such
// tables, where one row number can hold different GL values at each level. The remaining tests
// call free functions that take neither a level nor capabilities.
GLEnumTablesGLES BuildTables(int level, void (*adjust)(GraphicsCapsGLES&))
{
    GraphicsCaps caps;
    InitGraphicsCapsDefaults(caps);
    caps.gles.hasTextureStorage = level != kGfxLevelES2;
    caps.gles.hasSRGB = true;
    caps.gles.swizzleLevel = level == kGfxLevelES2 ? 0 : 2;
    caps.gles.hasPackedDepthStencil = true;
    caps.gles.hasReadDrawFramebuffer = level != kGfxLevelES2;
    caps.gles.has3DTexture = level != kGfxLevelES2;
    if (adjust != nullptr)
        adjust(caps.gles);
    GLEnumTablesGLES tables;
    tables.Build(caps, level);
    return tables;
}

TEST(GLEnumTables, LookupsOutsideTheTablesAnswerNoRow)
{
    const GLEnumTablesGLES tables = BuildTables(kGfxLevelES3, nullptr);
    EXPECT_EQ(kGLFormatNoRow, tables.RenderTextureFormatRow(21, false));
    EXPECT_EQ(kGLFormatNoRow, tables.RenderTextureFormatRow(21, true));
    for (int code : {-1, 23, 1000, INT_MIN, INT_MAX})
        EXPECT_EQ(kGLFormatNoRow, tables.RenderTextureFormatRow(code, false)) << code;
    for (int code : {-1, 62, 1000, INT_MIN, INT_MAX})
        EXPECT_EQ(0u, tables.TextureFormatRow(code, true)) << code;
    // 0 and 1 are refused too, although they would be valid array positions. INT_MIN and INT_MAX
    // catch an index that wraps or changes sign ahead of the bounds check.
    for (int code : {-1, 0, 1, 7, INT_MIN, INT_MAX})
        EXPECT_EQ(kGLNoEquivalent, tables.TextureTarget(code)) << code;
    for (int code : {-1, 10, INT_MAX})
        EXPECT_EQ(kGLNoEquivalent, tables.BufferTarget(code)) << code;
    for (int code : {-1, 5, INT_MIN})
        EXPECT_EQ(kGLNoEquivalent, tables.VertexComponentType(code)) << code;
    for (int code : {-1, 3, INT_MAX})
        EXPECT_EQ(0u, tables.DepthFormatRow(code)) << code;
    EXPECT_EQ(kGLNoEquivalent, tables.ObjectLabelKind(10));
    // A missing row reads as one with internal format 0 and 0 bytes, so the result of a failed
    // lookup can be passed straight to FormatRow. An index equal to the row count, one past the
    // last, is handled alike.
    const GLFormatRow& none = tables.FormatRow(kGLFormatNoRow);
    EXPECT_EQ(0u, none.internalFormat);
    EXPECT_EQ(0u, none.bytes);
    EXPECT_EQ(0u, tables.FormatRow(kGLFormatRowCount).internalFormat);
    EXPECT_EQ(GL_RGBA8, tables.FormatRow(tables.RenderTextureFormatRow(0, false)).internalFormat);
}

TEST(GLEnumTables, SRGBTwinsAndSwizzledAlpha)
{
    const GLEnumTablesGLES tables = BuildTables(kGfxLevelES3, nullptr);
    // The flag picks the sRGB counterpart, so code 5 leads to row 10. The internal format is sRGB
    // there, while the external one stays GL_RGBA.
    EXPECT_EQ(10u, tables.TextureFormatRow(5, true));
    EXPECT_EQ(GL_SRGB8_ALPHA8, tables.FormatRow(10).internalFormat);
    EXPECT_EQ(GL_RGBA, tables.FormatRow(10).externalFormat);
    EXPECT_EQ(GL_R8, tables.FormatRow(13).internalFormat);
    EXPECT_EQ(GL_RED, tables.FormatRow(13).externalFormat);
    // Entries are in red, green, blue, alpha order. The texture is stored as GL_R8, with alpha
    // sampled from red and red read as zero.
    const std::array<uint32_t, 4> swizzle = GLSwizzleRecord(tables.FormatRow(13).swizzle);
    EXPECT_EQ(GL_RED, swizzle[3]) << "red moves into alpha";
    EXPECT_EQ(GL_ZERO, swizzle[0]);
    EXPECT_EQ(kGLFormatImmutable, tables.FormatRow(3).flags);
    EXPECT_EQ(0x9278u, tables.FormatRow(tables.TextureFormatRow(47, false)).internalFormat);
    EXPECT_EQ(kGLFormatCompressed | kGLFormatMinMip4 | kGLFormatImmutable, tables.FormatRow(57).flags);
    EXPECT_TRUE(tables.IsDepthStencilFormat(31));
    EXPECT_FALSE(tables.IsDepthStencilFormat(30));
    EXPECT_TRUE(tables.IsFloatFormat(21));
    EXPECT_TRUE(tables.IsIntegerFormat(27));
    EXPECT_EQ(GL_DRAW_FRAMEBUFFER, tables.FramebufferTarget(0));
    EXPECT_EQ(GL_READ_FRAMEBUFFER, tables.FramebufferTarget(1));
    EXPECT_EQ(kGLNoEquivalent, tables.TextureTarget(6)) << "no cube arrays";
}

TEST(GLEnumTables, Level1RowsWithoutImmutableStorage)
{
    const GLEnumTablesGLES tables = BuildTables(kGfxLevelES2, nullptr);
    const GLFormatRow& rgba = tables.FormatRow(3);
    EXPECT_EQ(GL_RGBA8, rgba.internalFormat);
    EXPECT_EQ(GL_RGBA, rgba.externalFormat);
    EXPECT_EQ(GL_UNSIGNED_BYTE, rgba.type);
    // Without texture storage at this level, row 3 lacks the immutable flag it carries at ES 3.
    EXPECT_EQ(0u, rgba.flags);
    const GLFormatRow& srgba = tables.FormatRow(4);
    EXPECT_EQ(GL_SRGB_ALPHA_EXT, srgba.internalFormat);
    // EXT_sRGB wants the external format to equal the internal one, unlike row 10 at ES 3, which
    // pairs GL_SRGB8_ALPHA8 with GL_RGBA.
    EXPECT_EQ(GL_SRGB_ALPHA_EXT, srgba.externalFormat);
    const GLFormatRow& bgra = tables.FormatRow(7);
    EXPECT_EQ(GL_RGBA, bgra.internalFormat);
    EXPECT_EQ(GL_RGBA, bgra.externalFormat);
    // Without swizzling, alpha needs a format of its own; the same row is GL_R8 plus a swizzle at
    // ES 3.
    EXPECT_EQ(GL_ALPHA, tables.FormatRow(13).internalFormat);
    EXPECT_EQ(GL_HALF_FLOAT_OES, tables.FormatRow(21).type);
    EXPECT_EQ(0x8D64u, tables.FormatRow(55).internalFormat) << "ETC1 at level 1";
    EXPECT_EQ(GL_FRAMEBUFFER, tables.FramebufferTarget(0));
}

TEST(GLEnumTables, FixedTablesCheckTheirCodes)
{
    EXPECT_EQ(GL_ALWAYS, GLCompareFunction(0));
    EXPECT_EQ(GL_GEQUAL, GLCompareFunction(7));
    EXPECT_EQ(kGLNoEquivalent, GLCompareFunction(9));
    EXPECT_EQ(GL_DECR_WRAP, GLStencilOperation(7));
    EXPECT_EQ(kGLNoEquivalent, GLStencilOperation(8));
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, GLBlendFactor(10));
    EXPECT_EQ(kGLNoEquivalent, GLBlendFactor(11));
    // 7 lies between codes that do translate, 4 for max and 35, so a range check alone would let
    // it through.
    EXPECT_EQ(kGLNoEquivalent, GLBlendEquation(7)) << "logical operations";
    EXPECT_EQ(0x92B0u, GLBlendEquation(35));
    EXPECT_EQ(kGLNoEquivalent, GLBlendEquation(36));
    EXPECT_EQ(kGLNoEquivalent, GLTopology(2)) << "quads";
    EXPECT_EQ(GL_POINTS, GLTopology(5));
    EXPECT_EQ(kGLNoEquivalent, GLTopology(-1));
    // Code 2 filters between mip levels, which GL can do only if the texture has them, as the
    // second argument tells.
    EXPECT_EQ(kGLNoEquivalent, GLMinFilter(2, false));
    EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, GLMinFilter(2, true));
    EXPECT_EQ(kGLNoEquivalent, GLCapability(kGLCapCount));
    EXPECT_EQ(GL_COLOR_ATTACHMENT7, GLDrawBuffer(10));
    EXPECT_EQ(kGLNoEquivalent, GLDrawBuffer(1));
    EXPECT_EQ(kGLNoEquivalent, GLBufferUsageHint(11));
    EXPECT_EQ(GL_STATIC_COPY, GLBufferUsageHint(3));
    EXPECT_STREQ("fragment evaluation shader", GLShaderStageName(4));
    EXPECT_STREQ("unknown shader stage", GLShaderStageName(6));
    EXPECT_EQ(4u, ShaderStageFromGL(GL_FRAGMENT_SHADER));
    EXPECT_EQ(kGLNoEquivalent, ShaderStageFromGL(0x1234));
    EXPECT_EQ(2u, GLSRGBTwinRow(1));
    // A row that is already sRGB maps to itself, so applying the lookup twice changes nothing.
    EXPECT_EQ(2u, GLSRGBTwinRow(2));
    EXPECT_EQ(kGLFormatNoRow, GLSRGBTwinRow(kGLFormatNoRow));
    // The parts occupy separate bits and add up to 29. As 12 is 3 << 2, it fits the second
    // argument, 4, stored as one less.
    EXPECT_EQ(1 | 12 | 16, PackGLVertexAttribFormat(1, 4, 1));
}

TEST(GLEnumTables, ReverseFormatLookup)
{
    EXPECT_EQ(3u, GLFormatRowFromInternalFormat(0x8058));
    EXPECT_EQ(4u, GLFormatRowFromInternalFormat(0x8C43));
    EXPECT_EQ(78u, GLFormatRowFromInternalFormat(0x93DD));
    EXPECT_EQ(31u, GLFormatRowFromInternalFormat(0x88F0));
    // Row 3 is the fallback as well as the answer for GL_RGBA8, so this lookup is no inverse of
    // the tables: GL_R8 sits in row 13 at ES 3 but answers 3 here.
    EXPECT_EQ(3u, GLFormatRowFromInternalFormat(GL_R8)) << "unlisted values answer row 3";
    EXPECT_EQ(3u, GLFormatRowFromInternalFormat(0x9275));
}

TEST(GLEnumTables, BlendTranslation)
{
    GfxBlendState opaque;
    BlendStateGLES record = TranslateBlendState(opaque);
    EXPECT_FALSE(record.blendingNeeded);
    EXPECT_EQ(GL_ONE, record.targets[0].src);
    EXPECT_EQ(GL_FUNC_ADD, record.targets[7].op);

    GfxBlendState coverage;
    coverage.flags = kGfxBlendAlphaToMask;
    // Alpha to mask alone sets the flag, though factors and equations are still the opaque
    // defaults.
    EXPECT_TRUE(TranslateBlendState(coverage).blendingNeeded);

    GfxBlendState mixed;
    mixed.targets[0].blendOp = 7;  // logical: no GL value, class 0
    mixed.targets[1].blendOp = 4;  // max
    mixed.targets[2].blendOpAlpha = 21; // multiply
    mixed.targets[3].blendOp = 3;
    mixed.targets[3].blendOpAlpha = 30;
    mixed.targets[4].srcBlend = 5;
    record = TranslateBlendState(mixed);
    EXPECT_EQ(static_cast<uint16_t>(kGLNoEquivalent), record.targets[0].op);
    EXPECT_EQ(0, record.targets[0].opClass);
    EXPECT_EQ(1, record.targets[1].opClass);
    // The colour operation of this target was left at its default, so class 2 comes from the alpha
    // operation alone.
    EXPECT_EQ(2, record.targets[2].opClass);
    EXPECT_EQ(0x9294, record.targets[2].opAlpha);
    EXPECT_EQ(3, record.targets[3].opClass);
    EXPECT_EQ(GL_SRC_ALPHA, record.targets[4].src);
    EXPECT_TRUE(record.blendingNeeded);
}

TEST(GLEnumTables, StencilTranslation)
{
    GfxStencilState stencil;
    stencil.front.comparison = 3;
    stencil.front.passOp = 2;
    stencil.back.failOp = 6;
    stencil.back.depthFailOp = 9; // outside the table
    const StencilStateGLES record = TranslateStencilState(stencil);
    EXPECT_EQ(GL_EQUAL, record.funcFront);
    EXPECT_EQ(GL_REPLACE, record.passFront);
    EXPECT_EQ(GL_ALWAYS, record.funcBack);
    EXPECT_EQ(GL_INCR_WRAP, record.failBack);
    // A code outside the table is kept as the marker, cut to the record's 16 bits, instead of
    // turning into some valid operation.
    EXPECT_EQ(static_cast<uint16_t>(kGLNoEquivalent), record.zFailBack);
    EXPECT_EQ(255, record.source.readMask);
}
} // namespace
