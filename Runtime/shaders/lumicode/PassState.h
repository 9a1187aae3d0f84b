#pragma once
// A pass's fixed-function render state. Each value is a constant or a
// material property, so one pass renders with different states for
// different materials; resolving the values against property sheets gives
// the device's blend, depth, raster and stencil state objects.
#include <cstdint>
#include <initializer_list>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/shaders/FastPropertyName.h"

class GfxDevice;
class ShaderPropertySheet;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

namespace Lumicode
{
// A constant (name -1) or the named property's float value.
struct StateValue
{
    float value = 0.0f;
    int32_t name = -1;

    StateValue() = default;
    constexpr StateValue(float constant) : value(constant), name(-1) {}
    static StateValue Property(int32_t propertyName)
    {
        StateValue v;
        v.name = propertyName;
        return v;
    }
};

struct BlendTargetValues
{
    StateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colorMask;
};

// Comparison 8 (always) and keep operations unless set.
struct StencilOpValues
{
    StateValue comparison = 8.0f;
    StateValue passOp, failOp, depthFailOp;
};

struct PassState
{
    BlendTargetValues rtBlend[kGfxBlendTargetCount];
    StateValue alphaToMask;
    uint8_t separateBlend = 0;
    StateValue zWrite, zTest;
    StateValue culling, offsetUnits, offsetFactor;
    StateValue stencilReadMask = 255.0f;
    StateValue stencilWriteMask = 255.0f;
    StencilOpValues stencilOp, stencilOpFront, stencilOpBack;
    int32_t gpuProgramID = -1;

    // Every value in the order the state is examined: blend of target 0 (all
    // targets with separate blending), alpha-to-mask, depth write and test,
    // cull, both depth biases, the stencil masks, then the three stencil
    // operation sets, each as comparison, pass, fail and depth-fail.
    template<class Visitor>
    void ForEachValue(Visitor&& visit) const
    {
        const int targets = separateBlend ? kGfxBlendTargetCount : 1;
        for (int t = 0; t < targets; ++t)
        {
            const BlendTargetValues& b = rtBlend[t];
            for (const StateValue* v : {&b.srcBlend, &b.destBlend, &b.srcBlendAlpha, &b.destBlendAlpha, &b.colorMask, &b.blendOp, &b.blendOpAlpha})
                visit(*v);
        }
        for (const StateValue* v : {&alphaToMask, &zWrite, &zTest, &culling, &offsetUnits, &offsetFactor, &stencilReadMask, &stencilWriteMask})
            visit(*v);
        for (const StencilOpValues* s : {&stencilOp, &stencilOpFront, &stencilOpBack})
            for (const StateValue* v : {&s->comparison, &s->passOp, &s->failOp, &s->depthFailOp})
                visit(*v);
    }
};

struct ResolvedState
{
    int32_t key = 0;
    // The device generation the state objects belong to.
    uint32_t deviceGeneration = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// The descriptions the values resolve to; no device is asked.
struct ResolvedDescriptions
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
};
void ResolvePassDescriptions(const PassState& state, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                             ResolvedDescriptions& out);
// Asks the device for the state objects of resolved descriptions, in the
// order blend, depth, raster, stencil.
void CreateStateObjects(GfxDevice& device, const ResolvedDescriptions& descriptions, ResolvedState& out);
// Resolves the values and asks the device for the four state objects, in
// the order blend, depth, raster, stencil. The key is left alone.
void ResolvePassState(const PassState& state, GfxDevice& device, const ShaderPropertySheet* material,
                      const ShaderPropertySheet* global, ResolvedState& out);

// A state value as an integer: truncated toward zero, with NaN as 0 and
// values past the range at its nearest end.
int32_t TruncateStateValue(float value);

// 0 for no names; otherwise the hash of the names' float values in order.
int32_t ComputeStateKey(const dynamic_array<FastPropertyName>& names, const ShaderPropertySheet* material,
                        const ShaderPropertySheet* global);
} // namespace Lumicode
