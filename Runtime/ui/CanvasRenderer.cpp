/*
 * Keeps what one UI element draws with and copies it into the render list of the canvas it belongs
 * to. The setters store a value, raise bits in m_DirtyFlags and, through MarkDirty, put the
 * renderer in the manager's dirty set; SyncToRecords later writes what the bits name into the main
 * and pop records and raises the list's own bits. Renderer and list point at each other: the list
 * holds pointers to the handles inside the renderer, and each handle holds the index of its
 * record, so whichever side goes first must detach the other. Moves to another canvas and changes
 * of order only mark lists for an order rebuild, and Register ties the element to a list.
 */
#include "Runtime/ui/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasManager.h"

NORVA_IMPLEMENT_OBJECT(UI::CanvasRenderer)
NORVA_IMPLEMENT_OBJECT_FACTORY(UI::CanvasRenderer)

namespace UI
{
namespace
{
void HandleTransformChanged(CanvasRenderer& renderer, MessageData& data)
{
    // The message's integer is the set of change bits that OnTransformChanged tests.
    renderer.OnTransformChanged(data.GetInt());
}

void HandleGroupChanged(CanvasRenderer& renderer, MessageData&)
{
    renderer.OnCanvasGroupChanged();
}

void HandleHierarchyChanged(CanvasRenderer& renderer, MessageData&)
{
    renderer.OnCanvasHierarchyChanged();
}

// A record's new colour; answers the list bit it raises: new draw colours,
// or new batches where the alpha crossed zero.
uint16_t RecolourRecord(UIRecordColor& record, const ColorRGBAf& color)
{
    // Compared before the old colour is overwritten. Alpha 0.5 to 0.2 stays drawn and answers the
    // colour bit; 0.5 to 0 hides the element and answers the batch bit.
    const bool sameSide = (record.color.a > 0.0f) == (color.a > 0.0f);
    record.color = color;
    return sameSide ? kListColorsDirty : kListBatchesDirty;
}

// Marks the canvas's order dirty and, going up from its parent canvas, each
// parent's, stopping after the first whose record list is not empty.
void MarkOrderUpFrom(Canvas* canvas)
{
    // Callers pass the result of a lookup that may have found no canvas.
    if (canvas == nullptr)
        return;
    canvas->MarkOrderDirty();
    for (Canvas* parent = canvas->GetParentCanvas(); parent != nullptr; parent = parent->GetParentCanvas())
    {
        // Marked before the test, so the parent that stops the walk is marked too. With C inside B
        // (no records) inside A (records) inside R, a change in C marks C, B and A but not R.
        parent->MarkOrderDirty();
        if (!parent->GetRenderList().records.empty())
            break;
    }
}
} // namespace

void CanvasRenderList::Clear()
{
    // The handles live inside the renderers and outlast this list's contents, so each is detached
    // before the array is emptied; otherwise a renderer would go on indexing records that are
    // gone. Null entries are the holes UnregisterHandle leaves.
    for (CanvasRendererHandle* handle : handles)
        if (handle != nullptr)
            handle->Detach();
    // Each record owns one reference to its mesh data, taken in SyncToRecords. It has to be given
    // back here, since emptying the array would lose the pointer.
    for (UIRenderRecord& record : records)
        if (record.meshData != nullptr)
        {
            record.meshData->Release(kMemVertexData);
            record.meshData = nullptr;
        }
    handles.clear();
    records.clear();
    colors.clear();
    // The renderers' own shares of these totals are not touched here; Register zeroes a renderer's
    // share when it joins a list again.
    vertexCount = indexCount = 0;
}

void CanvasRenderList::Release()
{
    // Runs first because it needs the arrays to detach the handles and return the mesh references;
    // after that only their memory is left to free.
    Clear();
    handles.clear_and_free();
    records.clear_and_free();
    colors.clear_and_free();
}

UIRenderRecord& CanvasRenderList::AddRecord()
{
    // Colours sit in an array of their own that runs parallel to the records: one index serves
    // both, so the two must always grow and empty together.
    colors.emplace_back();
    return *records.emplace_back();
}

// A new renderer has no canvas and no bits raised. Setters called before it has one only collect
// bits in m_DirtyFlags, which stay until a sync can use them.
CanvasRenderer::CanvasRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Color(1, 1, 1, 1), m_DirtyFlags(0), m_CanvasID(kInstanceIDNone), m_CanvasCache(nullptr), m_CanvasCacheGeneration(0),
      m_DirtySlotCanvas(kInstanceIDNone), m_DirtySlot(0), m_MeshData(nullptr), m_SubMeshes(kMemRenderer), m_Materials(kMemRenderer),
      m_PopMaterials(kMemRenderer), m_TextureID(0), m_AlphaTextureID(0), m_TexelSize(0, 0, 0, 0), m_IsAlpha8Texture(false), m_Cull(false),
      m_HasRectClipping(false), m_ClipRect(0, 0, 0, 0), m_HasPopInstruction(false), m_VertexCountInCanvas(0), m_IndexCountInCanvas(0),
      m_CanvasMoved(false)
{
}

CanvasRenderer::~CanvasRenderer()
{
    // Never left in a dirty set it could be read from after it is gone.
    if (m_DirtySlotCanvas != kInstanceIDNone)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->UnmarkRendererDirty(*this);
    // Does nothing if CleanupBeforeDestroy has already run, as the pointer is null by then.
    ReleaseMesh();
}

void CanvasRenderer::InitializeClass()
{
    RegisterMessageHandler<CanvasRenderer, &HandleTransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    RegisterMessageHandler<CanvasRenderer, &HandleGroupChanged>(Messages::kOnCanvasGroupChanged, nullptr);
    RegisterMessageHandler<CanvasRenderer, &HandleHierarchyChanged>(Messages::kOnCanvasHierarchyChanged, nullptr);
}

void CanvasRenderer::CleanupClass()
{
}

Canvas* CanvasRenderer::GetCanvas() const
{
    // The id is what decides the canvas; the pointer is only a cache of its lookup.
    if (m_CanvasID == kInstanceIDNone)
        return nullptr;
    const uint32_t generation = Canvas::GetDestructionGeneration();
    // The generation is compared before the cached pointer is followed, so once the count has
    // moved on the old pointer is not read and the id is looked up afresh.
    if (m_CanvasCache != nullptr && m_CanvasCacheGeneration == generation && m_CanvasCache->GetInstanceID() == m_CanvasID)
        return m_CanvasCache;
    Object* object = FindObjectByInstanceID(m_CanvasID);
    // A missing object, or one that is no canvas, is cached as null. Null fails the test above, so
    // the next call searches again.
    m_CanvasCache = object != nullptr && object->Is<Canvas>() ? static_cast<Canvas*>(object) : nullptr;
    m_CanvasCacheGeneration = generation;
    return m_CanvasCache;
}

Canvas* CanvasRenderer::FindNearestCanvas() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    // Starts at the element's own game object, so a canvas beside the renderer wins over one
    // further up. The depth limit ends the walk even if the parent chain were to loop.
    for (int depth = 0; t != nullptr && depth < 100000; ++depth, t = t->GetParent())
        if (GameObject* owner = t->GetGameObjectPtr())
            if (Canvas* canvas = owner->QueryComponent<Canvas>())
                return canvas;
    return nullptr;
}

