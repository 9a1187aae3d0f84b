/*
 * Turns a graphic's state into what its canvas renderer draws. Setters and engine callbacks mark
 * layout, vertices or material stale, and Rebuild later refreshes only the stale vertices and
 * material. Geometry passes through one vertex store and one mesh shared by all graphics, so their
 * contents last only until the next graphic is built. The cached canvas decides where the graphic
 * is registered and whether its rectangle snaps to pixels, so the enable, disable and hierarchy
 * callbacks keep cache and registration in step. Raycast and the cross fades work outside the
 * rebuild.
 */
#include "Libraries/UI/Graphic.h"

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/UI/Containers.h"
#include "Libraries/UI/Layout.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaUI
{
using NorvaEngine::Canvas;
using NorvaEngine::CanvasRenderer;
using NorvaEngine::Color;
using NorvaEngine::Component;
using NorvaEngine::Material;
using NorvaEngine::Object;

// These four are created or fetched on first use and then shared by every graphic. The three
// engine objects are tested with Alive before reuse, the plain vertex helper only against null.
NorvaEngine::Material* Graphic::s_DefaultUI = nullptr;
NorvaEngine::Texture2D* Graphic::s_WhiteTexture = nullptr;
NorvaEngine::Mesh* Graphic::s_Mesh = nullptr;
VertexHelper* Graphic::s_VertexHelper = nullptr;

namespace
{
constexpr char kFormerMaterial[] = "m_Mat";
// Hidden and kept out of saved data.
constexpr int32_t kWorkerMeshHideFlags = 61;

// Names the two components that get_rectTransform and get_canvasRenderer look up beside the
// graphic.
trx::Object* RequiresRectAndRenderer()
{
    auto* attribute = trx::New<NorvaEngine::RequiredComponents>();
    attribute->m_Type0 = TypeOf<NorvaEngine::RectTransform>();
    attribute->m_Type1 = TypeOf<NorvaEngine::CanvasRenderer>();
    return attribute;
}

// Compares without tolerance, so even the smallest change of a channel counts as a new colour.
bool ExactlyEqual(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

void Graphic::TrxMore(trx::ClassBuilder<Graphic> builder)
{
    builder.Implements<ICanvasElement>()
        .Attribute(trx::ClassOf<NorvaEngine::RequiredComponents>(), &RequiresRectAndRenderer)
        .Attribute(trx::ClassOf<NorvaEngine::DisallowMultipleInclusion>())
        .Field("m_Material", &Graphic::m_Material, trx::kFieldPrivate, {Stored(), FormerName<kFormerMaterial>()})
        .Field("m_Color", &Graphic::m_Color, trx::kFieldPrivate, {Stored()})
        .Field("m_RaycastTarget", &Graphic::m_RaycastTarget, trx::kFieldPrivate, {Stored()})
        .StaticField("s_DefaultUI", &Graphic::s_DefaultUI, trx::kFieldPrivate)
        .StaticField("s_WhiteTexture", &Graphic::s_WhiteTexture, trx::kFieldPrivate)
        .StaticField("s_Mesh", &Graphic::s_Mesh, trx::kFieldPrivate)
        .StaticField("s_VertexHelper", &Graphic::s_VertexHelper, trx::kFieldPrivate);
    static constexpr char kMeshForm[] = "Use OnPopulateMesh(VertexHelper vh) instead.";
    static constexpr char kVertexList[] = "Use OnPopulateMesh instead.";
    // Although marked obsolete, OnPopulateMeshObject is still what the legacy path calls, so an
    // override of it takes effect while m_UseLegacyMeshGeneration is set.
    builder.Method("OnPopulateMeshObject", &Graphic::OnPopulateMeshObject, trx::kMethodPublic, {Obsolete<kMeshForm>()})
        .Method("OnFillVBO", &Graphic::OnFillVBO, trx::kMethodPublic, {ObsoleteError<kVertexList>()});
}

Material* Graphic::get_defaultGraphicMaterial()
{
    if (!Alive(s_DefaultUI))
        s_DefaultUI = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultUI;
}

NorvaEngine::Mesh* Graphic::get_workerMesh()
{
    if (!Alive(s_Mesh))
    {
        s_Mesh = trx::New<NorvaEngine::Mesh>();
        s_Mesh->Construct();
        s_Mesh->set_name(trx::String::FromUtf8("Shared UI Mesh"));
        s_Mesh->set_hideFlags(kWorkerMeshHideFlags);
    }
    return s_Mesh;
}

VertexHelper* Graphic::SharedVertexHelper()
{
    if (s_VertexHelper == nullptr)
        s_VertexHelper = VertexHelper::New();
    return s_VertexHelper;
}

void Graphic::set_color(Color value)
{
    if (ExactlyEqual(m_Color, value))
        return;
    m_Color = value;
    // The colour is baked into each vertex by OnPopulateMesh, so a new one needs new geometry but
    // neither a layout pass nor a new material.
    SetVerticesDirty();
}

void Graphic::SetAllDirty()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

// Keeps no flag of its own: the request goes straight to the layout rebuilder, while vertices and
// material wait for Rebuild.
void Graphic::SetLayoutDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    if (m_OnDirtyLayoutCallback != nullptr)
        m_OnDirtyLayoutCallback->Invoke<>();
}

void Graphic::MarkDirty(bool& flag, trx::Delegate* callback)
{
    // An inactive graphic records nothing, not even the flag. Changes made meanwhile are not lost,
    // because OnEnable marks everything dirty.
    if (!IsActive())
        return;
    flag = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    if (callback != nullptr)
        callback->Invoke<>();
}

void Graphic::SetVerticesDirty()
{
    MarkDirty(m_VertsDirty, m_OnDirtyVertsCallback);
}

void Graphic::SetMaterialDirty()
{
    MarkDirty(m_MaterialDirty, m_OnDirtyMaterialCallback);
}

NorvaEngine::RectTransform* Graphic::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponentOf<NorvaEngine::RectTransform>(this);
    return m_RectTransform;
}

CanvasRenderer* Graphic::get_canvasRenderer()
{
    // Alive rather than a null test, so a renderer that was destroyed is looked up again.
    if (!Alive(m_CanvasRenderer))
        m_CanvasRenderer = GetComponentOf<CanvasRenderer>(this);
    return m_CanvasRenderer;
}

Canvas* Graphic::get_canvas()
{
    if (m_Canvas == nullptr)
        CacheCanvas();
    return m_Canvas;
}

// Gives -1 when there is no live renderer.
int32_t Graphic::get_depth()
{
    CanvasRenderer* renderer = get_canvasRenderer();
    return Alive(renderer) ? renderer->get_absoluteDepth() : -1;
}

Material* Graphic::get_material()
{
    return Alive(m_Material) ? m_Material : get_defaultMaterial();
}

void Graphic::set_material(Material* value)
{
    if (Object::op_Equality(m_Material, value))
        return;
    m_Material = value;
    SetMaterialDirty();
}

// Chains the modifiers in component order, each receiving the previous result: with A before B the
// renderer gets B(A(material)). The stored material itself is not replaced.
Material* Graphic::get_materialForRendering()
{
    PooledList<Component*> components;
    get_transform()->GetComponentsIntoList(TypeOf<IMaterialModifier>(), components.Get());
    Material* current = get_material();
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        if (auto* modifier = dynamic_cast<IMaterialModifier*>(components->get_Item(i)))
            current = modifier->GetModifiedMaterial(current);
    }
    return current;
}

