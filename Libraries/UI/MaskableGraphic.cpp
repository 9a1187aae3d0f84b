/*
 * Limits where UI graphics draw, in two independent ways: by rectangle and by stencil. For
 * rectangles, ClipperRegistry::Cull runs PerformClipping on each registered RectMask2D, which
 * intersects its rectangle with those of the masks above it and hands the result to its targets
 * through SetClipRect and Cull. For stencils, a Mask writes one bit per nesting level and the
 * graphics below test those bits, both using counted material variants from StencilMaterial. A
 * variant obtained there must be given back with Remove. Changes to masks are announced to the
 * components below, which then work out their parent mask or stencil depth again.
 */
#include "Libraries/UI/MaskableGraphic.h"

#include <algorithm>
#include <string>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/String.h"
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

// Collects the masks nearest first, starting with the component's own object, so a caller that
// wants ancestors alone must skip its own.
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
        // The canvases come from the ancestors of the clipped object. One that is not the mask's
        // object or an ancestor of it must therefore lie between the mask and that object, or on
        // the object itself.
        if (!MaskUtilities::IsDescendantOrSelf(canvas->get_transform(), mask->get_transform()) && canvas->get_overrideSorting())
            return true;
    }
    return false;
}
// Calls tell on every active component of kind T below the mask (its own
// object left out).
template<class T, class F>
void ForEachBelow(Component* mask, F tell)
{
    // Fetches every component and filters by cast, because T is an interface such as IClippable or
    // IMaskable rather than a component type.
    trx::Array<Component*>* found = mask->GetComponentsInChildrenIncluding(TypeOf<Component>(), false);
    if (found == nullptr)
        return;
    NorvaEngine::GameObject* own = mask->get_gameObject();
    for (int64_t i = 0; i < found->Length(); ++i)
    {
        Component* component = (*found)[i];
        if (!Alive(component) || component->get_gameObject() == own)
            continue;
        if (auto* target = dynamic_cast<T*>(component))
            tell(target);
    }
}

// A mask's rectangle, looked up once.
NorvaEngine::RectTransform* CachedRect(Component* owner, NorvaEngine::RectTransform*& cache)
{
    if (cache == nullptr)
        cache = static_cast<NorvaEngine::RectTransform*>(owner->GetComponent(TypeOf<NorvaEngine::RectTransform>()));
    return cache;
}

// Masks pass hits inside their rectangle only while they are on.
bool InsideWhileOn(bool on, NorvaEngine::RectTransform* rect, NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* camera)
{
    // A mask that is off accepts every point, so it does not block hits on what lies under it.
    if (!on)
        return true;
    return NorvaEngine::RectTransformUtility::RectangleContainsScreenPoint(rect, screenPoint, camera);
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
    // AddUnique keeps a clipper that registers twice from being run twice in Cull.
    if (clipper != nullptr)
        get_instance()->m_Clippers->AddUnique(clipper);
}

void ClipperRegistry::Unregister(IClipper* clipper)
{
    get_instance()->m_Clippers->Remove(clipper);
}

void ClipperRegistry::Cull()
{
    // The count is read again on each step, so the loop stays in range if a clipper leaves the set
    // while it runs.
    for (int32_t i = 0; i < m_Clippers->get_Count(); ++i)
        m_Clippers->get_Item(i)->PerformClipping();
}

// ---- Clipping -------------------------------------------------------------------

Rect Clipping::RectIntersect(Rect a, Rect b)
{
    // Works on edges, then converts back to a size. For {0, 0, 100, 100} and {60, 20, 100, 50}, x
    // runs from 60 to 100 and y from 20 to 70, giving {60, 20, 40, 50}.
    float xMin = std::max(a.x, b.x);
    float xMax = std::min(a.x + a.width, b.x + b.width);
    float yMin = std::max(a.y, b.y);
    float yMax = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that merely touch pass this test and give a zero width or height, which
    // FindCullAndClipWorldRect later rejects.
    if (xMax >= xMin && yMax >= yMin)
        return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
    return Rect{};
}

