/*
 * Turns raw mouse, touch and button input into events sent to game objects. A module's Process
 * fetches a pointer record per touch or mouse button, raycasts from its position, then handles
 * press and release, hover and drag in that order. The records stay in m_PointerData between
 * frames, which is how movement, clicks, double clicks and drags are told apart. The standalone
 * module also sends update, move, submit and cancel events to the selected object before it looks
 * at any pointer. Event objects and the raycast list are made on first use and then reused, so
 * they are valid only until the next request.
 */
#include "Libraries/UI/InputModules.h"

#include <cmath>
#include <string>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/UI/EventDispatch.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
using NorvaEngine::GameObject;
using NorvaEngine::Mathf;
using NorvaEngine::Object;
using NorvaEngine::Transform;
using NorvaEngine::Vector2;

namespace
{
// A release within this time of the previous press on the same object
// counts as one more click in a row.
constexpr float kDoubleClickTime = 0.3f;
// Only the phases that start or finish a press are named. A touch in any other phase just moves a
// pointer that is already known.
constexpr int32_t kTouchPhaseBegan = 0;
constexpr int32_t kTouchPhaseEnded = 3;
constexpr int32_t kTouchPhaseCanceled = 4;
constexpr int32_t kTouchTypeIndirect = 1;
constexpr int32_t kCursorLocked = 1;

// Takes the field by reference and writes the default back, so the string is made once and later
// calls return the same object. Only null is replaced; an empty name is kept as it was set.
trx::String* NamedOr(trx::String*& field, const char* name)
{
    if (field == nullptr)
        field = trx::String::FromUtf8(name);
    return field;
}
} // namespace

// ---- BaseInputModule ------------------------------------------------------

BaseInput* BaseInputModule::get_input()
{
    // Tested on every call, so a destroyed override falls back to the default source without
    // anyone having to clear the field.
    if (Alive(m_InputOverride))
        return m_InputOverride;
    if (!Alive(m_DefaultInput))
    {
        // A destroyed component can leave a pointer that is not null. It is cleared here so that
        // the null test after the loop really means that no usable source was found.
        m_DefaultInput = nullptr;
        trx::Array<NorvaEngine::Component*>* inputs = GetComponents(TypeOf<BaseInput>());
        for (int64_t i = 0; inputs != nullptr && i < inputs->Length(); ++i)
        {
            NorvaEngine::Component* input = (*inputs)[i];
            // Exactly a BaseInput: a module's own source is never a subclass.
            if (Alive(input) && input->GetClass() == trx::ClassOf<BaseInput>())
            {
                m_DefaultInput = static_cast<BaseInput*>(input);
                break;
            }
        }
        // With no plain BaseInput on the object, one is added, so callers get a source without
        // checking for null.
        if (m_DefaultInput == nullptr)
            m_DefaultInput = static_cast<BaseInput*>(get_gameObject()->AddComponent(TypeOf<BaseInput>()));
    }
    return m_DefaultInput;
}

trx::List<RaycastResult>* BaseInputModule::RaycastResultCache()
{
    if (m_RaycastResultCache == nullptr)
        m_RaycastResultCache = trx::List<RaycastResult>::New();
    return m_RaycastResultCache;
}

// One shared event object is reset and refilled for each request, so a caller has to finish with
// it before asking again.
AxisEventData* BaseInputModule::GetAxisEventData(float x, float y, float moveDeadZone)
{
    if (m_AxisEventData == nullptr)
        m_AxisEventData = AxisEventData::New(m_EventSystem);
    m_AxisEventData->Reset();
    m_AxisEventData->moveVector = {x, y};
    m_AxisEventData->moveDir = DetermineMoveDirectionWithDeadZone(x, y, moveDeadZone);
    return m_AxisEventData;
}

