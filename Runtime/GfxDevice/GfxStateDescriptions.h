#pragma once
// The engine's render-state descriptions, from which a device makes its
// shared state objects (CreateBlendState and its siblings). Plain bytes so
// that equal descriptions compare and hash equal; the defaults are a pass's
// starting state.
#include <cstdint>

enum { kGfxMaxBlendTargets = 8 };

// Per render target: colour write mask (bits red 8, green 4, blue 2, alpha 1)
// then blend factor and operation codes.
struct GfxBlendTargetState
{
    uint8_t writeMask = 15;
    uint8_t srcBlend = 1;
    uint8_t dstBlend = 0;
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0;
    uint8_t blendOpAlpha = 0;
    uint8_t padding = 0;
};

enum GfxBlendFlags : uint32_t
{
    kGfxBlendSeparateMRT = 1, // each render target blends by its own entry
    kGfxBlendAlphaToMask = 2  // alpha to coverage
};

struct GfxBlendState
{
    GfxBlendTargetState renderTarget[kGfxMaxBlendTargets];
    uint32_t flags = 0;
};
static_assert(sizeof(GfxBlendState) == 68, "blend descriptions are 68 bytes");

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = 2; // compare-function code
};
static_assert(sizeof(GfxDepthState) == 2, "depth descriptions are 2 bytes");

// Comparison codes 0 to 8 and stencil operation codes 0 to 7.
struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t padding = 0;
    uint8_t stencilFuncFront = 8;
    uint8_t stencilPassOpFront = 0;
    uint8_t stencilFailOpFront = 0;
    uint8_t stencilZFailOpFront = 0;
    uint8_t stencilFuncBack = 8;
    uint8_t stencilPassOpBack = 0;
    uint8_t stencilFailOpBack = 0;
    uint8_t stencilZFailOpBack = 0;
};
static_assert(sizeof(GfxStencilState) == 12, "stencil descriptions are 12 bytes");

struct GfxRasterState
{
    int32_t cullMode = 2; // 0 off, 1 front faces, 2 back faces
    int32_t depthBias = 0;
    float slopeDepthBias = 0.0f;
};
static_assert(sizeof(GfxRasterState) == 12, "raster descriptions are 12 bytes");
