#pragma once
// The renderer of the particle system on the same game object: render mode,
// sorting, screen-size limits, stretching, alignment, pivot, custom vertex
// streams and up to four meshes, plus the world bounds the system computes.
// Two material slots: the particles', then the trails'.
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/renderers/Renderer.h"

class Mesh;

enum ParticleRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};

class ParticleSystemRenderer : public Renderer
{
    NORVA_DECLARE_OBJECT(ParticleSystemRenderer, Renderer)
    NORVA_DECLARE_TRANSFER(ParticleSystemRenderer)
public:
    static constexpr int kMaxMeshes = 4;
    // Position, normal, colour and the first texture coordinates.
    static constexpr int32_t kDefaultVertexStreams = 27;

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void UpdateRendererRegistration() override;

    // The meshes of the mesh render mode that exist and have one sub-mesh,
    // compacted to the front in slot order.
    void RebuildMeshList();
    int GetUsedMeshCount() const;
    Mesh* GetUsedMesh(int index) const { return m_UsedMeshes[index]; }
    float GetLargestMeshExtent() const { return m_LargestMeshExtent; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    void SetWorldBounds(const AABB& bounds) { m_WorldBounds = bounds; }

    uint16_t m_RenderMode;
    uint16_t m_SortMode;
    float m_MinParticleSize;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
    int32_t m_RenderAlignment;
    Vector3f m_Pivot;
    bool m_UseCustomVertexStreams;
    int32_t m_VertexStreamMask;
    PPtr<Mesh> m_Mesh[kMaxMeshes];

private:
    void SetStoredDefaults();

    bool m_LayoutCustomStreams;
    uint32_t m_StreamFlags;
    uint16_t m_VertexStride;
    float m_LargestMeshExtent;
    Mesh* m_UsedMeshes[kMaxMeshes];
    AABB m_WorldBounds;
};
