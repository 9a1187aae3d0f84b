/*
 * Keeps one global table of loop functions without locking; SetPlayerLoopSlot reports a bad index
 * as an error, while CallPlayerLoopHook ignores a bad index or an empty slot silently.
 */
#include "Runtime/player/loop/PlayerLoopCallbacks.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

namespace
{
constinit PlayerLoopCallbacks s_PlayerLoopCallbacks = {};
}

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return s_PlayerLoopCallbacks;
}

void ClearPlayerLoopCallbacks()
{
    for (PlayerLoopFunction& slot : s_PlayerLoopCallbacks.slots)
        slot = nullptr;
}

void SetPlayerLoopSlot(int index, PlayerLoopFunction function)
{
    if (index < 0 || index >= PlayerLoopCallbacks::kSlotCount)
    {
        ErrorString(Format("Player loop slot %d does not exist.", index));
        return;
    }
    s_PlayerLoopCallbacks.slots[index] = function;
}

void CallPlayerLoopHook(int index)
{
    if (index < 0 || index >= PlayerLoopCallbacks::kSlotCount)
        return;
    // Copied to a local first, so a hook that replaces its own slot does not disturb this call.
    if (PlayerLoopFunction function = s_PlayerLoopCallbacks.slots[index])
        function();
}
