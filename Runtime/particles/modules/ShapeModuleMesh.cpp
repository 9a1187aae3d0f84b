// The mesh shapes: particles start on the triangles of a mesh, a mesh
// renderer's mesh or a skinned mesh renderer's, at a vertex, on an edge or
// inside a triangle, leaving along the mesh normal and optionally tinted by
// the vertex or material colour.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/VectorKernels.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/VertexChannelAccess.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ShapeModule.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"

namespace ShapeMeshSteps
{
// Per channel t = a x b + 128, (t + (t >> 8)) >> 8.
inline uint8_t MultiplyBytes(uint32_t a, uint32_t b)
{
    // Divides by 255 with rounding but without a division: 255 x 255 gives t = 65153, then (65153
    // + 254) >> 8 = 255. Multiplying by 255 therefore leaves a channel unchanged.
    const uint32_t t = a * b + 128u;
    return uint8_t((t + (t >> 8)) >> 8);
}

// White leaves the other colour as it is, which is why white serves as "no tint" throughout.
inline ColorRGBA32 MultiplyColors(ColorRGBA32 a, ColorRGBA32 b)
{
    return ColorRGBA32(MultiplyBytes(a.r, b.r), MultiplyBytes(a.g, b.g), MultiplyBytes(a.b, b.b), MultiplyBytes(a.a, b.a));
}

inline float Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// The triangles of a strip with their winding kept; degenerate ones dropped.
void AppendStripTriangles(const uint16_t* strip, uint32_t count, dynamic_array<uint16_t>& out)
{
    // The first triangle is complete at the third index, so fewer than three indices give nothing.
    for (uint32_t k = 2; k < count; ++k)
    {
        const uint16_t a = strip[k - 2], b = strip[k - 1], c = strip[k];
        // A skipped triangle still counts for the winding, because the parity below comes from the
        // position in the strip and not from the triangles written.
        if (a == b || b == c || a == c)
            continue;
        // Every second triangle of a strip runs the other way round, so its last two indices are
        // swapped: the strip 0 1 2 3 gives (0, 1, 2) and (1, 3, 2).
        const bool odd = (k & 1u) != 0;
        out.push_back(a);
        out.push_back(odd ? c : b);
        out.push_back(odd ? b : c);
    }
}

// Only the pointer is kept, so the object behind it must stay alive while it is installed. Null
// means that no source is installed.
const ParticleSkinnedMeshSource* gSkinnedMeshSource = nullptr;

// One tint for a whole sub-mesh, taken from the material with the same index. White is returned
// when colours are off, there is no renderer, or the sub-mesh has no material.
ColorRGBA32 SubMeshColor(const ShapeModule& shape, Renderer* renderer, uint32_t subMesh)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    if (!shape.m_UseMeshColors || renderer == nullptr || int32_t(subMesh) >= renderer->GetMaterialCount())
        return white;
    Material* material = renderer->GetMaterial(int32_t(subMesh));
    if (material == nullptr)
        return white;
    // Built on the first call and kept, so the names are not looked up again for each sub-mesh.
    static const FastPropertyName kColor = MakeFastPropertyName("_Color");
    static const FastPropertyName kTintColor = MakeFastPropertyName("_TintColor");
    // _Color wins when a material has both properties.
    if (material->HasProperty(kColor))
        return ColorRGBA32::FromColorRGBAf(material->GetColor(kColor));
    if (material->HasProperty(kTintColor))
        return ColorRGBA32::FromColorRGBAf(material->GetColor(kTintColor));
    return white;
}

// The channels the samplers read, missing ones as one repeated default.
struct MeshChannels
{
    const uint8_t* position;
    // With a stride of 0 each index reads the same default bytes, so Gather needs no branch for a
    // missing channel.
    uint64_t positionStride;
    const uint8_t* normal;
    uint64_t normalStride;
    const uint8_t* color;
    uint64_t colorStride;
    uint32_t vertexCount;
    // Tells whether color points at real vertex colours; if not, the samplers use the triangle's
    // colour instead.
    bool vertexColors;
    // Borrowed from the cache and valid until ReleaseHeldData; null for meshes that are not
    // skinned.
    const ParticleSkinningData* skin;
};

