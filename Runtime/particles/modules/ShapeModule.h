#pragma once
// Where new particles start and which way they leave: seventeen shapes
// (spheres, cones, boxes, circles, a line, meshes).
#include <cstdint>

#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"

struct SkinnedMeshRendererReferenceTag
{
    static const char* TypeName() { return "PPtr<SkinnedMeshRenderer>"; }
};
typedef NamedReference<SkinnedMeshRendererReferenceTag> SkinnedMeshRendererReference;

enum ParticleShapeType : int32_t
{
    kShapeSphere = 0, kShapeSphereSurface, kShapeHemisphere, kShapeHemisphereSurface, kShapeConeBase, kShapeBox, kShapeMesh,
    kShapeConeBaseRim, kShapeConeVolume, kShapeConeVolumeRim, kShapeCircle, kShapeCircleRim, kShapeLine, kShapeMeshRenderer,
    kShapeSkinnedMeshRenderer, kShapeBoxSurface, kShapeBoxEdges,
    kShapeTypeCount
};

class ParticleSystemParticles;
struct ParticleSystemState;
class Matrix4x4f;

// The mesh shapes' cache follows changes of its mesh through the system's
// "OnDidModifyMesh" and "OnDidModifyMeshDelete" messages.
void RegisterParticleMeshShapeMessages();

// The skinned-mesh shape reads a skinned mesh renderer's current pose:
// bone matrices with one influence record per vertex (a uint32 bone index,
// a BoneInfluence2 or a BoneInfluence for 1, 2 or 4 bones), and the weighted
// offsets of the blend shapes in use, one per vertex. Read on job threads
// between the prepare and release calls of the source below.
struct ParticleSkinningData
{
    int32_t bonesPerVertex = 0;
    uint32_t boneCount = 0;
    const Matrix4x4f* boneMatrices = nullptr;
    const void* influences = nullptr;
    uint32_t influenceCount = 0;
    const Vector3f* blendPositions = nullptr;
    const Vector3f* blendNormals = nullptr;
    uint32_t blendCount = 0;
};

// What the skinned-mesh shape needs of skinned mesh renderers. The class
// that provides them installs these; until one does, such a shape emits
// nothing and says so once per module.
struct ParticleSkinnedMeshSource
{
    // The renderer a stored reference names, or null.
    Renderer* (*resolve)(InstanceID renderer);
    // Its shared mesh, or null.
    Mesh* (*getMesh)(Renderer& renderer);
    // Its current pose (null without a mesh), held until released.
    ParticleSkinningData* (*prepareSkinningData)(Renderer& renderer);
    void (*releaseSkinningData)(ParticleSkinningData* data);
};
void SetParticleSkinnedMeshSource(const ParticleSkinnedMeshSource* source);
const ParticleSkinnedMeshSource* GetParticleSkinnedMeshSource();

// One emitting triangle of a mesh shape.
struct ShapeTriangle
{
    ColorRGBA32 color;
    float area;
    uint16_t index[3];
};

// What the mesh shapes emit from: the source mesh's triangles by area and
// the mesh data held around an update's emission. Built at run time only,
// so a copy of the module starts with an empty cache.
struct ShapeMeshCache
{
    Mesh* cachedMesh = nullptr;
    AABB meshBounds = AABB::zero;
    ListNode<Norva::Component> meshUserLink;
    dynamic_array<ShapeTriangle> triangles{kMemParticles};
    uint64_t triangleCount = 0;
    float totalArea = 0.0f;
    SharedMeshData* sharedMeshData = nullptr;
    ParticleSkinningData* skinData = nullptr;
    // A skinned-mesh shape without an installed source has been reported.
    bool reportedNoSkinnedSource = false;

    ShapeMeshCache() = default;
    ShapeMeshCache(const ShapeMeshCache&) {}
    ShapeMeshCache& operator=(const ShapeMeshCache&)
    {
        Reset();
        return *this;
    }
    ~ShapeMeshCache() { Reset(); }
    // Empty, unlinked, and the held mesh data given back.
    void Reset();
    // Gives back the mesh data and skinning data held for an emission.
    void ReleaseHeldData();
};

class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule();
    void CheckConsistency();
    void ResetSeed(uint32_t randomSeed) { random.SetSeed(randomSeed); }

    // Positions and directions of the particles [first, count): a sample of
    // the shape each, scaled by the state's emitter scale and turned by the
    // 3x3 part of `transform`; the particles keep their speed. With
    // assignAxes the axes of rotation follow the directions.
    void InitializeParticles(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& transform, size_t first,
                             bool assignAxes);
    // The local box particles of the shape can reach, travelling `travel`
    // (least, greatest signed distance along their direction); with random
    // directions travel turns into its magnitudes.
    // The common end of every sampler: directions blended, offsets scaled
    // and turned, written into the particles of one group.
    void WriteSamples(const ParticleSystemState& state, ParticleSystemParticles& particles, const Vector3f axes[3], size_t group, Vector3f p[4],
                      Vector3f d[4], float blend, bool assignAxes);
    void GetEmissionBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& scale, float travel[2]) const;

    // --- mesh shapes (types 6, 13 and 14) ---
    bool IsMeshShape() const { return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer; }
    // Finds the source mesh of the type, becomes one of its users (so that
    // its changes reach owner) and rebuilds the triangles.
    void ResolveMeshSource(Norva::Component* owner);
    // The triangles of the cached mesh by area, largest first; a sub-mesh
    // that is not a triangle list or strip, or indices past the vertices,
    // leave the cache empty.
    void BuildTriangleList();
    void ForgetMesh() { meshCache.cachedMesh = nullptr; }
    // The renderer whose materials tint the sub-meshes (types 13 and 14), or null.
    Renderer* GetSourceRenderer() const;
    void DetachFromMesh() { meshCache.meshUserLink.RemoveFromList(); }
    // Main thread, before emission work: holds the mesh data the samplers read.
    // After loading: the mesh shapes resolve their mesh and its cache (the
    // sub-mesh index clamped to the mesh's sub-meshes) for owner.
    void Awake(Norva::Component* owner);
    void AcquireMeshData(Norva::Component* owner);
    void ReleaseMeshData();
    // The mesh branch of InitializeParticles.
    void InitializeMeshParticles(const ParticleSystemState& state, ParticleSystemParticles& particles, const Vector3f axes[3], size_t first,
                                 bool assignAxes);

    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t type;
    float radius;
    float angle;
    float length;
    float boxX;
    float boxY;
    float boxZ;
    float arc;
    int32_t placementMode;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    SkinnedMeshRendererReference m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    float m_MeshScale;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    bool alignToDirection;
    float randomDirectionAmount;
    float sphericalDirectionAmount;

    RandX4 random;
    ShapeMeshCache meshCache;
};

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
        transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
        return;
    }
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(arc, "arc");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_MeshScale, "m_MeshScale");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    transfer.Align();
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // A switch once; data without it had random directions on.
            bool randomDirection = true;
            transfer.Transfer(randomDirection, "randomDirection");
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }
    transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
}