// Gives the area common to all the masks. validRect is false when there are no masks or nothing is
// left of the area, and callers must check it before using the returned rectangle.
Rect Clipping::FindCullAndClipWorldRect(trx::List<RectMask2D*>* rectMaskParents, bool& validRect)
{
    validRect = false;
    if (rectMaskParents == nullptr || rectMaskParents->get_Count() == 0)
        return Rect{};
    Rect compound = rectMaskParents->get_Item(0)->get_canvasRect();
    // The first mask is intersected with itself, which changes nothing.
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
    // The two corner buffers are kept for the clipper's life, so GetCanvasRect allocates no arrays
    // when it runs for each clipping pass.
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
    // Moves the corners into the canvas's local space, so that masks under the same canvas can be
    // compared. Corners 0 and 2 are opposite: (10, 20) and (110, 70) give {10, 20, 100, 50}.
    for (int64_t i = 0; i < 4; ++i)
        (*m_CanvasCorners)[i] = canvasTransform->InverseTransformPoint((*m_WorldCorners)[i]);
    Vector3 c0 = (*m_CanvasCorners)[0];
    Vector3 c2 = (*m_CanvasCorners)[2];
    return Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

// ---- MaskUtilities --------------------------------------------------------------

void MaskUtilities::Notify2DMaskStateChanged(Component* mask)
{
    ForEachBelow<IClippable>(mask, [](IClippable* clippable) { clippable->RecalculateClipping(); });
}

// Walks up from child until it meets father, so the order of the arguments matters. A null or
// destroyed transform on either side gives false.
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

// Finds the one mask that a clippable registers with: the nearest active one above it. Masks
// further out need no registration, because the chosen mask gathers them itself in
// GetRectMasksForClip and sends on the combined rectangle.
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
        // A mask on the clippable's own object is skipped, so a graphic that shares an object with
        // a RectMask2D is clipped by masks higher up, not by that one.
        if (mask->get_gameObject() != own && mask->IsActive())
        {
            chosen = mask;
            break;
        }
    }
    if (chosen == nullptr)
        return nullptr;
    CanvasesAbove(rect, canvases.Get());
    // There is no fallback to a mask further out: a sorting canvas below the nearest mask is also
    // below every mask above it, so it would cut those off as well.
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
    // Goes backwards through a nearest-first list, so the result runs from the outermost mask
    // inwards. The clipper itself is included, which is how its own rectangle enters the
    // intersection.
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
    static constexpr char kMenuEntry[] = "UI/Rect Mask 2D";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry, 13>);
    builder.Attribute(trx::ClassOf<NorvaEngine::DisallowMultipleInclusion>()).Implements<IClipper>().Implements<ICanvasRaycastFilter>();
}

// Creates whatever is still missing. The methods that use these objects call it first, so a
// clippable can register before this mask's OnEnable has run.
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
    return CachedRect(this, m_RectTransform);
}

Rect RectMask2D::get_canvasRect()
{
    EnsureState();
    PooledList<Component*> canvases;
    CanvasesAbove(this, canvases.Get());
    // The list is nearest first, so its last entry is the outermost canvas. Nested masks then
    // share one coordinate space even when canvases lie between them.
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
    // The new target has no rectangle yet, so the next PerformClipping must send one even if the
    // mask's rectangle did not change.
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(IClippable* clippable)
{
    if (clippable == nullptr)
        return;
    EnsureState();
    m_ShouldRecalculateClipRects = true;
    // Switches clipping off on the target before letting it go; after this the mask no longer
    // reaches it, and it would keep the last rectangle.
    clippable->SetClipRect(Rect{}, false);
    m_ClipTargets->Remove(clippable);
    m_ForceClip = true;
}

bool RectMask2D::IsRaycastLocationValid(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera)
{
    return InsideWhileOn(get_isActiveAndEnabled(), get_rectTransform(), screenPoint, eventCamera);
}

// Runs in three steps: collect the masks again if something changed, send the combined rectangle
// if it is new or forced, then let each target decide whether it is culled. The collecting step is
// the costly one, as it walks the hierarchy, so a flag guards it.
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
    // Done on every call, even when the rectangle is unchanged, because a target may have moved
    // into or out of it.
    for (int32_t i = 0; i < m_ClipTargets->get_Count(); ++i)
        m_ClipTargets->get_Item(i)->Cull(m_LastClipRectCanvasSpace, m_LastValidClipRect);
}