// The initial values are what an unreadable corner yields: the origin, no normal, and white.
struct Corner
{
    Vector3f position{0, 0, 0};
    Vector3f normal{0, 0, 0};
    ColorRGBA32 color{255, 255, 255, 255};
};

// Blend-shape offsets, then the vertex's blended bone matrix. Influences
// past the skin or naming bones past the matrices leave the corner unposed.
void PoseCorner(const ParticleSkinningData& skin, uint32_t index, Corner& corner)
{
    // The offsets go in before the bone matrix so that the matrix moves the shifted vertex. They
    // do not depend on the bone data, so a mesh with blend shapes alone is still deformed.
    if (skin.blendPositions != nullptr && index < skin.blendCount)
    {
        corner.position += skin.blendPositions[index];
        if (skin.blendNormals != nullptr)
            corner.normal += skin.blendNormals[index];
    }
    if (skin.boneMatrices == nullptr || skin.influences == nullptr || index >= skin.influenceCount)
        return;
    // The bone count decides which record type the untyped influence pointer is read as. A single
    // bone has no stored weight and keeps the initial weight of 1; counts other than 1, 2 and 4
    // end here without a matrix.
    const int bones = skin.bonesPerVertex;
    float weight[4] = {1, 0, 0, 0};
    uint32_t bone[4] = {0, 0, 0, 0};
    if (bones == 1)
        bone[0] = static_cast<const uint32_t*>(skin.influences)[index];
    else if (bones == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(skin.influences)[index];
        for (int k = 0; k < 2; ++k)
        {
            weight[k] = b.weight[k];
            bone[k] = uint32_t(b.boneIndex[k]);
        }
    }
    else if (bones == 4)
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(skin.influences)[index];
        for (int k = 0; k < 4; ++k)
        {
            weight[k] = b.weight[k];
            bone[k] = uint32_t(b.boneIndex[k]);
        }
    }
    else
        return;
    // Checked before any matrix is read, and for bones of zero weight too, since the sum below
    // reads the matrix of each bone listed.
    for (int k = 0; k < bones; ++k)
        if (bone[k] >= skin.boneCount)
            return;
    // The matrices are mixed entry by entry with the weights: two bones that move x by 4 and by 0,
    // weighted 0.75 and 0.25, together move it by 3.
    Matrix4x4f m;
    for (int e = 0; e < 16; ++e)
    {
        float sum = 0.0f;
        for (int k = 0; k < bones; ++k)
            sum += weight[k] * skin.boneMatrices[bone[k]].m_Data[e];
        m.m_Data[e] = sum;
    }
    corner.position = m.MultiplyPoint3(corner.position);
    corner.normal = m.MultiplyVector3(corner.normal);
}

// A corner of the held vertex data; an index past it (the mesh changed
// since the triangles were built) reads as the origin.
Corner Gather(const MeshChannels& c, uint32_t index)
{
    Corner corner;
    if (index >= c.vertexCount)
        return corner;
    // Copied bytewise, since a vertex stream does not promise the alignment of a vector. Twelve
    // bytes are the three floats the channel lookup asked for, or the zero default.
    std::memcpy(&corner.position, c.position + index * c.positionStride, 12);
    std::memcpy(&corner.normal, c.normal + index * c.normalStride, 12);
    std::memcpy(&corner.color, c.color + index * c.colorStride, 4);
    if (c.skin != nullptr)
        PoseCorner(*c.skin, index, corner);
    return corner;
}