NorvaEngine::Texture* Graphic::get_mainTexture()
{
    // The plain quad needs no picture, so white leaves the vertex colour as it is. OnEnable
    // fetches the texture before it marks the material dirty.
    return s_WhiteTexture;
}

void Graphic::CacheCanvas()
{
    trx::Array<Component*>* canvases = GetComponentsInParentIncluding(TypeOf<Canvas>(), false);
    // With no canvas above, the cache is emptied, and get_canvas searches again at each call until
    // one is found.
    if (canvases == nullptr || canvases->Length() == 0)
    {
        m_Canvas = nullptr;
        return;
    }
    for (int64_t i = 0; i < canvases->Length(); ++i)
    {
        auto* canvas = static_cast<Canvas*>((*canvases)[i]);
        if (Alive(canvas) && canvas->get_isActiveAndEnabled())
        {
            m_Canvas = canvas;
            return;
        }
    }
}

void Graphic::Rebuild(int32_t update)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        trx::RaiseNullReferenceException();
    // Leaves before the flags are touched, so a culled graphic stays dirty and is brought up to
    // date by a rebuild after it is no longer culled.
    if (renderer->get_cull())
        return;
    if (update != kPreRender)
        return;
    if (m_VertsDirty)
    {
        UpdateGeometry();
        // Lowered only after the update returns, so an update that throws leaves the graphic
        // marked as stale.
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        UpdateMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::UpdateMaterial()
{
    if (!IsActive())
        return;
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        trx::RaiseNullReferenceException();
    // The slot has to exist before a material is put at index 0.
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_materialForRendering(), 0);
    renderer->SetTexture(get_mainTexture());
}

void Graphic::UpdateGeometry()
{
    // The flag starts out true, so the legacy path is the one taken until
    // set_useLegacyMeshGeneration(false) is called. The paths differ in what mesh modifiers
    // receive: the finished mesh here, the vertex helper in the other.
    if (m_UseLegacyMeshGeneration)
        DoLegacyMeshGeneration();
    else
        DoMeshGeneration();
}

