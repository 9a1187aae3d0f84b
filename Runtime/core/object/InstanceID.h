#pragma once
#include <cstdint>

// Signed 32-bit object identifier: 0 is none, negative values are objects
// created at run time, positive values objects loaded from files.
using InstanceID = int32_t;
constexpr InstanceID kInstanceIDNone = 0;
