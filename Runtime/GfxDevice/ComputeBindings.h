#pragma once
// What a compute dispatch binds, as the engine's compute shaders hand it to
// the device: textures and images by unit, compute buffers by binding point
// with their hidden counters, and the loose uniforms of a kernel.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A texture read by a kernel, or an image it writes (an image target's
// binding point has its top bit set; the low 31 bits are the unit).
struct ComputeTextureBinding
{
    TextureID texture;
    int32_t bindPoint = -1;
};

struct ComputeBufferBinding
{
    ComputeBufferID buffer;
    int32_t bindPoint = -1;
    int32_t counterBindPoint = -1;
    int32_t counterOffset = -1;
};

// One loose uniform: component type 0 float, 1 signed, other unsigned.
struct ComputeShaderParam
{
    int32_t nameID = -1;
    int32_t type = 0;
    int32_t location = -1;
    int32_t arraySize = 1;
    int32_t rows = 1;
    int32_t columns = 1;
};