namespace
{
bool HasDrawableRect(NorvaEngine::RectTransform* rect)
{
    if (rect == nullptr)
        return false;
    const NorvaEngine::Rect r = rect->get_rect();
    // Zero passes and only negative sizes fail: a 0 by 20 rectangle is still populated, one of -1
    // by 20 is not.
    return r.width >= 0.0f && r.height >= 0.0f;
}
} // namespace

// Modifiers run on the helper before FillMesh, so the mesh is written once, with their changes
// included. They run even when the rectangle is not drawable, and then start from an empty helper.
void Graphic::DoMeshGeneration()
{
    VertexHelper* helper = SharedVertexHelper();
    if (HasDrawableRect(get_rectTransform()))
        OnPopulateMesh(helper);
    else
        helper->Clear();
    PooledList<Component*> components;
    get_transform()->GetComponentsIntoList(TypeOf<IMeshModifier>(), components.Get());
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        auto* modifier = dynamic_cast<IMeshModifier*>(components->get_Item(i));
        if (modifier == nullptr)
            trx::RaiseInvalidCastException("The component is not a mesh modifier.");
        modifier->ModifyMesh(helper);
    }
    NorvaEngine::Mesh* mesh = get_workerMesh();
    helper->FillMesh(mesh);
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        trx::RaiseNullReferenceException();
    renderer->SetMesh(mesh);
}

// Fills the shared mesh first and then lets each modifier change that mesh directly, so every
// modifier has to read and write a whole mesh.
void Graphic::DoLegacyMeshGeneration()
{
    NorvaEngine::Mesh* mesh = get_workerMesh();
    if (HasDrawableRect(get_rectTransform()))
        OnPopulateMeshObject(mesh);
    else
        mesh->Clear();
    PooledList<Component*> components;
    get_transform()->GetComponentsIntoList(TypeOf<IMeshModifier>(), components.Get());
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        auto* modifier = dynamic_cast<IMeshModifier*>(components->get_Item(i));
        if (modifier == nullptr)
            trx::RaiseInvalidCastException("The component is not a mesh modifier.");
        modifier->ModifyMeshObject(mesh);
    }
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        trx::RaiseNullReferenceException();
    renderer->SetMesh(mesh);
}

// Bridges the legacy path to OnPopulateMesh, so a subclass that overrides only the vertex helper
// form works with either setting.
void Graphic::OnPopulateMeshObject(NorvaEngine::Mesh* mesh)
{
    VertexHelper* helper = SharedVertexHelper();
    OnPopulateMesh(helper);
    helper->FillMesh(mesh);
}

// Builds one quad in the transform's local space. A rectangle at (-50, -20) sized 100 by 40 gives
// the corners (-50, -20), (-50, 20), (50, 20) and (50, -20), with texture coordinates running from
// 0 to 1 on both axes. An override must clear the helper as well, since it arrives with old
// contents.
void Graphic::OnPopulateMesh(VertexHelper* vh)
{
    const NorvaEngine::Rect r = GetPixelAdjustedRect();
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const NorvaEngine::Color32 color = NorvaEngine::Color32::FromColor(get_color());
    vh->Clear();
    vh->AddVert({x0, y0, 0.0f}, color, {0.0f, 0.0f});
    vh->AddVert({x0, y1, 0.0f}, color, {0.0f, 1.0f});
    vh->AddVert({x1, y1, 0.0f}, color, {1.0f, 1.0f});
    vh->AddVert({x1, y0, 0.0f}, color, {1.0f, 0.0f});
    // Both triangles share the diagonal from vertex 0 to vertex 2 and wind the same way, so they
    // face the same side.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

namespace
{
// Canvases that snap to pixels: screen space, a non-zero scale, pixel
// perfect.
bool Snaps(Canvas* canvas)
{
    return Alive(canvas) && canvas->get_renderMode() != 2 && canvas->get_scaleFactor() != 0.0f && canvas->get_pixelPerfect();
}
} // namespace

NorvaEngine::Vector2 Graphic::PixelAdjustPoint(NorvaEngine::Vector2 point)
{
    Canvas* canvas = get_canvas();
    if (!Snaps(canvas))
        return point;
    return NorvaEngine::RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
}

NorvaEngine::Rect Graphic::GetPixelAdjustedRect()
{
    Canvas* canvas = get_canvas();
    NorvaEngine::RectTransform* rect = get_rectTransform();
    // Without snapping the plain rectangle is used, or an empty one if there is no transform.
    if (!Snaps(canvas))
        return rect != nullptr ? rect->get_rect() : NorvaEngine::Rect{};
    return NorvaEngine::RectTransformUtility::PixelAdjustRect(rect, canvas);
}

// Walks from this object up through its parents and fails at the first filter that refuses the
// point; with no filters the hit stands. A canvas that overrides sorting ends the walk, but only
// after the remaining components on its own object have been asked.
bool Graphic::Raycast(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    PooledList<Component*> components;
    NorvaEngine::Transform* t = get_transform();
    bool ignoreParentGroups = false;
    bool continueTraversal = true;
    while (t != nullptr)
    {
        t->GetComponentsIntoList(TypeOf<Component>(), components.Get());
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            Component* component = components->get_Item(i);
            if (auto* canvas = dynamic_cast<Canvas*>(component); canvas != nullptr && canvas->get_overrideSorting())
                continueTraversal = false;
            if (auto* group = dynamic_cast<NorvaEngine::CanvasGroup*>(component))
            {
                // The group is the engine's own raycast filter.
                if (ignoreParentGroups)
                    continue;
                // Set before the group is asked, so this group still has its say and only groups
                // met later are skipped. Filters that are not canvas groups are still asked.
                if (group->get_ignoreParentGroups())
                    ignoreParentGroups = true;
                if (!group->AcceptsRaycast(screenPoint, eventCamera))
                    return false;
                continue;
            }
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(component);
            if (filter == nullptr)
                continue;
            if (!filter->IsRaycastLocationValid(screenPoint, eventCamera))
                return false;
        }
        t = continueTraversal ? t->get_parent() : nullptr;
        continueTraversal = true;
    }
    return true;
}

