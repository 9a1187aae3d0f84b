/*
 * Keeps compact arrays of the scene's reflection probes and works out which two probes light a
 * renderer. RebuildProbeData builds the default entry and then gives each update record a slot in
 * the cube or the card arrays, which UpdateProbeData fills. For a node, ComputeNodeProbeBlend
 * reads its stored bounds, slot and usage, and ComputeProbeBlend picks the probes from the cube
 * arrays and weighs them, falling back on the default blend. Slots are handed out anew by each
 * rebuild, so a slot number is valid only until the next one.
 */
#include "Runtime/camera/lighting/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/camera/probes/ReflectionProbeUpdates.h"
#include "Runtime/camera/renderloop/NodeDrawKey.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/textures/Texture.h"

namespace
{
ReflectionProbes* gReflectionProbes = nullptr;
const int32_t kLinearColorSpace = 1;

// Null both when the id resolves to nothing and when the object is not a texture; the type test is
// what makes the cast valid.
Texture* TextureOf(InstanceID id)
{
    Object* object = ResolvePPtrInstanceID(id);
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

// A texture's decode values with the given intensity; those of no texture
// when there is none.
Vector4f DecodeValuesOf(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return GetTextureDecodeValuesWithIntensity(-1, false, false, intensity);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    return GetTextureDecodeValuesWithIntensity(texture->GetUsageMode(), linear && texture->GetStoredColorSpace() != 0, false, intensity);
}

// Lets UpdateProbeData accept negative box sizes: a size of -4 still gives a half extent of 2.
Vector3f Absolute(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
} // namespace

// Only stores the values; the default entry changes at the next RebuildProbeData.
void ReflectionProbes::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultReflection = texture;
    m_DefaultIntensity = intensity;
}

void ReflectionProbes::RebuildProbeData()
{
    const Texture* texture = TextureOf(m_DefaultReflection);
    ReflectionProbeEntry entry;
    // Infinite extents make the default entry's box reach everywhere.
    const float inf = std::numeric_limits<float>::infinity();
    entry.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(inf, inf, inf));
    entry.textureID = int32_t(texture != nullptr ? texture->GetTextureID().m_ID : GetBuiltinBlackCubeTextureID().m_ID);
    entry.hdrDecode = DecodeValuesOf(texture, m_DefaultIntensity);
    m_Default.entries[0] = m_Default.entries[1] = entry;
    m_Default.blendFactor = 0.0f;

    // The default blend is already complete here. If there are no updates, the arrays stay empty
    // and ComputeProbeBlend answers with that default.
    m_Data.cubeBounds.clear();
    m_Data.cubeData.clear();
    m_Data.cardBounds.clear();
    m_Data.cardData.clear();
    ReflectionProbeUpdates* updates = FindReflectionProbeUpdates();
    if (updates == nullptr)
        return;
    dynamic_array<ReflectionProbeUpdateRecord>& probes = updates->GetProbes();
    m_Data.cubeBounds.reserve(probes.size());
    m_Data.cubeData.reserve(probes.size());
    // Cubes and cards are numbered separately because each slot indexes the arrays of its own
    // type: a cube, a card and a cube get slots 0, 0 and 1.
    int32_t cubes = 0, cards = 0;
    for (ReflectionProbeUpdateRecord& probe : probes)
        UpdateProbeData(probe, probe.type == kProbeTypeCard ? cards++ : cubes++);
}

namespace
{
// A probe's bounds and data reach its slot together, or both keep the size
// they had and the probe is not used.
template<class Bounds, class Data>
bool GrowToSlot(Bounds& bounds, Data& data, int32_t slot)
{
    // Never shrinks: with 3 entries, slot 5 grows both arrays to 6, while slot 1 leaves them at 3.
    // If the second array fails to grow, the first has already changed, so both are set back. They
    // must have equal sizes on entry.
    const size_t before = bounds.size();
    const size_t size = std::max(before, size_t(slot) + 1);
    if (bounds.resize_initialized(size) && data.resize_initialized(size))
        return true;
    bounds.resize_initialized(before);
    data.resize_initialized(before);
    return false;
}
} // namespace

