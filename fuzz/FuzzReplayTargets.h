#pragma once
// The fuzz targets linked into the replay program, by name. The table is
// generated from fuzz/CMakeLists.txt; each target's entry points are renamed
// there, so every target keeps the fuzzer's own names in its source.
#include <cstddef>
#include <cstdint>

struct FuzzReplayTarget
{
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    // Null for a target without set-up.
    int (*initialize)(int* argc, char*** argv);
};

extern const FuzzReplayTarget kFuzzReplayTargets[];
extern const size_t kFuzzReplayTargetCount;
