#pragma once
// SpookyHash V2: a fast 128-bit non-cryptographic hash. Hashes are chained by
// passing the previous result as the seeds of the next piece of data, which
// avoids concatenating the hashed fields.
#include <cstddef>
#include <cstdint>

namespace SpookyHash
{
// Reads *seed1 and *seed2 as seeds and overwrites them with the hash of the
// length bytes at data. Inputs below 192 bytes take the short form.
void Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2);
// The short form on its own (any length; Hash128 uses it below 192 bytes).
void Short(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2);
}