void RectMask2D::OnEnable()
{
    BaseUIBehaviour::OnEnable();
    EnsureState();
    // The masks above may have changed while this one was off, so the stored list is not reused.
    m_ShouldRecalculateClipRects = true;
    ClipperRegistry::Register(this);
    MaskUtilities::Notify2DMaskStateChanged(this);
}

void RectMask2D::OnDisable()
{
    BaseUIBehaviour::OnDisable();
    EnsureState();
    // Dropping the targets does not reset their clip rectangles. A MaskableGraphic does that in
    // UpdateClipParent, which calls RemoveClippable on a parent mask that it no longer has.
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
        .Implements<IClippable>()
        .Implements<IMaskable>()
        .Implements<IMaterialModifier>();
    static constexpr char kNotUsed[] = "Not used anymore.";
    MarkMembers(builder.GetClass(), "ParentMaskStateChanged", ObsoleteError<kNotUsed>());
}

void MaskableGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    // The depth is not computed here; the flag makes the next GetModifiedMaterial do it, where an
    // unmaskable graphic gets depth 0.
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

CullStateChangedEvent* MaskableGraphic::get_onCullStateChanged()
{
    // Created on first use, so graphics whose cull state never changes and that nobody listens to
    // carry no event object.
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

// Gives the graphic's bounds in the root canvas's space, to match the mask rectangle that
// RectMask2D measures against the outermost canvas. Without a live canvas the corners stay in
// world space.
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
    // A graphic whose renderer has not moved keeps its current cull state, which spares the corner
    // conversion.
    if (!renderer->get_hasMoved())
        return;
    // No valid rectangle means that the masks leave no visible area, so the graphic is culled
    // without comparing bounds.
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
    // The old state has to be read before it is overwritten; listeners are told and vertices
    // marked only on a real change, not on every clipping pass.
    bool changed = renderer->get_cull() != cull;
    renderer->set_cull(cull);
    if (!changed)
        return;
    get_onCullStateChanged()->Invoke(cull);
    SetVerticesDirty();
}

// Moves the graphic from its old mask to the one that now applies. Going from mask A to B, it
// leaves A, which turns its clipping off, is unculled, and then joins B. When it is unmaskable or
// inactive the new parent is null, so it just leaves A.
void MaskableGraphic::UpdateClipParent()
{
    RectMask2D* newParent = m_Maskable && IsActive() ? MaskUtilities::GetRectMaskForClippable(this) : nullptr;
    if (Alive(m_ParentMask) && (newParent != m_ParentMask || !Alive(newParent) || !newParent->IsActive()))
    {
        m_ParentMask->RemoveClippable(this);
        // The old mask may have culled the graphic and will not call Cull on it again, so it is
        // made visible here.
        UpdateCull(false);
    }
    // Runs for an unchanged parent too; the set holds no duplicates, and the mask sends its
    // rectangle again on the next pass.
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
    // When a Mask shares this object, GetStencilDepth counts it only while this graphic is active,
    // so the objects below must recompute their depth.
    if (GetComponent(TypeOf<Mask>()) != nullptr)
        MaskUtilities::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
    // Follows the base call so that, with the graphic inactive, no new parent is chosen and the
    // old mask lets it go.
    UpdateClipParent();
    StencilMaterial::Remove(m_MaskMaterial);
    // Cleared after the release, so a later Remove cannot take a second use off the shared
    // variant.
    m_MaskMaterial = nullptr;
    if (GetComponent(TypeOf<Mask>()) != nullptr)
        MaskUtilities::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // A disabled graphic can skip this, because OnEnable does the same three steps when it comes
    // back.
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
    // A canvas that gains or loses its own sorting can change both the stencil root and the
    // applicable RectMask2D, so both are worked out again.
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}
} // namespace NorvaUI

// ---- Stencil masking ------------------------------------------------------------

