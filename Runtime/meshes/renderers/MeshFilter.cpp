/*
 * Keeps a mesh reference on a game object and copies it into the MeshRenderer of the same object,
 * which resolves it in UpdateCachedMesh. The copy is made on load, when a component is added and
 * in SetSharedMesh, and it is emptied when the game object is about to go. These paths end by
 * sending kOnMeshFilterChanged, provided the filter has a game object and is still registered.
 */
#include "Runtime/meshes/renderers/MeshFilter.h"

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(MeshFilter)
NORVA_IMPLEMENT_OBJECT_FACTORY(MeshFilter)

namespace
{
// The message data is not looked at, so a renderer added after the filter gets the mesh whatever
// else was added before it.
void HandleComponentAdded(MeshFilter& filter, MessageData&)
{
    filter.AssignMeshToRenderer();
}

void DispatchFilterChanged(Norva::Component& component)
{
    MessageData data;
    component.DispatchMessage(Messages::kOnMeshFilterChanged, data);
}
} // namespace

MeshFilter::MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

MeshFilter::~MeshFilter() = default;

void MeshFilter::InitializeClass()
{
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterMessageHandler<MeshFilter, &HandleComponentAdded>(Messages::kOnDidAddComponent, Messages::kOnDidAddComponent.parameterType);
}

void MeshFilter::CleanupClass()
{
    UnregisterFieldRenames("MeshFilter");
}

void MeshFilter::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::WillDestroyGameObject()
{
    Super::WillDestroyGameObject();
    ClearRendererMesh();
}

void MeshFilter::AssignMeshToRenderer()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    // The id is read up front because the filter may be gone after the renderer calls; the check
    // below then reads no member of it. The message goes out even when the renderer already had
    // the mesh.
    const InstanceID id = GetInstanceID();
    if (MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>())
    {
        if (renderer->GetSharedMeshID() != m_Mesh)
        {
            renderer->SetMeshReference(m_Mesh);
            renderer->UpdateCachedMesh();
        }
    }
    if (IsObjectStillRegistered(id, this))
        DispatchFilterChanged(*this);
}

// Empties only the renderer's reference. m_Mesh keeps its value, so a later AssignMeshToRenderer
// hands the same mesh over again.
void MeshFilter::ClearRendererMesh()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    const InstanceID id = GetInstanceID();
    if (MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>())
    {
        if (!renderer->GetSharedMeshID().IsNull())
        {
            renderer->SetMeshReference(PPtr<Mesh>());
            renderer->UpdateCachedMesh();
        }
    }
    if (IsObjectStillRegistered(id, this))
        DispatchFilterChanged(*this);
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    // Without a game object the mesh is only stored; AssignMeshToRenderer passes it on once there
    // is one.
    if (GetGameObjectPtr() == nullptr)
        return;
    const InstanceID id = GetInstanceID();
    if (MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>())
    {
        renderer->SetMeshReference(m_Mesh);
        renderer->UpdateCachedMesh();
    }
    if (IsObjectStillRegistered(id, this))
        DispatchFilterChanged(*this);
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

NORVA_IMPLEMENT_TRANSFER(MeshFilter)
