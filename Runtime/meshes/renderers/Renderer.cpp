/*
 * Keeps each renderer's scene membership, render data and saved state in step with its game
 * object. State changes only link a renderer into a shared pending list;
 * ProcessPendingRendererRegistrations later walks that list, rechecks the conditions and adds the
 * renderer to the registry or takes it out. Moves and shape changes set dirty flags and queue a
 * bounds update, and UpdateTransformInfo later turns the flags into fresh matrices and boxes. The
 * sort key and the property sheet sit in the block that nodes copy, so both are replaced through
 * the methods here that keep them consistent. Callbacks to listeners and scripts can run in the
 * middle of several methods, which is why handles are cleared and instance IDs saved before them.
 */
#include "Runtime/meshes/renderers/Renderer.h"

#include <new>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IAnimation.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/meshes/GeometryHelpers.h"
#include "Runtime/player/objects/GenericPropertyBinding.h"
#include "Runtime/meshes/renderers/PropertySheetLoans.h"
#include "Runtime/meshes/renderers/RendererAnimationBinding.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Renderer)

namespace
{
// Doubles as the mark that all three bindings are registered: PostInitializeClass sets it last,
// and CleanupClass does nothing while it is null.
GenericPropertyBinding* s_PropertyBinding = nullptr;
RendererAnimationBinding* s_MaterialReferenceBinding = nullptr;
RendererMaterialAnimationBinding* s_MaterialPropertyBinding = nullptr;

// Renderers waiting to join the registry (newest at the front), and those a
// processing walk linked meanwhile, which wait for the next full one.
List<Renderer> s_PendingRenderers;
// A renderer has a single link node, so it waits in this list or in the pending one, not in both.
List<Renderer> s_DeferredRenderers;

float GetReceiveShadowsValue(Object* target)
{
    if (target == nullptr || !target->IsDerivedFrom(TypeOf<Renderer>()))
        return 0.0f;
    return static_cast<Renderer*>(target)->GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadowsValue(Object* target, float value)
{
    if (target == nullptr || !target->IsDerivedFrom(TypeOf<Renderer>()))
        return;
    // Animated floats become a switch with a small dead zone around zero: 0.0005 gives off, 0.5
    // and -1 give on.
    static_cast<Renderer*>(target)->SetReceiveShadows(value < -0.001f || value > 0.001f);
}

// A move leaves the local bounds alone, so TransformMoved is enough here and UpdateLocalAABB is
// not asked for again.
void HandleTransformChanged(Renderer& renderer, MessageData&)
{
    renderer.TransformMoved();
}

void HandleLayersChanged(Renderer& renderer, MessageData&)
{
    // A renderer still waiting to join has no valid handle and is skipped; RefreshRegistryNode
    // reads the layer when it joins.
    const int32_t handle = renderer.GetSceneHandle();
    RendererRegistry& registry = GetRendererRegistry();
    if (registry.IsValidHandle(handle))
        registry.GetNode(handle).layer = renderer.GetLayer();
}
} // namespace

Renderer::Renderer(MemoryLabel label, ObjectCreationMode mode, uint32_t rendererType)
    : Norva::Component(label, mode)
    , BaseRenderer(rendererType)
    , m_Enabled(1)
    , m_Renderable(1)
    , m_Materials(label)
    , m_PendingNode(this)
    , m_SortingLayerID(0)
    , m_SortingOrder(0)
    , m_SortingLayerValue(0)
{
    // Both probe usages start at 1, which sets bits 16 and 14 of the flags (0x14000 together).
    // Transfer keeps these values for fields that the data lacks.
    SetFlagBits(kRendererLightProbeUsageShift, 3, 1);
    SetFlagBits(kRendererReflectionProbeUsageShift, 3, 1);
}

// A live node queue may still read the sheet: it is retired, not freed.
Renderer::~Renderer()
{
    ClearPropertyBlock();
}

void Renderer::InitializeClass()
{
    RegisterMessageHandler<Renderer, &HandleTransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    RegisterMessageHandler<Renderer, &HandleLayersChanged>(Messages::kOnLayersChanged, Messages::kOnLayersChanged.parameterType);
}

void Renderer::PostInitializeClass()
{
    // Without an animation module nothing is created, and a second call finds the bindings in
    // place and leaves them.
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || s_PropertyBinding != nullptr)
        return;
    // The memory is taken before anything is registered, so a failure here leaves no binding half
    // set up.
    void* memory = AllocateMemory(sizeof(GenericPropertyBinding), alignof(GenericPropertyBinding), kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    s_MaterialReferenceBinding = NORVA_NEW(RendererAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(ClassID::Renderer, RendererAnimationBinding::kBindingKind, s_MaterialReferenceBinding);
    s_MaterialPropertyBinding = NORVA_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(ClassID::Renderer, RendererMaterialAnimationBinding::kBindingKind, s_MaterialPropertyBinding);
    s_PropertyBinding = new (memory) GenericPropertyBinding();
    s_PropertyBinding->Register("m_ReceiveShadows", kReceiveShadowsTypeCode, &GetReceiveShadowsValue, &SetReceiveShadowsValue);
    animation->RegisterIAnimationBinding(ClassID::Renderer, kReceiveShadowsBindingKind, s_PropertyBinding);
}

void Renderer::CleanupClass()
{
    if (s_PropertyBinding == nullptr)
        return;
    // The animation module holds raw pointers to the bindings, so they are unregistered before
    // they are deleted below.
    if (IAnimation* animation = GetIAnimation())
    {
        animation->UnregisterIAnimationBinding(ClassID::Renderer, RendererAnimationBinding::kBindingKind);
        animation->UnregisterIAnimationBinding(ClassID::Renderer, RendererMaterialAnimationBinding::kBindingKind);
        animation->UnregisterIAnimationBinding(ClassID::Renderer, kReceiveShadowsBindingKind);
    }
    NORVA_DELETE(s_MaterialReferenceBinding, kMemAnimation);
    NORVA_DELETE(s_MaterialPropertyBinding, kMemAnimation);
    s_MaterialReferenceBinding = nullptr;
    s_MaterialPropertyBinding = nullptr;
    // Built by placement new in memory from AllocateMemory, so it is destroyed and freed in two
    // steps instead of by NORVA_DELETE.
    s_PropertyBinding->~GenericPropertyBinding();
    FreeMemory(s_PropertyBinding, kMemAnimation);
    s_PropertyBinding = nullptr;
}

void Renderer::CleanupBeforeDestroy()
{
    // The static lists link straight into this object; a node left in one would have the next walk
    // call a destroyed renderer.
    m_PendingNode.RemoveFromList();
    // The registry must never keep a destroyed renderer, whatever path
    // brought it here.
    RemoveFromRendererRegistry();
    Super::CleanupBeforeDestroy();
}

// The bits of mode choose the work: 1 skips SetRenderable but reloads the layer value, 2 does only
// the reverse, 4 and 8 do both. The last two steps run for every mode.
void Renderer::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // Passing the current value changes no flag; it makes SetRenderable compare the loaded state
    // with the registry again.
    if ((mode & 1) == 0)
        SetRenderable(m_Renderable != 0);
    if ((mode & 13) != 0)
        ReloadSortingLayerValue();
    // An active renderer is linked even if it is disabled or already registered. The walk sorts
    // that out: it removes the first kind and refreshes the registry node of the second.
    UpdatePendingRegistration(GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy());
    // The key is not serialized, and loading may have changed the order or the layer, so it is
    // made again after the layer value above.
    RecomputeSortKey();
}

void Renderer::ResetForNewObject()
{
    Super::ResetForNewObject();
    // Also marks the bounds dirty, since the material list goes from empty to one slot.
    SetMaterialCount(1);
}

// Leaving the registry can run scripts through BecameInvisible; unlinking afterwards also drops a
// pending link they may have made.
void Renderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    RemoveFromRendererRegistry();
    m_PendingNode.RemoveFromList();
}

