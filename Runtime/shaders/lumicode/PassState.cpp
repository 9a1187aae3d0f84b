/*
 * Turns a pass's state values into device state objects in two steps: the values are first
 * resolved against the material and global sheets into plain descriptions, then the device is
 * asked for one object per description. The first step needs no device, so it can be used alone.
 * The state key is computed separately, from the same kind of sheet lookups, and the resolving
 * functions leave it to the caller to store. Nothing here keeps data between calls.
 */
#include "Runtime/shaders/lumicode/PassState.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/math/MurmurHash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/shaders/lumicode/ShaderValueLookup.h"

namespace Lumicode
{
namespace
{
constexpr uint32_t kStateHashSeed = 0x9747B28Cu;
constexpr size_t kStackKeyValues = 500;

// Borrows both sheets for the length of one resolve; it owns neither.
class Resolver
{
public:
    Resolver(const ShaderPropertySheet* material, const ShaderPropertySheet* global) : m_Material(material), m_Global(global) {}

    float Float(const StateValue& v) const
    {
        return v.name == -1 ? v.value : GetFloatValue(m_Material, m_Global, v.name);
    }
    // Truncates before clamping, so 2.9 becomes 2, and with the range 0 to 10 a value of 300
    // becomes 10 and NaN becomes 0. The limits passed must fit in 8 bits.
    uint8_t Clamped(const StateValue& v, int32_t low, int32_t high) const
    {
        return static_cast<uint8_t>(std::clamp(TruncateStateValue(Float(v)), low, high));
    }

private:
    const ShaderPropertySheet* m_Material;
    const ShaderPropertySheet* m_Global;
};

// Looks at the stored values, not the resolved ones: a set with any property-driven value is not
// default, even if that property currently yields the default number.
bool IsDefaultStencilSet(const StencilOpValues& set)
{
    return set.comparison.name == -1 && set.comparison.value == 8.0f && set.passOp.name == -1 && set.passOp.value == 0.0f &&
           set.failOp.name == -1 && set.failOp.value == 0.0f && set.depthFailOp.name == -1 && set.depthFailOp.value == 0.0f;
}

// A default set leaves the face and the flag untouched. Both faces share the flag, so one
// non-default set is enough to enable stencil.
void ResolveStencilFace(const Resolver& r, const StencilOpValues& set, GfxStencilFaceState& face, uint8_t& enabled)
{
    if (IsDefaultStencilSet(set))
        return;
    face.comparison = r.Clamped(set.comparison, 0, 8);
    face.passOp = r.Clamped(set.passOp, 0, 7);
    face.failOp = r.Clamped(set.failOp, 0, 7);
    face.depthFailOp = r.Clamped(set.depthFailOp, 0, 7);
    enabled = 1;
}
} // namespace

void ResolvePassDescriptions(const PassState& state, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                             ResolvedDescriptions& out)
{
    // Clearing first matters when the caller reuses the output: blend targets and stencil faces
    // skipped below must hold defaults, not old values.
    out = ResolvedDescriptions();
    const Resolver r(material, global);

    const int targets = state.separateBlend ? kGfxBlendTargetCount : 1;
    for (int t = 0; t < targets; ++t)
    {
        const BlendTargetValues& in = state.rtBlend[t];
        GfxBlendTargetState& target = out.blend.targets[t];
        target.srcBlend = r.Clamped(in.srcBlend, 0, 10);
        target.dstBlend = r.Clamped(in.destBlend, 0, 10);
        target.srcBlendAlpha = r.Clamped(in.srcBlendAlpha, 0, 10);
        target.dstBlendAlpha = r.Clamped(in.destBlendAlpha, 0, 10);
        target.blendOp = r.Clamped(in.blendOp, 0, 35);
        target.blendOpAlpha = r.Clamped(in.blendOpAlpha, 0, 35);
        target.writeMask = r.Clamped(in.colorMask, 0, 15);
    }
    // Compared with zero without truncation, so 0.5 turns alpha-to-mask on; depth write below
    // works the same way.
    out.blend.flags = (state.separateBlend ? kGfxBlendSeparatePerTarget : 0u) | (r.Float(state.alphaToMask) != 0.0f ? kGfxBlendAlphaToMask : 0u);

    out.depth.depthWrite = r.Float(state.zWrite) != 0.0f ? 1 : 0;
    out.depth.depthFunc = r.Clamped(state.zTest, 0, 8);

    out.raster.cullMode = std::clamp(TruncateStateValue(r.Float(state.culling)), 0, 2);
    out.raster.depthBias = TruncateStateValue(r.Float(state.offsetUnits));
    out.raster.slopeDepthBias = r.Float(state.offsetFactor);

    // Masks keep their low 8 bits.
    out.stencil.readMask = static_cast<uint8_t>(TruncateStateValue(r.Float(state.stencilReadMask)));
    // The cast wraps where a clamp would saturate: 257 gives 1, and -1 gives 255.
    out.stencil.writeMask = static_cast<uint8_t>(TruncateStateValue(r.Float(state.stencilWriteMask)));
    // Which set drives each face depends on which faces are culled: a face
    // that is never drawn lets the both-faces set serve the other one.
    const int32_t cull = out.raster.cullMode;
    const StencilOpValues* front = &state.stencilOpFront;
    const StencilOpValues* back = &state.stencilOpBack;
    if (!IsDefaultStencilSet(state.stencilOp))
    {
        // With the both-faces set in use, cull 0 gives it to both faces and the separate sets are
        // ignored. Cull 1 gives it to the back only, and cull 2 to the front only.
        front = cull == 1 ? &state.stencilOpFront : &state.stencilOp;
        back = cull == 2 ? &state.stencilOpBack : &state.stencilOp;
    }
    ResolveStencilFace(r, *front, out.stencil.front, out.stencil.enabled);
    ResolveStencilFace(r, *back, out.stencil.back, out.stencil.enabled);
}

void CreateStateObjects(GfxDevice& device, const ResolvedDescriptions& descriptions, ResolvedState& out)
{
    out.blend = device.CreateBlendState(descriptions.blend);
    out.depth = device.CreateDepthState(descriptions.depth);
    out.raster = device.CreateRasterState(descriptions.raster);
    out.stencil = device.CreateStencilState(descriptions.stencil);
    // Recorded with the objects so that a holder can tell which device generation they came from.
    out.deviceGeneration = GetGfxDeviceGeneration();
}

void ResolvePassState(const PassState& state, GfxDevice& device, const ShaderPropertySheet* material,
                      const ShaderPropertySheet* global, ResolvedState& out)
{
    ResolvedDescriptions descriptions;
    ResolvePassDescriptions(state, material, global, descriptions);
    CreateStateObjects(device, descriptions, out);
}

// The checks come before the cast because converting NaN or an out-of-range float to an integer is
// undefined in C++.
int32_t TruncateStateValue(float value)
{
    if (std::isnan(value))
        return 0;
    // This is the largest float below 2 to the power 31.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t ComputeStateKey(const dynamic_array<FastPropertyName>& names, const ShaderPropertySheet* material,
                        const ShaderPropertySheet* global)
{
    const size_t count = names.size();
    if (count == 0)
        return 0;
    float stackValues[kStackKeyValues];
    dynamic_array<float> heapValues(kMemTempAlloc);
    float* values = stackValues;
    // Up to 500 names use the stack buffer; 501 or more need the heap.
    if (count > kStackKeyValues)
    {
        if (!heapValues.resize_filled(count, 0.0f))
            return 0;
        values = heapValues.data();
    }
    for (size_t i = 0; i < count; ++i)
        values[i] = GetFloatValue(material, global, names[i].index);
    // Hashes the raw float bytes, so the order of names counts, and 0.0 and -0.0 give different
    // input.
    return static_cast<int32_t>(MurmurHash2(values, count * sizeof(float), kStateHashSeed));
}
} // namespace Lumicode
