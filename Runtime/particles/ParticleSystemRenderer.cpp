/*
 * Keeps the stored settings of a particle renderer and the mesh state derived from them. The
 * transfer reads and writes the settings, CheckConsistency brings them into range, and
 * AwakeAfterLoad turns the stored mesh references into a compacted array with links into the
 * meshes' user lists. Through those links a mesh's change or deletion comes back to the handlers
 * registered in InitializeClass, which rebuild the array or empty the mesh's slots. The renderer
 * starts out not renderable, and UpdateRendererRegistration turns it on once a particle system
 * sits on the same game object. The links are taken out again before destruction.
 */
#include "Runtime/particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/core/math/TriangleStrip.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/particles/ParticleStoredValues.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(ParticleSystemRenderer)
NORVA_IMPLEMENT_OBJECT_FACTORY(ParticleSystemRenderer)

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode, kRendererTypeParticle), m_LayoutCustomStreams(false), m_StreamFlags(0), m_VertexStride(0), m_LargestMeshExtent(0.0f),
      m_UsedMeshes{nullptr, nullptr, nullptr, nullptr},
      m_MeshTriangleLists{dynamic_array<uint16_t>(kMemDynamicArray), dynamic_array<uint16_t>(kMemDynamicArray), dynamic_array<uint16_t>(kMemDynamicArray),
                          dynamic_array<uint16_t>(kMemDynamicArray)},
      m_MeshLinks{ListNode<Norva::Component>(this), ListNode<Norva::Component>(this), ListNode<Norva::Component>(this),
                  ListNode<Norva::Component>(this)}
{
    SetStoredDefaults();
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetFlagBits(kRendererReflectionProbeUsageShift, 3, 0);
    // Drawn only once a registration update finds the particle system.
    SetRenderable(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

namespace ParticleRendererSteps
{
void HandleUsedMeshModified(ParticleSystemRenderer& renderer, MessageData&)
{
    renderer.OnUsedMeshModified();
}

void HandleUsedMeshDeleted(ParticleSystemRenderer& renderer, MessageData& data)
{
    renderer.OnUsedMeshDeleted(static_cast<const Mesh*>(data.GetObject()));
}
} // namespace ParticleRendererSteps

void ParticleSystemRenderer::InitializeClass()
{
    RegisterRendererListCullingCallback(kRendererTypeParticle, &ParticleSystemRenderer::PrepareRenderers);
    RegisterMessageHandler<ParticleSystemRenderer, &ParticleRendererSteps::HandleUsedMeshModified>(Messages::kOnDidModifyMesh,
                                                                                                   Messages::kOnDidModifyMesh.parameterType);
    RegisterMessageHandler<ParticleSystemRenderer, &ParticleRendererSteps::HandleUsedMeshDeleted>(Messages::kOnDidModifyMeshDelete,
                                                                                                  Messages::kOnDidModifyMeshDelete.parameterType);
}

// The link nodes are members of this object but hang in lists that the meshes own, so they come
// out before the base class cleans up.
void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    for (ListNode<Norva::Component>& link : m_MeshLinks)
        link.RemoveFromList();
    for (Mesh*& mesh : m_UsedMeshes)
        mesh = nullptr;
    Super::CleanupBeforeDestroy();
}

void ParticleSystemRenderer::OnUsedMeshModified()
{
    // The change may have altered the sub-mesh count, which decides whether a mesh takes a slot,
    // so the filter and the compaction run again for the whole array.
    RebuildMeshList();
}

// A null mesh matches each filled slot. A mesh named by several slots loses them all: with A, B, A
// the deletion of A leaves null, B, null, and GetUsedMeshCount then answers 0. The stored
// references in m_Mesh are not touched.
void ParticleSystemRenderer::OnUsedMeshDeleted(const Mesh* mesh)
{
    // The other slots keep their places: with the first one gone nothing draws.
    for (int k = 0; k < kMaxMeshes; ++k)
    {
        if (m_UsedMeshes[k] == nullptr || (mesh != nullptr && m_UsedMeshes[k] != mesh))
            continue;
        m_UsedMeshes[k] = nullptr;
        m_MeshLinks[k].RemoveFromList();
        m_MeshTriangleLists[k].resize_uninitialized(0);
    }
}

void ParticleSystemRenderer::CleanupClass()
{
    UnregisterRendererListCullingCallback(kRendererTypeParticle, &ParticleSystemRenderer::PrepareRenderers);
}

void ParticleSystemRenderer::SetStoredDefaults()
{
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = 0;
    m_MinParticleSize = 0.0f;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_RenderAlignment = 0;
    m_Pivot = Vector3f(0, 0, 0);
    m_UseCustomVertexStreams = false;
    m_VertexStreamMask = kDefaultVertexStreams;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    SetStoredDefaults();
    m_LayoutCustomStreams = false;
    // Zero cannot match the flags UpdateVertexFormat compares, as those have the position bit set,
    // so the next preparation builds the layout anew.
    m_StreamFlags = 0;
    m_VertexStride = 0;
    m_LargestMeshExtent = 0.0f;
    for (Mesh*& mesh : m_UsedMeshes)
        mesh = nullptr;
    for (ListNode<Norva::Component>& link : m_MeshLinks)
        link.RemoveFromList();
    m_WorldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The comparisons are turned so that a NaN falls through to the bound: NaN > 0 is false and
    // gives 0. The minimum is settled first because the maximum is raised to it: 0.3 and 0.1
    // become 0.3 and 0.3.
    m_MinParticleSize = m_MinParticleSize > 0.0f ? m_MinParticleSize : 0.0f;
    m_MaxParticleSize = m_MinParticleSize < m_MaxParticleSize ? m_MaxParticleSize : m_MinParticleSize;
    m_NormalDirection = m_NormalDirection >= 0.0f ? std::min(m_NormalDirection, 1.0f) : 0.0f;
    // No order is defined past the youngest-last mode: such data draws unsorted.
    if (m_SortMode > 3)
        m_SortMode = 0;
}

// Widens the material list to two, since the trails draw as sub-mesh 1, and derives the mesh
// array, which is not stored.
void ParticleSystemRenderer::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    if (GetMaterialCount() <= 1)
        SetMaterialCount(2);
    RebuildMeshList();
}

