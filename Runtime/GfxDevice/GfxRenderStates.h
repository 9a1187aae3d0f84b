#pragma once
// Descriptions of the fixed-function states a device creates state objects
// from (CreateBlendState and its siblings). A device hands out one shared
// object per distinct description, so the byte layout is the key: every
// field is initialised, spare bytes included.
#include <cstdint>

enum { kGfxBlendTargetCount = 8 };

// One render target's blending; the write mask has red in bit 3 down to
// alpha in bit 0.
struct GfxBlendTargetState
{
    uint8_t writeMask = 15;
    uint8_t srcBlend = 1; // one
    uint8_t dstBlend = 0; // zero
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0; // add
    uint8_t blendOpAlpha = 0;
    uint8_t spare = 0;
};

enum GfxBlendStateFlags : uint32_t
{
    kGfxBlendSeparatePerTarget = 1u << 0,
    kGfxBlendAlphaToMask = 1u << 1
};

struct GfxBlendState
{
    GfxBlendTargetState targets[kGfxBlendTargetCount];
    uint32_t flags = 0;
};
static_assert(sizeof(GfxBlendState) == 68, "blend descriptions are 68 bytes");

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = 2; // less
};
static_assert(sizeof(GfxDepthState) == 2, "depth descriptions are 2 bytes");

// Comparison codes run 0 (disabled) to 8 (always); operation codes 0 (keep) to 7.
struct GfxStencilFaceState
{
    uint8_t comparison = 8;
    uint8_t passOp = 0;
    uint8_t failOp = 0;
    uint8_t depthFailOp = 0;
};

struct GfxStencilState
{
    uint8_t enabled = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t spare = 0;
    GfxStencilFaceState front;
    GfxStencilFaceState back;
};
static_assert(sizeof(GfxStencilState) == 12, "stencil descriptions are 12 bytes");

// Cull mode: 0 off, 1 front faces culled, 2 back faces culled.
struct GfxRasterState
{
    int32_t cullMode = 2;
    int32_t depthBias = 0;
    float slopeDepthBias = 0.0f;
};
static_assert(sizeof(GfxRasterState) == 12, "raster descriptions are 12 bytes");
