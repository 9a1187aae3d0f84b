/*
 * Holds the state that drawing components share, packs its small mode fields into one flag word,
 * moves everything through Transfer and exposes receive-shadows to animation. Constructor
 * defaults, setters and stored bytes all meet in m_Flags, each field staying inside its own bits.
 * InitializeClass and CleanupClass manage one binding object for the whole class, with the static
 * pointer as the guard against repeated calls. The static-batch range is cut back to the material
 * list when that list is resized or checked, and it also decides which transform drawing and
 * bounds use.
 */
#include "Runtime/meshes/Renderer.h"

#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IAnimation.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/GenericPropertyBinding.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"

// Material has no class of its own yet; its references are still stored
// under their proper type name. These go once Material is registered.
template<>
const char* GetPPtrTypeString<Material>()
{
    return "PPtr<Material>";
}

// Both specializations stand ahead of the transfer implementation because C++ requires an explicit
// specialization to be declared before the first use that would instantiate the template.
template<>
const char* GetJsonPPtrTypeString<Material>()
{
    return "PPtr<$Material>";
}

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Renderer)

namespace
{
GenericPropertyBinding* s_PropertyBinding = nullptr;

float GetReceiveShadowsValue(Object* target, const BoundCurve&)
{
    if (target == nullptr || !target->IsDerivedFrom(TypeOf<Renderer>()))
        return 0.0f;
    return static_cast<Renderer*>(target)->GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadowsValue(Object* target, const BoundCurve& bound)
{
    if (target == nullptr || !target->IsDerivedFrom(TypeOf<Renderer>()))
        return;
    // Animated values are floats, so a small band around zero counts as off: 0.0005 gives false,
    // while 1 and -1 both give true.
    static_cast<Renderer*>(target)->SetReceiveShadows(bound.value < -0.001f || bound.value > 0.001f);
}
}

Renderer::Renderer(MemoryLabel label, ObjectCreationMode mode)
    : Norva::Component(label, mode)
    , m_Enabled(1)
    , m_Flags(0)
    , m_LightmapIndex(kNoLightmap)
    , m_LightmapIndexDynamic(kNoLightmap)
    , m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f)
    , m_LightmapTilingOffsetDynamic(1.0f, 1.0f, 0.0f, 0.0f)
    , m_Materials(kMemRenderer)
    , m_SortingLayerID(0)
    , m_SortingOrder(0)
{
    // m_Flags starts at 0, so these five calls define every set bit: 0x40, 0x100, 0x400, 0x10000
    // and 0x4000, together 0x14540. TransferMode leaves them in place for fields that were not
    // read.
    SetModeBits(kCastShadowsShift, 3, 1);
    SetReceiveShadows(true);
    SetModeBits(kMotionVectorsShift, 3, 1);
    SetModeBits(kLightProbeUsageShift, 3, 1);
    SetModeBits(kReflectionProbeUsageShift, 3, 1);
}

// A render node may still hold the sheet: only the last release frees it.
// The material list frees its own memory; the base steps release nothing.
Renderer::~Renderer()
{
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release(kMemShader);
    m_CustomProperties = nullptr;
}

void Renderer::SetCustomProperties(ShaderPropertySheet* sheet)
{
    if (sheet == m_CustomProperties)
        return;
    // The new sheet is retained before the old one is released, so nothing reached through the old
    // sheet can take the new one down with it. Setting the sheet already held returned above and
    // leaves the count unchanged.
    if (sheet != nullptr)
        sheet->Retain();
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release(kMemShader);
    m_CustomProperties = sheet;
}

void Renderer::InitializeClass()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation module nothing is allocated, and a binding that already exists is
    // neither replaced nor registered twice.
    if (animation == nullptr || s_PropertyBinding != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(GenericPropertyBinding), alignof(GenericPropertyBinding), kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    s_PropertyBinding = new (memory) GenericPropertyBinding();
    s_PropertyBinding->Register("m_ReceiveShadows", kReceiveShadowsTypeCode, &GetReceiveShadowsValue, &SetReceiveShadowsValue);
    animation->RegisterBinding(ClassID::Renderer, kReceiveShadowsBindingKind, s_PropertyBinding);
}

void Renderer::CleanupClass()
{
    if (s_PropertyBinding == nullptr)
        return;
    // Unregistering comes before the destructor, so the module is not left with a pointer to freed
    // memory. The binding is freed even when the module is already gone.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterBinding(ClassID::Renderer, kReceiveShadowsBindingKind);
    s_PropertyBinding->~GenericPropertyBinding();
    FreeMemory(s_PropertyBinding, kMemAnimation);
    s_PropertyBinding = nullptr;
}

