/*
 * Advances one clip's playback: its unwrapped and wrapped time, its weight during fades and the
 * events it passes. UpdateTime drives this: it adds the elapsed time, fires the passed events
 * through FireEvents, stores the wrapped time and ends in UpdateFading, which can stop the state.
 * The event cursor ties these steps together, since a new time or a stop asks for a fresh search,
 * and FireEvents takes such a request during a callback as the receiver's doing. Linked states sit
 * in a ring headed by their clip, through which OnClipChanged updates or releases them.
 */
#include "Runtime/animation/legacy/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loop/TimeManager.h"

namespace
{
double StateCurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Rounds negative quotients down, as the half-cycle count needs.
int32_t FloorToInt(float value)
{
    return value >= 0.0f ? int32_t(value) : int32_t(value - 0.99999994f);
}

double LoopTime(double start, double stop, double t)
{
    const double length = stop - start;
    if (length <= 0.0)
        return start;
    const double d = t - start;
    return start + (d - length * std::floor(d / length));
}
} // namespace

// Maps an unwrapped time into start..stop by wrap mode. Once and clamp-forever stick to the ends,
// loop and ping-pong repeat, and another mode returns a time outside the range unchanged.
float WrapTime(float start, float stop, int32_t mode, float t)
{
    const bool clamps = mode == kWrapOnce || mode == kWrapClampForever;
    if (t >= stop && clamps)
        return stop;
    if (t < start && clamps)
        return start;
    if (t >= start && t < stop)
        return t;
    const float length = stop - start;
    // A clip without length has nowhere to wrap to.
    if (length <= 0.0f)
        return mode == kWrapLoop || mode == kWrapPingPong ? start : t;
    if (mode == kWrapLoop)
        return start + ((t - start) - length * std::floor((t - start) / length));
    if (mode == kWrapPingPong)
    {
        // d runs over a double length, up and back down. For 0 to 2 and t = 3: d = 3, less the
        // length 1, result 2 - 1 = 1.
        float d = t - start;
        d = d - 2.0f * length * std::floor(d / (2.0f * length));
        d = d - length;
        return start + (length - std::fabs(d));
    }
    return t;
}

AnimationState::AnimationState()
{
    clipUserNode.previous = nullptr;
    clipUserNode.next = nullptr;
    clipUserNode.owner = this;
}

AnimationState::~AnimationState()
{
    clip = nullptr;
    mixingTransforms.clear();
    FreeCurves();
    // Has to leave the clip's ring before the memory goes, or the clip's next walk would follow a
    // dangling link.
    UnlinkFromClip();
    // The wrapper compares equal to null from now on.
    if (scriptingHandle != 0)
        ReleaseManagedWrapperOfRecord(this);
}

void AnimationState::UnlinkFromClip()
{
    if (clipUserNode.next != nullptr && clipUserNode.previous != nullptr)
    {
        clipUserNode.previous->next = clipUserNode.next;
        clipUserNode.next->previous = clipUserNode.previous;
    }
    clipUserNode.previous = nullptr;
    clipUserNode.next = nullptr;
}

void AnimationState::LinkToClip(AnimationClip& target)
{
    UnlinkFromClip();
    LegacyStateLink& head = target.GetLegacyStateList();
    // Joins at the tail: head.previous is the last node, or the head itself while the ring is
    // empty. It is read twice before the final write replaces it.
    clipUserNode.next = &head;
    clipUserNode.previous = head.previous;
    head.previous->next = &clipUserNode;
    head.previous = &clipUserNode;
}

void AnimationState::Init(const EngineString& stateName, AnimationClip* stateClip, int32_t mode, bool isClone, double globalTime)
{
    SetFlag(kHasEvents, false);
    SetFlag(kIsClone, isClone);
    clip = stateClip;
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        clipStart = range.first;
        clipStop = range.second;
        LinkToClip(*clip);
        name = stateName;
        SetFlag(kHasEvents, !clip->m_Events.empty());
    }
    blendMode = 0;
    weight = 0.0f;
    wrappedTime = 0.0f;
    fadeLength = 0.0f;
    eventIndex = -1;
    time = 0.0;
    lastGlobalTime = globalTime;
    layer = 0;
    speed = 1.0f;
    effectiveSpeed = 1.0f;
    // The owned curve array survives Init, so its ownership flag must too, or FreeCurves would
    // leak it. Enable and fade flags are dropped.
    flags = uint16_t(flags & (kOwnsCurves | kHasEvents | kIsClone));
    SetEventCursor(kEventCursorSeek);
    SetWrapMode(mode);
    time = 0.0;
    wrappedTime = WrapTime(clipStart, clipStop, wrapMode, 0.0f);
    SetEventCursor(kEventCursorSeek);
    pendingDirty = 3;
}