namespace NorvaUI
{
namespace
{
// The property and keyword names the UI shaders declare.
constexpr const char* kStencilProperties[] = {"_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask"};
constexpr char kAlphaClipProperty[] = "_UseUIAlphaClip";
constexpr char kAlphaClipKeyword[] = "NORVA_UI_ALPHACLIP";
// Each nesting level takes one bit of an 8-bit stencil value. Depths run from 0 to 7, where the
// bit is 128 and all bits together make 255.
constexpr int32_t kMaxStencilDepth = 8;
constexpr int32_t kHideAndDontSave = 61;

trx::String* Str(const char* text) { return trx::String::FromUtf8(text); }

// Variants go away at the end of the frame in the player, at once elsewhere.
void DestroyVariant(NorvaEngine::Material* material)
{
    if (!Alive(material))
        return;
    if (NorvaEngine::Application::get_isPlaying())
        NorvaEngine::Object::Destroy(material);
    else
        NorvaEngine::Object::DestroyImmediate(material);
}
} // namespace

// One entry for each distinct combination of base material and stencil settings, shared by every
// user of that combination and kept until its count reaches 0.
trx::List<StencilMatEntry*>* StencilMaterial::s_Entries = nullptr;

void StencilMaterial::TrxMore(trx::ClassBuilder<StencilMaterial> builder)
{
    static constexpr char kAddForm[] = "Use Material.Add instead.";
    // The form without stencil arguments is registered under the name Add and marked obsolete.
    builder.StaticField("s_Entries", &StencilMaterial::s_Entries, trx::kFieldPrivate)
        .Method("Add", &StencilMaterial::AddWithoutStencilState, trx::kMethodPublic, {Obsolete<kAddForm>()});
}

trx::List<StencilMatEntry*>* StencilMaterial::Entries()
{
    if (s_Entries == nullptr)
        s_Entries = trx::List<StencilMatEntry*>::New();
    return s_Entries;
}

// Returns a copy of baseMat with the given stencil state, or baseMat itself when there is nothing
// to mask or the shader cannot do it. Equal requests share one copy and raise its count, so each
// call should be paired with one Remove.
NorvaEngine::Material* StencilMaterial::AddMasked(NorvaEngine::Material* baseMat, int32_t stencilId, int32_t operation, int32_t compareFunction,
                                                  int32_t colorWriteMask, int32_t readMask, int32_t writeMask)
{
    if ((stencilId <= 0 && colorWriteMask == kColorAll) || !Alive(baseMat))
        return baseMat;
    for (const char* property : kStencilProperties)
    {
        if (!baseMat->HasProperty(Str(property)))
        {
            NorvaEngine::Debug::LogWarningWithContext(
                Str(("Material " + trx::ToUtf8(baseMat->get_name()) + " doesn't have " + property + " property; it is drawn without masking").c_str()), baseMat);
            // The base material has no entry here, so passing it to Remove later has no effect and
            // callers need not tell the cases apart.
            return baseMat;
        }
    }
    trx::List<StencilMatEntry*>* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        StencilMatEntry* entry = entries->get_Item(i);
        // All seven settings must match, and the base is compared by identity: two materials that
        // look alike still get separate variants.
        if (entry->baseMat == baseMat && entry->stencilId == stencilId && entry->operation == operation && entry->compareFunction == compareFunction &&
            entry->readMask == readMask && entry->writeMask == writeMask && entry->colorMask == colorWriteMask)
        {
            ++entry->count;
            return entry->customMat;
        }
    }
    auto* entry = trx::New<StencilMatEntry>();
    entry->count = 1;
    entry->baseMat = baseMat;
    entry->customMat = trx::New<NorvaEngine::Material>();
    // The base is copied once, when the entry is made; a later request that matches returns this
    // copy without copying again.
    entry->customMat->ConstructCopy(baseMat);
    entry->customMat->set_hideFlags(kHideAndDontSave);
    entry->stencilId = stencilId;
    entry->operation = operation;
    entry->compareFunction = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorWriteMask;
    // True for materials that write to the stencil, as a Mask's do, so transparent pixels can be
    // left out of the mask shape. A masked child uses kKeep and a write mask of 0, so it is false
    // there.
    entry->useAlphaClip = operation != kKeep && writeMask > 0;
    entry->customMat->set_name(Str(("Stencil Id:" + std::to_string(stencilId) + ", Op:" + std::to_string(operation) + ", Comp:" +
                                    std::to_string(compareFunction) + ", WriteMask:" + std::to_string(writeMask) + ", ReadMask:" +
                                    std::to_string(readMask) + ", ColorMask:" + std::to_string(colorWriteMask) +
                                    ", AlphaClip:" + (entry->useAlphaClip ? "1" : "0") + " (" + trx::ToUtf8(baseMat->get_name()) + ")")
                                       .c_str()));
    // Must stay in the same order as kStencilProperties, since the loop pairs the two by index.
    const int32_t values[] = {stencilId, operation, compareFunction, readMask, writeMask, colorWriteMask};
    for (size_t i = 0; i < 6; ++i)
        entry->customMat->SetInt(Str(kStencilProperties[i]), values[i]);
    // This property is optional, unlike the six checked at the start, so its absence does not
    // prevent masking.
    if (entry->customMat->HasProperty(Str(kAlphaClipProperty)))
        entry->customMat->SetInt(Str(kAlphaClipProperty), entry->useAlphaClip ? 1 : 0);
    if (entry->useAlphaClip)
        entry->customMat->EnableKeyword(Str(kAlphaClipKeyword));
    else
        entry->customMat->DisableKeyword(Str(kAlphaClipKeyword));
    entries->Add(entry);
    return entry->customMat;
}

