#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/IntegerHash.h"

// Signed 32-bit object identifier: 0 is none, negative values are objects
// created at run time, positive values objects loaded from files.
using InstanceID = int32_t;
constexpr InstanceID kInstanceIDNone = 0;

// Identifiers are handed out in steps of 2, so the raw value would crowd half
// of the buckets of a power-of-two map.
struct InstanceIDHash
{
    size_t operator()(InstanceID id) const { return JenkinsIntegerHash(static_cast<uint32_t>(id)); }
};
