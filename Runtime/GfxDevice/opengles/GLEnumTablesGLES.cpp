/*
 * Turns small engine codes into GL values by indexed table lookups and builds blend and stencil
 * records from them. Constant tables serve the free functions, while Build fills the members of
 * GLEnumTablesGLES from the capabilities and the context level; it has to run first, because the
 * members start as zeros and would answer 0. Pixel formats take two steps: a map turns an engine
 * format into a row number, optionally moved to its sRGB twin, and FormatRow turns that number
 * into the GL values. Position carries the meaning in these tables, so inserting or reordering an
 * entry changes what later codes translate to.
 */
#include "Runtime/GfxDevice/opengles/GLEnumTablesGLES.h"

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

namespace
{
// N is deduced from the array argument, so the bound follows the table's declared length and a
// plain pointer does not compile here. The caller picks the answer for a bad index: the marker by
// default, or 0 where the result is a bit mask or where row 0 means unsupported.
template<class T, size_t N>
uint32_t Lookup(const T (&table)[N], int index, uint32_t missing = kGLNoEquivalent)
{
    if (index < 0 || static_cast<size_t>(index) >= N)
        return missing;
    return static_cast<uint32_t>(table[index]);
}

// Index is the engine texture format, value is a row of m_Formats. Format 10 gives row 34, and its
// sRGB request moves on to row 35. Several codes share a row (48 and 54 both give 67), so the map
// cannot be inverted.
const uint32_t kTextureFormatMap[kGLTextureFormatMapSize] = {
    0, 13, 18, 1, 3, 9, 25, 15, 5, 14,       // 0-9
    34, 36, 38, 17, 7, 19, 20, 21, 22, 23,   // 10-19
    25, 0, 0, 24, 42, 43, 40, 41, 0, 0,      // 20-29
    45, 49, 47, 51, 55, 53, 54, 0, 0, 0,     // 30-39
    0, 63, 64, 65, 66, 57, 59, 61, 67, 69,   // 40-49
    71, 73, 75, 77, 67, 69, 71, 73, 75, 77,  // 50-59
    0, 0                                     // 60-61
};

// Two kinds of gap exist here: 0 leads to the all-zero row, while index 21 holds kGLFormatNoRow.
// The array size is explicit, so a dropped initializer would not fail to compile but leave a 0 at
// the end.
const uint32_t kRenderTextureFormatMap[kGLRenderTextureFormatMapSize] = {
    3, 0, 21, 0, 15, 17, 16, 0, 11, 0, 0, 25, 23, 20, 22, 19, 12, 29, 28, 27, 7, kGLFormatNoRow, 26,
};

const uint32_t kDepthFormatMap[kGLDepthFormatMapSize] = {0, 30, 31};

// Codes 0 and 8 both mean GL_ALWAYS, so a zeroed stencil description compares as always passing.
const uint32_t kCompareFunctions[] = {
    GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

const uint32_t kStencilOperations[] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};

// TranslateBlendState recognises opaque targets by the raw codes 0 (GL_ZERO) and 1 (GL_ONE), so
// those two positions must stay in step with it.
const uint32_t kBlendFactors[] = {
    GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA,
};

// Filler for codes without a GL counterpart; it keeps the entries after it at their proper index.
constexpr uint32_t B = kGLNoEquivalent;
// TranslateBlendState classifies operations by their index in this table: 3 and 4 are min and max,
// 21 to 35 are the advanced equations. Moving an entry means changing those ranges too.
const uint32_t kBlendEquations[] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, // 5-20: logical operations
    0x9294, 0x9295, 0x9296, 0x9297, 0x9298, 0x9299, 0x929A, 0x929B, 0x929C, 0x929E, 0x92A0,
    0x92AD, 0x92AE, 0x92AF, 0x92B0,
};
// The array length comes from its initializers, so a lost or extra filler would silently shift the
// advanced equations; the count catches that at compile time.
static_assert(sizeof(kBlendEquations) / sizeof(kBlendEquations[0]) == 36, "36 blend operations");

// Ordered by GLShaderStage and read both ways: GLShaderType indexes it, and ShaderStageFromGL
// searches it for the reverse translation.
const uint32_t kShaderTypes[kGLShaderStageCount] = {
    GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
    GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER,
};