void Renderer::SetEnabled(bool enabled)
{
    // The flag is written first because SetRenderable reads it to decide on membership.
    m_Enabled = enabled ? 1 : 0;
    SetRenderable(m_Renderable != 0);
}

// Compares what the renderer should be with whether it holds a handle. Wanted and active but
// unregistered links it for the next walk; registered but no longer wanted, or inactive, removes
// it at once; when both agree nothing happens. A renderer disabled while still pending may stay
// linked, and UpdateRendererRegistration turns it away.
void Renderer::SetRenderable(bool renderable)
{
    m_Renderable = renderable ? 1 : 0;
    const bool registered = GetSceneHandle() != -1;
    if (m_Enabled != 0 && m_Renderable != 0 && GetGameObjectPtr() != nullptr)
    {
        const bool active = GetGameObject().IsActiveInHierarchy();
        // Wanted here, so active alone decides: equal means already in place, or rightly absent.
        if (active == registered)
            return;
        if (active)
        {
            if (!m_PendingNode.IsInList())
                s_PendingRenderers.push_front(m_PendingNode);
            return;
        }
    }
    else if (!registered)
        return;
    RemoveFromRendererRegistry();
    m_PendingNode.RemoveFromList();
    InvokeEvent(kObjectEventRendererChanged1);
}

