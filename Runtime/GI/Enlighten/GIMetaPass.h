#pragma once
// Renders the albedo or the emission of a GI system's renderers with their
// materials' meta passes, laid out like the system's lightmap, and reads the
// result back for the lighting kit.
#include <cstddef>
#include <cstdint>

#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"

class Material;

struct MetaInstance
{
    InstanceID renderer = kInstanceIDNone;
    Vector4f scaleOffset = Vector4f(1, 1, 0, 0);
    Vector4f unused = Vector4f(1, 1, 0, 0);
};

enum MetaTarget
{
    kMetaTargetAlbedo = 0,
    kMetaTargetEmission = 1,
};

// Emission draws only materials with m_LightmapFlags bit 0 set and bit 2 clear.
bool IsEmissiveMaterial(uint32_t lightmapFlags);
// The last meta pass of the material's active sub-shader, -1 when none.
int32_t GetMetaPassIndex(const Material& material);
// Writes both built-in lightmap vectors.
void SetLightmapScaleOffset(const Vector4f& scaleOffset);

// Draws every instance's materials into the bound target; answers the
// number of draws made.
int RenderMetaPass(int target, const MetaInstance* instances, size_t count, float albedoBoost);

// Renders at 2w x 2h, then rotates, dilates and halves into out (w x h
// texels of 4 bytes: colour, then coverage). False without a real device
// (albedo logs the device message) or without a render target.
bool RenderMetaImage(int target, int32_t width, int32_t height, const MetaInstance* instances, size_t count, float albedoBoost, const GIValueGrid* grid,
                     uint8_t* out);