const char* const kShaderStageNames[kGLShaderStageCount] = {
    "vertex shader", "tessellation control shader", "tessellation evaluation shader",
    "geometry evaluation shader", "fragment evaluation shader", "compute evaluation shader",
};

const uint32_t kTopologies[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, B, GL_LINES, GL_LINE_STRIP, GL_POINTS};

// Colour attachment n sits at code n + 3, so code 5 gives GL_COLOR_ATTACHMENT2. Code 1 has no
// equivalent.
const uint32_t kDrawBuffers[] = {
    GL_NONE, B, GL_BACK,
    GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
    GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7,
};

// Filter 2 blends between mip levels, which has no meaning without mipmaps, hence the marker in
// the last place.
const uint32_t kMinFilters[] = {GL_NEAREST, GL_LINEAR, B};
const uint32_t kMinFiltersMipmapped[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
// GL magnification knows no mipmap modes, so filter 2 falls back to plain linear.
const uint32_t kMagFilters[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const uint32_t kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
const uint32_t kClearBits[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT};

// The order must match GLCapabilityIndex. The explicit size rejects surplus entries, but neither a
// swapped pair nor a missing last entry would stop the build. The table ignores the context level,
// so an answer does not show that the current context accepts the capability.
const uint32_t kCapabilities[kGLCapCount] = {
    GL_BLEND, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_TEST, GL_DITHER,
    GL_FRAMEBUFFER_SRGB, GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE,
    GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_PROGRAM_POINT_SIZE,
};

// Not a plain shift of the index: 0x10 is left out, so kind 4 gives 0x20 and kind 12 gives 0x2000.
const uint32_t kMemoryBarrierBits[] = {
    0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000,
};

const uint32_t kSRGBDecode[] = {0x8A49, 0x8A4A};

const uint32_t kBufferUsageHints[] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
};

// Multiples of 16, which leave the low four bits to the kind and size in PackGLVertexAttribFormat.
// The values do not rise with the index: format 2 gives 48 and format 3 gives 32.
const uint8_t kVertexFormatBits[] = {0, 16, 48, 32, 64};

// One pair of the reverse translation, from a GL internal format to a row number.
struct InternalFormatRow
{
    uint32_t internalFormat;
    uint32_t row;
};

// Searched from the front, so the first match wins. Several internal formats may lead to one row,
// as 0x81A5 and 0x8E2C both do to row 30. The row numbers are positions in the rows array of Build
// and have to move with it.
const InternalFormatRow kInternalFormatRows[] = {
    {0x8051, 1}, {0x8C41, 2}, {0x8058, 3}, {0x8C42, 4}, {0x8C43, 4}, {0x93A1, 7}, {0x8059, 11},
    {0x803C, 13}, {GL_ALPHA, 13}, {0x803E, 14}, {0x8D62, 15}, {0x8057, 16}, {0x8056, 17},
    {0x822A, 19}, {0x822D, 19}, {0x822F, 20}, {0x881A, 21}, {0x822E, 22}, {0x8230, 23},
    {0x8815, 24}, {0x8814, 25}, {0x8C3A, 26}, {0x81A5, 30}, {0x8E2C, 30}, {0x81A6, 31}, {0x88F0, 31},
    {0x83F0, 34}, {0x8C4C, 35}, {0x83F2, 36}, {0x8C4E, 37}, {0x83F3, 38}, {0x8C4F, 39}, {0x8DBB, 40},
    {0x8DBD, 41}, {0x8E8F, 42}, {0x8E8C, 43}, {0x8E8D, 44}, {0x8C01, 45}, {0x8A54, 46}, {0x8C00, 47},
    {0x8A55, 48}, {0x8C03, 49}, {0x8A56, 50}, {0x8C02, 51}, {0x8A57, 52}, {0x8C92, 53}, {0x87EE, 54},
    {0x8D64, 55}, {0x9274, 57}, {0x9276, 59}, {0x9278, 61}, {0x9270, 63}, {0x9271, 64}, {0x9272, 65},
    {0x9273, 66}, {0x93B0, 67}, {0x93D0, 68}, {0x93B2, 69}, {0x93D2, 70}, {0x93B4, 71}, {0x93D4, 72},
    {0x93B7, 73}, {0x93D7, 74}, {0x93BB, 75}, {0x93DB, 76}, {0x93BD, 77}, {0x93DD, 78},
};

// Lives as long as the program, so FormatRow can return a reference to it for a bad index.
const GLFormatRow kNoFormatRow = {0, 0, 0, 0, 0, 0};
} // namespace

