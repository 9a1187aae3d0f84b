/*
 * Merges platform touch events into working slots and copies the occupied ones out once per frame.
 * ProcessTouches finds or takes a slot for each changed touch, applies its phase and converts its
 * position; PublishTouches settles slots without news, fills s_Published, advances s_TouchFrame
 * and then frees ended slots. The reading functions use s_Published, so events arriving during a
 * frame do not alter what was handed out. A slot's stamp compared with s_TouchFrame tells the
 * first event of a frame from later ones. InitPlatformInput must run first: it numbers the slots
 * and starts the frame at 1, above their stamps of 0.
 */
#include "Runtime/shell/TouchTable.h"

#include <algorithm>
#include <set>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/shell/AccelerationInput.h"
#include "Runtime/shell/GameControllerInput.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/input/TouchMouseEmulation.h"

namespace
{
struct TouchSlot
{
    NorvaEngine::Touch record;
    PlatformTouchHandle touch;  // 0: the slot is free
    uint32_t frameStamp;        // touch frame of the slot's last change
    double lastTimestamp;
    int32_t pendingEndPhase;    // a deferred ended or cancelled phase, else 0
};

TouchSlot s_Working[kTouchSlotCount];
TouchSlot s_Published[kTouchSlotCount];
// One past the highest occupied slot, not a number of touches: slots freed below it remain as
// holes until TakeFreeSlot fills them.
uint32_t s_WorkingCount = 0;
uint32_t s_PublishedCount = 0;
uint32_t s_TouchFrame = 0;
std::set<PlatformViewHandle> s_MainViews;
std::set<PlatformViewHandle> s_IgnoredViews;
TouchHostServices s_Services = {};

bool IsEndPhase(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCancelled;
}

bool IsOSVersionAtLeast(int major, int minor)
{
    return s_Services.isOSVersionAtLeast == nullptr || s_Services.isOSVersionAtLeast(major, minor);
}

// Settled at the first call and kept for the process, so the host services must be set before
// anything asks. IsStylusDevice and IsTouchPressureSupported keep their answers the same way.
bool IsForceTouchAvailable()
{
    static const bool s_Available = IsOSVersionAtLeast(9, 0) && s_Services.getForceTouchCapability != nullptr && s_Services.getForceTouchCapability() == 2;
    return s_Available;
}

bool IsStylusDevice()
{
    static const bool s_Stylus = [] {
        if (!IsOSVersionAtLeast(9, 1) || s_Services.getDeviceGeneration == nullptr)
            return false;
        const int32_t generation = s_Services.getDeviceGeneration();
        return generation == 27 || generation == 30;
    }();
    return s_Stylus;
}

// Clears what belongs to a single frame or event. The fingerId is left alone because it names the
// slot, not the touch.
void ResetSlot(TouchSlot& slot, int32_t phase)
{
    NorvaEngine::Touch& r = slot.record;
    r.positionDelta = Vector2f();
    r.timeDelta = 0.0f;
    r.tapCount = 0;
    r.phase = phase;
    slot.pendingEndPhase = 0;
    r.pressure = 1.0f;
    r.maximumPossiblePressure = 1.0f;
    r.altitudeAngle = 0.0f;
    r.azimuthAngle = 0.0f;
}

// Passes over a slot whose end is deferred, and one that already ended in the current frame. If
// the platform reuses the handle at once, the new touch gets a slot of its own and the old one can
// still publish its end.
TouchSlot* FindSlot(PlatformTouchHandle touch, uint32_t frame)
{
    for (uint32_t j = 0; j < s_WorkingCount; ++j)
    {
        TouchSlot& slot = s_Working[j];
        if (slot.touch != touch || IsEndPhase(slot.pendingEndPhase))
            continue;
        // An ended touch still matches within its own touch frame only.
        if (slot.frameStamp < frame || !IsEndPhase(slot.record.phase))
            return &slot;
    }
    return nullptr;
}

// Takes the lowest free index, which keeps finger numbers small, and stretches s_WorkingCount to
// cover it. Null when all 128 slots are held.
TouchSlot* TakeFreeSlot(PlatformTouchHandle touch)
{
    for (uint32_t j = 0; j < kTouchSlotCount; ++j)
    {
        TouchSlot& slot = s_Working[j];
        if (slot.touch != 0)
            continue;
        slot.touch = touch;
        if (s_WorkingCount < j + 1)
            s_WorkingCount = j + 1;
        return &slot;
    }
    return nullptr;
}

// A slot shows one phase per frame. The first event of a frame resets it; later ones can only turn
// stationary into moved or end the touch. A touch that begins and ends in frame 5 keeps began with
// the end pending, so frame 5 publishes began and frame 6 ended.
void ApplyPhase(TouchSlot& slot, const PlatformTouch& t, uint32_t frame)
{
    const int32_t p = t.phase;
    if (p == kTouchBegan)
    {
        slot.lastTimestamp = t.timestamp;
        ResetSlot(slot, kTouchBegan);
    }
    else if (slot.frameStamp < frame)
    {
        ResetSlot(slot, p);
    }
    else if (IsEndPhase(p))
    {
        // A touch that began in this touch frame is published as began first.
        if (slot.record.phase == kTouchBegan)
            slot.pendingEndPhase = p;
        else
            slot.record.phase = p;
    }
    else if (p == kTouchMoved && slot.record.phase == kTouchStationary)
    {
        slot.record.phase = kTouchMoved;
    }
}

bool Contains(const PlatformTouchHandle* touches, size_t count, PlatformTouchHandle touch)
{
    return touches != nullptr && std::find(touches, touches + count, touch) != touches + count;
}
}

