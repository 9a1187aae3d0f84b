/*
 * Sorts one object's lights into roles and packs the result into a byte buffer. The builder walks
 * the importance-ordered list once, so earlier lights get the first claim on the pixel and vertex
 * slots and later ones fall through to the spherical harmonics. It then compares neighbours in
 * that same list to fade the last pixel and vertex lights, and adds probe lighting at the end. A
 * block stores pointers into the active light list, so that list must outlive it and must not be
 * reallocated meanwhile.
 */
#include "Runtime/camera/lighting/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/meshes/renderers/RenderNode.h"

namespace
{
const size_t kBlockAlignment = alignof(ForwardLightsBlock);

// Places light k between its neighbours: importances 10, 8 and 6 give 2 / 4, about 0.5, and the
// result reaches 0 as light k sinks to the next one's level. The small constant avoids dividing by
// zero when all three are equal. Reads both neighbours, so BlendApplies must hold first.
float Blend(const ForwardLightEntry* lights, int k)
{
    const float d = lights[k - 1].importance - lights[k + 1].importance;
    return std::clamp((lights[k].importance - lights[k + 1].importance) / (d + 0.001f), 0.0f, 1.0f);
}

ColorRGBAf Scaled(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}

bool BlendApplies(const ForwardLightEntry* lights, int k, int count)
{
    // The index tests come first, so a k of -1 (no candidate) or one at either end of the list
    // never reads outside the array.
    return k > 0 && k < count - 1 && lights[k - 1].importance - lights[k + 1].importance < 1000.0f;
}
} // namespace

ForwardLightsObject ForwardLightsObjectOf(const RenderNode& node)
{
    ForwardLightsObject object;
    object.layer = node.layer;
    object.bounds = node.worldAABB;
    object.probeUsage = (node.data.rendererFlags >> kRendererLightProbeUsageShift) & 3;
    object.fixedProbe = (node.data.rendererFlags & kRendererExternalProbesBit) != 0;
    object.probeIndex = node.lightProbeTetrahedron;
    object.coordinates.weights = node.lightProbeWeights;
    object.coordinates.tetrahedron = node.lightProbeTetrahedron;
    return object;
}

bool ForwardLightsBlocksEqual(const ForwardLightsBlock& a, const ForwardLightsBlock& b)
{
    // Equal counts are settled first, since the pointer comparison at the end takes its length
    // from one block only. The sh coefficients take no part.
    if (a.mainLight != b.mainLight || a.pixelLightCount != b.pixelLightCount || a.vertexLightCount != b.vertexLightCount)
        return false;
    if (std::fabs(a.lastPixelLightBlend - b.lastPixelLightBlend) > 1e-6f || std::fabs(a.lastVertexLightBlend - b.lastVertexLightBlend) > 1e-6f ||
        std::fabs(a.mainLightOcclusion - b.mainLightOcclusion) > 1e-6f)
        return false;
    const int n = a.pixelLightCount + a.vertexLightCount;
    return std::equal(a.GetLights(), a.GetLights() + n, b.GetLights());
}

void AddLightToSH(const AABB& bounds, const ActiveLight& light, SphericalHarmonicsL2& sh, float weight)
{
    const SharedLightData& data = *light.light;
    Vector3f direction;
    ColorRGBAf colour = data.linearColor;
    if (data.type == kLightDirectional)
        direction = -data.GetForward();
    else
    {
        const Vector3f v = data.GetPosition() - bounds.m_Center;
        const float distance2 = SqrMagnitude(v);
        // A light almost at the centre has no usable direction, and normalising it would divide by
        // nearly zero.
        direction = distance2 > 1e-5f ? v / std::sqrt(distance2) : Vector3f(0, 0, 0);
        const float e = SqrMagnitude(bounds.m_Extent);
        const float r = data.GetReach() * data.GetReach();
        // With reach 10 and a squared distance of 4, this is 1 / (1 + 0.25 * 4) = 0.5. The squared
        // extent is a lower bound for the distance, so a light inside a large object does not
        // become too bright.
        float a = 1.0f / (1.0f + 25.0f / r * std::max(distance2, e));
        // An object larger than the light's reach is lit only in part, so the light is weakened
        // further: e 400 and r 100 leave a quarter.
        if (e > r)
            a *= r / e;
        colour = Scaled(colour, a);
    }
    sh.AddDirectionalLight(direction, Scaled(colour, weight));
}

