#pragma once
// Everything a render job takes from a node to draw it, in one record. Two
// nodes with equal keys draw alike: the entries built from them share a batch
// class, and the forward job and the draw batcher then let a node follow its
// neighbour without reading it. A value the draw starts to depend on joins
// this record (and is read through it), or neighbours would lend it theirs.
#include <cstdint>
#include <cstring>

#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/meshes/renderers/RenderNode.h"

// A view of the node: the values are read where they are asked for, so
// comparing the keys of a long run of alike nodes reads no more of them than
// the comparison needs.
class NodeDrawKey
{
public:
    static NodeDrawKey Of(const RenderNode& node) { return NodeDrawKey(node); }

    RenderNodeDrawCallback DrawCallback() const { return m_Node->drawCallback; }
    RenderNodeBatchDrawCallback BatchDrawCallback() const { return m_Node->batchDrawCallback; }
    const ThreadSharedObject* FirstMaterial() const { return m_Node->firstMaterial; }
    uint32_t BatchingFlags() const { return m_Node->batchingFlags; }
    uint32_t PropertyHash() const { return m_Node->propertyHash; }
    float LODFade() const { return m_Node->lodFade; }
    // 0 without LOD fade, 1 fading in, 3 fading out.
    uint32_t FadeBits() const { return LODFade() != 0.0f ? (LODFade() < 0.0f ? 3u : 1u) : 0u; }
    // Static lightmap index in the low half, realtime in the high.
    uint32_t LightmapWord() const { return GetNodeLightmapWord(*m_Node); }
    uint16_t StaticLightmapIndex() const { return m_Node->data.lightmapIndex; }
    uint16_t RealtimeLightmapIndex() const { return m_Node->data.lightmapIndexDynamic; }
    int16_t LightProbeProxyVolumeIndex() const { return m_Node->lightProbeProxyVolumeIndex; }
    bool Mirrored() const { return (m_Node->transformType & kMirrorScaleBit) != 0; }
    // Whether a draw sends the node's own lightmap scale-offsets rather than
    // the identity; only then are they part of the key.
    [[gnu::always_inline]] bool SendsLightmapST() const
    {
        return !DrawsIdentityLightmapST(LightmapWord(), m_Node->data.staticBatchInfo.subMeshCount);
    }
    const Vector4f& LightmapST() const { return m_Node->data.lightmapST; }
    const Vector4f& LightmapSTDynamic() const { return m_Node->data.lightmapSTDynamic; }
    // The reflection-probe blend's inputs: usage (renderer flags bits
    // 14-15), the bounds it blends over, the anchor probe's slot and
    // importance. The bounds count only where a blend is made.
    uint32_t ReflectionProbeUsage() const { return (m_Node->data.rendererFlags >> kRendererReflectionProbeUsageShift) & 3u; }
    const AABB& ReflectionProbeBounds() const { return m_Node->reflectionProbeBounds; }
    int16_t ReflectionProbeSlot() const { return m_Node->reflectionProbeIndices[0]; }
    int16_t ReflectionProbeImportance() const { return m_Node->reflectionProbeIndices[1]; }
    // The light-probe blend's inputs: usage (renderer flags bits 16-17), the
    // tetrahedron and its weights, which count only where probes are blended.
    uint32_t LightProbeUsage() const { return (m_Node->data.rendererFlags >> kRendererLightProbeUsageShift) & 3u; }
    int32_t LightProbeTetrahedron() const { return m_Node->lightProbeTetrahedron; }
    const Vector4f& LightProbeWeights() const { return m_Node->lightProbeWeights; }
    bool BlendsLightProbes() const { return (LightProbeUsage() == 1 || LightProbeUsage() == 2) && LightProbeTetrahedron() >= 0; }

    // The one comparison. The fade compares as a value (as it is sent and as
    // its keywords are chosen); the scale-offsets bit for bit, as they are
    // sent, and only where a draw sends them: most nodes never touch their
    // line.
    bool operator==(const NodeDrawKey& o) const
    {
        if (DrawCallback() != o.DrawCallback() || BatchDrawCallback() != o.BatchDrawCallback() || FirstMaterial() != o.FirstMaterial() ||
            BatchingFlags() != o.BatchingFlags() || PropertyHash() != o.PropertyHash() || LODFade() != o.LODFade() ||
            LightmapWord() != o.LightmapWord() || LightProbeProxyVolumeIndex() != o.LightProbeProxyVolumeIndex() || Mirrored() != o.Mirrored())
            return false;
        if (ReflectionProbeUsage() != o.ReflectionProbeUsage() || ReflectionProbeSlot() != o.ReflectionProbeSlot() ||
            ReflectionProbeImportance() != o.ReflectionProbeImportance() ||
            (ReflectionProbeUsage() != 0 && std::memcmp(&ReflectionProbeBounds(), &o.ReflectionProbeBounds(), sizeof(AABB)) != 0))
            return false;
        if (LightProbeUsage() != o.LightProbeUsage() || BlendsLightProbes() != o.BlendsLightProbes() ||
            (BlendsLightProbes() && (LightProbeTetrahedron() != o.LightProbeTetrahedron() ||
                                     std::memcmp(&LightProbeWeights(), &o.LightProbeWeights(), sizeof(Vector4f)) != 0)))
            return false;
        const bool sends = SendsLightmapST();
        if (sends != o.SendsLightmapST())
            return false;
        return !sends || (std::memcmp(&LightmapST(), &o.LightmapST(), sizeof(Vector4f)) == 0 &&
                          std::memcmp(&LightmapSTDynamic(), &o.LightmapSTDynamic(), sizeof(Vector4f)) == 0);
    }
    bool operator!=(const NodeDrawKey& o) const { return !(*this == o); }

private:
    explicit NodeDrawKey(const RenderNode& node)
        : m_Node(&node)
    {
    }
    const RenderNode* m_Node;
};
