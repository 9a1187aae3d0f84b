#pragma once
// NorvaEngine.Input, Touch and Cursor: what the player's input
// looks like to scripts this frame. Every value is a snapshot the engine
// published at frame begin; nothing here buffers or smooths.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Object.h"

namespace trx
{
class String;
}

namespace NorvaEngine
{
// NorvaEngine.Touch: copied whole from the engine's published touch table,
// so its 68 bytes follow the engine's record field for field.
struct ScriptTouch
{
    int32_t touchId = 0;
    Vector2 position;
    Vector2 viewPosition;
    Vector2 positionDelta;
    float timeDelta = 0.0f;
    int32_t tapCount = 0;
    int32_t phase = 0;
    int32_t type = 0;
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;

    int32_t get_touchId() const { return touchId; }
    Vector2 get_position() const { return position; }
    Vector2 get_positionDelta() const { return positionDelta; }
    int32_t get_phase() const { return phase; }
    int32_t get_type() const { return type; }
};
static_assert(sizeof(ScriptTouch) == 68, "Touch is copied as the engine's 68-byte record");

class Input : public trx::Object
{
public:
    static bool GetKeyDown(trx::String* name) { return GetKeyDownString(name); }
    static bool GetKeyDownString(trx::String* name);
    static float GetAxisRaw(trx::String* axisName);
    static bool GetButtonDown(trx::String* buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static Vector3 get_acceleration();
    static ScriptTouch GetTouch(int32_t index);
    static int32_t get_touchCount();
    static bool get_touchSupported();
    static int32_t get_imeCompositionMode();
    static void set_imeCompositionMode(int32_t mode);
    static trx::String* get_compositionString();
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 position);
};

class Cursor : public trx::Object
{
public:
    static int32_t get_lockState();
};
} // namespace NorvaEngine
