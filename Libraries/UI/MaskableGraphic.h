#pragma once
// Rectangle clipping: a RectMask2D clips the maskable graphics below it to
// its rectangle, intersected with those of the enclosing rectangle masks,
// through the canvas renderer's rectangle clipping instead of the stencil.
// Each frame, between the layout and graphic phases of the canvas update,
// the clipper registry lets every enabled mask hand its rectangle (in root
// canvas space) to its targets; a target wholly outside it is culled and
// draws nothing. MaskableGraphic is the Graphic that takes part: Image and
// Text derive from it.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Libraries/UI/Containers.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/UIBehaviour.h"

namespace NorvaUI
{
class RectMask2D;

class IClippable : public trx::InterfaceBase
{
public:
    virtual NorvaEngine::GameObject* get_gameObject() = 0;
    virtual void RecalculateClipping() = 0;
    virtual NorvaEngine::RectTransform* get_rectTransform() = 0;
    virtual void Cull(NorvaEngine::Rect clipRect, bool validRect) = 0;
    virtual void SetClipRect(NorvaEngine::Rect clipRect, bool validRect) = 0;

    TRX_DECLARE_CLASS_WITH(IClippable, void)
    TRX_METHODS(get_gameObject, RecalculateClipping, get_rectTransform, Cull, SetClipRect)
};

class IClipper : public trx::InterfaceBase
{
public:
    virtual void PerformClipping() = 0;

    TRX_DECLARE_CLASS_WITH(IClipper, void)
    TRX_METHODS(PerformClipping)
};

class ClipperRegistry : public trx::Object
{
public:
    IndexedSet<IClipper*>* m_Clippers = nullptr;

    static ClipperRegistry* s_Instance;
    static ClipperRegistry* get_instance();
    static void Register(IClipper* clipper);
    static void Unregister(IClipper* clipper);
    void Cull();

    TRX_DECLARE_CLASS(ClipperRegistry, trx::Object)
    TRX_PRIVATE_FIELDS(m_Clippers)
    TRX_METHODS(get_instance, Register, Unregister, Cull)
    static void TrxMore(trx::ClassBuilder<ClipperRegistry> builder);
};

class Clipping : public trx::Object
{
public:
    static NorvaEngine::Rect RectIntersect(NorvaEngine::Rect a, NorvaEngine::Rect b);
    // The intersection of the masks' canvas rectangles; validRect is false
    // when the list is empty or the intersection has no area.
    static NorvaEngine::Rect FindCullAndClipWorldRect(trx::List<RectMask2D*>* rectMaskParents, bool& validRect);

    TRX_DECLARE_CLASS(Clipping, trx::Object)
};

class RectangularVertexClipper : public trx::Object
{
public:
    trx::Array<NorvaEngine::Vector3>* m_WorldCorners = nullptr;
    trx::Array<NorvaEngine::Vector3>* m_CanvasCorners = nullptr;

    static RectangularVertexClipper* New();
    NorvaEngine::Rect GetCanvasRect(NorvaEngine::RectTransform* t, NorvaEngine::Canvas* c);

    TRX_DECLARE_CLASS(RectangularVertexClipper, trx::Object)
    TRX_PRIVATE_FIELDS(m_WorldCorners, m_CanvasCorners)
    TRX_METHODS(GetCanvasRect)
};

class MaskUtilities : public trx::Object
{
public:
    static void Notify2DMaskStateChanged(NorvaEngine::Component* mask);
    static bool IsDescendantOrSelf(NorvaEngine::Transform* father, NorvaEngine::Transform* child);
    static RectMask2D* GetRectMaskForClippable(IClippable* clippable);
    static void GetRectMasksForClip(RectMask2D* clipper, trx::List<RectMask2D*>* masks);

    TRX_DECLARE_CLASS(MaskUtilities, trx::Object)
    TRX_METHODS(Notify2DMaskStateChanged, IsDescendantOrSelf, GetRectMasksForClip)
};

class RectMask2D : public BaseUIBehaviour, public IClipper, public ICanvasRaycastFilter
{
public:
    RectangularVertexClipper* m_VertexClipper = nullptr;
    NorvaEngine::RectTransform* m_RectTransform = nullptr;
    IndexedSet<IClippable*>* m_ClipTargets = nullptr;
    bool m_ShouldRecalculateClipRects = false;
    trx::List<RectMask2D*>* m_Clippers = nullptr;
    NorvaEngine::Rect m_LastClipRectCanvasSpace{};
    bool m_LastValidClipRect = false;
    bool m_ForceClip = false;

    NorvaEngine::Rect get_canvasRect();
    NorvaEngine::RectTransform* get_rectTransform();
    void AddClippable(IClippable* clippable);
    void RemoveClippable(IClippable* clippable);
    bool IsRaycastLocationValid(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera) override;
    void PerformClipping() override;

    void OnEnable() override;
    void OnDisable() override;

private:
    void EnsureState();

public:
    TRX_DECLARE_CLASS(RectMask2D, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_VertexClipper, m_RectTransform, m_ClipTargets, m_ShouldRecalculateClipRects, m_Clippers, m_LastClipRectCanvasSpace,
                       m_LastValidClipRect, m_ForceClip)
    TRX_METHODS(get_canvasRect, get_rectTransform, AddClippable, RemoveClippable, IsRaycastLocationValid, PerformClipping)
    static void TrxMore(trx::ClassBuilder<RectMask2D> builder);
};

class CullStateChangedEvent : public NorvaEngine::ScriptEventOf<bool>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

class MaskableGraphic : public Graphic, public IClippable
{
public:
    bool m_ShouldRecalculateStencil = true;
    NorvaEngine::Material* m_MaskMaterial = nullptr;
    RectMask2D* m_ParentMask = nullptr;
    bool m_Maskable = true;
    CullStateChangedEvent* m_OnCullStateChanged = nullptr;
    int32_t m_StencilValue = 0;
    trx::Array<NorvaEngine::Vector3>* m_Corners = nullptr;

    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    CullStateChangedEvent* get_onCullStateChanged();

    // IClippable
    NorvaEngine::GameObject* get_gameObject() override { return NorvaEngine::Component::get_gameObject(); }
    NorvaEngine::RectTransform* get_rectTransform() override { return Graphic::get_rectTransform(); }
    void RecalculateClipping() override { UpdateClipParent(); }
    void Cull(NorvaEngine::Rect clipRect, bool validRect) override;
    void SetClipRect(NorvaEngine::Rect clipRect, bool validRect) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

protected:
    void UpdateClipParent();
    void UpdateCull(bool cull);
    NorvaEngine::Rect RootCanvasRect();

public:
    TRX_DECLARE_CLASS(MaskableGraphic, Graphic)
    TRX_PRIVATE_FIELDS(m_ShouldRecalculateStencil, m_MaskMaterial, m_ParentMask, m_StencilValue, m_Corners)
    TRX_METHODS(get_maskable, set_maskable, get_onCullStateChanged, RecalculateClipping, Cull, SetClipRect)
    static void TrxMore(trx::ClassBuilder<MaskableGraphic> builder);
};
} // namespace NorvaUI