void StencilMaterial::Remove(NorvaEngine::Material* customMat)
{
    if (customMat == nullptr)
        return;
    trx::List<StencilMatEntry*>* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        StencilMatEntry* entry = entries->get_Item(i);
        if (entry->customMat != customMat)
            continue;
        // Only the last user destroys the variant. With two graphics sharing it, the first Remove
        // takes the count from 2 to 1 and the material lives on.
        if (--entry->count == 0)
        {
            DestroyVariant(entry->customMat);
            entry->baseMat = nullptr;
            entries->RemoveAt(i);
        }
        // Leaving at once also means that the index shift caused by RemoveAt does not matter.
        return;
    }
}

// Destroys every variant whatever its count, so materials still held by graphics become invalid. A
// later Remove for one of them finds no entry and does nothing.
void StencilMaterial::ClearAll()
{
    trx::List<StencilMatEntry*>* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        DestroyVariant(entries->get_Item(i)->customMat);
        entries->get_Item(i)->baseMat = nullptr;
    }
    entries->Clear();
}

// ---- MaskUtilities (stencil side) -----------------------------------------------

void MaskUtilities::NotifyStencilStateChanged(Component* mask)
{
    ForEachBelow<IMaskable>(mask, [](IMaskable* maskable) { maskable->RecalculateMasking(); });
}

// Finds where stencil counting stops: the nearest canvas with its own sorting, or else the
// outermost one. For canvases A, B, C from nearest to outermost, the result is B if B is the first
// to override sorting, C if none does, and null if there are no canvases.
Transform* MaskUtilities::FindRootSortOverrideCanvas(Transform* start)
{
    PooledList<Component*> canvases;
    CanvasesAbove(start, canvases.Get());
    Canvas* found = nullptr;
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        found = static_cast<Canvas*>(canvases->get_Item(i));
        if (found->get_overrideSorting())
            break;
    }
    return found != nullptr ? found->get_transform() : nullptr;
}

// Counts the working masks above a transform, up to and including stopAfter. With mask A under the
// canvas, mask B in A and a graphic in B, the depth is 0 for A, 1 for B and 2 for the graphic. A
// mask on the starting object itself is not counted.
int32_t MaskUtilities::GetStencilDepth(Transform* transform, Transform* stopAfter)
{
    if (transform == stopAfter)
        return 0;
    int32_t depth = 0;
    for (Transform* t = transform->get_parent(); Alive(t); t = t->get_parent())
    {
        if (auto* mask = dynamic_cast<Mask*>(t->GetComponent(TypeOf<Mask>())); mask != nullptr && Alive(mask))
        {
            // A mask whose graphic is inactive draws nothing into the stencil, so counting it
            // would make children test for a bit that nobody wrote.
            if (mask->MaskEnabled() && mask->get_graphic()->IsActive())
                ++depth;
        }
        // Tested after the count, so a mask on the stopAfter object still applies to what is below
        // it.
        if (t == stopAfter)
            break;
    }
    return depth;
}

// ---- Mask -----------------------------------------------------------------------