BaseEventData* BaseInputModule::GetBaseEventData()
{
    if (m_BaseEventData == nullptr)
        m_BaseEventData = BaseEventData::New(m_EventSystem);
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

trx::String* BaseInputModule::ToString()
{
    return trx::String::FromUtf8(GetClass()->FullName());
}

// Takes the first hit whose object still exists and so relies on the list already being in order
// of priority. With no usable hit it returns a default RaycastResult, which stands for "nothing
// under the pointer".
RaycastResult BaseInputModule::FindFirstRaycast(trx::List<RaycastResult>* candidates)
{
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
    {
        const RaycastResult candidate = candidates->get_Item(i);
        if (Alive(candidate.m_GameObject))
            return candidate;
    }
    return RaycastResult();
}

int32_t BaseInputModule::DetermineMoveDirectionWithDeadZone(float x, float y, float deadZone)
{
    // Compares squares and so needs no square root. With a dead zone of 0.6 the limit is 0.36:
    // (0.4, 0.4) gives 0.32 and no move, while (0.5, 0.4) gives 0.41 and a move to the right.
    if (x * x + y * y < deadZone * deadZone)
        return kMoveNone;
    // The longer axis wins. The comparison is strict, so an exact diagonal such as (0.7, 0.7)
    // counts as vertical and gives kMoveUp.
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? kMoveRight : kMoveLeft;
    return y > 0.0f ? kMoveUp : kMoveDown;
}

// Walks up from g1 and, for each step, up from g2, so the first match is the nearest shared
// ancestor. The objects themselves count: if g1 is the parent of g2, the result is g1. It is null
// when either object is gone or they share no ancestor.
GameObject* BaseInputModule::FindCommonRoot(GameObject* g1, GameObject* g2)
{
    if (!Alive(g1) || !Alive(g2))
        return nullptr;
    for (Transform* t1 = g1->get_transform(); t1 != nullptr; t1 = t1->get_parent())
    {
        for (Transform* t2 = g2->get_transform(); t2 != nullptr; t2 = t2->get_parent())
        {
            if (t1 == t2)
                return t1->get_gameObject();
        }
    }
    return nullptr;
}

// Moves the pointer's hover from its old target to a new one, sending exits up the old branch and
// enters up the new one, and keeps the hovered list in step. Going from Panel/A to Panel/B sends
// an exit to A and an enter to B; Panel stays hovered and hears nothing.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget)
{
    // If either end is missing there is no branch to compare, so everything in the hovered list
    // gets an exit. This also covers a hovered object that was destroyed: its ancestors are still
    // in the list even though they can't be reached from it any more.
    if (!Alive(newEnterTarget) || !Alive(currentPointerData->pointerEnter))
    {
        trx::List<GameObject*>* hovered = currentPointerData->hovered;
        for (int32_t i = 0; i < hovered->get_Count(); ++i)
            EventDispatch::Execute<IPointerExitHandler>(hovered->get_Item(i), currentPointerData, &ExecuteEvents::ExecutePointerExit);
        hovered->Clear();
        if (!Alive(newEnterTarget))
        {
            currentPointerData->pointerEnter = nullptr;
            return;
        }
    }
    // The pointer is still over the same object, so no event is due. This is the usual case while
    // the pointer rests or moves within one object.
    if (currentPointerData->pointerEnter == newEnterTarget && Alive(newEnterTarget))
        return;
    GameObject* commonRoot = FindCommonRoot(currentPointerData->pointerEnter, newEnterTarget);
    if (Alive(currentPointerData->pointerEnter))
    {
        // A null stop lets the loop run to the top of the hierarchy, which is right when the two
        // targets share no ancestor.
        Transform* stop = Alive(commonRoot) ? commonRoot->get_transform() : nullptr;
        for (Transform* t = currentPointerData->pointerEnter->get_transform(); t != nullptr && t != stop; t = t->get_parent())
        {
            EventDispatch::Execute<IPointerExitHandler>(t->get_gameObject(), currentPointerData, &ExecuteEvents::ExecutePointerExit);
            currentPointerData->hovered->Remove(t->get_gameObject());
        }
    }
    // Updated before the enter events go out, so their handlers already see the new target in the
    // event data.
    currentPointerData->pointerEnter = newEnterTarget;
    // The target is known to be alive here, because a missing one returned above. The shared root
    // is left out since it was already hovered.
    for (Transform* t = newEnterTarget->get_transform(); t != nullptr && t->get_gameObject() != commonRoot; t = t->get_parent())
    {
        EventDispatch::Execute<IPointerEnterHandler>(t->get_gameObject(), currentPointerData, &ExecuteEvents::ExecutePointerEnter);
        currentPointerData->hovered->Add(t->get_gameObject());
    }
}

void BaseInputModule::OnEnable()
{
    // The module needs an EventSystem on the same object; without one, enabling fails with an
    // exception. The pointer is kept in m_EventSystem, which the other methods use without looking
    // it up again.
    m_EventSystem = GetComponentOf<EventSystem>(this);
    if (m_EventSystem == nullptr)
        trx::RaiseNullReferenceException();
    m_EventSystem->UpdateModules();
}

void BaseInputModule::OnDisable()
{
    if (m_EventSystem == nullptr)
        trx::RaiseNullReferenceException();
    m_EventSystem->UpdateModules();
}

// ---- mouse frame state ------------------------------------------------------

TrackedButton* MouseFrameState::GetButtonState(int32_t button)
{
    // Finds the entry by linear search, which suits a handful of buttons, and makes an idle one if
    // the button is new, so the result is not null.
    if (m_TrackedButtons == nullptr)
        m_TrackedButtons = trx::List<TrackedButton*>::New();
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
    {
        if (m_TrackedButtons->get_Item(i)->button == button)
            return m_TrackedButtons->get_Item(i);
    }
    auto* tracked = trx::New<TrackedButton>();
    tracked->button = button;
    tracked->eventData = trx::New<ButtonFrameData>();
    m_TrackedButtons->Add(tracked);
    return tracked;
}

// Overwrites last frame's state in the existing entry. The pointer record is referenced and not
// copied, so changes made to it later in the frame show through the entry as well.
void MouseFrameState::SetButtonState(int32_t button, int32_t stateForMouseButton, PointerEventData* data)
{
    TrackedButton* tracked = GetButtonState(button);
    tracked->eventData->buttonState = stateForMouseButton;
    tracked->eventData->buttonData = data;
}

bool MouseFrameState::AnyPressesThisFrame()
{
    for (int32_t i = 0; m_TrackedButtons != nullptr && i < m_TrackedButtons->get_Count(); ++i)
    {
        if (m_TrackedButtons->get_Item(i)->eventData->PressedThisFrame())
            return true;
    }
    return false;
}

bool MouseFrameState::AnyReleasesThisFrame()
{
    for (int32_t i = 0; m_TrackedButtons != nullptr && i < m_TrackedButtons->get_Count(); ++i)
    {
        if (m_TrackedButtons->get_Item(i)->eventData->ReleasedThisFrame())
            return true;
    }
    return false;
}

// ---- PointerInputModule -------------------------------------------------------

trx::Dictionary<int32_t, PointerEventData*>* PointerInputModule::PointerData()
{
    if (m_PointerData == nullptr)
        m_PointerData = trx::Dictionary<int32_t, PointerEventData*>::New();
    return m_PointerData;
}

MouseFrameState* PointerInputModule::MouseState()
{
    if (m_MouseState == nullptr)
        m_MouseState = trx::New<MouseFrameState>();
    return m_MouseState;
}

bool PointerInputModule::CursorLocked()
{
    return NorvaEngine::Cursor::get_lockState() == kCursorLocked;
}

// Returns true only when a new record was made, not when one was found. Callers use this to give a
// new pointer a starting position. Without create, a missing id leaves data null and returns
// false.
bool PointerInputModule::GetPointerData(int32_t id, PointerEventData*& data, bool create)
{
    data = nullptr;
    if (!PointerData()->TryGetValue(id, data) && create)
    {
        data = PointerEventData::New(m_EventSystem);
        data->pointerId = id;
        PointerData()->Add(id, data);
        return true;
    }
    return false;
}

// Forgets the pointer's hover, press and click state, so a later touch with the same id starts
// from a new record.
void PointerInputModule::RemovePointerData(PointerEventData* data)
{
    PointerData()->Remove(data->pointerId);
}

PointerEventData* PointerInputModule::GetLastPointerEventData(int32_t id)
{
    PointerEventData* data = nullptr;
    GetPointerData(id, data, false);
    return data;
}

// Brings the touch's record up to date for this frame and raycasts from the new position. The
// caller learns through pressed and released which steps have to follow.
PointerEventData* PointerInputModule::GetTouchPointerEventData(NorvaEngine::ScriptTouch input, bool& pressed, bool& released)
{
    PointerEventData* data = nullptr;
    const bool created = GetPointerData(input.touchId, data, true);
    data->Reset();
    // A record that had to be made counts as a press whatever the phase, so a touch that was
    // already down when its record was missing still gets its pointer-down. Such a touch can be
    // pressed and released in one frame.
    pressed = created || input.phase == kTouchPhaseBegan;
    released = input.phase == kTouchPhaseCanceled || input.phase == kTouchPhaseEnded;
    if (created)
        data->position = input.position;
    // The old position is needed for the difference, so it is overwritten only afterwards. From
    // (100, 50) to (104, 53) the delta is (4, 3); on a press it is zero.
    data->delta = pressed ? Vector2::zero() : input.position - data->position;
    data->position = input.position;
    data->button = kPointerLeft;
    m_EventSystem->RaycastAll(data, RaycastResultCache());
    data->pointerCurrentRaycast = FindFirstRaycast(RaycastResultCache());
    // The list is shared by all pointers, so it is emptied as soon as its first usable hit has
    // been copied out.
    RaycastResultCache()->Clear();
    return data;
}

// Copies only what the one cursor has in common for its buttons. Press, click and drag state stay
// separate, so holding the right button doesn't disturb a drag with the left.
void PointerInputModule::CopyFromTo(PointerEventData* from, PointerEventData* to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->pointerEnter = from->pointerEnter;
}

// Down and up are read independently because a quick click can do both within one frame. Testing
// for the pair first keeps the release from being lost.
int32_t PointerInputModule::StateForMouseButton(int32_t buttonId)
{
    const bool pressed = get_input()->GetMouseButtonDown(buttonId);
    const bool released = get_input()->GetMouseButtonUp(buttonId);
    if (pressed && released)
        return kPressedAndReleased;
    if (pressed)
        return kPressed;
    if (released)
        return kReleased;
    return kNotChanged;
}

MouseFrameState* PointerInputModule::GetMousePointerEventData(int32_t)
{
    PointerEventData* left = nullptr;
    // The left button's record holds the cursor's own data. It is updated and raycast first, and
    // the other two buttons copy from it.
    const bool created = GetPointerData(kMouseLeftId, left, true);
    left->Reset();
    // Gives a new record the current position, so its first delta comes out as zero and not as a
    // jump from the origin.
    if (created)
        left->position = get_input()->get_mousePosition();
    const Vector2 position = get_input()->get_mousePosition();
    if (CursorLocked())
    {
        // A locked cursor points at nothing. It is placed off the screen with no movement, which
        // also keeps ProcessDrag from seeing it move.
        left->position = {-1.0f, -1.0f};
        left->delta = Vector2::zero();
    }
    else
    {
        left->delta = position - left->position;
        left->position = position;
    }
    left->scrollDelta = get_input()->get_mouseScrollDelta();
    left->button = kPointerLeft;
    m_EventSystem->RaycastAll(left, RaycastResultCache());
    left->pointerCurrentRaycast = FindFirstRaycast(RaycastResultCache());
    RaycastResultCache()->Clear();

    // One raycast serves all three buttons, since they share the cursor. The copy sets no button,
    // so that is assigned after it.
    PointerEventData* right = nullptr;
    GetPointerData(kMouseRightId, right, true);
    CopyFromTo(left, right);
    right->button = kPointerRight;
    PointerEventData* middle = nullptr;
    GetPointerData(kMouseMiddleId, middle, true);
    CopyFromTo(left, middle);
    middle->button = kPointerMiddle;

    MouseFrameState* state = MouseState();
    state->SetButtonState(kPointerLeft, StateForMouseButton(0), left);
    state->SetButtonState(kPointerRight, StateForMouseButton(1), right);
    state->SetButtonState(kPointerMiddle, StateForMouseButton(2), middle);
    return state;
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    // Squared distances are compared, and reaching the threshold is enough: with a threshold of
    // 10, a move of (6, 8) gives 100 >= 100 and starts the drag.
    return (pressPos - currentPos).get_sqrMagnitude() >= threshold * threshold;
}

void PointerInputModule::ProcessMove(PointerEventData* pointerEvent)
{
    // While the cursor is locked the target is null, which sends exits to whatever was hovered.
    GameObject* target = CursorLocked() ? nullptr : pointerEvent->pointerCurrentRaycast.m_GameObject;
    HandlePointerExitAndEnter(pointerEvent, target);
}

// Needs the pointerDrag chosen at press time. Each frame with movement sends a drag event, with
// one begin-drag ahead of the first.
void PointerInputModule::ProcessDrag(PointerEventData* pointerEvent)
{
    if (!pointerEvent->IsPointerMoving() || CursorLocked() || !Alive(pointerEvent->pointerDrag))
        return;
    if (!pointerEvent->dragging)
    {
        if (!ShouldStartDrag(pointerEvent->pressPosition, pointerEvent->position, float(m_EventSystem->get_pixelDragThreshold()),
                             pointerEvent->useDragThreshold))
            return;
        // The flag is set after the begin event, so it goes out once per drag, and ProcessRelease
        // uses the flag to decide on drop and end-drag.
        EventDispatch::Execute<IBeginDragHandler>(pointerEvent->pointerDrag, pointerEvent, &ExecuteEvents::ExecuteBeginDrag);
        pointerEvent->dragging = true;
    }
    // When the drag belongs to a different object than the press, the press is taken back. For
    // example, dragging a list by one of its buttons sends the button a pointer-up and cancels its
    // click. If both are the same object, a click can still follow the drag.
    if (pointerEvent->get_pointerPress() != pointerEvent->pointerDrag)
    {
        EventDispatch::Execute<IPointerUpHandler>(pointerEvent->get_pointerPress(), pointerEvent, &ExecuteEvents::ExecutePointerUp);
        pointerEvent->eligibleForClick = false;
        pointerEvent->set_pointerPress(nullptr);
        pointerEvent->rawPointerPress = nullptr;
    }
    EventDispatch::Execute<IDragHandler>(pointerEvent->pointerDrag, pointerEvent, &ExecuteEvents::ExecuteDrag);
}

// Answers from the pointer's last processed hover and makes no new raycast. An unknown pointer
// counts as not being over anything.
bool PointerInputModule::IsPointerOverGameObject(int32_t pointerId)
{
    PointerEventData* data = GetLastPointerEventData(pointerId);
    return data != nullptr && Alive(data->pointerEnter);
}

// Sends exits for each pointer before the records are dropped, since the records hold the lists of
// hovered objects. A touch still held down gets a new record next frame and so counts as a new
// press.
void PointerInputModule::ClearSelection()
{
    BaseEventData* baseEventData = GetBaseEventData();
    trx::Dictionary<int32_t, PointerEventData*>* pointers = PointerData();
    for (auto entry : *pointers)
        HandlePointerExitAndEnter(entry.value, nullptr);
    pointers->Clear();
    if (m_EventSystem != nullptr)
        m_EventSystem->SetSelectedGameObject(nullptr, baseEventData);
}

// Compares the nearest object that can be selected, not the raw hit. Pressing a label inside the
// selected button keeps the selection, while pressing elsewhere clears it.
void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent)
{
    GameObject* selectHandler = EventDispatch::GetEventHandler<ISelectHandler>(currentOverGo);
    if (!Object::op_Equality(selectHandler, m_EventSystem->get_currentSelectedGameObject()))
        m_EventSystem->SetSelectedGameObject(nullptr, pointerEvent);
}