void Renderer::UpdatePendingRegistration(bool active)
{
    // The list check also covers the deferred list, so a deferred renderer keeps its place there
    // instead of being linked twice.
    if (active && !m_PendingNode.IsInList())
        s_PendingRenderers.push_front(m_PendingNode);
    else if (!active)
        m_PendingNode.RemoveFromList();
}

// Tests every condition afresh, since the renderer may have been disabled or deactivated between
// linking and the walk. A renderer that is already registered keeps its handle and only has its
// node refreshed.
void Renderer::UpdateRendererRegistration()
{
    if (m_Enabled != 0 && m_Renderable != 0 && GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
    {
        AddToRendererRegistry();
        RefreshRegistryNode();
    }
    else
        RemoveFromRendererRegistry();
}

void Renderer::AddToRendererRegistry()
{
    // A handle of -1 means unregistered; the test makes repeated calls harmless to the registry,
    // which sees one entry per renderer.
    if (GetSceneHandle() == -1)
        SetSceneHandle(GetRendererRegistry().AddRenderer(this));
}

// Does nothing without a handle, so the several paths that end a renderer's membership can all
// call it.
void Renderer::RemoveFromRendererRegistry()
{
    const int32_t handle = GetSceneHandle();
    if (handle == -1)
        return;
    // Visibility is noted before the entry goes, and the handle is cleared before the callbacks
    // run: a script that disables the renderer from there finds -1 and does not remove it a second
    // time.
    const bool visible = IsVisibleInScene();
    GetRendererRegistry().RemoveRenderer(handle);
    SetSceneHandle(-1);
    if (visible)
        BecameInvisible();
}

void Renderer::RefreshRegistryNode()
{
    RendererRegistry& registry = GetRendererRegistry();
    const int32_t handle = GetSceneHandle();
    if (!registry.IsValidHandle(handle))
        return;
    SceneNode& node = registry.GetNode(handle);
    // Brings the world box up to date before it is copied into the registry; changes made while
    // unregistered have only left dirty flags behind.
    UpdateTransformInfoIfDirty();
    registry.SetNodeBounds(handle, m_RendererData.worldAABB);
    // The box just written is current, so the node no longer counts as queued for a bounds update.
    node.flags &= uint8_t(~kSceneNodeBoundsQueued);
    const bool willRender = GetGameObjectPtr() != nullptr && (GetGameObject().GetSupportedMessages() & 16) != 0;
    node.flags = uint8_t(willRender ? (node.flags | kSceneNodeWillRenderObject) : (node.flags & ~kSceneNodeWillRenderObject));
    node.layer = GetLayer();
    // The LOD fields are blanked on every refresh, also for a renderer that was registered before.
    node.lodDataSet = 0;
    node.lodGroupIndex = 0;
    node.lodMask = 0;
}

void Renderer::OnSupportedMessagesChanged(uint32_t mask)
{
    Super::OnSupportedMessagesChanged(mask);
    RendererRegistry& registry = GetRendererRegistry();
    const int32_t handle = GetSceneHandle();
    if (!registry.IsValidHandle(handle) || GetGameObjectPtr() == nullptr)
        return;
    // Keeps the same bit as RefreshRegistryNode, for scripts added or removed while the renderer
    // is registered.
    SceneNode& node = registry.GetNode(handle);
    const bool willRender = (GetGameObject().GetSupportedMessages() & 16) != 0;
    node.flags = uint8_t(willRender ? (node.flags | kSceneNodeWillRenderObject) : (node.flags & ~kSceneNodeWillRenderObject));
}

void Renderer::BoundsChanged()
{
    m_RendererData.boundsDirty = 1;
    // Outside the registry the dirty flag is enough: RefreshRegistryNode acts on it when the
    // renderer joins.
    if (GetSceneHandle() != -1)
        GetRendererRegistry().QueueBoundsUpdate(GetSceneHandle());
}

void Renderer::TransformMoved()
{
    m_RendererData.transformDirty = 1;
    if (GetSceneHandle() != -1)
        GetRendererRegistry().QueueBoundsUpdate(GetSceneHandle());
}

void Renderer::TransformChanged()
{
    m_RendererData.transformDirty = 1;
    // Sets the second flag and queues the update, so one call covers both the matrix and the local
    // box.
    BoundsChanged();
}

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    // The ID is copied first because a listener may destroy this renderer; after that no member
    // may be touched, so the check goes by ID and address.
    const InstanceID id = GetInstanceID();
    InvokeEvent(kObjectEventRendererChanged0);
    if (!IsObjectStillRegistered(id, this))
        return;
    MessageData data;
    DispatchMessage(Messages::kOnBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    const InstanceID id = GetInstanceID();
    MessageData data;
    // Scripts may destroy the renderer in this message, so the listeners' event is sent only if it
    // is still registered as an object.
    DispatchMessage(Messages::kOnBecameInvisible, data);
    if (IsObjectStillRegistered(id, this))
        InvokeEvent(kObjectEventRendererChanged1);
}

uint32_t Renderer::GetLayer() const
{
    return GetGameObjectPtr() != nullptr ? GetGameObject().GetLayer() : 0;
}

const char* Renderer::GetOwnerName() const
{
    return GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : nullptr;
}

// Redoes only what the flags ask for, and reads them without clearing them. After a plain move the
// matrix is fetched again, the local box is kept, and the world box is computed from the two.
void Renderer::UpdateTransformInfo()
{
    if (m_RendererData.transformDirty != 0)
    {
        Transform* transform = GetTransformForRendering();
        if (transform != nullptr)
        {
            m_RendererData.transformType = GetTransformType(*transform);
            m_RendererData.worldMatrix = transform->GetLocalToWorldMatrix();
        }
        else
        {
            m_RendererData.transformType = 0;
            m_RendererData.worldMatrix = Matrix4x4f::identity;
        }
    }
    if (m_RendererData.boundsDirty != 0)
        UpdateLocalAABB();
    // Runs whichever flag was set, because the world box depends on both the matrix and the local
    // box.
    TransformAABB(m_RendererData.localAABB, m_RendererData.worldMatrix, m_RendererData.worldAABB);
}

Transform* Renderer::GetTransformForRendering() const
{
    // A sub-mesh count of 0 means not statically batched. Otherwise the vertices are in the batch
    // root's space, so the renderer's own transform would place them wrongly.
    if (GetStaticBatchInfo().subMeshCount == 0)
        return GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    return m_StaticBatchRoot;
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = root;
    // A different root means a different world matrix, even though neither transform has moved.
    TransformChanged();
}

void Renderer::ClearStaticBatchInfo()
{
    m_RendererData.copied.staticBatchInfo = StaticBatchInfo();
    BoundsChanged();
}

// Returns the present sheet only if this renderer holds the sole reference and no queue is
// reading. With a count of 2, or a count of 1 while a queue lives, it installs a copy with the
// same values. A pointer from an earlier call may therefore be out of date; ask again before each
// round of writes.
ShaderPropertySheet* Renderer::GetWritablePropertyBlock()
{
    ShaderPropertySheet*& sheet = m_RendererData.copied.customProperties;
    // Written in place only when nothing else reads it: the device's command
    // stream holds its own reference, a live node queue none.
    if (sheet != nullptr && sheet->GetRefCount() == 1 && !ArePropertySheetsLent())
        return sheet;
    ShaderPropertySheet* fresh = sheet != nullptr ? NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, *sheet)
                                                   : NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    // When the copy cannot be made the old sheet stays in place unchanged, and the caller gets
    // null.
    if (fresh == nullptr)
        return nullptr;
    RetirePropertySheet(sheet);
    sheet = fresh;
    return sheet;
}