// Index of the first triangle whose running area reaches target; the last
// one when rounding leaves the target above every sum.
uint64_t PickByArea(const dynamic_array<ShapeTriangle>& triangles, uint64_t count, float target)
{
    // Areas 6, 3 and 1 with target 7 give running sums 6 and 9, so index 1 is returned. count must
    // not be zero, or the last line would wrap around; InitializeMeshParticles returns before that
    // can happen.
    float sum = 0.0f;
    for (uint64_t t = 0; t < count; ++t)
    {
        sum += triangles[size_t(t)].area;
        if (sum >= target)
            return t;
    }
    return count - 1;
}
// The mesh is still the same object, so its triangles are rebuilt from the cached pointer without
// resolving the source again.
void HandleShapeMeshModified(ParticleSystem& system, MessageData&)
{
    // Emission jobs may be walking the triangles.
    ParticleSystem::SyncJobs(false);
    system.GetShapeModule().BuildTriangleList();
}

// The cached pointer is cleared before it can dangle, once running jobs have finished with it. The
// triangles stay, but a null cachedMesh makes InitializeMeshParticles return early, and the next
// AcquireMeshData looks for a source again.
void HandleShapeMeshDeleted(ParticleSystem& system, MessageData&)
{
    ParticleSystem::SyncJobs(false);
    system.GetShapeModule().ForgetMesh();
}
} // namespace ShapeMeshSteps

using namespace ShapeMeshSteps;

void RegisterParticleMeshShapeMessages()
{
    // The messages reach a particle system through the user link that ResolveMeshSource puts on
    // the mesh.
    RegisterMessageHandler<ParticleSystem, &HandleShapeMeshModified>(Messages::kOnDidModifyMesh, Messages::kOnDidModifyMesh.parameterType);
    RegisterMessageHandler<ParticleSystem, &HandleShapeMeshDeleted>(Messages::kOnDidModifyMeshDelete, Messages::kOnDidModifyMeshDelete.parameterType);
}

// Also runs on destruction and when a module is assigned over this one. reportedNoSkinnedSource is
// left alone, so the error is not logged a second time after a reset.
void ShapeMeshCache::Reset()
{
    meshUserLink.RemoveFromList();
    cachedMesh = nullptr;
    meshBounds = AABB::zero;
    triangles.clear();
    triangleCount = 0;
    totalArea = 0.0f;
    ReleaseHeldData();
}

void ShapeModule::ResolveMeshSource(Norva::Component* owner)
{
    ShapeMeshCache& cache = meshCache;
    // Cleared first, so a missing renderer or mesh leaves no mesh and an empty box instead of the
    // previous ones.
    cache.cachedMesh = nullptr;
    cache.meshBounds = AABB::zero;
    if (type == kShapeMeshRenderer)
    {
        if (MeshRenderer* renderer = m_MeshRenderer)
        {
            cache.cachedMesh = renderer->GetSharedMeshID();
            // Renderer types take the renderer's own local box, while a plain mesh uses the mesh's
            // bounds.
            cache.meshBounds = renderer->GetLocalAABB();
        }
    }
    else if (type == kShapeSkinnedMeshRenderer)
    {
        if (Renderer* renderer = GetSourceRenderer())
        {
            // GetSourceRenderer returns a renderer for this type only when a source is installed,
            // so the pointer needs no check here.
            cache.cachedMesh = gSkinnedMeshSource->getMesh(*renderer);
            cache.meshBounds = renderer->GetLocalAABB();
        }
    }
    else
    {
        if (Mesh* mesh = m_Mesh)
        {
            cache.cachedMesh = mesh;
            cache.meshBounds = mesh->GetBounds();
        }
    }
    // Leaves the old mesh's user list before joining the new one; otherwise changes of the old
    // mesh would go on reaching the owner.
    cache.meshUserLink.RemoveFromList();
    if (cache.cachedMesh != nullptr)
    {
        cache.meshUserLink.SetOwner(owner);
        cache.cachedMesh->GetUsers().push_front(cache.meshUserLink);
        const int32_t subMeshes = int32_t(cache.cachedMesh->GetSubMeshCount());
        m_MeshMaterialIndex = std::clamp(m_MeshMaterialIndex, 0, std::max(subMeshes - 1, -1));
        if (subMeshes == 0)
            m_MeshMaterialIndex = -1;
    }
    // Comes last because it reads the cached mesh and the sub-mesh index set above. Without a mesh
    // it just empties the list.
    BuildTriangleList();
}

