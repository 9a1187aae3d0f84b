#pragma once
// Plain value types shared by the device interface, its helpers and the API
// devices. Kept apart from GfxDevice.h so that headers which only pass these
// values around do not pull in the device class.
#include <cstdint>

typedef int32_t GfxRendererType;
enum
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17
};

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5
};

// Primitives drawn from n vertices or indices of the given topology.
inline int32_t GetPrimitiveCount(int32_t count, GfxPrimitiveType type)
{
    switch (type)
    {
        case kPrimitiveTriangles: return count / 3;
        case kPrimitiveTriangleStrip: return count > 2 ? count - 2 : 0;
        case kPrimitiveQuads: return count / 4;
        case kPrimitiveLines: return count / 2;
        case kPrimitiveLineStrip: return count > 1 ? count - 1 : 0;
        case kPrimitivePoints: return count;
    }
    return 0;
}

enum ShaderType : int32_t
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6
};

enum TextureDimension : int32_t
{
    kTexDimUnknown = -1,
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6
};

struct TextureID
{
    uint32_t m_ID = 0;
    TextureID() = default;
    explicit TextureID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const TextureID& o) const { return m_ID == o.m_ID; }
    bool operator!=(const TextureID& o) const { return m_ID != o.m_ID; }
};

struct ComputeBufferID
{
    uint32_t m_ID = 0;
    ComputeBufferID() = default;
    explicit ComputeBufferID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const ComputeBufferID& o) const { return m_ID == o.m_ID; }
};

// Integer rectangle of viewports and scissors, origin bottom-left unless a
// caller says otherwise.
struct RectInt
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    RectInt() = default;
    RectInt(int32_t inX, int32_t inY, int32_t w, int32_t h) : x(inX), y(inY), width(w), height(h) {}
    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

enum ClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

// One texture bound to a program stage (12 bytes).
struct GfxTextureParam
{
    int32_t textureIndex;
    int32_t samplerIndex;
    TextureID textureID;
};
static_assert(sizeof(GfxTextureParam) == 12, "texture records are 12 bytes in value buffers");

// Where the device's per-draw built-in matrix goes in one program.
struct BuiltinMatrixParam
{
    int32_t paramIndex = -1;
    uint16_t rows = 0;
    uint16_t cols = 0;
    int32_t cbKey = 0;
    uint8_t flags = 0;
};

enum { kBuiltinPerDrawMatrixCount = 6 };

struct BuiltinMatrixBindings
{
    BuiltinMatrixParam params[kBuiltinPerDrawMatrixCount];
};

// One entry of a vertex layout: per shader channel, in the fixed channel order
// (position, normal, colour, uv0-3, tangent).
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
};

enum { kShaderChannelCount = 8 };

struct VertexChannelsInfo
{
    ChannelInfo channels[kShaderChannelCount];
};
static_assert(sizeof(VertexChannelsInfo) == 32, "vertex layout keys are 32 bytes");

class GfxBuffer;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;

struct VertexStreamSource
{
    VertexBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// A range drawn by DrawBuffers (32 bytes).
struct DrawBuffersRange
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0; // 0: not instanced
    uint32_t baseInstance = 0;
};
static_assert(sizeof(DrawBuffersRange) == 32, "draw ranges are 32 bytes");

// The shared part of a colour or depth surface record; API devices append
// fields of their own after it.
struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags;
    int32_t dim;
    uint8_t loadAction;
    uint8_t storeAction;
    uint8_t colorSurface;
    uint8_t backBuffer;
};

enum
{
    kSurfaceCreateNoTexture = 0x40,
    kGfxRTLoadActionDontCare = 2
};

typedef RenderSurfaceBase* RenderSurfaceHandle;

enum { kMaxSupportedRenderTargets = 8 };

struct RenderSurfaceSetup
{
    RenderSurfaceHandle color[kMaxSupportedRenderTargets] = {};
    RenderSurfaceHandle depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = 0;
    int32_t depthSlice = 0;
    uint32_t flags = 0;
    uint8_t colorLoadAction[kMaxSupportedRenderTargets] = {};
    uint8_t colorStoreAction[kMaxSupportedRenderTargets] = {};
    uint8_t depthLoadAction = 0;
    uint8_t depthStoreAction = 0;
};
