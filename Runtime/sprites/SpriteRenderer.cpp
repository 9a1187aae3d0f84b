/*
 * Draws a sprite by turning renderer state into render nodes, each carrying a small record of
 * geometry, flips and colour. Loading and the setters mark bounds stale, write the sprite's
 * textures into the property sheet and relink the renderer to its sprite. The drawing side then
 * reads the cached pointer rather than the stored reference, so a renderer whose sprite went away
 * is skipped. Nodes are prepared by a job where nothing is stale, and on the main thread where
 * UVs, transform or bounds must be brought up to date first. InitializeClass has to run before any
 * of this, since it names the shader properties and registers the node functions.
 */
#include "Runtime/sprites/SpriteRenderer.h"

#include <cmath>
#include <new>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/meshes/renderers/RendererNodeJobs.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/RenderingStoredTypes.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/object/IAnimation.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/GeometryHelpers.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(SpriteRenderer)
NORVA_IMPLEMENT_OBJECT_FACTORY(SpriteRenderer)

namespace
{
FastPropertyName s_MainTex, s_AlphaTex, s_MainTexTexelSize;
// The keyword is set on the shared material asset, so it reaches every
// renderer that uses it.
void SetMaterialKeyword(InstanceID id, const char* keyword, bool enable)
{
    // Resolving the reference may give null for an id with no material behind it; such a slot is
    // passed over.
    Material* material = PPtr<Material>(id);
    if (material == nullptr)
        return;
    if (enable)
        material->EnableKeyword(keyword);
    else
        material->DisableKeyword(keyword);
}

// Holds a function at all times: the setter replaces null with the default, so
// UpdateSpriteProperties calls it without a check.
SpriteMaterialKeywordFunction s_KeywordFunction = &SetMaterialKeyword;

// Animation clips swap a renderer's sprite through the "m_Sprite" path.
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    ~SpriteRendererAnimationBinding() = default;
    // The binding carries object references only, so the float pair reads zero and writes nothing.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    // Goes through SetSprite, so an animated swap refreshes bounds, textures and link like any
    // other, and a key that repeats the current sprite ends at the comparison.
    void SetPPtrValue(const BoundCurve& bound, InstanceID value) const override
    {
        if (SpriteRenderer* renderer = Renderer(bound))
            renderer->SetSprite(PPtr<Sprite>(value));
    }
    InstanceID GetPPtrValue(const BoundCurve& bound) const override
    {
        const SpriteRenderer* renderer = Renderer(bound);
        return renderer != nullptr ? renderer->GetSprite().GetInstanceID() : kInstanceIDNone;
    }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override
    {
        // The name must match exactly and the curve must hold object references; a float curve
        // called "m_Sprite" is refused as well.
        if (!isPPtrCurve || attribute != "m_Sprite")
            return false;
        out.attribute = 0;
        out.isPPtrCurve = 1;
        return true;
    }
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve&) const override
    {
        // -1 refuses the binding; otherwise the result is the class of the values the curve
        // supplies, not the class of the target.
        if (!binding.isPPtrCurve || !target.IsDerivedFrom(TypeOf<SpriteRenderer>()))
            return -1;
        return ClassID::Sprite;
    }

private:
    static SpriteRenderer* Renderer(const BoundCurve& bound)
    {
        // The type is checked before the static_cast, so a curve bound to a missing or different
        // object reads as no sprite and ignores writes.
        Object* target = bound.targetObject;
        return target != nullptr && target->IsDerivedFrom(TypeOf<SpriteRenderer>()) ? static_cast<SpriteRenderer*>(target) : nullptr;
    }
};

// Owned from InitializeClass to CleanupClass; being non-null also records that the binding has
// been created.
SpriteRendererAnimationBinding* s_Binding = nullptr;

// references: a preparation job's, which counts the sprite data's
// references for all its nodes at once.
bool AttachSpriteRecord(RenderNode& node, const SpriteRenderer& renderer, PagedLinearAllocator& allocator, NodeReferenceCache* references = nullptr)
{
    // The allocator hands out raw bytes, hence the placement new below. When it has none left the
    // node is returned untouched, without record or callbacks.
    void* memory = allocator.Allocate(sizeof(SpriteNodeRecord));
    if (memory == nullptr)
        return false;
    SpriteNodeRecord* record = new (memory) SpriteNodeRecord();
    // The record takes its own reference to the geometry and copies flips and colour, so later
    // changes to the renderer do not reach a node already filled. The pointer is null when the
    // sprite has no vertices or no indices, and the record is attached all the same.
    record->renderData = renderer.RetainSpriteRenderData(references);
    record->flips = renderer.GetFlips();
    record->color = renderer.GetColor();
    node.customData = record;
    node.drawCallback = &DrawSpriteNode;
    node.batchDrawCallback = &DrawSpriteNodeBatch;
    node.releaseCallback = &ReleaseSpriteNode;
    return true;
}

