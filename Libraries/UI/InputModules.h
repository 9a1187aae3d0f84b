/*
 * Declares a replaceable source of device input, a module base with lifecycle hooks, and the
 * pointer handling that two concrete modules share. Device state enters through BaseInput, is kept
 * in PointerEventData records looked up by pointer id, with a per-frame press state beside it for
 * mouse buttons, and leaves as UI events when a module's Process runs. Process is pure virtual and
 * PointerInputModule does not define it, so a usable module has to supply it, as the last two
 * classes do. The cached objects are pointers that start null. The TRX_ lists repeat member names,
 * so a rename has to be made there too.
 */
#pragma once
// Input modules turn device input into UI events. BaseInput forwards every
// device query to the engine's input services; BaseInputModule binds a
// module to its object's event system and keeps the reusable records;
// PointerInputModule keeps one record per pointer and derives the hover
// chain, press, release, click and drag events from its changes; the
// standalone module handles touches, the mouse and navigation, the touch
// module touches or a mouse standing in for one finger.
#include <cstdint>

#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/UI/EventData.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaUI
{
// Each query is virtual, so a subclass can replace single answers, such as the touch count, and
// let the rest go on to the engine. Handing an instance to BaseInputModule::set_inputOverride then
// changes what that module reads without a change to the module. The class holds no state of its
// own: every call asks the engine again.
class BaseInput : public BaseUIBehaviour
{
public:
    virtual trx::String* get_compositionString() { return NorvaEngine::Input::get_compositionString(); }
    virtual int32_t get_imeCompositionMode() { return NorvaEngine::Input::get_imeCompositionMode(); }
    virtual void set_imeCompositionMode(int32_t value) { NorvaEngine::Input::set_imeCompositionMode(value); }
    virtual NorvaEngine::Vector2 get_compositionCursorPos() { return NorvaEngine::Input::get_compositionCursorPos(); }
    virtual void set_compositionCursorPos(NorvaEngine::Vector2 value) { NorvaEngine::Input::set_compositionCursorPos(value); }
    virtual bool get_mousePresent() { return NorvaEngine::Input::get_mousePresent(); }
    virtual bool GetMouseButtonDown(int32_t button) { return NorvaEngine::Input::GetMouseButtonDown(button); }
    virtual bool GetMouseButtonUp(int32_t button) { return NorvaEngine::Input::GetMouseButtonUp(button); }
    virtual bool GetMouseButton(int32_t button) { return NorvaEngine::Input::GetMouseButton(button); }
    virtual NorvaEngine::Vector2 get_mousePosition()
    {
        // The engine reports three components while pointer positions here have two, so z is
        // dropped: (120, 45, 7) becomes (120, 45).
        const NorvaEngine::Vector3 position = NorvaEngine::Input::get_mousePosition();
        return {position.x, position.y};
    }
    virtual NorvaEngine::Vector2 get_mouseScrollDelta() { return NorvaEngine::Input::get_mouseScrollDelta(); }
    virtual bool get_touchSupported() { return NorvaEngine::Input::get_touchSupported(); }
    virtual int32_t get_touchCount() { return NorvaEngine::Input::get_touchCount(); }
    // The index is passed on as given, so the caller keeps it from 0 up to get_touchCount() minus
    // 1.
    virtual NorvaEngine::ScriptTouch GetTouch(int32_t index) { return NorvaEngine::Input::GetTouch(index); }
    virtual float GetAxisRaw(trx::String* axisName) { return NorvaEngine::Input::GetAxisRaw(axisName); }
    virtual bool GetButtonDown(trx::String* buttonName) { return NorvaEngine::Input::GetButtonDown(buttonName); }

    TRX_DECLARE_CLASS(BaseInput, BaseUIBehaviour)
    TRX_METHODS(get_compositionString, get_imeCompositionMode, set_imeCompositionMode, get_compositionCursorPos, set_compositionCursorPos,
                get_mousePresent, GetMouseButtonDown, GetMouseButtonUp, GetMouseButton, get_mousePosition, get_mouseScrollDelta,
                get_touchSupported, get_touchCount, GetTouch, GetAxisRaw, GetButtonDown)
};

class BaseInputModule : public BaseUIBehaviour
{
public:
    // This field and the other pointers below start null, so code that reads a field directly,
    // rather than through its accessor, has to expect null.
    trx::List<RaycastResult>* m_RaycastResultCache = nullptr;
    AxisEventData* m_AxisEventData = nullptr;
    EventSystem* m_EventSystem = nullptr;
    BaseEventData* m_BaseEventData = nullptr;
    BaseInput* m_InputOverride = nullptr;
    BaseInput* m_DefaultInput = nullptr;

    BaseInput* get_input();
    // The input the module reads in place of its own while set.
    BaseInput* get_inputOverride() { return m_InputOverride; }
    // Storing null ends the override. The getter above returns the raw field, so a null from it
    // means that no override is set, whereas get_input() is the call for the input to read from.
    void set_inputOverride(BaseInput* value) { m_InputOverride = value; }
    // Returns the stored pointer without a lookup, so it is null until the module has been bound.
    EventSystem* get_eventSystem() { return m_EventSystem; }
    trx::List<RaycastResult>* RaycastResultCache();

    // The one hook without a default. The others below do nothing or give a fixed or simple
    // answer, so a new module can override just those it needs.
    virtual void Process() = 0;
    virtual AxisEventData* GetAxisEventData(float x, float y, float moveDeadZone);
    virtual BaseEventData* GetBaseEventData();
    virtual bool IsPointerOverGameObject(int32_t pointerId)
    {
        (void)pointerId;
        // A module without pointers has nothing that could be over an object, so the id is
        // ignored. PointerInputModule overrides this with a real answer.
        return false;
    }
    // Both conditions must hold: an enabled module on an inactive object, or below an inactive
    // parent, does not ask to be activated.
    virtual bool ShouldActivateModule() { return get_enabled() && get_gameObject()->get_activeInHierarchy(); }
    virtual void DeactivateModule() {}
    virtual void ActivateModule() {}
    virtual void UpdateModule() {}
    virtual bool IsModuleSupported() { return true; }
    virtual trx::String* ToString();

    static RaycastResult FindFirstRaycast(trx::List<RaycastResult>* candidates);
    // Fixes the dead zone at 0.6. A caller with another limit uses
    // DetermineMoveDirectionWithDeadZone, and GetAxisEventData takes its own limit as
    // moveDeadZone.
    static int32_t DetermineMoveDirection(float x, float y) { return DetermineMoveDirectionWithDeadZone(x, y, 0.6f); }
    static int32_t DetermineMoveDirectionWithDeadZone(float x, float y, float deadZone);
    static NorvaEngine::GameObject* FindCommonRoot(NorvaEngine::GameObject* g1, NorvaEngine::GameObject* g2);
    void HandlePointerExitAndEnter(PointerEventData* currentPointerData, NorvaEngine::GameObject* newEnterTarget);

    void OnEnable() override;
    void OnDisable() override;

    TRX_DECLARE_CLASS(BaseInputModule, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_RaycastResultCache, m_AxisEventData, m_EventSystem, m_BaseEventData, m_InputOverride, m_DefaultInput)
    TRX_METHODS(get_input, get_inputOverride, set_inputOverride, get_eventSystem, Process, GetAxisEventData, GetBaseEventData, IsPointerOverGameObject, ShouldActivateModule,
                DeactivateModule, ActivateModule, UpdateModule, IsModuleSupported, ToString, FindFirstRaycast, DetermineMoveDirection,
                DetermineMoveDirectionWithDeadZone, FindCommonRoot, HandlePointerExitAndEnter)
};

// The values are plain numbers and not bit flags. kPressed is 0, so a mask test cannot find it,
// and kPressed | kReleased gives 1, which is kReleased and not kPressedAndReleased. Compare for
// equality, as ButtonFrameData does.
enum FramePressState : int32_t
{
    kPressed = 0,
    kReleased = 1,
    kPressedAndReleased = 2,
    kNotChanged = 3,
};

class ButtonFrameData : public trx::Object
{
public:
    // A new record starts as kPressed, the zero value, so PressedThisFrame() is true until another
    // state is stored. Set the state before asking.
    int32_t buttonState = kPressed;
    PointerEventData* buttonData = nullptr;

    // A press and a release can fall within one frame, so both tests accept kPressedAndReleased.
    // With state 2 both return true, with kNotChanged (3) both return false, and with kReleased
    // (1) only the second returns true.
    bool PressedThisFrame() { return buttonState == kPressed || buttonState == kPressedAndReleased; }
    bool ReleasedThisFrame() { return buttonState == kReleased || buttonState == kPressedAndReleased; }

    TRX_DECLARE_CLASS(ButtonFrameData, trx::Object)
    TRX_FIELDS(buttonState, buttonData)
    TRX_METHODS(PressedThisFrame, ReleasedThisFrame)
};

// Ties a button number to its frame record. The button defaults to left and eventData to null, so
// the record must be attached before it is read.
class TrackedButton : public trx::Object
{
public:
    int32_t button = kPointerLeft;
    ButtonFrameData* eventData = nullptr;

    TRX_DECLARE_CLASS(TrackedButton, trx::Object)
    TRX_FIELDS(button, eventData)
};

class MouseFrameState : public trx::Object
{
public:
    trx::List<TrackedButton*>* m_TrackedButtons = nullptr;

    TrackedButton* GetButtonState(int32_t button);
    void SetButtonState(int32_t button, int32_t stateForMouseButton, PointerEventData* data);
    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();

    TRX_DECLARE_CLASS(MouseFrameState, trx::Object)
    TRX_PRIVATE_FIELDS(m_TrackedButtons)
    TRX_METHODS(GetButtonState, SetButtonState, AnyPressesThisFrame, AnyReleasesThisFrame)
};

class PointerInputModule : public BaseInputModule
{
public:
    // Mouse buttons and the simulated touch have no finger id, so they get fixed negative ids. The
    // four differ from one another, which lets each own a separate entry in a dictionary keyed by
    // int32_t.
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;
    static constexpr int32_t kFakeTouchesId = -4;

    trx::Dictionary<int32_t, PointerEventData*>* m_PointerData = nullptr;
    MouseFrameState* m_MouseState = nullptr;

    // The record comes back through the reference parameter, and the bool is a separate result.
    // The create flag lets a caller look up an id without asking for a new record.
    bool GetPointerData(int32_t id, PointerEventData*& data, bool create);
    void RemovePointerData(PointerEventData* data);
    PointerEventData* GetLastPointerEventData(int32_t id);
    // Gives three results: the record as the return value, and the press and release of this touch
    // through the two references. ProcessTouchPress takes the same three.
    PointerEventData* GetTouchPointerEventData(NorvaEngine::ScriptTouch input, bool& pressed, bool& released);
    static void CopyFromTo(PointerEventData* from, PointerEventData* to);
    int32_t StateForMouseButton(int32_t buttonId);
    virtual MouseFrameState* GetMousePointerEventData(int32_t id);
    // Calls the virtual overload with id 0, so a subclass that overrides GetMousePointerEventData
    // changes this result as well.
    MouseFrameState* GetMousePointerEventDataDefault() { return GetMousePointerEventData(0); }
    // Being static, it sees no module or pointer record: the caller passes both positions, the
    // threshold and whether the threshold counts at all.
    static bool ShouldStartDrag(NorvaEngine::Vector2 pressPos, NorvaEngine::Vector2 currentPos, float threshold, bool useDragThreshold);
    virtual void ProcessMove(PointerEventData* pointerEvent);
    virtual void ProcessDrag(PointerEventData* pointerEvent);
    bool IsPointerOverGameObject(int32_t pointerId) override;
    void ClearSelection();
    void DeselectIfSelectionChanged(NorvaEngine::GameObject* currentOverGo, BaseEventData* pointerEvent);
    void ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released);
    void ProcessMousePress(ButtonFrameData* data);
    trx::String* ToString() override;

protected:
    trx::Dictionary<int32_t, PointerEventData*>* PointerData();
    MouseFrameState* MouseState();
    // The press and release steps shared by touches and mouse buttons.
    void ProcessPress(PointerEventData* pointerEvent, bool touch);
    // The touch flag tells the shared steps which kind of pointer they are serving, so a change
    // here affects both touches and mouse buttons.
    void ProcessRelease(PointerEventData* pointerEvent, bool touch);
    static bool CursorLocked();
    // Every direct touch of this frame: press, release, hover and drag;
    // true when there were touches.
    bool ProcessTouches();

public:
    // The method list leaves out GetPointerData and GetTouchPointerEventData, which have reference
    // parameters, and the protected helpers above.
    TRX_DECLARE_CLASS(PointerInputModule, BaseInputModule)
    TRX_PRIVATE_FIELDS(m_PointerData, m_MouseState)
    TRX_METHODS(RemovePointerData, GetLastPointerEventData, CopyFromTo, StateForMouseButton, GetMousePointerEventData,
                GetMousePointerEventDataDefault, ShouldStartDrag, ProcessMove, ProcessDrag, IsPointerOverGameObject, ClearSelection,
                DeselectIfSelectionChanged, ProcessTouchPress, ProcessMousePress, ToString)
};

