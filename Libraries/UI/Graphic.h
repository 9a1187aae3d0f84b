#pragma once
// Graphic: the base of every UI component that draws on a canvas. It keeps
// a colour, an optional material and a raycast-target flag, finds its canvas
// and the canvas renderer beside it, records what went stale (layout,
// vertices, material) and queues itself with the canvas update registry,
// which calls it back once a frame just before the canvases render. Its
// rebuild fills the shared vertex store through OnPopulateMesh, lets the
// mesh modifiers on its object rewrite it, writes it into the shared mesh
// and hands that to the canvas renderer, which copies it.
#include <cstdint>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/Tweens.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Libraries/UI/VertexHelper.h"


namespace NorvaUI
{
// A component that can refuse a raycast at a screen point: the graphic's
// hit test asks every one on its object and its parents.
class ICanvasRaycastFilter : public trx::InterfaceBase
{
public:
    virtual bool IsRaycastLocationValid(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera) = 0;

    TRX_DECLARE_CLASS_WITH(ICanvasRaycastFilter, void)
    TRX_METHODS(IsRaycastLocationValid)
};

// A component that changes the material a graphic renders with (masking).
class IMaterialModifier : public trx::InterfaceBase
{
public:
    virtual NorvaEngine::Material* GetModifiedMaterial(NorvaEngine::Material* baseMaterial) = 0;

    TRX_DECLARE_CLASS_WITH(IMaterialModifier, void)
    TRX_METHODS(GetModifiedMaterial)
};

class Graphic : public BaseUIBehaviour, public ICanvasElement
{
public:
    NorvaEngine::Material* m_Material = nullptr;
    NorvaEngine::Color m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_RaycastTarget = true;
    NorvaEngine::RectTransform* m_RectTransform = nullptr;
    NorvaEngine::CanvasRenderer* m_CanvasRenderer = nullptr;
    NorvaEngine::Canvas* m_Canvas = nullptr;
    bool m_VertsDirty = false;
    bool m_MaterialDirty = false;
    trx::Delegate* m_OnDirtyLayoutCallback = nullptr;
    trx::Delegate* m_OnDirtyVertsCallback = nullptr;
    trx::Delegate* m_OnDirtyMaterialCallback = nullptr;
    bool m_UseLegacyMeshGeneration = true;
    TweenRunner<ColorTween>* m_ColorTweenRunner = nullptr;

    static NorvaEngine::Material* s_DefaultUI;
    static NorvaEngine::Texture2D* s_WhiteTexture;
    static NorvaEngine::Mesh* s_Mesh;
    static VertexHelper* s_VertexHelper;

    static NorvaEngine::Material* get_defaultGraphicMaterial();
    static NorvaEngine::Mesh* get_workerMesh();
    static VertexHelper* SharedVertexHelper();

    virtual NorvaEngine::Color get_color() { return m_Color; }
    virtual void set_color(NorvaEngine::Color value);
    virtual bool get_raycastTarget() { return m_RaycastTarget; }
    virtual void set_raycastTarget(bool value) { m_RaycastTarget = value; }
    virtual void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    NorvaEngine::RectTransform* get_rectTransform();
    NorvaEngine::CanvasRenderer* get_canvasRenderer();
    NorvaEngine::Canvas* get_canvas();
    int32_t get_depth();
    virtual NorvaEngine::Material* get_defaultMaterial() { return get_defaultGraphicMaterial(); }
    virtual NorvaEngine::Material* get_material();
    virtual void set_material(NorvaEngine::Material* value);
    virtual NorvaEngine::Material* get_materialForRendering();
    virtual NorvaEngine::Texture* get_mainTexture();
    bool get_useLegacyMeshGeneration() { return m_UseLegacyMeshGeneration; }
    void set_useLegacyMeshGeneration(bool value) { m_UseLegacyMeshGeneration = value; }

