#pragma once
// Translation of the engine's small enumerations (formats, dimensions, blend
// and stencil settings, topologies, buffer kinds) into GL values. The fixed
// tables are process-wide; GLEnumTablesGLES holds the values that depend on
// the context level and the capabilities and is built once per device.
// Every lookup checks its index: codes come from asset data, and an unknown
// code answers "no GL equivalent" (or "no row") instead of reading past a
// table.
#include <array>
#include <cstdint>

#include "Runtime/GfxDevice/GfxRenderStates.h"

struct GraphicsCaps;

// A value without GL equivalent.
constexpr uint32_t kGLNoEquivalent = 0xbeefbeefu;
// The same marker as the 16-bit fields of blend and stencil records hold it.
constexpr uint16_t kGLNoEquivalent16 = static_cast<uint16_t>(kGLNoEquivalent);
// A render-texture format without a format row.
constexpr uint32_t kGLFormatNoRow = 0xFFFFFFFFu;

enum
{
    kGLFormatRowCount = 79,
    kGLTextureFormatMapSize = 62,
    kGLRenderTextureFormatMapSize = 23,
    kGLDepthFormatMapSize = 3,
    kGLMaxTextureDimension = 6
};

enum GLFormatFlags : uint32_t
{
    kGLFormatCompressed = 1,
    kGLFormatMinMip4 = 2,  // the smallest mip level is 4 texels (ETC and EAC)
    kGLFormatImmutable = 4, // allocated with immutable texture storage
    kGLFormatDepth = 8,
    kGLFormatStencil = 16,
    kGLFormatFloat = 32,
    kGLFormatHalf = 64,
    kGLFormatInteger = 128
};

// Swizzle codes of format rows.
enum GLSwizzleCode : uint32_t
{
    kGLSwizzleNone = 0,
    kGLSwizzleR = 1,
    kGLSwizzleRG = 2,
    kGLSwizzleRGB = 3,
    kGLSwizzleRGBA = 4,
    kGLSwizzleBGR = 5,
    kGLSwizzleBGRA = 6,
    kGLSwizzleAlphaFromRed = 7,
    kGLSwizzleARGB = 8
};

struct GLFormatRow
{
    uint32_t internalFormat;
    uint32_t externalFormat;
    uint32_t type;
    uint32_t flags;
    uint32_t swizzle;
    uint32_t bytes; // per pixel, or per block for compressed rows
};

// Buffer target codes.
enum GLBufferTargetCode : int32_t
{
    kGLBufferElementArray = 0,
    kGLBufferArray = 1,
    kGLBufferCopyWrite = 2,
    kGLBufferCopyRead = 3,
    kGLBufferDispatchIndirect = 4,
    kGLBufferDrawIndirect = 5,
    kGLBufferUniform = 6,
    kGLBufferTransformFeedback = 7,
    kGLBufferShaderStorage = 8,
    kGLBufferAtomicCounter = 9,
    kGLBufferTargetCount = 10
};

// Capability indices of the layer's enable mask.
enum GLCapabilityIndex : int32_t
{
    kGLCapBlend = 0,
    kGLCapCullFace,
    kGLCapDebugOutput,
    kGLCapDebugOutputSynchronous,
    kGLCapDepthTest,
    kGLCapDither,
    kGLCapFramebufferSRGB,
    kGLCapLineSmooth,
    kGLCapMultisample,
    kGLCapPolygonOffsetFill,
    kGLCapPolygonOffsetLine,
    kGLCapRasterizerDiscard,
    kGLCapSampleAlphaToCoverage,
    kGLCapScissorTest,
    kGLCapStencilTest,
    kGLCapTextureCubeMapSeamless,
    kGLCapProgramPointSize,
    kGLCapCount
};

// Shader stage indices of the GL layer: 0 vertex, 1 tessellation control,
// 2 tessellation evaluation, 3 geometry, 4 fragment, 5 compute.
enum GLShaderStage : int32_t
{
    kGLShaderStageVertex = 0,
    kGLShaderStageTessControl = 1,
    kGLShaderStageTessEvaluation = 2,
    kGLShaderStageGeometry = 3,
    kGLShaderStageFragment = 4,
    kGLShaderStageCompute = 5,
    kGLShaderStageCount = 6
};

class GLEnumTablesGLES
{
public:
    // Fills every level- and capability-dependent value.
    void Build(const GraphicsCaps& caps, int level);

