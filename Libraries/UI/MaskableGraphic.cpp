#include "Libraries/UI/MaskableGraphic.h"

#include <algorithm>

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Platform/Trevix/Exception.h"

namespace NorvaUI
{
using NorvaEngine::Canvas;
using NorvaEngine::CanvasRenderer;
using NorvaEngine::Component;
using NorvaEngine::Rect;
using NorvaEngine::Transform;
using NorvaEngine::Vector3;

namespace
{
// The active canvases of the component's object and its ancestors, nearest
// first.
void CanvasesAbove(Component* component, trx::List<Component*>* out)
{
    out->Clear();
    trx::Array<Component*>* found = component->GetComponentsInParentIncluding(TypeOf<Canvas>(), false);
    if (found == nullptr)
        return;
    for (int64_t i = 0; i < found->Length(); ++i)
        out->Add((*found)[i]);
}

void RectMasksAbove(Component* component, trx::List<RectMask2D*>* out)
{
    out->Clear();
    trx::Array<Component*>* found = component->GetComponentsInParentIncluding(TypeOf<RectMask2D>(), false);
    if (found == nullptr)
        return;
    for (int64_t i = 0; i < found->Length(); ++i)
    {
        if (auto* mask = dynamic_cast<RectMask2D*>((*found)[i]))
            out->Add(mask);
    }
}

// Whether a canvas with its own sorting sits below the mask (not on it or
// above it): such a canvas cuts the mask off from what lies under it.
bool OverrideCanvasBelow(RectMask2D* mask, trx::List<Component*>* canvases)
{
    for (int32_t i = canvases->get_Count() - 1; i >= 0; --i)
    {
        auto* canvas = static_cast<Canvas*>(canvases->get_Item(i));
        if (!MaskUtilities::IsDescendantOrSelf(canvas->get_transform(), mask->get_transform()) && canvas->get_overrideSorting())
            return true;
    }
    return false;
}
} // namespace

// ---- ClipperRegistry ------------------------------------------------------------

ClipperRegistry* ClipperRegistry::s_Instance = nullptr;

void ClipperRegistry::TrxMore(trx::ClassBuilder<ClipperRegistry> builder)
{
    builder.StaticField("s_Instance", &ClipperRegistry::s_Instance, trx::kFieldPrivate);
}

ClipperRegistry* ClipperRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        s_Instance = trx::New<ClipperRegistry>();
        s_Instance->m_Clippers = IndexedSet<IClipper*>::New();
    }
    return s_Instance;
}

void ClipperRegistry::Register(IClipper* clipper)
{
    if (clipper != nullptr)
        get_instance()->m_Clippers->AddUnique(clipper);
}

void ClipperRegistry::Unregister(IClipper* clipper)
{
    get_instance()->m_Clippers->Remove(clipper);
}

void ClipperRegistry::Cull()
{
    for (int32_t i = 0; i < m_Clippers->get_Count(); ++i)
        m_Clippers->get_Item(i)->PerformClipping();
}

// ---- Clipping -------------------------------------------------------------------

Rect Clipping::RectIntersect(Rect a, Rect b)
{
    float xMin = std::max(a.x, b.x);
    float xMax = std::min(a.x + a.width, b.x + b.width);
    float yMin = std::max(a.y, b.y);
    float yMax = std::min(a.y + a.height, b.y + b.height);
    if (xMax >= xMin && yMax >= yMin)
        return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
    return Rect{};
}

Rect Clipping::FindCullAndClipWorldRect(trx::List<RectMask2D*>* rectMaskParents, bool& validRect)
{
    validRect = false;
    if (rectMaskParents == nullptr || rectMaskParents->get_Count() == 0)
        return Rect{};
    Rect compound = rectMaskParents->get_Item(0)->get_canvasRect();
    for (int32_t i = 0; i < rectMaskParents->get_Count(); ++i)
        compound = RectIntersect(compound, rectMaskParents->get_Item(i)->get_canvasRect());
    // NaN sizes fail both comparisons below: they count as empty too.
    if (!(compound.width > 0.0f && compound.height > 0.0f))
        return Rect{};
    validRect = true;
    return compound;
}

// ---- RectangularVertexClipper ---------------------------------------------------

RectangularVertexClipper* RectangularVertexClipper::New()
{
    auto* clipper = trx::New<RectangularVertexClipper>();
    clipper->m_WorldCorners = trx::Array<Vector3>::New(4);
    clipper->m_CanvasCorners = trx::Array<Vector3>::New(4);
    return clipper;
}