void GLEnumTablesGLES::Build(const GraphicsCaps& caps, int level)
{
    const GraphicsCapsGLES& gl = caps.gles;
    const bool level1 = level == kGfxLevelES2;
    const bool desktop = IsGfxLevelCore(level);
    const bool immutable = gl.hasTextureStorage;
    // Immutable storage takes sized internal formats only, so an ES 2 context that has it uses
    // them as well.
    const bool sized = !level1 || immutable;
    const bool sRGB = gl.hasSRGB;
    // Merged into the flags of the rows below, so a format row tells by itself whether its texture
    // uses immutable storage.
    const uint32_t S = immutable ? static_cast<uint32_t>(kGLFormatImmutable) : 0u;
    const uint32_t CS = kGLFormatCompressed | S;
    const uint32_t ETC = kGLFormatCompressed | kGLFormatMinMip4 | S;
    const uint32_t UB = GL_UNSIGNED_BYTE;
    const uint32_t HF = level1 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const uint32_t srgb8 = sized ? GL_SRGB8 : GL_SRGB_EXT;
    const uint32_t srgb8a8 = sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT;
    // Unsized uploads on ES 2 need the same value as internal and external format. sRGB rows
    // therefore use GL_SRGB_EXT or GL_SRGB_ALPHA_EXT on both sides here, and plain GL_RGB or
    // GL_RGBA as external format otherwise.
    const bool unsizedSRGB = sRGB && !sized;
    const uint32_t srgbExternal = unsizedSRGB ? GL_SRGB_EXT : GL_RGB;
    const uint32_t srgbAlphaExternal = unsizedSRGB ? GL_SRGB_ALPHA_EXT : GL_RGBA;

    uint32_t bgraInternal;
    // Swizzle level 1 hands BGRA pixels to GL in their own order. The internal format then depends
    // on the context: GL_RGBA8 on desktop, GL_BGRA8_EXT with immutable storage, GL_BGRA_EXT
    // without it. On other levels the data goes in as RGBA, and the row's swizzle code describes
    // the channel order.
    if (gl.swizzleLevel == 1)
        bgraInternal = desktop ? GL_RGBA8 : (immutable ? GL_BGRA8_EXT : GL_BGRA_EXT);
    else
        bgraInternal = sized ? GL_RGBA8 : GL_RGBA;
    const uint32_t bgraExternal = gl.swizzleLevel == 1 ? GL_BGRA_EXT : GL_RGBA;

    // Serves row 30, and row 31 too when the context has neither packed depth-stencil nor 24-bit
    // depth.
    const uint32_t d16 = gl.hasNVNonLinearDepth ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    uint32_t d24Internal, d24External, d24Type;
    if (gl.hasPackedDepthStencil)
    {
        d24Internal = GL_DEPTH24_STENCIL8;
        d24External = GL_DEPTH_STENCIL;
        d24Type = GL_UNSIGNED_INT_24_8;
    }
    else
    {
        d24Internal = gl.has24BitDepth ? GL_DEPTH_COMPONENT24 : d16;
        d24External = GL_DEPTH_COMPONENT;
        d24Type = gl.has24BitDepth ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    }

    // On swizzle level 2 the alpha-only row 13 is stored as a red texture. Its swizzle code 7
    // becomes zero, zero, zero, red in GLSwizzleRecord, so shaders still read the value from
    // alpha.
    const bool alphaAsRed = gl.swizzleLevel == 2;
    const uint32_t alphaFlags = (!level1 && immutable && gl.swizzleLevel != 0) ? static_cast<uint32_t>(kGLFormatImmutable) : 0u;

    // The position in this array is the row number used by the format maps, kInternalFormatRows
    // and GLSRGBTwinRow, so a new row belongs at the end unless those are renumbered. The fields
    // are internal format, external format, type, flags, swizzle code and bytes. Compressed rows
    // have no external format or type. Where sRGB is unsupported, rows 35, 37, 39 and 44 repeat
    // the linear format before them, so asking for the twin still gives a usable compressed
    // format.
    const GLFormatRow rows[kGLFormatRowCount] = {
        {0, 0, 0, 0, 0, 0},
        {GL_RGB8, GL_RGB, UB, S, 3, 3},
        {srgb8, srgbExternal, UB, S, 3, 3},
        {GL_RGBA8, GL_RGBA, UB, S, 4, 4},
        {srgb8a8, srgbAlphaExternal, UB, S, 4, 4},
        {GL_RGB8, GL_RGB, UB, S, 5, 3},
        {srgb8, srgbExternal, UB, S, 5, 3},
        {bgraInternal, bgraExternal, UB, S, 6, 4},
        {srgb8a8, bgraExternal, UB, S, 6, 4},
        {GL_RGBA8, GL_RGBA, UB, S, 8, 4},
        {srgb8a8, GL_RGBA, UB, S, 8, 4},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4},
        {GL_R8, GL_RED, UB, S, 1, 1},
        {alphaAsRed ? uint32_t{GL_R8} : uint32_t{GL_ALPHA}, alphaAsRed ? uint32_t{GL_RED} : uint32_t{GL_ALPHA}, UB, alphaFlags, 7, 1},
        {GL_R16, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2},
        {GL_R16F, GL_RED, HF, S | kGLFormatHalf, 1, 2},
        {GL_RG16F, GL_RG, HF, S | kGLFormatHalf, 2, 4},
        {GL_RGBA16F, GL_RGBA, HF, S | kGLFormatHalf, 4, 8},
        {GL_R32F, GL_RED, GL_FLOAT, S | kGLFormatFloat, 1, 4},
        {GL_RG32F, GL_RG, GL_FLOAT, S | kGLFormatFloat, 2, 8},
        {GL_RGB32F, GL_RGB, GL_FLOAT, S | kGLFormatFloat, 3, 12},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT, S | kGLFormatFloat, 4, 16},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S, 3, 4},
        {GL_R32I, GL_RED_INTEGER, GL_INT, S | kGLFormatInteger, 1, 4},
        {GL_RG32I, GL_RG_INTEGER, GL_INT, S | kGLFormatInteger, 2, 8},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S | kGLFormatInteger, 4, 16},
        {d16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth, 4, 2},
        {d24Internal, d24External, d24Type, S | kGLFormatDepth | kGLFormatStencil, 4, 3},
        {GL_STENCIL_INDEX8, 0, 0, S | kGLFormatStencil, 4, 1},
        {0x8ED1, 0, 0, S, 4, 0},
        {0x83F0, 0, 0, CS, 3, 8},
        {sRGB ? 0x8C4Cu : 0x83F0u, 0, 0, CS, 3, 8},
        {0x83F2, 0, 0, CS, 4, 16},
        {sRGB ? 0x8C4Eu : 0x83F2u, 0, 0, CS, 4, 16},
        {0x83F3, 0, 0, CS, 4, 16},
        {sRGB ? 0x8C4Fu : 0x83F3u, 0, 0, CS, 4, 16},
        {0x8DBB, 0, 0, CS, 1, 8},
        {0x8DBD, 0, 0, CS, 2, 16},
        {0x8E8F, 0, 0, CS, 3, 16},
        {0x8E8C, 0, 0, CS, 4, 16},
        {sRGB ? 0x8E8Du : 0x8E8Cu, 0, 0, CS, 4, 16},
        {0x8C01, 0, 0, CS, 3, 32},
        {0x8A54, 0, 0, CS, 3, 32},
        {0x8C00, 0, 0, CS, 3, 32},
        {0x8A55, 0, 0, CS, 3, 32},
        {0x8C03, 0, 0, CS, 4, 32},
        {0x8A56, 0, 0, CS, 4, 32},
        {0x8C02, 0, 0, CS, 4, 32},
        {0x8A57, 0, 0, CS, 4, 32},
        {0x8C92, 0, 0, CS, 3, 8},
        {0x87EE, 0, 0, CS, 4, 16},
        {level1 ? 0x8D64u : 0x9274u, 0, 0, ETC, 3, 16},
        {level1 ? 0x8D64u : 0x9275u, 0, 0, ETC, 3, 16},
        {0x9274, 0, 0, ETC, 3, 8},
        {0x9275, 0, 0, ETC, 3, 8},
        {0x9276, 0, 0, ETC, 4, 8},
        {0x9277, 0, 0, ETC, 4, 8},
        {0x9278, 0, 0, ETC, 4, 16},
        {0x9279, 0, 0, ETC, 4, 16},
        {0x9270, 0, 0, ETC, 1, 8},
        {0x9271, 0, 0, ETC, 1, 8},
        {0x9272, 0, 0, ETC, 2, 16},
        {0x9273, 0, 0, ETC, 2, 16},
        {0x93B0, 0, 0, CS, 4, 16},
        {0x93D0, 0, 0, CS, 4, 16},
        {0x93B2, 0, 0, CS, 4, 16},
        {0x93D2, 0, 0, CS, 4, 16},
        {0x93B4, 0, 0, CS, 4, 16},
        {0x93D4, 0, 0, CS, 4, 16},
        {0x93B7, 0, 0, CS, 4, 16},
        {0x93D7, 0, 0, CS, 4, 16},
        {0x93BB, 0, 0, CS, 4, 16},
        {0x93DB, 0, 0, CS, 4, 16},
        {0x93BD, 0, 0, CS, 4, 16},
        {0x93DD, 0, 0, CS, 4, 16},
    };
    // Source and member share the same size constant in these copies, so each fills its member
    // exactly.
    std::memcpy(m_Formats, rows, sizeof(rows));
    std::memcpy(m_TextureFormatMap, kTextureFormatMap, sizeof(m_TextureFormatMap));
    std::memcpy(m_RenderTextureFormatMap, kRenderTextureFormatMap, sizeof(m_RenderTextureFormatMap));
    std::memcpy(m_DepthFormatMap, kDepthFormatMap, sizeof(m_DepthFormatMap));

    // Without separate targets there is a single framebuffer binding: both indices answer
    // GL_FRAMEBUFFER, and binding for reading also replaces the draw binding.
    if (gl.hasReadDrawFramebuffer)
    {
        m_FramebufferTargets[0] = GL_DRAW_FRAMEBUFFER;
        m_FramebufferTargets[1] = GL_READ_FRAMEBUFFER;
    }
    else
    {
        m_FramebufferTargets[0] = GL_FRAMEBUFFER;
        m_FramebufferTargets[1] = GL_FRAMEBUFFER;
    }

    m_TextureTargets[0] = kGLNoEquivalent;
    m_TextureTargets[1] = kGLNoEquivalent;
    m_TextureTargets[2] = GL_TEXTURE_2D;
    // Dimensions the context lacks get the marker, while 2D and cube textures are set
    // unconditionally because ES 2 already has them.
    m_TextureTargets[3] = gl.has3DTexture ? GL_TEXTURE_3D : kGLNoEquivalent;
    m_TextureTargets[4] = GL_TEXTURE_CUBE_MAP;
    m_TextureTargets[5] = gl.has2DArrayTexture ? GL_TEXTURE_2D_ARRAY : kGLNoEquivalent;
    m_TextureTargets[6] = gl.hasCubeArrayTexture ? GL_TEXTURE_CUBE_MAP_ARRAY : kGLNoEquivalent;

    // The half-float type differs by level because the ES 2 extension value GL_HALF_FLOAT_OES is
    // not the number of the core GL_HALF_FLOAT.
    const uint32_t vertexTypes[5] = {GL_FLOAT, HF, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    std::memcpy(m_VertexComponentTypes, vertexTypes, sizeof(vertexTypes));

    // Ordered by GLBufferTargetCode and filled whatever the capabilities are, so a valid answer
    // from BufferTarget does not show that the context supports the target.
    const uint32_t bufferTargets[kGLBufferTargetCount] = {
        GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
        GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER,
        GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER,
    };
    std::memcpy(m_BufferTargets, bufferTargets, sizeof(bufferTargets));

    const uint32_t labelsKHR[5] = {0x82E0, 0x82E1, 0x82E2, 0x8074, 0x82E3};
    const uint32_t labelsEXT[5] = {0x9151, 0x8B48, 0x8B40, 0x9154, 0x9153};
    // Kinds 0 to 4 depend on the debug extension in use; the assignments below are common to both.
    // The two source arrays must keep equal length, since one size serves either.
    std::memcpy(m_ObjectLabelKinds, gl.hasDebugKHR ? labelsKHR : labelsEXT, sizeof(labelsKHR));
    m_ObjectLabelKinds[5] = 0x8E22;
    m_ObjectLabelKinds[6] = 0x82E6;
    m_ObjectLabelKinds[7] = GL_TEXTURE;
    m_ObjectLabelKinds[8] = GL_RENDERBUFFER;
    m_ObjectLabelKinds[9] = GL_FRAMEBUFFER;
}