    // binding index 0 draw, 1 read
    uint32_t FramebufferTarget(int bindingIndex) const;
    // engine dimension 2 to 6; others answer kGLNoEquivalent
    uint32_t TextureTarget(int dimension) const;
    // Row 0 (all zero) for an index outside the table, kGLFormatNoRow included.
    const GLFormatRow& FormatRow(uint32_t row) const;
    // 0 (unsupported) for an unknown format code.
    uint32_t TextureFormatRow(int textureFormat, bool sRGB) const;
    // kGLFormatNoRow for "no row" and for an unknown format code.
    uint32_t RenderTextureFormatRow(int renderTextureFormat, bool sRGB) const;
    // 0 none, 1 16-bit, 2 depth with stencil; row 0 otherwise.
    uint32_t DepthFormatRow(int depthKind) const;
    uint32_t VertexComponentType(int vertexFormat) const;
    uint32_t BufferTarget(int targetCode) const;
    uint32_t ObjectLabelKind(int kind) const;

    bool IsDepthStencilFormat(uint32_t row) const;
    bool IsFloatFormat(uint32_t row) const;
    bool IsIntegerFormat(uint32_t row) const;

private:
    uint32_t m_FramebufferTargets[2] = {};
    uint32_t m_TextureTargets[kGLMaxTextureDimension + 1] = {};
    GLFormatRow m_Formats[kGLFormatRowCount] = {};
    uint32_t m_TextureFormatMap[kGLTextureFormatMapSize] = {};
    uint32_t m_RenderTextureFormatMap[kGLRenderTextureFormatMapSize] = {};
    uint32_t m_DepthFormatMap[kGLDepthFormatMapSize] = {};
    uint32_t m_VertexComponentTypes[5] = {};
    uint32_t m_BufferTargets[kGLBufferTargetCount] = {};
    uint32_t m_ObjectLabelKinds[10] = {};
};

// ---- Fixed translation tables -----------------------------------------------
uint32_t GLCompareFunction(int code);   // 0 to 8
uint32_t GLStencilOperation(int code);  // 0 to 7
uint32_t GLBlendFactor(int code);       // 0 to 10
uint32_t GLBlendEquation(int code);     // 0 to 35; logical operations have no equivalent
uint32_t GLShaderType(int stage);       // GLShaderStage
const char* GLShaderStageName(int stage);
// The stage of a GL shader type, or kGLNoEquivalent.
uint32_t ShaderStageFromGL(uint32_t glShaderType);
uint32_t GLTopology(int topology);      // engine primitive types 0 to 5; quads have no equivalent
uint32_t GLDrawBuffer(int code);        // 0 none, 2 back, 3 to 10 colour attachments
uint32_t GLMinFilter(int filter, bool mipmapped);
uint32_t GLMagFilter(int filter);
uint32_t GLWrapMode(int wrap);
uint32_t GLClearBit(int kind);          // 0 colour, 1 depth, 2 stencil
uint32_t GLCapability(int index);
uint32_t GLMemoryBarrierBit(int kind);  // 0 to 12
uint32_t GLSRGBDecode(int code);        // 0 decode, 1 skip decode
uint32_t GLBufferUsageHint(int usage);  // buffer-pool usages 0 to 10
// The sRGB twin of a format row; a row outside the table is its own twin.
uint32_t GLSRGBTwinRow(uint32_t row);
// Red, green, blue and alpha sources of a swizzle code.
std::array<uint32_t, 4> GLSwizzleRecord(uint32_t code);
// Packed vertex-attribute format: kind | size bits | format bits.
uint8_t PackGLVertexAttribFormat(int kind, int size, int format);

// Format row of an internal format the driver reports; unlisted values answer row 3.
uint32_t GLFormatRowFromInternalFormat(uint32_t glInternalFormat);

// ---- Blend and stencil records ------------------------------------------------
struct GLBlendTargetGLES
{
    uint16_t src, dst, srcAlpha, dstAlpha, op, opAlpha;
    uint16_t opClass; // bit 0 min or max, bit 1 advanced equations
};

struct BlendStateGLES
{
    GfxBlendState source;
    GLBlendTargetGLES targets[kGfxBlendTargetCount];
    bool blendingNeeded;
};

struct StencilStateGLES
{
    GfxStencilState source;
    uint16_t funcFront, passFront, failFront, zFailFront;
    uint16_t funcBack, passBack, failBack, zFailBack;
};

BlendStateGLES TranslateBlendState(const GfxBlendState& description);
StencilStateGLES TranslateStencilState(const GfxStencilState& description);