size_t BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const ForwardLightEntry* lights, uint32_t count, const ActiveLightList& active,
                               const ForwardLightsObject& object, uint32_t callFlags, const ForwardLightsSettings& settings)
{
    const uint8_t flags = settings.flags;
    dynamic_array<ForwardLightEntry> onScreen(kMemTempAlloc);
    if ((callFlags & 1) != 0 && (flags & kForwardLightsVertexLit) == 0)
    {
        onScreen.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            if (lights[i].index < active.lights.size() && !active.lights[lights[i].index].offScreen)
                onScreen.push_back(lights[i]);
        // From here on, lights and its indices mean the filtered copy, blend neighbours included,
        // so the copy must live until the function ends.
        lights = onScreen.data();
        count = uint32_t(onScreen.size());
    }

    ForwardLightsBlock block;
    block.mainLight = nullptr;
    block.pixelLightCount = 0;
    block.vertexLightCount = 0;
    block.lastPixelLightBlend = 1.0f;
    block.lastVertexLightBlend = 1.0f;
    block.mainLightOcclusion = 1.0f;
    block.reserved = 0;
    // The block's light pointers: pixel lights, then vertex lights.
    dynamic_array<const ActiveLight*> pointers(kMemTempAlloc);
    const ActiveLight* vertex[5] = {};
    int vertexCount = 0;
    const auto entryOf = [&](uint32_t i) -> const ActiveLight* {
        return lights[i].index < active.lights.size() ? &active.lights[lights[i].index] : nullptr;
    };

    if ((flags & kForwardLightsVertexLit) != 0)
    {
        block.sh.Clear();
        for (uint32_t i = 0; i < count && pointers.size() < 8; ++i)
            if (const ActiveLight* entry = entryOf(i))
                pointers.push_back(entry);
        // All of them are vertex lights here.
        block.vertexLightCount = int32_t(pointers.size());
    }
    else
    {
        const uint32_t layerBit = object.layer < 32 ? 1u << object.layer : 0u;
        // Entry 0 becomes the main light if it reaches the object's layer and has no cookie.
        if (active.hasMainLight && !active.lights.empty() && (active.lights[0].cullingMask & layerBit) != 0 && !active.lights[0].hasCookie)
            block.mainLight = &active.lights[0];
        if ((flags & kForwardLightsProbeLit) != 0)
            block.sh.Clear();
        else
            block.sh = settings.probes.ambient;

        if ((flags & kForwardLightsOnlyDirectional) == 0)
        {
            const bool lightmapped = (flags & kForwardLightsLightmapped) != 0;
            const bool noAdd = (flags & kForwardLightsNoAddPass) != 0;
            int lastPixel = -1;
            for (uint32_t i = 0; i < count; ++i)
            {
                const ActiveLight* entry = entryOf(i);
                if (entry == nullptr || entry->light == nullptr)
                    continue;
                const bool realtimeInLightmapped = lightmapped && entry->lightmapMode == 0;
                // Already taken as the main light, so it must not be used twice. A real-time one
                // on a lightmapped object is not skipped and goes on to the tests below.
                if (lights[i].index == 0 && block.mainLight != nullptr && !realtimeInLightmapped)
                    continue;
                // Without a main light so far, the first suitable directional light of the list
                // takes the role.
                if (block.mainLight == nullptr && entry->renderMode != kLightRenderNotImportant && entry->type == kLightDirectional &&
                    !realtimeInLightmapped && !entry->hasCookie)
                {
                    block.mainLight = entry;
                    continue;
                }
                // Important lights ignore the limit yet fill its slots: with a limit of 4, three
                // important lights leave room for one automatic light, and five leave none.
                const bool important = entry->renderMode == kLightRenderImportant && !noAdd;
                const bool automatic = entry->renderMode == kLightRenderAuto && int32_t(pointers.size()) < settings.pixelLightLimit && !noAdd;
                if (important || automatic)
                {
                    pointers.push_back(entry);
                    // Only an automatic light that takes the last slot is a candidate for fading.
                    if (automatic && int32_t(pointers.size()) == settings.pixelLightLimit)
                        lastPixel = int(i);
                    continue;
                }
                if (lightmapped)
                    continue;
                // Directional lights never take one of the four vertex slots.
                if (entry->type == kLightDirectional || vertexCount >= 4)
                    AddLightToSH(object.bounds, *entry, block.sh, 1.0f);
                else
                    vertex[vertexCount++] = entry;
            }
            block.pixelLightCount = int32_t(pointers.size());

            const int vertexBeforeDuplicate = vertexCount;
            bool droppedByDuplicate = false;
            if (BlendApplies(lights, lastPixel, int(count)))
            {
                const float b = Blend(lights, lastPixel);
                block.lastPixelLightBlend = b;
                if (!lightmapped)
                {
                    const ActiveLight* entry = entryOf(uint32_t(lastPixel));
                    // A fading directional light gives its remaining share to the harmonics: a
                    // blend of 0.75 adds 0.25 there. Other types are repeated as a vertex light.
                    if (entry->type == kLightDirectional)
                        AddLightToSH(object.bounds, *entry, block.sh, 1.0f - b);
                    else
                    {
                        // The fading pixel light is also the first vertex light.
                        for (int v = std::min(vertexCount, 3); v > 0; --v)
                            vertex[v] = vertex[v - 1];
                        vertex[0] = entry;
                        // With four vertex lights already there, the shift has overwritten the
                        // fourth and the count stays at 4.
                        droppedByDuplicate = vertexCount == 4;
                        vertexCount = std::min(vertexCount + 1, 4);
                    }
                }
            }
            if (vertexCount > 0)
            {
                // The last vertex light of the list as it was, one before it
                // when the duplicate pushed the fourth out.
                const int j = block.pixelLightCount + vertexBeforeDuplicate - 1 - (droppedByDuplicate ? 1 : 0);
                // j is a position in the light list: 2 pixel and 3 vertex lights give 4, while 4
                // and 4 with one pushed out give 6.
                if (BlendApplies(lights, j, int(count)))
                    block.lastVertexLightBlend = Blend(lights, j);
            }
        }
        block.vertexLightCount = vertexCount;
        for (int v = 0; v < vertexCount; ++v)
            pointers.push_back(vertex[v]);

        if ((flags & kForwardLightsProbeLit) != 0 && object.probeUsage == 1)
        {
            const SharedLightData* main = block.mainLight != nullptr ? block.mainLight->light : nullptr;
            SphericalHarmonicsL2 probes;
            if (object.fixedProbe)
            {
                block.mainLightOcclusion = GetProbeOcclusion(settings.probes, object.probeIndex, main);
                GetLightProbeCoefficients(settings.probes, object.probeIndex, probes);
            }
            else
            {
                block.mainLightOcclusion = InterpolateProbeOcclusion(settings.probes, object.coordinates, main);
                InterpolateLightProbes(settings.probes, object.coordinates, probes);
            }
            // Added to the coefficients, which already hold the lights folded in above.
            block.sh.Add(probes);
        }
    }

    // Rounds up to the block's alignment: with an alignment of 8, a size of 13 gives offset 16.
    // Growing the buffer can move it, so earlier blocks should be kept as offsets, not references.
    const size_t offset = (buffer.size() + kBlockAlignment - 1) & ~(kBlockAlignment - 1);
    const size_t size = sizeof(ForwardLightsBlock) + sizeof(const ActiveLight*) * pointers.size();
    // On failure the answer is size_t(-1), which must not be passed to GetForwardLightsBlock.
    if (!buffer.resize_uninitialized(offset + size))
        return size_t(-1);
    std::memcpy(buffer.data() + offset, &block, sizeof(block));
    if (!pointers.empty())
        std::memcpy(buffer.data() + offset + sizeof(block), pointers.data(), sizeof(const ActiveLight*) * pointers.size());
    return offset;
}
