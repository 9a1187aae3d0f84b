#pragma once
// The player loop's slot table: 108 plain functions that the engine modules
// fill once at start-up. PlayerLoop calls slots 0-86 and 88-98 in its fixed
// order; 87 and 99-107 are hooks that other slot functions call.
#include <cstdint>

typedef void (*PlayerLoopFunction)();

struct PlayerLoopCallbacks
{
    static constexpr int kSlotCount = 108;

    PlayerLoopFunction slots[kSlotCount];
};

// Constant-initialised empty, so a module that registers from a static
// initialiser never finds it filled with garbage.
PlayerLoopCallbacks& GetPlayerLoopCallbacks();

// Empties every slot; start-up calls it before the modules register.
void ClearPlayerLoopCallbacks();

// Stores a function in a slot; an index outside the table is refused with an error.
void SetPlayerLoopSlot(int index, PlayerLoopFunction function);

// Calls the slot's function when the slot is filled (used for the hooks).
void CallPlayerLoopHook(int index);