    // ICanvasElement
    void Rebuild(int32_t update) override;
    NorvaEngine::Transform* get_transform() override { return NorvaEngine::Component::get_transform(); }
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    bool IsDestroyed() override { return BaseUIBehaviour::IsDestroyed(); }

    virtual void UpdateMaterial();
    virtual void UpdateGeometry();
    virtual void OnPopulateMeshObject(NorvaEngine::Mesh* mesh);
    // The vertex-list fill of older graphics: nothing calls it.
    virtual void OnFillVBO(trx::List<NorvaEngine::UIVertex>*) {}
    virtual void OnPopulateMesh(VertexHelper* vh);
    virtual void SetNativeSize() {}
    virtual bool Raycast(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera);
    // Fades the canvas renderer's colour (not the graphic's own) to
    // targetColor; neither channel set does nothing.
    virtual void CrossFadeColor(NorvaEngine::Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        CrossFadeColorChannels(targetColor, duration, ignoreTimeScale, useAlpha, true);
    }
    virtual void CrossFadeColorChannels(NorvaEngine::Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    virtual void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    NorvaEngine::Vector2 PixelAdjustPoint(NorvaEngine::Vector2 point);
    NorvaEngine::Rect GetPixelAdjustedRect();

    void RegisterDirtyLayoutCallback(NorvaEngine::ScriptAction* action) { trx::EventAdd(&m_OnDirtyLayoutCallback, action); }
    void UnregisterDirtyLayoutCallback(NorvaEngine::ScriptAction* action) { trx::EventRemove(&m_OnDirtyLayoutCallback, action); }
    void RegisterDirtyVerticesCallback(NorvaEngine::ScriptAction* action) { trx::EventAdd(&m_OnDirtyVertsCallback, action); }
    void UnregisterDirtyVerticesCallback(NorvaEngine::ScriptAction* action) { trx::EventRemove(&m_OnDirtyVertsCallback, action); }
    void RegisterDirtyMaterialCallback(NorvaEngine::ScriptAction* action) { trx::EventAdd(&m_OnDirtyMaterialCallback, action); }
    void UnregisterDirtyMaterialCallback(NorvaEngine::ScriptAction* action) { trx::EventRemove(&m_OnDirtyMaterialCallback, action); }

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override { SetAllDirty(); }
    void OnCanvasHierarchyChanged() override;

protected:
    // Raises the flag, queues the graphic rebuild and tells the callback.
    void MarkDirty(bool& flag, trx::Delegate* callback);
    void CacheCanvas();
    void DoMeshGeneration();
    void DoLegacyMeshGeneration();

public:
    TRX_DECLARE_CLASS(Graphic, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_RectTransform, m_CanvasRenderer, m_Canvas, m_VertsDirty, m_MaterialDirty, m_OnDirtyLayoutCallback, m_OnDirtyVertsCallback,
                       m_OnDirtyMaterialCallback, m_UseLegacyMeshGeneration, m_ColorTweenRunner)
    TRX_METHODS(get_color, set_color, get_raycastTarget, set_raycastTarget, SetAllDirty, SetLayoutDirty, SetVerticesDirty, SetMaterialDirty,
                get_rectTransform, get_canvasRenderer, get_canvas, get_depth, get_defaultMaterial, get_material, set_material,
                get_materialForRendering, get_mainTexture, Rebuild, LayoutComplete, GraphicUpdateComplete, UpdateMaterial, UpdateGeometry,
                OnPopulateMesh, SetNativeSize, Raycast, CrossFadeColor, CrossFadeColorChannels, CrossFadeAlpha, PixelAdjustPoint, GetPixelAdjustedRect, RegisterDirtyLayoutCallback,
                UnregisterDirtyLayoutCallback, RegisterDirtyVerticesCallback, UnregisterDirtyVerticesCallback, RegisterDirtyMaterialCallback,
                UnregisterDirtyMaterialCallback)
    static void TrxMore(trx::ClassBuilder<Graphic> builder);
};
} // namespace NorvaUI