namespace
{
constexpr char kFormerShowGraphic[] = "m_ShowGraphic";
}

void Mask::TrxMore(trx::ClassBuilder<Mask> builder)
{
    static constexpr char kMenuEntry[] = "UI/Mask";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry, 13>);
    builder.Attribute(trx::ClassOf<NorvaEngine::DisallowMultipleInclusion>())
        .Field("m_ShowMaskGraphic", &Mask::m_ShowMaskGraphic, trx::kFieldPrivate, {Stored(), FormerName<kFormerShowGraphic>()})
        .Implements<ICanvasRaycastFilter>()
        .Implements<IMaterialModifier>();
    static constexpr char kNotUsed[] = "Not used anymore.";
    // Marked obsolete, yet GetStencilDepth and GetModifiedMaterial still depend on it.
    MarkMembers(builder.GetClass(), "MaskEnabled", Obsolete<kNotUsed>());
    MarkMembers(builder.GetClass(), "OnSiblingGraphicEnabledDisabled", ObsoleteError<kNotUsed>());
}

NorvaEngine::RectTransform* Mask::get_rectTransform()
{
    return CachedRect(this, m_RectTransform);
}

Graphic* Mask::get_graphic()
{
    if (m_Graphic == nullptr)
        m_Graphic = dynamic_cast<Graphic*>(GetComponent(TypeOf<Graphic>()));
    // Null when the object has no live Graphic; the setter, OnEnable and OnDisable check for that.
    return Alive(m_Graphic) ? m_Graphic : nullptr;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (value == m_ShowMaskGraphic)
        return;
    m_ShowMaskGraphic = value;
    // Whether colour is written is part of the material variant, so the graphic has to fetch its
    // material again.
    if (Graphic* graphic = get_graphic())
        graphic->SetMaterialDirty();
}

bool Mask::IsRaycastLocationValid(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera)
{
    return InsideWhileOn(get_isActiveAndEnabled(), get_rectTransform(), screenPoint, eventCamera);
}

// Builds two materials: one that marks this mask's shape in the stencil and is returned, and one
// that undoes the mark and goes to the renderer as its pop material. A mask that is not enabled
// passes the base material through.
NorvaEngine::Material* Mask::GetModifiedMaterial(NorvaEngine::Material* baseMaterial)
{
    if (!MaskEnabled())
        return baseMaterial;
    Transform* root = MaskUtilities::FindRootSortOverrideCanvas(get_transform());
    const int32_t depth = MaskUtilities::GetStencilDepth(get_transform(), root);
    if (depth >= kMaxStencilDepth)
    {
        NorvaEngine::Debug::LogErrorWithContext(Str("Mask nesting is too deep: at most 8 masks can nest; this one draws unmasked"), get_gameObject());
        return baseMaterial;
    }
    const int32_t bit = 1 << depth;
    // With 0 the mask shapes the stencil without showing any colour of its own.
    const int32_t colorMask = m_ShowMaskGraphic ? StencilMaterial::kColorAll : 0;
    NorvaEngine::Material* mask = nullptr;
    NorvaEngine::Material* unmask = nullptr;
    if (depth == 0)
    {
        // An outermost mask has no parent bits to respect, so it writes 1 unconditionally and its
        // counterpart sets the stencil back to zero.
        mask = StencilMaterial::Add(baseMaterial, 1, StencilMaterial::kReplace, StencilMaterial::kAlways, colorMask);
        unmask = StencilMaterial::Add(baseMaterial, 1, StencilMaterial::kZero, StencilMaterial::kAlways, 0);
    }
    else
    {
        // Draws only where all outer masks have drawn, then adds its own bit. At depth 2, bit is 4
        // and ref is 7: the test reads bits 3 and the write stores 7. The unmask material reads
        // the same bits and writes 3 through mask 7, which clears the 4 and leaves the outer masks
        // intact.
        const int32_t ref = bit | (bit - 1);
        mask = StencilMaterial::AddMasked(baseMaterial, ref, StencilMaterial::kReplace, StencilMaterial::kEqual, colorMask, bit - 1, ref);
        get_graphic()->get_canvasRenderer()->set_hasPopInstruction(true);
        unmask = StencilMaterial::AddMasked(baseMaterial, bit - 1, StencilMaterial::kReplace, StencilMaterial::kEqual, 0, bit - 1, ref);
    }
    // The old variants are released after the new ones are obtained. If the settings did not
    // change, the count goes from 1 to 2 and back; releasing first would destroy the material just
    // to create it again.
    StencilMaterial::Remove(m_MaskMaterial);
    m_MaskMaterial = mask;
    StencilMaterial::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = unmask;
    CanvasRenderer* renderer = get_graphic()->get_canvasRenderer();
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(m_UnmaskMaterial, 0);
    return m_MaskMaterial;
}