// Starts a press: resets the click and drag state, sends pointer-down and records which objects a
// later click or drag will go to.
void PointerInputModule::ProcessPress(PointerEventData* pointerEvent, bool touch)
{
    GameObject* currentOverGo = pointerEvent->pointerCurrentRaycast.m_GameObject;
    pointerEvent->eligibleForClick = true;
    pointerEvent->delta = Vector2::zero();
    pointerEvent->dragging = false;
    // Set back to true before any handler runs, so a handler that turns the threshold off for this
    // press is not overruled.
    pointerEvent->useDragThreshold = true;
    pointerEvent->pressPosition = pointerEvent->position;
    pointerEvent->pointerPressRaycast = pointerEvent->pointerCurrentRaycast;
    // Has to come before the pointer-down event; otherwise a selection made by the pressed object
    // would be cleared straight away.
    DeselectIfSelectionChanged(currentOverGo, pointerEvent);
    // The press of a touch is handled before its first ProcessMove, so its enter events are sent
    // here to arrive ahead of pointer-down. The mouse gets its hover from ProcessMove and skips
    // this.
    if (touch && pointerEvent->pointerEnter != currentOverGo)
    {
        HandlePointerExitAndEnter(pointerEvent, currentOverGo);
        pointerEvent->pointerEnter = currentOverGo;
    }
    GameObject* pressed = EventDispatch::ExecuteHierarchy<IPointerDownHandler>(currentOverGo, pointerEvent, &ExecuteEvents::ExecutePointerDown);
    // An object may handle clicks without handling pointer-down. It is still recorded as pressed,
    // because ProcessRelease clicks only when the recorded object matches.
    if (pressed == nullptr)
        pressed = EventDispatch::GetEventHandler<IPointerClickHandler>(currentOverGo);
    const float now = NorvaEngine::Time::get_unscaledTime();
    if (pressed == pointerEvent->lastPress)
    {
        // Time is measured from press to press. Presses on one object at 1.0 s and 1.2 s give a
        // count of 2; a third at 1.6 s is 0.4 s later and starts again at 1. clickTime is updated
        // only after this difference is taken.
        const float diffTime = now - pointerEvent->clickTime;
        pointerEvent->clickCount = diffTime < kDoubleClickTime ? pointerEvent->clickCount + 1 : 1;
    }
    else
        pointerEvent->clickCount = 1;
    pointerEvent->set_pointerPress(pressed);
    pointerEvent->rawPointerPress = currentOverGo;
    pointerEvent->clickTime = now;
    // The drag target is fixed at press time, so the drag stays with the object where it began
    // even when the pointer leaves it.
    pointerEvent->pointerDrag = EventDispatch::GetEventHandler<IDragHandler>(currentOverGo);
    if (pointerEvent->pointerDrag != nullptr)
        EventDispatch::Execute<IInitializePotentialDragHandler>(pointerEvent->pointerDrag, pointerEvent,
                                                                &ExecuteEvents::ExecuteInitializePotentialDrag);
}