void CanvasRenderer::ForgetCanvas(Canvas& canvas)
{
    // A renderer that has since moved to another canvas keeps its new one. The handles and the
    // dirty set are left as they are.
    if (m_CanvasID == canvas.GetInstanceID())
        m_CanvasID = kInstanceIDNone;
}

void CanvasRenderer::MarkDirty(uint16_t bits)
{
    // Raised before the canvas is looked up, so a change made without a canvas is remembered
    // though no set holds the renderer yet.
    m_DirtyFlags = uint16_t(m_DirtyFlags | bits);
    Canvas* canvas = GetCanvas();
    if (canvas == nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkRendererDirty(canvas, *this);
}

void CanvasRenderer::ReleaseMesh()
{
    // Gives back only the renderer's own reference. A record holds a separate one and keeps its
    // mesh until it is synced or unregistered.
    if (m_MeshData != nullptr)
    {
        m_MeshData->Release(kMemVertexData);
        m_MeshData = nullptr;
    }
}

// --- element state ---

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    // Stored first, as both the direct write below and a later sync read the colour from this
    // field.
    m_Color = color;
    // With nothing else waiting for the sync, the colour goes straight into
    // the records the vertex jobs read: a menu recolouring hundreds of
    // elements a frame then visits each renderer once, not again in the
    // canvas update.
    if (m_DirtyFlags == 0 && WriteColorToRecords())
        return;
    MarkDirty(kDirtyRebuildBatches | kDirtyColor);
}