Rect RectangularVertexClipper::GetCanvasRect(NorvaEngine::RectTransform* t, Canvas* c)
{
    if (!Alive(c))
        return Rect{};
    t->GetWorldCorners(m_WorldCorners);
    Transform* canvasTransform = c->get_transform();
    for (int64_t i = 0; i < 4; ++i)
        (*m_CanvasCorners)[i] = canvasTransform->InverseTransformPoint((*m_WorldCorners)[i]);
    Vector3 c0 = (*m_CanvasCorners)[0];
    Vector3 c2 = (*m_CanvasCorners)[2];
    return Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

// ---- MaskUtilities --------------------------------------------------------------

void MaskUtilities::Notify2DMaskStateChanged(Component* mask)
{
    trx::Array<Component*>* found = mask->GetComponentsInChildrenIncluding(TypeOf<Component>(), false);
    if (found == nullptr)
        return;
    NorvaEngine::GameObject* own = mask->get_gameObject();
    for (int64_t i = 0; i < found->Length(); ++i)
    {
        Component* component = (*found)[i];
        if (!Alive(component) || component->get_gameObject() == own)
            continue;
        if (auto* clippable = dynamic_cast<IClippable*>(component))
            clippable->RecalculateClipping();
    }
}

bool MaskUtilities::IsDescendantOrSelf(Transform* father, Transform* child)
{
    if (!Alive(father) || !Alive(child))
        return false;
    for (Transform* t = child; Alive(t); t = t->get_parent())
    {
        if (t == father)
            return true;
    }
    return false;
}

RectMask2D* MaskUtilities::GetRectMaskForClippable(IClippable* clippable)
{
    PooledList<RectMask2D*> masks;
    PooledList<Component*> canvases;
    NorvaEngine::RectTransform* rect = clippable->get_rectTransform();
    RectMasksAbove(rect, masks.Get());
    NorvaEngine::GameObject* own = clippable->get_gameObject();
    RectMask2D* chosen = nullptr;
    for (int32_t i = 0; i < masks->get_Count(); ++i)
    {
        RectMask2D* mask = masks->get_Item(i);
        if (mask->get_gameObject() != own && mask->IsActive())
        {
            chosen = mask;
            break;
        }
    }
    if (chosen == nullptr)
        return nullptr;
    CanvasesAbove(rect, canvases.Get());
    return OverrideCanvasBelow(chosen, canvases.Get()) ? nullptr : chosen;
}

void MaskUtilities::GetRectMasksForClip(RectMask2D* clipper, trx::List<RectMask2D*>* masks)
{
    masks->Clear();
    PooledList<RectMask2D*> found;
    PooledList<Component*> canvases;
    RectMasksAbove(clipper, found.Get());
    if (found->get_Count() == 0)
        return;
    CanvasesAbove(clipper, canvases.Get());
    for (int32_t i = found->get_Count() - 1; i >= 0; --i)
    {
        RectMask2D* mask = found->get_Item(i);
        if (!mask->IsActive() || OverrideCanvasBelow(mask, canvases.Get()))
            continue;
        masks->Add(mask);
    }
}

// ---- RectMask2D -----------------------------------------------------------------

void RectMask2D::TrxMore(trx::ClassBuilder<RectMask2D> builder)
{
    builder.Attribute(trx::ClassOf<NorvaEngine::DisallowMultipleInclusion>()).Implements<IClipper>().Implements<ICanvasRaycastFilter>();
}

void RectMask2D::EnsureState()
{
    if (m_VertexClipper == nullptr)
        m_VertexClipper = RectangularVertexClipper::New();
    if (m_ClipTargets == nullptr)
        m_ClipTargets = IndexedSet<IClippable*>::New();
    if (m_Clippers == nullptr)
        m_Clippers = trx::List<RectMask2D*>::New();
}

NorvaEngine::RectTransform* RectMask2D::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = static_cast<NorvaEngine::RectTransform*>(GetComponent(TypeOf<NorvaEngine::RectTransform>()));
    return m_RectTransform;
}

Rect RectMask2D::get_canvasRect()
{
    EnsureState();
    PooledList<Component*> canvases;
    CanvasesAbove(this, canvases.Get());
    Canvas* outermost = canvases->get_Count() > 0 ? static_cast<Canvas*>(canvases->get_Item(canvases->get_Count() - 1)) : nullptr;
    return m_VertexClipper->GetCanvasRect(get_rectTransform(), outermost);
}

