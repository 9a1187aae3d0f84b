#pragma once
// A count of checks that held: every interval it asks its condition and
// counts one when it holds, until target counts; a failed check only
// waits for the next one. The lessons count held seconds with it.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
// The counter's condition and what it tells: after each counted check and
// once the target is reached. Owned by whoever begins the count, and kept
// alive while it runs.
class CountCallbacks
{
public:
    virtual ~CountCallbacks() = default;
    virtual bool Holds() = 0;
    virtual void Counted() = 0;
    virtual void Done() = 0;
};

class ConditionCounter : public NorvaEngine::ManagedBehaviour
{
public:
    bool running = false;
    float interval = 0.0f;
    int32_t target = 0;

    // A second counter in the scene raises the engine's exception; a
    // counter already begun keeps running.
    void Start();
    // Without callbacks nothing is counted, and the counter stays running.
    void Begin(CountCallbacks* callbacks, int32_t countTarget, float checkInterval);
    bool get_running() { return running; }
    void set_running(bool value) { running = value; }
    int32_t get_target() { return target; }
    void set_target(int32_t value) { target = value; }
    // The counts of the last Begin, shared by the process's counters.
    static int32_t GetCounter() { return counter; }
    static void SetCounter(int32_t value) { counter = value; }
    // One check: whether it completed the count.
    bool Check();

    trx::Ref<trx::IEnumerator> Count();

    TRX_DECLARE_CLASS(ConditionCounter, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(running, interval, target)
    TRX_METHODS(Start, get_running, set_running, get_target, set_target, GetCounter, SetCounter)

private:
    static int32_t counter;
    CountCallbacks* m_Callbacks = nullptr;
    bool m_Begun = false;
};
} // namespace Game
