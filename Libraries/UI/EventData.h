/*
 * Holds the state an event carries to its handlers, with little logic of its own. BaseEventData
 * keeps the event system it was built for, and the axis and pointer records extend it, so dispatch
 * code passes a plain BaseEventData pointer and narrows it only after a type check. Records can be
 * sent more than once: the used flag in the root stays set until Reset runs. RaycastResult stands
 * apart as a value that the event system sorts and the pointer record stores.
 */
#pragma once
// The records UI events carry: the base record of selection, submit, cancel
// and update events, the axis record of navigation moves, the pointer
// record a module keeps per pointer id (its press, drag and hover history),
// and RaycastResult, one hit of a raycast.
#include <cstdint>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/UI/UILibrary.h"
#include "Platform/Trevix/corlib/Collections.h"


namespace NorvaUI
{
class BaseRaycaster;
class BaseInputModule;
class EventSystem;

// None is 4, not 0, so a zeroed direction reads as left; a record without a move has to set
// kMoveNone itself.
enum MoveDirection : int32_t
{
    kMoveLeft = 0,
    kMoveUp = 1,
    kMoveRight = 2,
    kMoveDown = 3,
    kMoveNone = 4,
};

enum PointerButton : int32_t
{
    kPointerLeft = 0,
    kPointerRight = 1,
    kPointerMiddle = 2,
};

// One hit plus the keys that EventSystem::RaycastComparer sorts by. A higher layer, order or depth
// goes in front, while a smaller distance or index does.
struct RaycastResult
{
    NorvaEngine::GameObject* m_GameObject = nullptr;
    BaseRaycaster* module = nullptr;
    float distance = 0.0f;
    float index = 0.0f;
    int32_t depth = 0;
    // A layer ID, not a rank: the comparer turns it into a layer value before it compares two
    // hits.
    int32_t sortingLayer = 0;
    int32_t sortingOrder = 0;
    NorvaEngine::Vector3 worldPosition;
    NorvaEngine::Vector3 worldNormal;
    NorvaEngine::Vector2 screenPosition;

    NorvaEngine::GameObject* get_gameObject() const { return m_GameObject; }
    void set_gameObject(NorvaEngine::GameObject* value) { m_GameObject = value; }
    bool get_isValid() const;
    // Everything zero or null, but the normal points up.
    void Clear();
    trx::String* ToString() const;

    TRX_DECLARE_VALUE(RaycastResult)
    UI_LATE_FIELDS()
    UI_LATE_METHODS()
};

class EventDataRoot : public trx::Object
{
public:
    // Only a mark for whoever reads it. EventDispatch::Execute does not look at it, so the
    // remaining handlers of the object still run after one calls Use.
    bool m_Used = false;

    virtual void Reset() { m_Used = false; }
    virtual void Use() { m_Used = true; }
    virtual bool get_used() { return m_Used; }

    TRX_DECLARE_CLASS(EventDataRoot, trx::Object)
    TRX_PRIVATE_FIELDS(m_Used)
    TRX_METHODS(Reset, Use, get_used)
};

class BaseEventData : public EventDataRoot
{
public:
    EventSystem* m_EventSystem = nullptr;

    void Construct(EventSystem* eventSystem) { m_EventSystem = eventSystem; }
    static BaseEventData* New(EventSystem* eventSystem);
    BaseInputModule* get_currentInputModule();
    NorvaEngine::GameObject* get_selectedObject();
    // Selects through the event system with this record as the event data.
    void set_selectedObject(NorvaEngine::GameObject* value);

    TRX_DECLARE_CLASS(BaseEventData, EventDataRoot)
    UI_LATE_PRIVATE_FIELDS()
    UI_LATE_METHODS()
};

class AxisEventData : public BaseEventData
{
public:
    NorvaEngine::Vector2 moveVector;
    // Holds a MoveDirection value in a plain int32_t; it starts as none, so an unfilled record
    // names no direction.
    int32_t moveDir = kMoveNone;

    static AxisEventData* New(EventSystem* eventSystem);
    NorvaEngine::Vector2 get_moveVector() { return moveVector; }
    int32_t get_moveDir() { return moveDir; }

    TRX_DECLARE_CLASS(AxisEventData, BaseEventData)
    TRX_FIELDS(moveVector, moveDir)
    TRX_METHODS(get_moveVector, get_moveDir)
};

class PointerEventData : public BaseEventData
{
public:
    NorvaEngine::GameObject* pointerEnter = nullptr;
    // Change it through set_pointerPress: a direct write would leave lastPress without the object
    // that was replaced.
    NorvaEngine::GameObject* m_PointerPress = nullptr;
    NorvaEngine::GameObject* lastPress = nullptr;
    NorvaEngine::GameObject* rawPointerPress = nullptr;
    NorvaEngine::GameObject* pointerDrag = nullptr;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    trx::List<NorvaEngine::GameObject*>* hovered = nullptr;
    bool eligibleForClick = false;
    int32_t pointerId = -1;
    NorvaEngine::Vector2 position;
    NorvaEngine::Vector2 delta;
    NorvaEngine::Vector2 pressPosition;
    NorvaEngine::Vector3 worldPosition;
    NorvaEngine::Vector3 worldNormal;
    float clickTime = 0.0f;
    int32_t clickCount = 0;
    NorvaEngine::Vector2 scrollDelta;
    bool useDragThreshold = true;
    bool dragging = false;
    // Holds a PointerButton value.
    int32_t button = kPointerLeft;

    static PointerEventData* New(EventSystem* eventSystem);
    // Hides the base Construct instead of overriding it, as that one is not virtual: a call
    // through a BaseEventData pointer would only store the event system.
    void Construct(EventSystem* eventSystem);

    NorvaEngine::GameObject* get_pointerPress() { return m_PointerPress; }
    // The replaced object becomes lastPress; an equal write changes nothing.
    void set_pointerPress(NorvaEngine::GameObject* value);
    // The squared length is enough to test for zero and saves a square root. There is no
    // threshold: a delta of (0, -1) gives 1 and counts as moving.
    bool IsPointerMoving() { return delta.get_sqrMagnitude() > 0.0f; }
    // Squaring drops the sign, so scrolling either way counts: (0, -2) gives 4.
    bool IsScrolling() { return scrollDelta.get_sqrMagnitude() > 0.0f; }
    NorvaEngine::Camera* get_enterEventCamera();
    NorvaEngine::Camera* get_pressEventCamera();
    NorvaEngine::Vector2 get_position() { return position; }
    int32_t get_pointerId() { return pointerId; }
    trx::String* ToString();

    TRX_DECLARE_CLASS(PointerEventData, BaseEventData)
    TRX_FIELDS(pointerEnter, lastPress, rawPointerPress, pointerDrag, pointerCurrentRaycast, pointerPressRaycast, hovered, eligibleForClick,
               pointerId, position, delta, pressPosition, worldPosition, worldNormal, clickTime, clickCount, scrollDelta, useDragThreshold,
               dragging, button)
    TRX_PRIVATE_FIELDS(m_PointerPress)
    UI_LATE_METHODS()
    static void TrxMore(trx::ClassBuilder<PointerEventData> builder);
};
} // namespace NorvaUI