void SetParticleSkinnedMeshSource(const ParticleSkinnedMeshSource* source)
{
    gSkinnedMeshSource = source;
}

const ParticleSkinnedMeshSource* GetParticleSkinnedMeshSource()
{
    return gSkinnedMeshSource;
}

// A plain mesh has no renderer and gives null, so its triangles are tinted white.
Renderer* ShapeModule::GetSourceRenderer() const
{
    if (type == kShapeMeshRenderer)
        return static_cast<MeshRenderer*>(m_MeshRenderer);
    // The installed source is asked only for a reference that is set.
    if (type != kShapeSkinnedMeshRenderer || gSkinnedMeshSource == nullptr || m_SkinnedMeshRenderer.instanceID == kInstanceIDNone)
        return nullptr;
    return gSkinnedMeshSource->resolve(m_SkinnedMeshRenderer.instanceID);
}

// Rewrites the list that emission jobs walk, so none may be running; the mesh-modified handler
// waits for them first. Areas are measured on the stored positions, before any skinning or
// scaling.
void ShapeModule::BuildTriangleList()
{
    ShapeMeshCache& cache = meshCache;
    cache.triangleCount = 0;
    cache.totalArea = 0.0f;
    cache.triangles.clear();
    Mesh* mesh = cache.cachedMesh;
    if (mesh == nullptr)
        return;
    const SharedMeshData& data = mesh->GetSharedData();
    const StridedChannelPointer positions = data.m_VertexData.GetChannelPointerIfFormat(kVertexChannelPosition, kChannelFormatFloat, 3);
    const uint32_t vertexCount = data.m_VertexData.GetVertexCount();
    // Positions that are not three floats give nothing to measure.
    if (positions.pointer == nullptr || vertexCount == 0)
        return;
    // Unlike the plain returns above, this also forgets the mesh, so the next AcquireMeshData
    // resolves the source afresh. It also discards triangles already added from earlier
    // sub-meshes.
    auto fail = [&]() {
        cache.cachedMesh = nullptr;
        cache.triangles.clear();
        cache.triangleCount = 0;
        cache.totalArea = 0.0f;
    };
    // Declared outside the loop to reuse its storage. indices may point into it, so it must not
    // change until the triangles of that sub-mesh are read.
    dynamic_array<uint16_t> strip(kMemTempAlloc);
    Renderer* colorSource = m_UseMeshColors ? GetSourceRenderer() : nullptr;
    for (uint32_t j = 0; j < data.m_SubMeshes.size(); ++j)
    {
        if (m_UseMeshMaterialIndex && int32_t(j) != m_MeshMaterialIndex)
            continue;
        const SubMesh& sub = data.m_SubMeshes[j];
        // Computed in 64 bits, because a large index count doubled would wrap in 32 bits and pass
        // the size check. An odd first byte is refused as the buffer is read as 16-bit indices.
        const uint64_t end = uint64_t(sub.firstByte) + 2ull * sub.indexCount;
        if (data.m_IndexBuffer.empty() || (sub.firstByte & 1u) != 0 || end > data.m_IndexBuffer.size())
            return fail();
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + sub.firstByte);
        uint32_t count = sub.indexCount;
        // Topology 1 is a strip and is unrolled to a list, 0 is already a list, and any other
        // value empties the whole cache, not just this sub-mesh.
        if (sub.topology == 1)
        {
            strip.clear();
            AppendStripTriangles(indices, count, strip);
            indices = strip.data();
            count = uint32_t(strip.size());
        }
        else if (sub.topology != 0)
            return fail();
        // Stored with each triangle, because the sort below mixes the sub-meshes.
        const ColorRGBA32 color = SubMeshColor(*this, colorSource, j);
        // Left-over indices that do not complete a triangle are ignored: 7 indices give 2
        // triangles.
        for (uint32_t k = 0; k + 2 < count; k += 3)
        {
            ShapeTriangle t;
            t.color = color;
            Vector3f p[3];
            for (int c = 0; c < 3; ++c)
            {
                const uint16_t index = indices[k + uint32_t(c)];
                // Indices past the vertices would read outside the mesh.
                if (index >= vertexCount)
                    return fail();
                t.index[c] = index;
                std::memcpy(&p[c], static_cast<const uint8_t*>(positions.pointer) + index * positions.stride, 12);
            }
            // Half the length of the cross product of two edges: edges (2, 0, 0) and (0, 3, 0)
            // give area 3.
            t.area = 0.5f * Magnitude(Cross(p[1] - p[0], p[2] - p[0]));
            // A NaN or infinite area would spoil the total and, for NaN, break the ordering the
            // sort relies on. With area 0 the triangle adds no weight, but vertex placement can
            // still choose it.
            if (!std::isfinite(t.area))
                t.area = 0.0f;
            // Summed here in index order but in sorted order by PickByArea, so the two float sums
            // can differ slightly; that is why PickByArea falls back to the last triangle.
            cache.totalArea += t.area;
            cache.triangles.push_back(t);
        }
    }
    cache.triangleCount = cache.triangles.size();
    // Largest first, so that PickByArea's walk from the front usually ends early.
    std::sort(cache.triangles.begin(), cache.triangles.end(), [](const ShapeTriangle& a, const ShapeTriangle& b) { return a.area > b.area; });
}