void AnimationState::SetWrapMode(int32_t mode)
{
    wrapMode = mode;
    wrappedTime = WrapTime(clipStart, clipStop, wrapMode, float(time));
    const float infinity = std::numeric_limits<float>::infinity();
    if (mode == kWrapDefault || mode == kWrapOnce)
        stopTime = speed >= 0.0f ? clipStop : clipStart;
    else
        stopTime = speed >= 0.0f ? infinity : -infinity;
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock, so that the time spent disabled does not arrive as one jump at the next
    // UpdateTime. Enabling an enabled state leaves the clock alone.
    if (enabled && !IsEnabled())
        lastGlobalTime = StateCurrentTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::SetTime(double newTime)
{
    time = newTime;
    wrappedTime = WrapTime(clipStart, clipStop, wrapMode, float(newTime));
    SetEventCursor(kEventCursorSeek);
}

void AnimationState::Stop()
{
    if (IsEnabled() && HasFlag(kAutoCleanup))
        SetFlag(kMarkedForDestruction, true);
    flags = uint16_t(flags & ~(kEnabled | kFading | kStopWhenFaded));
    time = 0.0;
    wrappedTime = WrapTime(clipStart, clipStop, wrapMode, 0.0f);
    SetEventCursor(kEventCursorSeek);
}

void AnimationState::SetupFade(bool stopWhenFaded, float targetWeight, float length)
{
    // Speed is weight per second: from 0 to 1 in 0.5 s gives 2. A length of 0.001 s or less gets a
    // speed that ends the fade almost at once.
    const float newSpeed = double(length) > 0.001 ? (targetWeight - weight) / length : (targetWeight - weight) * 100000.0f;
    // A fade already heading for the same target at a higher speed keeps that speed, so asking
    // again does not slow it down.
    const bool keep = HasFlag(kFading) && std::fabs(fadeTarget - targetWeight) < 0.0001f && std::fabs(fadeSpeed) > std::fabs(newSpeed);
    if (!keep)
        fadeSpeed = newSpeed;
    // AdvanceFade ends a fade only once the weight passes the target. With a speed near 0 that
    // might not happen, and a requested stop would be held up.
    if (std::fabs(fadeSpeed) <= 0.0001f)
        fadeSpeed = 100000.0f;
    fadeTarget = targetWeight;
    flags = uint16_t(flags & ~(kAutoFadeOutStarted | kStopWhenFaded));
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFading, true);
}

// Answers true only if the fade stopped the state, not when it merely reached its target. On
// completion the weight lands exactly on the target, whatever the overshoot.
bool AnimationState::AdvanceFade(bool immediate, float deltaTime)
{
    weight += fadeSpeed * deltaTime;
    const bool done = immediate || (fadeSpeed > 0.0f && weight > fadeTarget) || (fadeSpeed <= 0.0f && weight < fadeTarget);
    if (!done)
        return false;
    weight = fadeTarget;
    flags = uint16_t(flags & ~(kFading | kAutoFadeOutStarted));
    if (HasFlag(kStopWhenFaded))
    {
        // Stop rewinds the time, so the last position has to be saved first.
        stopSampleTime = wrappedTime;
        Stop();
        return true;
    }
    return false;
}

bool AnimationState::UpdateFading(float deltaTime)
{
    bool result = false;
    if (!HasFlag(kAutoFadeOutStarted) && (wrapMode == kWrapDefault || wrapMode == kWrapOnce))
    {
        // over is how far playback has gone past the point where the fade-out must begin. With
        // stop 2, fadeLength 0.5 and time 1.7 forward it is 0.2, and the new fade is advanced by
        // that much at once.
        const double over = speed >= 0.0f ? time - (double(stopTime) - fadeLength) : (double(stopTime) + fadeLength) - time;
        if (over > 0.0)
        {
            SetupFade(true, 0.0f, fadeLength);
            SetFlag(kAutoFadeOutStarted, true);
            result = AdvanceFade(fadeLength == 0.0f, float(over));
        }
    }
    if (HasFlag(kFading))
        return AdvanceFade(false, deltaTime);
    return result;
}