// Skipped slots leave no gaps: null, A, a mesh of two sub-meshes, A gives A, A and then two nulls,
// with link 0 alone in A's user list. Old links come out before new ones go in, because a node can
// hang in one list at a time.
void ParticleSystemRenderer::RebuildMeshList()
{
    m_LargestMeshExtent = 0.0f;
    int used = 0;
    for (Mesh*& mesh : m_UsedMeshes)
        mesh = nullptr;
    for (ListNode<Norva::Component>& link : m_MeshLinks)
        link.RemoveFromList();
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        Mesh* mesh = m_Mesh[j];
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        ConvertStripMesh(mesh->GetSharedData(), m_MeshTriangleLists[used]);
        // One link per mesh, however many slots name it: its messages come once.
        if (std::find(m_UsedMeshes, m_UsedMeshes + used, mesh) == m_UsedMeshes + used)
            mesh->GetUsers().push_front(m_MeshLinks[used]);
        m_UsedMeshes[used++] = mesh;
        const Vector3f& extent = mesh->GetBounds().m_Extent;
        // The length of the extent vector, so (3, 4, 0) counts as 5; the largest over the used
        // meshes is kept.
        m_LargestMeshExtent = std::max(m_LargestMeshExtent, std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z));
    }
    for (int k = used; k < kMaxMeshes; ++k)
        m_MeshTriangleLists[k].resize_uninitialized(0);
}