void Renderer::ClearPropertyBlock()
{
    ShaderPropertySheet*& sheet = m_RendererData.copied.customProperties;
    RetirePropertySheet(sheet);
    sheet = nullptr;
}

void Renderer::SetCustomProperties(ShaderPropertySheet* sheet)
{
    if (sheet == m_RendererData.copied.customProperties)
        return;
    // The renderer's own reference, given up later by ClearPropertyBlock. Passing null simply
    // clears the sheet.
    if (sheet != nullptr)
        sheet->Retain();
    ClearPropertyBlock();
    m_RendererData.copied.customProperties = sheet;
}

bool GetRendererLocalAABB(GameObject& gameObject, AABB& out)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr)
    {
        out = AABB::zero;
        return false;
    }
    // Called directly and not through the dirty flags, so the box is current even for a renderer
    // that no frame has updated.
    renderer->UpdateLocalAABB();
    const AABB& local = renderer->GetLocalAABBNoUpdate();
    // Only a box with no extent on all three axes is refused; a flat one such as (1, 1, 0) passes.
    if (local.m_Extent == Vector3f(0.0f, 0.0f, 0.0f))
    {
        out = AABB::zero;
        return false;
    }
    // Renderer space into the space of the transform it draws with.
    Transform* own = gameObject.GetTransform();
    Matrix4x4f matrix = own != nullptr ? own->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    // Goes from own space to world and then into the drawing transform's space. With the object at
    // x = 12 and its batch root at x = 10, neither rotated nor scaled, a box centred on 0 comes
    // out centred on x = 2. If the root is gone the box stays in world space, as the identity
    // would have it.
    if (Transform* drawnWith = renderer->GetTransformForRendering())
    {
        Matrix4x4f toDrawn = drawnWith->GetWorldToLocalMatrix();
        toDrawn *= matrix;
        matrix = toDrawn;
    }
    TransformAABB(local, matrix, out);
    return true;
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    StaticBatchInfo& batch = m_RendererData.copied.staticBatchInfo;
    // A batch range of 5 sub-meshes with 3 materials becomes 3. The cast loses nothing, as the
    // size is below a 16-bit count here.
    if (batch.subMeshCount > m_Materials.size())
        batch.subMeshCount = static_cast<uint16_t>(m_Materials.size());
}

