#pragma once
// Rectangle clipping: a RectMask2D clips the maskable graphics below it to
// its rectangle, intersected with those of the enclosing rectangle masks,
// through the canvas renderer's rectangle clipping instead of the stencil.
// Each frame, between the layout and graphic phases of the canvas update,
// the clipper registry lets every enabled mask hand its rectangle (in root
// canvas space) to its targets; a target wholly outside it is culled and
// draws nothing. Stencil masks (Mask) cut to their graphic's shape instead.
// MaskableGraphic is the Graphic that takes part in both: Image, RawImage
// and Text derive from it.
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
    static void NotifyStencilStateChanged(NorvaEngine::Component* mask);
    static NorvaEngine::Transform* FindRootSortOverrideCanvas(NorvaEngine::Transform* start);
    // The number of enabled masks with active graphics above the transform,
    // up to and including stopAfter.
    static int32_t GetStencilDepth(NorvaEngine::Transform* transform, NorvaEngine::Transform* stopAfter);
    static bool IsDescendantOrSelf(NorvaEngine::Transform* father, NorvaEngine::Transform* child);
    static RectMask2D* GetRectMaskForClippable(IClippable* clippable);
    static void GetRectMasksForClip(RectMask2D* clipper, trx::List<RectMask2D*>* masks);

    TRX_DECLARE_CLASS(MaskUtilities, trx::Object)
    TRX_METHODS(Notify2DMaskStateChanged, NotifyStencilStateChanged, FindRootSortOverrideCanvas, GetStencilDepth, IsDescendantOrSelf, GetRectMasksForClip)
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

// A component whose stencil situation above it changed.
class IMaskable : public trx::InterfaceBase
{
public:
    virtual void RecalculateMasking() = 0;

    TRX_DECLARE_CLASS_WITH(IMaskable, void)
    TRX_METHODS(RecalculateMasking)
};

// One stencil variant of a base material, shared by every holder asking for
// the same settings and destroyed when the last one lets it go.
class StencilMatEntry : public trx::Object
{
public:
    NorvaEngine::Material* baseMat = nullptr;
    NorvaEngine::Material* customMat = nullptr;
    int32_t count = 0;
    int32_t stencilId = 0;
    int32_t operation = 0;
    int32_t compareFunction = 8;
    int32_t readMask = 0;
    int32_t writeMask = 0;
    bool useAlphaClip = false;
    int32_t colorMask = 0;

    TRX_DECLARE_CLASS(StencilMatEntry, trx::Object)
    TRX_FIELDS(baseMat, customMat, count, stencilId, operation, compareFunction, readMask, writeMask, useAlphaClip, colorMask)
};

class StencilMaterial : public trx::Object
{
public:
    static constexpr int32_t kKeep = 0, kZero = 1, kReplace = 2;
    static constexpr int32_t kEqual = 3, kAlways = 8;
    static constexpr int32_t kColorAll = 15;

    static trx::List<StencilMatEntry*>* s_Entries;
    static trx::List<StencilMatEntry*>* Entries();

    static NorvaEngine::Material* Add(NorvaEngine::Material* baseMat, int32_t stencilId, int32_t operation, int32_t compareFunction,
                                      int32_t colorWriteMask)
    {
        return AddMasked(baseMat, stencilId, operation, compareFunction, colorWriteMask, 255, 255);
    }
    static NorvaEngine::Material* AddMasked(NorvaEngine::Material* baseMat, int32_t stencilId, int32_t operation, int32_t compareFunction,
                                            int32_t colorWriteMask, int32_t readMask, int32_t writeMask);
    // The older form without the stencil state ("Use Material.Add
    // instead."): makes no variant.
    static NorvaEngine::Material* AddWithoutStencilState(NorvaEngine::Material*, int32_t) { return nullptr; }
    static void Remove(NorvaEngine::Material* customMat);
    static void ClearAll();

    TRX_DECLARE_CLASS(StencilMaterial, trx::Object)
    TRX_METHODS(Add, AddMasked, Remove, ClearAll)
    static void TrxMore(trx::ClassBuilder<StencilMaterial> builder);
};

// Mask: limits what its descendants draw to the shape of its own graphic
// through the stencil buffer; each nesting level owns one stencil bit, so
// masks nest up to eight deep.
class Mask : public BaseUIBehaviour, public ICanvasRaycastFilter, public IMaterialModifier
{
public:
    NorvaEngine::RectTransform* m_RectTransform = nullptr;
    bool m_ShowMaskGraphic = true;
    Graphic* m_Graphic = nullptr;
    NorvaEngine::Material* m_MaskMaterial = nullptr;
    NorvaEngine::Material* m_UnmaskMaterial = nullptr;

    NorvaEngine::RectTransform* get_rectTransform();
    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool value);
    Graphic* get_graphic();
    // Not used any more by the masking itself; kept for scripts.
    virtual bool MaskEnabled() { return IsActive() && get_graphic() != nullptr; }
    // Not used any more: does nothing.
    void OnSiblingGraphicEnabledDisabled() {}
    bool IsRaycastLocationValid(NorvaEngine::Vector2 screenPoint, NorvaEngine::Camera* eventCamera) override;
    NorvaEngine::Material* GetModifiedMaterial(NorvaEngine::Material* baseMaterial) override;

    void OnEnable() override;
    void OnDisable() override;

    TRX_DECLARE_CLASS(Mask, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_RectTransform, m_Graphic, m_MaskMaterial, m_UnmaskMaterial)
    TRX_METHODS(get_rectTransform, get_showMaskGraphic, set_showMaskGraphic, get_graphic, MaskEnabled, OnSiblingGraphicEnabledDisabled,
                IsRaycastLocationValid, GetModifiedMaterial)
    static void TrxMore(trx::ClassBuilder<Mask> builder);
};

class CullStateChangedEvent : public NorvaEngine::ScriptEventOf<bool>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

class MaskableGraphic : public Graphic, public IClippable, public IMaskable, public IMaterialModifier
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
    // Not used any more: does nothing.
    void ParentMaskStateChanged() {}

    // IClippable
    NorvaEngine::GameObject* get_gameObject() override { return NorvaEngine::Component::get_gameObject(); }
    NorvaEngine::RectTransform* get_rectTransform() override { return Graphic::get_rectTransform(); }
    void RecalculateClipping() override { UpdateClipParent(); }
    void Cull(NorvaEngine::Rect clipRect, bool validRect) override;
    void SetClipRect(NorvaEngine::Rect clipRect, bool validRect) override;
    // IMaskable
    void RecalculateMasking() override;
    // IMaterialModifier: the stencil-testing variant below enabled masks.
    NorvaEngine::Material* GetModifiedMaterial(NorvaEngine::Material* baseMaterial) override;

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
    TRX_METHODS(get_maskable, set_maskable, get_onCullStateChanged, ParentMaskStateChanged, RecalculateClipping, Cull, SetClipRect,
                RecalculateMasking, GetModifiedMaterial)
    static void TrxMore(trx::ClassBuilder<MaskableGraphic> builder);
};
} // namespace NorvaUI
