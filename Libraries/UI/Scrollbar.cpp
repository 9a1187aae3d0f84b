/*
 * Turns a value from 0 to 1 and a handle size into anchors for the handle, and turns drags,
 * presses on the track and move events back into a value. Drags and moves go through Set, which
 * clamps, redraws and, if asked, tells the listeners. m_Value keeps the raw number while get_value
 * rounds it to the steps on each read, so the handle and the listeners get the stepped one.
 * UpdateVisuals needs the container found by UpdateCachedReferences, so that must run first when
 * the handle changes. A press starts a coroutine that pages until a release or a drag clears the
 * flag they share.
 */
#include "Libraries/UI/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/RectTransform.h"

namespace NorvaUI
{
using NorvaEngine::RectTransform;
using NorvaEngine::RectTransformUtility;
using NorvaEngine::Vector2;

namespace
{
// Returns a reference so that UpdateVisuals can write one anchor component by axis. Axis 0 is x;
// any other number gives y.
float& ScrollbarAxis(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// NaN would pass the clamp and reach the anchors and the listeners.
float Clamp01(float value)
{
    // Infinities need no case of their own, as the clamp sends them to 0 or 1. NaN does: it fails
    // both comparisons inside the clamp and would come out unchanged.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}
} // namespace

void ScrollbarValueEvent::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<ScrollbarValueEvent, NorvaEngine::ScriptEventOf<float>>(klass, "ScrollbarValueEvent");
}

void Scrollbar::TrxMore(trx::ClassBuilder<Scrollbar> builder)
{
    // Static because its address is a template argument below, which an ordinary local could not
    // supply.
    static constexpr char kMenuEntry[] = "UI/Scrollbar";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    // m_ContainerRect is not among the fields marked Stored() here; OnEnable finds it again from
    // m_HandleRect.
    builder.Attribute(trx::ClassOf<NorvaEngine::RequiredComponents>(), &RequiresRectTransform)
        .Field("m_HandleRect", &Scrollbar::m_HandleRect, trx::kFieldPrivate, {Stored()})
        .Field("m_Direction", &Scrollbar::m_Direction, trx::kFieldPrivate, {Stored()})
        .Field("m_Value", &Scrollbar::m_Value, trx::kFieldPrivate, {Stored()})
        .Field("m_Size", &Scrollbar::m_Size, trx::kFieldPrivate, {Stored()})
        .Field("m_NumberOfSteps", &Scrollbar::m_NumberOfSteps, trx::kFieldPrivate, {Stored()})
        .Field("m_OnValueChanged", &Scrollbar::m_OnValueChanged, trx::kFieldPrivate, {Stored()})
        .Implements<IBeginDragHandler>()
        .Implements<IDragHandler>()
        .Implements<IInitializePotentialDragHandler>()
        .Implements<ICanvasElement>();
}

void Scrollbar::set_handleRect(RectTransform* value)
{
    if (SetPropertyUtility::SetClass(m_HandleRect, value))
    {
        // Before the redraw, which would otherwise set the new handle's anchors on the strength of
        // the old handle's parent.
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Scrollbar::set_direction(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_Direction, value))
        UpdateVisuals();
}

float Scrollbar::get_value()
{
    // One step would make the divisor below zero, so fewer than two steps means a continuous
    // value.
    if (m_NumberOfSteps < 2)
        return m_Value;
    // Five steps have four gaps: a raw 0.3 becomes 1.2, rounds to 1 and reads as 0.25. The first
    // and last step fall exactly on 0 and 1.
    const float steps = float(m_NumberOfSteps - 1);
    return float(NorvaEngine::Mathf::RoundToInt(m_Value * steps)) / steps;
}

void Scrollbar::set_size(float value)
{
    // Clamped before the comparison, so setting 1.5 on a bar whose size is already 1 changes
    // nothing and skips the redraw.
    if (SetPropertyUtility::SetStruct(m_Size, Clamp01(value)))
        UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_NumberOfSteps, value))
    {
        // Passes the raw value through again so that listeners hear of the new rounding: with raw
        // 0.3, going from no steps to five reports 0.25.
        Set(m_Value, true);
        // Set returns early when the raw and the stepped value agree, as when stepping is turned
        // off, yet the handle may still have to move.
        UpdateVisuals();
    }
}

ScrollbarValueEvent* Scrollbar::get_onValueChanged()
{
    // Created on first request, so Set can invoke the event without a null check even if nobody
    // has subscribed.
    if (m_OnValueChanged == nullptr)
    {
        m_OnValueChanged = trx::New<ScrollbarValueEvent>();
        m_OnValueChanged->Construct();
    }
    return m_OnValueChanged;
}