class StandaloneInputModule : public PointerInputModule
{
public:
    float m_PrevActionTime = 0.0f;
    NorvaEngine::Vector2 m_LastMoveVector;
    int32_t m_ConsecutiveMoveCount = 0;
    NorvaEngine::Vector2 m_LastMousePosition;
    NorvaEngine::Vector2 m_MousePosition;
    // The four names are null in a plain C++ object. Construct() has to run before they hold their
    // defaults.
    trx::String* m_HorizontalAxis = nullptr;
    trx::String* m_VerticalAxis = nullptr;
    trx::String* m_SubmitButton = nullptr;
    trx::String* m_CancelButton = nullptr;
    // Ten actions a second amounts to one every 0.1 seconds, while the repeat delay below is five
    // times as long. Both setters store the value as given, without a range check.
    float m_InputActionsPerSecond = 10.0f;
    float m_RepeatDelay = 0.5f;
    bool m_ForceModuleActive = false;

    // The managed constructor: the stored names start as the input axes a
    // project has by default, so a scene that leaves them out keeps them.
    void Construct();
    trx::String* get_horizontalAxis();
    void set_horizontalAxis(trx::String* value) { m_HorizontalAxis = value; }
    trx::String* get_verticalAxis();
    void set_verticalAxis(trx::String* value) { m_VerticalAxis = value; }
    trx::String* get_submitButton();
    void set_submitButton(trx::String* value) { m_SubmitButton = value; }
    trx::String* get_cancelButton();
    void set_cancelButton(trx::String* value) { m_CancelButton = value; }
    float get_inputActionsPerSecond() { return m_InputActionsPerSecond; }
    void set_inputActionsPerSecond(float value) { m_InputActionsPerSecond = value; }
    float get_repeatDelay() { return m_RepeatDelay; }
    void set_repeatDelay(float value) { m_RepeatDelay = value; }
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    // Earlier names, kept for scripts written against them.
    bool get_allowActivationOnMobileDevice() { return m_ForceModuleActive; }
    // Writes the same field as set_forceModuleActive, so the two properties cannot differ: setting
    // either one changes what both getters return.
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    // The module handles mouse and keyboard at once: one mode only.
    enum InputMode : int32_t
    {
        Mouse = 0,
        Buttons = 1
    };
    // Constant, whatever device was used last, so Buttons is never returned and callers cannot use
    // this to tell mouse from keyboard.
    InputMode get_inputMode() { return Mouse; }

