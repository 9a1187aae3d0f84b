#pragma once
// The two published Murmur hashes the engine uses: the 64-bit MurmurHash64A
// (collision-plane cache keys) and the 32-bit incremental MurmurHash2A
// (script names, shader data).
#include <cstddef>
#include <cstdint>

uint64_t MurmurHash64A(const void* data, int length, uint64_t seed);
uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed);
