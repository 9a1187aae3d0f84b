#pragma once
// Scrollbar: a selectable whose handle slides along a track (the handle's
// parent rectangle). Its value in [0, 1] places the handle and its size in
// [0, 1] is the handle's length, both as fractions of the track; a step
// count above 1 snaps the value to evenly spaced positions. Dragging the
// handle, holding a press on the track (the handle pages towards the press
// once a frame) and navigation moves along its axis change the value, and
// every change raises onValueChanged with the stepped value. A scroll rect
// writes the size and value and listens to the event to move its content.
#include <cstdint>

#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/Selectable.h"

namespace NorvaUI
{
enum ScrollbarDirection : int32_t
{
    kScrollbarLeftToRight = 0,
    kScrollbarRightToLeft = 1,
    kScrollbarBottomToTop = 2,
    kScrollbarTopToBottom = 3,
};

class ScrollbarValueEvent : public NorvaEngine::ScriptEventOf<float>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

class Scrollbar : public Selectable,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IInitializePotentialDragHandler,
                  public ICanvasElement
{
public:
    NorvaEngine::RectTransform* m_HandleRect = nullptr;
    int32_t m_Direction = kScrollbarLeftToRight;
    float m_Value = 0.0f;
    float m_Size = 0.2f;
    int32_t m_NumberOfSteps = 0;
    ScrollbarValueEvent* m_OnValueChanged = nullptr;
    NorvaEngine::RectTransform* m_ContainerRect = nullptr;
    NorvaEngine::Vector2 m_Offset;
    trx::IEnumerator* m_PointerDownRepeat = nullptr;
    bool m_IsPointerDownAndNotDragging = false;
    NorvaEngine::DrivenPropertiesTracker m_Tracker;

    NorvaEngine::RectTransform* get_handleRect() { return m_HandleRect; }
    void set_handleRect(NorvaEngine::RectTransform* value);
    int32_t get_direction() { return m_Direction; }
    void set_direction(int32_t value);
    // The raw value, or the nearest of the allowed positions.
    float get_value();
    void set_value(float value) { Set(value, true); }
    float get_size() { return m_Size; }
    void set_size(float value);
    int32_t get_numberOfSteps() { return m_NumberOfSteps; }
    void set_numberOfSteps(int32_t value);
    ScrollbarValueEvent* get_onValueChanged();
    void set_onValueChanged(ScrollbarValueEvent* value) { m_OnValueChanged = value; }
    float get_stepSize() { return m_NumberOfSteps > 1 ? 1.0f / float(m_NumberOfSteps - 1) : 0.1f; }
    void Set(float input, bool sendCallback);
    // Swaps or mirrors this object's layout along with the direction when
    // includeRectLayouts.
    void SetDirection(int32_t direction, bool includeRectLayouts);

    void Rebuild(int32_t) override {}
    NorvaEngine::Transform* get_transform() override { return NorvaEngine::Component::get_transform(); }
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    bool IsDestroyed() override { return Selectable::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnPointerDown(PointerEventData* eventData) override;
    void OnPointerUp(PointerEventData* eventData) override;
    void OnBeginDrag(PointerEventData* eventData) override;
    void OnDrag(PointerEventData* eventData) override;
    void OnInitializePotentialDrag(PointerEventData* eventData) override;
    void OnMove(AxisEventData* eventData) override;
    Selectable* FindSelectableOnLeft() override;
    Selectable* FindSelectableOnRight() override;
    Selectable* FindSelectableOnUp() override;
    Selectable* FindSelectableOnDown() override;

private:
    int32_t Axis() { return m_Direction == kScrollbarLeftToRight || m_Direction == kScrollbarRightToLeft ? 0 : 1; }
    bool ReverseValue() { return m_Direction == kScrollbarRightToLeft || m_Direction == kScrollbarTopToBottom; }
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(PointerEventData* eventData);
    bool MayDrag(PointerEventData* eventData);
    trx::Ref<trx::IEnumerator> ClickRepeat(PointerEventData* eventData);

public:
    TRX_DECLARE_CLASS(Scrollbar, Selectable)
    TRX_PRIVATE_FIELDS(m_ContainerRect, m_Offset, m_PointerDownRepeat, m_IsPointerDownAndNotDragging)
    TRX_METHODS(get_handleRect, set_handleRect, get_direction, set_direction, get_value, set_value, get_size, set_size, get_numberOfSteps,
                set_numberOfSteps, get_onValueChanged, set_onValueChanged, get_stepSize, Set, SetDirection, OnPointerDown, OnPointerUp,
                OnBeginDrag, OnDrag, OnInitializePotentialDrag, OnMove)
    static void TrxMore(trx::ClassBuilder<Scrollbar> builder);
};
} // namespace NorvaUI