bool CanvasRenderer::WriteColorToRecords()
{
    // A false answer from this method means nothing was written, and the caller must mark the
    // renderer dirty instead.
    if (!m_MainHandle.IsAttached() || GetCanvasManagerPtr() == nullptr)
        return false;
    CanvasRenderList& list = *m_MainHandle.list;
    Canvas* canvas = GetCanvas();
    // FindCanvasAndMarkOrder can change the canvas while the handle still points into the old
    // list. The colour then waits for the sync rather than going into a list the element is
    // leaving.
    if (canvas == nullptr || &canvas->GetRenderList() != &list)
        return false;
    // What the sync would wait for: both game objects active.
    const GameObject* go = GetGameObjectPtr();
    const GameObject* canvasObject = canvas->GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || canvasObject == nullptr || !canvasObject->IsActiveInHierarchy())
        return false;
    // The last build's vertex jobs may still read the records (a build
    // keeps its context until its jobs were waited on).
    if (canvas->GetBatchData().context != nullptr)
        canvas->SyncBatchJobs();
    uint16_t listBits = 0;
    // The pop record shows the same colour, so both are written. An unattached pop handle fails
    // the list test and is skipped.
    for (const CanvasRendererHandle* handle : {&m_MainHandle, &m_PopHandle})
        if (handle->list == &list && handle->recordIndex >= 0 && size_t(handle->recordIndex) < list.colors.size())
            listBits = uint16_t(listBits | RecolourRecord(list.colors[size_t(handle->recordIndex)], m_Color));
    list.dirtyFlags |= listBits;
    return true;
}

void CanvasRenderer::EnableRectClipping(const Vector4f& rect)
{
    // The same rectangle counts as no change only while clipping is on: DisableRectClipping keeps
    // the old one in m_ClipRect, and turning clipping on again with it must still mark.
    if (m_HasRectClipping && rect.x == m_ClipRect.x && rect.y == m_ClipRect.y && rect.z == m_ClipRect.z && rect.w == m_ClipRect.w)
        return;
    m_HasRectClipping = true;
    m_ClipRect = rect;
    MarkDirty(kDirtyRebuildBatches | kDirtyClipping);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_HasRectClipping)
        return;
    m_HasRectClipping = false;
    MarkDirty(kDirtyRebuildBatches | kDirtyClipping);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == m_HasPopInstruction)
        return;
    // The pop instruction has a record of its own, which comes from Register and not from a sync,
    // so this asks for an order rebuild instead of raising renderer bits. An attached renderer
    // marks the list it is in now, which may differ from the one GetCanvas leads to.
    m_HasPopInstruction = value;
    if (m_MainHandle.IsAttached())
        m_MainHandle.list->dirtyFlags |= kListOrderDirty;
    else if (Canvas* canvas = GetCanvas())
        canvas->MarkOrderDirty();
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    // A negative count becomes 0, and anything above 65536 becomes 65536.
    count = std::clamp(count, 0, 1 << 16);
    if (size_t(count) == m_Materials.size())
        return;
    // A count that cannot have its room leaves the slots as they were.
    if (!m_Materials.resize_filled(size_t(count), kInstanceIDNone))
        return;
    MarkDirty(kDirtyRebuildBatches | kDirtyMaterials);
}