uint32_t GLEnumTablesGLES::FramebufferTarget(int bindingIndex) const
{
    return Lookup(m_FramebufferTargets, bindingIndex);
}

uint32_t GLEnumTablesGLES::TextureTarget(int dimension) const { return Lookup(m_TextureTargets, dimension); }

// The row is unsigned, so the single comparison also catches kGLFormatNoRow (0xFFFFFFFF). The
// reference normally points into m_Formats, so it lives only as long as this object and shows new
// values after another Build.
const GLFormatRow& GLEnumTablesGLES::FormatRow(uint32_t row) const
{
    return row < kGLFormatRowCount ? m_Formats[row] : kNoFormatRow;
}

uint32_t GLEnumTablesGLES::TextureFormatRow(int textureFormat, bool sRGB) const
{
    // Row 0 has no twin, so an unsupported format stays 0 even when sRGB is requested.
    const uint32_t row = Lookup(m_TextureFormatMap, textureFormat, 0);
    return sRGB ? GLSRGBTwinRow(row) : row;
}

uint32_t GLEnumTablesGLES::RenderTextureFormatRow(int renderTextureFormat, bool sRGB) const
{
    // kGLFormatNoRow passes through GLSRGBTwinRow unchanged, so callers can compare against it
    // with either sRGB setting.
    const uint32_t row = Lookup(m_RenderTextureFormatMap, renderTextureFormat, kGLFormatNoRow);
    return sRGB ? GLSRGBTwinRow(row) : row;
}

