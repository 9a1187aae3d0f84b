/*
 * Scrolls a content rectangle behind a viewport by drag, wheel, scrollbar or code, and keeps
 * scrollbars and viewport size in step with it. The work rests on two stored boxes, view and
 * content, both in the viewport's local space; UpdateBounds refreshes them and the offset and
 * position methods read them, so they must be current before a move is judged. Pointer handlers
 * set the content's position, while Advance runs once per LateUpdate to apply spring and inertia,
 * measure the drag speed and report changes. Layout runs apart from that: Rebuild caches scrollbar
 * data before the pass and records the settled state after it, and the two SetLayout methods in
 * between fit the viewport and the bars.
 */
#include "Libraries/UI/ScrollRect.h"

#include <cfloat>
#include <cmath>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaUI
{
using NorvaEngine::Bounds;
using NorvaEngine::Mathf;
using NorvaEngine::RectTransform;
using NorvaEngine::RectTransformUtility;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// Returns a reference so that callers can write one component in a loop over the axes. Axis 0 is
// x, any other value y.
float& ScrollOnAxis(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

float ScrollOnAxis(Vector3 v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// A normalised position that is not a number is the start; an infinite
// one the nearer edge.
float FiniteNormalized(float value)
{
    if (std::isnan(value))
        return 0.0f;
    if (std::isinf(value))
        return value > 0.0f ? 1.0f : 0.0f;
    return value;
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

using AxisListener = NorvaEngine::ScriptActionOf<float>;
} // namespace

void ScrollRectValueEvent::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<ScrollRectValueEvent, NorvaEngine::ScriptEventOf<Vector2>>(klass, "ScrollRectValueEvent");
}

void ScrollRect::TrxMore(trx::ClassBuilder<ScrollRect> builder)
{
    static constexpr char kMenuEntry[] = "UI/Scroll Rect";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Attribute(trx::ClassOf<NorvaEngine::RequiredComponents>(), &RequiresRectTransform)
        .Attribute(trx::ClassOf<NorvaEngine::DisallowMultipleInclusion>())
        .Field("m_Content", &ScrollRect::m_Content, trx::kFieldPrivate, {Stored()})
        .Field("m_Horizontal", &ScrollRect::m_Horizontal, trx::kFieldPrivate, {Stored()})
        .Field("m_Vertical", &ScrollRect::m_Vertical, trx::kFieldPrivate, {Stored()})
        .Field("m_MovementType", &ScrollRect::m_MovementType, trx::kFieldPrivate, {Stored()})
        .Field("m_Elasticity", &ScrollRect::m_Elasticity, trx::kFieldPrivate, {Stored()})
        .Field("m_Inertia", &ScrollRect::m_Inertia, trx::kFieldPrivate, {Stored()})
        .Field("m_DecelerationRate", &ScrollRect::m_DecelerationRate, trx::kFieldPrivate, {Stored()})
        .Field("m_ScrollSensitivity", &ScrollRect::m_ScrollSensitivity, trx::kFieldPrivate, {Stored()})
        .Field("m_Viewport", &ScrollRect::m_Viewport, trx::kFieldPrivate, {Stored()})
        .Field("m_HorizontalScrollbar", &ScrollRect::m_HorizontalScrollbar, trx::kFieldPrivate, {Stored()})
        .Field("m_VerticalScrollbar", &ScrollRect::m_VerticalScrollbar, trx::kFieldPrivate, {Stored()})
        .Field("m_HorizontalScrollbarVisibility", &ScrollRect::m_HorizontalScrollbarVisibility, trx::kFieldPrivate, {Stored()})
        .Field("m_VerticalScrollbarVisibility", &ScrollRect::m_VerticalScrollbarVisibility, trx::kFieldPrivate, {Stored()})
        .Field("m_HorizontalScrollbarSpacing", &ScrollRect::m_HorizontalScrollbarSpacing, trx::kFieldPrivate, {Stored()})
        .Field("m_VerticalScrollbarSpacing", &ScrollRect::m_VerticalScrollbarSpacing, trx::kFieldPrivate, {Stored()})
        .Field("m_OnValueChanged", &ScrollRect::m_OnValueChanged, trx::kFieldPrivate, {Stored()})
        .Implements<IInitializePotentialDragHandler>()
        .Implements<IBeginDragHandler>()
        .Implements<IEndDragHandler>()
        .Implements<IDragHandler>()
        .Implements<IScrollHandler>()
        .Implements<ICanvasElement>()
        .Implements<ILayoutElement>()
        .Implements<ILayoutController>()
        .Implements<ILayoutGroup>();
}

// ---- properties ---------------------------------------------------------------

// Values that are not numbers would reach the content's position.
void ScrollRect::set_elasticity(float value)
{
    if (!std::isnan(value))
        m_Elasticity = value;
}

void ScrollRect::set_decelerationRate(float value)
{
    if (!std::isnan(value))
        m_DecelerationRate = value;
}

void ScrollRect::set_scrollSensitivity(float value)
{
    if (!std::isnan(value))
        m_ScrollSensitivity = value;
}

void ScrollRect::set_viewport(RectTransform* value)
{
    m_Viewport = value;
    SetDirtyCaching();
}

// Ties a scrollbar's value to the normalised position of its axis, or unties it. A missing
// scrollbar is skipped, so callers need no check of their own.
void ScrollRect::ListenTo(Scrollbar* scrollbar, int32_t axis, bool add)
{
    if (!Alive(scrollbar))
        return;
    auto* listener = axis == 0 ? trx::CreateDelegateFor<AxisListener>(this, &ScrollRect::set_horizontalNormalizedPosition)
                               : trx::CreateDelegateFor<AxisListener>(this, &ScrollRect::set_verticalNormalizedPosition);
    if (add)
        scrollbar->get_onValueChanged()->AddListener(listener);
    else
        scrollbar->get_onValueChanged()->RemoveListener(listener);
}

void ScrollRect::set_horizontalScrollbar(Scrollbar* value)
{
    // The old bar must be released before the field is overwritten, or it would go on moving this
    // content.
    ListenTo(m_HorizontalScrollbar, 0, false);
    m_HorizontalScrollbar = value;
    ListenTo(m_HorizontalScrollbar, 0, true);
    SetDirtyCaching();
}

void ScrollRect::set_verticalScrollbar(Scrollbar* value)
{
    ListenTo(m_VerticalScrollbar, 1, false);
    m_VerticalScrollbar = value;
    ListenTo(m_VerticalScrollbar, 1, true);
    SetDirtyCaching();
}

void ScrollRect::set_horizontalScrollbarVisibility(int32_t value)
{
    m_HorizontalScrollbarVisibility = value;
    // Visibility decides the expansion flags, which UpdateCachedData stores. A plain SetDirty
    // would lay out again with the old flags.
    SetDirtyCaching();
}

void ScrollRect::set_verticalScrollbarVisibility(int32_t value)
{
    m_VerticalScrollbarVisibility = value;
    SetDirtyCaching();
}

void ScrollRect::set_horizontalScrollbarSpacing(float value)
{
    m_HorizontalScrollbarSpacing = value;
    // The spacing is read directly during layout and is not cached, so marking the layout is
    // enough.
    SetDirty();
}

void ScrollRect::set_verticalScrollbarSpacing(float value)
{
    m_VerticalScrollbarSpacing = value;
    SetDirty();
}

// The event is created on first request, so Advance can invoke it without a null check.
ScrollRectValueEvent* ScrollRect::get_onValueChanged()
{
    if (m_OnValueChanged == nullptr)
    {
        m_OnValueChanged = trx::New<ScrollRectValueEvent>();
        m_OnValueChanged->Construct();
    }
    return m_OnValueChanged;
}

// Prefers the viewport that was set and otherwise uses this object's own rectangle. The choice is
// kept in m_ViewRect and made again once that is no longer alive. An object with neither raises an
// exception, so callers need not test for null.
RectTransform* ScrollRect::get_viewRect()
{
    if (!Alive(m_ViewRect))
        m_ViewRect = m_Viewport;
    if (!Alive(m_ViewRect))
    {
        NorvaEngine::Transform* transform = NorvaEngine::Component::get_transform();
        m_ViewRect = AsRectTransform(transform);
        if (m_ViewRect == nullptr)
            trx::RaiseInvalidCastException("The scroll rect's object has no rectangle transform and no viewport is set.");
    }
    return m_ViewRect;
}

RectTransform* ScrollRect::get_rectTransform()
{
    if (!Alive(m_Rect))
        m_Rect = GetComponentOf<RectTransform>(this);
    return m_Rect;
}

void ScrollRect::set_velocity(Vector2 value)
{
    // A speed that is not a number would never compare as below 1 in Advance, and so would never
    // come to rest.
    m_Velocity = {FiniteOrZero(value.x), FiniteOrZero(value.y)};
}

// Without live content there is nothing to scroll, so drags, wheel input and layout marking are
// all ignored.
bool ScrollRect::IsActive()
{
    return BaseUIBehaviour::IsActive() && Alive(m_Content);
}

// ---- bounds -------------------------------------------------------------------

Bounds ScrollRect::GetBounds()
{
    if (!Alive(m_Content))
        return Bounds();
    // The array is kept between calls, as the bounds are measured several times a frame.
    if (m_Corners == nullptr)
        m_Corners = trx::Array<Vector3>::New(4);
    m_Content->GetWorldCorners(m_Corners);
    const NorvaEngine::Matrix4x4 viewWorldToLocal = get_viewRect()->get_worldToLocalMatrix();
    Vector3 vMin{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3 vMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int64_t j = 0; j < 4; ++j)
    {
        // The corners are taken to the viewport's local space, where the view's rectangle is given
        // too. Taking the minimum and maximum of all four also covers rotated or scaled content,
        // whose corners come in no fixed order.
        const Vector3 v = viewWorldToLocal.TransformPointAffine((*m_Corners)[j]);
        vMin = Vector3::Min(v, vMin);
        vMax = Vector3::Max(v, vMax);
    }
    // Starts as a point at the minimum and grows to take in the maximum, which gives the box
    // between the two.
    Bounds bounds{vMin, Vector3::zero()};
    bounds.Encapsulate(vMax);
    return bounds;
}

// Must run after anything that moves or resizes view or content, because CalculateOffset, the
// scrolling tests and the scrollbar update read the stored boxes and do not measure for
// themselves.
void ScrollRect::UpdateBounds()
{
    const NorvaEngine::Rect view = get_viewRect()->get_rect();
    m_ViewBounds = Bounds::Make({view.get_center().x, view.get_center().y, 0.0f}, {view.width, view.height, 0.0f});
    m_ContentBounds = GetBounds();
    if (!Alive(m_Content))
        return;
    // Content smaller than the view counts as large as the view, placed so
    // that the content's pivot stays where it is.
    Vector3 contentSize = m_ContentBounds.get_size();
    Vector3 contentPos = m_ContentBounds.center;
    const Vector2 pivot = m_Content->get_pivot();
    const Vector3 excess = m_ViewBounds.get_size() - contentSize;
    if (excess.x > 0.0f)
    {
        // With a view 100 wide, content from 0 to 60 and pivot 0, the excess is 40 and the centre
        // moves from 30 to 50, giving a box from 0 to 100 whose left edge stayed. With pivot 1 the
        // centre moves to 10, the box runs from -40 to 60 and the right edge stays.
        contentPos.x -= excess.x * (pivot.x - 0.5f);
        contentSize.x = m_ViewBounds.get_size().x;
    }
    if (excess.y > 0.0f)
    {
        contentPos.y -= excess.y * (pivot.y - 0.5f);
        contentSize.y = m_ViewBounds.get_size().y;
    }
    m_ContentBounds.set_size(contentSize);
    m_ContentBounds.center = contentPos;
}

// Returns the correction that brings the content back over the view once it has moved by delta;
// zero where no gap opens, on a disabled axis and for unrestricted movement. With a view from 0 to
// 100 and content from 0 to 300, a delta of 20 leaves a gap of 20 on the left and gives -20.
Vector2 ScrollRect::CalculateOffset(Vector2 delta)
{
    Vector2 offset = Vector2::zero();
    if (m_MovementType == kMovementUnrestricted)
        return offset;
    Vector2 lo{m_ContentBounds.get_min().x, m_ContentBounds.get_min().y};
    Vector2 hi{m_ContentBounds.get_max().x, m_ContentBounds.get_max().y};
    const Vector3 viewMin = m_ViewBounds.get_min();
    const Vector3 viewMax = m_ViewBounds.get_max();
    if (m_Horizontal)
    {
        lo.x += delta.x;
        hi.x += delta.x;
        // The left edge is tested first here and the top edge first below, so these edges win if
        // the content leaves a gap on both sides.
        if (lo.x > viewMin.x)
            offset.x = viewMin.x - lo.x;
        else if (hi.x < viewMax.x)
            offset.x = viewMax.x - hi.x;
    }
    if (m_Vertical)
    {
        lo.y += delta.y;
        hi.y += delta.y;
        if (hi.y < viewMax.y)
            offset.y = viewMax.y - hi.y;
        else if (lo.y > viewMin.y)
            offset.y = viewMin.y - lo.y;
    }
    return offset;
}

// Maps an overshoot of any size to a shift that stays below the view size and keeps its sign. For
// a view of 100, pulling 100 too far shows as 100 * (1 - 1 / 1.55), about 35.5, so the content
// resists more the farther it is pulled.
float ScrollRect::RubberDelta(float overStretching, float viewSize)
{
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(overStretching);
}

// The common way to move the content for drag, wheel and inertia: it holds disabled axes in place
// and refreshes the bounds after a real move. Content must be alive, which callers check first.
void ScrollRect::SetContentAnchoredPosition(Vector2 position)
{
    const Vector2 current = m_Content->get_anchoredPosition();
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    // A position that is not a number (from a scroll delta, a speed or a
    // setting that is not one) would stick to the content for good.
    if (!std::isfinite(position.x))
        position.x = current.x;
    if (!std::isfinite(position.y))
        position.y = current.y;
    if (position != current)
    {
        m_Content->set_anchoredPosition(position);
        UpdateBounds();
    }
}

// ---- pointer handlers -----------------------------------------------------------

void ScrollRect::OnInitializePotentialDrag(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    if (eventData->button != kPointerLeft)
        return;
    // Pressing on gliding content stops it at once, before it is known whether a drag will follow.
    m_Velocity = Vector2::zero();
}

// Records where pointer and content stood. OnDrag works from this pair and not from the previous
// event, so rounding and clamping do not add up over a long drag.
void ScrollRect::OnBeginDrag(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    if (eventData->button != kPointerLeft || !IsActive())
        return;
    UpdateBounds();
    m_PointerStartLocalCursor = Vector2::zero();
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->position, eventData->get_pressEventCamera(),
                                                                  m_PointerStartLocalCursor))
        m_PointerStartLocalCursor = Vector2::zero();
    m_ContentStartPosition = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::OnDrag(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    if (eventData->button != kPointerLeft || !IsActive())
        return;
    Vector2 localCursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->position, eventData->get_pressEventCamera(),
                                                                  localCursor))
        return;
    UpdateBounds();
    Vector2 position = m_ContentStartPosition + (localCursor - m_PointerStartLocalCursor);
    // The stored bounds belong to the current position, so the offset is asked for the step from
    // there to the wanted position.
    const Vector2 offset = CalculateOffset(position - m_Content->get_anchoredPosition());
    position = position + offset;
    if (m_MovementType == kMovementElastic)
    {
        const Vector3 viewSize = m_ViewBounds.get_size();
        // Adding the offset has put the content exactly at the edge; this lets part of the
        // overshoot back in. Pulled 100 too far in a view of 100, the offset is -100, the rubber
        // value about -35.5, and the content ends 35.5 past the edge.
        if (offset.x != 0.0f)
            position.x -= RubberDelta(offset.x, viewSize.x);
        if (offset.y != 0.0f)
            position.y -= RubberDelta(offset.y, viewSize.y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    if (eventData->button != kPointerLeft)
        return;
    // There is no activity check here, so a drag also ends when the content has disappeared
    // meanwhile. The velocity stays and carries the glide on.
    m_Dragging = false;
}

void ScrollRect::OnScroll(PointerEventData* eventData)
{
    if (!IsActive())
        return;
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = eventData->scrollDelta;
    // Wheel and content run in opposite directions vertically: with a positive sensitivity, a
    // positive wheel value moves the content down and reveals what is above.
    delta.y *= -1.0f;
    // A view that moves along one axis takes the larger wheel axis.
    if (m_Vertical && !m_Horizontal)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_Horizontal && !m_Vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vector2 position = m_Content->get_anchoredPosition() + delta * m_ScrollSensitivity;
    // Only clamped movement is corrected here. Elastic content may overshoot and is drawn back by
    // Advance in later frames.
    if (m_MovementType == kMovementClamped)
        position = position + CalculateOffset(position - m_Content->get_anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// ---- per frame ------------------------------------------------------------------

void ScrollRect::LateUpdate()
{
    Advance(NorvaEngine::Time::get_unscaledDeltaTime());
}

// One step of scrolling: settle the layout, move content that is not being dragged, measure the
// speed of a drag, then report if anything changed. The speed must be measured before
// UpdatePrevData overwrites the position it is compared with.
void ScrollRect::Advance(float deltaTime)
{
    if (!Alive(m_Content))
        return;
    EnsureLayoutHasRebuilt();
    UpdateScrollbarVisibility();
    UpdateBounds();
    Vector2 offset = CalculateOffset(Vector2::zero());
    if (!m_Dragging && (offset != Vector2::zero() || m_Velocity != Vector2::zero()))
    {
        Vector2 position = m_Content->get_anchoredPosition();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            float& velocity = ScrollOnAxis(m_Velocity, axis);
            // The spring takes over on an axis only while the content is out of bounds there; the
            // other axis can go on gliding in the same frame.
            if (m_MovementType == kMovementElastic && ScrollOnAxis(offset, axis) != 0.0f)
            {
                float speed = velocity;
                const float current = ScrollOnAxis(position, axis);
                ScrollOnAxis(position, axis) = Mathf::SmoothApproach(current, current + ScrollOnAxis(offset, axis), speed, m_Elasticity, INFINITY, deltaTime);
                // Less than one unit per second counts as rest, so the approach ends instead of
                // creeping on forever.
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                velocity = speed;
            }
            else if (m_Inertia)
            {
                // The rate is the share of speed left after one second, so the decay does not
                // depend on the frame rate: with 0.1, a speed of 1000 falls to 100 in a second,
                // however many frames that takes.
                velocity *= std::pow(m_DecelerationRate, deltaTime);
                if (std::fabs(velocity) < 1.0f)
                    velocity = 0.0f;
                ScrollOnAxis(position, axis) += velocity * deltaTime;
            }
            else
                velocity = 0.0f;
        }
        if (m_Velocity != Vector2::zero())
        {
            if (m_MovementType == kMovementClamped)
            {
                // Clamping the step keeps a fast glide from overshooting the edge. The new offset
                // is also the one the scrollbars receive below.
                offset = CalculateOffset(position - m_Content->get_anchoredPosition());
                position = position + offset;
            }
            SetContentAnchoredPosition(position);
        }
    }
    // A frame without time (a paused clock) gives no speed to measure.
    if (m_Dragging && m_Inertia && deltaTime > 0.0f)
    {
        const Vector2 newVelocity = (m_Content->get_anchoredPosition() - m_PrevPosition) * (1.0f / deltaTime);
        // Blends towards the measured speed, so one uneven frame does not decide the throw. Moving
        // 10 units in 0.02 seconds measures 500, and with weight 0.2 a speed of 0 becomes 100.
        m_Velocity = Vector2::Lerp(m_Velocity, newVelocity, deltaTime * 10.0f);
    }
    // The event fires for changes of size as well as of position, and not in frames where nothing
    // changed.
    if (m_ViewBounds != m_PrevViewBounds || m_ContentBounds != m_PrevContentBounds || m_Content->get_anchoredPosition() != m_PrevPosition)
    {
        UpdateScrollbars(offset);
        get_onValueChanged()->Invoke(get_normalizedPosition());
        UpdatePrevData();
    }
}

void ScrollRect::UpdatePrevData()
{
    m_PrevPosition = !Alive(m_Content) ? Vector2::zero() : m_Content->get_anchoredPosition();
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

// Before the first layout pass after enabling, sizes may be out of date, so one is forced. During
// a pass this is skipped, as it would start a rebuild within a rebuild.
void ScrollRect::EnsureLayoutHasRebuilt()
{
    if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
        NorvaEngine::Canvas::UpdateCanvasesNow();
}

// ---- normalised positions -------------------------------------------------------

float ScrollRect::get_horizontalNormalizedPosition()
{
    // Measures afresh, so the result is also right when the content was moved from outside since
    // the last frame.
    UpdateBounds();
    const float contentSize = m_ContentBounds.get_size().x;
    const float viewSize = m_ViewBounds.get_size().x;
    const float contentMin = m_ContentBounds.get_min().x;
    const float viewMin = m_ViewBounds.get_min().x;
    // With no hidden length the division below would be by zero, so the answer is one of the two
    // ends.
    if (contentSize <= viewSize)
        return viewMin > contentMin ? 1.0f : 0.0f;
    // With the view from 0 to 100 and content from -100 to 200, this is 100 / 200 = 0.5.
    return (viewMin - contentMin) / (contentSize - viewSize);
}

float ScrollRect::get_verticalNormalizedPosition()
{
    UpdateBounds();
    const float contentSize = m_ContentBounds.get_size().y;
    const float viewSize = m_ViewBounds.get_size().y;
    const float contentMin = m_ContentBounds.get_min().y;
    const float viewMin = m_ViewBounds.get_min().y;
    if (contentSize <= viewSize)
        return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / (contentSize - viewSize);
}

void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

// The inverse of the getters: finds where the content's minimum edge has to lie and shifts the
// content by the difference. For a view from 0 to 100, content 300 long and value 0.5, the hidden
// length is 200 and the edge goes to -100. Finite values outside 0 to 1 are not clamped and place
// the content past its edge.
void ScrollRect::SetNormalizedPosition(float value, int32_t axis)
{
    if (!Alive(m_Content))
        return;
    value = FiniteNormalized(value);
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float hiddenLength = ScrollOnAxis(m_ContentBounds.get_size(), axis) - ScrollOnAxis(m_ViewBounds.get_size(), axis);
    const float contentBoundsMinPosition = ScrollOnAxis(m_ViewBounds.get_min(), axis) - value * hiddenLength;
    Vector3 localPosition = m_Content->get_localPosition();
    float& onAxis = axis == 0 ? localPosition.x : localPosition.y;
    const float newLocalPosition = onAxis + contentBoundsMinPosition - ScrollOnAxis(m_ContentBounds.get_min(), axis);
    // Smaller differences are ignored, so a scrollbar that hands back the position just read from
    // the content neither nudges it nor stops its glide.
    if (std::fabs(onAxis - newLocalPosition) > 0.01f)
    {
        onAxis = newLocalPosition;
        m_Content->set_localPosition(localPosition);
        // A position set outright ends the glide on this axis; otherwise Advance would carry the
        // content on from there.
        ScrollOnAxis(m_Velocity, axis) = 0.0f;
        UpdateBounds();
    }
}

// ---- scrollbars -----------------------------------------------------------------

bool ScrollRect::HScrollingNeeded()
{
    // Outside play mode the bars count as needed, so auto-hiding ones stay visible.
    if (!NorvaEngine::Application::get_isPlaying())
        return true;
    // The margin of 0.01 keeps rounding in the measured sizes from switching a bar on and off.
    return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01f;
}

bool ScrollRect::VScrollingNeeded()
{
    if (!NorvaEngine::Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01f;
}

void ScrollRect::UpdateScrollbarVisibility()
{
    auto show = [](Scrollbar* scrollbar, int32_t visibility, bool axisEnabled, bool needed) {
        if (!Alive(scrollbar))
            return;
        // A permanent bar follows whether its axis is enabled; the other modes follow only whether
        // the content overflows.
        const bool wanted = visibility == kScrollbarPermanent ? axisEnabled : needed;
        if (scrollbar->get_gameObject()->get_activeSelf() != wanted)
            scrollbar->get_gameObject()->SetActive(wanted);
    };
    show(m_VerticalScrollbar, m_VerticalScrollbarVisibility, m_Vertical, VScrollingNeeded());
    show(m_HorizontalScrollbar, m_HorizontalScrollbarVisibility, m_Horizontal, HScrollingNeeded());
}

void ScrollRect::UpdateScrollbars(Vector2 offset)
{
    if (Alive(m_HorizontalScrollbar))
    {
        const float contentSize = m_ContentBounds.get_size().x;
        // The handle shows the visible share of the content and shrinks while it is overstretched:
        // a view of 100 over content of 400 gives 0.25, and with an offset of 20 only 80 / 400 =
        // 0.2. Empty content gives a full handle.
        m_HorizontalScrollbar->set_size(contentSize > 0.0f
                                            ? Mathf::Clamp01((m_ViewBounds.get_size().x - std::fabs(offset.x)) / contentSize)
                                            : 1.0f);
        m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
    }
    if (Alive(m_VerticalScrollbar))
    {
        const float contentSize = m_ContentBounds.get_size().y;
        m_VerticalScrollbar->set_size(contentSize > 0.0f ? Mathf::Clamp01((m_ViewBounds.get_size().y - std::fabs(offset.y)) / contentSize)
                                                         : 1.0f);
        m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
    }
}

// ---- layout and rebuilds ------------------------------------------------------

void ScrollRect::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// Besides marking the layout, this registers the object itself, so that Rebuild runs and refreshes
// the cached scrollbar data before the layout uses it.
void ScrollRect::SetDirtyCaching()
{
    if (!IsActive())
        return;
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void ScrollRect::UpdateCachedData()
{
    NorvaEngine::Transform* transform = NorvaEngine::Component::get_transform();
    m_HorizontalScrollbarRect = Alive(m_HorizontalScrollbar) ? AsRectTransform(m_HorizontalScrollbar->get_transform()) : nullptr;
    m_VerticalScrollbarRect = Alive(m_VerticalScrollbar) ? AsRectTransform(m_VerticalScrollbar->get_transform()) : nullptr;
    // Expansion lays out the viewport and the scrollbars inside this
    // rectangle, so all of them must be its children.
    const bool viewIsChild = get_viewRect()->get_parent() == transform;
    // A missing scrollbar counts as a child, so it does not keep the other one from expanding the
    // viewport.
    const bool hScrollbarIsChild = m_HorizontalScrollbarRect == nullptr || m_HorizontalScrollbarRect->get_parent() == transform;
    const bool vScrollbarIsChild = m_VerticalScrollbarRect == nullptr || m_VerticalScrollbarRect->get_parent() == transform;
    const bool allAreChildren = viewIsChild && hScrollbarIsChild && vScrollbarIsChild;
    m_HorizontalExpandsViewport = allAreChildren && m_HorizontalScrollbarRect != nullptr &&
                      m_HorizontalScrollbarVisibility == kScrollbarAutoHideAndExpandViewport;
    m_VerticalExpandsViewport =
        allAreChildren && m_VerticalScrollbarRect != nullptr && m_VerticalScrollbarVisibility == kScrollbarAutoHideAndExpandViewport;
    m_HorizontalScrollbarHeight = m_HorizontalScrollbarRect == nullptr ? 0.0f : m_HorizontalScrollbarRect->get_rect().height;
    m_VerticalScrollbarWidth = m_VerticalScrollbarRect == nullptr ? 0.0f : m_VerticalScrollbarRect->get_rect().width;
}

void ScrollRect::Rebuild(int32_t executing)
{
    if (executing == kPreLayout)
        UpdateCachedData();
    // Once the layout has settled, the present state becomes the reference for the next comparison
    // in Advance, so the layout itself is not reported as scrolling.
    if (executing == kPostLayout)
    {
        UpdateBounds();
        UpdateScrollbars(Vector2::zero());
        UpdatePrevData();
        m_HasRebuiltLayout = true;
    }
}

// Fits the viewport by trial: first give it the whole rectangle, then take room away for each bar
// that proves necessary. Content is laid out again after a change of width, since its height may
// depend on it, and the boxes are measured again before each new test. The flags and bar sizes
// must already have been cached by Rebuild.
void ScrollRect::SetLayoutHorizontal()
{
    m_Tracker.Clear();
    RectTransform* viewRect = get_viewRect();
    auto recompute = [this, viewRect]() {
        const NorvaEngine::Rect view = viewRect->get_rect();
        m_ViewBounds = Bounds::Make({view.get_center().x, view.get_center().y, 0.0f}, {view.width, view.height, 0.0f});
        m_ContentBounds = GetBounds();
    };
    if (m_HorizontalExpandsViewport || m_VerticalExpandsViewport)
    {
        m_Tracker.Add(this, viewRect, 0);
        viewRect->set_anchorMin(Vector2::zero());
        viewRect->set_anchorMax(Vector2::one());
        viewRect->set_sizeDelta(Vector2::zero());
        viewRect->set_anchoredPosition(Vector2::zero());
        if (Alive(m_Content))
            LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content);
        recompute();
        if (m_VerticalExpandsViewport && VScrollingNeeded())
        {
            // The anchors span the parent, so the size delta is the difference from its width: a
            // bar 10 wide with spacing 2 gives -12.
            viewRect->set_sizeDelta({-(m_VerticalScrollbarWidth + m_VerticalScrollbarSpacing), viewRect->get_sizeDelta().y});
            if (Alive(m_Content))
                LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content);
            recompute();
        }
    }
    if (m_HorizontalExpandsViewport && HScrollingNeeded())
    {
        viewRect->set_sizeDelta({viewRect->get_sizeDelta().x, -(m_HorizontalScrollbarHeight + m_HorizontalScrollbarSpacing)});
        recompute();
    }
    // The horizontal scrollbar made room and the content now overflows
    // vertically as well.
    if (m_VerticalExpandsViewport && VScrollingNeeded() && viewRect->get_sizeDelta().x == 0.0f && viewRect->get_sizeDelta().y < 0.0f)
        viewRect->set_sizeDelta({-(m_VerticalScrollbarWidth + m_VerticalScrollbarSpacing), viewRect->get_sizeDelta().y});
}

void ScrollRect::SetLayoutVertical()
{
    // The flags work crosswise: a vertical bar that expands the viewport takes up width, so it is
    // the horizontal bar whose length must be adjusted, and the reverse below.
    if (m_VerticalExpandsViewport && Alive(m_HorizontalScrollbar) && m_HorizontalScrollbarRect != nullptr)
    {
        RectTransform* bar = m_HorizontalScrollbarRect;
        m_Tracker.Add(this, bar, 0);
        bar->set_anchorMin({0.0f, bar->get_anchorMin().y});
        bar->set_anchorMax({1.0f, bar->get_anchorMax().y});
        bar->set_anchoredPosition({0.0f, bar->get_anchoredPosition().y});
        // Full length when the other bar is hidden, otherwise shorter by that bar and its spacing,
        // so that the two do not overlap in the corner.
        bar->set_sizeDelta({VScrollingNeeded() ? -(m_VerticalScrollbarWidth + m_VerticalScrollbarSpacing) : 0.0f, bar->get_sizeDelta().y});
    }
    if (m_HorizontalExpandsViewport && Alive(m_VerticalScrollbar) && m_VerticalScrollbarRect != nullptr)
    {
        RectTransform* bar = m_VerticalScrollbarRect;
        m_Tracker.Add(this, bar, 0);
        bar->set_anchorMin({bar->get_anchorMin().x, 0.0f});
        bar->set_anchorMax({bar->get_anchorMax().x, 1.0f});
        bar->set_anchoredPosition({bar->get_anchoredPosition().x, 0.0f});
        bar->set_sizeDelta({bar->get_sizeDelta().x, HScrollingNeeded() ? -(m_HorizontalScrollbarHeight + m_HorizontalScrollbarSpacing) : 0.0f});
    }
    // The viewport may have been resized at the very end of the horizontal pass, so both boxes are
    // measured once more.
    const NorvaEngine::Rect view = get_viewRect()->get_rect();
    m_ViewBounds = Bounds::Make({view.get_center().x, view.get_center().y, 0.0f}, {view.width, view.height, 0.0f});
    m_ContentBounds = GetBounds();
}

// ---- lifecycle ------------------------------------------------------------------

void ScrollRect::OnEnable()
{
    BaseUIBehaviour::OnEnable();
    ListenTo(m_HorizontalScrollbar, 0, true);
    ListenTo(m_VerticalScrollbar, 1, true);
    // Registers directly, which makes the cached data and the first bounds get built even if there
    // is no content yet.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
}

void ScrollRect::OnDisable()
{
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    ListenTo(m_HorizontalScrollbar, 0, false);
    ListenTo(m_VerticalScrollbar, 1, false);
    // Forces a fresh layout before the next use after enabling, as sizes may change while the
    // object is disabled.
    m_HasRebuiltLayout = false;
    m_Tracker.Clear();
    m_Velocity = Vector2::zero();
    // Calls the rebuilder directly, because SetDirty does nothing when IsActive is false, for
    // example without content.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    BaseUIBehaviour::OnDisable();
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::ScrollRect)