void ReflectionProbes::UpdateProbeData(ReflectionProbeUpdateRecord& probe, int32_t slot)
{
    if (slot == -1)
        return;
    // Set before the arrays grow and put back to -1 if they cannot, so
    // ComputeReflectionProbeAnchor does not choose a probe without data.
    probe.slot = slot;
    const Texture* texture = GetProbeTexture(probe);
    const bool card = probe.type == kProbeTypeCard;
    const int32_t textureID =
        int32_t(texture != nullptr ? texture->GetTextureID().m_ID : (card ? GetBuiltinBlackTextureID() : GetBuiltinBlackCubeTextureID()).m_ID);
    const Vector4f decode = DecodeValuesOf(texture, probe.intensity);
    if (card)
    {
        ReflectionProbeCardBounds bounds;
        bounds.position = probe.position;
        bounds.forward = RotateVectorByQuat(probe.rotation, Vector3f(0.0f, 0.0f, 1.0f));
        ReflectionProbeCardData data;
        // Dividing the axis by the scale makes a projection onto it count in card sizes: with
        // scale 4, a point 4 units along the axis measures 1. The floor of 0.01 also covers zero
        // and negative scales.
        data.right = RotateVectorByQuat(probe.rotation, Vector3f(1.0f, 0.0f, 0.0f)) / std::max(probe.scale.x, 0.01f);
        data.up = RotateVectorByQuat(probe.rotation, Vector3f(0.0f, 1.0f, 0.0f)) / std::max(probe.scale.y, 0.01f);
        data.textureID = textureID;
        data.hdrDecode = decode;
        if (!GrowToSlot(m_Data.cardBounds, m_Data.cardData, slot))
        {
            probe.slot = -1;
            return;
        }
        m_Data.cardBounds[size_t(slot)] = bounds;
        m_Data.cardData[size_t(slot)] = data;
        return;
    }
    // The box offset is not rotated with the probe.
    const AABB bounds(probe.position + probe.boxOffset, Absolute(probe.boxSize * 0.5f));
    ReflectionProbeCubeData data;
    data.textureID = textureID;
    data.hdrDecode = decode;
    // This is the probe's own point, which differs from the centre of its bounds whenever
    // boxOffset is not zero.
    data.position = probe.position;
    data.boxProjection = probe.boxProjection ? 1.0f : 0.0f;
    data.importance = probe.importance;
    if (!GrowToSlot(m_Data.cubeBounds, m_Data.cubeData, slot))
    {
        probe.slot = -1;
        return;
    }
    m_Data.cubeBounds[size_t(slot)] = bounds;
    m_Data.cubeData[size_t(slot)] = data;
}

Texture* ReflectionProbes::GetProbeTexture(const ReflectionProbeUpdateRecord& probe)
{
    switch (probe.mode)
    {
    case kProbeModeCustom:
        return TextureOf(probe.customTexture);
    case kProbeModeRealtime:
        // Tries the assigned target, then the probe's own texture once it is marked valid, then
        // the baked one. A target that no longer resolves falls through to the next choice.
        if (Texture* target = TextureOf(probe.target))
            return target;
        if (probe.textureValid)
            if (Texture* own = TextureOf(probe.ownTexture))
                return own;
        return TextureOf(probe.bakedTexture);
    case kProbeModeBaked:
        return TextureOf(probe.bakedTexture);
    default:
        ErrorString(Format("Unknown probe mode: %d", probe.mode));
        return nullptr;
    }
}

// An anchor whose game object carries a cube probe in use selects that probe directly. Any other
// anchor moves the bounds' centre to its own position and keeps the extents, so overlap is
// measured around the anchor.
ReflectionProbeAnchor ComputeReflectionProbeAnchor(Transform* anchor, const AABB& rendererBounds)
{
    ReflectionProbeAnchor result;
    result.bounds = rendererBounds;
    if (anchor == nullptr)
        return result;
    const InstanceID gameObject = anchor->GetGameObjectInstanceID();
    if (const ReflectionProbeUpdates* updates = FindReflectionProbeUpdates())
        for (const ReflectionProbeUpdateRecord& probe : updates->GetProbes())
            if (probe.type == kProbeTypeCube && probe.slot != -1 && gameObject != kInstanceIDNone && probe.gameObject == gameObject)
            {
                result.slot = int16_t(std::clamp(probe.slot, -1, 32767));
                // Clamped to the 16-bit range, so an importance of 40000 becomes 32767 and stays
                // high instead of wrapping to a negative number.
                result.importance = int16_t(std::clamp(probe.importance, -32768, 32767));
                return result;
            }
    // No terrain module exists to decide otherwise.
    result.bounds.m_Center = anchor->GetPosition();
    return result;
}

