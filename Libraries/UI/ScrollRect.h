/*
 * Declares a scroll view as one component that pointer events, the canvas rebuild and the layout
 * system each reach through their own interface. The public fields fall into settings with
 * accessors and state kept between calls, such as bounds, velocity and the drag flag. Inline
 * setters for settings just store the value, so a change counts from the next time something reads
 * the field. The one-axis position setters both lead into SetNormalizedPosition, and a change of
 * this object's size leads into SetDirty.
 */
#pragma once
// ScrollRect: moves a content rectangle inside a viewport by dragging,
// flinging and the scroll wheel. It keeps the content's box in viewport
// coordinates, limits the content at the edges (clamped), lets it be pulled
// past them with resistance and springs it back (elastic) or leaves it free
// (unrestricted), keeps moving with decaying speed after a release, and
// reports its normalised position through onValueChanged. Linked scrollbars
// show which part is visible and move the content; a scrollbar can be
// always shown, hidden when the content fits, or hidden with the viewport
// widened into its space, in which case the scroll rect lays out the
// viewport and the scrollbars as a layout group.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/EventHandlers.h"
#include "Libraries/UI/Layout.h"
#include "Libraries/UI/Scrollbar.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Platform/Trevix/Array.h"

namespace NorvaUI
{
// m_MovementType holds this as a plain int32_t and set_movementType stores its argument unchecked,
// so code that switches on it can meet a number outside these three.
enum MovementType : int32_t
{
    kMovementUnrestricted = 0,
    kMovementElastic = 1,
    kMovementClamped = 2,
};

// Each axis has its own setting of this kind, so one scrollbar can stay permanent while the other
// hides. The fields are plain int32_t as well.
enum ScrollbarVisibility : int32_t
{
    kScrollbarPermanent = 0,
    kScrollbarAutoHide = 1,
    kScrollbarAutoHideAndExpandViewport = 2,
};

// The argument is a Vector2, so a listener gets both axes in one call even when just one of them
// moved. Being a named class rather than a template instance, it can describe itself under its own
// name.
class ScrollRectValueEvent : public NorvaEngine::ScriptEventOf<NorvaEngine::Vector2>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

// Plays both layout roles at once: as a layout element it asks for no size of its own, while as a
// layout group it arranges rectangles that belong to it. Keep the two apart when changing one,
// since the first faces the parent and the second the children.
class ScrollRect : public BaseUIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IEndDragHandler,
                   public IDragHandler,
                   public IScrollHandler,
                   public ICanvasElement,
                   public ILayoutElement,
                   public ILayoutGroup
{
public:
    // Null until assigned, and set_content accepts null again later, so code that uses it has to
    // check first. Storing a new content here does not touch m_ContentBounds or m_Velocity, which
    // still describe the previous one until they are next updated.
    NorvaEngine::RectTransform* m_Content = nullptr;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    int32_t m_MovementType = kMovementElastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 1.0f;
    NorvaEngine::RectTransform* m_Viewport = nullptr;
    Scrollbar* m_HorizontalScrollbar = nullptr;
    Scrollbar* m_VerticalScrollbar = nullptr;
    int32_t m_HorizontalScrollbarVisibility = kScrollbarPermanent;
    int32_t m_VerticalScrollbarVisibility = kScrollbarPermanent;
    float m_HorizontalScrollbarSpacing = 0.0f;
    float m_VerticalScrollbarSpacing = 0.0f;
    // Null at first, and set_onValueChanged can store null again. Code that reads the field
    // directly needs a check.
    ScrollRectValueEvent* m_OnValueChanged = nullptr;

    // From here on the fields are working state rather than settings.
    NorvaEngine::Vector2 m_PointerStartLocalCursor;
    NorvaEngine::Vector2 m_ContentStartPosition;
    NorvaEngine::RectTransform* m_ViewRect = nullptr;
    NorvaEngine::Bounds m_ContentBounds;
    NorvaEngine::Bounds m_ViewBounds;
    // In both axes at once. get_velocity returns a copy, so changing the result has no effect;
    // write through set_velocity, which also filters components that are not numbers.
    NorvaEngine::Vector2 m_Velocity;
    bool m_Dragging = false;
    // This and the two bounds below are copies held by value, so later changes to m_ContentBounds
    // or m_ViewBounds leave them as they were. They have to be refreshed explicitly.
    NorvaEngine::Vector2 m_PrevPosition;
    NorvaEngine::Bounds m_PrevContentBounds;
    NorvaEngine::Bounds m_PrevViewBounds;
    bool m_HasRebuiltLayout = false;
    bool m_HSliderExpand = false;
    bool m_VSliderExpand = false;
    // A horizontal bar takes height from the viewport and a vertical bar takes width, so the pair
    // holds one height and one width; the axis in the name is the bar's, not that of the measure.
    float m_HSliderHeight = 0.0f;
    float m_VSliderWidth = 0.0f;
    NorvaEngine::RectTransform* m_Rect = nullptr;
    NorvaEngine::RectTransform* m_HorizontalScrollbarRect = nullptr;
    NorvaEngine::RectTransform* m_VerticalScrollbarRect = nullptr;
    NorvaEngine::DrivenPropertiesTracker m_Tracker;
    // Null at first, so the array has to be created before its first use.
    trx::Array<NorvaEngine::Vector3>* m_Corners = nullptr;

    NorvaEngine::RectTransform* get_content() { return m_Content; }
    void set_content(NorvaEngine::RectTransform* value) { m_Content = value; }
    bool get_horizontal() { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() { return m_Vertical; }
    void set_vertical(bool value) { m_Vertical = value; }
    int32_t get_movementType() { return m_MovementType; }
    void set_movementType(int32_t value) { m_MovementType = value; }
    float get_elasticity() { return m_Elasticity; }
    void set_elasticity(float value);
    bool get_inertia() { return m_Inertia; }
    void set_inertia(bool value) { m_Inertia = value; }
    float get_decelerationRate() { return m_DecelerationRate; }
    void set_decelerationRate(float value);
    float get_scrollSensitivity() { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value);
    NorvaEngine::RectTransform* get_viewport() { return m_Viewport; }
    void set_viewport(NorvaEngine::RectTransform* value);
    Scrollbar* get_horizontalScrollbar() { return m_HorizontalScrollbar; }
    void set_horizontalScrollbar(Scrollbar* value);
    Scrollbar* get_verticalScrollbar() { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Scrollbar* value);
    int32_t get_horizontalScrollbarVisibility() { return m_HorizontalScrollbarVisibility; }
    void set_horizontalScrollbarVisibility(int32_t value);
    int32_t get_verticalScrollbarVisibility() { return m_VerticalScrollbarVisibility; }
    void set_verticalScrollbarVisibility(int32_t value);
    float get_horizontalScrollbarSpacing() { return m_HorizontalScrollbarSpacing; }
    void set_horizontalScrollbarSpacing(float value);
    float get_verticalScrollbarSpacing() { return m_VerticalScrollbarSpacing; }
    void set_verticalScrollbarSpacing(float value);
    ScrollRectValueEvent* get_onValueChanged();
    void set_onValueChanged(ScrollRectValueEvent* value) { m_OnValueChanged = value; }

    // The viewport, or this object's rectangle without one.
    NorvaEngine::RectTransform* get_viewRect();
    NorvaEngine::Vector2 get_velocity() { return m_Velocity; }
    // Components that are not numbers are taken as zero.
    void set_velocity(NorvaEngine::Vector2 value);
    // 0 puts the content's left (bottom) edge on the viewport's, 1 its right
    // (top) edge. Writes that are not numbers are taken as 0, infinities as
    // the nearer edge.
    NorvaEngine::Vector2 get_normalizedPosition() { return {get_horizontalNormalizedPosition(), get_verticalNormalizedPosition()}; }
    void set_normalizedPosition(NorvaEngine::Vector2 value);
    // With content 300 wide in a viewport 100 wide, 0 has the left edges meeting and 1 the right
    // edges, which puts the content's left edge 200 to the left of the viewport's. The vertical
    // value counts from the bottom, so 1 shows the top of the content.
    float get_horizontalNormalizedPosition();
    // The second argument is the axis: 0 for horizontal here, 1 for vertical below.
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float get_verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    // Clears the speed and nothing else: the content stays where it is, even past an edge, and
    // m_Dragging keeps its value, so a drag in progress goes on.
    void StopMovement() { m_Velocity = NorvaEngine::Vector2::zero(); }
    bool IsActive() override;

    void OnInitializePotentialDrag(PointerEventData* eventData) override;
    void OnBeginDrag(PointerEventData* eventData) override;
    void OnDrag(PointerEventData* eventData) override;
    void OnEndDrag(PointerEventData* eventData) override;
    void OnScroll(PointerEventData* eventData) override;
    // Not an override, unlike the handlers above. It is listed in TRX_METHODS, whereas Advance,
    // which is given its time step as an argument, is not.
    void LateUpdate();
    // One frame's motion over deltaTime seconds of unscaled time.
    void Advance(float deltaTime);

    void Rebuild(int32_t executing) override;
    // ICanvasElement asks for this as well, and the qualified call hands it to the component.
    // Without the qualifier the name would find this override and call itself without end.
    NorvaEngine::Transform* get_transform() override { return NorvaEngine::Component::get_transform(); }
    // Required by ICanvasElement, but this class has nothing to do once the layout or graphic pass
    // has finished; its part of the canvas update is in Rebuild.
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    // Qualified for the same reason as get_transform: the bare name would recurse.
    bool IsDestroyed() override { return BaseUIBehaviour::IsDestroyed(); }

    // Layout groups above take none of this element's sizes.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    // Negative rather than 0, because 0 is a real size and would count as a request, while a
    // negative number cannot be mistaken for one.
    float get_minWidth() override { return -1.0f; }
    float get_preferredWidth() override { return -1.0f; }
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return -1.0f; }
    float get_preferredHeight() override { return -1.0f; }
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return -1; }
    // The layout group side, with one call for each axis.
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void OnEnable() override;
    void OnDisable() override;
    // A resize marks the object dirty instead of laying it out on the spot. A derived class that
    // overrides this must still call SetDirty, or the new size is not announced.
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    // The content moved by delta must move back by the result to respect
    // the edges; zero when unrestricted.
    NorvaEngine::Vector2 CalculateOffset(NorvaEngine::Vector2 delta);
    // Static, so the result rests on the two arguments and not on the scroll rect's state. Both
    // are lengths along one axis; a pull in two directions takes a call for each, with the
    // matching width or height.
    static float RubberDelta(float overStretching, float viewSize);
    void SetNormalizedPosition(float value, int32_t axis);
    void UpdateBounds();
    // Returns a box by value and leaves storing it to the caller; UpdateBounds returns nothing and
    // works on the members instead.
    NorvaEngine::Bounds GetBounds();

protected:
    // Virtual so that a derived class can step in when the content is placed. It takes the
    // position to set, not a distance to move.
    virtual void SetContentAnchoredPosition(NorvaEngine::Vector2 position);

private:
    NorvaEngine::RectTransform* get_rectTransform();
    bool HScrollingNeeded();
    bool VScrollingNeeded();
    void UpdateCachedData();
    void UpdateScrollbars(NorvaEngine::Vector2 offset);
    void UpdateScrollbarVisibility();
    void UpdatePrevData();
    void EnsureLayoutHasRebuilt();
    void SetDirty();
    void SetDirtyCaching();
    void ListenTo(Scrollbar* scrollbar, int32_t axis, bool add);

public:
    // The lists below name members by identifier, so renaming or removing one means changing its
    // entry too. m_Tracker is absent from the private fields, and helpers such as UpdateBounds,
    // CalculateOffset and RubberDelta are absent from the methods.
    TRX_DECLARE_CLASS(ScrollRect, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_PointerStartLocalCursor, m_ContentStartPosition, m_ViewRect, m_ContentBounds, m_ViewBounds, m_Velocity, m_Dragging,
                       m_PrevPosition, m_PrevContentBounds, m_PrevViewBounds, m_HasRebuiltLayout, m_HSliderExpand, m_VSliderExpand,
                       m_HSliderHeight, m_VSliderWidth, m_Rect, m_HorizontalScrollbarRect, m_VerticalScrollbarRect, m_Corners)
    TRX_METHODS(get_content, set_content, get_horizontal, set_horizontal, get_vertical, set_vertical, get_movementType, set_movementType,
                get_elasticity, set_elasticity, get_inertia, set_inertia, get_decelerationRate, set_decelerationRate, get_scrollSensitivity,
                set_scrollSensitivity, get_viewport, set_viewport, get_horizontalScrollbar, set_horizontalScrollbar, get_verticalScrollbar,
                set_verticalScrollbar, get_horizontalScrollbarVisibility, set_horizontalScrollbarVisibility,
                get_verticalScrollbarVisibility, set_verticalScrollbarVisibility, get_horizontalScrollbarSpacing,
                set_horizontalScrollbarSpacing, get_verticalScrollbarSpacing, set_verticalScrollbarSpacing, get_onValueChanged,
                set_onValueChanged, get_viewRect, get_velocity, set_velocity, get_normalizedPosition, set_normalizedPosition,
                get_horizontalNormalizedPosition, set_horizontalNormalizedPosition, get_verticalNormalizedPosition,
                set_verticalNormalizedPosition, StopMovement, OnInitializePotentialDrag, OnBeginDrag, OnDrag, OnEndDrag, OnScroll,
                LateUpdate, Rebuild, CalculateLayoutInputHorizontal, CalculateLayoutInputVertical, get_minWidth, get_preferredWidth,
                get_flexibleWidth, get_minHeight, get_preferredHeight, get_flexibleHeight, get_layoutPriority, SetLayoutHorizontal,
                SetLayoutVertical, SetContentAnchoredPosition)
    static void TrxMore(trx::ClassBuilder<ScrollRect> builder);
};
} // namespace NorvaUI