// Both node paths use this test, so they agree on what is left out: renderers without a cached
// sprite, and in a shadow caster pass those whose shadow casting is 0, which is what the
// constructor sets.
bool SkippedInPass(const SpriteRenderer& renderer, uint32_t flags)
{
    return renderer.GetCachedSprite() == nullptr || ((flags & kRenderContextShadowCasters) != 0 && renderer.GetCastShadows() == 0);
}
} // namespace

void SetSpriteMaterialKeywordFunction(SpriteMaterialKeywordFunction function)
{
    s_KeywordFunction = function != nullptr ? function : &SetMaterialKeyword;
}

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTypeSprite), m_Color(1, 1, 1, 1), m_FlipX(false), m_FlipY(false), m_CachedSprite(nullptr), m_SpriteUser(this)
{
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetFlagBits(kRendererLightProbeUsageShift, 3, 0);
}

SpriteRenderer::~SpriteRenderer()
{
    // The list node is a member of this object, so it must leave the sprite's user list before its
    // memory is released.
    m_SpriteUser.RemoveFromList();
}

namespace
{
// A new rect transform on a game object that draws a sprite takes the
// sprite's size in units and a pivot where the sprite's own pivot lies; with
// no sprite yet it takes a unit square.
NewRectTransformFit FitNewRectTransformToSprite(GameObject& gameObject)
{
    NewRectTransformFit fit;
    SpriteRenderer* renderer = gameObject.QueryComponent<SpriteRenderer>();
    if (renderer == nullptr)
        return fit;
    Sprite* sprite = renderer->GetSprite();
    if (sprite == nullptr)
    {
        fit.setSize = true;
        fit.size = Vector2f(1.0f, 1.0f);
        return fit;
    }
    // A 200 x 100 pixel rectangle at 100 pixels per unit gives a size of 2 x 1. Zero pixels per
    // unit gives infinity or NaN, which the check below turns away.
    const Rectf& rect = sprite->GetRect();
    const float pixelsPerUnit = sprite->GetPixelsToUnits();
    const Vector2f size(rect.width / pixelsPerUnit, rect.height / pixelsPerUnit);
    // A stored sprite can hold any float; a rectangle of infinite or NaN size
    // would poison every layout below this transform.
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
        return fit;
    fit.setSize = true;
    fit.size = size;
    // The size is still handed over when one side is zero; only the pivot is left out, because it
    // is a division by that side.
    if (size.x == 0.0f || size.y == 0.0f)
        return fit;
    // Asked for without offset or flips, the bounds have the pivot at the origin, so the negated
    // minimum corner is the distance from corner to pivot. With a size of 2 x 1 and a minimum of
    // (-1, -0.25) the pivot becomes (0.5, 0.25).
    const AABB bounds = sprite->GetBounds(Vector2f(0.0f, 0.0f), false, false);
    const Vector3f boundsMin = bounds.GetMin();
    fit.setPivot = true;
    fit.pivot = Vector2f(-boundsMin.x / size.x, -boundsMin.y / size.y);
    return fit;
}
}

void SpriteRenderer::InitializeClass()
{
    s_MainTex.Init("_MainTex");
    s_AlphaTex.Init("_AlphaTex");
    s_MainTexTexelSize.Init("_MainTex_TexelSize");
    RegisterRendererTypeCallbacks(kRendererTypeSprite, &PrepareNodesMainThread, &PrepareNodesJob);
    SetNewRectTransformFitFunction(&FitNewRectTransformToSprite);
    IAnimation* animation = GetIAnimation();
    // Without an animation module, or when called again, everything but the binding is still set
    // up.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = NORVA_NEW(SpriteRendererAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(ClassID::SpriteRenderer, kSpriteBindingKind, s_Binding);
}