void RectMask2D::AddClippable(IClippable* clippable)
{
    if (clippable == nullptr)
        return;
    EnsureState();
    m_ShouldRecalculateClipRects = true;
    m_ClipTargets->AddUnique(clippable);
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(IClippable* clippable)
{
    if (clippable == nullptr)
        return;
    EnsureState();
    m_ShouldRecalculateClipRects = true;
    clippable->SetClipRect(Rect{}, false);
    m_ClipTargets->Remove(clippable);
    m_ForceClip = true;
}

bool RectMask2D::IsRaycastLocationValid(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return NorvaEngine::RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

void RectMask2D::PerformClipping()
{
    EnsureState();
    if (m_ShouldRecalculateClipRects)
    {
        MaskUtilities::GetRectMasksForClip(this, m_Clippers);
        m_ShouldRecalculateClipRects = false;
    }
    bool validRect = false;
    Rect clipRect = Clipping::FindCullAndClipWorldRect(m_Clippers, validRect);
    if (clipRect != m_LastClipRectCanvasSpace || m_ForceClip)
    {
        for (int32_t i = 0; i < m_ClipTargets->get_Count(); ++i)
            m_ClipTargets->get_Item(i)->SetClipRect(clipRect, validRect);
        m_LastClipRectCanvasSpace = clipRect;
        m_LastValidClipRect = validRect;
        // Every target now holds the rectangle; later frames resend it only
        // when it changes or the targets do.
        m_ForceClip = false;
    }
    for (int32_t i = 0; i < m_ClipTargets->get_Count(); ++i)
        m_ClipTargets->get_Item(i)->Cull(m_LastClipRectCanvasSpace, m_LastValidClipRect);
}

void RectMask2D::OnEnable()
{
    BaseUIBehaviour::OnEnable();
    EnsureState();
    m_ShouldRecalculateClipRects = true;
    ClipperRegistry::Register(this);
    MaskUtilities::Notify2DMaskStateChanged(this);
}

void RectMask2D::OnDisable()
{
    BaseUIBehaviour::OnDisable();
    EnsureState();
    m_ClipTargets->Clear();
    m_Clippers->Clear();
    ClipperRegistry::Unregister(this);
    MaskUtilities::Notify2DMaskStateChanged(this);
}

// ---- MaskableGraphic ------------------------------------------------------------

void CullStateChangedEvent::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<CullStateChangedEvent, NorvaEngine::ScriptEventOf<bool>>(klass, "CullStateChangedEvent");
}

void MaskableGraphic::TrxMore(trx::ClassBuilder<MaskableGraphic> builder)
{
    builder.Field("m_Maskable", &MaskableGraphic::m_Maskable, trx::kFieldPrivate, {Stored()})
        .Field("m_OnCullStateChanged", &MaskableGraphic::m_OnCullStateChanged, trx::kFieldPrivate)
        .Implements<IClippable>();
}

void MaskableGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

CullStateChangedEvent* MaskableGraphic::get_onCullStateChanged()
{
    if (m_OnCullStateChanged == nullptr)
    {
        m_OnCullStateChanged = trx::New<CullStateChangedEvent>();
        m_OnCullStateChanged->Construct();
    }
    return m_OnCullStateChanged;
}

void MaskableGraphic::SetClipRect(Rect clipRect, bool validRect)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        trx::RaiseNullReferenceException();
    if (validRect)
        renderer->EnableRectClipping(clipRect);
    else
        renderer->DisableRectClipping();
}

Rect MaskableGraphic::RootCanvasRect()
{
    if (m_Corners == nullptr)
        m_Corners = trx::Array<Vector3>::New(4);
    Graphic::get_rectTransform()->GetWorldCorners(m_Corners);
    if (Canvas* canvas = get_canvas(); Alive(canvas))
    {
        Canvas* root = canvas->get_rootCanvas();
        if (Alive(root))
        {
            Transform* rootTransform = root->get_transform();
            for (int64_t i = 0; i < 4; ++i)
                (*m_Corners)[i] = rootTransform->InverseTransformPoint((*m_Corners)[i]);
        }
    }
    Vector3 c0 = (*m_Corners)[0];
    Vector3 c2 = (*m_Corners)[2];
    return Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

void MaskableGraphic::Cull(Rect clipRect, bool validRect)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        trx::RaiseNullReferenceException();
    if (!renderer->get_hasMoved())
        return;
    if (!validRect)
    {
        UpdateCull(true);
        return;
    }
    UpdateCull(!clipRect.Overlaps(RootCanvasRect(), true));
}

void MaskableGraphic::UpdateCull(bool cull)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        trx::RaiseNullReferenceException();
    bool changed = renderer->get_cull() != cull;
    renderer->set_cull(cull);
    if (!changed)
        return;
    get_onCullStateChanged()->Invoke(cull);
    SetVerticesDirty();
}

void MaskableGraphic::UpdateClipParent()
{
    RectMask2D* newParent = m_Maskable && IsActive() ? MaskUtilities::GetRectMaskForClippable(this) : nullptr;
    if (Alive(m_ParentMask) && (newParent != m_ParentMask || !Alive(newParent) || !newParent->IsActive()))
    {
        m_ParentMask->RemoveClippable(this);
        UpdateCull(false);
    }
    if (Alive(newParent) && newParent->IsActive())
        newParent->AddClippable(this);
    m_ParentMask = newParent;
}

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
    UpdateClipParent();
    m_MaskMaterial = nullptr;
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}
} // namespace NorvaUI
