#pragma once
// The device has no mouse, but mouse queries, the "Fire" axes and the
// immediate-mode GUI expect one: once per frame, after the touch table is
// published, the published touches become three mouse buttons, a pointer
// position and delta in the input manager, and mouse events in the GUI queue.
#include <cstdint>

#include "Runtime/player/input/GUIEvent.h"

void EmulateMouseWithTouches(int32_t displayIndex);

// The steps of the emulation.
GUIEvent MakeMouseEvent(int32_t displayIndex);
void PostMouseButtonEvent(int32_t displayIndex, int32_t button, bool down);
void QueueMouseMoveAndButtons(int32_t displayIndex, bool held0, bool held1);