    void UpdateModule() override;
    bool IsModuleSupported() override;
    bool ShouldActivateModule() override;
    void ActivateModule() override;
    // Overrides an empty base method. A subclass with its own DeactivateModule has to call this
    // one, or the selection is not cleared when the module stops.
    void DeactivateModule() override { ClearSelection(); }
    void Process() override;
    // A subclass returns true to change the answer. The default is false for every instance of
    // this class.
    virtual bool ForceAutoSelect() { return false; }
    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    NorvaEngine::Vector2 GetRawMoveVector();
    bool ProcessTouchEvents();
    void ProcessMouseEvent(int32_t id);

    // The private list covers the move timing and mouse positions. The axis names, the rates and
    // the force flag are not in it.
    TRX_DECLARE_CLASS(StandaloneInputModule, PointerInputModule)
    TRX_PRIVATE_FIELDS(m_PrevActionTime, m_LastMoveVector, m_ConsecutiveMoveCount, m_LastMousePosition, m_MousePosition)
    TRX_METHODS(get_horizontalAxis, set_horizontalAxis, get_verticalAxis, set_verticalAxis, get_submitButton, set_submitButton,
                get_cancelButton, set_cancelButton, get_inputActionsPerSecond, set_inputActionsPerSecond, get_repeatDelay, set_repeatDelay,
                get_forceModuleActive, set_forceModuleActive, get_allowActivationOnMobileDevice, set_allowActivationOnMobileDevice,
                get_inputMode, ForceAutoSelect, SendUpdateEventToSelectedObject,
                SendMoveEventToSelectedObject, SendSubmitEventToSelectedObject, GetRawMoveVector, ProcessTouchEvents, ProcessMouseEvent)
    static void TrxMore(trx::ClassBuilder<StandaloneInputModule> builder);
};