void Scrollbar::Set(float input, bool sendCallback)
{
    // The old raw value against the new stepped one: a raw value that moves
    // within one step still tells the listeners.
    const float old = m_Value;
    m_Value = Clamp01(input);
    const float value = get_value();
    if (old == value)
        return;
    UpdateVisuals();
    if (sendCallback)
        get_onValueChanged()->Invoke(value);
}

void Scrollbar::SetDirection(int32_t direction, bool includeRectLayouts)
{
    // Both must be read before set_direction, since afterwards they describe the new direction and
    // no difference would be found below.
    const int32_t oldAxis = Axis();
    const bool oldReverse = ReverseValue();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    NorvaEngine::Transform* transform = NorvaEngine::Component::get_transform();
    RectTransform* rect = transform != nullptr && transform->GetClass() == trx::ClassOf<RectTransform>()
                              ? static_cast<RectTransform*>(transform)
                              : nullptr;
    // A change of axis swaps the layout's two axes; a change of sense mirrors it along the axis
    // now in use. A new direction can need both, so these are separate tests.
    if (Axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(rect, true, true);
    if (ReverseValue() != oldReverse)
        RectTransformUtility::FlipLayoutOnAxis(rect, Axis(), true, true);
}

void Scrollbar::UpdateCachedReferences()
{
    // Reset first, so that a lost handle or one without a parent leaves no container from before.
    // UpdateVisuals and the drag code then do nothing.
    m_ContainerRect = nullptr;
    if (Alive(m_HandleRect) && m_HandleRect->get_parent() != nullptr)
        m_ContainerRect = GetComponentOf<RectTransform>(m_HandleRect->get_parent());
}

void Scrollbar::UpdateVisuals()
{
    // Dropped before the early return, so a handle that has been taken away is no longer held as
    // driven.
    m_Tracker.Clear();
    if (!Alive(m_ContainerRect) || !Alive(m_HandleRect))
        return;
    m_Tracker.Add(this, m_HandleRect, 0);
    Vector2 anchorMin{0.0f, 0.0f}, anchorMax{1.0f, 1.0f};
    // The handle travels over what its own size leaves free. With value 0.25 and size 0.2,
    // movement is 0.2 and the anchors run from 0.2 to 0.4; reversed, they run from 0.6 to 0.8. The
    // other axis keeps the full 0 to 1.
    const float movement = get_value() * (1.0f - m_Size);
    const int32_t axis = Axis();
    if (ReverseValue())
    {
        ScrollbarAxis(anchorMin, axis) = 1.0f - movement - m_Size;
        ScrollbarAxis(anchorMax, axis) = 1.0f - movement;
    }
    else
    {
        ScrollbarAxis(anchorMin, axis) = movement;
        ScrollbarAxis(anchorMax, axis) = movement + m_Size;
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    // Brings a stored value back into range without telling the listeners.
    Set(m_Value, false);
    // Needed even after Set, which skips the redraw when the value did not change.
    UpdateVisuals();
}

void Scrollbar::OnDisable()
{
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    // An inactive bar leaves the anchors alone; OnEnable redraws them later.
    if (IsActive())
        UpdateVisuals();
}

bool Scrollbar::MayDrag(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    return IsActive() && IsInteractable() && eventData->button == kPointerLeft;
}

void Scrollbar::OnBeginDrag(PointerEventData* eventData)
{
    // Cleared ahead of the checks, so paging ends even when this drag is then refused.
    m_IsPointerDownAndNotDragging = false;
    if (!MayDrag(eventData) || !Alive(m_ContainerRect))
        return;
    // Stays zero when the press lands beside the handle, so the handle's centre goes to the
    // pointer. On the handle it keeps the distance from the centre, and the handle does not jump
    // as the drag begins.
    m_Offset = Vector2::zero();
    Vector2 localMousePos;
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position, eventData->get_enterEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->position, eventData->get_pressEventCamera(),
                                                                 localMousePos))
        m_Offset = localMousePos - m_HandleRect->get_rect().get_center();
}

void Scrollbar::OnDrag(PointerEventData* eventData)
{
    if (MayDrag(eventData) && Alive(m_ContainerRect))
        UpdateDrag(eventData);
}

