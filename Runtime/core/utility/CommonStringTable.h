#pragma once
// Lookup from text to the matching name inside the type-tree common strings,
// so equal names share the common text instead of a heap copy. Built at
// start-up and destroyed at shutdown through the init/cleanup table.

#include <cstdint>

namespace CommonStringTable
{
constexpr uint32_t kBucketCount = 20;

// ELF hash of the zero-terminated text.
uint32_t Hash(const char* text);
// The common string equal to text, or null. A pointer already inside the
// common strings is returned unchanged.
const char* Find(const char* text);

void Build();
void Destroy();
}