bool AnimationState::UpdateTime(double globalTime, Animation& animation)
{
    const float dt = float(globalTime - lastGlobalTime);
    lastGlobalTime = globalTime;
    const float delta = dt * effectiveSpeed;
    // A paused state still fades, as fading goes by dt and not by the scaled delta.
    if (delta == 0.0f)
        return UpdateFading(dt);

    const double previous = time;
    time += delta;
    const float oldWrapped = wrappedTime;
    float w = oldWrapped + delta;
    const bool forward = effectiveSpeed >= 0.0f;
    const bool events = HasFlag(kHasEvents) && clip != nullptr;
    const float length = clipStop - clipStart;
    const int32_t eventCount = clip != nullptr ? int32_t(clip->m_Events.size()) : 0;
    auto fire = [&](float target, float baseClipTime, double baseTime) {
        return events ? FireEvents(forward, animation, false, target, baseClipTime, baseTime) : true;
    };

    switch (wrapMode)
    {
        case kWrapOnce:
        case kWrapClampForever:
            w = time < clipStart ? clipStart : (time > clipStop ? clipStop : float(time));
            fire(float(time), clipStart, clipStart);
            break;
        case kWrapDefault:
            fire(w, clipStart, clipStart);
            break;
        case kWrapLoop:
            if (w >= clipStop)
            {
                w = float(LoopTime(clipStart, clipStop, time));
                // base is the unwrapped time at which the ending pass began. Clip 0 to 2, time 1.9
                // to 2.3: w = 0.3 and base = 0, and the second call uses 2. FireEvents needs it to
                // turn an event's clip time back into unwrapped time.
                const double base = time - (w - clipStart) - length;
                if (fire(clipStop, clipStart, base) && events)
                {
                    eventIndex = 0;
                    SetEventCursor(kEventCursorValid);
                    fire(w, clipStart, base + length);
                }
            }
            else if (w < clipStart)
            {
                w = float(LoopTime(clipStart, clipStop, time));
                const double base = time + (clipStop - w);
                if (fire(clipStart, clipStart, base) && events)
                {
                    eventIndex = eventCount - 1;
                    SetEventCursor(kEventCursorValid);
                    fire(w, clipStart, base - length);
                }
            }
            else
                fire(w, clipStart, time - (w - clipStart));
            break;
        case kWrapPingPong:
        {
            w = WrapTime(clipStart, clipStop, wrapMode, float(time));
            // Counts half cycles: even ones run with the playing direction, odd ones against it.
            // For 0 to 2, moving from 1.8 to 2.3 goes from count 0 to 1, so the step turned at
            // clipStop.
            const int32_t c0 = length > 0.0f ? FloorToInt(float((previous - clipStart) / length)) : 0;
            const int32_t c1 = length > 0.0f ? FloorToInt(float((time - clipStart) / length)) : 0;
            const bool dir = (c1 % 2 == 0) ? forward : !forward;
            if (!events)
                break;
            if (c0 == c1)
                FireEvents(dir, animation, false, w, clipStart, time - (w - clipStart));
            else if (dir)
            {
                const double base = time + (forward ? -(w - clipStart) : (w - clipStart));
                if (FireEvents(false, animation, forward, clipStart, clipStart, base))
                {
                    // An event exactly on the turning point was already reached on the way in, so
                    // the way back starts behind it.
                    eventIndex = (eventCount > 0 && clip->m_Events[0].time == clipStart) ? 1 : 0;
                    SetEventCursor(kEventCursorValid);
                    FireEvents(true, animation, !forward, w, clipStop, base);
                }
            }
            else
            {
                const double base = time + (forward ? -(clipStop - w) : (clipStop - w));
                if (FireEvents(true, animation, !forward, clipStop, clipStop, base))
                {
                    eventIndex = (eventCount > 0 && clip->m_Events[size_t(eventCount - 1)].time == clipStop) ? eventCount - 2 : eventCount - 1;
                    SetEventCursor(kEventCursorValid);
                    FireEvents(false, animation, forward, w, clipStart, base);
                }
            }
            break;
        }
        default:
            if (!HasFlag(kWrapModeReported))
                ErrorStringObject("Unknown wrapMode", animation.GetInstanceID());
            SetFlag(kWrapModeReported, true);
            break;
    }
    // A receiver that moved the wrapped time wins over the step computed here.
    if (wrappedTime == oldWrapped)
        wrappedTime = w;
    return UpdateFading(dt);
}

