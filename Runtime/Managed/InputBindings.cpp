// Native bodies of NorvaEngine.Input and NorvaEngine.Cursor: reads of the
// input manager's frame state and the shell's published touches. Without an
// input manager (before the global managers load) every key, button and axis
// reads as idle.
#include <string>

#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/InputCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/shell/AccelerationInput.h"
#include "Runtime/shell/TouchTable.h"

// A script Touch is copied as the engine's touch record.
template<>
struct NorvaEngine::InternalCalls::NativeOf<NorvaEngine::ScriptTouch>
{
    using type = NorvaEngine::Touch;
};

namespace
{
// Valid buttons are 0 to 6. Their key codes are consecutive from kMouseButtonKeyBase, so one
// addition maps a button to its key.
constexpr uint32_t kMouseButtonCount = 7;

int32_t MouseButtonKeyOrRaise(int32_t button)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails just
    // as 7 does. Callers use the result unchecked, so a bad index has to leave through the raise.
    if (static_cast<uint32_t>(button) >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
    return kMouseButtonKeyBase + button;
}
} // namespace

bool Input_CUSTOM_GetKeyDownString(ScriptingStringPtr name)
{
    // The name is resolved before the input manager is looked up, so an unknown name raises even
    // when there is no manager to ask.
    const std::string keyName = ManagedStringArg(name).ToUtf8();
    const int32_t code = StringToKey(keyName);
    // Code 0 means the name matched no key, so it is never passed on to GetKeyDown.
    if (code == 0)
        RaiseArgumentException("Input Key named: %s is unknown", keyName.c_str());
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyDown(code);
}

float Input_CUSTOM_GetAxisRaw(ScriptingStringPtr axisName)
{
    const InputManager* input = GetInputManager();
    // The UTF-8 temporary lives until the end of the full expression, so the pointer from c_str()
    // is valid for the whole GetAxisRaw call. Storing that pointer for a later statement would
    // leave it dangling.
    return input != nullptr ? input->GetAxisRaw(ManagedStringArg(axisName).ToUtf8().c_str()) : 0.0f;
}

bool Input_CUSTOM_GetButtonDown(ScriptingStringPtr buttonName)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetButtonDown(ManagedStringArg(buttonName).ToUtf8().c_str());
}

bool Input_CUSTOM_GetMouseButton(int32_t button)
{
    const int32_t code = MouseButtonKeyOrRaise(button);
    const InputManager* input = GetInputManager();
    // A button counts as held if either query says so, so a press reported by GetKeyDown reads as
    // held even when GetKey is already false.
    return input != nullptr && (input->GetKey(code) || input->GetKeyDown(code));
}

bool Input_CUSTOM_GetMouseButtonDown(int32_t button)
{
    const int32_t code = MouseButtonKeyOrRaise(button);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyDown(code);
}

bool Input_CUSTOM_GetMouseButtonUp(int32_t button)
{
    const int32_t code = MouseButtonKeyOrRaise(button);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyUp(code);
}

void Input_CUSTOM_INTERNAL_get_mousePosition(Vector3f& value)
{
    const InputManager* input = GetInputManager();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    // The manager's position has two components; z is filled with 0 because the script side takes
    // a three-component vector.
    value = Vector3f(position.x, position.y, 0.0f);
}

void Input_CUSTOM_INTERNAL_get_mouseScrollDelta(Vector2f& value)
{
    const InputManager* input = GetInputManager();
    value = input != nullptr ? input->GetScrollDelta() : Vector2f(0.0f, 0.0f);
}

bool Input_CUSTOM_get_mousePresent()
{
    return IsMousePresent();
}

void Input_CUSTOM_INTERNAL_get_acceleration(Vector3f& value)
{
    value = GetAcceleration();
}

void Input_CUSTOM_INTERNAL_CALL_GetTouch(int32_t index, NorvaEngine::Touch& touch)
{
    // With two touch slots, indexes 0 and 1 pass and 2 raises. The same count backs touchCount, so
    // a script looping below touchCount stays in range.
    if (index < 0 || static_cast<uint32_t>(index) >= GetTouchSlotCount())
        RaiseArgumentException("Index out of bounds.");
    // An index in range can still have no record to copy; that raises a different exception from a
    // bad index.
    if (!GetTouchRecord(static_cast<uint32_t>(index), touch))
        RaiseNorvaException("Internal error.");
}

int32_t Input_CUSTOM_get_touchCount()
{
    return static_cast<int32_t>(GetTouchSlotCount());
}

bool Input_CUSTOM_get_touchSupported()
{
    // A constant answer: neither the touch table nor the input manager is consulted.
    return true;
}

int32_t Input_CUSTOM_get_imeCompositionMode()
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}

void Input_CUSTOM_set_imeCompositionMode(int32_t mode)
{
    // Without a manager the mode is dropped, not remembered, and the getter goes on returning 0.
    if (InputManager* input = GetInputManager())
        input->SetIMECompositionMode(mode);
}

ScriptingStringPtr Input_CUSTOM_get_compositionString()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return NewManagedString("");
    const EngineString& text = input->GetCompositionString();
    // The length is passed explicitly, so it is not worked out from a terminator.
    return NewManagedStringWithLength(text.c_str(), text.size());
}

void Input_CUSTOM_INTERNAL_get_compositionCursorPos(Vector2f& value)
{
    const InputManager* input = GetInputManager();
    value = input != nullptr ? input->GetCompositionCursorPosition() : Vector2f(0.0f, 0.0f);
}

// The reference is not const although the value is only read: CheckedBody requires the body's
// signature to match its table row exactly.
void Input_CUSTOM_INTERNAL_set_compositionCursorPos(Vector2f& value)
{
    if (InputManager* input = GetInputManager())
        input->SetCompositionCursorPosition(value);
}

int32_t Cursor_CUSTOM_get_lockState()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetCursorLockMode() : 0;
}

InternalCallBindingTable GetInputBindings()
{
    // Built on the first call and kept for the life of the process, so the pointer returned here
    // stays valid for callers that hold on to a row.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_INPUT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
