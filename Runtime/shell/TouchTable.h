#pragma once
// The touch table: touch events from the platform, merged between two frames
// into one working slot per live touch, and published once per frame into a
// second table that everything reading touches during the frame sees.
// Main thread only.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Vector2.h"

namespace NorvaEngine
{
// The record scripts receive, copied byte for byte into managed memory: its
// layout is fixed.
struct Touch
{
    int32_t fingerId;       // the working slot's index, constant for the life of a touch
    Vector2f position;      // screen pixels, origin at the bottom left
    Vector2f rawPosition;   // view points, origin at the top left, unscaled
    Vector2f positionDelta; // screen pixels, over the current touch frame
    float timeDelta;        // seconds since the touch's previous event
    int32_t tapCount;
    int32_t phase;          // TouchPhase
    int32_t type;           // TouchType
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(Touch) == 68, "the script API copies Touch as 68 bytes");
}

enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCancelled = 4,
};

enum TouchType : int32_t
{
    kTouchDirect = 0,
    kTouchIndirect = 1,
    kTouchStylus = 2,
};

constexpr uint32_t kTouchSlotCount = 128;

// Platform touches and views are named by handles that stay the same for
// their whole life; 0 is none.
typedef uintptr_t PlatformTouchHandle;
typedef uintptr_t PlatformViewHandle;

// One changed touch of a platform touch event.
struct PlatformTouch
{
    PlatformTouchHandle touch;
    PlatformViewHandle view;          // the view the touch is in
    int32_t phase;
    int32_t type;
    int32_t tapCount;
    double timestamp;                 // seconds
    Vector2f location;                // in the touch's view, points, origin at the top left
    Vector2f previousLocation;
    float majorRadius;
    float majorRadiusTolerance;
    float force;
    float maximumPossibleForce;
};

// What the touch table asks of the shell's views and device. Every entry is
// optional: without getViewBoundsSize a view's bounds are the screen in
// pixels, without convertPoint points are taken as they are, without
// isOSVersionAtLeast every OS feature counts as present, and the capability
// queries answer false or 0.
struct TouchHostServices
{
    PlatformViewHandle (*getMainView)();
    Vector2f (*getViewBoundsSize)(PlatformViewHandle view);
    Vector2f (*convertPoint)(Vector2f point, PlatformViewHandle from, PlatformViewHandle to);
    bool (*isOSVersionAtLeast)(int major, int minor);
    int32_t (*getForceTouchCapability)();  // 2: available
    int32_t (*getDeviceGeneration)();
    bool (*isMultipleTouchEnabled)();
    void (*stopOrientationNotifications)();
};
// Null clears every entry.
void SetTouchHostServices(const TouchHostServices* services);

// The shell's forwarders for began, moved, ended and cancelled events all
// end here, with the event's changed touches and all of its touches.
void ProcessTouches(const PlatformTouch* changed, size_t changedCount, const PlatformTouchHandle* allTouches, size_t allCount);
// Once per frame before the player loop: settles phases, publishes, then
// runs the mouse emulation and the game-controller poll.
void PublishTouches();

void InitPlatformInput();
void ShutdownPlatformInput();
void ResetTouchSlots();

uint32_t GetTouchSlotCount();
// False for an index at or past the published count.
bool GetTouchRecord(uint32_t index, NorvaEngine::Touch& destination);
// Published touches that are live (not ended or cancelled) and not indirect.
uint32_t CountActiveTouches();

// 0: the view's touches are ignored; 1: they are taken relative to the main
// view; anything else: the view's own coordinates (the default).
void SetViewTouchPolicy(PlatformViewHandle view, int32_t policy);

Vector2f ViewPointToScreenPixels(Vector2f point, PlatformViewHandle view);

bool IsTouchPressureSupported();
bool IsMultiTouchEnabled();
bool IsMousePresent();
// The host's answer to whether a mouse points (false until it says): a
// desktop without a touch screen points with one; where a touch screen
// exists, fingers are the pointer.
void SetMousePresent(bool present);