void SetTouchHostServices(const TouchHostServices* services)
{
    s_Services = services != nullptr ? *services : TouchHostServices{};
}

// Scales by the view's share of the screen and turns the y axis over. On a 1000 by 2000 pixel
// screen with a 500 by 1000 view, the point (250, 250) becomes (500, 1500).
Vector2f ViewPointToScreenPixels(Vector2f point, PlatformViewHandle view)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const float width = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const Vector2f bounds = s_Services.getViewBoundsSize != nullptr ? s_Services.getViewBoundsSize(view) : Vector2f(width, height);
    // An empty view has no position inside it; answer its origin rather than NaN.
    const float x = bounds.x != 0.0f ? width * (point.x / bounds.x) : 0.0f;
    const float y = bounds.y != 0.0f ? height * (1.0f - point.y / bounds.y) : height;
    return Vector2f(x, y);
}

void ProcessTouches(const PlatformTouch* changed, size_t changedCount, const PlatformTouchHandle* allTouches, size_t allCount)
{
    const uint32_t frame = s_TouchFrame;
    for (size_t i = 0; changed != nullptr && i < changedCount; ++i)
    {
        const PlatformTouch& t = changed[i];
        if (t.touch == 0)
        {
            ErrorString("Touch event without a touch ignored");
            continue;
        }
        if (s_IgnoredViews.count(t.view) != 0)
            continue;

        TouchSlot* slot = FindSlot(t.touch, frame);
        if (slot == nullptr)
        {
            slot = TakeFreeSlot(t.touch);
            if (slot == nullptr)
            {
                ErrorString("Out of free touches!");
                continue;
            }
        }
        // Must come before the record is filled: it clears the deltas added to below, and on a
        // began it sets lastTimestamp, so that event's time difference is 0.
        ApplyPhase(*slot, t, frame);

        NorvaEngine::Touch& r = slot->record;
        PlatformViewHandle reference = t.view;
        Vector2f location = t.location;
        Vector2f previous = t.previousLocation;
        if (s_MainViews.count(t.view) != 0 && s_Services.getMainView != nullptr)
        {
            reference = s_Services.getMainView();
            if (s_Services.convertPoint != nullptr && reference != t.view)
            {
                location = s_Services.convertPoint(location, t.view, reference);
                previous = s_Services.convertPoint(previous, t.view, reference);
            }
        }
        if (IsOSVersionAtLeast(9, 0))
            r.type = t.type;

        r.position = ViewPointToScreenPixels(location, reference);
        r.rawPosition = location;
        // Added up rather than assigned: two moves of 3 and 4 pixels within one frame publish a
        // delta of 7.
        r.positionDelta += r.position - ViewPointToScreenPixels(previous, reference);
        if (IsOSVersionAtLeast(8, 0))
        {
            r.radius = t.majorRadius;
            r.radiusVariance = t.majorRadiusTolerance;
        }
        r.tapCount = t.tapCount;
        r.timeDelta += std::max(0.0f, static_cast<float>(t.timestamp - slot->lastTimestamp));
        slot->lastTimestamp = t.timestamp;
        slot->frameStamp = frame;
        if (r.type == kTouchStylus || IsForceTouchAvailable())
        {
            r.pressure = t.force;
            r.maximumPossiblePressure = t.maximumPossibleForce;
        }
        if (r.timeDelta < 0.0f)
            r.timeDelta = 0.0f;
        if (slot->lastTimestamp < 0.0)
            slot->lastTimestamp = 0.0;
    }

    // A live touch the platform no longer reports would otherwise stay held forever.
    for (uint32_t j = 0; j < s_WorkingCount; ++j)
    {
        TouchSlot& slot = s_Working[j];
        if (slot.touch == 0 || IsEndPhase(slot.record.phase) || IsEndPhase(slot.pendingEndPhase))
            continue;
        // A null or empty list cancels every live slot, so allTouches has to include the changed
        // touches as well as the resting ones.
        if (!Contains(allTouches, allCount, slot.touch))
        {
            slot.record.phase = kTouchCancelled;
            ErrorString("Stale touch detected!");
        }
    }
}

