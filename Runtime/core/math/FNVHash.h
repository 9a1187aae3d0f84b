#pragma once
#include <cstdint>

// 32-bit FNV-1a of a zero-terminated text (bytes taken as signed characters)
// with a final avalanche; input-axis names are looked up by it.
uint32_t ComputeFNVHash(const char* text);
