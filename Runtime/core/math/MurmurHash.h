#pragma once
// The published Murmur hashes the engine uses: the 64-bit MurmurHash64A
// (collision-plane cache keys), the 32-bit incremental MurmurHash2A (script
// names, shader data) and the plain 32-bit MurmurHash2 (shader property and
// render-state content hashes).
#include <cstddef>
#include <cstdint>

uint64_t MurmurHash64A(const void* data, int length, uint64_t seed);
uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed);
uint32_t MurmurHash2(const void* data, size_t length, uint32_t seed);