class TouchInputModule : public PointerInputModule
{
public:
    NorvaEngine::Vector2 m_LastMousePosition;
    NorvaEngine::Vector2 m_MousePosition;
    // Separate from the flag of the same name in StandaloneInputModule: the two classes are
    // siblings, so setting one has no effect on the other.
    bool m_ForceModuleActive = false;

    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    // The earlier name, kept for scripts written against it.
    bool get_allowActivationOnStandalone() { return m_ForceModuleActive; }
    void set_allowActivationOnStandalone(bool value) { m_ForceModuleActive = value; }
    void UpdateModule() override;
    bool IsModuleSupported() override;
    bool UseFakeInput();
    bool ShouldActivateModule() override;
    void Process() override;
    void FakeTouches();
    // Returns nothing, unlike the method of the same name in StandaloneInputModule, whose bool
    // result its caller can use.
    void ProcessTouchEvents();
    void DeactivateModule() override { ClearSelection(); }
    trx::String* ToString() override;

    TRX_DECLARE_CLASS(TouchInputModule, PointerInputModule)
    TRX_PRIVATE_FIELDS(m_LastMousePosition, m_MousePosition)
    TRX_METHODS(get_forceModuleActive, set_forceModuleActive, get_allowActivationOnStandalone, set_allowActivationOnStandalone, UseFakeInput,
                FakeTouches, ProcessTouchEvents)
    static void TrxMore(trx::ClassBuilder<TouchInputModule> builder);
};
} // namespace NorvaUI