void PointerInputModule::ProcessRelease(PointerEventData* pointerEvent, bool touch)
{
    GameObject* currentOverGo = pointerEvent->pointerCurrentRaycast.m_GameObject;
    // Goes to the object that was pressed, wherever the pointer is now, so a pressed control can
    // return to its normal state.
    EventDispatch::Execute<IPointerUpHandler>(pointerEvent->get_pointerPress(), pointerEvent, &ExecuteEvents::ExecutePointerUp);
    // The click is sent only if the release lands on the same click handler as the press and no
    // drag has cancelled it. Otherwise a running drag ends in a drop on what lies below, so one
    // release doesn't give both.
    GameObject* pointerUpHandler = EventDispatch::GetEventHandler<IPointerClickHandler>(currentOverGo);
    if (pointerEvent->get_pointerPress() == pointerUpHandler && pointerEvent->eligibleForClick)
        EventDispatch::Execute<IPointerClickHandler>(pointerEvent->get_pointerPress(), pointerEvent, &ExecuteEvents::ExecutePointerClick);
    else if (pointerEvent->pointerDrag != nullptr && pointerEvent->dragging)
        EventDispatch::ExecuteHierarchy<IDropHandler>(currentOverGo, pointerEvent, &ExecuteEvents::ExecuteDrop);
    pointerEvent->eligibleForClick = false;
    pointerEvent->set_pointerPress(nullptr);
    pointerEvent->rawPointerPress = nullptr;
    // End-drag follows the drop, and the drag fields are cleared only afterwards, so both handlers
    // can still read what was being dragged.
    if (pointerEvent->pointerDrag != nullptr && pointerEvent->dragging)
        EventDispatch::Execute<IEndDragHandler>(pointerEvent->pointerDrag, pointerEvent, &ExecuteEvents::ExecuteEndDrag);
    pointerEvent->dragging = false;
    pointerEvent->pointerDrag = nullptr;
    // A lifted finger no longer hovers over anything. A mouse stays where it is, so its hover is
    // corrected and not dropped.
    if (touch)
    {
        EventDispatch::ExecuteHierarchy<IPointerExitHandler>(pointerEvent->pointerEnter, pointerEvent, &ExecuteEvents::ExecutePointerExit);
        pointerEvent->pointerEnter = nullptr;
    }
    else if (currentOverGo != pointerEvent->pointerEnter)
    {
        // The two calls together send exits to all hovered objects and then enter the whole new
        // branch. A single call with the new target would leave shared parents without any event.
        HandlePointerExitAndEnter(pointerEvent, nullptr);
        HandlePointerExitAndEnter(pointerEvent, currentOverGo);
    }
}