void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    if (index < 0 || size_t(index) >= m_Materials.size())
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return;
    }
    // Slots hold ids, not pointers. A null material empties its slot but leaves the count alone,
    // so the submesh still counts as an element.
    const InstanceID id = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    if (m_Materials[size_t(index)] == id)
        return;
    m_Materials[size_t(index)] = id;
    MarkDirty(kDirtyRebuildBatches | kDirtyMaterials);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    count = std::clamp(count, 0, 1 << 16);
    if (size_t(count) == m_PopMaterials.size())
        return;
    if (!m_PopMaterials.resize_filled(size_t(count), kInstanceIDNone))
        return;
    // Main and pop materials share one bit; the sync picks the right list for each record.
    MarkDirty(kDirtyRebuildBatches | kDirtyMaterials);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    if (index < 0 || size_t(index) >= m_PopMaterials.size())
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return;
    }
    const InstanceID id = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    if (m_PopMaterials[size_t(index)] == id)
        return;
    m_PopMaterials[size_t(index)] = id;
    MarkDirty(kDirtyRebuildBatches | kDirtyMaterials);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    const uint32_t id = texture != nullptr ? texture->GetTextureID().m_ID : 0;
    bool alpha8 = false;
    if (texture != nullptr && texture->Is<Texture2D>())
        alpha8 = static_cast<Texture2D*>(texture)->GetStoredFormat() == TextureFormat(1);
    // Has to be worked out before the fields are overwritten below.
    const bool changed = id != m_TextureID || alpha8 != m_IsAlpha8Texture;
    m_TextureID = id;
    m_IsAlpha8Texture = alpha8;
    m_TexelSize = texture != nullptr ? Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetDataWidth()),
                                                float(texture->GetDataHeight()))
                                     : Vector4f(0, 0, 0, 0);
    if (changed)
        MarkDirty(kDirtyRebuildBatches | kDirtyMaterials);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const uint32_t id = texture != nullptr ? texture->GetTextureID().m_ID : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    MarkDirty(kDirtyRebuildBatches | kDirtyMaterials);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    ReleaseMesh();
    m_SubMeshes.clear();
    // Without a mesh the bounds stay as reset here; the sync works out corners only where min.x is
    // not above max.x.
    m_MeshBounds.Init();
    if (mesh != nullptr)
    {
        // The reference acquired here belongs to the renderer and is returned by ReleaseMesh.
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetBounds();
        m_MeshBounds = MinMaxAABB(bounds.GetMin(), bounds.GetMax());
        if (mesh->GetSubMeshCount() > uint32_t(kMaxRecordElements))
            WarningStringObject(Format("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.", mesh->GetName(), kMaxRecordElements),
                                mesh->GetInstanceID());
        // Every submesh is kept, but Recount and SyncToRecords stop at kMaxRecordElements, which
        // is why the warning speaks of ignored ones.
        for (uint32_t i = 0; i < mesh->GetSubMeshCount(); ++i)
        {
            const SubMesh& sub = mesh->GetSubMesh(i);
            m_SubMeshes.push_back(UISubMesh{sub.firstByte, sub.indexCount, sub.firstVertex, sub.vertexCount});
        }
    }
    MarkDirty(kDirtyRebuildBatches | kDirtyMesh | kDirtyMeshBounds | kDirtyBounds);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    // Written straight to the field and not through SetColor, so it marks nothing by itself; the
    // same goes for emptying m_Materials. The mark at the end follows for that reason.
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Materials.clear();
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    MarkDirty(0xc6d);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    // A culled element keeps its record, but at the next sync its vertices and indices leave the
    // canvas's totals.
    m_Cull = cull;
    MarkDirty(kDirtyRebuildBatches | kDirtyCull);
}

// --- records ---

