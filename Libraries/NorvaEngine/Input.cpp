#include "Libraries/NorvaEngine/Input.h"

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
bool Input::GetKeyDownString(trx::String* name)
{
    return NORVA_INTERNAL_CALL(bool(trx::String*), "NorvaEngine.Input::GetKeyDownString(System.String)")(name);
}

float Input::GetAxisRaw(trx::String* axisName)
{
    return NORVA_INTERNAL_CALL(float(trx::String*), "NorvaEngine.Input::GetAxisRaw(System.String)")(axisName);
}

bool Input::GetButtonDown(trx::String* buttonName)
{
    return NORVA_INTERNAL_CALL(bool(trx::String*), "NorvaEngine.Input::GetButtonDown(System.String)")(buttonName);
}

bool Input::GetMouseButton(int32_t button)
{
    return NORVA_INTERNAL_CALL(bool(int32_t), "NorvaEngine.Input::GetMouseButton(System.Int32)")(button);
}

bool Input::GetMouseButtonDown(int32_t button)
{
    return NORVA_INTERNAL_CALL(bool(int32_t), "NorvaEngine.Input::GetMouseButtonDown(System.Int32)")(button);
}

bool Input::GetMouseButtonUp(int32_t button)
{
    return NORVA_INTERNAL_CALL(bool(int32_t), "NorvaEngine.Input::GetMouseButtonUp(System.Int32)")(button);
}

Vector3 Input::get_mousePosition()
{
    Vector3 value;
    NORVA_INTERNAL_CALL(void(Vector3&), "NorvaEngine.Input::INTERNAL_get_mousePosition(NorvaEngine.Vector3&)")(value);
    return value;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 value;
    NORVA_INTERNAL_CALL(void(Vector2&), "NorvaEngine.Input::INTERNAL_get_mouseScrollDelta(NorvaEngine.Vector2&)")(value);
    return value;
}

bool Input::get_mousePresent()
{
    return NORVA_INTERNAL_CALL(bool(), "NorvaEngine.Input::get_mousePresent()")();
}

Vector3 Input::get_acceleration()
{
    Vector3 value;
    NORVA_INTERNAL_CALL(void(Vector3&), "NorvaEngine.Input::INTERNAL_get_acceleration(NorvaEngine.Vector3&)")(value);
    return value;
}

ScriptTouch Input::GetTouch(int32_t index)
{
    ScriptTouch touch;
    NORVA_INTERNAL_CALL(void(int32_t, ScriptTouch&), "NorvaEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,NorvaEngine.Touch&)")(index, touch);
    return touch;
}

int32_t Input::get_touchCount()
{
    return NORVA_INTERNAL_CALL(int32_t(), "NorvaEngine.Input::get_touchCount()")();
}

bool Input::get_touchSupported()
{
    return NORVA_INTERNAL_CALL(bool(), "NorvaEngine.Input::get_touchSupported()")();
}

int32_t Input::get_imeCompositionMode()
{
    return NORVA_INTERNAL_CALL(int32_t(), "NorvaEngine.Input::get_imeCompositionMode()")();
}

void Input::set_imeCompositionMode(int32_t mode)
{
    NORVA_INTERNAL_CALL(void(int32_t), "NorvaEngine.Input::set_imeCompositionMode(NorvaEngine.IMECompositionMode)")(mode);
}

trx::String* Input::get_compositionString()
{
    return NORVA_INTERNAL_CALL(trx::String*(), "NorvaEngine.Input::get_compositionString()")();
}

Vector2 Input::get_compositionCursorPos()
{
    Vector2 value;
    NORVA_INTERNAL_CALL(void(Vector2&), "NorvaEngine.Input::INTERNAL_get_compositionCursorPos(NorvaEngine.Vector2&)")(value);
    return value;
}

void Input::set_compositionCursorPos(Vector2 position)
{
    NORVA_INTERNAL_CALL(void(Vector2&), "NorvaEngine.Input::INTERNAL_set_compositionCursorPos(NorvaEngine.Vector2&)")(position);
}

int32_t Cursor::get_lockState()
{
    return NORVA_INTERNAL_CALL(int32_t(), "NorvaEngine.Cursor::get_lockState()")();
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
