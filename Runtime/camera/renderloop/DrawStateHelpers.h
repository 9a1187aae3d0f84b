#pragma once
// What the passes that draw render nodes switch per draw: the fixed bits of
// the global keyword set they touch, the LOD-fade keywords and the sign of
// the world transform that shaders read.
#include <cstdint>

struct ShaderKeywordSet;

namespace DrawKeywords
{
enum : int
{
    kLightmapOn = 11,
    kDirLightmapCombined = 12,
    kDirLightmapSeparate = 13,
    kDynamicLightmapOn = 14,
    kVertexLightOn = 19,
    kLODFadePercentage = 22,
    kLODFadeCrossfade = 23,
    kInstancingOn = 24,
};
} // namespace DrawKeywords

// fadeBits 3: the percentage keyword, 1: the cross-fade keyword, else none.
void SetLODFadeKeywords(ShaderKeywordSet& keywords, uint32_t fadeBits);
// norva_WorldTransformParams.w: -1 for an odd number of negative scales.
void SetWorldTransformSign(bool oddNegativeScale);
