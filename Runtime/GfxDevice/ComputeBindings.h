#pragma once
// What a compute dispatch binds, as the engine's compute shaders hand it to
// the device: textures and images by unit, compute buffers by binding point
// with their hidden counters, and the loose uniforms of a kernel.
#include <cstdint>
#include <vector>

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

// What a device's reflection of a compute program reports of one resource:
// its property name, the binding point or unit, and for buffers the hidden
// counter's binding and byte offset (-1 for none). The second field is the
// sampler binding of platforms that keep them apart; -1 here.
struct ComputeShaderResource
{
    int32_t nameID = -1;
    int32_t secondaryBindPoint = -1;
    int32_t bindPoint = -1;
    int32_t counterBindPoint = -1;
    int32_t counterOffset = -1;
};

// The sampler of a kernel's texture, one per texture entry in the same order.
struct ComputeShaderSampler
{
    int32_t unit = -1;
    int32_t mode = 4;
};

// A kernel as its program binds it.
struct ComputeShaderKernel
{
    std::vector<ComputeShaderResource> constantBuffers;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderSampler> samplers;
    std::vector<ComputeShaderResource> buffers;
    std::vector<ComputeShaderResource> images;
    int32_t threadGroupSize[3] = {0, 0, 0};
};

// A constant buffer's layout; members carry their byte offset as location.
struct ComputeShaderConstantBufferLayout
{
    int32_t nameID = -1;
    int32_t size = 0;
    std::vector<ComputeShaderParam> members;
};

// The two lists a reflection fills besides the kernel: the first receives
// constant-buffer layouts, the second loose uniforms.
struct ComputeShaderParameterList
{
    std::vector<ComputeShaderConstantBufferLayout> constantBuffers;
    std::vector<ComputeShaderParam> uniforms;
};