void ShapeModule::Awake(Norva::Component* owner)
{
    if (IsMeshShape())
        ResolveMeshSource(owner);
}

// Pairs with ReleaseMeshData. Data already held makes it return at once, so a second call does not
// take a reference that nobody gives back.
void ShapeModule::AcquireMeshData(Norva::Component* owner)
{
    ShapeMeshCache& cache = meshCache;
    if (!IsMeshShape() || cache.sharedMeshData != nullptr)
        return;
    Renderer* skinned = type == kShapeSkinnedMeshRenderer ? GetSourceRenderer() : nullptr;
    // An unset reference is not reported, since then there is nothing to find.
    if (type == kShapeSkinnedMeshRenderer && gSkinnedMeshSource == nullptr && m_SkinnedMeshRenderer.instanceID != kInstanceIDNone &&
        !cache.reportedNoSkinnedSource)
    {
        cache.reportedNoSkinnedSource = true;
        ErrorStringObject("Particle system shape: no skinned mesh renderer is available in this player, so the skinned mesh shape emits nothing",
                          owner != nullptr ? owner->GetInstanceID() : kInstanceIDNone);
    }
    // The renderer has gone, so its mesh must not be used any longer. Clearing it leads into the
    // resolve below, which finds nothing and empties the triangles.
    if ((type == kShapeMeshRenderer && (MeshRenderer*)m_MeshRenderer == nullptr) || (type == kShapeSkinnedMeshRenderer && skinned == nullptr))
    {
        cache.cachedMesh = nullptr;
        cache.meshBounds = AABB::zero;
    }
    // Tried again on each call while there is no mesh, so a source that turns up later is found
    // without reloading.
    if (cache.cachedMesh == nullptr)
        ResolveMeshSource(owner);
    if (cache.cachedMesh != nullptr)
    {
        // The samplers read this held data instead of the mesh object, so it must be taken before
        // emission starts.
        cache.sharedMeshData = cache.cachedMesh->AcquireSharedMeshData();
        if (skinned != nullptr)
            cache.skinData = gSkinnedMeshSource->prepareSkinningData(*skinned);
    }
}

