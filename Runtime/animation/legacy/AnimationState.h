#pragma once
// The playback record of one clip inside a legacy Animation component: time,
// speed, weight and fade, the wrap mode that maps the running time onto the
// clip, the cursor into the clip's events and the curve pointers the sampler
// reads. Owned, sorted and deleted by its component.
#include <cstdint>
#include <map>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/EngineString.h"

class Animation;
class AnimationClip;
class Transform;

enum WrapMode : int32_t
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

// The position in the clip for a running time (single precision).
float WrapTime(float clipStart, float clipStop, int32_t wrapMode, float t);

class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 1 << 0,
        kEnabled = 1 << 1,
        kStopWhenFaded = 1 << 2,
        kAutoCleanup = 1 << 3,
        kOwnsCurves = 1 << 4,
        kAutoFadeOutStarted = 1 << 5,
        kMarkedForDestruction = 1 << 6,
        kHasEvents = 1 << 7,
        kIsClone = 1 << 8,
        kEventCursorShift = 9,
        kEventCursorMask = 3 << 9,
        // The state's unknown wrap mode was reported: once, not every step.
        kWrapModeReported = 1 << 11,
    };
    // Event cursor values.
    enum EventCursor : uint16_t
    {
        kEventCursorValid = 0,
        kEventCursorSeek = 1,
        kEventCursorNoneAhead = 2,
        kEventCursorHeld = 3,
    };

    struct ClipUserNode : LegacyStateLink
    {
        AnimationState* owner;
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const EngineString& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double time);
    void SetWrapMode(int32_t mode);
    void SetEnabled(bool enabled);
    void Stop();
    void SetupFade(bool stopWhenFaded, float targetWeight, float length);
    bool AdvanceFade(bool immediate, float deltaTime);
    bool UpdateFading(float deltaTime);
    // True when the state stopped during this step.
    bool UpdateTime(double globalTime, Animation& animation);
    bool FireEvents(bool forward, Animation& animation, bool negateTime, float target, float baseClipTime, double baseTime);

    // The process-wide hook that clips call when they load or go away.
    static void OnClipChanged(AnimationClip* clip, LegacyStateLink* list);

    void AllocateCurves(size_t count);
    void FreeCurves();
    void ShareCurves(const void** curves);
    bool ShouldMixTransform(const Transform& transform) const;

    bool HasFlag(uint16_t flag) const { return (flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { flags = on ? uint16_t(flags | flag) : uint16_t(flags & ~flag); }
    bool IsEnabled() const { return HasFlag(kEnabled); }
    uint16_t GetEventCursor() const { return uint16_t((flags & kEventCursorMask) >> kEventCursorShift); }
    void SetEventCursor(uint16_t cursor) { flags = uint16_t((flags & ~kEventCursorMask) | ((cursor & 3) << kEventCursorShift)); }
    // Time set from outside the time advance: the events are looked up again.
    void SetTime(double newTime);
    float GetClipLength() const { return clipStop - clipStart; }

    // The first word: the managed wrapper's handle plus one (0 for none).
    intptr_t scriptingHandle = 0;
    // One entry per bound curve of the component: the clip curve this state
    // contributes there (a quaternion, Vector3 or float curve), or null.
    const void** curves = nullptr;
    float weight = 0.0f;
    float wrappedTime = 0.0f;
    double time = 0.0;
    double lastGlobalTime = 0.0;
    int32_t layer = 0;
    float speed = 1.0f;
    float effectiveSpeed = 1.0f;
    float stopTime = 0.0f;
    float fadeLength = 0.0f;
    float fadeTarget = 0.0f;
    uint16_t flags = 0;
    int32_t eventIndex = -1;
    int32_t pendingDirty = 3;
    int32_t wrapMode = kWrapDefault;
    int32_t blendMode = 0;
    float fadeSpeed = 0.0f;
    float stopSampleTime = 0.0f;
    float savedWeight = 0.0f;
    float clipStart = 0.0f;
    float clipStop = 0.0f;
    AnimationClip* clip = nullptr;
    ClipUserNode clipUserNode;
    EngineString name;
    EngineString parentName;
    std::map<InstanceID, bool> mixingTransforms;

private:
    void UnlinkFromClip();
    void LinkToClip(AnimationClip& target);
};