void Renderer::SetMaterialCount(int32_t count)
{
    if (count < 0)
        count = 0;
    if (size_t(count) == m_Materials.size())
        return;
    // Added slots are empty references. On failure the method returns before the batch range and
    // the bounds are touched.
    if (!m_Materials.resize_filled(static_cast<size_t>(count), PPtr<Material>()))
    {
        ErrorStringObject("Renderer: not enough memory for the material list.", GetInstanceID());
        return;
    }
    StaticBatchInfo& batch = m_RendererData.copied.staticBatchInfo;
    // Shrinking the list may leave the batch range longer than the list, so it is cut here as in
    // CheckConsistency.
    if (batch.subMeshCount > m_Materials.size())
        batch.subMeshCount = static_cast<uint16_t>(m_Materials.size());
    BoundsChanged();
}

Material* Renderer::GetMaterialInstance(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
        return nullptr;
    Object* current = PPtr<Object>(m_Materials[static_cast<size_t>(index)].GetInstanceID());
    // The slot is resolved as a plain object and its type checked, so an ID that leads to
    // something other than a material counts as an empty slot.
    Material* source = current != nullptr && current->IsDerivedFrom(TypeOf<Material>()) ? static_cast<Material*>(current) : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(source, *this);
    // The slot is rewritten only when a new instance was made; a material that is already this
    // renderer's own comes back as source.
    if (instance != nullptr && instance != source)
        SetMaterial(PPtr<Material>(instance->GetInstanceID()), index);
    return instance;
}

void Renderer::SetMaterial(PPtr<Material> material, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
        return;
    m_Materials[static_cast<size_t>(index)] = material;
}

void Renderer::SetReceiveShadows(bool receive)
{
    SetFlagBits(8, 1, receive ? 1 : 0);
}

// The stored ID is stable while the value gives the layer's place in the order, so the value is
// looked up again. The sort key is not touched: callers follow with RecomputeSortKey.
void Renderer::ReloadSortingLayerValue()
{
    const TagManager* tags = GetTagManager();
    m_SortingLayerValue = int16_t(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID)) : 0);
}

void Renderer::RecomputeSortKey()
{
    // Layer 1 with order -2 gives 0x80017FFE, above layer 0 with order 5 at 0x80008005: the layer
    // outweighs any order, and the bias lets signed values compare as unsigned.
    m_RendererData.copied.sortKey = ComputeSortKey(m_SortingLayerValue, m_SortingOrder);
}