// Can be called repeatedly: both pointers are cleared after use, so nothing is given back twice.
void ShapeMeshCache::ReleaseHeldData()
{
    if (sharedMeshData != nullptr)
        sharedMeshData->Release(kMemVertexData);
    sharedMeshData = nullptr;
    // A source taken away while data is held cannot be asked to free it;
    // whoever uninstalls it releases its skinning data.
    if (skinData != nullptr && gSkinnedMeshSource != nullptr)
        gSkinnedMeshSource->releaseSkinningData(skinData);
    skinData = nullptr;
}

// Ends only the hold on the data; the mesh, its user link and the triangles stay for the next
// emission.
void ShapeModule::ReleaseMeshData()
{
    meshCache.ReleaseHeldData();
}

// Needs a preceding AcquireMeshData. If mesh data or triangles are missing, the particles keep
// their position, velocity and colour.
void ShapeModule::InitializeMeshParticles(const ParticleSystemState& state, ParticleSystemParticles& particles, const Vector3f axes[3], size_t first,
                                          bool assignAxes)
{
    const ShapeMeshCache& cache = meshCache;
    // The triangle count must not be zero, because it is used as a divisor below.
    if (cache.cachedMesh == nullptr || cache.sharedMeshData == nullptr || cache.triangleCount == 0 || placementMode < 0 || placementMode > 2)
        return;
    static const float kZeros[3] = {0, 0, 0};
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    const VertexData& data = cache.sharedMeshData->m_VertexData;
    MeshChannels c;
    const StridedChannelPointer position = data.GetChannelPointerIfFormat(kVertexChannelPosition, kChannelFormatFloat, 3);
    if (position.pointer == nullptr)
        return;
    const StridedChannelPointer normal = data.GetChannelPointerIfFormat(kVertexChannelNormal, kChannelFormatFloat, 3);
    const StridedChannelPointer color = data.GetChannelPointerIfFormat(kVertexChannelColor, kChannelFormatColor, 4);
    c.position = static_cast<const uint8_t*>(position.pointer);
    c.positionStride = position.stride;
    // Without normals the zero vector is read: the normal offset then has no effect and
    // WriteSamples falls back to +x as direction.
    c.normal = normal.pointer != nullptr ? static_cast<const uint8_t*>(normal.pointer) : reinterpret_cast<const uint8_t*>(kZeros);
    c.normalStride = normal.pointer != nullptr ? normal.stride : 0;
    c.vertexColors = color.pointer != nullptr && m_UseMeshColors;
    c.color = c.vertexColors ? static_cast<const uint8_t*>(color.pointer) : kWhite;
    c.colorStride = c.vertexColors ? color.stride : 0;
    c.vertexCount = data.GetVertexCount();
    c.skin = cache.skinData;

    const size_t count = particles.GetParticleCount();
    const uint64_t triangles = cache.triangleCount;
    for (size_t group = first; group < count; group += 4)
    {
        Vector3f p[4], d[4];
        ColorRGBA32 tint[4];
        uint32_t raw[2][4];
        float u[3][4];
        if (placementMode == 0)
        {
            // Vertex placement needs whole numbers, one for the triangle and one for its corner;
            // the other modes work with fractions.
            RandomGet(random).Store(raw[0]);
            RandomGet(random).Store(raw[1]);
        }
        else
        {
            RandomGetFloat(random).Store(u[0]);
            RandomGetFloat(random).Store(u[1]);
            if (placementMode == 2)
                RandomGetFloat(random).Store(u[2]);
        }
        for (int l = 0; l < 4; ++l)
        {
            if (placementMode == 0)
            {
                // Triangles are equally likely here whatever their area, so a vertex shared by
                // several of them comes up more often. A draw of 10 among 4 triangles picks index
                // 2.
                const ShapeTriangle& t = cache.triangles[size_t(raw[0][l] % triangles)];
                const Corner corner = Gather(c, t.index[raw[1][l] % 3]);
                p[l] = corner.position;
                d[l] = corner.normal;
                tint[l] = c.vertexColors ? corner.color : t.color;
            }
            else
            {
                // Chosen in proportion to area, so large triangles receive more particles and the
                // surface is covered evenly.
                const ShapeTriangle& t = cache.triangles[size_t(PickByArea(cache.triangles, triangles, cache.totalArea * (1.0f - u[0][l])))];
                const Corner k[3] = {Gather(c, t.index[0]), Gather(c, t.index[1]), Gather(c, t.index[2])};
                float w[3];
                if (placementMode == 1)
                {
                    // e walks around the triangle, one unit per edge: 0 to 1 from corner 0 to 1,
                    // then on to corner 2, then back to 0. At e = 1.25 the weights are 0, 0.75 and
                    // 0.25. Each edge gets a third of the range whatever its length.
                    const float e = 3.0f * (1.0f - u[1][l]);
                    w[0] = Clamp01(e - 2.0f) + Clamp01(1.0f - e);
                    w[1] = Clamp01(e) - Clamp01(e - 1.0f);
                    w[2] = Clamp01(e - 1.0f) - Clamp01(e - 2.0f);
                }
                else
                {
                    float a = u[1][l], b = u[2][l];
                    // Two draws cover a square, of which the triangle is one half. Points in the
                    // other half are mirrored back, which keeps the spread even and the third
                    // weight from going negative: 0.75 and 0.5 become 0.25 and 0.5, leaving 0.25.
                    if (a + b > 1.0f)
                    {
                        a = 1.0f - a;
                        b = 1.0f - b;
                    }
                    w[0] = a;
                    w[1] = b;
                    w[2] = 1.0f - a - b;
                }
                p[l] = k[0].position * w[0] + k[1].position * w[1] + k[2].position * w[2];
                d[l] = k[0].normal * w[0] + k[1].normal * w[1] + k[2].normal * w[2];
                if (c.vertexColors)
                {
                    uint32_t sum[4] = {0, 0, 0, 0};
                    for (int v = 0; v < 3; ++v)
                    {
                        // The clamp matters because rounding can leave a weight slightly below
                        // zero, and converting a negative float to unsigned is undefined.
                        // Fractions are cut off, so two white corners at weight 0.5 add up to 127
                        // + 127 = 254.
                        const uint32_t m = uint32_t(std::clamp(w[v], 0.0f, 1.0f) * 255.0f);
                        const ColorRGBA32 weighted = MultiplyColors(k[v].color, ColorRGBA32(uint8_t(m), uint8_t(m), uint8_t(m), uint8_t(m)));
                        sum[0] += weighted.r;
                        sum[1] += weighted.g;
                        sum[2] += weighted.b;
                        sum[3] += weighted.a;
                    }
                    // Capped so that a sum above 255 cannot wrap round to a dark value.
                    tint[l] = ColorRGBA32(uint8_t(std::min(sum[0], 255u)), uint8_t(std::min(sum[1], 255u)), uint8_t(std::min(sum[2], 255u)),
                                          uint8_t(std::min(sum[3], 255u)));
                }
                else
                    tint[l] = t.color;
            }
            // The normal offset is added after the mesh scale and is not multiplied by it: point
            // (1, 0, 0), scale 2, normal (0, 0, 1) and offset 0.5 give (2, 0, 0.5). The emitter
            // scale in WriteSamples later applies to both.
            p[l] = p[l] * m_MeshScale + d[l] * m_MeshNormalOffset;
        }
        WriteSamples(state, particles, axes, group, p, d, randomDirectionAmount, assignAxes);
        // Multiplies the tint into the colour the particle already has, so that colour must be set
        // before this call. Samples past the last particle are skipped, as in WriteSamples.
        for (int l = 0; l < 4 && group + size_t(l) < count; ++l)
            particles.color[group + size_t(l)] = MultiplyColors(particles.color[group + size_t(l)], tint[l]);
    }
}