void CanvasRenderer::Register(Canvas& canvas, Which which)
{
    // Adds one record for the handle that which names, so an element with a pop instruction
    // registers twice. The handle must be free: it is overwritten here without being detached from
    // an earlier list.
    Canvas* current = GetCanvas();
    if (current != &canvas)
    {
        if (current != nullptr)
            if (CanvasManager* manager = GetCanvasManagerPtr())
                manager->UnmarkRendererDirty(current, *this);
        m_CanvasID = canvas.GetInstanceID();
    }
    CanvasRenderList& list = canvas.GetRenderList();
    list.AddRecord();
    CanvasRendererHandle& handle = which == kMain ? m_MainHandle : m_PopHandle;
    list.handles.push_back(&handle);
    handle.list = &list;
    // Indices are taken after the pushes: joining a list of four records gives record index 4,
    // which is also the record's first draw order.
    handle.recordIndex = int32_t(list.records.size() - 1);
    handle.handleIndex = int32_t(list.handles.size() - 1);
    handle.absoluteDepth = -1;
    list.records.back().order = uint32_t(handle.recordIndex);
    list.dirtyFlags |= kListAllDirty;
    // With its old share forgotten, the next Recount adds the element's full counts instead of a
    // difference from a list it was in before.
    m_VertexCountInCanvas = m_IndexCountInCanvas = 0;
    // The new record is blank until a sync fills it, so the renderer has to enter the dirty set
    // now.
    MarkDirty(0xbff);
}

void CanvasRenderer::UnregisterHandle(CanvasRendererHandle& handle)
{
    if (!handle.IsAttached())
        return;
    CanvasRenderList& list = *handle.list;
    // The record and the handle slot are blanked, not erased, so the indices held by the list's
    // other handles stay right.
    if (handle.recordIndex >= 0 && size_t(handle.recordIndex) < list.records.size())
    {
        UIRenderRecord& record = list.records[size_t(handle.recordIndex)];
        if (record.meshData != nullptr)
        {
            record.meshData->Release(kMemVertexData);
            record.meshData = nullptr;
        }
        // The record stays in the list until the next order rebuild: it must
        // not draw meanwhile.
        record.elementCount = 0;
        record.cull = true;
    }
    if (handle.handleIndex >= 0 && size_t(handle.handleIndex) < list.handles.size())
        list.handles[size_t(handle.handleIndex)] = nullptr;
    list.dirtyFlags |= kListAllDirty;
    // Comes last, because the steps above still read the handle's indices.
    handle.Detach();
}

void CanvasRenderer::Recount()
{
    Canvas* canvas = GetCanvas();
    if (canvas == nullptr || !m_MainHandle.IsAttached())
        return;
    uint32_t v = 0, i = 0;
    // A culled element counts as zero, and submeshes beyond the record's limit are left out as
    // they are never drawn.
    if (!m_Cull)
        for (size_t k = 0; k < m_SubMeshes.size() && k < size_t(kMaxRecordElements); ++k)
        {
            v += m_SubMeshes[k].vertexCount;
            i += m_SubMeshes[k].indexCount;
        }
    // The mesh is drawn a second time for the pop, so a quad of 4 vertices and 6 indices counts as
    // 8 and 12.
    if (m_HasPopInstruction)
    {
        v *= 2;
        i *= 2;
    }
    CanvasRenderList& list = *m_MainHandle.list;
    // Swaps the element's old share for the new one without walking the list: a total of 1000 with
    // a share going from 40 to 60 becomes 1000 - 40 + 60 = 1020. This holds only while
    // m_VertexCountInCanvas is exactly what was last added.
    list.vertexCount = list.vertexCount - m_VertexCountInCanvas + v;
    list.indexCount = list.indexCount - m_IndexCountInCanvas + i;
    m_VertexCountInCanvas = v;
    m_IndexCountInCanvas = i;
}

void CanvasRenderer::PrefetchSyncTargets() const
{
    // Only warms the cache for a coming SyncToRecords; it changes nothing and may be left out
    // without changing a result.
    if (const GameObject* go = GetGameObjectPtr())
        go->PrefetchActiveState();
    const CanvasRenderList* list = m_MainHandle.list;
    if (list != nullptr && m_MainHandle.recordIndex >= 0 && size_t(m_MainHandle.recordIndex) < list->records.size())
        __builtin_prefetch(&list->colors[size_t(m_MainHandle.recordIndex)]);
}