void ParticleSystemRenderer::ConvertStripMesh(const SharedMeshData& data, dynamic_array<uint16_t>& triangles)
{
    // Emptied, its memory kept: the list is rebuilt when the meshes are
    // loaded or changed (RebuildMeshList), not at each preparation.
    triangles.resize_uninitialized(0);
    if (data.m_SubMeshes.empty())
        return;
    const SubMesh& sub = data.m_SubMeshes[0];
    // Other topologies keep an empty list. An odd byte offset cannot be read as 16-bit indices,
    // and the end is computed in 64 bits so that a huge index count cannot wrap past the check:
    // offset 4 with 5 indices needs 14 bytes.
    if (sub.topology != kPrimitiveTriangleStrip || (sub.firstByte & 1u) != 0 || uint64_t(sub.firstByte) + 2ull * sub.indexCount > data.m_IndexBuffer.size())
        return;
    const uint16_t* strip = reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + sub.firstByte);
    const size_t count = CountStripTriangles(strip, sub.indexCount) * 3;
    if (count == 0 || !triangles.resize_uninitialized(count))
        return;
    ConvertStripToTriangleList(strip, sub.indexCount, triangles.data());
}

// Counts up to the first null and so relies on RebuildMeshList packing the slots; a hole left by a
// deletion hides the meshes behind it.
int ParticleSystemRenderer::GetUsedMeshCount() const
{
    int count = 0;
    while (count < kMaxMeshes && m_UsedMeshes[count] != nullptr)
        ++count;
    return count;
}

void ParticleSystemRenderer::UpdateRendererRegistration()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->QueryComponent<ParticleSystem>() != nullptr)
    {
        SetRenderable(true);
        BoundsChanged();
    }
    else
    {
        UpdatePendingRegistration(false);
    }
    Super::UpdateRendererRegistration();
}

// One field list serves reading, writing and the float walk, so a field added here joins all
// three. The strings are the names the data is stored under.
template<class TransferFunction>
void ParticleSystemRenderer::TransferOwnFields(TransferFunction& transfer)
{
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_RenderAlignment, "m_RenderAlignment");
    transfer.Transfer(m_Pivot, "m_Pivot", kMetaAABBVector);
    transfer.Transfer(m_UseCustomVertexStreams, "m_UseCustomVertexStreams");
    // The bool before takes one byte; the padding puts the mask back on a boundary.
    transfer.Align();
    transfer.Transfer(m_VertexStreamMask, "m_VertexStreamMask");
}

void ParticleSystemRenderer::VisitStoredFloats(bool (*visitor)(void* context, const std::string& path, float& value), void* context)
{
    auto call = [visitor, context](const std::string& path, float& value) { return visitor(context, path, value); };
    StoredFloatWalk<decltype(call)> walk(call);
    TransferOwnFields(walk);
}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    // The system's update jobs read the renderer's settings.
    if (GameObject* gameObject = GetGameObjectPtr())
        if (const ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>(); system != nullptr && system->GetManagerIndex() >= 0)
            ParticleSystem::SyncJobs(true);
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    static const char* const kMeshNames[kMaxMeshes] = {"m_Mesh", "m_Mesh1", "m_Mesh2", "m_Mesh3"};
    // These fields are plain values without object references, so a remapping pass has nothing to
    // do in them; the mesh references below go through in each pass.
    if constexpr (!TransferFunction::kIsRemap)
    {
        // A value read as not finite takes what the field held before,
        // before the range checks see it.
        if constexpr (TransferFunction::kIsReading)
            ReadWithStoredFloatRepair(
                *this, "ParticleSystemRenderer", [&] { TransferOwnFields(transfer); }, [this](auto& walk) { this->TransferOwnFields(walk); });
        else
            TransferOwnFields(transfer);
    }
    for (int i = 0; i < kMaxMeshes; ++i)
        transfer.Transfer(m_Mesh[i], kMeshNames[i]);
    // Runs after the fields are read, as it tests the mask: version 1 data with mask 31 turns
    // custom streams on, with 27 the switch stays as it is.
    if constexpr (TransferFunction::kIsConverting)
    {
        // Before the switch existed, any mask but the default meant custom streams.
        if (transfer.IsVersionSmallerOrEqual(1) && m_VertexStreamMask != kDefaultVertexStreams)
            m_UseCustomVertexStreams = true;
    }
}

NORVA_IMPLEMENT_TRANSFER(ParticleSystemRenderer)
