/*
 * Declares the slider's stored settings, the references cached from them and the single entry,
 * Set, through which scripts, pointer and navigation change the value. Axis and ReverseValue
 * reduce the four directions to an axis number and a flip, and drawing, dragging and stepping work
 * from those two. Set is virtual, so an override sees these changes, but not values written
 * straight into m_Value by animation.
 */
#pragma once
// Slider: a selectable holding a number between a minimum and a maximum,
// optionally whole, shown by stretching a fill rectangle (or the fill amount
// of a filled image) and placing a handle, both through anchors. Presses and
// drags along its axis and navigation moves along it change the value; every
// change raises onValueChanged with the new value. NaN is taken as the
// minimum, so no NaN reaches the anchors or the listeners.
#include <cstdint>

#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Selectable.h"

namespace NorvaUI
{
// The number is stored with the component in m_Direction, so renumbering would change the
// direction of saved sliders.
enum SliderDirection : int32_t
{
    kLeftToRight = 0,
    kRightToLeft = 1,
    kBottomToTop = 2,
    kTopToBottom = 3,
};

class SliderValueEvent : public NorvaEngine::ScriptEventOf<float>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler, public ICanvasElement
{
public:
    // Optional, like the handle: UpdateVisuals skips whichever is missing. Assign through the
    // setters, or the cached parents go stale.
    NorvaEngine::RectTransform* m_FillRect = nullptr;
    NorvaEngine::RectTransform* m_HandleRect = nullptr;
    int32_t m_Direction = kLeftToRight;
    // Both bounds have setters that refuse NaN, which ClampValue relies on when it compares
    // against them.
    float m_MinValue = 0.0f;
    float m_MaxValue = 1.0f;
    bool m_WholeNumbers = false;
    // The raw number. Read it through get_value, which also rounds for a whole-number slider.
    float m_Value = 0.0f;
    SliderValueEvent* m_OnValueChanged = nullptr;
    // This and the four pointers that follow are derived by UpdateCachedReferences and are not
    // settings of their own.
    UIImage* m_FillImage = nullptr;
    NorvaEngine::Transform* m_FillTransform = nullptr;
    // The fill's parent. It also serves as the drag track when there is no handle container.
    NorvaEngine::RectTransform* m_FillContainerRect = nullptr;
    NorvaEngine::Transform* m_HandleTransform = nullptr;
    NorvaEngine::RectTransform* m_HandleContainerRect = nullptr;
    // Where the handle was gripped, in the handle's local coordinates; zero when the press landed
    // elsewhere.
    NorvaEngine::Vector2 m_Offset;

    NorvaEngine::RectTransform* get_fillRect() { return m_FillRect; }
    void set_fillRect(NorvaEngine::RectTransform* value);
    NorvaEngine::RectTransform* get_handleRect() { return m_HandleRect; }
    void set_handleRect(NorvaEngine::RectTransform* value);
    int32_t get_direction() { return m_Direction; }
    void set_direction(int32_t value);
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() { return m_WholeNumbers; }
    void set_wholeNumbers(bool value);
    virtual float get_value();
    virtual void set_value(float value) { Set(value, true); }
    float get_normalizedValue();
    void set_normalizedValue(float value);
    SliderValueEvent* get_onValueChanged();
    // Swaps the whole event object, so listeners added to the former one are not carried over.
    void set_onValueChanged(SliderValueEvent* value) { m_OnValueChanged = value; }
    // A tenth of the range, so 0.5 for 0 to 5; whole-number sliders move by 1, as a smaller step
    // could round back to the same value.
    float get_stepSize() { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }
    // With sendCallback false the value and visuals still change, but no listener hears of it.
    virtual void Set(float input, bool sendCallback);

    // The canvas rebuild hooks have nothing to do, because UpdateVisuals writes the anchors at the
    // moment of a change.
    void Rebuild(int32_t) override {}
    // The canvas element interface and the component base both offer this name; the override
    // answers with the component's own transform.
    NorvaEngine::Transform* get_transform() override { return NorvaEngine::Component::get_transform(); }
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    bool IsDestroyed() override { return Selectable::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override { Selectable::OnDisable(); }
    void OnDidApplyAnimationProperties() override;
    void OnRectTransformDimensionsChange() override;
    void OnPointerDown(PointerEventData* eventData) override;
    void OnDrag(PointerEventData* eventData) override;
    void OnInitializePotentialDrag(PointerEventData* eventData) override;
    void OnMove(AxisEventData* eventData) override;
    Selectable* FindSelectableOnLeft() override;
    Selectable* FindSelectableOnRight() override;
    Selectable* FindSelectableOnUp() override;
    Selectable* FindSelectableOnDown() override;

private:
    // Any number other than the two horizontal directions counts as vertical.
    int32_t Axis() { return m_Direction == kLeftToRight || m_Direction == kRightToLeft ? 0 : 1; }
    // Anchors grow rightward and upward, so directions that start at the right or the top are
    // flipped: top to bottom at 0.2 sits at anchor 0.8.
    bool ReverseValue() { return m_Direction == kRightToLeft || m_Direction == kTopToBottom; }
    float ClampValue(float input);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(PointerEventData* eventData, NorvaEngine::Camera* camera);
    bool MayDrag(PointerEventData* eventData);

public:
    TRX_DECLARE_CLASS(Slider, Selectable)
    TRX_PRIVATE_FIELDS(m_FillImage, m_FillTransform, m_FillContainerRect, m_HandleTransform, m_HandleContainerRect, m_Offset)
    TRX_METHODS(get_fillRect, set_fillRect, get_handleRect, set_handleRect, get_direction, set_direction, get_minValue, set_minValue,
                get_maxValue, set_maxValue, get_wholeNumbers, set_wholeNumbers, get_value, set_value, get_normalizedValue,
                set_normalizedValue, get_onValueChanged, set_onValueChanged, get_stepSize, Set, OnPointerDown, OnDrag,
                OnInitializePotentialDrag, OnMove)
    static void TrxMore(trx::ClassBuilder<Slider> builder);
};
} // namespace NorvaUI
