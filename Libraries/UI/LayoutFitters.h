/*
 * Declares three behaviours that plug into the layout pass at different points. LayoutElement
 * answers size queries from its fields, ContentSizeFitter resizes inside the two SetLayout calls,
 * and AspectRatioFitter resizes from its setters and callbacks and leaves the SetLayout calls
 * empty. The fields are public, but writing one directly skips the rebuild request or resize that
 * its setter makes, so changes at run time belong in the setters.
 */
#pragma once
// LayoutElement overrides the sizes the other components of its object
// report (it reports at priority 1) and can take its rectangle out of
// layout groups; ContentSizeFitter sizes its rectangle to its minimum or
// preferred size; AspectRatioFitter keeps its rectangle at a width-to-height
// ratio, from its width, its height, or fitted in or around its parent.
#include <cstdint>

#include "Libraries/UI/Layout.h"

namespace NorvaUI
{
class LayoutElement : public BaseUIBehaviour, public ILayoutElement, public ILayoutIgnorer
{
public:
    bool m_IgnoreLayout = false;
    // A negative size means that this element has no say on that value, so a new element overrides
    // nothing until a size is set.
    float m_MinWidth = -1.0f;
    float m_MinHeight = -1.0f;
    float m_PreferredWidth = -1.0f;
    float m_PreferredHeight = -1.0f;
    float m_FlexibleWidth = -1.0f;
    float m_FlexibleHeight = -1.0f;

    bool get_ignoreLayout() override { return m_IgnoreLayout; }
    void set_ignoreLayout(bool value);
    // Both calculation steps are empty because the sizes are stored values, ready before the pass
    // begins.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return m_MinWidth; }
    // A NaN size reports nothing, as a negative one does.
    void set_minWidth(float value) { SetSize(m_MinWidth, value); }
    float get_minHeight() override { return m_MinHeight; }
    void set_minHeight(float value) { SetSize(m_MinHeight, value); }
    float get_preferredWidth() override { return m_PreferredWidth; }
    void set_preferredWidth(float value) { SetSize(m_PreferredWidth, value); }
    float get_preferredHeight() override { return m_PreferredHeight; }
    void set_preferredHeight(float value) { SetSize(m_PreferredHeight, value); }
    float get_flexibleWidth() override { return m_FlexibleWidth; }
    void set_flexibleWidth(float value) { SetSize(m_FlexibleWidth, value); }
    float get_flexibleHeight() override { return m_FlexibleHeight; }
    void set_flexibleHeight(float value) { SetSize(m_FlexibleHeight, value); }
    int32_t get_layoutPriority() override { return 1; }

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }
    // Runs while the old parent is still in place, so the layout being left is marked;
    // OnTransformParentChanged then marks the one being joined.
    void OnBeforeTransformParentChanged() override { SetDirty(); }
    void OnDidApplyAnimationProperties() override { SetDirty(); }
    void SetDirty();

private:
    // Shared by the six size setters: turns NaN into -1, stores the value and marks the layout
    // only when it changed.
    void SetSize(float& field, float value);

public:
    TRX_DECLARE_CLASS(LayoutElement, BaseUIBehaviour)
    TRX_METHODS(get_ignoreLayout, set_ignoreLayout, get_minWidth, set_minWidth, get_minHeight, set_minHeight, get_preferredWidth,
                set_preferredWidth, get_preferredHeight, set_preferredHeight, get_flexibleWidth, set_flexibleWidth, get_flexibleHeight,
                set_flexibleHeight, get_layoutPriority)
    static void TrxMore(trx::ClassBuilder<LayoutElement> builder);
};

// The fitter keeps these as plain int32_t fields, one for each axis.
enum FitMode : int32_t
{
    kFitUnconstrained = 0,
    kFitMinSize = 1,
    kFitPreferredSize = 2,
};

class ContentSizeFitter : public BaseUIBehaviour, public ILayoutSelfController
{
public:
    int32_t m_HorizontalFit = kFitUnconstrained;
    int32_t m_VerticalFit = kFitUnconstrained;
    // Cache filled by get_rectTransform on demand; read it through that getter, since it may be
    // null or refer to a destroyed object.
    NorvaEngine::RectTransform* m_Rect = nullptr;

    int32_t get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(int32_t value);
    int32_t get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(int32_t value);
    NorvaEngine::RectTransform* get_rectTransform();
    void SetLayoutHorizontal() override { HandleSelfFittingAlongAxis(0); }
    void SetLayoutVertical() override { HandleSelfFittingAlongAxis(1); }
    void OnEnable() override { SetDirty(); }
    // Marks the layout directly because SetDirty does nothing once IsActive is false, and the
    // layout has to settle without this fitter.
    void OnDisable() override { LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform()); }
    // A size change from elsewhere requests another pass, in which the fitted axes are set again.
    void OnRectTransformDimensionsChange() override { SetDirty(); }
    void SetDirty();

private:
    void HandleSelfFittingAlongAxis(int32_t axis);

public:
    TRX_DECLARE_CLASS(ContentSizeFitter, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_Rect)
    TRX_METHODS(get_horizontalFit, set_horizontalFit, get_verticalFit, set_verticalFit, SetLayoutHorizontal, SetLayoutVertical)
    static void TrxMore(trx::ClassBuilder<ContentSizeFitter> builder);
};

// Picks which side UpdateRect derives from the other, or from the parent; kAspectNone and numbers
// outside the list leave the rectangle untouched.
enum AspectMode : int32_t
{
    kAspectNone = 0,
    kWidthControlsHeight = 1,
    kHeightControlsWidth = 2,
    kFitInParent = 3,
    kEnvelopeParent = 4,
};

class AspectRatioFitter : public BaseUIBehaviour, public ILayoutSelfController
{
public:
    int32_t m_AspectMode = kAspectNone;
    // Width divided by height: 2 means twice as wide as high.
    float m_AspectRatio = 1.0f;
    NorvaEngine::RectTransform* m_Rect = nullptr;

    int32_t get_aspectMode() { return m_AspectMode; }
    void set_aspectMode(int32_t value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    NorvaEngine::RectTransform* get_rectTransform();
    // Empty because UpdateRect has already sized the rectangle by the time a layout pass arrives.
    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override {}
    void OnEnable() override { UpdateRect(); }
    // Does not restore an earlier size; it only asks the layout to run again, without the IsActive
    // test.
    void OnDisable() override { LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform()); }
    // Keeps the ratio when the rectangle's dimensions change, so the dependent side follows the
    // controlling one.
    void OnRectTransformDimensionsChange() override { UpdateRect(); }
    // A ratio that is not positive (0, negative, NaN) would give infinite or
    // meaningless sizes: the rectangle is left as it is.
    void UpdateRect();

    TRX_DECLARE_CLASS(AspectRatioFitter, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_Rect)
    TRX_METHODS(get_aspectMode, set_aspectMode, get_aspectRatio, set_aspectRatio, SetLayoutHorizontal, SetLayoutVertical, UpdateRect)
    static void TrxMore(trx::ClassBuilder<AspectRatioFitter> builder);
};
} // namespace NorvaUI