void SpriteRenderer::CleanupClass()
{
    RegisterRendererTypeCallbacks(kRendererTypeSprite, nullptr, nullptr);
    SetNewRectTransformFitFunction(nullptr);
    if (s_Binding == nullptr)
        return;
    // The binding is unregistered before it is deleted, so the animation module is not left with a
    // pointer to freed memory. Clearing the pointer afterwards lets a later InitializeClass create
    // a new one.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterIAnimationBinding(ClassID::SpriteRenderer, kSpriteBindingKind);
    NORVA_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

void SpriteRenderer::CleanupBeforeDestroy()
{
    // From here on both node paths and FillRenderNode see a renderer without a sprite.
    m_SpriteUser.RemoveFromList();
    m_CachedSprite = nullptr;
    Super::CleanupBeforeDestroy();
}

void SpriteRenderer::AwakeAfterLoad(int mode)
{
    // Loading writes the sprite and flip fields directly, past the setters, so the work the
    // setters would have done follows here.
    Super::AwakeAfterLoad(mode);
    BoundsChanged();
    UpdateSpriteProperties();
    RefreshSpriteLink();
}

void SpriteRenderer::ReleaseAnimatedProperties()
{
    ClearPropertyBlock();
    UpdateSpriteProperties();
}

void SpriteRenderer::ResetForNewObject()
{
    Super::ResetForNewObject();
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        SetMaterial(PPtr<Material>(settings->GetSpritesDefaultMaterial(false)), 0);
}

// The cached pointer still names the old sprite until RefreshSpriteLink, the last step, moves it
// over.
void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    BoundsChanged();
    UpdateSpriteProperties();
    RefreshSpriteLink();
}

// The flips are arguments of the bounds query in UpdateLocalAABB, so changing one makes the stored
// box stale. The colour is no part of that query, and its setter marks nothing.
void SpriteRenderer::SetFlipX(bool flip)
{
    if (flip == m_FlipX)
        return;
    m_FlipX = flip;
    BoundsChanged();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    if (flip == m_FlipY)
        return;
    m_FlipY = flip;
    BoundsChanged();
}

void SpriteRenderer::RefreshSpriteLink()
{
    // Compares resolved pointers, so a reference that now finds its sprite, or no longer does,
    // counts as a change even though the reference is the same.
    Sprite* sprite = m_Sprite;
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    TransformChanged();
    // The one list node can sit in a single sprite's list, so it leaves the old list before
    // joining the new one. Through that list a sprite reaches the renderers whose cached pointer
    // it has to clear.
    m_SpriteUser.RemoveFromList();
    if (sprite != nullptr)
        sprite->GetUsers().push_front(m_SpriteUser);
}

void SpriteRenderer::UpdateSpriteProperties()
{
    // Without a sprite the sheet keeps its previous entries; the renderer is not drawn in that
    // state.
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return;
    ShaderPropertySheet* sheet = GetWritablePropertyBlock();
    if (sheet == nullptr)
        return;
    const SpriteRenderData& rd = sprite->GetRenderData();
    sheet->Reserve(4);
    if (Texture2D* texture = rd.texture)
    {
        sheet->SetTextureId(s_MainTex, texture->GetUnscaledTextureID(), 2);
        sheet->SetVector(s_MainTexTexelSize, Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetDataWidth()),
                                                      float(texture->GetDataHeight())));
    }
    else
    {
        // Both entries are overwritten with empty values, or the sheet would go on naming the
        // previous sprite's texture.
        sheet->SetTextureId(s_MainTex, TextureID(), 2);
        sheet->SetVector(s_MainTexTexelSize, Vector4f(0, 0, 0, 0));
    }
    Texture2D* alpha = rd.alphaTexture;
    // With no alpha texture an earlier entry stays in the sheet, and the keyword is switched off
    // in the loop below.
    if (alpha != nullptr)
        sheet->SetTextureId(s_AlphaTex, alpha->GetUnscaledTextureID(), 2);
    // Comes after the last write, so that the hash covers the final contents.
    sheet->ComputeHash();
    for (int32_t i = 0; i < GetMaterialCount(); ++i)
    {
        const InstanceID material = GetMaterial(i).GetInstanceID();
        // Only materials that exist as live objects at this moment get the keyword; empty slots
        // are passed over.
        if (material == kInstanceIDNone || FindObjectByInstanceID(material) == nullptr)
            continue;
        s_KeywordFunction(material, "ETC1_EXTERNAL_ALPHA", alpha != nullptr);
    }
}

SharedSpriteRenderData* SpriteRenderer::RetainSpriteRenderData(NodeReferenceCache* references) const
{
    // A null result means no reference was taken. Any other result carries one reference, counted
    // either directly or through the job's cache.
    if (m_CachedSprite == nullptr)
        return nullptr;
    SharedSpriteRenderData* data = m_CachedSprite->GetRenderData().GetSharedData();
    if (data == nullptr || data->vertices.empty() || data->indices.empty())
        return nullptr;
    if (references != nullptr)
        references->Take(data);
    else
        data->Retain();
    return data;
}