void CanvasRenderer::SyncToRecords()
{
    if (!m_MainHandle.IsAttached() || m_DirtyFlags == 0)
        return;
    GameObject* go = GetGameObjectPtr();
    // An inactive element returns with its bits still raised, so the change is not lost. Bits in
    // kDirtySyncWhenInactive go through regardless.
    if ((go == nullptr || !go->IsActiveInHierarchy()) && (m_DirtyFlags & kDirtySyncWhenInactive) == 0)
        return;
    CanvasRenderList& list = *m_MainHandle.list;
    const uint16_t bits = m_DirtyFlags;
    const bool rebuild = (bits & kDirtyRebuildBatches) != 0;
    // The product takes a point from the element's space to the world and then into the root's
    // space. An unscaled, unrotated element at world x 110 under a root at x 100 lands at x 10. It
    // is built once and used for both records.
    Matrix4x4f transform = list.rootWorldToLocal;
    if ((bits & kDirtyTransform) != 0)
        if (Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
            transform *= t->GetLocalToWorldMatrix();
    float inheritedAlpha = 1.0f;
    if ((bits & kDirtyInheritedAlpha) != 0)
    {
        Canvas* canvas = GetCanvas();
        Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
        inheritedAlpha = GetGroupAlpha(t, canvas != nullptr ? canvas->GetTransformPtr() : nullptr, 1.0f);
    }
    // Both bits change what the element adds to the canvas's totals, and the old share is still in
    // the m_ fields here.
    if ((bits & (kDirtyCull | kDirtyMesh)) != 0)
        Recount();
    CanvasRendererHandle* targets[2] = {&m_MainHandle, m_PopHandle.IsAttached() ? &m_PopHandle : nullptr};
    for (int t = 0; t < 2; ++t)
    {
        CanvasRendererHandle* handle = targets[t];
        // Skips a missing pop record, and a handle whose list or index does not fit the list being
        // written.
        if (handle == nullptr || handle->list != &list || handle->recordIndex < 0 || size_t(handle->recordIndex) >= list.records.size())
            continue;
        UIRenderRecord& record = list.records[size_t(handle->recordIndex)];
        UIRecordColor& colours = list.colors[size_t(handle->recordIndex)];
        const dynamic_array<InstanceID>& materials = t == 0 ? m_Materials : m_PopMaterials;
        // Only the mesh and material steps read the lists: a colour's sync
        // stays off their memory.
        auto elementCount = [&] { return uint32_t(std::min<size_t>(std::min(m_SubMeshes.size(), materials.size()), size_t(kMaxRecordElements))); };
        bool batches = false;
        if ((bits & kDirtyOrder) != 0)
        {
            record.order = uint32_t(handle->recordIndex);
            batches = true;
        }
        if ((bits & kDirtyTransform) != 0)
        {
            record.transform = transform;
            // The rebuild bit decides whether a new position disturbs the batches.
            // OnTransformChanged leaves it out when the whole canvas moved, so the record is
            // refreshed and the batches stay.
            batches = batches || rebuild;
        }
        if ((bits & kDirtyCull) != 0)
        {
            record.cull = m_Cull;
            batches = true;
        }
        if ((bits & kDirtyMesh) != 0)
        {
            // The record takes a reference of its own, and takes it before letting go of the old
            // one, so syncing the same data again never drops the count in between.
            if (m_MeshData != nullptr)
                m_MeshData->Retain();
            if (record.meshData != nullptr)
                record.meshData->Release(kMemVertexData);
            record.meshData = m_MeshData;
            // Slots past the last submesh are blanked, so nothing of a longer earlier mesh
            // remains.
            for (size_t k = 0; k < size_t(kMaxRecordElements); ++k)
                record.subMeshes[k] = k < m_SubMeshes.size() ? m_SubMeshes[k] : UISubMesh();
            // An element needs both a submesh and a material: three submeshes with one material
            // give one element. The material step below works this out again, since either list
            // can change alone.
            record.elementCount = elementCount();
            batches = true;
        }
        if ((bits & kDirtyMeshBounds) != 0)
        {
            record.localBounds = m_MeshBounds;
            batches = true;
        }
        // Must follow the transform and mesh bounds steps, as it reads both back from the record.
        if ((bits & kDirtyBounds) != 0)
        {
            MinMaxAABB bounds;
            const MinMaxAABB& local = record.localBounds;
            if (local.m_Min.x <= local.m_Max.x)
                for (int corner = 0; corner < 8; ++corner)
                    bounds.Encapsulate(record.transform.MultiplyPoint3(Vector3f(corner & 1 ? local.m_Max.x : local.m_Min.x,
                                                                                corner & 2 ? local.m_Max.y : local.m_Min.y,
                                                                                corner & 4 ? local.m_Max.z : local.m_Min.z)));
            record.canvasBounds = bounds;
            // The negated halves let one four-part compare, a.rect[0] < b.rect[1], tell whether
            // two rectangles overlap. Bounds from (0, 0) to (10, 5) give (0, 0, -10, -5) here and
            // (10, 5, 0, 0) below.
            record.rect[0] = Vector4f(bounds.m_Min.x, bounds.m_Min.y, -bounds.m_Max.x, -bounds.m_Max.y);
            record.rect[1] = Vector4f(bounds.m_Max.x, bounds.m_Max.y, -bounds.m_Min.x, -bounds.m_Min.y);
            // Flat means lying in the root's own plane, not just being thin: a quad at z 0.0005 is
            // flat, one at z 5 is not.
            record.isFlat = std::fabs(bounds.m_Min.z) <= 0.001f && std::fabs(bounds.m_Max.z) <= 0.001f;
            batches = batches || rebuild;
        }
        if ((bits & kDirtyClipping) != 0)
        {
            record.hasRectClipping = m_HasRectClipping;
            record.clipRect = m_ClipRect;
            batches = batches || rebuild;
        }
        // A colour or alpha that stays on its side of zero keeps the element
        // drawn where it was: only the draw colours change. Crossing zero
        // shows or hides it, which the batches must learn.
        bool colors = false;
        if ((bits & kDirtyColor) != 0)
        {
            if (RecolourRecord(colours, m_Color) == kListColorsDirty)
                colors = true;
            else
                batches = true;
        }
        if ((bits & kDirtyInheritedAlpha) != 0)
        {
            // Compares with the old value, so the assignment has to stay after it.
            if ((colours.inheritedAlpha > 0.0f) == (inheritedAlpha > 0.0f))
                colors = true;
            else
                batches = true;
            colours.inheritedAlpha = inheritedAlpha;
        }
        if ((bits & kDirtyMaterials) != 0)
        {
            for (size_t k = 0; k < size_t(kMaxRecordElements); ++k)
                record.materials[k] = k < materials.size() ? materials[k] : kInstanceIDNone;
            record.elementCount = elementCount();
            record.textureID = m_TextureID;
            record.alphaTextureID = m_AlphaTextureID;
            record.texelSize = m_TexelSize;
            record.isAlpha8Texture = m_IsAlpha8Texture;
            batches = true;
        }
        // A record raises at most one of the two bits, and batches win. Main and pop go through
        // this separately, so the list can still end up with both.
        if (batches)
            list.dirtyFlags |= kListBatchesDirty;
        else if (colors)
            list.dirtyFlags |= kListColorsDirty;
        if ((bits & kRecordLayoutBits) != 0)
            list.dirtyFlags |= kListRecordsChanged;
    }
    // Cleared only after both records are written; the early returns above leave the bits for a
    // later sync.
    m_DirtyFlags = 0;
}

bool CanvasRenderer::IsPixelPerfect() const
{
    Canvas* canvas = GetCanvas();
    return canvas != nullptr && canvas->GetRenderMode() != kWorldSpace && canvas->GetPixelPerfect();
}

// --- lifecycle ---

void CanvasRenderer::FindCanvasAndMarkOrder()
{
    Canvas* found = FindNearestCanvas();
    Canvas* current = GetCanvas();
    if (found != current)
    {
        // The dirty set is looked up by canvas, so the renderer leaves it before the id is
        // replaced. The handles stay attached, and the old record remains in its list.
        if (current != nullptr)
            if (CanvasManager* manager = GetCanvasManagerPtr())
                manager->UnmarkRendererDirty(current, *this);
        m_CanvasID = found != nullptr ? found->GetInstanceID() : kInstanceIDNone;
    }
    MarkOrderUpFrom(found);
}

void CanvasRenderer::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    // An attached renderer already has its records and needs no search; an inactive one is not
    // given a canvas here.
    if (go != nullptr && go->IsActiveInHierarchy() && (mode & 0x1) == 0 && !m_MainHandle.IsAttached())
        FindCanvasAndMarkOrder();
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainHandle.IsAttached())
        m_MainHandle.list->dirtyFlags |= kListOrderDirty;
}