bool PointerInputModule::ProcessTouches()
{
    BaseInput* input = get_input();
    // The count is read again for every touch.
    for (int32_t i = 0; i < input->get_touchCount(); ++i)
    {
        const NorvaEngine::ScriptTouch touch = input->GetTouch(i);
        // Indirect touches give no position on the screen to press at, so they make no pointer.
        // They are still included in the count returned below.
        if (touch.type == kTouchTypeIndirect)
            continue;
        bool released = false;
        bool pressed = false;
        PointerEventData* pointer = GetTouchPointerEventData(touch, pressed, released);
        ProcessTouchPress(pointer, pressed, released);
        // A released touch is not moved or dragged any more. Its record is removed, because the id
        // may be used again for another finger.
        if (!released)
        {
            ProcessMove(pointer);
            ProcessDrag(pointer);
        }
        else
            RemovePointerData(pointer);
    }
    // True tells StandaloneInputModule::Process to leave the mouse alone for this frame, even if
    // each touch was skipped as indirect.
    return input->get_touchCount() > 0;
}

// Not an either-or choice: a short touch can do both in one frame, and the press has to come first
// because the release reads what it recorded.
void PointerInputModule::ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released)
{
    if (pressed)
        ProcessPress(pointerEvent, true);
    if (released)
        ProcessRelease(pointerEvent, true);
}

