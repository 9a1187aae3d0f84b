/*
 * Keeps one number within its bounds and mirrors it into the anchors of a fill and a handle
 * rectangle. Pointer input becomes a fraction of the track in UpdateDrag, navigation becomes a
 * step in OnMove, and both end in Set, which clamps, stores, redraws and then tells the listeners.
 * Animation writes the fields directly, so OnDidApplyAnimationProperties reconciles value, visuals
 * and event afterwards. UpdateVisuals and UpdateDrag work on the cached container rectangles, so
 * UpdateCachedReferences has to run first whenever a rectangle changes or the control is enabled.
 */
#include "Libraries/UI/Slider.h"

#include <algorithm>
#include <cmath>

#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/RectTransform.h"

namespace NorvaUI
{
using NorvaEngine::RectTransform;
using NorvaEngine::Vector2;

namespace
{
// Returns a reference so that UpdateVisuals can assign one component of an anchor and leave the
// other as it was.
float& OnAxis(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

float SizeOnAxis(NorvaEngine::Rect r, int32_t axis)
{
    return axis == 0 ? r.width : r.height;
}
} // namespace

void SliderValueEvent::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<SliderValueEvent, NorvaEngine::ScriptEventOf<float>>(klass, "SliderEvent");
}

void Slider::TrxMore(trx::ClassBuilder<Slider> builder)
{
    static constexpr char kMenuEntry[] = "UI/Slider";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_FillRect", &Slider::m_FillRect, trx::kFieldPrivate, {Stored()})
        .Field("m_HandleRect", &Slider::m_HandleRect, trx::kFieldPrivate, {Stored()})
        .Field("m_Direction", &Slider::m_Direction, trx::kFieldPrivate, {Stored()})
        .Field("m_MinValue", &Slider::m_MinValue, trx::kFieldPrivate, {Stored()})
        .Field("m_MaxValue", &Slider::m_MaxValue, trx::kFieldPrivate, {Stored()})
        .Field("m_WholeNumbers", &Slider::m_WholeNumbers, trx::kFieldPrivate, {Stored()})
        .Field("m_Value", &Slider::m_Value, trx::kFieldPrivate, {Stored()})
        .Field("m_OnValueChanged", &Slider::m_OnValueChanged, trx::kFieldPrivate, {Stored()})
        .Implements<IDragHandler>()
        .Implements<IInitializePotentialDragHandler>()
        .Implements<ICanvasElement>();
}

void Slider::set_fillRect(RectTransform* value)
{
    if (SetPropertyUtility::SetClass(m_FillRect, value))
    {
        // The caches come first: UpdateVisuals skips the fill without a container, and the
        // container is derived from the new rectangle.
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::set_handleRect(RectTransform* value)
{
    if (SetPropertyUtility::SetClass(m_HandleRect, value))
    {
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::set_direction(int32_t value)
{
    // The value stays the same and just its drawing flips: at 0.3, a fill spanning 0 to 0.3 left
    // to right spans 0.7 to 1 right to left.
    if (SetPropertyUtility::SetStruct(m_Direction, value))
        UpdateVisuals();
}

void Slider::set_minValue(float value)
{
    // NaN differs from itself, so SetStruct would take it as a change every time, and comparisons
    // against a NaN bound in ClampValue would be false.
    if (std::isnan(value))
        return;
    if (SetPropertyUtility::SetStruct(m_MinValue, value))
    {
        // Pulls the value into the new range and tells the listeners if it moved: 0.2 under a new
        // minimum of 0.5 becomes 0.5.
        Set(m_Value, true);
        UpdateVisuals();
    }
}

void Slider::set_maxValue(float value)
{
    if (std::isnan(value))
        return;
    if (SetPropertyUtility::SetStruct(m_MaxValue, value))
    {
        Set(m_Value, true);
        // Set returns early when the value still fits, yet its place on the track has moved: 5 is
        // halfway in 0 to 10 but a quarter of the way in 0 to 20.
        UpdateVisuals();
    }
}

void Slider::set_wholeNumbers(bool value)
{
    if (SetPropertyUtility::SetStruct(m_WholeNumbers, value))
    {
        // Switching on rounds the stored value, so 2.6 becomes 3 and is reported. Switching off
        // leaves the number as it stands.
        Set(m_Value, true);
        UpdateVisuals();
    }
}

float Slider::get_value()
{
    // m_Value can be written without passing ClampValue, so the rounding is repeated on reading.
    return m_WholeNumbers ? float(NorvaEngine::Mathf::RoundToInt(m_Value)) : m_Value;
}

float Slider::get_normalizedValue()
{
    // Equal bounds would divide by zero; such a slider is shown at its start.
    if (NorvaEngine::Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    const float t = (get_value() - m_MinValue) / (m_MaxValue - m_MinValue);
    // The NaN test has to precede the clamp, which would let NaN through.
    return std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
}

void Slider::set_normalizedValue(float value)
{
    const float t = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Going through set_value applies rounding and raises the event: 0.26 on a whole-number range
    // of 0 to 10 gives 2.6, stored as 3, so the handle lands on 0.3.
    set_value(m_MinValue + (m_MaxValue - m_MinValue) * t);
}

SliderValueEvent* Slider::get_onValueChanged()
{
    // Created on first use, which may be a script asking for it or Set raising it.
    if (m_OnValueChanged == nullptr)
    {
        m_OnValueChanged = trx::New<SliderValueEvent>();
        m_OnValueChanged->Construct();
    }
    return m_OnValueChanged;
}

float Slider::ClampValue(float input)
{
    // NaN would pass both bounds and reach the anchors and the listeners.
    float value = std::isnan(input) ? m_MinValue : (input < m_MinValue ? m_MinValue : (input > m_MaxValue ? m_MaxValue : input));
    if (m_WholeNumbers)
        value = float(NorvaEngine::Mathf::RoundToInt(value));
    return value;
}

void Slider::Set(float input, bool sendCallback)
{
    const float value = ClampValue(input);
    // The clamped number is compared, so dragging on beyond an end raises the event once and then
    // stays quiet.
    if (m_Value == value)
        return;
    m_Value = value;
    // Value and visuals are settled before the listeners run, so a listener that reads the slider
    // back sees the new state.
    UpdateVisuals();
    if (sendCallback)
        get_onValueChanged()->Invoke(value);
}

// Anchors are fractions of the parent rectangle, so the parent of the fill and of the handle is
// what gets cached as the track.
void Slider::UpdateCachedReferences()
{
    if (m_FillRect != nullptr)
    {
        m_FillTransform = m_FillRect;
        m_FillImage = GetComponentOf<UIImage>(m_FillRect);
        if (m_FillTransform->get_parent() != nullptr)
            m_FillContainerRect = AsRectTransform(m_FillTransform->get_parent());
    }
    else
    {
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (m_HandleRect != nullptr)
    {
        m_HandleTransform = m_HandleRect;
        if (m_HandleTransform->get_parent() != nullptr)
            m_HandleContainerRect = AsRectTransform(m_HandleTransform->get_parent());
    }
    else
        m_HandleContainerRect = nullptr;
}

void Slider::UpdateVisuals()
{
    const int32_t axis = Axis();
    const float normalized = get_normalizedValue();
    if (Alive(m_FillContainerRect) && Alive(m_FillRect))
    {
        // Starts from a full stretch and moves one end along the axis. At 0.3 the fill's maximum
        // becomes 0.3, or its minimum 0.7 when reversed. A filled image keeps the full stretch and
        // shows the value through its fill amount alone.
        Vector2 anchorMin{0, 0}, anchorMax{1, 1};
        if (Alive(m_FillImage) && m_FillImage->get_type() == kImageFilled)
            m_FillImage->set_fillAmount(normalized);
        else if (ReverseValue())
            OnAxis(anchorMin, axis) = 1.0f - normalized;
        else
            OnAxis(anchorMax, axis) = normalized;
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (Alive(m_HandleContainerRect) && Alive(m_HandleRect))
    {
        Vector2 anchorMin{0, 0}, anchorMax{1, 1};
        // Both anchors meet at one point on the axis, so the handle keeps its own length there
        // while it still stretches across the track.
        OnAxis(anchorMin, axis) = OnAxis(anchorMax, axis) = ReverseValue() ? 1.0f - normalized : normalized;
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

void Slider::OnEnable()
{
    Selectable::OnEnable();
    // Order matters: Set may redraw, which needs the caches. It runs without the callback because
    // enabling is not a change made by the user, and the explicit redraw covers the case where Set
    // finds nothing to change.
    UpdateCachedReferences();
    Set(m_Value, false);
    UpdateVisuals();
}

void Slider::OnDidApplyAnimationProperties()
{
    m_Value = ClampValue(m_Value);
    // The fallback when nothing is drawn. It equals the current fraction, so no event is raised in
    // that case.
    float oldNormalized = get_normalizedValue();
    const int32_t axis = Axis();
    if (Alive(m_FillContainerRect) && Alive(m_FillRect))
    {
        if (Alive(m_FillImage) && m_FillImage->get_type() == kImageFilled)
            oldNormalized = m_FillImage->get_fillAmount();
        else
        {
            Vector2 anchorMin = m_FillRect->get_anchorMin(), anchorMax = m_FillRect->get_anchorMax();
            // Undoes the mapping of UpdateVisuals to recover the fraction last shown: a reversed
            // fill whose minimum anchor is 0.7 stood at 0.3.
            oldNormalized = ReverseValue() ? 1.0f - OnAxis(anchorMin, axis) : OnAxis(anchorMax, axis);
        }
    }
    else if (Alive(m_HandleContainerRect) && Alive(m_HandleRect))
    {
        // The handle's two anchors are equal along the axis, so reading one of them is enough.
        Vector2 anchorMin = m_HandleRect->get_anchorMin();
        oldNormalized = ReverseValue() ? 1.0f - OnAxis(anchorMin, axis) : OnAxis(anchorMin, axis);
    }
    // Has to follow the reads above, since it overwrites the anchors the old fraction was taken
    // from.
    UpdateVisuals();
    if (oldNormalized != get_normalizedValue())
        get_onValueChanged()->Invoke(m_Value);
}

void Slider::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    // An inactive slider can skip this, because OnEnable redraws.
    if (IsActive())
        UpdateVisuals();
}

bool Slider::MayDrag(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    // Asked again for every drag event, so a slider that is disabled in the middle of a drag stops
    // following the pointer.
    return IsActive() && IsInteractable() && eventData->button == kPointerLeft;
}

void Slider::UpdateDrag(PointerEventData* eventData, NorvaEngine::Camera* camera)
{
    // The handle's track is preferred since the handle is what the pointer holds; a slider without
    // a handle is measured along the fill's parent.
    RectTransform* clickRect = m_HandleContainerRect != nullptr ? m_HandleContainerRect : m_FillContainerRect;
    const int32_t axis = Axis();
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones, before the division below.
    if (!Alive(clickRect) || !(SizeOnAxis(clickRect->get_rect(), axis) > 0.0f))
        return;
    Vector2 localCursor;
    if (!NorvaEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventData->position, camera, localCursor))
        return;
    const NorvaEngine::Rect rect = clickRect->get_rect();
    // Moves the origin from the pivot to the lower corner and takes off the grip offset. With a
    // 200 wide track whose rect.x is -100, a cursor at 20 and an offset of 5 give 115, a fraction
    // of 0.575.
    localCursor = {localCursor.x - rect.x - m_Offset.x, localCursor.y - rect.y - m_Offset.y};
    const float value = std::clamp(OnAxis(localCursor, axis) / SizeOnAxis(rect, axis), 0.0f, 1.0f);
    set_normalizedValue(ReverseValue() ? 1.0f - value : value);
}

void Slider::OnPointerDown(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    // Cleared on each press so that the grip of an earlier drag cannot shift this one.
    m_Offset = Vector2::zero();
    if (Alive(m_HandleContainerRect) &&
        NorvaEngine::RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position, eventData->get_enterEventCamera()))
    {
        // Grabbing the handle leaves the value alone and remembers where it was gripped, so it
        // does not jump to centre itself under the pointer. A press elsewhere on the track moves
        // the value at once.
        Vector2 localMousePos;
        if (NorvaEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->position,
                                                                                  eventData->get_pressEventCamera(), localMousePos))
            m_Offset = localMousePos;
    }
    else
        UpdateDrag(eventData, eventData->get_pressEventCamera());
}

void Slider::OnDrag(PointerEventData* eventData)
{
    if (MayDrag(eventData))
        UpdateDrag(eventData, eventData->get_pressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData* eventData)
{
    // Without the threshold even a small movement after the press counts as a drag, which fine
    // adjustment needs.
    eventData->useDragThreshold = false;
}

void Slider::OnMove(AxisEventData* eventData)
{
    if (!IsActive() || !IsInteractable())
    {
        Selectable::OnMove(eventData);
        return;
    }
    // A move that names no direction is not passed on.
    float value = get_value();
    // StepAlongAxis only changes the local copy; Set then clamps it, so stepping past an end stops
    // there. Moves it declines go on to ordinary navigation.
    if (StepAlongAxis(eventData->moveDir, Axis() == 0, ReverseValue(), get_stepSize(), value))
        Set(value, true);
    else if (eventData->moveDir >= kMoveLeft && eventData->moveDir <= kMoveDown)
        Selectable::OnMove(eventData);
}

// In automatic mode a horizontal slider claims left and right for itself. Reporting no neighbour
// is what lets StepAlongAxis treat the move as a step; other modes still reach the base search.
Selectable* Slider::FindSelectableOnLeft()
{
    if (m_Navigation.m_Mode == kNavigationAutomatic && Axis() == 0)
        return nullptr;
    return Selectable::FindSelectableOnLeft();
}

Selectable* Slider::FindSelectableOnRight()
{
    if (m_Navigation.m_Mode == kNavigationAutomatic && Axis() == 0)
        return nullptr;
    return Selectable::FindSelectableOnRight();
}

// The same rule for vertical sliders: up and down step the value, while left and right still leave
// the control.
Selectable* Slider::FindSelectableOnUp()
{
    if (m_Navigation.m_Mode == kNavigationAutomatic && Axis() == 1)
        return nullptr;
    return Selectable::FindSelectableOnUp();
}

Selectable* Slider::FindSelectableOnDown()
{
    if (m_Navigation.m_Mode == kNavigationAutomatic && Axis() == 1)
        return nullptr;
    return Selectable::FindSelectableOnDown();
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::Slider)
