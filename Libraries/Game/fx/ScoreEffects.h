#pragma once
// What the player sees when points and items come in: the floating score
// text at the place they were earned, the object that removes itself after
// a delay, the praise toast in one of three screen slots, and the watcher
// that notices bursts of one kind of item and shakes the camera for them.
#include <cstdint>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
class Canvas;
}

namespace Game
{
class ScorePopup : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* text = nullptr;

    static NorvaEngine::GameObject* Spawn(const std::string& text, float x, float y, float z);
    void Start();

    TRX_DECLARE_CLASS(ScorePopup, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(text)
    TRX_METHODS(Start)
};

class TimedDestroy : public NorvaEngine::ManagedBehaviour
{
public:
    float delay = 0.0f;

    void Start();
    trx::Ref<trx::IEnumerator> DestroyLater();

    TRX_DECLARE_CLASS(TimedDestroy, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(delay)
    TRX_METHODS(Start)
};

// Plays its object's legacy animation once its delay (scaled seconds) has
// passed; AddTo attaches one from code with another delay.
class DelayedAnimationPlay : public NorvaEngine::ManagedBehaviour
{
public:
    float delay = 0.5f;

    static NorvaEngine::GameObject* AddTo(NorvaEngine::GameObject* target, float delay);
    void Start();
    trx::Ref<trx::IEnumerator> PlayLater();

    TRX_DECLARE_CLASS(DelayedAnimationPlay, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(delay)
    TRX_METHODS(Start, AddTo)
};

// The same, stopping the animation.
class DelayedAnimationStop : public NorvaEngine::ManagedBehaviour
{
public:
    float delay = 0.5f;

    static NorvaEngine::GameObject* AddTo(NorvaEngine::GameObject* target, float delay);
    void Start();
    trx::Ref<trx::IEnumerator> StopLater();

    TRX_DECLARE_CLASS(DelayedAnimationStop, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(delay)
    TRX_METHODS(Start, AddTo)
};

// Turns its object slowly about its own z axis, 2.9 degrees a second.
class Spinner : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Transform* target = nullptr;

    void Start() { target = get_transform(); }
    void Update();

    TRX_DECLARE_CLASS(Spinner, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(target)
    TRX_METHODS(Start, Update)
};

// A toast's slot 0, 1 or 2 on the screen; the spawner fills the lowest free one.
class ToastSlot : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t slot = 0;

    TRX_DECLARE_CLASS(ToastSlot, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(slot)
};

struct ToastSpawner
{
    // The resource suffix of the lowest slot no toast holds; empty when all
    // three are taken.
    static std::string FreeSlot();
    static NorvaEngine::GameObject* Show(const std::string& text);
    // Moves a shown toast's band down to the bottom of the screen, where
    // the hidden switches were: clear of a stunned craft, which the camera
    // keeps in the upper half.
    static void PlaceLow(NorvaEngine::GameObject* toast);
    // The scene's own canvas, which panels are placed under: never a
    // toast's, which goes away (with whatever was placed under it) after
    // its delay and takes no taps. Null when the scene has none.
    static NorvaEngine::Canvas* SceneCanvas();
};

struct BurstMessages
{
    static std::string MessageFor(int32_t kind);
};

struct ValueConvert
{
    static bool IntToBool(int32_t value);
};

// Notices `count` registrations of one kind within `window` seconds of game
// time, then rests for ten seconds.
class BurstDetector : public trx::Object
{
public:
    int32_t kind = 0;
    float nextTime = 0.0f;
    trx::List<float>* times = nullptr;
    float window = 0.0f;
    int32_t count = 0;

    static BurstDetector* Create(int32_t kind, int32_t count, float window);
    // Game time t of the registration; whether it makes a burst (the
    // detector then rests until t + 10).
    bool Register(float t);
    void Fire();

    TRX_DECLARE_CLASS(BurstDetector, trx::Object)
    TRX_FIELDS(kind, nextTime, times, window, count)
};

class BurstWatcher : public NorvaEngine::ManagedBehaviour
{
public:
    trx::List<BurstDetector*>* detectors = nullptr;

    void Awake();
    void Notify(int32_t kind);

    TRX_DECLARE_CLASS(BurstWatcher, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(detectors)
    TRX_METHODS(Awake, Notify)
};
} // namespace Game