// The same order as for touches, but passes false so that the mouse keeps its hover after a
// release.
void PointerInputModule::ProcessMousePress(ButtonFrameData* data)
{
    PointerEventData* pointerEvent = data->buttonData;
    if (data->PressedThisFrame())
        ProcessPress(pointerEvent, false);
    if (data->ReleasedThisFrame())
        ProcessRelease(pointerEvent, false);
}

trx::String* PointerInputModule::ToString()
{
    std::string text = "<b>Pointer Input Module of type: </b>" + GetClass()->FullName() + "\n";
    for (auto entry : *PointerData())
    {
        if (entry.value == nullptr)
            continue;
        text += "<B>Pointer:</b> " + std::to_string(entry.key) + "\n";
        text += trx::ToUtf8(entry.value->ToString()) + "\n";
    }
    return trx::String::FromUtf8(text);
}

// ---- StandaloneInputModule --------------------------------------------------------

void StandaloneInputModule::TrxMore(trx::ClassBuilder<StandaloneInputModule> builder)
{
    // The text arrays are static because they are used as template arguments, which need an object
    // with static storage; an ordinary local array would not compile.
    static constexpr char kMenuEntry[] = "Event/Standalone Input Module";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    // Ties the field's former stored name to m_ForceModuleActive, so the old name has to stay
    // exactly as it is spelled.
    static constexpr char kFormerForce[] = "m_AllowActivationOnMobileDevice";
    static constexpr char kMobileDevice[] =
        "allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (NorvaUpgradable) -> forceModuleActive";
    static constexpr char kInputMode[] = "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";
    // InputMode is registered before it is marked obsolete just below, nested in this module.
    trx::RegisterClass<InputMode>(kUIImageName, "", "InputMode")
        .NestedIn<StandaloneInputModule>()
        .EnumValue("Mouse", Mouse)
        .EnumValue("Buttons", Buttons);
    MarkClass(trx::ClassOf<InputMode>(), Obsolete<kInputMode>());
    MarkMembers(builder.GetClass(), "get_inputMode", Obsolete<kInputMode>());
    MarkMembers(builder.GetClass(), "get_allowActivationOnMobileDevice", Obsolete<kMobileDevice>());
    MarkMembers(builder.GetClass(), "set_allowActivationOnMobileDevice", Obsolete<kMobileDevice>());
    builder.Field("m_HorizontalAxis", &StandaloneInputModule::m_HorizontalAxis, trx::kFieldPrivate, {Stored()})
        .Field("m_VerticalAxis", &StandaloneInputModule::m_VerticalAxis, trx::kFieldPrivate, {Stored()})
        .Field("m_SubmitButton", &StandaloneInputModule::m_SubmitButton, trx::kFieldPrivate, {Stored()})
        .Field("m_CancelButton", &StandaloneInputModule::m_CancelButton, trx::kFieldPrivate, {Stored()})
        .Field("m_InputActionsPerSecond", &StandaloneInputModule::m_InputActionsPerSecond, trx::kFieldPrivate, {Stored()})
        .Field("m_RepeatDelay", &StandaloneInputModule::m_RepeatDelay, trx::kFieldPrivate, {Stored()})
        .Field("m_ForceModuleActive", &StandaloneInputModule::m_ForceModuleActive, trx::kFieldPrivate, {Stored(), FormerName<kFormerForce>()})
        .Constructor(&StandaloneInputModule::Construct);
}

void StandaloneInputModule::Construct()
{
    // The getters are called for their side effect: each one fills its field if it is still null,
    // so a new module starts with the default axis and button names.
    get_horizontalAxis();
    get_verticalAxis();
    get_submitButton();
    get_cancelButton();
}

trx::String* StandaloneInputModule::get_horizontalAxis() { return NamedOr(m_HorizontalAxis, "Horizontal"); }
trx::String* StandaloneInputModule::get_verticalAxis() { return NamedOr(m_VerticalAxis, "Vertical"); }
trx::String* StandaloneInputModule::get_submitButton() { return NamedOr(m_SubmitButton, "Submit"); }
trx::String* StandaloneInputModule::get_cancelButton() { return NamedOr(m_CancelButton, "Cancel"); }

