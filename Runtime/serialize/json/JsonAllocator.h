#pragma once
// The allocator behind every JSON document of the engine: each block comes
// from the memory manager under TempAlloc, 16-byte aligned, and is freed on
// its own as soon as RapidJSON lets a value go.
#include <cstddef>

#include <rapidjson/fwd.h>

class JsonTempAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size);
    void* Realloc(void* original, size_t originalSize, size_t newSize);
    static void Free(void* pointer);
};

typedef rapidjson::GenericValue<rapidjson::UTF8<char>, JsonTempAllocator> JsonValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<char>, JsonTempAllocator, JsonTempAllocator> JsonDocument;

// RapidJSON's parse and print stacks grow from this size.
constexpr size_t kJsonStackCapacity = 1024;