namespace
{
// The weight is the volume shared with the renderer's bounds, or 1 for a probe chosen by slot. The
// centre distance is squared, which is enough for ordering.
struct BlendCandidate
{
    int32_t slot;
    float weight;
    int32_t importance;
    float centreDistance;
};

float Volume(const AABB& box)
{
    const Vector3f size = box.m_Extent * 2.0f;
    return size.x * size.y * size.z;
}

float OverlapVolume(const AABB& a, const AABB& b)
{
    float volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = std::max(a.m_Center[axis] - a.m_Extent[axis], b.m_Center[axis] - b.m_Extent[axis]);
        const float high = std::min(a.m_Center[axis] + a.m_Extent[axis], b.m_Center[axis] + b.m_Extent[axis]);
        // A gap on an axis counts as 0; otherwise two negative lengths would multiply to a
        // positive volume.
        volume *= std::max(high - low, 0.0f);
    }
    return volume;
}

bool Overlaps(const AABB& a, const AABB& b)
{
    // Boxes that only touch count as overlapping, although their shared volume is 0;
    // ComputeProbeBlend therefore gives weights a small floor.
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(a.m_Center[axis] - b.m_Center[axis]) > a.m_Extent[axis] + b.m_Extent[axis])
            return false;
    return true;
}

bool Inside(const AABB& inner, const AABB& outer)
{
    for (int axis = 0; axis < 3; ++axis)
        if (inner.m_Center[axis] - inner.m_Extent[axis] < outer.m_Center[axis] - outer.m_Extent[axis] ||
            inner.m_Center[axis] + inner.m_Extent[axis] > outer.m_Center[axis] + outer.m_Extent[axis])
            return false;
    return true;
}

ReflectionProbeEntry EntryOf(const ReflectionProbeDataSet& data, int32_t slot)
{
    ReflectionProbeEntry entry;
    const ReflectionProbeCubeData& cube = data.cubeData[size_t(slot)];
    entry.bounds = data.cubeBounds[size_t(slot)];
    entry.textureID = cube.textureID;
    entry.hdrDecode = cube.hdrDecode;
    entry.position = cube.position;
    entry.boxProjection = cube.boxProjection;
    return entry;
}

// Grown to hold the renderer's probe bounds, for box projection.
void Encapsulate(AABB& box, const AABB& other)
{
    Vector3f low = box.m_Center - box.m_Extent, high = box.m_Center + box.m_Extent;
    for (int axis = 0; axis < 3; ++axis)
    {
        low[axis] = std::min(low[axis], other.m_Center[axis] - other.m_Extent[axis]);
        high[axis] = std::max(high[axis], other.m_Center[axis] + other.m_Extent[axis]);
    }
    box = AABB((low + high) * 0.5f, (high - low) * 0.5f);
}
} // namespace

