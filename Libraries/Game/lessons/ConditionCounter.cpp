/*
 * Polls a condition from a coroutine and counts the checks that hold until a target is reached.
 * Begin stores the callbacks, resets the count and starts Count, which waits one interval before
 * each Check and ends once Check returns true. The count is static, so a Begin on one counter
 * resets it for any other.
 */
#include "Libraries/Game/lessons/ConditionCounter.h"

#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Platform/Trevix/Exception.h"

namespace Game
{
int32_t ConditionCounter::counter = 0;

void ConditionCounter::Start()
{
    trx::Array<ConditionCounter*>* all = NorvaEngine::FindObjectsOfType<ConditionCounter>();
    if (all != nullptr && all->Length() >= 2)
        trx::Raise(trx::CreateEngineException("The scene holds more than one condition counter"));
    // A counter begun right after it was added starts a frame later: its
    // count must not be stopped by its own start.
    if (!m_Begun)
        running = false;
}

void ConditionCounter::Begin(CountCallbacks* callbacks, int32_t countTarget, float checkInterval)
{
    m_Callbacks = callbacks;
    m_Begun = true;
    target = countTarget;
    interval = checkInterval;
    counter = 0;
    running = true;
    if (m_Callbacks != nullptr)
        StartCoroutine(Count().Get());
}

bool ConditionCounter::Check()
{
    if (m_Callbacks == nullptr || !RunModel([&] { return m_Callbacks->Holds(); }))
        return false;
    ++counter;
    RunModel([&] { m_Callbacks->Counted(); });
    if (counter < target)
        return false;
    RunModel([&] { m_Callbacks->Done(); });
    // Cleared after Done has run, so code that polls running sees the counter stop only when the
    // completion step is behind it.
    running = false;
    return true;
}

trx::Ref<trx::IEnumerator> ConditionCounter::Count()
{
    for (;;)
    {
        co_yield Play::Seconds(interval);
        if (Check())
            co_return;
    }
}
} // namespace Game

TRX_DEFINE_CLASS(Game::ConditionCounter)
