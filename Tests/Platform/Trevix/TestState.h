#pragma once
// What the finaliser of the test class saw, read by the collector tests.
#include <cstdint>

namespace trxtest
{
void RecordFinalized(int32_t id);
// True once an object with this id was finalised, and whether that happened
// on the finaliser thread.
bool WasFinalized(int32_t id, bool* onFinalizerThread);
} // namespace trxtest