uint32_t GLEnumTablesGLES::DepthFormatRow(int depthKind) const { return Lookup(m_DepthFormatMap, depthKind, 0); }
uint32_t GLEnumTablesGLES::VertexComponentType(int vertexFormat) const { return Lookup(m_VertexComponentTypes, vertexFormat); }
uint32_t GLEnumTablesGLES::BufferTarget(int targetCode) const { return Lookup(m_BufferTargets, targetCode); }
uint32_t GLEnumTablesGLES::ObjectLabelKind(int kind) const { return Lookup(m_ObjectLabelKinds, kind); }

// Both flags must be present: depth-only row 30 and stencil-only row 32 answer false, row 31
// answers true.
bool GLEnumTablesGLES::IsDepthStencilFormat(uint32_t row) const
{
    const uint32_t both = kGLFormatDepth | kGLFormatStencil;
    return (FormatRow(row).flags & both) == both;
}

// Half floats (rows 19 to 21) and full floats (rows 22 to 25) both count. Row 26 carries neither
// flag and answers false.
bool GLEnumTablesGLES::IsFloatFormat(uint32_t row) const
{
    return (FormatRow(row).flags & (kGLFormatFloat | kGLFormatHalf)) != 0;
}

bool GLEnumTablesGLES::IsIntegerFormat(uint32_t row) const { return (FormatRow(row).flags & kGLFormatInteger) != 0; }

