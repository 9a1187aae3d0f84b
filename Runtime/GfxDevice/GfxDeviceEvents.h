#pragma once
// The device's event lists: render code registers callbacks that device
// events invoke. They exist empty from static initialisation on, so code may
// register before any device is created.
#include "Runtime/core/object/CallbackArray.h"

enum { kGfxDeviceEventListCount = 3 };

// One of the lists (64 entries each), or null for a bad index.
CallbackArray* GetGfxDeviceEventCallbacks(int list);