void Graphic::CrossFadeColorChannels(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (!Alive(renderer) || (!useRGB && !useAlpha))
        return;
    if (m_ColorTweenRunner == nullptr)
    {
        m_ColorTweenRunner = TweenRunner<ColorTween>::New();
        m_ColorTweenRunner->Init(this);
    }
    // Starts from the colour the renderer shows now, so a fade that interrupts another continues
    // from where that one stood.
    const Color current = renderer->GetColor();
    if (ExactlyEqual(current, targetColor))
    {
        // Already at the target, but an earlier fade may still be running and would carry the
        // colour away from it.
        m_ColorTweenRunner->StopTween();
        return;
    }
    ColorTween tween;
    tween.m_StartColor = current;
    tween.m_TargetColor = targetColor;
    tween.m_Duration = duration;
    tween.m_IgnoreTimeScale = ignoreTimeScale;
    tween.m_TweenMode = useRGB && useAlpha ? kTweenAll : (useRGB ? kTweenRGB : kTweenAlpha);
    tween.AddOnChangedCallback(trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<Color>>([renderer](Color color) { renderer->SetColor(color); }));
    m_ColorTweenRunner->StartTween(tween);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // Only the alpha channel is selected, which yields kTweenAlpha; the zeros merely fill the
    // unused channels.
    CrossFadeColorChannels(Color{0.0f, 0.0f, 0.0f, alpha}, duration, ignoreTimeScale, true, false);
}

// The canvas is cached before registering, because the registry files the graphic under it.
void Graphic::OnEnable()
{
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    if (!Alive(s_WhiteTexture))
        s_WhiteTexture = NorvaEngine::Texture2D::get_whiteTexture();
    SetAllDirty();
}

// Undoes the registration and the queued rebuild, then clears the renderer so nothing stays on
// screen. The layout is marked directly because SetLayoutDirty does nothing when the graphic is
// inactive.
void Graphic::OnDisable()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (CanvasRenderer* renderer = get_canvasRenderer(); Alive(renderer))
        renderer->Clear();
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // A size change made by the layout pass itself needs only new vertices; marking the layout
    // again would ask for another pass from within this one.
    if (CanvasUpdateRegistry::IsRebuildingLayout())
        SetVerticesDirty();
    else
    {
        SetVerticesDirty();
        SetLayoutDirty();
    }
}

// Runs while m_Canvas still holds the old canvas, the one this graphic is registered under.
// OnTransformParentChanged then drops the cache and registers under the new one.
void Graphic::OnBeforeTransformParentChanged()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    SetAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    // Kept because unregistering needs the old canvas after the cache has been replaced. If the
    // search finds the same canvas again, the registration is left alone.
    Canvas* previous = m_Canvas;
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    if (Object::op_Inequality(previous, m_Canvas))
    {
        GraphicRegistry::UnregisterGraphicForCanvas(previous, this);
        if (IsActive())
            GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    }
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::ICanvasRaycastFilter)
TRX_DEFINE_CLASS(NorvaUI::IMaterialModifier)
TRX_DEFINE_CLASS(NorvaUI::Graphic)