uint32_t GLCompareFunction(int code) { return Lookup(kCompareFunctions, code); }
uint32_t GLStencilOperation(int code) { return Lookup(kStencilOperations, code); }
uint32_t GLBlendFactor(int code) { return Lookup(kBlendFactors, code); }
uint32_t GLBlendEquation(int code) { return Lookup(kBlendEquations, code); }
uint32_t GLShaderType(int stage) { return Lookup(kShaderTypes, stage); }

// Checks the range itself because Lookup returns numbers, not text. The result is never null and
// points to static storage, so it must not be freed.
const char* GLShaderStageName(int stage)
{
    if (stage < 0 || stage >= kGLShaderStageCount)
        return "unknown shader stage";
    return kShaderStageNames[stage];
}

// Failure cannot be reported as 0, since that is the vertex stage. Compare the result with
// kGLNoEquivalent before using it as an index.
uint32_t ShaderStageFromGL(uint32_t glShaderType)
{
    for (int i = 0; i < kGLShaderStageCount; ++i)
        if (kShaderTypes[i] == glShaderType)
            return static_cast<uint32_t>(i);
    return kGLNoEquivalent;
}

uint32_t GLTopology(int topology) { return Lookup(kTopologies, topology); }
uint32_t GLDrawBuffer(int code) { return Lookup(kDrawBuffers, code); }
// Filter 2 has an answer only when mipmapped is true; without mipmaps it yields kGLNoEquivalent.
uint32_t GLMinFilter(int filter, bool mipmapped) { return mipmapped ? Lookup(kMinFiltersMipmapped, filter) : Lookup(kMinFilters, filter); }
uint32_t GLMagFilter(int filter) { return Lookup(kMagFilters, filter); }
uint32_t GLWrapMode(int wrap) { return Lookup(kWrapModes, wrap); }
// The result is a mask bit, so an unknown kind gives 0, which adds nothing when combined with
// others; the marker would set many unrelated bits. GLMemoryBarrierBit does the same.
uint32_t GLClearBit(int kind) { return Lookup(kClearBits, kind, 0); }
uint32_t GLCapability(int index) { return Lookup(kCapabilities, index); }
uint32_t GLMemoryBarrierBit(int kind) { return Lookup(kMemoryBarrierBits, kind, 0); }
uint32_t GLSRGBDecode(int code) { return Lookup(kSRGBDecode, code); }
uint32_t GLBufferUsageHint(int usage) { return Lookup(kBufferUsageHints, usage); }

