/*
 * Sends a reflection probe blend to the device and skips the work when it equals the record sent
 * before. The caller owns that last record: InitReflectionProbeState must set it up before the
 * first ApplyReflectionProbeState, and both keep it equal to what was sent. A change of record
 * flushes the batcher, writes the new values and then stores them as the last record.
 */
#include "Runtime/camera/lighting/ReflectionProbeState.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"

namespace
{
// Covers each entry field that WriteReflectionProbeBuiltins sends. A field added there has to be
// compared here too, or a change in it alone would not reach the device.
bool SameEntry(const ReflectionProbeEntry& a, const ReflectionProbeEntry& b)
{
    return a.bounds.m_Center == b.bounds.m_Center && a.bounds.m_Extent == b.bounds.m_Extent && a.textureID == b.textureID &&
           a.hdrDecode == b.hdrDecode && a.position == b.position && a.boxProjection == b.boxProjection;
}

struct ProbeParamIndices
{
    // HDR, BoxMin, BoxMax, ProbePosition of each probe.
    int vectors[2][4];
    int cubes[2];
};

// The lookup runs once, on the first call; names that are not found are stored as -1 and skipped
// when writing. The order of the four names must match the order of the values array in
// WriteReflectionProbeBuiltins.
const ProbeParamIndices& ProbeIndices()
{
    static const ProbeParamIndices indices = [] {
        ProbeParamIndices out;
        const char* const names[2][4] = {
            {"norva_SpecCube0_HDR", "norva_SpecCube0_BoxMin", "norva_SpecCube0_BoxMax", "norva_SpecCube0_ProbePosition"},
            {"norva_SpecCube1_HDR", "norva_SpecCube1_BoxMin", "norva_SpecCube1_BoxMax", "norva_SpecCube1_ProbePosition"}};
        const char* const cubes[2] = {"norva_SpecCube0", "norva_SpecCube1"};
        for (int p = 0; p < 2; ++p)
        {
            for (int k = 0; k < 4; ++k)
                if (!FindBuiltinVectorParam(names[p][k], &out.vectors[p][k]))
                    out.vectors[p][k] = -1;
            if (!FindBuiltinTextureParam(cubes[p], &out.cubes[p]))
                out.cubes[p] = -1;
        }
        return out;
    }();
    return indices;
}
} // namespace

bool SameReflectionProbeBlend(const ReflectionProbeBlend& a, const ReflectionProbeBlend& b)
{
    return a.blendFactor == b.blendFactor && SameEntry(a.entries[0], b.entries[0]) && SameEntry(a.entries[1], b.entries[1]);
}

void WriteReflectionProbeBuiltins(const ReflectionProbeBlend& blend, DrawBatcher* batcher)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    const ProbeParamIndices& indices = ProbeIndices();
    for (int p = 0; p < 2; ++p)
    {
        const ReflectionProbeEntry& entry = blend.entries[p];
        const Vector3f lo = entry.bounds.GetMin(), hi = entry.bounds.GetMax();
        // The first probe's minimum carries the blend factor.
        const Vector4f values[4] = {entry.hdrDecode, Vector4f(lo.x, lo.y, lo.z, p == 0 ? blend.blendFactor : 1.0f), Vector4f(hi.x, hi.y, hi.z, 1.0f),
                                    Vector4f(entry.position.x, entry.position.y, entry.position.z, entry.boxProjection)};
        for (int k = 0; k < 4; ++k)
        {
            const int index = indices.vectors[p][k];
            if (index < 0)
                continue;
            // The vector goes to the device and, with a batcher, also into its per-draw values
            // under the same index with kBuiltinVectorBit set.
            device.GetBuiltinVectors()[index] = values[k];
            if (batcher != nullptr)
                batcher->GetPerDrawProperties().AppendVector(int32_t(uint32_t(index) | kBuiltinVectorBit), values[k]);
        }
        if (indices.cubes[p] >= 0)
        {
            // The cube textures go to the device alone, not into the batcher's per-draw values,
            // which is one reason pending draws must be flushed before a change.
            ShaderTextureValue& cube = device.GetBuiltinTextures()[indices.cubes[p]];
            cube.textureID.m_ID = uint32_t(entry.textureID);
            cube.dimension = kTexDimCube;
        }
    }
}

void InitReflectionProbeState(ReflectionProbeBlend& last)
{
    last = ReflectionProbeBlend();
    for (ReflectionProbeEntry& entry : last.entries)
    {
        entry.bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        entry.hdrDecode = Vector4f(0, 0, 0, 0);
    }
    // Sending the cleared record makes the device agree with last, so the first comparison in
    // ApplyReflectionProbeState is against values really in place.
    WriteReflectionProbeBuiltins(last, nullptr);
}

void ApplyReflectionProbeState(ReflectionProbeBlend& last, const ReflectionProbeBlend& blend, DrawBatcher& batcher)
{
    if (SameReflectionProbeBlend(last, blend))
        return;
    // The flush has to come before the write, or draws already collected would pick up the new
    // probes' cubes.
    batcher.Flush();
    WriteReflectionProbeBuiltins(blend, &batcher);
    last = blend;
}