void Scrollbar::UpdateDrag(PointerEventData* eventData)
{
    if (eventData->button != kPointerLeft || !Alive(m_ContainerRect))
        return;
    Vector2 localCursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect, eventData->position, eventData->get_pressEventCamera(),
                                                                  localCursor))
        return;
    const NorvaEngine::Rect track = m_ContainerRect->get_rect();
    const Vector2 handleCenter = localCursor - m_Offset - track.get_position();
    const NorvaEngine::Rect handle = m_HandleRect->get_rect();
    // Size less sizeDelta is the part spanned by the anchors, so this is the corner of the
    // anchored area even if the handle is drawn larger or smaller than it.
    const Vector2 handleCorner = handleCenter - (handle.get_size() - m_HandleRect->get_sizeDelta()) * 0.5f;
    // On a track 200 wide with size 0.25, 150 remain. A handle centre at 85 with a span of 50 puts
    // the corner at 60, giving 0.4 from left to right and 0.6 from right to left.
    const float remaining = (Axis() == 0 ? track.width : track.height) * (1.0f - m_Size);
    // A handle that fills the track has nowhere to go, and the divisions below would be by zero.
    if (remaining <= 0.0f)
        return;
    switch (m_Direction)
    {
    case kScrollbarLeftToRight: Set(handleCorner.x / remaining, true); break;
    case kScrollbarRightToLeft: Set(1.0f - handleCorner.x / remaining, true); break;
    case kScrollbarBottomToTop: Set(handleCorner.y / remaining, true); break;
    case kScrollbarTopToBottom: Set(1.0f - handleCorner.y / remaining, true); break;
    default: break;
    }
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    // Lets a drag begin with the first movement, so small adjustments are not swallowed by the
    // threshold.
    eventData->useDragThreshold = false;
}

void Scrollbar::OnPointerDown(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    // Must be set before the coroutine starts, as its loop tests the flag first and would end at
    // once.
    m_IsPointerDownAndNotDragging = true;
    // A task of an earlier press may not have noticed its release yet; two
    // would page twice a frame.
    if (m_PointerDownRepeat != nullptr)
        StopCoroutine(m_PointerDownRepeat);
    m_PointerDownRepeat = ClickRepeat(eventData).Get();
    StartCoroutine(m_PointerDownRepeat);
}

void Scrollbar::OnPointerUp(PointerEventData* eventData)
{
    Selectable::OnPointerUp(eventData);
    m_IsPointerDownAndNotDragging = false;
}

trx::Ref<trx::IEnumerator> Scrollbar::ClickRepeat(PointerEventData* eventData)
{
    while (m_IsPointerDownAndNotDragging)
    {
        Vector2 localMousePos;
        // Once paging has brought the handle under the pointer the value rests, but the loop keeps
        // running. The position is read anew on each pass, so moving the pointer off the handle
        // resumes paging.
        if (!RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position, eventData->get_enterEventCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->position, eventData->get_pressEventCamera(),
                                                                     localMousePos))
        {
            const float axisCoordinate = Axis() == 0 ? localMousePos.x : localMousePos.y;
            set_value(axisCoordinate < 0.0f ? get_value() - m_Size : get_value() + m_Size);
        }
        // One page per frame at most.
        co_yield trx::New<NorvaEngine::WaitForEndOfFrame>();
    }
    // Forgets the finished task, so the next press does not try to stop it.
    m_PointerDownRepeat = nullptr;
}

void Scrollbar::OnMove(AxisEventData* eventData)
{
    if (!IsActive() || !IsInteractable())
    {
        Selectable::OnMove(eventData);
        return;
    }
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    float value = get_value();
    // A move that StepAlongAxis does not take as a step is left to the base class as ordinary
    // navigation.
    if (StepAlongAxis(eventData->moveDir, Axis() == 0, ReverseValue(), get_stepSize(), value))
        Set(value, true);
    else
        Selectable::OnMove(eventData);
}

Selectable* Scrollbar::FindSelectableOnLeft()
{
    // With automatic navigation a horizontal bar offers no neighbour to its left or right, as that
    // direction belongs to the handle. Other navigation modes and vertical bars use the base
    // search.
    if (m_Navigation.m_Mode == kNavigationAutomatic && Axis() == 0)
        return nullptr;
    return Selectable::FindSelectableOnLeft();
}

Selectable* Scrollbar::FindSelectableOnRight()
{
    if (m_Navigation.m_Mode == kNavigationAutomatic && Axis() == 0)
        return nullptr;
    return Selectable::FindSelectableOnRight();
}

Selectable* Scrollbar::FindSelectableOnUp()
{
    // The counterpart for vertical bars, where up and down belong to the handle.
    if (m_Navigation.m_Mode == kNavigationAutomatic && Axis() == 1)
        return nullptr;
    return Selectable::FindSelectableOnUp();
}

Selectable* Scrollbar::FindSelectableOnDown()
{
    if (m_Navigation.m_Mode == kNavigationAutomatic && Axis() == 1)
        return nullptr;
    return Selectable::FindSelectableOnDown();
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::Scrollbar)
