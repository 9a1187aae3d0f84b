#pragma once
// What the player sees when points and items come in: the floating score
// text at the place they were earned, the object that removes itself after
// a delay, the praise toast in one of three screen slots, and the watcher
// that notices bursts of one kind of item and shakes the camera for them.
#include <cstdint>
#include <string>
#include <vector>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"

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
class BurstDetector
{
public:
    BurstDetector(int32_t kind, int32_t count, float window) : kind(kind), window(window), count(count) {}

    // Game time t of the registration; whether it fired.
    bool Register(float t);
    void Fire(float t);

    int32_t kind;
    float nextTime = 0.0f;
    std::vector<float> times;
    float window;
    int32_t count;
};

class BurstWatcher : public NorvaEngine::ManagedBehaviour
{
public:
    std::vector<BurstDetector> detectors;

    void Awake();
    void Notify(int32_t kind);

    TRX_DECLARE_CLASS(BurstWatcher, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, Notify)
};
} // namespace Game