void Renderer::SetSortingLayerID(int32_t id)
{
    if (id == m_SortingLayerID)
        return;
    const TagManager* tags = GetTagManager();
    // ID 0 is accepted without a lookup, so it works without a tag manager too; any other ID needs
    // one that knows it. A refused ID leaves the old layer and key.
    if (id != 0 && (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(uint32_t(id))))
    {
        ErrorStringObject("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list).", GetInstanceID());
        return;
    }
    m_SortingLayerID = id;
    ReloadSortingLayerValue();
    RecomputeSortKey();
}

void Renderer::SetSortingLayerName(const LabelledString& name)
{
    const TagManager* tags = GetTagManager();
    // Without a tag manager the name cannot be resolved and the renderer goes to layer 0.
    SetSortingLayerID(tags != nullptr ? int32_t(tags->GetSortingLayerUniqueIDFromName(name)) : 0);
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    RecomputeSortKey();
}

void ProcessPendingRendererRegistrations(bool includeDeferred)
{
    // Deferred renderers are put behind the pending ones, so a full walk takes them last.
    if (includeDeferred)
        s_PendingRenderers.splice_back(s_DeferredRenderers);
    // Each entry is unlinked before its registration runs; renderers linked
    // meanwhile go to the front, behind the walk, and are left for later.
    ListNode<Renderer>* node = s_PendingRenderers.first();
    while (node != nullptr)
    {
        // Read before the unlinking, which takes away the node's place in the list.
        ListNode<Renderer>* next = s_PendingRenderers.next(node);
        node->RemoveFromList();
        node->GetOwner()->UpdateRendererRegistration();
        node = next;
    }
    // If registering B links C, C sits at the front and the walk ends without it; it moves to the
    // deferred list and waits for a call with true, even if further calls with false come first.
    s_DeferredRenderers.splice_back(s_PendingRenderers);
}

size_t GetPendingRendererRegistrationCount()
{
    return s_PendingRenderers.size() + s_DeferredRenderers.size();
}

// Mode bytes are stored one per field; only their low bits enter the flags,
// and a field missing from older data keeps the constructed value.
template<class TransferFunction>
void Renderer::TransferMode(TransferFunction& transfer, const char* name, uint32_t shift, uint32_t mask, uint32_t metaFlags)
{
    // Starts from the current bits, so writing stores them and reading has a value to fall back
    // on. A stored byte of 5 read with mask 3 enters the flags as 1.
    uint8_t value = uint8_t(GetFlagBits(shift, mask));
    transfer.Transfer(value, name, metaFlags);
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.LastFieldWasRead())
            SetFlagBits(shift, mask, value);
    }
}

// Covers what is saved; the sort key, the layer value and the property sheet are left out, and
// AwakeAfterLoad rebuilds the first two. The names and the order of the calls define the data
// layout, so changing either affects data already saved.
template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    bool enabled = m_Enabled != 0;
    transfer.Transfer(enabled, "m_Enabled", 1);
    if constexpr (TransferFunction::kIsReading)
    {
        // A missing field leaves the flag as it was; only 0 or 1 is stored.
        if (transfer.LastFieldWasRead())
            m_Enabled = enabled ? 1 : 0;
    }
    TransferMode(transfer, "m_CastShadows", kRendererCastShadowsShift, 3, 0);
    TransferMode(transfer, "m_ReceiveShadows", 8, 1, kMetaHideInJsonAsBool);
    TransferMode(transfer, "m_MotionVectors", kRendererMotionVectorsShift, 3, 0);
    TransferMode(transfer, "m_LightProbeUsage", kRendererLightProbeUsageShift, 3, 0);
    TransferMode(transfer, "m_ReflectionProbeUsage", kRendererReflectionProbeUsageShift, 3, 0);
    // Ends the run of one-byte fields, so the lightmap indices behind it start aligned.
    transfer.Align();
    RendererCopiedData& data = m_RendererData.copied;
    transfer.Transfer(data.lightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(data.lightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(data.lightmapST, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(data.lightmapSTDynamic, "m_LightmapTilingOffsetDynamic", 0x800001);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(data.staticBatchInfo, "m_StaticBatchInfo", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_RendererData.probeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_RendererData.lightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    // The 16-bit sorting order would otherwise leave whatever a derived class transfers next
    // unaligned.
    transfer.Align();
}

NORVA_IMPLEMENT_TRANSFER(Renderer)