void StandaloneInputModule::UpdateModule()
{
    // The old position has to be saved before the new one is read. ShouldActivateModule takes the
    // difference as mouse movement.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

bool StandaloneInputModule::IsModuleSupported()
{
    return m_ForceModuleActive || get_input()->get_mousePresent() || get_input()->get_touchSupported();
}

bool StandaloneInputModule::ShouldActivateModule()
{
    // The base class has to agree first; after that any one sign of input is enough. Each test is
    // joined with |=, so all of them run even once one is true.
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    BaseInput* input = get_input();
    bool shouldActivate = m_ForceModuleActive;
    shouldActivate |= input->GetButtonDown(get_submitButton());
    shouldActivate |= input->GetButtonDown(get_cancelButton());
    shouldActivate |= !Mathf::Approximately(input->GetAxisRaw(get_horizontalAxis()), 0.0f);
    shouldActivate |= !Mathf::Approximately(input->GetAxisRaw(get_verticalAxis()), 0.0f);
    shouldActivate |= (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f;
    shouldActivate |= input->GetMouseButtonDown(0);
    shouldActivate |= input->get_touchCount() > 0;
    return shouldActivate;
}

void StandaloneInputModule::ActivateModule()
{
    BaseInputModule::ActivateModule();
    // Both positions are set alike, so movement from before the activation is not counted again.
    m_MousePosition = get_input()->get_mousePosition();
    m_LastMousePosition = m_MousePosition;
    // An existing selection is kept; the event system's first selected object is used only when
    // there is none.
    GameObject* toSelect = m_EventSystem->get_currentSelectedGameObject();
    if (toSelect == nullptr)
        toSelect = m_EventSystem->get_firstSelectedGameObject();
    m_EventSystem->SetSelectedGameObject(toSelect, GetBaseEventData());
}

void StandaloneInputModule::Process()
{
    // The selected object gets its update first. If it uses the event, as a text field may do with
    // typed keys, no move or submit is sent in this frame.
    bool usedEvent = SendUpdateEventToSelectedObject();
    if (m_EventSystem->get_sendNavigationEvents())
    {
        if (!usedEvent)
            usedEvent |= SendMoveEventToSelectedObject();
        if (!usedEvent)
            SendSubmitEventToSelectedObject();
    }
    // Touches come first and the mouse is read only when there are none, so one contact isn't
    // handled both as a touch and as a mouse press.
    if (!ProcessTouchEvents() && get_input()->get_mousePresent())
        ProcessMouseEvent(0);
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    GameObject* selected = m_EventSystem->get_currentSelectedGameObject();
    if (selected == nullptr)
        return false;
    BaseEventData* data = GetBaseEventData();
    EventDispatch::Execute<IUpdateSelectedHandler>(selected, data, &ExecuteEvents::ExecuteUpdateSelected);
    return data->get_used();
}

Vector2 StandaloneInputModule::GetRawMoveVector()
{
    BaseInput* input = get_input();
    Vector2 move{input->GetAxisRaw(get_horizontalAxis()), input->GetAxisRaw(get_verticalAxis())};
    if (input->GetButtonDown(get_horizontalAxis()))
    {
        if (move.x < 0.0f)
            move.x = -1.0f;
        if (move.x > 0.0f)
            move.x = 1.0f;
    }
    if (input->GetButtonDown(get_verticalAxis()))
    {
        if (move.y < 0.0f)
            move.y = -1.0f;
        if (move.y > 0.0f)
            move.y = 1.0f;
    }
    return move;
}

// Sends one move for a new press and repeats it while the direction is held, first after a longer
// wait and then at a steady rate.
bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float time = NorvaEngine::Time::get_unscaledTime();
    const Vector2 movement = GetRawMoveVector();
    if (Mathf::Approximately(movement.x, 0.0f) && Mathf::Approximately(movement.y, 0.0f))
    {
        // Letting go ends the run of moves, so the next one counts as the first again.
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    bool allow = get_input()->GetButtonDown(get_horizontalAxis()) || get_input()->GetButtonDown(get_verticalAxis());
    const bool similarDir = Vector2::Dot(movement, m_LastMoveVector) > 0.0f;
    if (!allow)
    {
        // After the first move the wait is m_RepeatDelay, then 1 / m_InputActionsPerSecond. With a
        // delay of 0.5 and a rate of 10, a held key moves at 0 s, just after 0.5 s and then about
        // every 0.1 s. A turn to another direction waits only the shorter time.
        if (similarDir && m_ConsecutiveMoveCount == 1)
            allow = time > m_PrevActionTime + m_RepeatDelay;
        else
            allow = time > m_PrevActionTime + 1.0f / m_InputActionsPerSecond;
    }
    if (!allow)
        return false;
    AxisEventData* axisEventData = GetAxisEventData(movement.x, movement.y, 0.6f);
    if (axisEventData->moveDir != kMoveNone)
    {
        EventDispatch::Execute<IMoveHandler>(m_EventSystem->get_currentSelectedGameObject(), axisEventData, &ExecuteEvents::ExecuteMove);
        // A new direction starts a new run: the count goes to 0 and then to 1, so the longer delay
        // applies before its first repeat.
        if (!similarDir)
            m_ConsecutiveMoveCount = 0;
        ++m_ConsecutiveMoveCount;
        m_PrevActionTime = time;
        m_LastMoveVector = movement;
    }
    else
        m_ConsecutiveMoveCount = 0;
    return axisEventData->get_used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    GameObject* selected = m_EventSystem->get_currentSelectedGameObject();
    if (selected == nullptr)
        return false;
    // Submit and cancel share one event object, so the result is true if either handler used it.
    BaseEventData* data = GetBaseEventData();
    if (get_input()->GetButtonDown(get_submitButton()))
        EventDispatch::Execute<ISubmitHandler>(selected, data, &ExecuteEvents::ExecuteSubmit);
    if (get_input()->GetButtonDown(get_cancelButton()))
        EventDispatch::Execute<ICancelHandler>(selected, data, &ExecuteEvents::ExecuteCancel);
    return data->get_used();
}

bool StandaloneInputModule::ProcessTouchEvents()
{
    return ProcessTouches();
}

void StandaloneInputModule::ProcessMouseEvent(int32_t id)
{
    MouseFrameState* mouseData = GetMousePointerEventData(id);
    ButtonFrameData* leftButtonData = mouseData->GetButtonState(kPointerLeft)->eventData;
    // Optional mode in which the object under the cursor is selected each frame, before any press
    // is handled.
    if (ForceAutoSelect())
        m_EventSystem->SetSelectedGameObject(leftButtonData->buttonData->pointerCurrentRaycast.m_GameObject, leftButtonData->buttonData);
    ProcessMousePress(leftButtonData);
    // Hover is followed for the left pointer only. There is one cursor, and the other buttons copy
    // its target when their records are filled, so they need just press and drag.
    ProcessMove(leftButtonData->buttonData);
    ProcessDrag(leftButtonData->buttonData);
    ButtonFrameData* right = mouseData->GetButtonState(kPointerRight)->eventData;
    ProcessMousePress(right);
    ProcessDrag(right->buttonData);
    ButtonFrameData* middle = mouseData->GetButtonState(kPointerMiddle)->eventData;
    ProcessMousePress(middle);
    ProcessDrag(middle->buttonData);
    // The scroll amount is kept on the left pointer's record. It goes to the nearest scroll
    // handler at or above the object under the cursor, and a zero amount sends nothing.
    if (!Mathf::Approximately(leftButtonData->buttonData->scrollDelta.get_sqrMagnitude(), 0.0f))
    {
        GameObject* scrollHandler = EventDispatch::GetEventHandler<IScrollHandler>(leftButtonData->buttonData->pointerCurrentRaycast.m_GameObject);
        EventDispatch::ExecuteHierarchy<IScrollHandler>(scrollHandler, leftButtonData->buttonData, &ExecuteEvents::ExecuteScroll);
    }
}

// ---- TouchInputModule ---------------------------------------------------------------

void TouchInputModule::TrxMore(trx::ClassBuilder<TouchInputModule> builder)
{
    static constexpr char kMenuEntry[] = "Event/Touch Input Module";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    // As in the standalone module, the old stored name leads to m_ForceModuleActive and must keep
    // its spelling.
    static constexpr char kFormerForce[] = "m_AllowActivationOnStandalone";
    builder.Field("m_ForceModuleActive", &TouchInputModule::m_ForceModuleActive, trx::kFieldPrivate, {Stored(), FormerName<kFormerForce>()});
    static constexpr char kModule[] = "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.";
    static constexpr char kStandalone[] =
        "allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (NorvaUpgradable) -> forceModuleActive";
    MarkClass(builder.GetClass(), Obsolete<kModule>());
    MarkMembers(builder.GetClass(), "get_allowActivationOnStandalone", Obsolete<kStandalone>());
    MarkMembers(builder.GetClass(), "set_allowActivationOnStandalone", Obsolete<kStandalone>());
}

void TouchInputModule::UpdateModule()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

bool TouchInputModule::IsModuleSupported()
{
    return m_ForceModuleActive || get_input()->get_touchSupported();
}

bool TouchInputModule::UseFakeInput()
{
    // Without touch support the left mouse button plays the part of a single finger.
    return !get_input()->get_touchSupported();
}

bool TouchInputModule::ShouldActivateModule()
{
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    // A forced module becomes active without waiting for input. Otherwise it takes a click or
    // mouse movement when faking touches, or at least one real touch.
    if (m_ForceModuleActive)
        return true;
    if (UseFakeInput())
        return get_input()->GetMouseButtonDown(0) || (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f;
    return get_input()->get_touchCount() > 0;
}

void TouchInputModule::Process()
{
    if (UseFakeInput())
        FakeTouches();
    else
        ProcessTouchEvents();
}

// Feeds the left mouse record through the touch path, so a release also drops the hover as it does
// for a finger.
void TouchInputModule::FakeTouches()
{
    MouseFrameState* state = GetMousePointerEventData(0);
    ButtonFrameData* left = state->GetButtonState(kPointerLeft)->eventData;
    // A real touch has no movement in the frame it begins, so the mouse's delta is cleared to
    // match.
    if (left->PressedThisFrame())
        left->buttonData->delta = Vector2::zero();
    ProcessTouchPress(left->buttonData, left->PressedThisFrame(), left->ReleasedThisFrame());
    // A finger that isn't down can't hover or drag, so movement counts only while the button is
    // held.
    if (get_input()->GetMouseButton(0))
    {
        ProcessMove(left->buttonData);
        ProcessDrag(left->buttonData);
    }
}

void TouchInputModule::ProcessTouchEvents()
{
    // The result is ignored, since this module has no mouse step that touches would have to hold
    // back.
    ProcessTouches();
}

trx::String* TouchInputModule::ToString()
{
    std::string text = UseFakeInput() ? "Input: Faked\n" : "Input: Touch\n";
    if (UseFakeInput())
    {
        // Faked input uses just the left mouse record, which doesn't exist until the mouse has
        // been read once; until then only the heading is shown.
        if (PointerEventData* pointer = GetLastPointerEventData(kMouseLeftId))
            text += trx::ToUtf8(pointer->ToString());
    }
    else
    {
        for (auto entry : *PointerData())
            text += trx::ToUtf8(entry.value->ToString()) + "\n";
    }
    return trx::String::FromUtf8(text);
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::BaseInput)
TRX_DEFINE_CLASS(NorvaUI::BaseInputModule)
TRX_DEFINE_CLASS(NorvaUI::ButtonFrameData)
TRX_DEFINE_CLASS(NorvaUI::TrackedButton)
TRX_DEFINE_CLASS(NorvaUI::MouseFrameState)
TRX_DEFINE_CLASS(NorvaUI::PointerInputModule)
TRX_DEFINE_CLASS(NorvaUI::StandaloneInputModule)
TRX_DEFINE_CLASS(NorvaUI::TouchInputModule)
