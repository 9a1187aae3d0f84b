#include "Libraries/NorvaEngine/Input.h"

#include "Libraries/NorvaEngine/InputCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
bool Input::GetKeyDownString(trx::String* name)
{
    return NORVA_CHECKED_CALL(Input, GetKeyDownString)(name);
}

float Input::GetAxisRaw(trx::String* axisName)
{
    return NORVA_CHECKED_CALL(Input, GetAxisRaw)(axisName);
}

bool Input::GetButtonDown(trx::String* buttonName)
{
    return NORVA_CHECKED_CALL(Input, GetButtonDown)(buttonName);
}

bool Input::GetMouseButton(int32_t button)
{
    return NORVA_CHECKED_CALL(Input, GetMouseButton)(button);
}

bool Input::GetMouseButtonDown(int32_t button)
{
    return NORVA_CHECKED_CALL(Input, GetMouseButtonDown)(button);
}

bool Input::GetMouseButtonUp(int32_t button)
{
    return NORVA_CHECKED_CALL(Input, GetMouseButtonUp)(button);
}

Vector3 Input::get_mousePosition()
{
    Vector3 value;
    NORVA_CHECKED_CALL(Input, INTERNAL_get_mousePosition)(value);
    return value;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 value;
    NORVA_CHECKED_CALL(Input, INTERNAL_get_mouseScrollDelta)(value);
    return value;
}

bool Input::get_mousePresent()
{
    return NORVA_CHECKED_CALL(Input, get_mousePresent)();
}

Vector3 Input::get_acceleration()
{
    Vector3 value;
    NORVA_CHECKED_CALL(Input, INTERNAL_get_acceleration)(value);
    return value;
}

ScriptTouch Input::GetTouch(int32_t index)
{
    ScriptTouch touch;
    NORVA_CHECKED_CALL(Input, INTERNAL_CALL_GetTouch)(index, touch);
    return touch;
}

int32_t Input::get_touchCount()
{
    return NORVA_CHECKED_CALL(Input, get_touchCount)();
}

bool Input::get_touchSupported()
{
    return NORVA_CHECKED_CALL(Input, get_touchSupported)();
}

int32_t Input::get_imeCompositionMode()
{
    return NORVA_CHECKED_CALL(Input, get_imeCompositionMode)();
}

void Input::set_imeCompositionMode(int32_t mode)
{
    NORVA_CHECKED_CALL(Input, set_imeCompositionMode)(mode);
}

trx::String* Input::get_compositionString()
{
    return NORVA_CHECKED_CALL(Input, get_compositionString)();
}

Vector2 Input::get_compositionCursorPos()
{
    Vector2 value;
    NORVA_CHECKED_CALL(Input, INTERNAL_get_compositionCursorPos)(value);
    return value;
}

void Input::set_compositionCursorPos(Vector2 position)
{
    NORVA_CHECKED_CALL(Input, INTERNAL_set_compositionCursorPos)(position);
}

int32_t Cursor::get_lockState()
{
    return NORVA_CHECKED_CALL(Cursor, get_lockState)();
}

void RegisterInputApi()
{
    const char* image = kNorvaEngineImageName;
    trx::RegisterClass<ScriptTouch>(image, "NorvaEngine", "Touch")
        .Field("touchId", &ScriptTouch::touchId, trx::kFieldPrivate)
        .Field("position", &ScriptTouch::position, trx::kFieldPrivate)
        .Field("viewPosition", &ScriptTouch::viewPosition, trx::kFieldPrivate)
        .Field("positionDelta", &ScriptTouch::positionDelta, trx::kFieldPrivate)
        .Field("timeDelta", &ScriptTouch::timeDelta, trx::kFieldPrivate)
        .Field("tapCount", &ScriptTouch::tapCount, trx::kFieldPrivate)
        .Field("phase", &ScriptTouch::phase, trx::kFieldPrivate)
        .Field("type", &ScriptTouch::type, trx::kFieldPrivate)
        .Field("force", &ScriptTouch::force, trx::kFieldPrivate)
        .Field("maximumPossibleForce", &ScriptTouch::maximumPossibleForce, trx::kFieldPrivate)
        .Field("majorRadius", &ScriptTouch::majorRadius, trx::kFieldPrivate)
        .Field("majorRadiusTolerance", &ScriptTouch::majorRadiusTolerance, trx::kFieldPrivate)
        .Field("altitudeAngle", &ScriptTouch::altitudeAngle, trx::kFieldPrivate)
        .Field("azimuthAngle", &ScriptTouch::azimuthAngle, trx::kFieldPrivate)
        .Method("get_touchId", &ScriptTouch::get_touchId)
        .Method("get_position", &ScriptTouch::get_position)
        .Method("get_positionDelta", &ScriptTouch::get_positionDelta)
        .Method("get_phase", &ScriptTouch::get_phase)
        .Method("get_type", &ScriptTouch::get_type);
    trx::RegisterClass<Input>(image, "NorvaEngine", "Input")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("GetKeyDown", &Input::GetKeyDown)
        .Method("GetKeyDownString", &Input::GetKeyDownString, trx::kMethodPrivate)
        .Method("GetAxisRaw", &Input::GetAxisRaw)
        .Method("GetButtonDown", &Input::GetButtonDown)
        .Method("GetMouseButton", &Input::GetMouseButton)
        .Method("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Method("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .Method("get_mousePosition", &Input::get_mousePosition)
        .Method("get_mouseScrollDelta", &Input::get_mouseScrollDelta)
        .Method("get_mousePresent", &Input::get_mousePresent)
        .Method("get_acceleration", &Input::get_acceleration)
        .Method("GetTouch", &Input::GetTouch)
        .Method("get_touchCount", &Input::get_touchCount)
        .Method("get_touchSupported", &Input::get_touchSupported)
        .Method("get_imeCompositionMode", &Input::get_imeCompositionMode)
        .Method("set_imeCompositionMode", &Input::set_imeCompositionMode)
        .Method("get_compositionString", &Input::get_compositionString)
        .Method("get_compositionCursorPos", &Input::get_compositionCursorPos)
        .Method("set_compositionCursorPos", &Input::set_compositionCursorPos);
    trx::RegisterClass<Cursor>(image, "NorvaEngine", "Cursor").Flags(trx::kTypeSealed | trx::kTypeAbstract).Method("get_lockState", &Cursor::get_lockState);
}
} // namespace NorvaEngine