// Relies on the sRGB row standing directly after its linear row. Only linear rows with such a
// neighbour are listed, so 3 gives 4, while 4 stays 4 and applying the function twice changes
// nothing more.
uint32_t GLSRGBTwinRow(uint32_t row)
{
    switch (row)
    {
        case 1: case 3: case 5: case 7: case 9: case 34: case 36: case 38: case 43: case 45: case 47:
        case 49: case 51: case 55: case 57: case 59: case 61: case 67: case 69: case 71: case 73: case 75: case 77:
            return row + 1;
        default:
            return row;
    }
}

// Entry i names the stored channel, or the constant zero or one, that output channel i reads. For
// kGLSwizzleBGRA the red output takes the stored blue and the blue output the stored red.
std::array<uint32_t, 4> GLSwizzleRecord(uint32_t code)
{
    const uint32_t R = GL_RED, G = GL_GREEN, Bl = GL_BLUE, A = GL_ALPHA, Z = GL_ZERO, O = GL_ONE;
    switch (code)
    {
        case kGLSwizzleR: return {R, Z, Z, O};
        case kGLSwizzleRG: return {R, G, Z, O};
        case kGLSwizzleRGB: return {R, G, Bl, O};
        case kGLSwizzleRGBA: return {R, G, Bl, A};
        case kGLSwizzleBGR: return {Bl, G, R, O};
        case kGLSwizzleBGRA: return {Bl, G, R, A};
        case kGLSwizzleAlphaFromRed: return {Z, Z, Z, R};
        case kGLSwizzleARGB: return {A, R, G, Bl};
        // kGLSwizzleNone and unknown codes read as opaque black.
        default: return {Z, Z, Z, O};
    }
}

// Bits 0 and 1 hold the kind, bits 2 and 3 the size minus one, and the upper four the format. Kind
// 1, size 3 and format 2 give 1 | 8 | 48 = 57. An unknown kind becomes 3 and an unknown format
// sets 0x80, values that valid input does not produce. A size outside 1 to 4 packs like size 1.
uint8_t PackGLVertexAttribFormat(int kind, int size, int format)
{
    const uint32_t kindBits = (kind >= 0 && kind <= 2) ? static_cast<uint32_t>(kind) : 3u;
    const uint32_t sizeBits = (size >= 1 && size <= 4) ? static_cast<uint32_t>(size - 1) * 4u : 0u;
    const uint32_t formatBits = (format >= 0 && format <= 4) ? kVertexFormatBits[format] : 0x80u;
    return static_cast<uint8_t>(kindBits | sizeBits | formatBits);
}