Transform* Renderer::GetTransformForRendering() const
{
    // A range of zero submeshes means the renderer is not batched, whatever root is stored.
    if (m_StaticBatchInfo.subMeshCount == 0)
        return GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    return m_StaticBatchRoot;
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = root;
}

bool GetRendererLocalAABB(GameObject& gameObject, AABB& out)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr)
    {
        out = AABB::zero;
        return false;
    }
    renderer->UpdateLocalAABB();
    const AABB& local = renderer->GetLocalAABB();
    // Only a box that is zero on all three axes is refused; a flat one such as (1, 0, 1) passes.
    if (local.m_Extent == Vector3f(0.0f, 0.0f, 0.0f))
    {
        out = AABB::zero;
        return false;
    }
    // Renderer space into the space of the transform it draws with.
    Transform* own = gameObject.GetTransform();
    Matrix4x4f matrix = own != nullptr ? own->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    if (Transform* drawnWith = renderer->GetTransformForRendering())
    {
        // The product applies the own local-to-world matrix first and then the world-to-local
        // matrix of the drawing transform. For an unbatched renderer both come from the same
        // transform and cancel out. With no drawing transform the box stays in world space, which
        // matches an identity transform.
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
    const size_t count = m_Materials.size();
    // The range only shrinks: 5 submeshes with 3 materials become 3, and a longer list does not
    // widen it.
    if (m_StaticBatchInfo.subMeshCount > count)
        m_StaticBatchInfo.subMeshCount = static_cast<uint16_t>(count);
}

void Renderer::SetMaterialCount(int32_t count)
{
    if (count < 0)
        count = 0;
    if (!m_Materials.resize_filled(static_cast<size_t>(count), PPtr<Material>()))
    {
        // Returning here leaves the batch range as it was, since the list did not take the new
        // size.
        ErrorStringObject("Renderer: not enough memory for the material list.", GetInstanceID());
        return;
    }
    if (m_StaticBatchInfo.subMeshCount > m_Materials.size())
        m_StaticBatchInfo.subMeshCount = static_cast<uint16_t>(m_Materials.size());
}

void Renderer::SetMaterial(PPtr<Material> material, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
        return;
    m_Materials[static_cast<size_t>(index)] = material;
}

void Renderer::SetReceiveShadows(bool receive)
{
    m_Flags = receive ? (m_Flags | kReceiveShadowsBit) : (m_Flags & ~kReceiveShadowsBit);
}

// Mode bytes are stored one per field; only their low bits enter the flags,
// and a field missing from older data keeps the constructed value.
template<class TransferFunction>
void Renderer::TransferMode(TransferFunction& transfer, const char* name, uint32_t shift, uint32_t mask, uint32_t metaFlags)
{
    // The current mode is loaded first so that writing stores it. On reading, a stored 7 under
    // mask 3 becomes 3 and cannot spill into neighbouring fields.
    uint8_t value = GetModeBits(shift, mask);
    transfer.Transfer(value, name, metaFlags);
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.LastFieldWasRead())
            SetModeBits(shift, mask, value);
    }
}

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    // The calls below fix the order of the stored fields for reading and writing alike, so moving
    // one changes the binary layout. The alignment steps belong to that order too.
    Super::Transfer(transfer);
    bool enabled = m_Enabled != 0;
    transfer.Transfer(enabled, "m_Enabled", 1);
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.LastFieldWasRead())
            m_Enabled = enabled ? 1 : 0;
    }
    TransferMode(transfer, "m_CastShadows", kCastShadowsShift, 3, 0);
    // Shift 8 with a one-bit mask is the same bit as kReceiveShadowsBit.
    TransferMode(transfer, "m_ReceiveShadows", 8, 1, kMetaHideInJsonAsBool);
    TransferMode(transfer, "m_MotionVectors", kMotionVectorsShift, 3, 0);
    TransferMode(transfer, "m_LightProbeUsage", kLightProbeUsageShift, 3, 0);
    TransferMode(transfer, "m_ReflectionProbeUsage", kReflectionProbeUsageShift, 3, 0);
    transfer.Align();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", 0x800001);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_StaticBatchInfo, "m_StaticBatchInfo", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
}

NORVA_IMPLEMENT_TRANSFER(Renderer)