void SpriteRenderer::UpdateLocalAABB()
{
    Sprite* sprite = m_Sprite;
    SetLocalAABB(sprite != nullptr ? sprite->GetBounds(Vector2f(0, 0), m_FlipX, m_FlipY) : AABB::zero);
}

void SpriteRenderer::UpdateTransformInfo()
{
    const bool transformDirty = m_RendererData.transformDirty != 0;
    if (transformDirty)
    {
        Transform* transform = GetTransformForRendering();
        // The low three bits of the type are replaced by 2 and the higher ones kept: 13 becomes 8
        // | 2 = 10.
        m_RendererData.transformType = transform != nullptr ? ((GetTransformType(*transform) & ~7u) | 2u) : 2u;
        m_RendererData.worldMatrix = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    }
    if (m_RendererData.boundsDirty != 0)
        UpdateLocalAABB();
    // Recomputed on every call, since either the matrix or the local box may have changed; both
    // must be current by this point. The dirty marks are left for the caller to clear, as
    // PrepareNodesMainThread does.
    TransformAABBCorners(m_RendererData.localAABB, m_RendererData.worldMatrix, m_RendererData.worldAABB);
}

int32_t SpriteRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    // Both refusals come before the queue is touched, so a renderer that returns -1 here leaves no
    // partly filled node behind.
    if (GetMaterialCount() > 1)
    {
        WarningStringObject(Format("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's "
                                   "material list.",
                                   GetOwnerName() != nullptr ? GetOwnerName() : ""),
                            GetInstanceID());
        return -1;
    }
    if (m_CachedSprite == nullptr)
        return -1;
    const int32_t index = FillRenderNodeFull(queue, request);
    if (index < 0)
        return -1;
    RenderNode& node = queue.GetNode(size_t(index));
    AttachSpriteRecord(node, *this, request.allocator != nullptr ? *request.allocator : queue.GetAllocator());
    node.batchingFlags = 0;
    return index;
}

void SpriteRenderer::PrepareNodesMainThread(NodePrepareContext& context)
{
    for (; context.position < context.end; ++context.position)
    {
        BaseRenderer* base = context.visible[context.position].renderer;
        // Stops at the first renderer of another type with the position still on it, so whoever
        // shares the context can carry on from there.
        if (base->GetRendererType() != kRendererTypeSprite)
            return;
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(base);
        if (SkippedInPass(renderer, context.flags))
            continue;
        // UVs that went stale (texture limits changed) are rebuilt here, so
        // the renderer returns to the job path next frame.
        Sprite& sprite = *renderer.m_CachedSprite;
        sprite.GetRenderData().GenerateUVs(false, sprite.GetPivot(), sprite.GetRect());
        if (renderer.GetTransformDirty() != 0 || renderer.GetBoundsDirty() != 0)
        {
            renderer.UpdateTransformInfo();
            renderer.ClearDirtyBytes();
        }
        const int32_t index = context.queue->AddNode();
        if (index < 0)
            return;
        RenderNode& node = context.queue->GetNode(size_t(index));
        FillRenderNodeBase(renderer, node, GetContextLODFade(context));
        if ((context.flags & kRenderContextComputeLighting) != 0)
            FillRenderNodeLighting(renderer, node, context.lightProbes);
        // A node that gets no materials or no record is left out of nodesWritten.
        if (!AddRenderNodeMaterials(renderer, *context.allocator, node) || !AttachSpriteRecord(node, renderer, *context.allocator))
            continue;
        node.batchingFlags = 1;
        ++context.nodesWritten;
    }
}

void SpriteRenderer::PrepareNodesJob(NodePrepareContext& context)
{
    PrepareRendererNodesJob<SpriteRenderer>(
        context, kRendererTypeSprite, [&](const SpriteRenderer& renderer) { return SkippedInPass(renderer, context.flags); },
        [](const SpriteRenderer& renderer) {
            // Reads the cached sprite without a check, so it may only be asked about renderers
            // that the skip test before it has let through.
            return renderer.m_CachedSprite->GetRenderData().uvDirty || renderer.GetTransformDirty() != 0 || renderer.GetBoundsDirty() != 0;
        },
        [&](RenderNode& node, SpriteRenderer& renderer) { return AttachSpriteRecord(node, renderer, *context.allocator, context.references); },
        [](const SpriteRenderer&) { return 1u; });
}

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    // The order of the fields and the two alignments are the stored layout; moving one changes how
    // existing data is read. The second Align pads after the two flip flags.
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    TransferRenderColor(transfer, m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
}

NORVA_IMPLEMENT_TRANSFER(SpriteRenderer)