ReflectionProbeBlend ComputeProbeBlend(const ReflectionProbeDataSet& data, const AABB& probeBounds, int32_t slot, int32_t importance, int32_t usage,
                                       const ReflectionProbeBlend& defaultBlend)
{
    // Taking the smaller size keeps every slot below count valid in both arrays, which EntryOf
    // relies on.
    const size_t count = std::min(data.cubeBounds.size(), data.cubeData.size());
    if (count == 0)
        return defaultBlend;
    dynamic_array<BlendCandidate> candidates(kMemTempAlloc);
    if (slot != -1)
    {
        if (slot < 0 || size_t(slot) >= count)
            return defaultBlend;
        // A probe chosen by slot takes part alone, and the simple usage gives it a factor of 1.
        candidates.push_back(BlendCandidate{slot, 1.0f, importance, 0.0f});
        usage = kReflectionProbesSimple;
    }
    else
        for (size_t i = 0; i < count; ++i)
            if (Overlaps(data.cubeBounds[i], probeBounds))
                candidates.push_back(BlendCandidate{int32_t(i), std::max(OverlapVolume(data.cubeBounds[i], probeBounds), 0.00001f),
                                                    data.cubeData[i].importance,
                                                    SqrMagnitude(data.cubeBounds[i].m_Center - probeBounds.m_Center)});
    if (candidates.empty())
        return defaultBlend;
    // Higher importance comes first, then the larger overlap, then the nearer centre. Overlaps
    // within about 0.003 count as equal: 8 and 8.002 differ by 0.000004 when squared, so distance
    // decides.
    std::sort(candidates.begin(), candidates.end(), [](const BlendCandidate& a, const BlendCandidate& b) {
        if (a.importance != b.importance)
            return a.importance > b.importance;
        const float d = a.weight - b.weight;
        if (d * d > 0.00001f)
            return a.weight > b.weight;
        return a.centreDistance < b.centreDistance;
    });

    ReflectionProbeBlend blend;
    blend.entries[0] = EntryOf(data, candidates[0].slot);
    // With one candidate the second entry is the default's. Only kReflectionProbesBlendAndSkybox
    // gives it a share: bounds half inside the probe get a factor of 0.5, while other usages get
    // 1.
    const bool second = candidates.size() > 1;
    blend.entries[1] = second ? EntryOf(data, candidates[1].slot) : defaultBlend.entries[1];
    // The same floor as the weights have, so flat bounds with no volume give 0.00001 / 0.00001 = 1
    // rather than a division by zero.
    const float v = std::max(Volume(probeBounds), 0.00001f);
    const float w0 = candidates[0].weight;
    if (usage == kReflectionProbesSimple)
        blend.blendFactor = 1.0f;
    else if (second)
    {
        const float w1 = candidates[1].weight;
        const int32_t i0 = candidates[0].importance, i1 = candidates[1].importance;
        const AABB& b0 = data.cubeBounds[size_t(candidates[0].slot)];
        const AABB& b1 = data.cubeBounds[size_t(candidates[1].slot)];
        // The factor is the first probe's share. When it is more important, or equal and inside
        // the second, it gets the part of the bounds it covers: 2 of 8 gives 0.25. Equal probes
        // with neither inside the other split by overlap: 6 and 2 give 0.75. If the second lies
        // inside the first, it takes its covered part and the first keeps the rest: 1 - 2 / 8 =
        // 0.75.
        if (i1 < i0)
            blend.blendFactor = w0 / v;
        else if (i0 == i1 && Inside(b0, b1))
            blend.blendFactor = w0 / v;
        else if (!Inside(b0, b1) && !Inside(b1, b0))
            blend.blendFactor = w0 / (w0 + w1);
        else
            blend.blendFactor = 1.0f - w1 / v;
    }
    else
        blend.blendFactor = usage == kReflectionProbesBlendAndSkybox ? std::clamp(w0 / v, 0.0f, 1.0f) : 1.0f;
    // Done after the weights and on the blend's own copies, so the enlarged boxes affect neither
    // the factor nor the stored bounds.
    for (ReflectionProbeEntry& entry : blend.entries)
        if (entry.boxProjection != 0.0f)
            Encapsulate(entry.bounds, probeBounds);
    return blend;
}

ReflectionProbeBlend ComputeNodeProbeBlend(const ReflectionProbeDataSet& data, const NodeDrawKey& node, const ReflectionProbeBlend& defaultBlend)
{
    const int32_t usage = int32_t(node.ReflectionProbeUsage());
    if (usage == kReflectionProbesOff)
        return defaultBlend;
    return ComputeProbeBlend(data, node.ReflectionProbeBounds(), node.ReflectionProbeSlot(), node.ReflectionProbeImportance(), usage, defaultBlend);
}

// Null before CreateReflectionProbes and after DestroyReflectionProbes.
ReflectionProbes* GetReflectionProbes()
{
    return gReflectionProbes;
}

void CreateReflectionProbes()
{
    if (gReflectionProbes == nullptr)
        gReflectionProbes = NORVA_NEW(ReflectionProbes, kMemRenderer)();
}

void DestroyReflectionProbes()
{
    // The realtime updates and their capture camera go with the probes.
    DestroyReflectionProbeUpdates();
    if (gReflectionProbes != nullptr)
        NORVA_DELETE(gReflectionProbes, kMemRenderer);
    // Clearing the pointer lets CreateReflectionProbes build a new instance later and makes a
    // second destroy skip the delete.
    gReflectionProbes = nullptr;
}