// Fires events from the cursor up to and including target. False means that a receiver interfered
// and the caller must not go on with its second leg.
bool AnimationState::FireEvents(bool forward, Animation& animation, bool negateTime, float target, float baseClipTime, double baseTime)
{
    if (clip == nullptr)
        return true;
    std::vector<AnimationEvent>& events = clip->m_Events;
    const int32_t count = int32_t(events.size());
    if (GetEventCursor() == kEventCursorSeek)
    {
        // wrappedTime still holds the position before the step, so the search finds the nearest
        // event in the playing direction, one exactly there included.
        int32_t found = -1;
        if (forward)
        {
            for (int32_t i = 0; i < count && found < 0; ++i)
                if (events[size_t(i)].time >= wrappedTime)
                    found = i;
        }
        else
        {
            for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                if (events[size_t(i)].time <= wrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            eventIndex = found;
            SetEventCursor(kEventCursorValid);
        }
        else
            SetEventCursor(kEventCursorNoneAhead);
    }
    if (eventIndex < 0)
        return true;
    const float speedBefore = effectiveSpeed;
    auto sign = [](float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); };
    const InstanceID componentID = animation.GetInstanceID();
    while (eventIndex < count)
    {
        AnimationEvent& event = events[size_t(eventIndex)];
        if ((forward && event.time > target) || (!forward && event.time < target))
            return true;
        const float wrappedBefore = wrappedTime;
        const float eventTime = event.time;
        // Set before the callback, so a seek request seen afterwards comes from the receiver.
        SetEventCursor(kEventCursorValid);
        animation.FireEvent(event, *this);
        // A receiver may destroy the component or the clip with it.
        if (!IsObjectStillRegistered(componentID, &animation) || clip == nullptr)
            return false;
        if (GetEventCursor() == kEventCursorSeek)
        {
            // If the receiver set a new time or kept the direction, its choice stands. If it only
            // paused or reversed playback, wrappedTime is put exactly on the event, and on a
            // reversal the index steps back so that the event does not fire again.
            if (sign(effectiveSpeed) == sign(speedBefore) || wrappedTime != wrappedBefore)
                return false;
            const double offset = double(eventTime) - baseClipTime;
            time = baseTime + (negateTime ? -offset : offset);
            wrappedTime = eventTime;
            if (effectiveSpeed == 0.0f)
                SetEventCursor(kEventCursorHeld);
            else
            {
                eventIndex += forward ? -1 : 1;
                SetEventCursor(kEventCursorValid);
            }
            return false;
        }
        eventIndex += forward ? 1 : -1;
        if (eventIndex < 0)
            return true;
    }
    return true;
}

void AnimationState::OnClipChanged(AnimationClip* changed, LegacyStateLink* list)
{
    if (list == nullptr)
        return;
    for (LegacyStateLink* node = list->next; node != nullptr && node != list; node = node->next)
    {
        AnimationState* state = static_cast<ClipUserNode*>(node)->owner;
        if (changed != nullptr)
        {
            const std::pair<float, float> range = changed->GetRange();
            state->clipStart = range.first;
            state->clipStop = range.second;
            state->SetFlag(kHasEvents, !changed->m_Events.empty());
        }
        else
        {
            state->clip = nullptr;
            state->SetFlag(kHasEvents, false);
        }
        state->pendingDirty |= 1;
    }
    // Without a clip the ring is dissolved. Each next is read before its node is cleared, and the
    // null links make a later UnlinkFromClip do nothing. The head then points to itself, an empty
    // ring.
    if (changed == nullptr)
    {
        LegacyStateLink* node = list->next;
        while (node != nullptr && node != list)
        {
            LegacyStateLink* next = node->next;
            node->previous = nullptr;
            node->next = nullptr;
            node = next;
        }
        list->previous = list;
        list->next = list;
    }
}

// curves stays null on a count of zero or a failed allocation, which the sampler tests for.
// Otherwise each slot starts as null, meaning no curve.
void AnimationState::AllocateCurves(size_t count)
{
    FreeCurves();
    if (count == 0)
        return;
    void* memory = AllocateMemory(count * sizeof(const void*), alignof(const void*), kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    curves = static_cast<const void**>(memory);
    for (size_t i = 0; i < count; ++i)
        curves[i] = nullptr;
    SetFlag(kOwnsCurves, true);
}

void AnimationState::FreeCurves()
{
    if (HasFlag(kOwnsCurves) && curves != nullptr)
        FreeMemory(curves, kMemAnimation);
    curves = nullptr;
    SetFlag(kOwnsCurves, false);
}

// The lender must keep the array alive and give it a slot for each bound curve, since the sampler
// indexes it without a length. FreeCurves only forgets a borrowed array.
void AnimationState::ShareCurves(const void** shared)
{
    FreeCurves();
    curves = shared;
}

bool AnimationState::ShouldMixTransform(const Transform& transform) const
{
    // An empty list restricts nothing. Entries with second set also admit descendants, and an
    // entry whose transform is gone admits none.
    if (mixingTransforms.empty())
        return true;
    for (const auto& entry : mixingTransforms)
    {
        if (entry.first == transform.GetInstanceID())
            return true;
        if (entry.second)
        {
            Object* object = FindObjectByInstanceID(entry.first);
            if (object != nullptr && object->Is<Transform>() && transform.IsChildOf(*static_cast<Transform*>(object)))
                return true;
        }
    }
    return false;
}