uint32_t GLFormatRowFromInternalFormat(uint32_t glInternalFormat)
{
    for (const InternalFormatRow& entry : kInternalFormatRows)
        if (entry.internalFormat == glInternalFormat)
            return entry.row;
    // Keeps the result a valid row index, but callers cannot tell an unlisted format from 0x8058,
    // which maps to row 3 as well.
    return 3;
}

// Factors and equations fit in 16 bits; an unknown code is cut from kGLNoEquivalent to 0xBEEF,
// which is kGLNoEquivalent16. The description is kept in source beside the translated values.
BlendStateGLES TranslateBlendState(const GfxBlendState& description)
{
    BlendStateGLES result = {};
    result.source = description;
    // Alpha-to-mask counts as blending even if every target is opaque; the loop below can only
    // raise this flag, never clear it.
    result.blendingNeeded = (description.flags & kGfxBlendAlphaToMask) != 0;
    for (int i = 0; i < kGfxBlendTargetCount; ++i)
    {
        const GfxBlendTargetState& in = description.targets[i];
        GLBlendTargetGLES& out = result.targets[i];
        out.src = static_cast<uint16_t>(GLBlendFactor(in.srcBlend));
        out.dst = static_cast<uint16_t>(GLBlendFactor(in.dstBlend));
        out.srcAlpha = static_cast<uint16_t>(GLBlendFactor(in.srcBlendAlpha));
        out.dstAlpha = static_cast<uint16_t>(GLBlendFactor(in.dstBlendAlpha));
        out.op = static_cast<uint16_t>(GLBlendEquation(in.blendOp));
        out.opAlpha = static_cast<uint16_t>(GLBlendEquation(in.blendOpAlpha));
        const auto isMinMax = [](uint8_t op) { return op == 3 || op == 4; };
        const auto isAdvanced = [](uint8_t op) { return op >= 21 && op <= 35; };
        uint16_t opClass = 0;
        if (isMinMax(in.blendOp) || isMinMax(in.blendOpAlpha))
            opClass = 1;
        // Colour and alpha are tested together, so one record can have both bits: colour operation
        // 3 with alpha operation 21 gives 1 and then 3. Advanced equations alone give 2.
        if (isAdvanced(in.blendOp) || isAdvanced(in.blendOpAlpha))
            opClass = opClass == 1 ? 3 : 2;
        out.opClass = opClass;
        // Opaque means source times one plus destination times zero, for colour and alpha. Every
        // target is checked, used or not, so a zero-filled one (source factor 0) is not opaque and
        // turns blending on for the whole state.
        const bool opaque = in.srcBlend == 1 && in.dstBlend == 0 && in.srcBlendAlpha == 1 && in.dstBlendAlpha == 0 &&
                            in.blendOp == 0 && in.blendOpAlpha == 0;
        if (!opaque)
            result.blendingNeeded = true;
    }
    return result;
}

// Both faces are translated separately, and unknown codes end as kGLNoEquivalent16. A zero-filled
// face becomes GL_ALWAYS with GL_KEEP for each operation, which leaves the stencil buffer
// untouched.
StencilStateGLES TranslateStencilState(const GfxStencilState& description)
{
    StencilStateGLES result = {};
    result.source = description;
    result.funcFront = static_cast<uint16_t>(GLCompareFunction(description.front.comparison));
    result.passFront = static_cast<uint16_t>(GLStencilOperation(description.front.passOp));
    result.failFront = static_cast<uint16_t>(GLStencilOperation(description.front.failOp));
    result.zFailFront = static_cast<uint16_t>(GLStencilOperation(description.front.depthFailOp));
    result.funcBack = static_cast<uint16_t>(GLCompareFunction(description.back.comparison));
    result.passBack = static_cast<uint16_t>(GLStencilOperation(description.back.passOp));
    result.failBack = static_cast<uint16_t>(GLStencilOperation(description.back.failOp));
    result.zFailBack = static_cast<uint16_t>(GLStencilOperation(description.back.depthFailOp));
    return result;
}