void PublishTouches()
{
    const uint32_t frame = s_TouchFrame;
    // Deferred ends go first. The next pass would otherwise mark these touches stationary and
    // stamp them with this frame, and their end would never come through.
    for (uint32_t j = 0; j < s_WorkingCount; ++j)
    {
        TouchSlot& slot = s_Working[j];
        if (slot.frameStamp < frame && slot.touch != 0 && !IsEndPhase(slot.record.phase) && IsEndPhase(slot.pendingEndPhase))
        {
            slot.record.phase = slot.pendingEndPhase;
            slot.pendingEndPhase = 0;
            slot.record.positionDelta = Vector2f();
            slot.frameStamp = frame;
        }
    }
    for (uint32_t j = 0; j < s_WorkingCount; ++j)
    {
        TouchSlot& slot = s_Working[j];
        if (slot.frameStamp < frame && slot.touch != 0 && !IsEndPhase(slot.record.phase))
        {
            slot.record.phase = kTouchStationary;
            slot.record.positionDelta = Vector2f();
            slot.frameStamp = frame;
        }
    }

    // Packed without holes, so readers can index from 0 to s_PublishedCount - 1; fingerId still
    // tells the working slot.
    uint32_t published = 0;
    for (uint32_t j = 0; j < s_WorkingCount; ++j)
    {
        if (s_Working[j].touch != 0)
            s_Published[published++] = s_Working[j];
    }
    s_PublishedCount = published;
    s_TouchFrame = frame + 1;

    // Slots are freed only after the copy, which is what lets an end be seen for one frame and
    // then disappear.
    uint32_t highest = 0;
    for (uint32_t j = 0; j < s_WorkingCount; ++j)
    {
        TouchSlot& slot = s_Working[j];
        if (IsEndPhase(slot.record.phase))
            slot.touch = 0;
        if (slot.touch != 0)
            highest = j + 1;
    }
    s_WorkingCount = highest;

    EmulateMouseWithTouches(0);
    PollConnectedGameControllers();
}

// The only place that sets fingerId. Stamps of 0 make the first event in any slot count as the
// first of its frame.
void ResetTouchSlots()
{
    s_WorkingCount = 0;
    s_PublishedCount = 0;
    for (uint32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = s_Working[i];
        slot.record.fingerId = static_cast<int32_t>(i);
        slot.touch = 0;
        slot.frameStamp = 0;
        slot.record.phase = kTouchCancelled;
        slot.pendingEndPhase = 0;
    }
}

void InitPlatformInput()
{
    s_TouchFrame = 1;
    ResetTouchSlots();
    ClearAcceleration();
}

void ShutdownPlatformInput()
{
    ResetTouchSlots();
    ClearAcceleration();
    if (s_Services.stopOrientationNotifications != nullptr)
        s_Services.stopOrientationNotifications();
}

uint32_t GetTouchSlotCount()
{
    return s_PublishedCount;
}

bool GetTouchRecord(uint32_t index, NorvaEngine::Touch& destination)
{
    if (index >= s_PublishedCount)
        return false;
    destination = s_Published[index].record;
    return true;
}

uint32_t CountActiveTouches()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < s_PublishedCount; ++i)
    {
        const TouchSlot& slot = s_Published[i];
        if (slot.touch != 0 && !IsEndPhase(slot.record.phase) && slot.record.type != kTouchIndirect)
            ++count;
    }
    return count;
}

// Erasing from both sets first keeps a view in at most one of them.
void SetViewTouchPolicy(PlatformViewHandle view, int32_t policy)
{
    s_MainViews.erase(view);
    s_IgnoredViews.erase(view);
    if (policy == 0)
        s_IgnoredViews.insert(view);
    else if (policy == 1)
        s_MainViews.insert(view);
}

bool IsTouchPressureSupported()
{
    static const bool s_Supported = IsForceTouchAvailable() || IsStylusDevice();
    return s_Supported;
}

bool IsMultiTouchEnabled()
{
    return s_Services.isMultipleTouchEnabled != nullptr && s_Services.isMultipleTouchEnabled();
}

namespace
{
bool s_MousePresent = false;
}

bool IsMousePresent()
{
    return s_MousePresent;
}

void SetMousePresent(bool present)
{
    s_MousePresent = present;
}