void Mask::OnEnable()
{
    BaseUIBehaviour::OnEnable();
    if (Graphic* graphic = get_graphic())
    {
        graphic->get_canvasRenderer()->set_hasPopInstruction(true);
        graphic->SetMaterialDirty();
    }
    // Everything below is now one level deeper, so its stencil values must be recomputed.
    MaskUtilities::NotifyStencilStateChanged(this);
}

void Mask::OnDisable()
{
    BaseUIBehaviour::OnDisable();
    if (Graphic* graphic = get_graphic())
    {
        graphic->SetMaterialDirty();
        // Undoes the pop setup from OnEnable and GetModifiedMaterial, so the renderer stops using
        // the unmask material before it is released below.
        graphic->get_canvasRenderer()->set_hasPopInstruction(false);
        graphic->get_canvasRenderer()->set_popMaterialCount(0);
    }
    StencilMaterial::Remove(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    StencilMaterial::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = nullptr;
    MaskUtilities::NotifyStencilStateChanged(this);
}

// ---- MaskableGraphic (stencil side) ---------------------------------------------

void MaskableGraphic::RecalculateMasking()
{
    // Only sets the flag, so several notifications before the next material update cost a single
    // walk up the hierarchy.
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

NorvaEngine::Material* MaskableGraphic::GetModifiedMaterial(NorvaEngine::Material* baseMaterial)
{
    if (m_ShouldRecalculateStencil)
    {
        Transform* root = MaskUtilities::FindRootSortOverrideCanvas(get_transform());
        m_StencilValue = m_Maskable ? MaskUtilities::GetStencilDepth(get_transform(), root) : 0;
        m_ShouldRecalculateStencil = false;
    }
    // A graphic that shares its object with an active Mask gets the base material here, because
    // Mask::GetModifiedMaterial adds the stencil state for that object.
    auto* ownMask = dynamic_cast<Mask*>(GetComponent(TypeOf<Mask>()));
    if (m_StencilValue > 0 && (ownMask == nullptr || !Alive(ownMask) || !ownMask->IsActive()))
    {
        // Sets one bit for each mask above: depth 2 gives 3, so the graphic draws only where both
        // masks left their bits. The write mask of 0 keeps it from changing the stencil for its
        // siblings.
        const int32_t value = (1 << m_StencilValue) - 1;
        NorvaEngine::Material* variant =
            StencilMaterial::AddMasked(baseMaterial, value, StencilMaterial::kKeep, StencilMaterial::kEqual, StencilMaterial::kColorAll, value, 0);
        // Released after the new variant is obtained, so an unchanged variant stays alive through
        // the swap.
        StencilMaterial::Remove(m_MaskMaterial);
        m_MaskMaterial = variant;
        return m_MaskMaterial;
    }
    return baseMaterial;
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::IClippable)
TRX_DEFINE_CLASS(NorvaUI::IClipper)
TRX_DEFINE_CLASS(NorvaUI::ClipperRegistry)
TRX_DEFINE_CLASS(NorvaUI::Clipping)
TRX_DEFINE_CLASS(NorvaUI::RectangularVertexClipper)
TRX_DEFINE_CLASS(NorvaUI::MaskUtilities)
TRX_DEFINE_CLASS(NorvaUI::RectMask2D)
TRX_DEFINE_CLASS(NorvaUI::IMaskable)
TRX_DEFINE_CLASS(NorvaUI::StencilMatEntry)
TRX_DEFINE_CLASS(NorvaUI::StencilMaterial)
TRX_DEFINE_CLASS(NorvaUI::Mask)
TRX_DEFINE_CLASS(NorvaUI::MaskableGraphic)