void CanvasRenderer::CleanupBeforeDestroy()
{
    // Looked up before anything is taken apart, because the wait for the jobs below needs it and
    // the id is cleared further down.
    Canvas* canvas = GetCanvas();
    if (m_MainHandle.IsAttached() || m_PopHandle.IsAttached())
    {
        // The batch jobs may be reading this renderer's records.
        if (canvas != nullptr)
            canvas->SyncBatchJobs();
    }
    // Only after the wait: this releases the record's mesh data and changes the record itself.
    UnregisterHandle(m_MainHandle);
    UnregisterHandle(m_PopHandle);
    ReleaseMesh();
    m_SubMeshes.clear();
    m_Materials.clear();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->UnmarkRendererDirty(*this);
    m_CanvasID = kInstanceIDNone;
    Super::CleanupBeforeDestroy();
}

void CanvasRenderer::WillDestroyGameObject()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->UnmarkRendererDirty(*this);
    // Without an id, later marks still raise bits but can no longer put the renderer back into a
    // dirty set.
    m_CanvasID = kInstanceIDNone;
}

void CanvasRenderer::OnTransformChanged(int flags)
{
    // The flag serves one message and is cleared whether or not the short path is taken.
    if (m_CanvasMoved)
    {
        m_CanvasMoved = false;
        if ((flags & kChangedByAncestor) != 0 && !IsPixelPerfect())
        {
            // The element moved along with its canvas, so its record is refreshed without the
            // rebuild bit. A pixel-perfect canvas takes the full path below instead.
            MarkDirty(kDirtyBounds | kDirtyTransform | kDirtyClipping);
            return;
        }
    }
    bool skipMark = false;
    if ((flags & kParentChanged) != 0)
    {
        Canvas* found = FindNearestCanvas();
        // Moved out from under every canvas: the old list must be reordered to let go of the
        // record.
        if (found == nullptr && m_MainHandle.IsAttached())
        {
            m_MainHandle.list->dirtyFlags |= kListOrderDirty;
            skipMark = true;
        }
        else if (found != nullptr)
        {
            FindCanvasAndMarkOrder();
            // FindCanvasAndMarkOrder marked only the new canvas and its parents; the list being
            // left has to be reordered as well.
            if (m_MainHandle.IsAttached() && m_MainHandle.list != &found->GetRenderList())
                m_MainHandle.list->dirtyFlags |= kListOrderDirty;
            skipMark = true;
        }
    }
    if ((flags & kChildOrderChanged) != 0 && m_MainHandle.IsAttached())
    {
        m_MainHandle.list->dirtyFlags |= kListOrderDirty;
        skipMark = true;
    }
    // On a pixel-perfect canvas a move, turn or scaling is also announced as a change of
    // dimensions to the game object's other components.
    if ((flags & (kPositionChanged | kRotationChanged | kScaleChanged)) != 0 && IsPixelPerfect())
        if (GameObject* go = GetGameObjectPtr())
        {
            MessageData data;
            go->DispatchMessage(Messages::kOnRectTransformDimensionsChange, data);
        }
    // Skipped where an order rebuild was asked for above.
    if (!skipMark)
        MarkDirty(kDirtyRebuildBatches | kDirtyBounds | kDirtyTransform | kDirtyClipping);
}

void CanvasRenderer::OnCanvasHierarchyChanged()
{
    Canvas* canvas = GetCanvas();
    if (canvas != nullptr)
    {
        // The parent canvas has to be read before the id is cleared below, and the same holds for
        // leaving the dirty set. The handles stay attached and the raised bits are kept.
        MarkOrderUpFrom(canvas->GetParentCanvas());
        canvas->MarkOrderDirty();
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->UnmarkRendererDirty(canvas, *this);
    }
    m_CanvasID = kInstanceIDNone;
}

template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    // None of the element's draw state is serialized: a loaded renderer starts from the
    // constructor's values until the setters are called.
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(UI::CanvasRenderer)
} // namespace UI
