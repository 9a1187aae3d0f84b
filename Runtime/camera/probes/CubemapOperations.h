#pragma once
// Cube textures worked on the device, one full-face quad per face and mip
// level: blending two cubemaps into a cube render texture, and convolving
// a freshly rendered cube into a blurred mip chain (reflection probes).
#include <cstdint>

#include "Runtime/core/math/Vector3.h"

class RenderTexture;
class Texture;

// The sampling direction at quad corner c (0: (0,0), 1: (1,0), 2: (1,1),
// 3: (0,1)) of face 0..5.
const Vector3f& CubemapFaceCornerDirection(int face, int corner);

// Every face quad is drawn at this depth, just short of the far plane.
constexpr float kCubeFaceQuadDepth = 0.99998474f;

// Draws mip 0 (and, unless it has no mips or makes its own, every level
// down to 1x1) of destination as a blend of a and b at t, clamped to 0..1,
// with "Hidden/CubeBlend". False without that shader.
bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* destination, float t);

// Copies every level both have, face by face, with "Hidden/CubeCopy". False
// without that shader or either texture.
bool CopyCubemap(RenderTexture* source, RenderTexture* destination);

// All bits set: a texture or one of "Hidden/CubeCopy" and "Hidden/CubeBlur"
// is missing.
constexpr uint32_t kConvolveFailed = 0xFFFFFFFFu;
// Blurs source level i - 1 into level i for the faces in faceMask and the
// levels firstMip..lastMip (lastMip compared unsigned: -1 is no limit),
// ping-ponging through scratch (odd levels there, even ones in the
// source); with finalStage, once the 1x1 level is reached, the source's
// levels are resampled from the chain by roughness. Answers 1 when the
// convolution is complete (face 5 drawn), else 0, or kConvolveFailed.
uint32_t ConvolveCubemap(RenderTexture* source, RenderTexture* scratch, uint32_t flags, uint32_t faceMask, int32_t firstMip, int32_t lastMip,
                         bool finalStage);
